// Settings of the connection layer that replace values it used to carry
// built in: the word of the servers' SOCKS5 gateway and the sign-centre
// cipher's default key. Missing settings keep the built-in values.
//
//   HKEY_CURRENT_USER\Software\Quill\Calvore\Linklayer
//     "GatewayWord"    sealed REG_BINARY (a REG_SZ is taken and sealed)
//     "SignCentreKey"  sealed REG_BINARY (a REG_SZ is taken and sealed)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "proxy_settings.h"

namespace quill::settings {

struct LinkSettings {
  std::string gatewayWord;             // empty: the built-in word
  std::vector<uint8_t> signCentreKey;  // empty: the built-in key
};

LinkSettings ReadLinkSettings(IProxySettingsKey& key);
// Reads the user's key and puts the values in force for the next sign-on
// and connection.
void ApplyLinkSettings();
void ApplyLinkSettings(const LinkSettings& settings);

}  // namespace quill::settings

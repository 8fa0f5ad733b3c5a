// Reading the proxy record from the user's settings and, for the stored
// type "system proxy", from the usual proxy environment variables.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "proxy_info.h"

namespace quill::settings {

// The registry key "Software\Quill\Calvore\ProxyInfo" of the current user,
// as LoadProxyInfo needs it; the terminal backs it with winport's registry
// and sealed secrets. Texts are in the record's code page.
class IProxySettingsKey {
 public:
  struct Value {
    enum class Type { kMissing, kString, kDword, kBinary } type = Type::kMissing;
    uint32_t dword = 0;
    std::string bytes;  // string or binary contents
  };
  virtual ~IProxySettingsKey() = default;
  virtual bool Open() = 0;  // creates the key when missing
  virtual Value Query(const char* name) = 0;
  virtual bool Unseal(const std::string& sealed, std::string& clear) = 0;
  virtual bool WriteSealed(const char* name, const std::string& clear) = 0;
  virtual void Close() = 0;
};

using EnvironmentReader = std::function<const char*(const char* name)>;

// Fills the record from the key; leaves it as it was when the key cannot be
// opened. A password stored in the clear by an older installation is stored
// again sealed.
void LoadProxyInfo(ProxyInfo* record, IProxySettingsKey& key, const EnvironmentReader& env = {});

// The system proxy from https_proxy, http_proxy or all_proxy (either case,
// in that order); no_proxy "*" means none. True when one applies.
bool SystemProxyFromEnvironment(const EnvironmentReader& env, ProxyInfo& out);

}  // namespace quill::settings

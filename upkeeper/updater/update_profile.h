// The updater's settings: its profile under "Software\Pellune\Calvore"
// (the server choice, the language of the list, the region, the test
// servers) with the log-in identity in "UserInfo", and its own proxy record
// under that key's "ProxyInfo", the password sealed for the user.
#pragma once

#include <string>

#include "proxy_info.h"
#include "update_switches.h"

inline constexpr const char kUpdaterProfileCompany[] = "Pellune";
inline constexpr const char kUpdaterProxyKeyPath[] = "Software\\Pellune\\Calvore\\ProxyInfo";

struct UpdateServerSettings {
  std::string updateServer;  // a server-choice text or an address with an optional port
  std::string signPort;      // the placeholder or a number
  int languageId = 0;
  int regionId = 0;
  int includeTestServer = 0;
};

// Points the process's profile at the updater's key (the application name
// is string 57344).
void UseUpdaterProfile();

// "Passport", "EMail", "Mobile", "Alias" and "LoginTypeSelect" of "UserInfo".
void LoadUserInfo(UpdateSwitches& s);
void SaveUserInfo(const UpdateSwitches& s);

// Defaults: texts 61226 and 61228, the user's language.
void LoadServerSettings(UpdateServerSettings& settings);
void SaveServerSettings(const UpdateServerSettings& settings);

// The sign-centre port of the setting: 4010 for the placeholder or a text
// that is not a number.
int SignPortNumber(const std::string& setting);

void LoadUpdaterProxyInfo(ProxyInfo* record);
// Creates the key when missing, writes nothing when it cannot; false then.
bool SaveUpdaterProxyInfo(const ProxyInfo& record);

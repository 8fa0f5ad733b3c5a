/*
 * Loads and saves the updater's settings by two routes: server choices and the log-in identity go
 * through the process-wide application profile, while the proxy record uses a registry key of its
 * own. UseUpdaterProfile has to run before the profile functions, because it sets the key and
 * application name they work under. The proxy functions name their full key path and do not depend
 * on it.
 */
#include "update_profile.h"

#include <cstdlib>
#include <optional>
#include <vector>

#include "app_profile.h"
#include "registry.h"
#include "secrets.h"
#include "settings_store.h"
#include "text_codec.h"
#include "ui_language.h"
#include "ui_resource.h"

namespace {

// The fallback covers both a missing resource object and a string that GetString fails to deliver,
// so start-up does not depend on the resources being loaded.
std::string Text(UINT id, const char* fallback) {
  std::string text;
  IUIResource* ui = GetUIResource();
  if (!ui || !ui->GetString(text, nullptr, id)) return fallback;
  return text;
}

wp::AppProfile& Profile() { return wp::TheAppProfile(); }

}  // namespace

void UseUpdaterProfile() {
  Profile().SetRegistryKey(kUpdaterProfileCompany);
  Profile().SetAppName(Text(57344, "Calvore"));
}

void LoadUserInfo(UpdateSwitches& s) {
  s.userNumber = Profile().GetProfileInt("UserInfo", "Passport", 0);
  s.email = Profile().GetProfileString("UserInfo", "EMail");
  s.mobile = Profile().GetProfileString("UserInfo", "Mobile");
  s.alias = Profile().GetProfileString("UserInfo", "Alias");
  s.loginType = int(Profile().GetProfileInt("UserInfo", "LoginTypeSelect", 0));
}

void SaveUserInfo(const UpdateSwitches& s) {
  Profile().WriteProfileInt("UserInfo", "Passport", int(s.userNumber));
  Profile().WriteProfileString("UserInfo", "EMail", s.email.c_str());
  Profile().WriteProfileString("UserInfo", "Mobile", s.mobile.c_str());
  Profile().WriteProfileString("UserInfo", "Alias", s.alias.c_str());
  Profile().WriteProfileInt("UserInfo", "LoginTypeSelect", s.loginType);
}

void LoadServerSettings(UpdateServerSettings& settings) {
  settings.updateServer = Profile().GetProfileString("", "UpdateServerIP", Text(61226, "建议升级服务器").c_str());
  // With nothing saved, the port loads as a display text and not as a number; SignPortNumber turns
  // such a text into 4010 when the port is needed.
  settings.signPort = Profile().GetProfileString("", "SignPort", Text(61228, "建议签名认证端口").c_str());
  settings.languageId = int(Profile().GetProfileInt("", "LanId", UiLanguage().userLanguage));
  settings.regionId = int(Profile().GetProfileInt("", "RegionId", 0));
  settings.includeTestServer = int(Profile().GetProfileInt("", "IncludeTestServer", 0));
}

void SaveServerSettings(const UpdateServerSettings& settings) {
  Profile().WriteProfileString("", "UpdateServerIP", settings.updateServer.c_str());
  Profile().WriteProfileString("", "SignPort", settings.signPort.c_str());
  Profile().WriteProfileInt("", "LanId", settings.languageId);
  Profile().WriteProfileInt("", "RegionId", settings.regionId);
  Profile().WriteProfileInt("", "IncludeTestServer", settings.includeTestServer);
}

int SignPortNumber(const std::string& setting) {
  char* end = nullptr;
  long port = std::strtol(setting.c_str(), &end, 10);
  // The whole text must be a number from 1 to 65535: "443" gives 443, while "80a", "0" and "70000"
  // all give 4010. A number too long for strtol is clamped to the limits of long and so normally
  // fails the range test too.
  if (setting.empty() || *end != '\0' || port <= 0 || port > 65535) return 4010;
  return int(port);
}

void LoadUpdaterProxyInfo(ProxyInfo* record) {
  quill::settings::CRegistrySettingsKey key(kUpdaterProxyKeyPath);
  quill::settings::LoadProxyInfo(record, key);
}

bool SaveUpdaterProxyInfo(const ProxyInfo& record) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, kUpdaterProxyKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                     nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  bool ok = true;
  auto set = [&](const char* name, DWORD type, const void* data, size_t size) {
    // A failed value clears ok but does not stop the later ones, so a false result can leave the
    // record partly written.
    ok &= RegSetValueEx(key, name, 0, type, static_cast<const BYTE*>(data), DWORD(size)) == ERROR_SUCCESS;
  };
  auto dword = [&](const char* name, int32_t value) {
    DWORD v = DWORD(value);
    set(name, REG_DWORD, &v, sizeof v);
  };
  auto text = [&](const char* name, const std::string& gbk) {
    // The record's texts are GBK while the registry holds UTF-8. The size passed on counts the
    // terminating zero, as REG_SZ data should include it.
    std::string utf8 = wp::FromCodePage(gbk, CP_GBK);
    set(name, REG_SZ, utf8.c_str(), utf8.size() + 1);
  };
  dword("UseLogon", record.useLogon);
  dword("ProxyType", record.type);
  text("ProxyHost", ProxyText(record.host));
  dword("ProxyPort", record.port);
  text("ProxyUser", ProxyText(record.user));
  std::string password = ProxyText(record.password);
  // When sealing fails, ProxyPass is left untouched, the remaining fields are still written, and
  // the caller gets false.
  std::optional<std::vector<uint8_t>> sealed = wp::ProtectForUser(password.data(), password.size());
  if (sealed)
    set("ProxyPass", REG_BINARY, sealed->data(), sealed->size());
  else
    ok = false;  // never the password in the clear
  text("ProxyDomain", ProxyText(record.domain));
  dword("ProxyPort_server", record.serverPort);
  RegCloseKey(key);
  return ok;
}

// The updater's settings under its own key: the log-in identity, the server
// settings with their defaults, and the proxy record with its password
// sealed.
#include <gtest/gtest.h>

#include <cstring>

#include "app_profile.h"
#include "registry.h"
#include "text_codec.h"
#include "update_profile.h"

namespace {

// Follows settings through the registry and back: each round trip saves one object and loads into
// a fresh one, so the values compared come from the store. UseUpdaterProfile has to run before the
// first load or save, because it selects the key that the shared app profile works under. The
// proxy record has a key path of its own, and its stored bytes are also read directly.
TEST(UpdateProfile, SettingsLiveUnderTheUpdatersOwnKey) {
  UseUpdaterProfile();
  EXPECT_EQ(wp::TheAppProfile().AppKeyPath(), "Software\\Pellune\\Calvore");

  // Loaded before anything is saved, so these are the defaults. The server and port defaults are
  // descriptive texts, not usable values, and SignPortNumber has to cope with such a text.
  UpdateServerSettings defaults;
  LoadServerSettings(defaults);
  EXPECT_EQ(defaults.updateServer, "建议升级服务器");
  EXPECT_EQ(defaults.signPort, "建议签名认证端口");
  EXPECT_EQ(defaults.languageId, 2052);
  EXPECT_EQ(defaults.regionId, 0);

  UpdateServerSettings chosen{"127.0.0.5:8000", "4011", 1028, 3, 1};
  SaveServerSettings(chosen);
  UpdateServerSettings back;
  LoadServerSettings(back);
  EXPECT_EQ(back.updateServer, "127.0.0.5:8000");
  EXPECT_EQ(back.signPort, "4011");
  EXPECT_EQ(back.languageId, 1028);
  EXPECT_EQ(back.regionId, 3);
  EXPECT_EQ(back.includeTestServer, 1);

  UpdateSwitches who;
  who.userNumber = 10001;
  who.email = "e@x";
  who.mobile = "139";
  who.alias = "狐狸";
  who.loginType = kLoginAlias;
  SaveUserInfo(who);
  UpdateSwitches read;
  LoadUserInfo(read);
  EXPECT_EQ(read.userNumber, 10001u);
  EXPECT_EQ(read.email, "e@x");
  EXPECT_EQ(read.mobile, "139");
  EXPECT_EQ(read.alias, "狐狸");
  EXPECT_EQ(read.loginType, kLoginAlias);
}

TEST(UpdateProfile, SignPortFallsBackTo4010) {
  // The whole text must be a number from 1 to 65535: "40x" is not cut down to 40, and 70000 is too
  // large for a port.
  const std::pair<const char*, int> cases[] = {
      {"建议签名认证端口", 4010}, {"", 4010}, {"4011", 4011}, {"40x", 4010}, {"0", 4010}, {"70000", 4010}};
  for (const auto& [text, port] : cases) EXPECT_EQ(SignPortNumber(text), port) << text;
}

TEST(UpdateProfile, TheProxyRecordRoundTripsWithItsPasswordSealed) {
  ProxyInfo saved{};
  saved.type = PROXYTYPE_SOCKS5;
  // The record holds fixed-size fields in the code page, so the host is converted on the way in
  // and back again before it is compared.
  wp::CopyToField(saved.host, sizeof saved.host, wp::ToCodePage("代理.example"));
  saved.port = 1080;
  wp::CopyToField(saved.user, sizeof saved.user, "fox");
  wp::CopyToField(saved.password, sizeof saved.password, "hunter2secret");
  wp::CopyToField(saved.domain, sizeof saved.domain, "LAB");
  saved.serverPort = 8000;
  saved.useLogon = 1;
  ASSERT_TRUE(SaveUpdaterProxyInfo(saved));

  ProxyInfo read{};
  LoadUpdaterProxyInfo(&read);
  EXPECT_EQ(read.type, PROXYTYPE_SOCKS5);
  EXPECT_EQ(wp::FromCodePage(ProxyText(read.host)), "代理.example");
  EXPECT_EQ(read.port, 1080);
  EXPECT_EQ(ProxyText(read.user), "fox");
  EXPECT_EQ(ProxyText(read.password), "hunter2secret");
  EXPECT_EQ(ProxyText(read.domain), "LAB");
  EXPECT_EQ(read.serverPort, 8000);
  EXPECT_EQ(read.useLogon, 1);

  // Reading through the loader would show the password opened again, so the raw value is fetched
  // from the key.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kUpdaterProxyKeyPath, 0, KEY_READ, &key), ERROR_SUCCESS);
  BYTE data[512];
  DWORD type = 0, size = sizeof data;
  ASSERT_EQ(RegQueryValueEx(key, "ProxyPass", nullptr, &type, data, &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, DWORD(REG_BINARY));
  // Built with an explicit size because sealed bytes may contain zeros. Searching for just the
  // beginning of the password also catches one stored partly in the clear.
  std::string stored(reinterpret_cast<char*>(data), size);
  EXPECT_EQ(stored.find("hunter2"), std::string::npos);
  // The terminal's key is another one.
  EXPECT_NE(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Quill\\Calvore\\ProxyInfo", 0, KEY_READ, &key),
            ERROR_SUCCESS);
}

}  // namespace

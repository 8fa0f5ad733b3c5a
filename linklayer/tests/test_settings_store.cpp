// The settings over winport's registry and INI files, in a folder of the
// test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "block_cipher.h"
#include "link_settings.h"
#include "proxy_negotiator.h"
#include "registry.h"
#include "secrets.h"
#include "settings_store.h"
#include "text_codec.h"
#include "user_folders.h"

using namespace quill::settings;

namespace {

// Gives each test a new user configuration folder, so that the registry values and INI files it
// makes stay apart from the user's own and disappear afterwards. SetUp must redirect winport
// before a test opens a key, and TearDown undoes this before it deletes the folder.
class SettingsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "quill-settings-XXXXXX";
    // mkdtemp replaces the X characters in place, which is why it gets a writable buffer and why
    // pattern is the real path afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    wp::SetUserConfigFolder(dir_);
  }
  void TearDown() override {
    wp::SetUserConfigFolder("");
    // The gateway word and the default key outlive the fixture, so later tests in the same process
    // would otherwise meet custom ones.
    ApplyLinkSettings(LinkSettings{});  // the built-in values again
    std::error_code ec;
    // With an error code passed in, a failed removal does not throw and does not fail the test.
    std::filesystem::remove_all(dir_, ec);
  }
  // Creates the key if it is missing. The caller closes it with RegCloseKey.
  HKEY Key(const char* path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              LONG(ERROR_SUCCESS));
    return key;
  }
  void SetString(HKEY key, const char* name, const std::string& utf8) {
    // The size includes the terminating zero, which belongs to the data of a REG_SZ value.
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(utf8.c_str()), DWORD(utf8.size() + 1));
  }
  void SetDword(HKEY key, const char* name, DWORD v) {
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
  }
  void SetBinary(HKEY key, const char* name, const std::vector<uint8_t>& bytes) {
    RegSetValueEx(key, name, 0, REG_BINARY, bytes.data(), DWORD(bytes.size()));
  }
  DWORD TypeOf(HKEY key, const char* name) {
    DWORD type = 0, size = 0;
    // A null data pointer asks for the type and size alone.
    RegQueryValueEx(key, name, nullptr, &type, nullptr, &size);
    return type;
  }
  std::string dir_;
};

}  // namespace

TEST_F(SettingsStore, ProxyRecordFromTheUsersKey) {
  HKEY key = Key(kProxyKeyPath);
  SetDword(key, "ProxyType", 4);
  SetString(key, "ProxyHost", "代理.example");
  SetDword(key, "ProxyPort", 3128);
  SetString(key, "ProxyUser", "交易员");
  SetString(key, "ProxyPass", "old-clear");
  SetDword(key, "ProxyPort_server", 443);
  ProxyInfo r{};
  LoadProxyInfo(&r);
  EXPECT_EQ(r.type, PROXYTYPE_HTTP);
  // The record holds code page 936, as the negotiators send it.
  EXPECT_EQ(std::string(r.host), wp::ToCodePage("代理.example", CP_GBK));
  EXPECT_EQ(std::string(r.user), wp::ToCodePage("交易员", CP_GBK));
  EXPECT_EQ(r.port, 3128);
  EXPECT_EQ(r.serverPort, 443);
  EXPECT_STREQ(r.password, "old-clear");
  // The password of an older installation is sealed from now on.
  EXPECT_EQ(TypeOf(key, "ProxyPass"), DWORD(REG_BINARY));
  ProxyInfo again{};
  // This load has to unseal the binary value that the first one left behind.
  LoadProxyInfo(&again);
  EXPECT_STREQ(again.password, "old-clear");
  RegCloseKey(key);
}

TEST_F(SettingsStore, GatewayWordAndDefaultKeyAreSettingsWithTheBuiltInDefaults) {
  ApplyLinkSettings();
  EXPECT_EQ(quill::link::GatewayWord(), "vetrimo");
  EXPECT_EQ(quill::cipher::DefaultKey(), quill::cipher::BuiltInDefaultKey());

  HKEY key = Key(kLinkKeyPath);
  SetString(key, "GatewayWord", "another-word");
  std::vector<uint8_t> custom = {9, 8, 7, 6, 5};
  // The key bytes are sealed here because binary data that does not unseal is treated as missing.
  // The gateway word above goes in as clear text, which is accepted and then sealed by
  // ApplyLinkSettings.
  auto sealed = wp::ProtectForUser(custom.data(), custom.size());
  ASSERT_TRUE(sealed);
  SetBinary(key, "SignCentreKey", *sealed);
  ApplyLinkSettings();
  EXPECT_EQ(quill::link::GatewayWord(), "another-word");
  EXPECT_EQ(quill::cipher::DefaultKey(), custom);
  EXPECT_EQ(TypeOf(key, "GatewayWord"), DWORD(REG_BINARY));  // sealed now

  // A value that does not unseal counts as missing.
  SetBinary(key, "SignCentreKey", {1, 2, 3});
  ApplyLinkSettings();
  EXPECT_EQ(quill::cipher::DefaultKey(), quill::cipher::BuiltInDefaultKey());
  // The two settings are read independently: the unusable key falls back to its default while the
  // word, now in sealed form, keeps its custom value.
  EXPECT_EQ(quill::link::GatewayWord(), "another-word");
  RegCloseKey(key);
}

TEST_F(SettingsStore, ServersIniIsAnIniFileInTheProgramFolder) {
  CServerConfig config;
  config.SetAppFolder(dir_ + "/");
  config.m_isp = "联通";
  config.m_serverAlias = "备用服务器";
  config.m_serverTypes = {5, 6};
  config.Save();
  std::string text;
  // Reads the raw bytes instead of going through CServerConfig, so the encoding on disk is checked
  // and not just a round trip.
  ASSERT_TRUE(wp::ReadWholeFile(dir_ + "/Servers.ini", text));
  EXPECT_NE(text.find("[SignServer]"), std::string::npos);
  EXPECT_NE(text.find(wp::ToCodePage("ISP=联通", CP_GBK)), std::string::npos);  // code page 936 on disk
  CServerConfig again;
  again.SetAppFolder(dir_ + "/");
  again.Load();
  EXPECT_EQ(again.m_isp, "联通");
  EXPECT_EQ(again.m_serverAlias, "备用服务器");
  EXPECT_EQ(again.m_serverTypes, (std::vector<int>{5, 6}));
}

#include "app_profile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registry.h"
#include "temp_folder.h"
#include "user_folders.h"

namespace {

class AppProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wp::SetUserConfigFolder(dir / "config");
    profile.SetAppName("Calvore");
  }
  void TearDown() override { wp::SetUserConfigFolder(""); }

  // The values every store must keep, in both forms of the profile.
  void RoundTrip() {
    const uint8_t blob[] = {0x00, 0x7F, 0x80, 0xFF};
    EXPECT_TRUE(profile.WriteProfileInt("UserInfo", "Passport", 123456));
    EXPECT_TRUE(profile.WriteProfileInt("UserInfo", "Negative", -2));
    EXPECT_TRUE(profile.WriteProfileString("UserInfo", "Alias", "老股民 one"));
    EXPECT_TRUE(profile.WriteProfileBinary("UserInfo", "Blob", blob, sizeof blob));

    EXPECT_EQ(profile.GetProfileInt("userinfo", "PASSPORT", 7), 123456u);
    EXPECT_EQ(int(profile.GetProfileInt("UserInfo", "Negative", 7)), -2);
    EXPECT_EQ(profile.GetProfileString("UserInfo", "alias", "x"), "老股民 one");
    std::vector<uint8_t> back;
    ASSERT_TRUE(profile.GetProfileBinary("UserInfo", "Blob", back));
    EXPECT_EQ(back, std::vector<uint8_t>(blob, blob + sizeof blob));

    // Missing entries and sections give the defaults.
    EXPECT_EQ(profile.GetProfileInt("UserInfo", "LoginTypeSelect", 3), 3u);
    EXPECT_EQ(profile.GetProfileString("Nowhere", "EMail", "none"), "none");
    EXPECT_FALSE(profile.GetProfileBinary("UserInfo", "Missing", back));
    EXPECT_TRUE(back.empty());

    // An empty value is a value, not a missing one.
    EXPECT_TRUE(profile.WriteProfileString("UserInfo", "EMail", ""));
    EXPECT_EQ(profile.GetProfileString("UserInfo", "EMail", "default"), "");

    // A null value removes the entry, a null entry the section.
    EXPECT_TRUE(profile.WriteProfileString("UserInfo", "Alias", nullptr));
    EXPECT_EQ(profile.GetProfileString("UserInfo", "Alias", "gone"), "gone");
    EXPECT_EQ(profile.GetProfileInt("UserInfo", "Passport", 0), 123456u);
    EXPECT_TRUE(profile.WriteProfileString("UserInfo", nullptr, nullptr));
    EXPECT_EQ(profile.GetProfileInt("UserInfo", "Passport", 0), 0u);
  }

  TempFolder dir;
  wp::AppProfile profile;
};

TEST_F(AppProfileTest, RegistryFormKeepsValuesUnderTheApplicationsKey) {
  profile.SetRegistryKey("Pellune");
  ASSERT_TRUE(profile.UsesRegistry());
  EXPECT_EQ(profile.AppKeyPath(), "Software\\Pellune\\Calvore");
  RoundTrip();

  // An empty section is the application's key itself, where the updater
  // keeps its server choice.
  EXPECT_TRUE(profile.WriteProfileString("", "UpdateServerIP", "127.0.0.1:8000"));
  EXPECT_TRUE(profile.WriteProfileInt("", "LanId", 2052));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Pellune\\Calvore", 0, KEY_READ, &key), 0);
  char text[64] = {};
  DWORD type = 0, size = sizeof text;
  ASSERT_EQ(RegQueryValueEx(key, "UpdateServerIP", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), 0);
  EXPECT_EQ(type, DWORD(REG_SZ));
  EXPECT_STREQ(text, "127.0.0.1:8000");
  DWORD lan = 0;
  size = sizeof lan;
  ASSERT_EQ(RegQueryValueEx(key, "LanId", nullptr, &type, reinterpret_cast<BYTE*>(&lan), &size), 0);
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_EQ(lan, 2052u);
  RegCloseKey(key);

  // A value of another type is not taken for a number.
  EXPECT_EQ(profile.GetProfileInt("", "UpdateServerIP", 9), 9u);
  // The application's key itself cannot be removed as a section.
  EXPECT_FALSE(profile.WriteProfileString("", nullptr, nullptr));
  EXPECT_EQ(profile.GetProfileInt("", "LanId", 0), 2052u);
}

TEST_F(AppProfileTest, FileFormKeepsValuesInThePrivateProfileFile) {
  const std::string file = dir / "termmain.ini";
  profile.SetProfileFile(file);
  ASSERT_FALSE(profile.UsesRegistry());
  RoundTrip();

  EXPECT_TRUE(profile.WriteProfileInt("termmainBar", "Visible", 1));
  std::string bytes;
  ASSERT_TRUE(wp::ReadWholeFile(file, bytes));
  EXPECT_NE(bytes.find("[termmainBar]"), std::string::npos);
  EXPECT_NE(bytes.find("Visible=1"), std::string::npos);
  // Entries outside a section have no place in a file.
  EXPECT_FALSE(profile.WriteProfileString("", "LanId", "1"));
  // A long value comes back whole.
  const std::string longText(3000, 'z');
  EXPECT_TRUE(profile.WriteProfileString("Big", "Text", longText.c_str()));
  EXPECT_EQ(profile.GetProfileString("Big", "Text"), longText);
}

TEST_F(AppProfileTest, DefaultFileIsNamedAfterTheApplicationBesideTheProgram) {
  EXPECT_EQ(profile.ProfileFile().substr(profile.ProfileFile().rfind('/') + 1), "Calvore.ini");
  EXPECT_EQ(profile.AppKeyPath(), "");
}

}  // namespace

/*
 * Checks the application helpers for folders, file lengths, MD5 digests, registry keys and
 * shortcut codes. The file tests work in a temporary folder of their own. The registry tests share
 * a fixture that points the user configuration at such a folder, and they prepare and inspect keys
 * through direct registry calls, so a helper's answer is checked against what is really stored.
 */
#include <filesystem>
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include "app_helpers.h"
#include "registry.h"
#include "temp_folder.h"
#include "user_folders.h"

namespace {

namespace fs = std::filesystem;

TEST(Folders, AChainTwoLevelsBelowAnExistingFolderIsMade) {
  TempFolder t;
  EXPECT_TRUE(CreateDirectoryChain(t / "one/two"));
  EXPECT_TRUE(fs::is_directory(t / "one/two"));
  EXPECT_TRUE(CreateDirectoryChain(t / "one/two/"));  // already there
  EXPECT_TRUE(EnsureDirectory((t / "x/y/z").c_str()));
  // The temporary stream closes at the end of the statement, so a plain file stands where the next
  // call needs a folder.
  std::ofstream(t / "blocker") << "";
  EXPECT_FALSE(CreateDirectoryChain(t / "blocker/below"));
}

TEST(Files, LengthOfAFileOrTheFirstMatchAndMinusOneWhenNone) {
  TempFolder t;
  std::ofstream(t / "five.dat") << "12345";
  fs::create_directories(t / "dir.dat");
  EXPECT_EQ(GetFileLength(t / "five.dat"), 5);
  // Both dir.dat and five.dat match the pattern, and a folder has no length to report.
  EXPECT_EQ(GetFileLength(t / "*.dat"), 5) << "the folder that also matches is passed over";
  EXPECT_EQ(GetFileLength(t / "missing.dat"), -1);
  EXPECT_EQ(GetFileLength(t / "dir.dat"), -1);
}

TEST(Digest, HexDigestIsLowerCaseAndUnterminated) {
  // Two bytes more than the 32 digits, filled with 'x', so that a terminator written after the
  // digits would show at out[32].
  char out[34];
  std::memset(out, 'x', sizeof(out));
  Md5HexDigest("abc", 3, out);
  // The length is given because the digest has no terminating null to stop at.
  EXPECT_EQ(std::string(out, 32), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(out[32], 'x');
  EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
}

// Every test gets a new fixture and so an empty folder; keys made in one test do not reach the
// next. TearDown resets the setting before folder_ is destroyed.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { wp::SetUserConfigFolder(folder_.path()); }
  void TearDown() override { wp::SetUserConfigFolder(""); }
  TempFolder folder_;
};

// The two marker texts let a failed comparison tell a missing key from a missing value.
std::string ReadString(HKEY root, const char* path, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
  char value[256] = {};
  DWORD type = 0, size = sizeof(value);
  LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? std::string(value) : "<no value>";
}

bool KeyExists(const char* path) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// ASSERT_EQ needs a void function and leaves only this helper, not the test that called it.
// Missing parent keys are made on the way.
void MakeKey(const char* path, const char* defaultValue = nullptr) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, path, &key), ERROR_SUCCESS);
  if (defaultValue) {
    // The size counts the terminating null: "TovrinCEL.Document" has 18 characters and is stored
    // as 19 bytes.
    RegSetValueEx(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(defaultValue),
                  DWORD(std::strlen(defaultValue) + 1));
  }
  RegCloseKey(key);
}

TEST_F(RegistryTest, WriteRegistryStringMakesTheKeysAndRefusesNulls) {
  // The first three arguments become key levels below Software, the fourth names the value. A null
  // section, name or value is refused.
  EXPECT_TRUE(WriteRegistryString("MRDL Software", "MRDL", "Install", "Path", "/opt/quill/"));
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, "Software\\MRDL Software\\MRDL\\Install", "Path"), "/opt/quill/");
  EXPECT_FALSE(WriteRegistryString("MRDL Software", "MRDL", nullptr, "Path", "x"));
  EXPECT_FALSE(WriteRegistryString("MRDL Software", "MRDL", "Install", nullptr, "x"));
  EXPECT_FALSE(WriteRegistryString("MRDL Software", "MRDL", "Install", "Path", nullptr));
}

TEST_F(RegistryTest, UnregisteringRemovesTheTypeAndAnExtensionThatStillNamesIt) {
  MakeKey("TovrinCEL.Document\\DefaultIcon");
  MakeKey("TovrinCEL.Document\\shell\\open\\command");
  MakeKey("TovrinCEL.Document\\shell\\print\\command");
  MakeKey("TovrinCEL.Document\\shell\\printto\\command");
  MakeKey(".cel", "TovrinCEL.Document");
  MakeKey(".cel\\ShellNew");
  UnregisterShellFileTypes();
  EXPECT_FALSE(KeyExists("TovrinCEL.Document"));
  EXPECT_FALSE(KeyExists(".cel"));
}

// The extension's default value names another document type, so unregistering must leave the key
// and its children alone.
TEST_F(RegistryTest, AnExtensionTakenOverByAnotherProgramStays) {
  MakeKey(".cel", "Other.Document");
  MakeKey(".cel\\ShellNew");
  UnregisterShellFileTypes();
  EXPECT_TRUE(KeyExists(".cel\\ShellNew"));
}

TEST_F(RegistryTest, AKeyChainStopsAtAParentThatStillHasChildren) {
  MakeKey("Top\\Left\\Leaf");
  MakeKey("Top\\Right");
  // Leaf goes first, which leaves Left empty, so it goes too; Top still has Right and stays. A
  // chain that is not there counts as success, as the last line shows.
  EXPECT_TRUE(DeleteEmptyKeyChain("Top\\Left\\Leaf"));
  EXPECT_FALSE(KeyExists("Top\\Left"));
  EXPECT_TRUE(KeyExists("Top\\Right"));
  EXPECT_TRUE(DeleteEmptyKeyChain("Top\\Missing"));
}

// Code 5 is the one tested both ways: it gives 32784 when the K-line flag is set and 32786 when it
// is not. Codes without a command give 0.
TEST(Shortcuts, CodesMapToTheirCommands) {
  struct Case {
    int code;
    bool kline;
    UINT command;
  } cases[] = {
      {1, false, 34562},  {2, false, 32783},  {3, false, 34537},  {4, false, 34541},  {5, true, 32784},
      {5, false, 32786},  {6, false, 34521},  {7, false, 32785},  {10, false, 34588}, {11, false, 32937},
      {16, false, 32942}, {17, false, 34545}, {22, false, 34550}, {26, false, 34525}, {28, false, 34528},
      {30, false, 34527}, {31, false, 34530}, {32, false, 34713}, {34, false, 34551}, {37, false, 34907},
      {8, false, 0},      {23, false, 0},     {33, false, 0},     {38, false, 0},     {0, false, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortcutCommandId(c.code, c.kline), c.command) << c.code;
}

}  // namespace

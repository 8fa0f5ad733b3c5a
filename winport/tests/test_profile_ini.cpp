/*
 * Puts the ini-file calls for reading, listing and writing to work on real files in a temporary
 * folder. The fixture stores one sample file in code page 936 before each test, while the calls
 * take and return the UTF-8 text of the literals. Reads of strings mostly go through a helper that
 * trusts the returned count and not a terminator. The tests of writing also look at the raw bytes
 * of the file, because the encoding, the untouched lines and the line ends are part of what must
 * hold.
 */
#include "profile_ini.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "temp_folder.h"
#include "text_codec.h"
#include "user_folders.h"

namespace {

// Builds the result from the returned count alone. The buffer is filled with 'x' beforehand, so a
// count that is too large shows up as stray bytes in the comparison. size is what the call is told
// and must not exceed the 1024 bytes of buf; result, if given, receives the raw count.
std::string ReadIni(const std::string& file, const char* section, const char* key, const char* def = "",
                    DWORD size = 256, DWORD* result = nullptr) {
  char buf[1024];
  std::memset(buf, 'x', sizeof buf);
  DWORD n = GetPrivateProfileString(section, key, def, buf, size, file.c_str());
  if (result) *result = n;
  return std::string(buf, n);
}

class ProfileIni : public ::testing::Test {
 protected:
  // The lines cover one parsing case each: blanks around a value, quotes that protect inner
  // blanks, hexadecimal, negative, digits followed by letters, no digits, nothing at all, and a
  // padded section name. ServerType1 is absent, which the test of defaults relies on.
  void SetUp() override {
    file = dir / "Servers.ini";
    std::string text =
        "; comment\r\n"
        "[SignServer]\r\n"
        "ISP = 联通 \r\n"
        "ServerAlias=\"  建议服务器 \"\r\n"
        "ServerNumber=3\r\n"
        "ServerType0=7\r\n"
        "ServerType2=0x1F\r\n"
        "Negative=-2\r\n"
        "Junk=12abc\r\n"
        "Word=abc\r\n"
        "Empty=\r\n"
        "\r\n"
        "[ other ]\r\n"
        "key=v\r\n";
    // A fatal failure here keeps the test body from running, so no test reads a file that was not
    // written.
    ASSERT_TRUE(wp::ReplaceFileAtomically(file, wp::ToCodePage(text)));
  }
  TempFolder dir;
  std::string file;
};

TEST_F(ProfileIni, ReadsValuesWithoutRegardToCaseTrimmedAndUnquoted) {
  EXPECT_EQ(ReadIni(file, "signserver", "isp"), "联通");
  // Only the quotes go. The two blanks before the text and the one after it stand inside them and
  // belong to the value.
  EXPECT_EQ(ReadIni(file, "SIGNSERVER", "ServerAlias"), "  建议服务器 ");
  EXPECT_EQ(ReadIni(file, "Other", "KEY"), "v");
  // A key with nothing after its equals sign counts as present, so the default is not used.
  EXPECT_EQ(ReadIni(file, "SignServer", "Empty", "default"), "");
}

TEST_F(ProfileIni, MissingKeysSectionsAndFilesGiveTheDefault) {
  // Trailing blanks are cut from the default as well, not only from values in the file.
  EXPECT_EQ(ReadIni(file, "SignServer", "Nope", "def  "), "def");
  EXPECT_EQ(ReadIni(file, "Nope", "ISP", "d"), "d");
  // A null default reads as an empty one, and an absent file behaves like a missing key.
  EXPECT_EQ(ReadIni(dir / "absent.ini", "SignServer", "ISP", nullptr), "");
  EXPECT_EQ(GetPrivateProfileInt("SignServer", "ServerType1", 0, file.c_str()), 0u);
  EXPECT_EQ(GetPrivateProfileInt("SignServer", "Nope", 42, file.c_str()), 42u);
}

// Each key exists, so 99 must not come back; text that does not start with a number gives 0
// instead. 0x1F is read as hexadecimal, 1 * 16 + 15 = 31, 12abc stops at the first letter, and -2
// arrives as the unsigned value with the same bits.
TEST_F(ProfileIni, IntegersParseLikeTheOriginal) {
  struct Case {
    const char* key;
    UINT expected;
  } cases[] = {{"ServerNumber", 3}, {"ServerType2", 31}, {"Negative", UINT(-2)}, {"Junk", 12}, {"Word", 0},
               {"Empty", 0}};
  for (auto c : cases) EXPECT_EQ(GetPrivateProfileInt("SignServer", c.key, 99, file.c_str()), c.expected) << c.key;
}

TEST_F(ProfileIni, TruncationCutsToTheBufferOnWholeCharacters) {
  DWORD n = 0;
  // A size of 3 leaves two bytes beside the terminator, so abc is cut to ab, and the count of 2
  // leaves the terminator out.
  EXPECT_EQ(ReadIni(file, "SignServer", "Word", "", 3, &n), "ab");
  EXPECT_EQ(n, 2u);
  // 联通 is 4 bytes in the file: a buffer of 4 holds one character.
  EXPECT_EQ(ReadIni(file, "SignServer", "ISP", "", 4), "联");
  // The one byte beside the terminator cannot hold this character, so the result is empty rather
  // than a fragment.
  EXPECT_EQ(ReadIni(file, "SignServer", "ISP", "", 2), "");
}

TEST_F(ProfileIni, ListsSectionsAndKeys) {
  char buf[256];
  DWORD n = GetPrivateProfileString(nullptr, nullptr, nullptr, buf, sizeof buf, file.c_str());
  // Each name is closed by a NUL and the list by one more, which the count leaves out; hence n + 1
  // bytes are compared. SignServer takes 10 + 1, other takes 5 + 1, and the last NUL makes 18.
  EXPECT_EQ(std::string(buf, n + 1), std::string("SignServer\0other\0\0", 18));
  n = GetPrivateProfileString("other", nullptr, nullptr, buf, sizeof buf, file.c_str());
  EXPECT_EQ(std::string(buf, n + 1), std::string("key\0\0", 5));
  // A list that does not fit reports the size less the two closing NULs, 8 - 2 = 6.
  n = GetPrivateProfileString(nullptr, nullptr, nullptr, buf, 8, file.c_str());
  EXPECT_EQ(n, 6u);
}

// The writes pile up in one file, so each has to respect the earlier ones and the untouched
// ServerType2. A null value deletes the key and a null key deletes the section; the defaults 77
// and "gone" then tell a deleted entry from an empty or zero one.
TEST_F(ProfileIni, WritesKeepTheRestAndStayInCodePage936) {
  EXPECT_TRUE(WritePrivateProfileString("signserver", "isp", "网通", file.c_str()));
  EXPECT_TRUE(WritePrivateProfileString("SignServer", "ServerNumber", "2", file.c_str()));
  EXPECT_TRUE(WritePrivateProfileString("SignServer", "ServerType9", "5", file.c_str()));
  EXPECT_TRUE(WritePrivateProfileString("New", "A", "1", file.c_str()));
  EXPECT_TRUE(WritePrivateProfileString("SignServer", "Junk", nullptr, file.c_str()));
  EXPECT_TRUE(WritePrivateProfileString("other", nullptr, nullptr, file.c_str()));
  EXPECT_EQ(ReadIni(file, "SignServer", "ISP"), "网通");
  EXPECT_EQ(GetPrivateProfileInt("SignServer", "ServerNumber", 0, file.c_str()), 2u);
  EXPECT_EQ(GetPrivateProfileInt("SignServer", "ServerType2", 0, file.c_str()), 31u);
  EXPECT_EQ(GetPrivateProfileInt("SignServer", "ServerType9", 0, file.c_str()), 5u);
  EXPECT_EQ(GetPrivateProfileInt("SignServer", "Junk", 77, file.c_str()), 77u);
  EXPECT_EQ(ReadIni(file, "other", "key", "gone"), "gone");
  EXPECT_EQ(ReadIni(file, "New", "a"), "1");
  std::string bytes;
  ASSERT_TRUE(wp::ReadWholeFile(file, bytes));
  // The line keeps its spelling ISP although the write said isp. The blanks that stood around the
  // equals sign are gone, and the value is in code page 936.
  EXPECT_NE(bytes.find("ISP=\xCD\xF8\xCD\xA8\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("; comment"), std::string::npos);
  // A new file is made on the first write.
  std::string fresh = dir / "fresh.ini";
  EXPECT_TRUE(WritePrivateProfileString("SignServer", "ServerNumber", "0", fresh.c_str()));
  EXPECT_EQ(GetPrivateProfileInt("SignServer", "ServerNumber", 9, fresh.c_str()), 0u);
}

TEST_F(ProfileIni, AWriteKeepsTheBytesOfLinesItDoesNotTouch) {
  // A comment saved as UTF-8 and a value with a byte that is no character
  // of code page 936: neither is the write's business.
  const std::string foreign = "; \xE6\xB3\xA8\xE9\x87\x8A utf-8\r\n[A]\r\nraw=\x80\xFF\r\nkey=old\r\n";
  const std::string mixed = dir / "mixed.ini";
  ASSERT_TRUE(wp::ReplaceFileAtomically(mixed, foreign));
  EXPECT_TRUE(WritePrivateProfileString("A", "key", "新", mixed.c_str()));
  std::string bytes;
  ASSERT_TRUE(wp::ReadWholeFile(mixed, bytes));
  // A write that decoded and encoded the whole file again would lose the byte \xFF and fail here.
  EXPECT_EQ(bytes, "; \xE6\xB3\xA8\xE9\x87\x8A utf-8\r\n[A]\r\nraw=\x80\xFF\r\nkey=" + wp::ToCodePage("新") + "\r\n");
}

TEST_F(ProfileIni, AWriteKeepsTheLineEndsOfTheFileAndANewFileEndsItsLinesWithLineFeeds) {
  // Every kind of write: a changed key, a key added to a section, a new
  // section, a deleted key and a deleted section.
  auto writeAll = [](const std::string& f) {
    // Both deletions must also succeed with nothing to delete: the new file never had Old or
    // [Gone], and the second pass finds them removed already. Host has to land above the blank
    // line that ends [Web], and one blank line must remain before [Settings].
    EXPECT_TRUE(WritePrivateProfileString("Web", "Port", "8097", f.c_str()));
    EXPECT_TRUE(WritePrivateProfileString("Web", "Host", "127.0.0.17", f.c_str()));
    EXPECT_TRUE(WritePrivateProfileString("Settings", "Silent", "1", f.c_str()));
    EXPECT_TRUE(WritePrivateProfileString("Web", "Old", nullptr, f.c_str()));
    EXPECT_TRUE(WritePrivateProfileString("Gone", nullptr, nullptr, f.c_str()));
  };
  // before is put on disk as it stands, except that an empty one means no file is made and the
  // first write has to create it. after is the whole file expected, byte for byte.
  const struct {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"line feeds", "[Web]\nPort=1\nOld=x\n\n[Gone]\nk=v\n",
       "[Web]\nPort=8097\nHost=127.0.0.17\n\n[Settings]\nSilent=1\n"},
      {"carriage returns and line feeds", "[Web]\r\nPort=1\r\nOld=x\r\n\r\n[Gone]\r\nk=v\r\n",
       "[Web]\r\nPort=8097\r\nHost=127.0.0.17\r\n\r\n[Settings]\r\nSilent=1\r\n"},
      // Each line keeps its own end, also one whose value changed; new
      // lines take the first line's.
      {"mixed, first with a line feed", "[Web]\nPort=1\r\nOld=x\n\n[Gone]\nk=v",
       "[Web]\nPort=8097\r\nHost=127.0.0.17\n\n[Settings]\nSilent=1\n"},
      {"no line end at the end", "[Web]\r\nPort=1\r\nOld=x",
       "[Web]\r\nPort=8097\r\nHost=127.0.0.17\r\n\r\n[Settings]\r\nSilent=1\r\n"},
      {"new file", "", "[Web]\nPort=8097\nHost=127.0.0.17\n\n[Settings]\nSilent=1\n"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string f = dir / ("ends" + std::to_string(n++) + ".ini");
    if (!c.before.empty()) ASSERT_TRUE(wp::ReplaceFileAtomically(f, c.before)) << c.name;
    writeAll(f);
    std::string bytes;
    ASSERT_TRUE(wp::ReadWholeFile(f, bytes)) << c.name;
    EXPECT_EQ(bytes, c.after) << c.name;
    // And once more: the file stays as it is.
    writeAll(f);
    ASSERT_TRUE(wp::ReadWholeFile(f, bytes)) << c.name;
    EXPECT_EQ(bytes, c.after) << c.name << ", written again";
  }
}

}  // namespace

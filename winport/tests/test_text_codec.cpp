/*
 * Checks the conversions between UTF-8, UTF-16 and the code pages 936 and 950, and the helpers
 * that must treat a double-byte character as one unit. Encoded bytes are mostly spelled out as
 * escapes, so a fault in one direction cannot hide behind the other. Later tests cover the
 * Windows-style calls with their sizes and terminators, and the choice of a language id. The last
 * test changes environment variables of the whole process and puts them back.
 */
#include "text_codec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// utf8 and bytes are the same text in two encodings. Both are read up to their NUL, so a row
// cannot contain one.
struct RoundTrip {
  const char* name;
  const char* utf8;
  UINT codePage;
  const char* bytes;
};

// 喆 and 堃 are outside GB2312: a GB2312-only codec would lose them.
const RoundTrip kRoundTrips[] = {
    {"ascii", "SH600000", CP_GBK, "SH600000"},
    {"gb2312", "中文", CP_GBK, "\xD6\xD0\xCE\xC4"},
    {"gbk_zhe", "喆", CP_GBK, "\x86\xB4"},
    {"gbk_kun", "堃", CP_GBK, "\x88\xD2"},
    {"euro", "€", CP_GBK, "\x80"},
    {"big5", "中華", CP_BIG5, "\xA4\xA4\xB5\xD8"},
};

TEST(TextCodec, RoundTripsThroughTheCodePages) {
  for (const auto& c : kRoundTrips) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wp::ToCodePage(c.utf8, c.codePage), c.bytes);
    EXPECT_EQ(wp::FromCodePage(c.bytes, c.codePage), c.utf8);
    // wide comes from bytes and is then compared with both other forms, so the way through UTF-16
    // must agree with the direct one.
    std::u16string wide = wp::Utf16FromCodePage(c.bytes, c.codePage);
    EXPECT_EQ(wp::CodePageFromUtf16(wide, c.codePage), c.bytes);
    EXPECT_EQ(wp::Utf8FromUtf16(wide), c.utf8);
    EXPECT_EQ(wp::Utf16FromUtf8(c.utf8), wide);
  }
}

TEST(TextCodec, ReplacesWhatCannotBeConvertedWithoutLosingTheRest) {
  // Hangul is not in code page 936.
  EXPECT_EQ(wp::ToCodePage("a한b"), "a?b");
  // A lone lead byte at the end and an invalid pair.
  EXPECT_EQ(wp::FromCodePage("ab\xD6"), "ab\xEF\xBF\xBD");
  // 0xFF is no lead byte, so it alone is replaced and the x survives.
  EXPECT_EQ(wp::FromCodePage("\xFF" "x"), "\xEF\xBF\xBD" "x");
  EXPECT_EQ(wp::ToCodePage("x", 12345), "");
}

TEST(TextCodec, TruncationNeverSplitsADoubleByteCharacter) {
  // Characters end at bytes 2, 3 and 5. A limit of 1 or 4 falls inside a character and goes back
  // to its start, 0 or 3; a limit of 9 gives the full length 5.
  std::string gbk = wp::ToCodePage("中a文");  // D6 D0 61 CE C4
  struct Case {
    size_t max;
    size_t expected;
  } cases[] = {{0, 0}, {1, 0}, {2, 2}, {3, 3}, {4, 3}, {5, 5}, {9, 5}};
  for (auto c : cases) {
    SCOPED_TRACE(c.max);
    EXPECT_EQ(wp::CharBoundary(gbk, c.max), c.expected);
  }
  // Each of these takes 3 bytes in UTF-8, so 4 bytes hold only the first.
  EXPECT_EQ(wp::TruncateBytes("中文", 4, CP_UTF8), "中");
}

TEST(TextCodec, CopyToFieldTerminatesAndZeroFills) {
  char field[6];
  std::memset(field, 'x', sizeof field);
  wp::CopyToField(field, sizeof field, wp::ToCodePage("ab中文"));
  // Room for 5 bytes of text: "ab" and one character, the second would split.
  EXPECT_EQ(std::string(field, 6), std::string("ab\xD6\xD0\0\0", 6));
  EXPECT_EQ(wp::FieldText(field, sizeof field), "ab\xD6\xD0");
  // This field has no NUL, so reading must stop at its size.
  char full[3] = {'a', 'b', 'c'};
  EXPECT_EQ(wp::FieldText(full, 3), "abc");
}

TEST(TextCodec, CaseInsensitiveComparisonTreatsDoubleByteCharactersAsUnits) {
  // 0xC1 0x61 is one character; its trail byte must not fold with 'A'.
  std::string a = "x\xC1\x61";
  // Folding byte by byte would turn the trail byte 0x41 into 0x61 and make the two strings equal.
  std::string b = "X\xC1\x41";
  EXPECT_NE(wp::MbsICmp(a, b), 0);
  EXPECT_EQ(wp::MbsICmp("Server", "sERVER"), 0);
  EXPECT_EQ(wp::MbsICmp(wp::ToCodePage("网通A"), wp::ToCodePage("网通a")), 0);
  EXPECT_LT(wp::MbsICmp("abc", "abd"), 0);
  EXPECT_GT(wp::MbsICmp("abcd", "abc"), 0);
  // Letters fold to lower case, so 'A' sorts after '_' as 'a' does.
  EXPECT_GT(wp::MbsICmp("A", "_"), 0);
  EXPECT_NE(wp::MbsCmp("a", "A"), 0);
}

TEST(TextCodec, UpperCasingLeavesTrailBytesAlone) {
  std::string host = "q\xC1\x61server";
  EXPECT_EQ(wp::MbsUpper(host), "Q\xC1\x61SERVER");
  char text[] = "abc";
  wp::MbsUprInPlace(text);
  EXPECT_STREQ(text, "ABC");
}

TEST(TextCodec, OriginalShapeCallsReportSizesAndTerminators) {
  const char* gbk = "\xD6\xD0\xCE\xC4";
  // A length of -1 converts up to the NUL and counts it, so two characters make 3. An output size
  // of 0 only asks for the room needed.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, gbk, -1, nullptr, 0), 3);
  char16_t wide[3];
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, gbk, -1, wide, 3), 3);
  EXPECT_EQ(std::u16string(wide), u"中文");
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, gbk, -1, wide, 2), 0);

  char out[8];
  BOOL usedDefault = TRUE;
  // With an explicit length no terminator is written or counted: two characters give 4 bytes. The
  // -1 below gives 2, a '?' and the NUL.
  EXPECT_EQ(WideCharToMultiByte(CP_BIG5, 0, u"中華", 2, out, sizeof out, nullptr, &usedDefault), 4);
  EXPECT_EQ(std::string(out, 4), "\xA4\xA4\xB5\xD8");
  EXPECT_FALSE(usedDefault);
  EXPECT_EQ(WideCharToMultiByte(CP_GBK, 0, u"한", -1, out, sizeof out, nullptr, &usedDefault), 2);
  EXPECT_TRUE(usedDefault);
}

TEST(TextCodec, TheUsersLanguageComesFromTheLocale) {
  struct Case {
    const char* locale;
    WORD id;
  };
  for (Case c : {Case{"zh_CN.UTF-8", 2052}, Case{"zh_SG", 2052}, Case{"zh", 2052}, Case{"zh_TW.UTF-8", 1028},
                 Case{"zh_HK.Big5", 1028}, Case{"en_US.UTF-8", 1033}, Case{"en_GB", 2057}, Case{"de_DE@euro", 1031},
                 Case{"ja_JP.eucJP", 1041}, Case{"C", 1033}, Case{"POSIX", 1033}, Case{"", 1033}, Case{"xx_YY", 1033}})
    EXPECT_EQ(wp::LanguageIdOfLocale(c.locale), c.id) << c.locale;
  // LC_ALL before LC_MESSAGES before LANG, as the C library reads them.
  std::string saved[3];
  const char* names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  // "\x01" marks a variable that was not set, so that it is removed again at the end and not left
  // behind empty.
  for (int i = 0; i < 3; ++i) saved[i] = getenv(names[i]) ? getenv(names[i]) : std::string("\x01");
  setenv("LC_ALL", "", 1);
  setenv("LC_MESSAGES", "zh_TW.UTF-8", 1);
  setenv("LANG", "zh_CN.UTF-8", 1);
  // An empty LC_ALL counts as not set, so LC_MESSAGES decides and LANG is not reached.
  EXPECT_EQ(GetUserDefaultLangID(), 1028);
  setenv("LC_ALL", "en_US.UTF-8", 1);
  EXPECT_EQ(GetUserDefaultLangID(), 1033);
  for (int i = 0; i < 3; ++i) {
    if (saved[i] == "\x01") unsetenv(names[i]);
    else setenv(names[i], saved[i].c_str(), 1);
  }
}

}  // namespace

// The character tables as the program carries them: Simplified to
// Traditional and back on code-page bytes, the initials codes, and tables
// whose bytes are not whole.
#include <gtest/gtest.h>

#include "resources.h"
#include "text_codec.h"
#include "text_tables.h"
#include "updater_resource_ids.h"
#include "updater_test_util.h"

namespace {

const CTextTables& ProgramTables() {
  static const CTextTables tables = [] {
    CTextTables t;
    t.LoadGbToBig5(*wp::ui::FindBinary(IDR_GB_TO_BIG5, Program()));
    t.LoadBig5ToGb(*wp::ui::FindBinary(IDR_BIG5_TO_GB, Program()));
    t.LoadInitials(*wp::ui::FindBinary(IDR_INITIALS, Program()));
    return t;
  }();
  return tables;
}

std::string Gb(const char* utf8) { return wp::ToCodePage(utf8, CP_GBK); }
std::string Big5(const char* utf8) { return wp::ToCodePage(utf8, CP_BIG5); }

TEST(TextTables, TheProgramCarriesAllThreeWhole) {
  EXPECT_TRUE(ProgramTables().HasGbToBig5());
  EXPECT_TRUE(ProgramTables().HasBig5ToGb());
  EXPECT_TRUE(ProgramTables().HasInitials());
}

TEST(TextTables, SimplifiedBecomesTraditionalAndBack) {
  struct Case {
    const char* simplified;
    const char* traditional;
  };
  const Case cases[] = {
      {"简体中文", "簡體中文"},
      {"升级工具", "升級工具"},
      {"服务器（%u个）", "服務器（%u個）"},
      {"请选择您所处的区域", "請選擇您所處的區域"},
      // Of several Traditional forms the most frequent one.
      {"系统", "系統"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgramTables().GbToBig5(Gb(c.simplified)), Big5(c.traditional)) << c.simplified;
    EXPECT_EQ(ProgramTables().Big5ToGb(Big5(c.traditional)), Gb(c.simplified)) << c.traditional;
  }
  EXPECT_EQ(ProgramTables().GbToBig5(Gb("后来")), Big5("後來"));
  EXPECT_EQ(ProgramTables().Big5ToGb(Big5("關係")), Gb("关系"));
}

TEST(TextTables, PlainTextAndBytesOutsideTheTablesAreCopied) {
  for (const char* text : {"", "ABC xyz 123 !?", "\x7F\x80", "\x81", "\xA1\x30"})
    EXPECT_EQ(ProgramTables().GbToBig5(text), text) << text;
  // A GB lead byte before a byte of no character is kept with it.
  EXPECT_EQ(ProgramTables().GbToBig5("\x81\x7F" "A"), "\x81\x7F" "A");
  EXPECT_EQ(ProgramTables().Big5ToGb("\xA1\x80" "B"), "\xA1\x80" "B");
}

TEST(TextTables, TablesOfTheWrongSizeLeaveTheTextAsItIs) {
  CTextTables t;
  EXPECT_FALSE(t.LoadGbToBig5(std::string(100, '\x01')));
  EXPECT_FALSE(t.LoadBig5ToGb(std::string(CTextTables::kBig5ToGbEntries * 2 + 1, '\x01')));
  EXPECT_EQ(t.GbToBig5(Gb("简体")), Gb("简体"));
  EXPECT_EQ(t.Big5ToGb(Big5("簡體")), Big5("簡體"));
  std::string code, alternative;
  t.MapText(Gb("中国"), code, alternative);
  EXPECT_EQ(code, "") << "no initials table: the characters have no code";
}

TEST(TextTables, InitialsCodeUpToEightCharacters) {
  struct Case {
    const char* text;
    const char* codes;
    const char* alternative;
  };
  const Case cases[] = {
      {"ABCDEFGH", "", ""},           // only the text again
      {"abc", "", ""},                // the same without regard to case
      {"中国银行", "ZGYX", "ZGYH"},   // 行 reads xíng and háng
      {"浦发 银行", "PFYX", "PFYH"},  // blanks are skipped
      {"A股", "AG", ""},
      {"一二三四五六七八九十", "YESSWLQB", ""},
  };
  for (const Case& c : cases) {
    std::string codes, alternative;
    ProgramTables().MapText(Gb(c.text), codes, alternative);
    EXPECT_EQ(codes, c.codes) << c.text;
    EXPECT_EQ(alternative, c.alternative) << c.text;
  }
}

TEST(TextTables, InitialsRecordsOutsideTheTableAreSkipped) {
  CTextTables t;
  // (lead, trail, value): a good one, a lead of 0xFE, a trail of 0xFF, a
  // trail below 0x40, and a last record cut short.
  const std::string records("\xD6\xD0Z\0" "\xFE\x50X\0" "\xB0\xFFX\0" "\xB0\x3FX\0" "\xB0\xA1", 18);
  t.LoadInitials(records);
  EXPECT_EQ(t.InitialOf(0xD6, 0xD0), uint16_t('Z'));
  EXPECT_EQ(t.InitialOf(0xFE, 0x50), 0);
  EXPECT_EQ(t.InitialOf(0xB0, 0xFF), 0);
  EXPECT_EQ(t.InitialOf(0xB0, 0x3F), 0);
  EXPECT_EQ(t.InitialOf(0xB0, 0xA1), 0);
}

TEST(TextTables, TheServiceConvertsInPlaceAndCodesUtf8Text) {
  ResourceService service;
  std::string gb = Gb("简体中文");
  std::vector<char> buffer(gb.begin(), gb.end());
  buffer.push_back('\0');
  service->GbToBig5(buffer.data(), buffer.data());
  EXPECT_EQ(std::string(buffer.data()), Big5("簡體中文"));
  EXPECT_EQ(service->Big5ToGb(buffer.data(), buffer.data()), int(gb.size()));
  EXPECT_EQ(std::string(buffer.data()), gb);
  char ascii[] = "plain text";
  service->GbToBig5(ascii, ascii);
  EXPECT_STREQ(ascii, "plain text");
  char codes[9], alternative[9];
  service->MapText(codes, alternative, "中国银行", 0);
  EXPECT_STREQ(codes, "ZGYX");
  EXPECT_STREQ(alternative, "ZGYH");
  service->MapText(codes, nullptr, "中國銀行", 1);
  EXPECT_STREQ(codes, "ZGYX");
  service->MapText(codes, alternative, "UPDATE", 0);
  EXPECT_STREQ(codes, "");
  EXPECT_STREQ(alternative, "");
}

}  // namespace

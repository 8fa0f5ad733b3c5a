/*
 * Checks how stock names become initials, with the full tables and with tiny ones, and how a
 * binary search reports its place. CStkNameParser needs an initial table first; Abbreviate then
 * fills GetResult and remembers the name in a cache, which SaveNameCache and LoadNameCache carry
 * through a file. BuildAliasAbbreviations widens a list that already holds the plain abbreviation,
 * using the polyphone lines. The RealTables tests share one parser, cache included, while
 * SmallTables builds a new one for each test.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "binary_search.h"
#include "session_support.h"
#include "stk_name_parser.h"

namespace {

// The list is seeded with abbr, so the result holds the plain abbreviation as well as its
// variants; the return value of BuildAliasAbbreviations is dropped here.
std::vector<std::string> Aliases(const CStkNameParser& parser, const std::string& name, const std::string& abbr) {
  CSPStringArray list;
  list.Add(abbr.c_str());
  parser.BuildAliasAbbreviations(name.c_str(), list);
  std::vector<std::string> out;
  for (const CSPString& s : list) out.push_back(s.str());
  return out;
}

class RealTables : public ::testing::Test {
 protected:
  // Both tables are read once for the whole suite, not once per test. A failed load is reported
  // here.
  static void SetUpTestSuite() {
    parser_ = new CStkNameParser;
    ASSERT_TRUE(parser_->LoadPolyphoneTable(TableFile("hdyz.txt").c_str()));
    ASSERT_TRUE(parser_->LoadInitialTable(TableFile("hzk.txt").c_str()));
  }
  static void TearDownTestSuite() { delete parser_; }
  static CStkNameParser* parser_;
};
CStkNameParser* RealTables::parser_ = nullptr;

// Names of listed securities: the abbreviation a user types most, and one
// the polyphones must add (place names and the 行 of banks among them).
TEST_F(RealTables, RealNamesGetTheirInitialsAndPolyphoneAliases) {
  struct Case {
    const char* name;
    const char* abbreviation;
    const char* alias;  // "" when the name has no second reading
  } cases[] = {
      {"浦发银行", "PFYX", "PFYH"},   {"工商银行", "GSYX", "GSYH"}, {"长城汽车", "ZCQC", "CCQC"},
      {"重庆啤酒", "ZQPJ", "CQPJ"},   {"厦门港务", "SMGW", "XMGW"}, {"中国平安", "ZGPA", ""},
      {"格力电器", "GLDQ", ""},       {"万科Ａ", "WKA", ""},        {"深南电Ｂ", "SNDB", ""},
      {"ＳＴ天宝", "TB", ""},         {"ST康美", "STKM", ""},       {"*ST长城", "STZC", "STCC"},
      {"G 天威", "GTW", ""},          {"上证５０", "SZ50", ""},     {"华夏银行", "HXYX", "HXYH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = Gb(c.name);
    ASSERT_TRUE(parser_->Abbreviate(name.c_str()));
    const std::string abbr = parser_->GetResult().str();
    std::string upper = abbr;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    EXPECT_EQ(upper, c.abbreviation);
    const auto aliases = Aliases(*parser_, name, upper);
    if (*c.alias) {
      EXPECT_NE(std::find(aliases.begin(), aliases.end(), c.alias), aliases.end());
    }
    // A variant swaps letters for other readings and never adds or drops one, so its length stays
    // that of the abbreviation.
    for (const std::string& a : aliases) EXPECT_EQ(a.size(), upper.size()) << a;
  }
}

TEST_F(RealTables, TheTablesCoverGb2312) {
  EXPECT_TRUE(parser_->IsInitialTableLoaded());
  EXPECT_GT(parser_->PolyphoneCount(), 1000u);
  // The last character of GB2312 and a common one from the middle.
  for (const char* c : {"齄", "股"}) {
    // ConvertName skips a character found on no line, so a size of 1 shows that the table knows
    // it.
    CStkNameParser fresh;
    fresh.LoadInitialTable(TableFile("hzk.txt").c_str());
    EXPECT_EQ(fresh.ConvertName(Gb(c)).size(), 1u) << c;
  }
}

// A table of a few lines, so that the rules show without the real data.
class SmallTables : public ::testing::Test {
 protected:
  // A line of the initial table is a letter followed by its characters. A polyphone entry is two
  // letters and one character: 长 reads Z or C, 白 reads B or P.
  void SetUp() override {
    parser.ParseInitialTable(Gb("A阿\nB八白\nC长\nZ中\n"));
    parser.ParsePolyphoneLine(Gb("zc长bp白"));
  }
  CStkNameParser parser;
};

TEST_F(SmallTables, ConversionRules) {
  struct Case {
    const char* name;
    const char* result;
  } cases[] = {
      {"阿八白中", "ABBZ"},  // one letter per character
      {"阿未八", "AB"},      // a character on no line adds nothing
      {"ＳＴ中八", "ZB"},    // full-width S and T are dropped
      {"中Ａ", "ZA"},        {"中Ｂ", "ZB"},  {"中１２", "Z12"},
      {"ST 中*八", "STZB"},  // ASCII letters stay, spaces and asterisks go
      {"中，八。", "ZB"},    // full-width punctuation is dropped
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(parser.Abbreviate(Gb(c.name).c_str())) << c.name;
    EXPECT_EQ(parser.GetResult().str(), c.result) << c.name;
  }
}

TEST_F(SmallTables, EmptyNamesAndAMissingTableGiveNothing) {
  EXPECT_FALSE(parser.Abbreviate(""));
  EXPECT_TRUE(parser.GetResult().IsEmpty());
  // With no initial table loaded, even a name of ordinary characters yields FALSE.
  CStkNameParser bare;
  EXPECT_FALSE(bare.LoadInitialTable("/nonexistent/hzk.txt"));
  EXPECT_FALSE(bare.Abbreviate(Gb("中八").c_str()));
  EXPECT_FALSE(bare.LoadPolyphoneTable(nullptr));
}

TEST_F(SmallTables, TheCacheAnswersBeforeTheTables) {
  ASSERT_TRUE(parser.Abbreviate(Gb("中八").c_str()));
  EXPECT_EQ(parser.GetResult().str(), "ZB");
  // The new line moves both characters to Q. Abbreviate still answers ZB because the name is
  // cached, while ConvertName goes to the tables and gives QQ; a table changed later does not
  // reach names already abbreviated.
  parser.ParseInitialTable(Gb("Q中八\n"));
  ASSERT_TRUE(parser.Abbreviate(Gb("中八").c_str()));
  EXPECT_EQ(parser.GetResult().str(), "ZB");
  EXPECT_EQ(parser.ConvertName(Gb("中八")), "QQ");
}

TEST_F(SmallTables, AliasesVaryEveryPolyphoneInTurn) {
  // The first character has the letters zc: ZZ gains CZ.
  CStkNameParser p;
  p.ParseInitialTable(Gb("Z长中\n"));
  p.ParsePolyphoneLine(Gb("zc长"));
  EXPECT_EQ(Aliases(p, Gb("长中"), "ZZ"), (std::vector<std::string>{"ZZ", "CZ"}));
  // Two polyphones: the second varies the variants of the first as well.
  EXPECT_EQ(Aliases(parser, Gb("长白"), "CB"), (std::vector<std::string>{"CB", "ZB", "CP", "ZP"}));
  // No polyphone: nothing added and FALSE.
  CSPStringArray list;
  list.Add("ZA");
  EXPECT_FALSE(parser.BuildAliasAbbreviations(Gb("中阿").c_str(), list));
  EXPECT_EQ(list.GetSize(), 1);
}

TEST_F(SmallTables, PolyphoneLinesKeepTheFirstEntryAndStopAtAHalfCharacter) {
  CStkNameParser p;
  p.ParseInitialTable(Gb("C长\n"));
  // An entry takes four bytes, two letters and a two-byte character. The second 长 is ignored, so
  // its variant is Z and not X or Y, and the last three bytes make no entry.
  std::string line = Gb("zc长xy长") + "ab\xB3";  // a repeated key, then a lone lead byte
  p.ParsePolyphoneLine(line);
  EXPECT_EQ(p.PolyphoneCount(), 1u);
  EXPECT_EQ(Aliases(p, Gb("长"), "C"), (std::vector<std::string>{"C", "Z"}));
}

TEST(NameCache, SavedAndLoadedMapsAreEqualAndLongNamesAreCut) {
  TempFolder dir;
  CStkNameParser parser;
  parser.ParseInitialTable(Gb("A阿\nB八\n"));
  // Byte 49 would be the first half of 阿, so the saved name ends after the 48 letters.
  const std::string longName = std::string(48, 'x') + Gb("阿八");  // 52 bytes
  for (const std::string& n : {Gb("阿八"), std::string("AB12"), longName}) ASSERT_TRUE(parser.Abbreviate(n.c_str()));
  ASSERT_TRUE(parser.SaveNameCache((dir / "cache.dat").c_str()));
  const std::string bytes = ReadFileBytes(dir / "cache.dat");
  // A head of 12 bytes and 70 for each name: 12 + 210 = 222.
  ASSERT_EQ(bytes.size(), 12u + 3 * 70);

  CStkNameParser loaded;
  ASSERT_TRUE(loaded.LoadNameCache((dir / "cache.dat").c_str()));
  auto expected = parser.NameCache();
  // The long name keeps 49 bytes at most, cut before a split character.
  auto node = expected.extract(longName);
  node.key() = std::string(48, 'x');
  node.mapped() = std::string(19, 'x');
  expected.insert(std::move(node));
  EXPECT_EQ(loaded.NameCache(), expected);
}

TEST(NameCache, DamagedFilesAreIgnoredAsAWhole) {
  TempFolder dir;
  CStkNameParser parser;
  parser.ParseInitialTable("A\n");
  parser.Abbreviate("AB");
  ASSERT_TRUE(parser.SaveNameCache((dir / "good.dat").c_str()));
  const std::string good = ReadFileBytes(dir / "good.dat");

  // The good file is 12 + 70 bytes. Byte 4 starts the length of the records and byte 8 their
  // count: 71 contradicts a count of 1, while 140 and 2 agree with each other but not with the
  // bytes present.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"length not count x 70", [&] { std::string b = good; b[4] = 71; return b; }()},
      {"count beyond the file", [&] { std::string b = good; b[4] = char(140); b[8] = 2; return b; }()},
      {"head cut short", good.substr(0, 10)},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    WriteFileBytes(dir / "bad.dat", c.bytes);
    CStkNameParser p;
    EXPECT_FALSE(p.LoadNameCache((dir / "bad.dat").c_str())) << c.what;
    EXPECT_TRUE(p.NameCache().empty()) << c.what;
  }
  CStkNameParser empty;
  // Saving an empty cache succeeds without creating a file.
  EXPECT_TRUE(empty.SaveNameCache((dir / "none.dat").c_str()));
  EXPECT_FALSE(std::filesystem::exists(dir / "none.dat"));
}

// The key comes first and the element second. Comparing instead of subtracting keeps large values
// of opposite sign from overflowing.
int CompareInts(const void* key, const void* element) {
  const int a = *static_cast<const int*>(key), b = *static_cast<const int*>(element);
  return a < b ? -1 : a == b ? 0 : 1;
}

TEST(BinarySearch, FindsOrGivesTheInsertionPlace) {
  const int values[] = {10, 20, 30};
  struct Case {
    int key, count, found, position;
  } cases[] = {{20, 3, 1, 1}, {25, 3, 0, 2}, {5, 3, 0, 0}, {35, 3, 0, 3}, {10, 3, 1, 0}, {20, 0, 0, 0}};
  for (const Case& c : cases) {
    // No case expects -7, so a match proves that the search wrote the position, even for a count
    // of 0.
    int position = -7;
    EXPECT_EQ(BinarySearch(values, sizeof(int), c.count, &c.key, &position, CompareInts), c.found) << c.key;
    EXPECT_EQ(position, c.position) << c.key;
  }
}

}  // namespace

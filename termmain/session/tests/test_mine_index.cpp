// The information-mine index: the "Mine" section of the program's ini file,
// the index files as the charts read them (newest first, grouped by day or
// minute), and the loads of a chart, held back to once a second and twenty
// reloads per stock for each index of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "clock.h"
#include "mine_index.h"
#include "paths.h"
#include "session_support.h"
#include "stock_info.h"

namespace {

namespace fs = std::filesystem;

// The bytes of an index file, written field by field at the layout's
// offsets (not through the reader's own encoder).
struct Item {
  uint32_t id, date, sortKey, time;
  std::string title, fileName;
  uint32_t offset = 0, length = 0;
};

void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (8 * i));
}

std::string IndexBytes(const std::vector<Item>& items, int count = -1) {
  std::string b(16, '\0');
  const uint32_t n = count < 0 ? uint32_t(items.size()) : uint32_t(count);
  b[14] = char(n & 0xFF);
  b[15] = char(n >> 8);
  for (const Item& it : items) {
    std::string r(317, '\0');
    Put32(r, 0, it.id);
    Put32(r, 4, it.date);
    Put32(r, 8, it.sortKey);
    Put32(r, 24, it.time);
    r.replace(28, std::min<size_t>(it.title.size(), 201), it.title.substr(0, 201));
    r.replace(229, std::min<size_t>(it.fileName.size(), 80), it.fileName.substr(0, 80));
    Put32(r, 309, it.offset);
    Put32(r, 313, it.length);
    b += r;
  }
  return b;
}

std::vector<uint32_t> Ids(const CMineIndex& index) {
  std::vector<uint32_t> out;
  for (int i = 0; i < index.GetRecordCount(); ++i) out.push_back(index.GetRecord(i)->m_dwId);
  return out;
}

// A work folder of its own as the current folder, as the terminal's
// program folder is.
class MineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    before_ = fs::current_path();
    fs::current_path(work_.path());
  }
  void TearDown() override { fs::current_path(before_); }
  TempFolder work_;
  fs::path before_;
};

using MineConfigTest = MineTest;

TEST_F(MineConfigTest, TheSectionGivesFoldersEndingInASeparatorThatExistAndADottedSuffix) {
  struct Case {
    const char* name;
    const char* ini;
    const char *sh, *sz, *suffix;
  };
  const std::string longName(300, 'x');
  const Case cases[] = {
      {"no section: the defaults", "", "data/shase/mine/", "data/sznse/mine/", ".hid"},
      {"a suffix without its dot", "[Mine]\nSUFFIX=hid\n", "data/shase/mine/", "data/sznse/mine/", ".hid"},
      {"a folder without its separator", "[Mine]\nDIR_SH=data\\sh\n", "data/sh/", "data/sznse/mine/", ".hid"},
      {"folders as written", "[Mine]\nDIR_SH=a/b/\nDIR_SZ=c\\d\\\nSUFFIX=.idx\n", "a/b/", "c/d/", ".idx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ini = work_ / (std::string(c.name).substr(0, 8) + ".ini");
    WriteFileBytes(ini, c.ini);
    const MineConfig config = ReadMineConfig(ini.c_str());
    EXPECT_EQ(config.shanghaiFolder, c.sh);
    EXPECT_EQ(config.shenzhenFolder, c.sz);
    EXPECT_EQ(config.suffix, c.suffix);
    EXPECT_TRUE(fs::is_directory(work_ / c.sh));
    EXPECT_TRUE(fs::is_directory(work_ / c.sz));
  }
  // A value is read into 260 characters.
  const std::string ini = work_ / "long.ini";
  WriteFileBytes(ini, "[Mine]\nSUFFIX=" + longName + "\n");
  EXPECT_EQ(ReadMineConfig(ini.c_str()).suffix, "." + longName.substr(0, 259));
}

class MineIndexTest : public MineTest {
 protected:
  void SetUp() override {
    MineTest::SetUp();
    config_.shanghaiFolder = work_ / "sh/";
    config_.shenzhenFolder = work_ / "sz";  // the index adds the separator
    config_.suffix = ".hid";
    fs::create_directories(config_.shanghaiFolder);
    fs::create_directories(config_.shenzhenFolder);
    UseMineConfig(config_);
  }
  void Write(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    WriteFileBytes(path, bytes);
  }
  MineConfig config_;
};

TEST_F(MineIndexTest, AnIndexFileGivesItsRecordsNewestFirstOrNoneWhenItIsNotWhole) {
  // Titles are code page 936, as the files hold them.
  const std::vector<Item> day = {{1, 20240102, 5, 93000, Gb("早"), "a.txt"},
                                 {2, 20240103, 1, 100000, Gb("次日"), "a.txt"},
                                 {3, 20240102, 9, 140000, Gb("晚"), "a.txt"},
                                 {4, 20240102, 7, 110000, Gb("午"), "a.txt"},
                                 {5, 20231229, 2, 0, Gb("前"), "b.txt"}};
  const std::string whole = IndexBytes(day);
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<uint32_t> ids;  // empty: FALSE
  };
  const Case cases[] = {
      {"newest first by date, then by the second key", whole, {2, 3, 4, 1, 5}},
      {"bytes after the counted records are not read", whole + std::string(100, '\x7f'), {2, 3, 4, 1, 5}},
      {"fewer records than counted: the count", IndexBytes(day, 3), {2, 3, 1}},
      {"an empty file", "", {}},
      {"a header cut short", whole.substr(0, 15), {}},
      {"a count of 0", IndexBytes(day, 0), {}},
      {"the last record cut short", whole.substr(0, whole.size() - 1), {}},
      {"more records counted than held", IndexBytes(day, 6), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = work_ / "case.hid";
    WriteFileBytes(path, c.bytes);
    CMineIndex index;
    EXPECT_EQ(index.ReadIndexFile(path.c_str()), c.ids.empty() ? FALSE : TRUE);
    EXPECT_EQ(Ids(index), c.ids);
  }
  CMineIndex missing;
  EXPECT_FALSE(missing.ReadIndexFile((work_ / "none.hid").c_str()));

  CMineIndex index;
  WriteFileBytes(work_ / "case.hid", whole);
  ASSERT_TRUE(index.ReadIndexFile((work_ / "case.hid").c_str()));
  EXPECT_EQ(index.CountSameDay(0), 1);
  EXPECT_EQ(index.CountSameDay(1), 3) << "the first item of a day with three";
  EXPECT_EQ(index.CountSameDay(2), 2);
  EXPECT_EQ(index.CountSameDay(4), 1);
  EXPECT_EQ(index.CountSameDay(5), 0);
  EXPECT_EQ(index.CountSameDay(-1), 0);
  EXPECT_STREQ(index.GetRecord(1)->m_szTitle, Gb("晚").c_str());
  EXPECT_STREQ(index.GetRecord(4)->m_szFileName, "b.txt");
}

// Fields without their terminating zero end at their width.
TEST_F(MineIndexTest, TextsEndWithTheirFieldsWhenTheFileHasNoZero) {
  const std::string title(201, 'T'), name(80, 'n');
  const std::string path = work_ / "full.hid";
  WriteFileBytes(path, IndexBytes({{9, 20240102, 1, 93000, title, name, 1234, 56}}));
  CMineIndex index;
  ASSERT_TRUE(index.ReadIndexFile(path.c_str()));
  const MineRecord* r = index.GetRecord(0);
  EXPECT_EQ(std::string(r->m_szTitle), title);
  EXPECT_EQ(std::string(r->m_szFileName), name);
  EXPECT_EQ(r->m_dwBodyOffset, 1234u);
  EXPECT_EQ(r->m_dwBodyLength, 56u);
}

TEST_F(MineIndexTest, TheIntradayIndexGroupsItemsByHourAndMinute) {
  const std::string path = work_ / "minutes.hid";
  // Sort keys put them in this order.
  WriteFileBytes(path, IndexBytes({{1, 20240102, 9, 93015, "", ""},
                                   {2, 20240102, 8, 93059, "", ""},
                                   {3, 20240102, 7, 93100, "", ""},
                                   {4, 20240102, 6, 0, "", ""},
                                   {5, 20240102, 5, 1000000, "", ""},
                                   {6, 20240102, 4, 59, "", ""},
                                   {7, 20240102, 3, 133012, "", ""}}));
  CRlineMineIndex index;
  ASSERT_TRUE(index.ReadIndexFile(path.c_str()));
  const int expected[] = {2, 1, 1, 3, 2, 1, 1, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(index.CountSameMinute(i), expected[i]) << "record " << i;
  CMineIndex& base = index;
  EXPECT_EQ(base.CountSameDay(3), 3) << "the chart asks through the day's slot";
}

TEST_F(MineIndexTest, LoadingFindsTheStocksFileInItsMarketsFolder) {
  Write(config_.shanghaiFolder + "SHHQ600000.hid", IndexBytes({{1, 20240102, 1, 93000, "沪", "x"}}));
  Write(config_.shenzhenFolder + "/SZHQ000001.hid",
        IndexBytes({{2, 20240102, 1, 93000, "深", "y"}, {3, 20240102, 2, 93000, "深", "y"}}));
  wp::ScopedVirtualClock clock;
  CMineIndex sh, sz, board;
  EXPECT_TRUE(sh.Load(AfxMarketFromText("SHHQ"), "600000"));
  EXPECT_EQ(sh.GetKey(), "SHHQ600000");
  EXPECT_EQ(sh.GetPath(), config_.shanghaiFolder + "SHHQ600000.hid");
  EXPECT_EQ(Ids(sh), std::vector<uint32_t>{1});
  EXPECT_TRUE(sz.Load(AfxMarketFromText("SZHQ"), "000001"));
  EXPECT_EQ(sz.GetPath(), config_.shenzhenFolder + "/SZHQ000001.hid");
  EXPECT_EQ(Ids(sz), (std::vector<uint32_t>{3, 2}));
  // Boards have no mine folder.
  EXPECT_FALSE(board.Load(AfxMarketFromText("BARD"), "Z01001"));
  EXPECT_EQ(board.GetKey(), "Z01001");
  EXPECT_EQ(board.GetRecordCount(), 0);
  // A stock without a file.
  clock->Advance(1000);
  EXPECT_FALSE(sh.Load(AfxMarketFromText("SHHQ"), "600001"));
  EXPECT_EQ(sh.GetRecordCount(), 0);
  EXPECT_EQ(sh.GetSuffix(), ".hid");
  EXPECT_EQ(GetMineSuffix(), ".hid");
}

// A code is part of a file name: one that is not a plain name loads
// nothing, even where it would name an index.
TEST_F(MineIndexTest, ACodeThatLeadsOutOfTheFolderLoadsNothing) {
  const std::string index = IndexBytes({{1, 20240102, 1, 93000, "x", "x"}});
  // Each of these would be read through the code without the check.
  const std::string sh = config_.shanghaiFolder;
  fs::create_directories(sh + "SHHQ..");
  fs::create_directories(sh + "SHHQ");
  Write(sh + "secret.hid", index);        // SHHQ../../secret
  Write(work_ / "secret.hid", index);     // SHHQ/../../secret
  Write(sh + "SHHQ...hid", index);        // ..
  Write(sh + "SHHQ..hid", index);         // .
  Write(sh + "SHHQ.hid", index);          // the empty code
  Write(sh + "SHHQa/b.hid", index);       // a/b
  {
    wp::ScopedVirtualClock clock;
    CMineIndex plain;
    ASSERT_TRUE(plain.ReadIndexFile((sh + "SHHQ../../secret.hid").c_str())) << "the files are where the codes lead";
  }
  wp::ScopedVirtualClock clock;
  for (const char* code : {"/../../secret", "../../secret", "..\\..\\secret", "..", ".", "", "a/b"}) {
    SCOPED_TRACE(code);
    CMineIndex mine;
    EXPECT_FALSE(mine.Load(AfxMarketFromText("SHHQ"), code));
    EXPECT_EQ(mine.GetRecordCount(), 0);
  }
}

TEST_F(MineIndexTest, AStockLoadsOnceASecondAndTwentyMoreTimesUntilAnotherIsLoaded) {
  Write(config_.shanghaiFolder + "SHHQ600000.hid", IndexBytes({{1, 20240102, 1, 93000, "a", "x"}}));
  Write(config_.shanghaiFolder + "SHHQ600001.hid", IndexBytes({{7, 20240102, 1, 93000, "b", "x"}}));
  const DWORD sh = AfxMarketFromText("SHHQ");
  wp::ScopedVirtualClock clock;
  CMineIndex index;
  ASSERT_TRUE(index.Load(sh, "600000"));
  // Within the same second: refused, the records stay.
  EXPECT_FALSE(index.Load(sh, "600000"));
  EXPECT_EQ(Ids(index), std::vector<uint32_t>{1});
  // The intraday chart of the same stock, opened in the same second, has an
  // index of its own and gets its records.
  CRlineMineIndex other;
  EXPECT_TRUE(other.Load(sh, "600000"));
  EXPECT_EQ(other.GetRecordCount(), 1);

  clock->Advance(1000);
  EXPECT_TRUE(index.Load(sh, "600000"));
  int reloads = 1;
  for (; reloads < 30; ++reloads) {
    clock->Advance(1000);
    if (!index.Load(sh, "600000")) break;
  }
  EXPECT_EQ(reloads, 19) << "the refused load in the same second counted too";
  EXPECT_EQ(Ids(index), std::vector<uint32_t>{1});
  // Another stock starts again, in the same second too.
  EXPECT_TRUE(index.Load(sh, "600001"));
  EXPECT_EQ(Ids(index), std::vector<uint32_t>{7});
  clock->Advance(1000);
  EXPECT_TRUE(index.Load(sh, "600000"));
}

TEST_F(MineIndexTest, TheRequestedItemIsKeptUntilAnotherIsAskedFor) {
  CMineIndex index;
  EXPECT_EQ(index.GetRequestedId(), 0u);
  index.SetRequestedId(42);
  index.SetRequestedId(0);
  EXPECT_EQ(index.GetRequestedId(), 42u);
  index.SetRequestedId(43);
  EXPECT_EQ(index.GetRequestedId(), 43u);
  EXPECT_TRUE(index.IsAvailable());
}

}  // namespace

// 信息决策: the information files found by date range, their header and
// record checks, the trading-day window, the fund-behaviour test and the
// whole selection over written fixture files.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "row_doubles.h"
#include "info_decision.h"

namespace {

namespace fs = std::filesystem;
using quill::StoreU32LE;

// Writes small binary information files into a temporary folder, reads them back through
// CInfoDecisionStore and runs the selection of CInfoDecision over them. A list of Event goes
// through WriteInfoFile into a year or quarter file; the store turns files into records by date
// range, and the selection joins these with the index's trading days, the stock's bars and its
// fund-behaviour records. InfoFilesTest owns the folder and the store, and InfoSelectionTest
// builds on it with a fake market. Files and records must be in place before a load or Run.
struct Event {
  std::string code;
  int32_t date;
};

// An information file with the given magic and records; claimed is the
// count in the header (the record count when -1).
void WriteInfoFile(const fs::path& path, size_t recordSize, const std::vector<Event>& events,
                   uint32_t magic = kInfoFileMagic, int64_t claimed = -1) {
  fs::create_directories(path.parent_path());
  // Filled with zeros, so a code shorter than its field ends in NUL and the fields not written
  // below read as 0.
  std::string bytes(kInfoFileHeaderSize + recordSize * events.size(), '\0');
  auto* p = reinterpret_cast<uint8_t*>(bytes.data());
  StoreU32LE(p, magic);
  // The count is kept apart from the real number of records so that a test can make the header
  // claim more than the file holds.
  StoreU32LE(p + 12, uint32_t(claimed < 0 ? int64_t(events.size()) : claimed));
  for (size_t i = 0; i < events.size(); ++i) {
    uint8_t* r = p + kInfoFileHeaderSize + i * recordSize;
    // At most 11 bytes are copied, so a long code cannot run into the date at offset 16. A code of
    // 11 bytes or more leaves no NUL among these bytes, which the test of code lengths relies on.
    std::memcpy(r, events[i].code.data(), std::min<size_t>(events[i].code.size(), 11));
    StoreU32LE(r + 16, uint32_t(events[i].date));
  }
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before anything reads it.
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

class InfoFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number and the test name keep tests that run at the same time out of each
    // other's folders.
    folder = fs::temp_directory_path() /
             ("info_decision_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    store.SetFolder(folder.string() + "/");
  }
  void TearDown() override { fs::remove_all(folder); }
  // The number in the name is the kind, then year and quarter, with quarter 00 for a whole year:
  // 2024 gives 20000000 + 202400 = 20202400.
  fs::path Year(int y) { return folder / "2" / (std::to_string(20000000 + y * 100) + ".dat"); }
  // The first quarter of 2024 gives 30000000 + 202400 + 1 = 30202401.
  fs::path Quarter(int y, int q) { return folder / "3" / (std::to_string(30000000 + y * 100 + q) + ".dat"); }
  static std::vector<std::string> Codes(const std::vector<InfoFileRecord>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.emplace_back(r.code);
    return out;
  }
  fs::path folder;
  CInfoDecisionStore store;
};

TEST(YearQuarter, GivesTheQuarterOfTheMonth) {
  // The result is year * 100 + quarter, so March 2024 gives 202401. Months 13 and 0 have no
  // quarter and give 0.
  const struct {
    int32_t date;
    int expected;
  } cases[] = {{20240315, 202401}, {20240401, 202402}, {20240930, 202403}, {20241231, 202404},
               {20241315, 0},      {20240015, 0}};
  for (const auto& c : cases) EXPECT_EQ(CInfoDecisionStore::YearQuarter(c.date), c.expected) << c.date;
}

TEST_F(InfoFilesTest, ARangeOverTheYearEndReadsBothYearsAndTheirQuarters) {
  // The date lies inside the range asked for although the file is for 2022, so only the choice of
  // files by name can leave this record out. Q2303 and Q2402 do the same for the quarters.
  WriteInfoFile(Year(2022), kInfoYearRecordSize, {{"Y2022", 20231220}});
  // EARLY lies one day before the range and LATE one day after it, in files that are read, so
  // these two test the check of each record's date.
  WriteInfoFile(Year(2023), kInfoYearRecordSize, {{"Y2023", 20231220}, {"EARLY", 20231214}});
  WriteInfoFile(Year(2024), kInfoYearRecordSize, {{"Y2024", 20240115}, {"LATE", 20240116}});
  WriteInfoFile(Quarter(2023, 3), kInfoQuarterRecordSize, {{"Q2303", 20231220}});
  WriteInfoFile(Quarter(2023, 4), kInfoQuarterRecordSize, {{"Q2304", 20231215}});
  WriteInfoFile(Quarter(2024, 1), kInfoQuarterRecordSize, {{"Q2401", 20240110}});
  WriteInfoFile(Quarter(2024, 2), kInfoQuarterRecordSize, {{"Q2402", 20240110}});

  std::vector<InfoFileRecord> years, quarters;
  store.LoadYearRecords(20231215, 20240115, years);
  store.LoadQuarterRecords(20231215, 20240115, quarters);
  EXPECT_EQ(Codes(years), (std::vector<std::string>{"Y2023", "Y2024"})) << "both ends inclusive";
  EXPECT_EQ(Codes(quarters), (std::vector<std::string>{"Q2304", "Q2401"}));
  EXPECT_EQ(years[1].date, 20240115);

  // From 0: every file of the kind, no record left out by its date.
  years.clear();
  store.LoadYearRecords(0, 20240115, years);
  // One record from 2022 and two each from 2023 and 2024, with EARLY and LATE among them.
  EXPECT_EQ(years.size(), 5u);
  quarters.clear();
  // An upper end of -1 lifts the limits too: all four quarter files are read although the lower
  // end is set.
  store.LoadQuarterRecords(20231215, -1, quarters);
  EXPECT_EQ(quarters.size(), 4u);
  // An invalid month at the upper end reads no quarter.
  quarters.clear();
  store.LoadQuarterRecords(20231215, 20241315, quarters);
  EXPECT_TRUE(quarters.empty());
  years.clear();
  store.LoadYearRecords(20240101, 20231231, years);
  EXPECT_TRUE(years.empty()) << "an upper year before the lower";
}

TEST_F(InfoFilesTest, BadFilesGiveNothingAndCountsBeyondTheFileAreCut) {
  // The date is in range, so nothing but the wrong magic keeps this record out.
  WriteInfoFile(Year(2023), kInfoYearRecordSize, {{"BAD", 20230601}}, 0x12345678);
  WriteInfoFile(Year(2024), kInfoYearRecordSize, {{"A", 20240601}, {"B", 20240602}}, kInfoFileMagic, 1000000000);
  {
    // Four bytes are fewer than a header, whose count alone sits at offset 12. The name stands for
    // no year, so the file matters only to the load of the whole folder further down.
    std::ofstream(folder / "2" / "short.dat", std::ios::binary).write("\x19\xDB\x32\x01", 4);
  }
  std::vector<InfoFileRecord> records;
  store.LoadYearRecords(20230101, 20241231, records);
  EXPECT_EQ(Codes(records), (std::vector<std::string>{"A", "B"}));
  records.clear();
  store.LoadYearRecords(0, -1, records);
  EXPECT_EQ(records.size(), 2u);
}

TEST_F(InfoFilesTest, CodesStopAtTheirFirstNulOrTenBytes) {
  // The first code fills all 11 bytes written, and the reader must cut it to ten. The second needs
  // its length of 4 given, or the string would end at the NUL and the X behind it would never
  // reach the file.
  WriteInfoFile(Year(2024), kInfoYearRecordSize, {{"SHHQ60000012", 20240601}, {std::string("SZ\0X", 4), 20240601}});
  std::vector<InfoFileRecord> records;
  store.LoadYearRecords(20240101, 20241231, records);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_STREQ(records[0].code, "SHHQ600000");
  EXPECT_STREQ(records[1].code, "SZ");
}

// Trading days: Thursday 0104, Friday 0105, Monday 0108 and so on.
std::vector<Bar> IndexBars(const std::vector<uint32_t>& dates) {
  std::vector<Bar> bars;
  // The prices are the same for each day because only the dates matter to the window.
  for (uint32_t d : dates) bars.push_back({d, 3000, 3010, 2990, 3000, 1e6});
  return bars;
}

TEST(TradingDayWindow, CountsTradingDaysOfTheIndex) {
  FlowKData index(IndexBars({20240102, 20240103, 20240104, 20240105, 20240108, 20240109}));
  uint32_t from = 0, to = 0;
  // Three trading days back from Monday 0108 are 0108, 0105 and 0104; the weekend has no bars and
  // does not count.
  TradingDayWindow(&index, 20240108, 3, &from, &to);
  EXPECT_EQ(from, 20240104u);
  EXPECT_EQ(to, 20240108u);
  TradingDayWindow(&index, 20240107, 3, &from, &to);  // a Sunday: ends on the Friday
  EXPECT_EQ(from, 20240103u);
  EXPECT_EQ(to, 20240105u);
  // Only two bars lie on or before 0103, so a window of ten stops at the first bar.
  TradingDayWindow(&index, 20240103, 10, &from, &to);
  EXPECT_EQ(from, 20240102u);
  EXPECT_EQ(to, 20240103u);
  TradingDayWindow(&index, 20240108, 0, &from, &to);  // below 1 counts as 1
  EXPECT_EQ(from, 20240108u);
  FlowKData empty({});
  // With no bars to count, both ends become the date asked for.
  TradingDayWindow(&empty, 20240108, 3, &from, &to);
  EXPECT_EQ(from, 20240108u);
  EXPECT_EQ(to, 20240108u);
  TradingDayWindow(nullptr, 20240108, 3, &from, &to);
  EXPECT_EQ(from, 20240108u);
}

TEST(FundBehaviourAt, NeedsARecordAfterTheFirstOnOrBeforeTheEvent) {
  const std::string one = BehaviourRecord(1, 20240105, {500, 0, 0, 0, 0, 0});
  float l1, l2, g1, g2;
  EXPECT_FALSE(FundBehaviourAt(reinterpret_cast<const uint8_t*>(one.data()), 1, 20240105, &l1, &l2, &g1, &g2));
  // The newest record on or before 0105 is the one of 0104, but it is also the first, with none
  // before it to compare with.
  const std::string two = BehaviourRecord(1, 20240104, {500, 0, 0, 0, 0, 0}) + BehaviourRecord(1, 20240108, {0, 0, 0, 0, 0, 0});
  EXPECT_FALSE(FundBehaviourAt(reinterpret_cast<const uint8_t*>(two.data()), 2, 20240105, &l1, &l2, &g1, &g2))
      << "the oldest record is never the event's";
  const std::string four = BehaviourRecord(1, 20240102, {0, 100, 0, 0, 0, 0}) +
                           BehaviourRecord(1, 20240103, {0, 200, 0, 0, 50, 0}) +
                           BehaviourRecord(1, 20240104, {310, 300, 0, 10, 0, 0}) +
                           BehaviourRecord(1, 20240105, {900, 900, 0, 0, 0, 0});
  // The event of 0104 takes the third record; the later one with 900 must not count. The first
  // lift is (310 - 10) / 10 = 30, the second is the same sum for the day before, 0.
  ASSERT_TRUE(FundBehaviourAt(reinterpret_cast<const uint8_t*>(four.data()), 4, 20240104, &l1, &l2, &g1, &g2));
  EXPECT_FLOAT_EQ(l1, 30);
  EXPECT_FLOAT_EQ(l2, 0);
  // Each record adds its second field less its fifth: 300, 200 - 50 and 100. The second figure
  // leaves out the event's day and so stands for the day before.
  EXPECT_FLOAT_EQ(g1, 0.08f * (300 + 150 + 100));
  EXPECT_FLOAT_EQ(g2, 0.08f * (150 + 100));
}

class InfoSelectionTest : public InfoFilesTest {
 protected:
  void SetUp() override {
    InfoFilesTest::SetUp();
    index = receiver.Add("SHHQ000001", 1);
    index->SetBars(IndexBars({20240102, 20240103, 20240104, 20240105, 20240108}));
    stock = receiver.Add("SHHQ600000", 2);
    stock->SetBars({{20240103, 10, 10, 10, 10, 100}, {20240104, 10, 10, 10, 10, 100},
                    {20240105, 10, 11, 10, 10.5f, 200}, {20240108, 10.4f, 11, 10, 11, 300}});
    // Comes after the base SetUp, which has given the store its folder by then.
    decision.store = store;
    decision.useBonus = true;
    decision.useForecast = true;
  }
  // A date before tradeDate is computed from the stored day records, an equal one from the latest
  // pushed record.
  StockMap<InfoResultRecord> Run(uint32_t date, uint32_t tradeDate) {
    return decision.Compute(date, tradeDate, &receiver,
                            [](IStockObject* s) { return static_cast<RowStock*>(s)->GetKData(6); }, nullptr, nullptr);
  }
  RowReceiver receiver;
  RowStock* index = nullptr;
  RowStock* stock = nullptr;
  CInfoDecision decision;
};

TEST_F(InfoSelectionTest, TheLiftMustExceedItsThreshold) {
  // The receiver does not know SHHQ999999, so its event must drop out without a result.
  WriteInfoFile(Year(2024), kInfoYearRecordSize, {{"SHHQ600000", 20240105}, {"SHHQ999999", 20240105}});
  stock->records[DATAKIND_FUNDACTION_DAY] =
      BehaviourRecord(2, 20240104, {0, 0, 0, 0, 0, 0}) + BehaviourRecord(2, 20240105, {300, 0, 0, 0, 0, 0});
  EXPECT_TRUE(Run(20240108, 20240110).empty()) << "30 is not above 30";
  // 310 gives a lift of 31, just over the limit. The record of 0108 plays no part in the lift; it
  // gives the supply and demand figure, 100 / 10 = 10.
  stock->records[DATAKIND_FUNDACTION_DAY] =
      BehaviourRecord(2, 20240104, {0, 0, 0, 0, 0, 0}) + BehaviourRecord(2, 20240105, {310, 0, 0, 0, 0, 0}) +
      BehaviourRecord(2, 20240108, {100, 0, 0, 0, 0, 0});
  const auto results = Run(20240108, 20240110);
  ASSERT_EQ(results.size(), 1u);
  const InfoResultRecord& r = results.at(stock);
  EXPECT_EQ(r.infoKind, InfoResultRecord::kBonus);
  EXPECT_EQ(r.infoDate, 20240105);
  EXPECT_FLOAT_EQ(r.price, 11);
  EXPECT_FLOAT_EQ(r.volume, 300);
  EXPECT_NEAR(r.changePercent, (11 - 10.5) / 10.5 * 100, 1e-4);
  EXPECT_FLOAT_EQ(r.supplyDemand, 10) << "the day's own record, past-day mode";
}

TEST_F(InfoSelectionTest, TheLaterOfTwoEventsStaysAndClearedBoxesGiveNothing) {
  WriteInfoFile(Year(2024), kInfoYearRecordSize, {{"SHHQ600000", 20240108}});
  WriteInfoFile(Quarter(2024, 1), kInfoQuarterRecordSize, {{"shhq600000", 20240104}});
  stock->records[DATAKIND_FUNDACTION_DAY] = BehaviourRecord(2, 20240103, {0, 0, 0, 0, 0, 0}) +
                                            BehaviourRecord(2, 20240104, {500, 0, 0, 0, 0, 0}) +
                                            BehaviourRecord(2, 20240108, {500, 0, 0, 0, 0, 0});
  const auto candidates = decision.Candidates(index->kdata.get(), 20240108);
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(candidates[0].date, 20240104) << "sorted by code without case, then by date";
  // The quarter's lower-case code is not a stock the receiver knows; the
  // year's event is the later one and stays.
  auto results = Run(20240108, 20240108);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results.at(stock).infoDate, 20240108);

  // Replaces the lower-case file. Now both events belong to the stock and both have a lift of 50,
  // so only their dates decide which one stays.
  WriteInfoFile(Quarter(2024, 1), kInfoQuarterRecordSize, {{"SHHQ600000", 20240105}});
  stock->latest[DATAKIND_FUNDACTION] = BehaviourRecord(2, 20240108, {0, 0, 0, 0, 0, 70});
  results = Run(20240108, 20240108);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results.at(stock).infoDate, 20240108);
  EXPECT_EQ(results.at(stock).infoKind, InfoResultRecord::kBonus);
  EXPECT_FLOAT_EQ(results.at(stock).supplyDemand, -3.5f) << "today: the latest pushed record";

  decision.useBonus = decision.useForecast = false;
  EXPECT_TRUE(Run(20240108, 20240108).empty());
}

TEST_F(InfoSelectionTest, AStockThatDidNotTradeAroundTheEventIsLeftOut) {
  // The last bar is weeks before the event, while the lift of 90 would be ample: the missing
  // trades alone must reject it.
  stock->SetBars({{20230601, 10, 10, 10, 10, 100}, {20231201, 10, 10, 10, 10, 100}});
  stock->records[DATAKIND_FUNDACTION_DAY] =
      BehaviourRecord(2, 20240104, {900, 0, 0, 0, 0, 0}) + BehaviourRecord(2, 20240105, {900, 0, 0, 0, 0, 0});
  InfoResultRecord r;
  EXPECT_FALSE(decision.Evaluate(20240108, 20240105, stock, stock->kdata.get(), index->kdata.get(), 20240110, r));
  std::atomic<int> cancel{1};
  WriteInfoFile(Year(2024), kInfoYearRecordSize, {{"SHHQ600000", 20240105}});
  // Starts at -1, so the 0 expected below shows that progress was reported once at the start and
  // went no further.
  int last = -1;
  const auto none = decision.Compute(20240108, 20240110, &receiver, nullptr, &cancel,
                                     [&](int position, int) { last = position; });
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(last, 0) << "cancelled before the first candidate";
}

}  // namespace

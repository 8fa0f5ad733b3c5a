// The fund ranking page's records: the security types of market keys, the
// scope filters, the store and the order of a list's rows.
#include <gtest/gtest.h>

#include <cmath>

#include "packet_records.h"
#include "rank_records.h"

namespace {

// Checks the figures behind the page without opening a window. Market keys become type numbers,
// filters accept or refuse codes, and SortRankRows turns a store, a column, a direction and an
// optional filter into row numbers, which are places in the store. The store hands out those
// places on Put and finds them again by code. FillRankValues reads an array of days with the
// newest last and overwrites the figures of the record it is given.
TEST(ClassifySecurityCode, TheTypesOfMarketKeys) {
  // The length matters: SHHQ60000 with five digits gives 0, while SHHQ600000999 with nine still
  // gives 301. A market in small letters counts like one in capitals, and a null key gives 0.
  const std::pair<const char*, int> cases[] = {
      {"SHHQ600000", 301}, {"SHHQ601988", 301}, {"shhq600000", 301}, {"SHHQ900901", 302}, {"SHHQ519999", 306},
      {"SHHQ580001", 305}, {"SHHQ500001", 303}, {"SHHQ000002", 201}, {"SHHQ000003", 202}, {"SHHQ000011", 203},
      {"SHHQ000001", 200}, {"SHHQ000696", 304}, {"SHHQ000896", 304}, {"SHHQ001000", 304}, {"SHHQ299999", 304},
      {"SHHQ60000", 0},    {"SHHQ688001", 0},   {"SZHQ000001", 501}, {"SZHQ001001", 501}, {"SZHQ002001", 550},
      {"SZHQ030001", 506}, {"SZHQ200001", 502}, {"SZHQ100001", 504}, {"SZHQ131001", 504}, {"SZHQ150001", 505},
      {"SZHQ160001", 505}, {"SZHQ180001", 503}, {"SZHQ300001", 560}, {"SZHQ399002", 401}, {"SZHQ399107", 401},
      {"SZHQ399003", 402}, {"SZHQ399108", 402}, {"SZHQ399305", 403}, {"SZHQ395001", 400}, {"SZHQ399001", 400},
      {"SZHQ00001", 0},    {"SZHQ140001", 0},   {"BARD123", 600},    {"KELT000001", 50},  {"KELT399001", 51},
      {"KELT399002", 0},   {"OST_0", 100},      {"OST_0A01", 101},   {"OST_1", 0},        {"XXXX600000", 0},
      {"SHH", 0},          {"", 0},             {nullptr, 0},        {"SHHQ600000999", 301},
  };
  for (const auto& [key, type] : cases) EXPECT_EQ(ClassifySecurityCode(key), type) << (key ? key : "(null)");
}

TEST(RankFilters, TheAShareFilterTakesBothMarketsAShareAndTheSetItsCodes) {
  RankAShareFilter a;
  EXPECT_TRUE(a.Accept("SHHQ600000"));
  EXPECT_TRUE(a.Accept("SZHQ000001"));
  // By the table above, 002001 of Shenzhen has type 550 and 900901 of Shanghai 302, so neither
  // passes beside 301 and 501.
  EXPECT_FALSE(a.Accept("SZHQ002001"));
  EXPECT_FALSE(a.Accept("SHHQ900901"));
  RankCodeSetFilter set;
  set.Add("SZHQ002001");
  EXPECT_TRUE(set.Accept("SZHQ002001"));
  EXPECT_FALSE(set.Accept("SHHQ600000"));
  EXPECT_FALSE(set.Accept(nullptr));
}

class RankRows : public ::testing::Test {
 protected:
  void SetUp() override {
    // day1: 3, 1, 3, 2, unset change everywhere (no stock data).
    const std::pair<const char*, float> rows[] = {
        {"SHHQ600000", 3}, {"SHHQ600001", 1}, {"SZHQ000001", 3}, {"SZHQ002001", 9}, {"SHHQ600002", 2}};
    for (const auto& [code, day1] : rows) {
      RankRecord r;
      r.code = code;
      r.day1 = day1;
      // The speed mirrors day1, so falling speeds must list the rows as rising day values do.
      r.speed = -day1;
      store.Put(r);
      // The change column walks this list of codes and the value columns do not, so the fixture
      // fills both.
      store.OrderedCodes().push_back(code);
    }
    store.OrderedCodes().push_back("SHHQ609999");  // a code without a record
  }
  RankRecordStore store;
};

TEST_F(RankRows, ValueColumnsSortEitherWayWithEqualValuesInStoreOrder) {
  EXPECT_EQ(SortRankRows(store, kRankDay1, true, nullptr), (std::vector<unsigned>{0, 2, 4, 1}))
      << "002001 is no A share";
  // Not the descending result read backwards: rows 0 and 2 both hold 3 and stay in store order
  // whichever way the sort runs.
  EXPECT_EQ(SortRankRows(store, kRankDay1, false, nullptr), (std::vector<unsigned>{1, 4, 0, 2}));
  EXPECT_EQ(SortRankRows(store, kRankSpeed, true, nullptr), (std::vector<unsigned>{1, 4, 0, 2}));
  RankCodeSetFilter set;
  set.Add("SZHQ002001");
  set.Add("SHHQ600001");
  // A filter that is passed replaces the A-share one: row 3 with its 9 appears now, and rows 0, 2
  // and 4 go.
  EXPECT_EQ(SortRankRows(store, kRankDay1, true, &set), (std::vector<unsigned>{3, 1}));
  EXPECT_EQ(SortRankRows(store, kRankCode, true, nullptr), (std::vector<unsigned>{0, 1, 2, 4}))
      << "a column without a value keeps the store's order";
}

TEST_F(RankRows, TheChangeColumnWalksTheOrderedCodesTheFirstRecordIncluded) {
  EXPECT_EQ(SortRankRows(store, kRankChange, true, nullptr), (std::vector<unsigned>{0, 1, 2, 4}));
  // With every change unset nothing is compared, so the direction shows in the walk itself:
  // ascending runs through the ordered codes from the back. The code without a record yields no
  // row.
  EXPECT_EQ(SortRankRows(store, kRankChange, false, nullptr), (std::vector<unsigned>{4, 2, 1, 0}));
}

TEST_F(RankRows, UnsetChangesAndValuesThatAreNoNumberSortLast) {
  // The row without a number ranks below the numbers: last when descending, first when ascending.
  store.At(1).day1 = NAN;
  EXPECT_EQ(SortRankRows(store, kRankDay1, true, nullptr), (std::vector<unsigned>{0, 2, 4, 1}));
  EXPECT_EQ(SortRankRows(store, kRankDay1, false, nullptr), (std::vector<unsigned>{1, 4, 0, 2}));
  // Unknown stocks keep their change unset: every row sorts equal.
  EXPECT_EQ(RankValue(store.At(0), kRankChange), kRankUnsetChange);
  EXPECT_EQ(SortRankRows(store, kRankChange + 100, true, nullptr).size(), 4u);
}

TEST(RankRecordStoreTest, ARecordOfTheSameCodeReplacesItsPlace) {
  RankRecordStore s;
  RankRecord r;
  r.code = "SHHQ600000";
  r.day1 = 1;
  EXPECT_EQ(s.Put(r), 0);
  r.code = "SZHQ000001";
  EXPECT_EQ(s.Put(r), 1);
  r.code = "SHHQ600000";
  r.day1 = 5;
  // Put returns the record's place. A known code keeps place 0 and its size of 2, so row numbers
  // held elsewhere still point at the same stock.
  EXPECT_EQ(s.Put(r), 0);
  EXPECT_EQ(s.GetSize(), 2);
  EXPECT_EQ(s.At(0).day1, 5);
  EXPECT_EQ(s.IndexOf("SZHQ000001"), 1);
  EXPECT_EQ(s.IndexOf("SZHQ000002"), -1);
  // The lookup by code has to be emptied with the records, or IndexOf would return a place that is
  // gone.
  s.Clear();
  EXPECT_EQ(s.GetSize(), 0);
  EXPECT_EQ(s.IndexOf("SHHQ600000"), -1);
}


// A day's flows: the large classes 0 and 1 buy and sell the amounts given
// (split in halves), the five others buy 1,000 each.
SWav2CjData Day(int64_t largeBuy, int64_t largeSell, int buys, int sells, uint32_t time = 150000) {
  SWav2CjData d{};
  d.m_dwTime = time;
  // Integer halves: an odd amount or count would lose one, so callers pass even numbers.
  for (int g = 0; g < 2; ++g) {
    d.m_groups[g].m_nAmount1 = largeBuy / 2;
    d.m_groups[g].m_nAmount2 = largeSell / 2;
    d.m_groups[g].m_nCount1 = buys / 2;
    d.m_groups[g].m_nCount2 = sells / 2;
  }
  for (int g = 2; g < 7; ++g) d.m_groups[g].m_nAmount1 = 1000;
  return d;
}

TEST(RankValues, DayFlowsGiveTheNetPerMilleOverNDaysThePerTradeAmountsAndTheSpeed) {
  std::vector<SWav2CjData> days;
  for (int i = 0; i < 12; ++i) days.push_back(Day(4000, 2000, 10, 20));  // net 2000 of 9000 bought
  days.back() = Day(10000, 4000, 20, 40, 100000);                          // net 6000 of 15000, at 10:00
  RankRecord r;
  r.code = "SHHQ600000";
  FillRankValues(r, days.data(), int(days.size()));
  EXPECT_NEAR(r.day1, 6000.0 / 15000 * 1000, 0.01);
  // The sums are divided, not the daily ratios averaged: the newest day plus two earlier ones give
  // 10000 of 33000, about 303 per mille.
  EXPECT_NEAR(r.day3, (6000.0 + 4000) / (15000 + 18000) * 1000, 0.01);
  EXPECT_NEAR(r.day5, (6000.0 + 8000) / (15000 + 36000) * 1000, 0.01);
  EXPECT_NEAR(r.day10, (6000.0 + 18000) / (15000 + 81000) * 1000, 0.01);
  // Bought per trade less sold per trade: 500 - 100 = 400, scaled to 0.04.
  EXPECT_NEAR(r.avgNet, (10000.0 / 20 - 4000.0 / 40) * 0.0001, 1e-6);
  // The divisor is the minutes traded plus one, which also keeps it from being zero at the open.
  EXPECT_NEAR(r.speed, 6000.0 / 31 * 0.0001, 1e-6) << "30 minutes traded at 10:00";
  EXPECT_EQ(r.code, "SHHQ600000");

  // Fewer days than asked take what there is; nothing gives zeros.
  FillRankValues(r, days.data(), 2);
  EXPECT_NEAR(r.day10, (2000.0 + 2000) / (9000 + 9000) * 1000, 0.01);
  // The record still holds the figures of the call before, so the zeros show that they are
  // overwritten.
  FillRankValues(r, nullptr, 0);
  EXPECT_EQ(r.day1, 0);
  EXPECT_EQ(r.speed, 0);
}

TEST(RankValues, EachZeroDivisorGivesZero) {
  SWav2CjData empty{};
  RankRecord r;
  FillRankValues(r, &empty, 1);
  EXPECT_EQ(r.day1, 0) << "nothing bought";
  EXPECT_EQ(r.avgNet, 0) << "no trades";
  // Sells of 3000 in 10 trades give 300 each. The net of -3000 is set against the 5000 that the
  // other classes bought, hence -600 per mille.
  SWav2CjData sellsOnly = Day(0, 3000, 0, 10);
  FillRankValues(r, &sellsOnly, 1);
  EXPECT_NEAR(r.avgNet, -300 * 0.0001, 1e-7) << "no buys: only the sell side";
  EXPECT_NEAR(r.day1, -3000.0 / 5000 * 1000, 0.01);
}

}  // namespace

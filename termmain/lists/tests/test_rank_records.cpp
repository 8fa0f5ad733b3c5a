// The fund ranking page's records: the security types of market keys, the
// scope filters, the store and the order of a list's rows.
#include <gtest/gtest.h>

#include <cmath>

#include "rank_records.h"

namespace {

TEST(ClassifySecurityCode, TheTypesOfMarketKeys) {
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
      r.speed = -day1;
      store.Put(r);
      store.OrderedCodes().push_back(code);
    }
    store.OrderedCodes().push_back("SHHQ609999");  // a code without a record
  }
  RankRecordStore store;
};

TEST_F(RankRows, ValueColumnsSortEitherWayWithEqualValuesInStoreOrder) {
  EXPECT_EQ(SortRankRows(store, kRankDay1, true, nullptr), (std::vector<unsigned>{0, 2, 4, 1}))
      << "002001 is no A share";
  EXPECT_EQ(SortRankRows(store, kRankDay1, false, nullptr), (std::vector<unsigned>{1, 4, 0, 2}));
  EXPECT_EQ(SortRankRows(store, kRankSpeed, true, nullptr), (std::vector<unsigned>{1, 4, 0, 2}));
  RankCodeSetFilter set;
  set.Add("SZHQ002001");
  set.Add("SHHQ600001");
  EXPECT_EQ(SortRankRows(store, kRankDay1, true, &set), (std::vector<unsigned>{3, 1}));
  EXPECT_EQ(SortRankRows(store, kRankCode, true, nullptr), (std::vector<unsigned>{0, 1, 2, 4}))
      << "a column without a value keeps the store's order";
}

TEST_F(RankRows, TheChangeColumnWalksTheOrderedCodesTheFirstRecordIncluded) {
  EXPECT_EQ(SortRankRows(store, kRankChange, true, nullptr), (std::vector<unsigned>{0, 1, 2, 4}));
  EXPECT_EQ(SortRankRows(store, kRankChange, false, nullptr), (std::vector<unsigned>{4, 2, 1, 0}));
}

TEST_F(RankRows, UnsetChangesAndValuesThatAreNoNumberSortLast) {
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
  EXPECT_EQ(s.Put(r), 0);
  EXPECT_EQ(s.GetSize(), 2);
  EXPECT_EQ(s.At(0).day1, 5);
  EXPECT_EQ(s.IndexOf("SZHQ000001"), 1);
  EXPECT_EQ(s.IndexOf("SZHQ000002"), -1);
  s.Clear();
  EXPECT_EQ(s.GetSize(), 0);
  EXPECT_EQ(s.IndexOf("SHHQ600000"), -1);
}

}  // namespace

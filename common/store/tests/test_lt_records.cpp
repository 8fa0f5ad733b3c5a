// The fund-behaviour record lookups: the exact date, the record in force at
// a time, and the weighted amounts of each column.
#include "lt_records.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Values left out stay zero through r{}. The loop does not check i, so a list must not be longer
// than m_nValues.
SQuillCjData Record(uint32_t date, uint32_t time, std::initializer_list<int32_t> values = {}) {
  SQuillCjData r{};
  r.m_dwStockId = 7;
  r.m_dwDate = date;
  r.m_dwTime = time;
  int i = 0;
  for (int32_t v : values) r.m_nValues[i++] = v;
  return r;
}

// Runs both searches through one table. The first value of a record is its label, which tells the
// test which record came back.
TEST(LtRecords, ExactFindsOnlyTheDateAndFloorTakesTheRecordInForce) {
  const std::vector<SQuillCjData> days = {Record(20240102, 0, {1}), Record(20240103, 0, {2}),
                                          Record(20240105, 0, {3})};
  // The key 93400 has insertion index 2 here, so the floor search steps back to index 1 and
  // returns the record labelled 2.
  const std::vector<SQuillCjData> minutes = {Record(20240105, 93100, {1}), Record(20240105, 93200, {2}),
                                             Record(20240105, 93500, {3})};
  struct Case {
    const char* name;
    bool floor;
    uint32_t key;
    bool found;
    int value;
  } cases[] = {
      {"exact: a date held", false, 20240103, true, 2},
      {"exact: the first", false, 20240102, true, 1},
      {"exact: the last", false, 20240105, true, 3},
      {"exact: between", false, 20240104, false, 0},
      {"exact: after the last", false, 20240108, false, 0},
      {"floor: a time held", true, 93200, true, 2},
      {"floor: between takes the one before", true, 93400, true, 2},
      {"floor: after the last takes the last", true, 150000, true, 3},
      {"floor: before the first", true, 93000, false, 0},
  };
  for (const Case& c : cases) {
    // The -1 marks out before the call, so a failed search that still wrote to it would be
    // noticed.
    SQuillCjData out = Record(1, 1, {-1});
    const auto& records = c.floor ? minutes : days;
    const bool found = c.floor ? FindLtDataFloor(records.data(), int(records.size()), c.key, &out)
                               : FindLtDataExact(records.data(), int(records.size()), c.key, &out);
    EXPECT_EQ(found, c.found) << c.name;
    EXPECT_EQ(out.m_nValues[0], c.found ? c.value : -1) << c.name << ": untouched when not found";
  }
  // With a count of 0 the search returns before it touches the null array. The index stays 0, so
  // the floor search has no record to step back to.
  SQuillCjData out{};
  EXPECT_FALSE(FindLtDataExact(nullptr, 0, 20240102, &out));
  EXPECT_FALSE(FindLtDataFloor(nullptr, 0, 93000, &out));
}

TEST(LtRecords, CalcLtRatioWeighsEachColumnsAmountsInTenths) {
  // g1..g3 = 100, 200, 300 (拉升, 跟风, 抄底); h1..h3 = 40, 50, 60.
  const SQuillCjData r = Record(20240102, 0, {100, 200, 300, 40, 50, 60});
  // The last weight is zero, so h3 = 60 adds nothing: column 12 gives 300 * 0.25 * 0.1 = 7.5 and
  // 0, and column 9 gives (75 + 100 + 100) * 0.1 = 27.5 and (0 + 25 + 40) * 0.1 = 6.5.
  const float w[6] = {1.0f, 0.5f, 0.25f, 1.0f, 0.5f, 0.0f};
  struct Case {
    int column;
    bool known;
    float a, b;
  } cases[] = {
      {9, true, (300 * 0.25f + 200 * 0.5f + 100) * 0.1f, (60 * 0.0f + 50 * 0.5f + 40) * 0.1f},
      {66, true, 27.5f, 6.5f},
      {10, true, 10.0f, 4.0f},
      {67, true, 10.0f, 4.0f},
      {11, true, 10.0f, 2.5f},
      {68, true, 10.0f, 2.5f},
      {12, true, 7.5f, 0.0f},
      {69, true, 7.5f, 0.0f},
      {8, false, 0, 0},
      {13, false, 0, 0},
      {70, false, 0, 0},
  };
  for (const Case& c : cases) {
    // Starting from -1 shows that an unknown column writes zeros to both results instead of
    // leaving them alone.
    float a = -1, b = -1;
    EXPECT_EQ(CalcLtRatio(r, c.column, &a, &b, w), c.known) << c.column;
    EXPECT_FLOAT_EQ(a, c.a) << c.column;
    EXPECT_FLOAT_EQ(b, c.b) << c.column;
  }
}

}  // namespace

// The 资金流速计 rows: the limit probability, the server-sort scale, the
// pool signal flags, the thresholds and the pool filter, pushes merged into
// the live rows and a row recomputed for a past day.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "row_doubles.h"
#include "flow_analysis.h"
#include "pattern_file.h"
#include "zjls_rows.h"

namespace {

using quill::StoreU32LE;

// Forecast and limit are in tenths of a percent. At 10.3 the stock is 3 percent up with 7 to go; a
// forecast of 20 adds 2, giving 2 / 7 or 28.57. At 10.8 a forecast of 30 passes the remaining 2
// percent and takes the other branch. At the limit price itself the forecast no longer matters,
// even a contrary one.
TEST(LimitProbability, FollowsThePriceAndTheForecastToTheLimit) {
  const struct {
    const char* name;
    float price;
    int forecast;
    int limit;
    float expected;
  } cases[] = {
      {"at the limit-up price", 11.0f, -50, 100, 100.0f},
      {"at the limit-down price", 9.0f, 50, 100, -100.0f},
      {"short of the limit", 10.3f, 20, 100, 2.0f / 7.0f * 100.0f},
      {"the forecast reaches the limit", 10.8f, 30, 100, 97.95f},
      {"limit 0 counts as ten percent", 10.3f, 20, 0, 2.0f / 7.0f * 100.0f},
      {"a falling forecast", 9.7f, -20, 100, -(2.0f / 7.0f * 100.0f)},
      {"a five percent stock at its limit", 10.5f, 0, 50, 100.0f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(LimitProbability(10.0f, c.price, c.forecast, c.limit), c.expected, 0.01) << c.name;
  // The atan branch stays below 100 however large the forecast.
  const float big = LimitProbability(10.0f, 10.9f, 5000, 100);
  // The price is 9 percent up and the forecast far beyond the limit; 100 itself must stay reserved
  // for rows already at the limit, because the forecast lists leave those out.
  EXPECT_GT(big, 90.0f);
  EXPECT_LT(big, 100.0f);
}

// The 5 is a marker: a row that cannot be computed keeps its old probability instead of being
// reset. A previous close of 0.005 counts as missing, so the test for it is not a plain comparison
// with zero.
TEST(LimitProbability, NeedsAStockAndBothPrices) {
  RowStock stock("SHHQ600000", 1);
  PoolRow row;
  row.previousClose = 10;
  row.price = 11;
  row.probability15 = 5;
  CalcLimitProbability(row);
  EXPECT_EQ(row.probability15, 5) << "no stock";
  row.stock = &stock;
  row.previousClose = 0.005f;
  CalcLimitProbability(row);
  EXPECT_EQ(row.probability15, 5) << "no previous close";
  row.previousClose = 10;
  CalcLimitProbability(row);
  EXPECT_EQ(row.probability15, 100);
}

// The mantissa is divided by 10 to the power of scale minus 2: scale 4 divides by 100, scale 2
// leaves the number alone. 0x0B masked to three bits is 3, so -5 becomes -0.5.
TEST(ServerSortScaled, ScalesTheMantissaByItsScaleByte) {
  EXPECT_DOUBLE_EQ(ServerSortScaled(1234, 4), 12.34);
  EXPECT_DOUBLE_EQ(ServerSortScaled(1234, 2), 1234);
  EXPECT_DOUBLE_EQ(ServerSortScaled(-5, 0x0B), -0.5);  // only the low three bits
}

// Each pool has five bits of the word, starting at bits 5, 10 and 15. In the first result a pool
// sets its active or its quiet bit: 4 or 8, 16 or 32, 64 or 128. The second has 1 in all these
// cases and adds 2, 4 or 8 for a pool that is active but not held. The combined case thus gives 4
// | 32 | 64 and 1 | 2 | 8.
TEST(SignalFlags, DecodeEachPoolsStatus) {
  const struct {
    uint32_t word;
    int32_t a, b;
  } cases[] = {
      {0b00101u << 5, 4, 3},   // 波段 active, not held
      {0b00001u << 5, 8, 1},   // 波段 quiet
      {0b00111u << 5, 4, 1},   // 波段 active and held
      {0b00101u << 10, 16, 5}, // 中线
      {0b00001u << 15, 128, 1},
      {0b00101u << 15 | 0b00001u << 10 | 0b00101u << 5, 4 | 32 | 64, 1 | 2 | 8},
      {0, 0, 1},
  };
  for (const auto& c : cases) {
    // Starting from -1 shows that both outputs are written in full, also for a word of 0, and not
    // merely ORed into.
    int32_t a = -1, b = -1;
    DecodeSignalFlags(c.word, &a, &b);
    EXPECT_EQ(a, c.a) << std::hex << c.word;
    EXPECT_EQ(b, c.b) << std::hex << c.word;
  }
  // The overload for a whole record reads the same word, little-endian, at byte 12.
  uint8_t record[76] = {};
  StoreU32LE(record + 12, 0b00101u << 5);
  PoolRow row;
  DecodeSignalFlags(record, row);
  EXPECT_EQ(row.signalFlagsA, 4);
  EXPECT_EQ(row.signalFlagsB, 3);
}

// A -1 in any of the three inputs selects the widest pair, 95 and -95. The high and the low
// themselves still count as inside the range; only a price beyond them lowers the threshold on
// that side to 80.
TEST(ForecastThresholds, FollowTheIndexAgainstItsHighAndLow) {
  const struct {
    float high, low, price, up, down;
  } cases[] = {
      {-1, 2900, 3000, 95, -95},     // not loaded
      {3100, -1, 3000, 95, -95},
      {3100, 2900, -1, 95, -95},
      {3100, 2900, 3200, 80, -95},   // above the high
      {3100, 2900, 3100, 90, -90},   // at the high
      {3100, 2900, 2900, 90, -90},   // at the low
      {3100, 2900, 2800, 95, -80},   // below the low
  };
  for (const auto& c : cases) {
    const ForecastThresholds t = ThresholdsFor(c.high, c.low, c.price);
    EXPECT_EQ(t.up, c.up) << c.price;
    EXPECT_EQ(t.down, c.down) << c.price;
  }
}

TEST(RowInPool, ForecastListsLeaveOutRowsAtTheLimitAndFiltersNarrowPoolThree) {
  const ForecastThresholds t{90, -90};
  PoolRow row;
  row.price = 10;
  const struct {
    float probability;
    bool up, down;
  } cases[] = {{100, false, false}, {-100, false, false}, {95, true, false}, {90, false, false},
               {-95, false, true},  {-90, false, false},  {99.99f, true, false}};
  for (const auto& c : cases) {
    row.probability15 = c.probability;
    EXPECT_EQ(RowInPool(row, 1, t, nullptr), c.up) << c.probability;
    EXPECT_EQ(RowInPool(row, 2, t, nullptr), c.down) << c.probability;
  }
  // Zeroed parameters have no condition enabled, so pool 3 takes the row whatever its values are.
  ZJLSParams params{};
  row.mainFunds = 500;
  row.supplyDemand = -3;
  row.changePercent = 2;
  EXPECT_TRUE(RowInPool(row, 3, t, params.conditions));
  // A condition holds its enabled flag, then the lowest and highest value. Funds of 500 lie within
  // 0 to 1000 and a change of 2 within 1 to 3, so the row passes both.
  params.conditions[0] = {1, 0, 1000};  // 主力资金
  params.conditions[4] = {1, 1, 3};     // 涨跌幅
  EXPECT_TRUE(RowInPool(row, 3, t, params.conditions));
  // Enabled conditions must all hold: -3 is below 0, and this one refusal is enough to drop the
  // row.
  params.conditions[1] = {1, 0, 10};  // 供求资金
  EXPECT_FALSE(RowInPool(row, 3, t, params.conditions));
  // Switched off so that the refusal below can come only from the missing price.
  params.conditions[1].enabled = 0;
  row.price = 0.005f;
  EXPECT_FALSE(RowInPool(row, 3, t, params.conditions)) << "no price";
}

// The size includes the terminator, so five bytes remain for text. Where the fifth would be the
// first half of a two-byte character, the copy stops before it and keeps four; plain ASCII fills
// all five.
TEST(CodePageField, CutsOnAWholeCharacter) {
  char field[6];
  CopyCodePageField(field, sizeof field, "\xB5\xE7\xD7\xD3\xD4\xAA");  // 电子元: 6 bytes
  EXPECT_STREQ(field, "\xB5\xE7\xD7\xD3");
  CopyCodePageField(field, sizeof field, "ab\xB5\xE7\xD7\xD3");
  EXPECT_STREQ(field, "ab\xB5\xE7");
  CopyCodePageField(field, sizeof field, "abcdefgh");
  EXPECT_STREQ(field, "abcde");
}

// A sink that records what the merge reports.
class RecordingSink final : public ZJLSRowSink {
 public:
  // Pool 3 is the default because forecasts then arrive as ordinary row changes; pools 1 and 2
  // report them as list membership instead.
  int pool = 3;
  IStockObject* focused = nullptr;
  // Rows are copied, so a test sees them as they were when reported, even if the live row changes
  // later.
  std::vector<PoolRow> changed;
  int gauges = 0;
  // One inner list per call, which lets a test check how often the merge reported as well as what.
  std::vector<std::vector<uint32_t>> forecasts;
  std::vector<std::vector<uint32_t>> priced;
  std::vector<int> fields;
  std::vector<float> indexPrices;
  int ShownPool() override { return pool; }
  IStockObject* FocusedStock() override { return focused; }
  void RowChanged(const PoolRow& row) override { changed.push_back(row); }
  void GaugeChanged() override { ++gauges; }
  void ForecastsChanged(const std::vector<uint32_t>& ids) override { forecasts.push_back(ids); }
  void FirstPrices(const std::vector<uint32_t>& ids) override { priced.push_back(ids); }
  void FieldChanged(int field) override { fields.push_back(field); }
  void IndexPrice(float price) override { indexPrices.push_back(price); }
};

class ZJLSRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    a = receiver.Add("SHHQ600000", 11);
    b = receiver.Add("SZHQ000001", 12);
    // Only the first stock gets a previous close here, and it is set on the stock, not on its row:
    // the merge has to fetch it.
    a->previousClose = 10;
    for (RowStock* s : {a, b}) {
      PoolRow row;
      row.stock = s;
      std::strcpy(row.code, s->GetStockCode());
      rows.live[s->GetStkID()] = row;
    }
  }
  // The kind goes both into the packet and into the call, so the two agree; size is the length of
  // one record in bytes.
  void Merge(uint32_t kind, const std::string& records, size_t size) {
    TestPacket p(kind, records, size);
    rows.MergePush(int(kind), p.get(), &receiver, sink);
  }
  RowReceiver receiver;
  RowStock* a = nullptr;
  RowStock* b = nullptr;
  CZJLSRows rows;
  RecordingSink sink;
};

// A grade of 70 is cut to 50 for the row without L2 data and kept for the row that has it.
TEST_F(ZJLSRowsTest, GradesAreClampedWithoutL2Data) {
  rows.live[12].l2 = 1;
  sink.focused = b;
  Merge(DATAKIND_SERVERSORT, SortItem(160, 11, 2, 70) + SortItem(160, 12, 2, 70) + SortItem(160, 99, 2, 70), 19);
  EXPECT_EQ(rows.live[11].grade5, 50);
  EXPECT_EQ(rows.live[12].grade5, 70);
  EXPECT_EQ(sink.changed.size(), 2u) << "the unknown StkID is skipped";
  EXPECT_EQ(sink.gauges, 1) << "once per packet, for the focused stock";
  EXPECT_EQ(sink.fields, std::vector<int>{160});
}

// 11000 at scale 5 is 11.0, which against the stock's close of 10 is a rise of 10 percent and so a
// probability of 100. The leader item is divided by a further 100: 5000 at scale 4 is 50, stored
// as 0.5.
TEST_F(ZJLSRowsTest, PriceItemsTakeThePreviousCloseAndTheProbability) {
  Merge(DATAKIND_SERVERSORT, SortItem(123, 11, 5, 11000) + SortItem(162, 11, 4, 5000), 19);
  const PoolRow& r = rows.live[11];
  EXPECT_FLOAT_EQ(r.price, 11.0f);
  EXPECT_FLOAT_EQ(r.previousClose, 10.0f);
  EXPECT_NEAR(r.changePercent, 10.0f, 1e-4);
  EXPECT_EQ(r.probability15, 100.0f);
  EXPECT_FLOAT_EQ(r.leaderIndex, 0.5f);
  EXPECT_EQ(sink.fields, (std::vector<int>{123, 162}));
}

// With a forecast list on show, a forecast item is reported through the membership pass, not as a
// changed row, field or gauge. 97.95 exceeds even the widest threshold of 95, so stock 11 enters
// the list.
TEST_F(ZJLSRowsTest, ForecastItemsReachTheForecastListsAsMembershipChanges) {
  rows.live[11].previousClose = 10;
  rows.live[11].price = 10.8f;
  sink.pool = 1;
  sink.focused = a;
  Merge(DATAKIND_SERVERSORT, SortItem(161, 11, 2, 30) + SortItem(127, 12, 4, 150), 19);
  EXPECT_NEAR(rows.live[11].probability15, 97.95f, 0.01);
  ASSERT_EQ(sink.forecasts.size(), 1u);
  EXPECT_EQ(sink.forecasts[0], std::vector<uint32_t>{11});
  EXPECT_TRUE(sink.fields.empty()) << "the membership pass re-sorts";
  EXPECT_EQ(sink.gauges, 0);
  ASSERT_EQ(sink.changed.size(), 1u) << "only the 127 row is shown as it is";

  // A fresh sink drops the first packet's reports; on pool 3 the same kind of item now reaches the
  // row, the gauge and the field sort.
  sink = RecordingSink();
  sink.pool = 3;
  sink.focused = a;
  Merge(DATAKIND_SERVERSORT, SortItem(161, 11, 2, -20), 19);
  EXPECT_EQ(rows.live[11].forecast15, -20);
  EXPECT_EQ(sink.changed.size(), 1u);
  EXPECT_EQ(sink.gauges, 1);
  EXPECT_EQ(sink.fields, std::vector<int>{161});
}

TEST_F(ZJLSRowsTest, RunsOfOneStockTakeTheirLastRecord) {
  // A 40-byte record with the StkID at byte 0 and the grade at byte 16.
  auto forecast = [](uint32_t id, int32_t grade) {
    std::string r(40, '\0');
    StoreU32LE(reinterpret_cast<uint8_t*>(r.data()), id);
    StoreU32LE(reinterpret_cast<uint8_t*>(r.data()) + 16, uint32_t(grade));
    return r;
  };
  // Without this flag the grade of 90 would be clamped to 50 and hide which record was taken.
  rows.live[12].l2 = 1;
  // The last record starts a new stock: both stocks take their last one.
  Merge(DATAKIND_FUNDFORECAST, forecast(11, 10) + forecast(11, 20) + forecast(12, 90), 40);
  EXPECT_EQ(rows.live[11].grade5, 20);
  EXPECT_EQ(rows.live[12].grade5, 90);
  // One report for each stock, although stock 11 had two records.
  EXPECT_EQ(sink.changed.size(), 2u);

  auto leader = [](uint32_t id, int32_t v) {
    std::string r(52, '\0');
    StoreU32LE(reinterpret_cast<uint8_t*>(r.data()), id);
    StoreU32LE(reinterpret_cast<uint8_t*>(r.data()) + 12, uint32_t(v));
    return r;
  };
  // Stock 12 comes before 11, so the runs need not be in StkID order. The last value of 11 is 300,
  // stored as 300 / 100 = 3.0.
  Merge(DATAKIND_QUILLLT, leader(12, 100) + leader(11, 250) + leader(11, 300), 52);
  EXPECT_FLOAT_EQ(rows.live[11].leaderIndex, 3.0f);
  EXPECT_FLOAT_EQ(rows.live[12].leaderIndex, 1.0f);
}

TEST_F(ZJLSRowsTest, FundRecordsKeepBothFundValuesCurrent) {
  // The first three amounts count for the stock and the last three against it: 0.1 * (1000 + 500 +
  // 200 - 400 - 100 - 0) = 120.
  Merge(DATAKIND_FUNDACTION, BehaviourRecord(11, 20240105, {1000, 500, 200, 400, 100, 0}), 52);
  EXPECT_FLOAT_EQ(rows.live[11].supplyDemand, 0.1f * (1700 - 500));
  std::string flow(292, '\0');
  StoreU32LE(reinterpret_cast<uint8_t*>(flow.data()), 11);
  // The value at byte 24 less the one at byte 44 gives the main funds: 900 - 100 = 800. Both are
  // 64-bit fields.
  quill::StoreU64LE(reinterpret_cast<uint8_t*>(flow.data()) + 24, 900);
  quill::StoreU64LE(reinterpret_cast<uint8_t*>(flow.data()) + 44, 100);
  Merge(DATAKIND_FUNDFLOW_MIN, flow, 292);
  EXPECT_FLOAT_EQ(rows.live[11].mainFunds, 800);
  EXPECT_FLOAT_EQ(rows.CalcMainFunds(a, 0), 800);
  EXPECT_FLOAT_EQ(rows.CalcSupplyDemandFunds(a, 0), 120);
  // A packet whose own kind is another changes nothing.
  TestPacket other(DATAKIND_FUNDACTION_DAY, BehaviourRecord(11, 1, {0, 0, 0, 9000, 0, 0}), 52);
  // Had this record been merged, the value would have become 0.1 * -9000 = -900.
  rows.MergePush(DATAKIND_FUNDACTION, other.get(), &receiver, sink);
  EXPECT_FLOAT_EQ(rows.live[11].supplyDemand, 120);
}

TEST_F(ZJLSRowsTest, ReportsOfTheIndexSetItsPrice) {
  // Two reports of 260 bytes: the first belongs to an ordinary stock and must not be announced,
  // the second to the index, with its price as a float at byte 48.
  std::string reports(2 * 260, '\0');
  std::memcpy(reports.data(), "SHHQ600000", 10);
  std::memcpy(reports.data() + 260, "SHHQ000001", 10);
  const float price = 3012.5f;
  std::memcpy(reports.data() + 260 + 48, &price, 4);
  Merge(DATAKIND_REPORT, reports, 260);
  EXPECT_EQ(sink.indexPrices, std::vector<float>{3012.5f});
}

TEST_F(ZJLSRowsTest, RecomputeTakesTheDayOfTheDate) {
  // The chosen day is the middle bar, so taking the last bar would show as 11 instead of 10.5. The
  // close of the bar before it, 10, is the previous close, hence the change of 5 percent.
  a->SetBars({{20240103, 9.5f, 10, 9, 10, 100}, {20240104, 10, 11, 10, 10.5f, 200}, {20240105, 10, 11, 10, 11, 300}});
  std::string forecasts;
  for (uint32_t d : {20240103u, 20240104u}) {
    std::string r(40, '\0');
    auto* p = reinterpret_cast<uint8_t*>(r.data());
    StoreU32LE(p + 4, d);
    StoreU32LE(p + 16, 33);
    // The other day carries 99, which would reveal a forecast read from the wrong record.
    StoreU32LE(p + 20, d == 20240104u ? 10 : 99);
    forecasts += r;
  }
  a->records[DATAKIND_FUNDFORECAST_B] = forecasts;
  std::string signal(76, '\0');
  StoreU32LE(reinterpret_cast<uint8_t*>(signal.data()) + 4, 20240104);
  StoreU32LE(reinterpret_cast<uint8_t*>(signal.data()) + 12, 0b00001u << 5);
  a->records[DATAKIND_WAV2ZN_B] = signal;
  // The later day stands first on purpose. Its 100 gives 0.1 * 100 = 10, where the other day's 900
  // would give 90.
  a->records[DATAKIND_FUNDACTION_DAY] = BehaviourRecord(11, 20240104, {100, 0, 0, 0, 0, 0}) +
                                        BehaviourRecord(11, 20240103, {900, 0, 0, 0, 0, 0});

  PoolRow row = rows.live[11];
  // A leftover value that must fall to 0, since the day has no leader record; old figures may not
  // survive beside recomputed ones.
  row.leaderIndex = 7;
  rows.RecomputeRow(row, 20240104, a->kdata.get());
  EXPECT_FLOAT_EQ(row.price, 10.5f);
  EXPECT_FLOAT_EQ(row.previousClose, 10.0f);
  EXPECT_NEAR(row.changePercent, 5.0f, 1e-4);
  EXPECT_EQ(row.forecast15, 10);
  EXPECT_EQ(row.grade5, 33);
  EXPECT_EQ(row.leaderIndex, 0) << "no leader record of the day";
  EXPECT_EQ(row.signalFlagsA, 8);
  EXPECT_FLOAT_EQ(row.supplyDemand, 10) << "the unsorted records are sorted first";
  EXPECT_EQ(row.mainFunds, 0);

  // Without bars only the price is seen to be cleared, while the supply and demand value is left
  // as it was.
  PoolRow bare = rows.live[12];
  bare.price = 5;
  bare.supplyDemand = 3;
  rows.RecomputeRow(bare, 20240104, nullptr);
  EXPECT_EQ(bare.price, 0) << "cleared";
  EXPECT_EQ(bare.supplyDemand, 3) << "without bars the rest stays";
}

}  // namespace

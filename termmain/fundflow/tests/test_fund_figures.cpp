// The fund-flow windows' figures: the 主力/散户 sums and the T+0 summary of
// a day, the cells' texts, trading minutes as times, the statistics
// dialogs' value texts, bounds and scans, and the behaviour bars' mapping.
#include "fund_figures.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fund_records.h"

namespace {

// The records of SHHQ600000 of the tests' market.
SWav2CjData Flow(uint32_t date, uint32_t time, int64_t unit) { return fundtest::Flow(1000, date, time, unit); }

// The helper scales one unit over the four classes: they buy 1, 2, 3 and 4 units and sell 2, 3, 4
// and 5. Unit 1000 therefore gives 3000 bought against 5000 sold for the main side, and 7000
// against 9000 for the retail side.
TEST(FundSums, MainIsClassesZeroAndOneRetailTwoAndThreeLessTheBase) {
  FundFlowEntry main, retail;
  SumFundGroups(Flow(20240102, 93100, 1000), main, retail);
  EXPECT_EQ(main.buyAmount, 1000 + 2000);
  EXPECT_EQ(main.sellAmount, 2000 + 3000);
  EXPECT_EQ(retail.buyAmount, 3000 + 4000);
  EXPECT_EQ(retail.sellQty, 400 + 500);
  EXPECT_EQ(main.buyChange, 0);
  // A base larger than the record gives negative sums.
  const SWav2CjData base = Flow(20240102, 93000, 3000);
  // The base is subtracted from the sums, 3000 less 9000 making -6000. Nothing clamps the result
  // at zero, so whoever formats or draws these sums must accept negative amounts.
  SumFundGroups(Flow(20240102, 93100, 1000), main, retail, &base);
  EXPECT_EQ(main.buyAmount, 3000 - 9000);
  EXPECT_EQ(retail.sellAmount, 9000 - 27000);
}

// Each amount is 6442450944, already beyond 32 bits, and the two together make 3 << 32. A sum cut
// to 32 bits would come out as exactly 0, so the expected value catches any narrowing.
TEST(FundSums, SixtyFourBitSumsDoNotWrap) {
  SWav2CjData r = Flow(20240102, 93100, 0);
  r.m_groups[0].m_nAmount1 = r.m_groups[1].m_nAmount1 = int64_t(3) << 31;
  FundFlowEntry main, retail;
  SumFundGroups(r, main, retail);
  EXPECT_EQ(main.buyAmount, int64_t(3) << 32);
}

// The stored days ascend by date, leave out 20240104 and carry different units, so the amounts
// alone tell which day was picked. The current record belongs to the trade date 20240108 and is
// not part of the history.
class Summary : public ::testing::Test {
 protected:
  std::vector<SWav2CjData> history{Flow(20240102, 0, 100), Flow(20240103, 0, 200), Flow(20240105, 0, 400)};
  SWav2CjData current = Flow(20240108, 101500, 1000);
  // Describes a chart page with K-line data whose cursor stands on the given date. A default
  // SummaryQuery, by contrast, stands for the intraday page.
  SummaryQuery DayMode(uint32_t cursorDate) const {
    SummaryQuery q;
    q.chartMode = q.hasChartData = true;
    q.cursorDate = cursorDate;
    q.tradeDate = 20240108;
    return q;
  }
};

// The change is the shown day's sum less that of the stored day before it: 600 - 300 = 300 for
// main buying and 1800 - 900 = 900 for retail selling.
TEST_F(Summary, TheCursorsDayWithItsChangeAgainstTheDayBefore) {
  const FundFlowSummary s = BuildFundFlowSummary(history, current, DayMode(20240103));
  EXPECT_EQ(s.date, 20240103u);
  EXPECT_EQ(s.time, 0u);
  EXPECT_EQ(s.main.buyAmount, 200 * 3);
  EXPECT_EQ(s.main.buyChange, 200 * 3 - 100 * 3);
  EXPECT_EQ(s.retail.sellChange, 200 * 9 - 100 * 9);
}

// The oldest stored day serves only as the base for the next day's change. A date of 0 in the
// summary means there is nothing to show.
TEST_F(Summary, AMissingDateShowsTheDayBeforeAndTheFirstDayNeverShows) {
  struct Case {
    uint32_t cursor, shown;
  } cases[] = {
      {20240104, 20240103},  // not stored: the day before
      {20240107, 20240105},  // after the last stored day
      {20240102, 0},         // the first day has no day before it
      {20240101, 0},         // before every stored day
  };
  for (const Case& c : cases) EXPECT_EQ(BuildFundFlowSummary(history, current, DayMode(c.cursor)).date, c.shown) << c.cursor;
}

TEST_F(Summary, TheTradeDateAndTheIntradayPageShowTheCurrentRecord) {
  for (SummaryQuery q : {DayMode(20240108), SummaryQuery{}}) {
    const FundFlowSummary s = BuildFundFlowSummary(history, current, q);
    EXPECT_EQ(s.date, 20240108u);
    EXPECT_EQ(s.time, 101500u);
    EXPECT_EQ(s.main.buyAmount, 3000);
    // The current record is not compared with the last stored day, although 20240105 is there with
    // 1200 bought, so its change stays 0.
    EXPECT_EQ(s.main.buyChange, 0);
  }
  // The cursor's date is a stored one that would otherwise be shown, so the empty summary comes
  // from the missing chart data alone.
  SummaryQuery noData = DayMode(20240103);
  noData.hasChartData = false;
  EXPECT_EQ(BuildFundFlowSummary(history, current, noData).date, 0u) << "a chart page without K-line data";
}

// Both limits are exclusive and apply to the magnitude: exactly 10000 stays a plain number and
// exactly 100000000 stays in 万. Amounts in 万 have no decimals, those in 亿 have two.
TEST(FundCells, AmountsAroundTenThousandAndAHundredMillion) {
  struct Case {
    int64_t value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {10000, "10000"},
      {-10000, "-10000"},
      {10001, "1万"},
      {15000, "2万"},
      {-25000, "-2万"},  // rounds half to even: -2.5
      {100000000, "10000万"},
      {100000001, "1.00亿"},
      {-350000000, "-3.50亿"},
      {int64_t(123456789012), "1234.57亿"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFundAmount(c.value), c.text) << c.value;
}

// Row 0 is bought less sold, row 1 bought, row 2 sold, and row 3 the group's part of all trade in
// percent. Main trades 80000 of 100000 in total, hence 80.00; a total of zero gives 0.00 instead
// of a division by zero.
TEST(FundCells, RowsAndTheShareOfTheTrade) {
  FundFlowEntry main{}, retail{};
  main.buyAmount = 30000;
  main.sellAmount = 50000;
  retail.buyAmount = 15000;
  retail.sellAmount = 5000;
  EXPECT_EQ(FormatFundCell(0, main, main, retail), "-2万");
  EXPECT_EQ(FormatFundCell(1, main, main, retail), "3万");
  EXPECT_EQ(FormatFundCell(2, retail, main, retail), "5000");
  EXPECT_EQ(FormatFundCell(3, main, main, retail), "80.00");
  EXPECT_EQ(FormatFundCell(3, retail, main, retail), "20.00");
  const FundFlowEntry none{};
  EXPECT_EQ(FormatFundCell(3, none, none, none), "0.00") << "nothing traded";
}

// Times are packed as HHMMSS. The lunch break is skipped: index 119 is 11:29 and index 120 is
// already 13:00, so 11:30 never comes out.
TEST(TradingMinutes, IndexToTime) {
  const std::pair<int, int> cases[] = {{0, 93000}, {1, 93100}, {119, 112900}, {120, 130000}, {239, 145900}, {240, 150000}};
  for (auto [m, t] : cases) EXPECT_EQ(MinuteIndexToTime(m), t) << m;
}

TEST(StatTexts, ValueFormatAroundItsBounds) {
  struct Case {
    float x;
    const char* text;
  } cases[] = {
      {10000.0f, "10000.00"},      {10000.5f, "1.00万"},      {-10000.0f, "-10000.00"},
      {-10000.5f, "-1.00万"},      {0.0f, "0.00"},            {123.456f, "123.46"},
      {100000000.0f, "10000.00万"}, {250000000.0f, "2.50亿"}, {-250000000.0f, "-2.50亿"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatStatValue(c.x), c.text) << c.x;
}

// The ends may come in either order. An interval that overlaps the bars is cut to them, 8..12 of
// 10 bars becoming 8..9; one wholly outside, or a chart without bars, is refused.
TEST(StatBounds, KLineIntervalsAreOrderedAndKeptInsideTheBars) {
  struct Case {
    int start, end, bars;
    bool ok;
    int lo, hi;
  } cases[] = {
      {3, 7, 10, true, 3, 7},   {7, 3, 10, true, 3, 7},    {-1, -1, 10, false, 0, 0}, {-1, 0, 10, true, 0, 0},
      {5, 5, 10, true, 5, 5},   {8, 12, 10, true, 8, 9},   {2, 4, 0, false, 0, 0},    {12, 15, 10, false, 0, 0},
  };
  for (const Case& c : cases) {
    int lo = 0, hi = 0;
    ASSERT_EQ(OrderedBarInterval(c.start, c.end, c.bars, &lo, &hi), c.ok) << c.start << ".." << c.end;
    if (c.ok) {
      EXPECT_EQ(lo, c.lo);
      EXPECT_EQ(hi, c.hi);
    }
  }
}

// A full day of 240 minutes, where element i holds minute i + 1: element 0 is 9:31, element 28 is
// 9:59 and element 29 is 10:00. Volume and amount are running totals, and the price climbs from
// 10.00 to 10.16 and starts again every 17 minutes.
std::vector<MinutePoint> Day() {
  std::vector<MinutePoint> m;
  for (int i = 0; i < 240; ++i) {
    const float price = 10.0f + 0.01f * float(i % 17);
    m.push_back({MinuteIndexToTime(i + 1), price, 1000.0f * float(i + 1), 10000.0f * float(i + 1)});
  }
  return m;
}

TEST(StatScans, MinutesBeforeAndInsideTheInterval) {
  const std::vector<MinutePoint> day = Day();
  // From 10:00 to 10:30: the base is the 09:59 minute.
  const MinuteScan s = ScanMinutes(day, 9.5f, 100000, 103000);
  // As volumes are running totals, the interval's own volume is the end less the part before:
  // 60000 - 29000 = 31000. The high of 10.16 falls on element 33, where i % 17 is 16.
  EXPECT_FLOAT_EQ(s.base, day[28].price);
  EXPECT_FLOAT_EQ(s.volumeBefore, day[28].volume);
  EXPECT_FLOAT_EQ(s.open, day[29].price);
  EXPECT_FLOAT_EQ(s.close, day[59].price);
  EXPECT_FLOAT_EQ(s.volumeEnd, day[59].volume);
  EXPECT_FLOAT_EQ(s.high, 10.16f);
  // From the open: no minute before it, the previous close is the base.
  const MinuteScan open = ScanMinutes(day, 9.5f, 93000, 93500);
  EXPECT_FLOAT_EQ(open.base, 9.5f);
  EXPECT_FLOAT_EQ(open.volumeBefore, 0);
  EXPECT_FLOAT_EQ(open.volumeEnd, day[4].volume);
  // An interval after the last minute: nothing traded in it.
  const std::vector<MinutePoint> morning(day.begin(), day.begin() + 30);
  const MinuteScan later = ScanMinutes(morning, 9.5f, 130000, 140000);
  EXPECT_FALSE(later.inside);
  EXPECT_FLOAT_EQ(later.volumeEnd - later.volumeBefore, 0) << "never a negative volume";
}

// Both searches are strict: the base is the last record earlier than t1, the end the first one
// later than t2. A record at exactly 10:30 is therefore neither for 10:30..10:30, which takes
// 10:00 and 11:00. An index of -1 means there is no such record.
TEST(StatScans, IntervalRecordsTakeTheFirstRecordAfterTheEnd) {
  const std::vector<uint32_t> times = {93100, 93500, 100000, 103000, 110000};
  struct Case {
    int t1, t2, base, end;
  } cases[] = {
      {100000, 102000, 1, 3},  // the end is the first record after 10:20
      {93000, 93300, -1, 1},   // from the open: no base
      {100000, 150000, 1, 4},  // none after the end: the last one
      {111000, 113000, 4, -1}, // every record before the start
      {103000, 103000, 2, 4},  // a one-minute interval at a record
  };
  for (const Case& c : cases) {
    int base = 0, end = 0;
    ScanIntervalRecords(times, c.t1, c.t2, &base, &end);
    EXPECT_EQ(base, c.base) << c.t1 << ".." << c.t2;
    EXPECT_EQ(end, c.end) << c.t1 << ".." << c.t2;
  }
}

// A denominator that is tiny, zero or negative yields 0, so the callers' figures never become
// infinite or change sign through it.
TEST(StatScans, GuardedQuotients) {
  EXPECT_DOUBLE_EQ(GuardedRatio(5, 2), 2.5);
  EXPECT_DOUBLE_EQ(GuardedRatio(5, 0.0001), 0);
  EXPECT_DOUBLE_EQ(GuardedRatio(5, 0), 0);
  EXPECT_DOUBLE_EQ(GuardedRatio(5, -3), 0);
}

TEST(BehaviourBars, RangeAndY) {
  const float zeros[6] = {};
  // Starting at -1 proves that the range is written even when every value is zero.
  float hi = -1, lo = -1;
  BehaviourBarRange(zeros, &hi, &lo);
  EXPECT_EQ(hi, 0);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(BehaviourBarY(0, lo, hi, 10, 110), 60) << "a flat range maps to the middle";

  // The balance is the first three values less the last three: 45 - 75 = -30. The range is
  // symmetric around zero and lies a tenth beyond the largest value, 50 giving 55.
  const float v[6] = {30, 10, 5, 20, 50, 5};  // balance -30
  EXPECT_FLOAT_EQ(BehaviourBalance(v), -30);
  BehaviourBarRange(v, &hi, &lo);
  EXPECT_FLOAT_EQ(hi, 55);
  EXPECT_FLOAT_EQ(lo, -55);
  // Zero lies in the middle at 60, and half of the range, 27.5, moves up by 25 pixels to 35.
  // Values beyond the range stop at the plot's edges.
  struct Case {
    float value;
    int y;
  } cases[] = {{0, 60}, {55, 10}, {-55, 110}, {100, 10}, {-100, 110}, {27.5f, 35}};
  for (const Case& c : cases) EXPECT_EQ(BehaviourBarY(c.value, lo, hi, 10, 110), c.y) << c.value;
  EXPECT_EQ(BehaviourBarY(5, lo, hi, 10, 10), 10) << "a plot without height";
}

}  // namespace

// The window-less chart helpers: indicator groups, packed minute times, the
// session clamp of minute bars, minute bars built from quotes, the cursor's
// date label and the end-of-day reset of a stock.
#include "kline_helpers.h"

#include <gtest/gtest.h>

#include "market_time.h"
#include "stock.h"
#include "stock_container.h"
#include "support.h"

namespace {

using stktest::Cst;

// The ids sit on the edges of the groups: 12 and 19 give 2, while 20 and 23 give 0, the value for
// an id without a group. Group 4 comes in two parts, because 81 belongs to it although 71 and 80
// between them are group 5. One lower and one upper bound per group would therefore misplace 81.
TEST(KLineHelpers, TechGroupsByIndicatorId) {
  struct Case {
    int id, group;
  };
  const Case cases[] = {{9, 1},  {11, 1}, {12, 2}, {19, 2}, {20, 0}, {23, 0}, {24, 3}, {33, 3}, {34, 0},
                        {53, 0}, {54, 4}, {70, 4}, {71, 5}, {80, 5}, {81, 4}, {82, 0}, {1, 0}};
  for (const Case& c : cases) EXPECT_EQ(GetTechGroup(c.id), c.group) << c.id;
}

// The packed number holds the year less 1990, then two digits each for month, day, hour and
// minute. So 15 03 15 10 30 reads as 2005-03-15 10:30.
TEST(KLineHelpers, SplitPackedDateTimeGivesTheDayAndTheClock) {
  int date = 0, time = 0;
  SplitPackedDateTime(1503151030u, &date, &time);
  EXPECT_EQ(date, 20050315);
  EXPECT_EQ(time, 1030);
  // 3512310930 is above 2147483647, the largest signed 32-bit value, so the packed time has to
  // stay unsigned all the way through.
  SplitPackedDateTime(3512310930u, &date, &time);  // 2025-12-31 09:30
  EXPECT_EQ(date, 20251231);
  EXPECT_EQ(time, 930);
}

// A bar carries the time at which it ends, so times round up to the next step: 10:50 with 30
// minutes becomes 11:00, while 10:00 stays. The session openings are the exception, as 09:30 and
// 13:00 are multiples of 5 and still move on to 09:35 and 13:05. Hour bars end at 10:30, 11:30,
// 14:00 and 15:00, which no plain rounding to 60 minutes gives.
TEST(KLineHelpers, ClampSessionTimeKeepsBarsInsideTheSessions) {
  struct Case {
    const char* name;
    int hhmmss;
    int period;
    int hhmm;
  };
  const Case cases[] = {
      {"before the open, 15 minutes", 92500, 3, 945},
      {"the midday break, 5 minutes", 114500, 2, 1130},
      {"the afternoon's first minute", 130000, 1, 1301},
      {"the afternoon's first minute, 5 minutes", 130000, 2, 1305},
      {"60 minutes after 14:00", 142000, 5, 1500},
      {"60 minutes in the morning", 100500, 5, 1030},
      {"60 minutes before 11:30", 110000, 5, 1130},
      {"60 minutes up to 14:00", 135900, 5, 1400},
      {"after the close", 153000, 1, 1500},
      {"a multiple of the step stays", 100000, 4, 1000},
      {"30 minutes round to the next hour", 105000, 4, 1100},
      {"09:30 opens the first bar", 93000, 2, 935},
      {"one minute is unchanged", 103700, 1, 1037},
      {"day periods are unchanged", 103700, 6, 1037},
  };
  // The result is split again instead of compared as one number, so a failure shows whether the
  // day or the clock went wrong.
  for (const Case& c : cases) {
    const unsigned packed = ClampSessionTime(time_t(Cst(20050315, c.hhmmss)), c.period);
    int date = 0, hhmm = 0;
    SplitPackedDateTime(packed, &date, &hhmm);
    EXPECT_EQ(date, 20050315) << c.name;
    EXPECT_EQ(hhmm, c.hhmm) << c.name;
  }
}

// The high, low, volume and amount are those of the day so far, not of the moment. The bar tests
// rely on this: volumes passed in a row must be running totals that do not fall.
report_t Quote(int hhmmss, float open, float last, float dayHigh, float dayLow, float volume, float amount) {
  report_t r{};
  SetStockKey(r.m_szCode, "SHHQ600000");
  r.m_time = Cst(20050315, hhmmss);
  r.m_fOpen = open;
  r.m_fNew = last;
  r.m_fHigh = dayHigh;
  r.m_fLow = dayLow;
  r.m_fVolume = volume;
  r.m_fAmount = amount;
  return r;
}

// A refused call answers -1, which differs from the 0 of a valid call that yields no bar. The bar
// put into the list beforehand shows that the arguments are checked before the list is emptied or
// given a new type.
TEST(KLineHelpers, MinutesToKDataRefusesDayPeriodsAndEmptyInput) {
  CKData out(CKData::ktypeDay);
  kdata_t keep{};
  keep.m_date = 20050314;
  out.Add(keep);
  const report_t one = Quote(100000, 10, 10, 10, 10, 100, 1000);
  EXPECT_EQ(MinutesToKData(&one, 1, &out, CKData::ktypeDay), -1);
  EXPECT_EQ(MinutesToKData(nullptr, 1, &out, CKData::ktypeMin5), -1);
  EXPECT_EQ(MinutesToKData(&one, 0, &out, CKData::ktypeMin5), -1);
  EXPECT_EQ(out.GetSize(), 1) << "out untouched";
  EXPECT_EQ(out.GetKType(), CKData::ktypeDay);
}

// The first quote has an opening price of 0 and the second a volume of 0; either is enough for a
// record to be passed over.
TEST(KLineHelpers, MinutesToKDataOfRecordsThatTakeNoPartAddsNoBar) {
  const report_t quotes[] = {Quote(100000, 0, 10, 10, 10, 100, 1000), Quote(100100, 10, 10, 10, 10, 0, 1000)};
  CKData out(CKData::ktypeMin5);
  EXPECT_EQ(MinutesToKData(quotes, 2, &out, CKData::ktypeMin5), 0);
}

TEST(KLineHelpers, MinutesToKDataCutsBarsAtTheBucketsAndTakesTheVolumesBetweenThem) {
  // Three quotes in the 10:00-10:05 bar, two in the next one.
  const report_t quotes[] = {
      Quote(100100, 10.0f, 10.2f, 10.3f, 9.9f, 1000, 10000),
      Quote(100200, 10.0f, 10.4f, 10.6f, 9.9f, 1500, 15500),  // the day's high moved to 10.6
      Quote(100400, 10.0f, 10.1f, 10.6f, 9.8f, 1800, 18600),  // and its low to 9.8
      Quote(100600, 10.0f, 10.3f, 10.6f, 9.8f, 2500, 25800),
      Quote(100700, 10.0f, 10.5f, 10.6f, 9.8f, 2600, 26800),
  };
  // The list starts with the day type on purpose: the conversion itself must switch it to the
  // 5-minute type.
  CKData out(CKData::ktypeDay);
  ASSERT_EQ(MinutesToKData(quotes, 5, &out, CKData::ktypeMin5), 2);
  EXPECT_EQ(out.GetKType(), CKData::ktypeMin5);
  // The high of 10.6 and the low of 9.8 are prices that no quote had as its last price. They come
  // from the day's extremes moving while the bar was open, so taking the last prices alone would
  // give 10.4 and 10.1.
  const kdata_t& a = out.ElementAt(0);
  int date = 0, hhmm = 0;
  SplitPackedDateTime(a.m_date, &date, &hhmm);
  EXPECT_EQ(hhmm, 1005);
  EXPECT_FLOAT_EQ(a.m_fOpen, 10.0f);
  EXPECT_FLOAT_EQ(a.m_fClose, 10.1f);
  EXPECT_FLOAT_EQ(a.m_fHigh, 10.6f);
  EXPECT_FLOAT_EQ(a.m_fLow, 9.8f);
  EXPECT_FLOAT_EQ(a.m_fVolume, 1800);  // the first bar counts from 0
  EXPECT_FLOAT_EQ(a.m_fAmount, 18600);
  const kdata_t& b = out.ElementAt(1);
  SplitPackedDateTime(b.m_date, &date, &hhmm);
  EXPECT_EQ(hhmm, 1010);
  EXPECT_FLOAT_EQ(b.m_fOpen, 10.3f);  // a new bar opens at its first last price
  EXPECT_FLOAT_EQ(b.m_fClose, 10.5f);
  EXPECT_FLOAT_EQ(b.m_fVolume, 2600 - 1800);
  EXPECT_FLOAT_EQ(b.m_fAmount, 26800 - 18600);
}

// The period decides how the date field is read: as yyyymmdd for day and week bars, as a packed
// time for minute bars, whose label leaves out the year. A date of 0 or an impossible one, such as
// month 13, gives an empty label.
TEST(KLineHelpers, FormatBarDateAddsTheWeekday) {
  kdata_t day{};
  day.m_date = 20050315;
  EXPECT_EQ(FormatBarDate(day, CKData::ktypeDay), "2005-03-15 二");
  day.m_date = 20050320;
  EXPECT_EQ(FormatBarDate(day, CKData::ktypeWeek), "2005-03-20 日");
  kdata_t minute{};
  minute.m_date = 1503151035u;
  EXPECT_EQ(FormatBarDate(minute, CKData::ktypeMin5), "03-15 10:35 二");
  kdata_t none{};
  EXPECT_EQ(FormatBarDate(none, CKData::ktypeDay), "");
  none.m_date = 20051340;
  EXPECT_EQ(FormatBarDate(none, CKData::ktypeDay), "");
}

TEST(KLineHelpers, ClearStockRealtimeDataEmptiesTheDayAndClearsTheQuote) {
  CStockInfo info;
  info.SetMarketStkCode("SHHQ600000");
  info.SetStkID(77);
  info.m_fLast = 9.5f;
  AfxGetStockContainer().RemoveAll();
  AfxGetStockContainer().SetStock(info);
  CStock stock;
  stock.SetStockInfo(&info);
  // The day's lists and the queue get a record first, since finding them empty at the end would
  // otherwise prove nothing.
  const report_t q = Quote(100000, 10, 10.2f, 10.3f, 9.9f, 1000, 10000);
  UpdateStockInfoByREPORT(stock.GetStockInfo(), &q);
  stock.GetReport().InsertReportSort(q);
  minute_t m{};
  ASSERT_TRUE(convert_REPORT_to_MINUTE(&q, &m));
  stock.GetMinute().InsertMinuteSort(m);
  trade_t t{};
  SetStockKey(t.m_szCode, "SHHQ600000");
  t.m_time = q.m_time;
  stock.GetTrade().InsertSort(t);
  top50bs_t queue{};
  queue.m_time = q.m_time;
  queue.m_nSide = 1;
  stock.GetTop50BS().SetData(queue);
  stock.GetDataWav2ZnFenshi().m_dwDate = 20050315;
  kdata_t bar = stktest::DayBar("SHHQ600000", 20050314, 9.5f);
  stock.GetKData(CKData::ktypeDay).InsertKDataSort(bar);

  ClearStockRealtimeData(&stock);
  EXPECT_EQ(stock.GetReport().GetSize(), 0);
  EXPECT_EQ(stock.GetMinute().GetSize(), 0);
  EXPECT_EQ(stock.GetTrade().GetSize(), 0);
  EXPECT_EQ(stock.GetTop50BS().GetBuy().m_time, 0);
  EXPECT_EQ(stock.GetDataWav2ZnFenshi().m_dwDate, 0u);
  EXPECT_EQ(stock.GetStockInfo().m_fClose, 0.0f);
  EXPECT_EQ(stock.GetStockInfo().m_fLast, 9.5f) << "the information record of the security list";
  EXPECT_EQ(stock.GetKData(CKData::ktypeDay).GetSize(), 1) << "the history stays";
  AfxGetStockContainer().RemoveAll();
}

}  // namespace

namespace {

// From 10 the lines go up to 11, and the next one would reach the maximum of 12. Downwards the
// step shrinks with the price: 10 less 1 is 9, 9 less 0.9 is 8.1, and 8.1 less 0.81 would fall
// below 8.
TEST(KLineHelpers, PriceScaleStepsUpByATenthAndDownByATenthOfTheLast) {
  // 8.00 to 12.00 over 400 pixels.
  auto toY = [](double p) { return int(400 - 400 * (p - 8.0) / 4.0); };
  const std::vector<double> levels = PriceScaleLevels(10.0, 8.0, 12.0, toY);
  ASSERT_EQ(levels.size(), 4u);
  EXPECT_NEAR(levels[0], 10.00, 1e-9);
  EXPECT_NEAR(levels[1], 11.00, 1e-9);
  EXPECT_NEAR(levels[2], 9.00, 1e-9);
  EXPECT_NEAR(levels[3], 8.10, 1e-9);
  EXPECT_TRUE(PriceScaleLevels(12.0, 8.0, 12.0, toY).empty()) << "the close at the maximum: no lines";
  EXPECT_TRUE(PriceScaleLevels(8.0005, 8.0, 12.0, toY).empty());
  // Lines closer than a pixel below the last one are left out.
  auto coarse = [](double p) { return int(10 - 10 * (p - 1.0) / 99.0); };
  // One pixel covers about 9.9 in price here, so steps of a tenth soon land on the same row. The
  // loop holds just the lines below 50 to the one-pixel rule.
  const std::vector<double> few = PriceScaleLevels(50, 1, 100, coarse);
  for (size_t i = 1; i < few.size(); ++i)
    if (few[i] < 50) EXPECT_NE(coarse(few[i]), coarse(few[i - 1]));
}

}  // namespace

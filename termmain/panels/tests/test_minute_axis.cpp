/*
 * Checks how clock times and pixels become trading minutes 0 to 239, and how order queues and the
 * volume ratio are built from a stock's records. The small conversions run through tables of
 * inputs and expected results. The ratio tests that have a reference volume share one path:
 * RatioOf puts cumulative records made by MinuteAt into a stock and returns what BuildVolumeRatio
 * makes of them, so they differ only in their records.
 */
#include "minute_axis.h"

#include <gtest/gtest.h>

#include <vector>

#include "clock.h"
#include "market_time.h"
#include "stock.h"

namespace {

// The lunch break takes no minutes: 11:30, 12:00 and 13:00 all give 120, and 13:01 goes on with
// 121. 15:00 shares the last place, 239, with 14:59. Times before 9:30 give 0, but an hour of -1
// gives 239.
TEST(MinuteAxis, ClockTimesToTradingMinutes) {
  struct Case {
    int hour, minute, index;
  } cases[] = {
      {9, 30, 0},    {9, 31, 1},    {11, 30, 120}, {12, 0, 120}, {13, 0, 120}, {13, 1, 121},
      {14, 59, 239}, {15, 0, 239},  {8, 59, 0},    {9, 0, 0},    {10, 59, 89}, {11, 0, 90},
      {11, 31, 120}, {-1, 0, 239},  {23, 59, 239},
  };
  for (const Case& c : cases) EXPECT_EQ(TradeMinuteIndex(c.hour, c.minute), c.index) << c.hour << ":" << c.minute;
}

TEST(MinuteAxis, PixelsToTradingMinutes) {
  // The area is 240 pixels wide, so each pixel is one minute and x 220 is minute 120. The right
  // edge is exclusive: 340 already gives -1.
  const RECT area{100, 0, 340, 50};
  struct Case {
    int x, index;
  } cases[] = {{100, 0}, {339, 239}, {340, -1}, {99, -1}, {220, 120}};
  for (const Case& c : cases) EXPECT_EQ(XToMinuteIndex(&area, c.x), c.index) << c.x;
  // An area without width has no minutes, so even its own left edge gives -1.
  const RECT flat{100, 0, 100, 50};
  EXPECT_EQ(XToMinuteIndex(&flat, 100), -1);
}

TEST(MinuteAxis, LinearInterpolation) {
  EXPECT_FLOAT_EQ(LinearInterpolate(0, 239, 0, 10, 250, TRUE), 10);
  // FALSE turns the scale round, so the start of the span gives the second value.
  EXPECT_FLOAT_EQ(LinearInterpolate(0, 239, 0, 10, 250, FALSE), 250);
  EXPECT_FLOAT_EQ(LinearInterpolate(0, 239, 239, 10, 250, TRUE), 250);
  // Both ends at 5 leave no span to divide by; the result is the middle of 10 and 20.
  EXPECT_FLOAT_EQ(LinearInterpolate(5, 5, 3, 10, 20, TRUE), 15);
}

TEST(OrderQueues, CopiesAtMostFiftyVolumesInHands) {
  // Virtual time stands still between the queue's construction and the comparison, so the two can
  // be compared exactly.
  wp::ScopedVirtualClock clock;
  OrderQueue fresh;
  EXPECT_EQ(fresh.time, int32_t(clock->UnixSeconds()));

  CTop50BS queues;
  top50bs_t buy{};
  buy.m_nSide = 1;
  buy.m_time = 1700000000;
  buy.m_fPrice = 10.5f;
  buy.m_nListed = 60;  // more than the record holds
  for (DWORD& v : buy.m_dwVolumes) v = 1234;
  queues.SetData(buy);
  top50bs_t sell{};
  sell.m_nSide = 2;
  sell.m_nListed = 2;
  sell.m_dwVolumes[0] = 99;
  sell.m_dwVolumes[1] = 250;
  queues.SetData(sell);

  OrderQueue first, second;
  CopyOrderQueues(queues, &first, &second);
  EXPECT_EQ(first.count, 50);
  // Shares become hands of 100 by whole division: 1234 gives 12, and in the second queue 99 gives
  // 0 and 250 gives 2.
  EXPECT_EQ(first.volumes[49], 12u);
  EXPECT_EQ(first.time, 1700000000);
  EXPECT_FLOAT_EQ(first.price, 10.5f);
  EXPECT_EQ(second.count, 2);
  EXPECT_EQ(second.volumes[0], 0u);
  EXPECT_EQ(second.volumes[1], 2u);
}

minute_t MinuteAt(int hour, int minute, float cumulativeVolume, int second = 0) {
  minute_t m{};
  m.m_dwType = 1;
  m.m_time = int32_t(quill::mkt::TimeFromCst(2024, 1, 2, hour, minute, second));
  m.m_fVolume = cumulativeVolume;
  return m;
}

struct Clock {
  int hour, minute, second;
  float volume;  // cumulative
};

std::vector<float> RatioOf(const std::vector<Clock>& records) {
  CStock stock;
  // The average is spread over 240 minutes, so a ratio of 1 means 100 shares a minute: 1200 shares
  // in three minutes give 400 / 100 = 4.
  stock.GetStockInfo().m_fVolumeAverage = 240 * 100;  // 100 shares a minute
  for (const Clock& c : records) stock.GetMinute().InsertMinuteSort(MinuteAt(c.hour, c.minute, c.volume, c.second));
  std::vector<float> ratio;
  BuildVolumeRatio(stock, ratio);
  return ratio;
}

// One record a minute: record i's volume over i + 1 minutes, at the
// record's trading minute, in a series as long as the records.
TEST(VolumeRatio, TheDaysVolumePerMinuteSoFarOverTheReferenceAtEachMinute) {
  // In the third case 9:32 is the second record, so 300 / 2 / 100 puts 1.5 at place 2. 9:34 is
  // minute 4, past a series of four, and is left out.
  struct Case {
    const char* what;
    std::vector<Clock> records;
    std::vector<float> ratio;
  } cases[] = {
      {"from the open", {{9, 30, 0, 300}, {9, 31, 0, 600}, {9, 32, 0, 1200}}, {3, 3, 4}},
      {"from 9:31: 9:32 is minute 2, past a series of two", {{9, 31, 0, 200}, {9, 32, 0, 600}}, {0, 2}},
      {"a minute without a record stays 0; the next record counts as the second minute",
       {{9, 30, 0, 100}, {9, 32, 0, 300}, {9, 33, 0, 800}, {9, 34, 0, 1200}},
       {1, 0, 1.5f, 800.0f / 3 / 100}},
  };
  for (const Case& c : cases) {
    const std::vector<float> ratio = RatioOf(c.records);
    ASSERT_EQ(ratio.size(), c.ratio.size()) << c.what;
    for (size_t i = 0; i < ratio.size(); ++i) EXPECT_FLOAT_EQ(ratio[i], c.ratio[i]) << c.what << ", minute " << i;
  }
}

TEST(VolumeRatio, AWholeDayEndsWithTheDaysVolumeOverTwoHundredFortyMinutes) {
  // 9:31 to 11:30 and 13:01 to 15:00, 100 shares a minute (a ratio of 1);
  // 14:59 and 15:00 share the last place, which 15:00 takes.
  std::vector<Clock> day;
  for (int m = 1; m <= 240; ++m) {
    // Minutes since midnight: 570 is 9:30, so step 120 is 11:30, and step 121 gives 781, which is
    // 13:01.
    const int clock = m <= 120 ? 570 + m : 660 + m;
    day.push_back({clock / 60, clock % 60, 0, 100.0f * float(m)});
  }
  const std::vector<float> ratio = RatioOf(day);
  ASSERT_EQ(ratio.size(), 240u);
  EXPECT_EQ(ratio[0], 0.0f) << "no record of 9:30";
  for (size_t i = 1; i < ratio.size(); ++i) EXPECT_FLOAT_EQ(ratio[i], 1.0f) << "minute " << i;
}

TEST(VolumeRatio, QuotesPushedWithinAMinuteCountItOnceAndTheLastGivesItsValue) {
  // The minute records and, between them, records made of pushed quotes.
  const std::vector<float> ratio = RatioOf(
      {{9, 30, 0, 300}, {9, 31, 0, 600}, {9, 31, 20, 700}, {9, 31, 40, 800}, {9, 32, 0, 1200}, {9, 32, 30, 1500}});
  ASSERT_EQ(ratio.size(), 3u) << "three minutes, six records";
  EXPECT_FLOAT_EQ(ratio[0], 3.0f);
  EXPECT_FLOAT_EQ(ratio[1], 4.0f);  // 800 in two minutes
  EXPECT_FLOAT_EQ(ratio[2], 5.0f);  // 1500 in three
}

TEST(VolumeRatio, NoReferenceVolumeOrNoMinutesGiveNoValues) {
  CStock stock;
  // Old values in the vector show that the call empties it rather than leaving it as it was.
  std::vector<float> ratio{1, 2};
  BuildVolumeRatio(stock, ratio);
  EXPECT_TRUE(ratio.empty());
  // A record alone is not enough, as the stock's volume average is still unset.
  stock.GetMinute().Add(MinuteAt(9, 31, 200));
  BuildVolumeRatio(stock, ratio);
  EXPECT_TRUE(ratio.empty());
}

}  // namespace

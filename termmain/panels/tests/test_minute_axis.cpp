#include "minute_axis.h"

#include <gtest/gtest.h>

#include <cmath>

#include "clock.h"
#include "market_time.h"
#include "stock.h"

namespace {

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
  const RECT area{100, 0, 340, 50};
  struct Case {
    int x, index;
  } cases[] = {{100, 0}, {339, 239}, {340, -1}, {99, -1}, {220, 120}};
  for (const Case& c : cases) EXPECT_EQ(XToMinuteIndex(&area, c.x), c.index) << c.x;
  const RECT flat{100, 0, 100, 50};
  EXPECT_EQ(XToMinuteIndex(&flat, 100), -1);
}

TEST(MinuteAxis, LinearInterpolation) {
  EXPECT_FLOAT_EQ(LinearInterpolate(0, 239, 0, 10, 250, TRUE), 10);
  EXPECT_FLOAT_EQ(LinearInterpolate(0, 239, 0, 10, 250, FALSE), 250);
  EXPECT_FLOAT_EQ(LinearInterpolate(0, 239, 239, 10, 250, TRUE), 250);
  EXPECT_FLOAT_EQ(LinearInterpolate(5, 5, 3, 10, 20, TRUE), 15);
}

TEST(OrderQueues, CopiesAtMostFiftyVolumesInHands) {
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
  EXPECT_EQ(first.volumes[49], 12u);
  EXPECT_EQ(first.time, 1700000000);
  EXPECT_FLOAT_EQ(first.price, 10.5f);
  EXPECT_EQ(second.count, 2);
  EXPECT_EQ(second.volumes[0], 0u);
  EXPECT_EQ(second.volumes[1], 2u);
}

minute_t MinuteAt(int hour, int minute, float cumulativeVolume) {
  minute_t m{};
  m.m_dwType = 1;
  m.m_time = int32_t(quill::mkt::TimeFromCst(2024, 1, 2, hour, minute, 0));
  m.m_fVolume = cumulativeVolume;
  return m;
}

TEST(VolumeRatio, AverageVolumePerElapsedMinuteOverTheReferenceUpToTheLastMinute) {
  CStock stock;
  stock.GetStockInfo().m_fVolumeAverage = 240 * 100;  // 100 shares a minute
  stock.GetMinute().Add(MinuteAt(9, 31, 200));
  stock.GetMinute().Add(MinuteAt(9, 32, 600));
  std::vector<float> ratio;
  BuildVolumeRatio(stock, ratio);
  ASSERT_EQ(ratio.size(), 3u) << "9:30 to 9:32";
  EXPECT_TRUE(std::isnan(ratio[0])) << "no record of 9:30";
  EXPECT_FLOAT_EQ(ratio[1], 2.0f);  // 200 in the first minute
  EXPECT_FLOAT_EQ(ratio[2], 3.0f);  // 600 in two minutes, the last one kept

  // Pushes of the minute being traded add records within it: the series
  // ends with the minute, its value the latest record's.
  minute_t pushed = MinuteAt(9, 33, 900);
  stock.GetMinute().Add(pushed);
  pushed.m_time += 20;
  pushed.m_fVolume = 1200;
  stock.GetMinute().Add(pushed);
  BuildVolumeRatio(stock, ratio);
  ASSERT_EQ(ratio.size(), 4u);
  EXPECT_FLOAT_EQ(ratio[3], 4.0f);

  // A gap in the minutes has no value; the afternoon follows the break.
  stock.GetMinute().Add(MinuteAt(13, 1, 12100));
  BuildVolumeRatio(stock, ratio);
  ASSERT_EQ(ratio.size(), 122u);
  EXPECT_TRUE(std::isnan(ratio[60]));
  EXPECT_FLOAT_EQ(ratio[121], 1.0f);
}

TEST(VolumeRatio, NoReferenceVolumeOrNoMinutesGiveNoValues) {
  CStock stock;
  std::vector<float> ratio{1, 2};
  BuildVolumeRatio(stock, ratio);
  EXPECT_TRUE(ratio.empty());
  stock.GetMinute().Add(MinuteAt(9, 31, 200));
  BuildVolumeRatio(stock, ratio);
  EXPECT_TRUE(ratio.empty());
}

}  // namespace

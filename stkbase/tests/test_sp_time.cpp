/*
 * Checks the time class: calendar conversions fixed to China time, the packed day and minute
 * numbers, the count of trading seconds, the step to the next bar and the replaceable clock. Two
 * tests change process-wide state, the TZ variable and the clock source, and put it aside again at
 * their end so that later tests do not inherit it.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "sp_time.h"

namespace {
int64_t FixedNow() { return CSPTime(2024, 6, 5, 10, 30, 0).GetTime(); }
}  // namespace

TEST(SPTime, LocalTimeIsChinaStandardTimeWhateverTheMachineZone) {
  setenv("TZ", "America/Los_Angeles", 1);
  tzset();
  CSPTime t(2005, 3, 15, 9, 30, 5);  // a Tuesday
  // This is 01:30:05 UTC, eight hours behind the given 09:30:05; the machine's zone must not enter
  // into it.
  EXPECT_EQ(t.GetTime(), 1110850205);
  struct tm* tmv = t.GetLocalTm();
  EXPECT_EQ(tmv->tm_wday, 2);
  EXPECT_EQ(tmv->tm_hour, 9);
  // GetDayOfWeek counts from Sunday as 1, whereas tm_wday counts from Sunday as 0.
  EXPECT_EQ(t.GetDayOfWeek(), 3);
  EXPECT_EQ(t.Format("%Y-%m-%d %H:%M:%S"), CSPString("2005-03-15 09:30:05"));
  EXPECT_EQ(t.ToStockTimeDay(), 20050315u);
  // The minute form packs years since 1990, month, day, hour and minute: 2005 becomes 15, then 03
  // 15 09 30.
  EXPECT_EQ(t.ToStockTimeMin(), 1503150930u);
  unsetenv("TZ");
  tzset();
}

TEST(SPTime, StockTimeFormsConvertAndRefuseNonsense) {
  CSPTime t;
  EXPECT_TRUE(t.FromStockTimeDay(20240229));
  EXPECT_EQ(t, CSPTime(2024, 2, 29));
  EXPECT_FALSE(t.FromStockTimeDay(20230229));
  EXPECT_FALSE(t.FromStockTimeDay(0));
  EXPECT_EQ(t, CSPTime(2024, 2, 29));  // unchanged after a failure
  EXPECT_TRUE(t.FromStockTimeMin(1503151030));
  EXPECT_EQ(t, CSPTime(2005, 3, 15, 10, 30));
  EXPECT_FALSE(t.FromStockTimeMin(1503151075));  // minute 75
  EXPECT_FALSE(t.FromStockTimeMin(0));
  // The flag tells the forms apart: TRUE for a day number, FALSE for a minute number.
  EXPECT_TRUE(t.FromStockTime(20050315, TRUE));
  EXPECT_TRUE(t.FromStockTime(1503151030, FALSE));
}

TEST(SPTime, TradingSecondOrderSkipsTheMiddayBreak) {
  struct {
    int h, m, s;
    DWORD order;
  } cases[] = {
      {8, 0, 0, 0},        {9, 30, 0, 0},       {9, 30, 1, 1},
      {10, 30, 0, 3600},   {11, 30, 0, 7200},   {12, 15, 0, 7200},
      {13, 0, 0, 7200},    {13, 0, 1, 7201},    {15, 0, 0, 14400},
      {16, 0, 0, 14400},
  };
  // Each session adds 7200 seconds. 11:30:00 and 13:00:00 share the order 7200, and times outside
  // the sessions are held at 0 or 14400.
  for (const auto& c : cases)
    EXPECT_EQ(CSPTime(2024, 6, 5, c.h, c.m, c.s).ToStockTimeSecOrder(), c.order) << c.h << ":" << c.m;
  EXPECT_EQ(CSPTime::GetTradeSecondsOfOneDay(), 14400u);
  CSPTime back(2024, 6, 5);
  EXPECT_TRUE(back.FromStockTimeSecOrder(7201));
  EXPECT_EQ(back, CSPTime(2024, 6, 5, 13, 0, 1));
}

TEST(SPTime, NextTradingTimeByKLineType) {
  struct {
    DWORD date;
    int ktype;
    // Minute types step along bar end times, so after 11:30 the next five-minute bar ends at 13:05
    // and not 13:00. A zero date stays zero.
    DWORD next;
  } cases[] = {
      {20240607, 6, 20240610},      // Friday -> Monday
      {20240605, 6, 20240606},
      {20240607, 7, 20240614},
      {20240131, 8, 20240229},      // clamped to the month, a Thursday
      {20240607, 10, 20240614},     // five trading days
      {3406051125, 2, 3406051130},
      {3406051130, 2, 3406051305},  // over the midday break
      {3406051500, 2, 3406060935},  // next day
      {3406071500, 1, 3406100931},  // Friday -> Monday
      {3406051400, 5, 3406051500},
      {0, 6, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CSPTime::GetStockTimeNext(c.date, c.ktype), c.next) << c.date;
}

TEST(SPTime, TradeRatioAndReplaceableClock) {
  CSPTime::SetClockSource(&FixedNow);
  CSPTime now = CSPTime::GetCurrentTime();
  EXPECT_EQ(now, CSPTime(2024, 6, 5, 10, 30));
  EXPECT_EQ(CSPTime::GetTickCount(), now);
  // By 10:30, 3600 of 14400 trading seconds have passed; a day already over counts as 1.
  EXPECT_DOUBLE_EQ(CSPTime::GetTimeTradeRatioOfOneDay(CSPTime(2024, 6, 5), now), 0.25);
  EXPECT_DOUBLE_EQ(CSPTime::GetTimeTradeRatioOfOneDay(CSPTime(2024, 6, 4), now), 1.0);
  // Before the open a caller still may divide by the ratio.
  EXPECT_GT(CSPTime::GetTimeTradeRatioOfOneDay(CSPTime(2024, 6, 5), CSPTime(2024, 6, 5, 9, 0)), 0.0);
  // A null source brings back the real clock, which the next check relies on.
  CSPTime::SetClockSource(nullptr);
  EXPECT_GT(CSPTime::GetCurrentTime().GetYear(), 2020);
}

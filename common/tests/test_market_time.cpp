/*
 * Checks the conversions between Unix seconds and China Standard Time, the day arithmetic under
 * them, and the clamped conversion. Dates are packed as year, month and day in one decimal number
 * and times likewise, so 94640 is 09:46:40.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "market_time.h"

using namespace quill::mkt;

TEST(MarketTime, ChinaStandardTimeWhateverTheMachineZone) {
  struct Case {
    int64_t t;
    int date, hms, weekday;
  } cases[] = {
      {0, 19700101, 80000, 4},
      {1000000000, 20010909, 94640, 0},          // 01:46:40 UTC
      {1704067200 - 8 * 3600, 20240101, 0, 1},   // midnight in Beijing
      {1709222400, 20240301, 0, 5},              // 2024-02-29 16:00 UTC
      {-1, 19700101, 75959, 4},
  };
  // A zone far from UTC+8 makes any use of the machine's local time show up as a wrong hour or
  // date. tzset puts the change into effect.
  setenv("TZ", "America/New_York", 1);
  tzset();
  for (const auto& c : cases) {
    EXPECT_EQ(CstDate(c.t), c.date) << c.t;
    EXPECT_EQ(CstHms(c.t), c.hms) << c.t;
    EXPECT_EQ(CstFromTime(c.t).weekday, c.weekday) << c.t;
    EXPECT_EQ(TimeFromCstDateHms(c.date, c.hms), c.t) << c.t;
  }
  unsetenv("TZ");
  tzset();
}

TEST(MarketTime, DaysRoundTripAcrossCenturiesAndLeapDays) {
  // The range reaches about 2190 years to either side of 1970, so negative day numbers are covered
  // too.
  for (int64_t d = -800000; d < 800000; d += 997) {
    int y, m, dd;
    CivilFromDays(d, y, m, dd);
    EXPECT_EQ(DaysFromCivil(y, m, dd), d);
  }
  EXPECT_TRUE(IsValidDate(20000229));
  EXPECT_FALSE(IsValidDate(19000229));
  EXPECT_FALSE(IsValidDate(20230229));
  EXPECT_FALSE(IsValidDate(20231301));
  EXPECT_FALSE(IsValidDate(20230100));
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
}

// The date and the time are limited separately: 1969-12-31 becomes 1970-01-02 but keeps its 09:30,
// and hour 25 becomes 23:59:59.
TEST(MakeTimeClamped, ClampsDateAndTimeInChinaStandardTime) {
  EXPECT_EQ(MakeTimeClamped(19691231, 93000), TimeFromCst(1970, 1, 2, 9, 30, 0));
  EXPECT_EQ(MakeTimeClamped(20380119, 250000), TimeFromCst(2037, 12, 30, 23, 59, 59));
  EXPECT_EQ(MakeTimeClamped(20080315, 143000), TimeFromCst(2008, 3, 15, 14, 30, 0));
  // Days and months past their end carry over, as mktime does.
  EXPECT_EQ(MakeTimeClamped(20000231, 0), TimeFromCst(2000, 3, 2));
  // Month 13 of 2000 is January 2001, and its day 0 is the day before the first, 2000-12-31.
  EXPECT_EQ(MakeTimeClamped(20001300, 0), TimeFromCst(2000, 12, 31));
  EXPECT_EQ(MakeTimeClamped(0, 0), TimeFromCst(1970, 1, 2));
}

/*
 * Converts between epoch seconds and calendar fields at a fixed UTC+8 offset. Each conversion goes
 * through a day number counted from 1970-01-01: the date pair maps it to year, month and day, and
 * the time functions add the offset going to local time and subtract it coming back. The functions
 * share no state and can be called in any order.
 */
#include "market_time.h"

#include <cstdint>

namespace quill::mkt {

// Howard Hinnant's days_from_civil / civil_from_days.
int64_t DaysFromCivil(int y, int m, int d) {
  // January and February count as months 10 and 11 of the previous year, so a leap day falls at
  // the year's end. 2000-03-01 gives era 5, doy 0 and day 11017.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted first to get the floor: year -1
  // lands in era -1 with yoe 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = unsigned((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1);
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = int64_t(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = int(doy - (153 * mp + 2) / 5 + 1);
  month = int(mp < 10 ? mp + 3 : mp - 9);
  year = int(y + (month <= 2));
}

CivilTime CstFromTime(int64_t t) {
  int64_t local = t + kCstOffsetSeconds;
  // Rounds down for times before 1970: local -1 gives day -1 and second 86399, not a negative
  // clock time.
  int64_t days = local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
  int64_t secs = local - days * 86400;
  CivilTime c;
  CivilFromDays(days, c.year, c.month, c.day);
  c.hour = int(secs / 3600);
  c.minute = int(secs / 60 % 60);
  c.second = int(secs % 60);
  int64_t wd = (days + 4) % 7;  // 1970-01-01 was a Thursday
  c.weekday = int(wd < 0 ? wd + 7 : wd);
  return c;
}

int64_t TimeFromCst(int year, int month, int day, int hour, int minute, int second) {
  return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second -
         kCstOffsetSeconds;
}

int64_t TimeFromCst(const CivilTime& c) {
  return TimeFromCst(c.year, c.month, c.day, c.hour, c.minute, c.second);
}

int CstDate(int64_t t) {
  CivilTime c = CstFromTime(t);
  return c.year * 10000 + c.month * 100 + c.day;
}

int CstHms(int64_t t) {
  CivilTime c = CstFromTime(t);
  return c.hour * 10000 + c.minute * 100 + c.second;
}

int64_t TimeFromCstDateHms(int yyyymmdd, int hhmmss) {
  return TimeFromCst(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100, hhmmss / 10000,
                     hhmmss / 100 % 100, hhmmss % 100);
}

int32_t MakeTimeClamped(uint32_t yyyymmdd, uint32_t hhmmss) {
  yyyymmdd = yyyymmdd < 19700102 ? 19700102 : yyyymmdd > 20371230 ? 20371230 : yyyymmdd;
  hhmmss = hhmmss > 235959 ? 235959 : hhmmss;
  int year = int(yyyymmdd / 10000);
  const int month0 = int(yyyymmdd / 100 % 100) - 1;  // -1 .. 98
  const int day = int(yyyymmdd % 100);
  // Month 0 becomes December of the year before: 20240015 gives 2023-12-15.
  year += month0 < 0 ? -1 : month0 / 12;
  const int month = (month0 + 12) % 12 + 1;
  // Counting from the first of the month lets the day carry either way: 20240300 is 2024-02-29.
  const int64_t days = DaysFromCivil(year, month, 1) + day - 1;
  const int64_t secs = int64_t(hhmmss / 10000) * 3600 + int64_t(hhmmss / 100 % 100) * 60 + hhmmss % 100;
  // A month or day far out of range (20369999) can carry past 2038.
  const int64_t t = days * 86400 + secs - kCstOffsetSeconds;
  return t > INT32_MAX ? INT32_MAX : int32_t(t);
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The 0 for a bad month makes IsValidDate refuse every day in it.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(int yyyymmdd) {
  int y = yyyymmdd / 10000, m = yyyymmdd / 100 % 100, d = yyyymmdd % 100;
  return y >= 1 && d >= 1 && d <= DaysInMonth(y, m);
}

}  // namespace quill::mkt

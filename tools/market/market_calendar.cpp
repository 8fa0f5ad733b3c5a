/*
 * Tests each civil day of the supported years once, when Get is first called, and keeps the
 * trading ones as ascending yyyymmdd integers. The date lookups rest on one binary search over
 * that list, so its order must hold. The clock functions share no state and work through seconds
 * since midnight.
 */
#include "market_calendar.h"

#include <algorithm>
#include <vector>

#include "market_time.h"

namespace quill::market {

namespace {

constexpr int kFirstYear = 1990;
constexpr int kLastYear = 2037;

bool IsHoliday(int month, int day) {
  return (month == 1 && day == 1) || (month == 5 && day <= 3) || (month == 10 && day <= 7);
}

}  // namespace

bool IsTradingDay(int yyyymmdd) {
  if (!mkt::IsValidDate(yyyymmdd)) return false;
  const int y = yyyymmdd / 10000, m = yyyymmdd / 100 % 100, d = yyyymmdd % 100;
  if (y < kFirstYear || y > kLastYear) return false;
  const int64_t days = mkt::DaysFromCivil(y, m, d);
  const int64_t weekday = ((days + 4) % 7 + 7) % 7;  // 1970-01-01 was a Thursday
  return weekday != 0 && weekday != 6 && !IsHoliday(m, d);
}

TradingCalendar::TradingCalendar() {
  for (int64_t day = mkt::DaysFromCivil(kFirstYear, 1, 1); day <= mkt::DaysFromCivil(kLastYear, 12, 31); ++day) {
    int y, m, d;
    mkt::CivilFromDays(day, y, m, d);
    const int date = y * 10000 + m * 100 + d;
    if (IsTradingDay(date)) dates_.push_back(date);
  }
}

const TradingCalendar& TradingCalendar::Get() {
  static const TradingCalendar calendar;
  return calendar;
}

// Returning 0 past either end lets Next and Previous step off the list without their own bounds
// checks.
int TradingCalendar::DateAt(int index) const { return index >= 0 && index < Count() ? dates_[size_t(index)] : 0; }

int TradingCalendar::IndexOnOrBefore(int yyyymmdd) const {
  // The search finds the first later date, so one less is the latest not after the argument;
  // before the first date this gives -1, which Next turns into index 0.
  return int(std::upper_bound(dates_.begin(), dates_.end(), yyyymmdd) - dates_.begin()) - 1;
}

int TradingCalendar::IndexOf(int yyyymmdd) const {
  const int i = IndexOnOrBefore(yyyymmdd);
  return i >= 0 && dates_[size_t(i)] == yyyymmdd ? i : -1;
}

int TradingCalendar::Next(int yyyymmdd) const { return DateAt(IndexOnOrBefore(yyyymmdd) + 1); }

int TradingCalendar::Previous(int yyyymmdd) const {
  const int i = IndexOnOrBefore(yyyymmdd);
  // A trading date steps back one more: Friday 20240105 gives 20240104, while Saturday 20240106
  // gives 20240105.
  return DateAt(i >= 0 && dates_[size_t(i)] == yyyymmdd ? i - 1 : i);
}

int SecondsOfDay(int hhmmss) { return hhmmss / 10000 * 3600 + hhmmss / 100 % 100 * 60 + hhmmss % 100; }

int ClockOfSecondsOfDay(int s) { return s / 3600 * 10000 + s / 60 % 60 * 100 + s % 60; }

int SessionSecondOf(int hhmmss) {
  const int s = SecondsOfDay(hhmmss);
  constexpr int kOpen = 9 * 3600 + 30 * 60, kNoon = 11 * 3600 + 30 * 60, kAfternoon = 13 * 3600;
  if (s < kOpen) return -1;
  if (s <= kNoon) return s - kOpen;
  if (s <= kAfternoon) return kMorningSeconds;
  // 14:00:00 is 50400, giving 7200 + 50400 - 46800 = 10800.
  return std::min(kSessionSeconds, kMorningSeconds + s - kAfternoon);
}

int ClockOfSessionSecond(int second) {
  second = std::clamp(second, 0, kSessionSeconds);
  constexpr int kOpen = 9 * 3600 + 30 * 60, kAfternoon = 13 * 3600;
  // Second 7201 skips lunch and becomes 130001.
  return ClockOfSecondsOfDay(second <= kMorningSeconds ? kOpen + second : kAfternoon + second - kMorningSeconds);
}

}  // namespace quill::market

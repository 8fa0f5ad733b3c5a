/*
 * Converts between seconds-based times, China Standard Time fields and the stock-time forms, and
 * steps from one trading time to the next. Calendar arithmetic goes through the mkt helpers, while
 * the session rules rest on the constants below, with two sessions of equal length. The market
 * arguments are not used, so the same hours apply to every market. Trading days are taken to be
 * Monday to Friday; holidays are not considered.
 */
#include "sp_time.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "market_time.h"

using namespace quill;

namespace {

// Atomic, so the clock can be swapped while other threads ask for the time. Null stands for the
// system clock.
std::atomic<CSPTime::ClockSource> g_clock{nullptr};

int64_t SystemNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

constexpr int kMorningOpen = 9 * 3600 + 30 * 60;
constexpr int kMorningClose = 11 * 3600 + 30 * 60;
constexpr int kAfternoonOpen = 13 * 3600;
constexpr int kAfternoonClose = 15 * 3600;
// The afternoon has the same length, and the code relies on this wherever it uses twice this value
// as the whole day.
constexpr int kSessionSeconds = kMorningClose - kMorningOpen;  // 7200

// Times outside the sessions stick to the nearest reached value: 10:00 gives 1800, 12:00 gives
// 7200, 13:30 gives 7200 + 1800 = 9000, and times after 15:00 give 14400.
int TradeSecondOfDaySeconds(int s) {
  if (s <= kMorningOpen) return 0;
  if (s <= kMorningClose) return s - kMorningOpen;
  if (s <= kAfternoonOpen) return kSessionSeconds;
  if (s <= kAfternoonClose) return kSessionSeconds + (s - kAfternoonOpen);
  return 2 * kSessionSeconds;
}

int NextWeekday(int yyyymmdd, int steps) {
  int64_t days = mkt::DaysFromCivil(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100);
  while (steps > 0) {
    ++days;
    // Day 0 of the count is a Thursday, hence the 4. The remainder of a negative count is negative
    // in C++, so the next line lifts it into 0 to 6.
    int64_t wd = (days + 4) % 7;  // 0 Sunday
    if (wd < 0) wd += 7;
    // Weekend days pass without using up a step, so one step from a Friday lands on Monday.
    if (wd != 0 && wd != 6) --steps;
  }
  int y, m, d;
  mkt::CivilFromDays(days, y, m, d);
  return y * 10000 + m * 100 + d;
}

// Going through a day count carries over month and year ends: 20240228 plus 7 is 20240306.
int AddDays(int yyyymmdd, int n) {
  int64_t days = mkt::DaysFromCivil(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100) + n;
  int y, m, d;
  mkt::CivilFromDays(days, y, m, d);
  return y * 10000 + m * 100 + d;
}

bool ValidHhmm(int hhmm) { return hhmm >= 0 && hhmm / 100 < 24 && hhmm % 100 < 60; }

// Minutes of one bar of the minute K-line types 1 to 5.
int MinutesOfKType(int ktype) {
  switch (ktype) {
    case 1: return 1;
    case 2: return 5;
    case 3: return 15;
    case 4: return 30;
    case 5: return 60;
    // Zero tells GetStockTimeNext that the type is not a minute type and that the date is in day
    // form.
    default: return 0;
  }
}

}  // namespace

CSPTime::CSPTime(int year, int month, int day, int hour, int minute, int second)
    : t_(mkt::TimeFromCst(year, month, day, hour, minute, second)) {}

void CSPTime::SetClockSource(ClockSource source) { g_clock.store(source); }

CSPTime CSPTime::GetCurrentTime() {
  // The pointer is read once, so the test and the call use the same source even if it is replaced
  // in between.
  ClockSource c = g_clock.load();
  return CSPTime(c ? c() : SystemNow());
}

int CSPTime::GetYear() const { return mkt::CstFromTime(t_).year; }
int CSPTime::GetMonth() const { return mkt::CstFromTime(t_).month; }
int CSPTime::GetDay() const { return mkt::CstFromTime(t_).day; }
int CSPTime::GetHour() const { return mkt::CstFromTime(t_).hour; }
int CSPTime::GetMinute() const { return mkt::CstFromTime(t_).minute; }
int CSPTime::GetSecond() const { return mkt::CstFromTime(t_).second; }
int CSPTime::GetDayOfWeek() const { return mkt::CstFromTime(t_).weekday + 1; }

struct tm* CSPTime::GetLocalTm(struct tm* out) const {
  // Calls without an out-argument share this structure within a thread, so the next such call
  // overwrites the earlier result.
  static thread_local struct tm local;
  if (!out) out = &local;
  mkt::CivilTime c = mkt::CstFromTime(t_);
  *out = {};
  out->tm_year = c.year - 1900;
  out->tm_mon = c.month - 1;
  out->tm_mday = c.day;
  out->tm_hour = c.hour;
  out->tm_min = c.minute;
  out->tm_sec = c.second;
  out->tm_wday = c.weekday;
  // Counts from 0 on 1 January, so 1 February gives 31.
  out->tm_yday = int(mkt::DaysFromCivil(c.year, c.month, c.day) - mkt::DaysFromCivil(c.year, 1, 1));
  out->tm_isdst = 0;
  return out;
}

CSPString CSPTime::Format(const char* fmt) const {
  if (!fmt || !*fmt) return CSPString();
  struct tm tmv;
  GetLocalTm(&tmv);
  char buf[512];
  // strftime returns 0 when the text does not fit the buffer, and the result is then an empty
  // string.
  size_t n = std::strftime(buf, sizeof buf, fmt, &tmv);
  return CSPString(buf, int(n));
}

DWORD CSPTime::ToStockTimeDay() const { return DWORD(mkt::CstDate(t_)); }

DWORD CSPTime::ToStockTimeMin() const {
  mkt::CivilTime c = mkt::CstFromTime(t_);
  return sptime::PackMinute(c.year * 10000 + c.month * 100 + c.day, c.hour * 100 + c.minute);
}

DWORD CSPTime::ToStockTimeSecOrder(DWORD) const {
  mkt::CivilTime c = mkt::CstFromTime(t_);
  return DWORD(TradeSecondOfDaySeconds(c.hour * 3600 + c.minute * 60 + c.second));
}

BOOL CSPTime::FromStockTimeDay(DWORD date) {
  if (!mkt::IsValidDate(int(date)) || date < 19000101 || date > 29991231) return FALSE;
  t_ = mkt::TimeFromCstDateHms(int(date), 0);
  return TRUE;
}

BOOL CSPTime::FromStockTimeMin(DWORD packed, DWORD) {
  int date, hhmm;
  if (!sptime::SplitPackedMinute(packed, &date, &hhmm)) return FALSE;
  // Multiplying by 100 turns HHMM into HHMMSS with zero seconds.
  t_ = mkt::TimeFromCstDateHms(date, hhmm * 100);
  return TRUE;
}

BOOL CSPTime::FromStockTime(DWORD date, BOOL dayForm, DWORD market) {
  return dayForm ? FromStockTimeDay(date) : FromStockTimeMin(date, market);
}

BOOL CSPTime::FromStockTimeSecOrder(DWORD order, DWORD) {
  if (order > 2 * kSessionSeconds) return FALSE;
  // Order 7200 belongs to the morning and gives 11:30:00, not 13:00:00; 7201 gives 13:00:01. The
  // day of this time is kept and its clock time replaced.
  int secs = order <= DWORD(kSessionSeconds) ? kMorningOpen + int(order)
                                             : kAfternoonOpen + int(order) - kSessionSeconds;
  t_ = mkt::TimeFromCstDateHms(mkt::CstDate(t_), (secs / 3600) * 10000 + (secs / 60 % 60) * 100 + secs % 60);
  return TRUE;
}

DWORD CSPTime::GetTradeSecondsOfOneDay(DWORD) { return DWORD(2 * kSessionSeconds); }

double CSPTime::GetTimeTradeRatioOfOneDay(CSPTime day, CSPTime now) {
  const DWORD d = day.ToStockTimeDay(), n = now.ToStockTimeDay();
  const double whole = double(GetTradeSecondsOfOneDay());
  if (n > d) return 1.0;
  // A day still to come gets the one-minute share, 60 / 14400, and not zero. On the day itself
  // 10:00 gives 1800 / 14400 = 0.125.
  if (n < d) return 60.0 / whole;
  double s = double(now.ToStockTimeSecOrder());
  if (s < 60.0) s = 60.0;
  return s / whole;
}

// FALSE means either a weekend or an invalid date.
BOOL CSPTime::IsWeekday(DWORD yyyymmdd) {
  if (!mkt::IsValidDate(int(yyyymmdd))) return FALSE;
  int wd = mkt::CstFromTime(mkt::TimeFromCstDateHms(int(yyyymmdd), 120000)).weekday;
  return wd != 0 && wd != 6;
}

DWORD CSPTime::GetStockTimeNext(DWORD date, int ktype, DWORD) {
  const int step = MinutesOfKType(ktype);
  if (step > 0) {
    int day, hhmm;
    if (!sptime::SplitPackedMinute(date, &day, &hhmm)) return 0;
    int minute = (hhmm / 100) * 60 + hhmm % 100;
    // A time before the open counts as 09:30, so the result is the end of that day's first bar.
    if (minute < 9 * 60 + 30) minute = 9 * 60 + 30;
    // Trading minutes passed at the bar's end, then one bar on.
    int order = sptime::TradeMinuteOfHhmm(minute / 60 * 100 + minute % 60) + step;
    // The bar would end after the close, so it becomes the first bar of the next weekday: with
    // type 2, 14:58 gives 238 + 5 = 243 and leads to 09:35.
    if (minute >= 15 * 60 || order > 240) {
      day = NextWeekday(day, 1);
      order = step;
    }
    // Order 120 stays in the morning as 11:30. With type 2, 11:30 itself gives 120 + 5 = 125,
    // which is 13:05.
    int clock = order <= 120 ? 9 * 60 + 30 + order : 13 * 60 + (order - 120);
    return sptime::PackMinute(day, clock / 60 * 100 + clock % 60);
  }
  if (!mkt::IsValidDate(int(date))) return 0;
  const int d = int(date);
  switch (ktype) {
    case 7: return DWORD(AddDays(d, 7));
    case 8: {
      int y = d / 10000, m = d / 100 % 100 + 1, dd = d % 100;
      if (m > 12) {
        m = 1;
        ++y;
      }
      // The day is cut to the length of the new month, then moved off a weekend: 20240131 gives
      // 20240229, and 20240531 gives 20240630, a Sunday, so 20240701.
      dd = std::min(dd, mkt::DaysInMonth(y, m));
      int next = y * 10000 + m * 100 + dd;
      return DWORD(IsWeekday(DWORD(next)) ? next : NextWeekday(next, 1));
    }
    case 9: return DWORD(NextWeekday(d, 3));
    case 10: return DWORD(NextWeekday(d, 5));
    case 11: return DWORD(NextWeekday(d, 8));
    case 12: return DWORD(NextWeekday(d, 13));
    default: return DWORD(NextWeekday(d, 1));
  }
}

namespace sptime {

// 20240315 and 1005 give 34 * 100000000 + 3150000 + 1005 = 3403151005. The 32-bit result has room
// for years up to 2032.
DWORD PackMinute(int yyyymmdd, int hhmm) {
  int year = yyyymmdd / 10000;
  DWORD yearPart = year >= int(kPackedYearBase) ? DWORD(year) - kPackedYearBase : 0;
  return yearPart * 100000000u + DWORD(yyyymmdd % 10000) * 10000u + DWORD(hhmm);
}

BOOL SplitPackedMinute(DWORD packed, int* yyyymmdd, int* hhmm) {
  int year = int(packed / 100000000u) + int(kPackedYearBase);
  int mmdd = int(packed / 10000u % 10000u);
  int hm = int(packed % 10000u);
  int date = year * 10000 + mmdd;
  // The outputs are written after these checks, so a refused value leaves them unchanged.
  if (packed == 0 || !mkt::IsValidDate(date) || !ValidHhmm(hm)) return FALSE;
  if (yyyymmdd) *yyyymmdd = date;
  if (hhmm) *hhmm = hm;
  return TRUE;
}

// 11:30 and the break give 120, and 13:01 gives 121.
int TradeMinuteOfHhmm(int hhmm) {
  return TradeSecondOfDaySeconds((hhmm / 100) * 3600 + (hhmm % 100) * 60) / 60;
}

}  // namespace sptime

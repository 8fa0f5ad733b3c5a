// Calendar time of the markets (China Standard Time whatever the machine's
// zone) and the stock-time forms the series use: the day form YYYYMMDD,
// the packed minute form (year - 1990) * 100000000 + MMDD * 10000 + HHMM,
// and the trading-second order of a day (0 at 09:30, 14400 at 15:00, the
// midday break not counted). The current time comes from one replaceable
// clock so that time-of-day rules can be tested on a virtual clock.
#pragma once

#include <cstdint>
#include <ctime>

#include "sp_string.h"
#include "sp_types.h"
#include "stkbase_export.h"

class STKBASE_API CSPTimeSpan {
 public:
  CSPTimeSpan() = default;
  explicit CSPTimeSpan(int64_t seconds) : secs_(seconds) {}
  CSPTimeSpan(long days, int hours, int minutes, int seconds)
      : secs_(int64_t(days) * 86400 + hours * 3600 + minutes * 60 + seconds) {}
  int64_t GetTotalSeconds() const { return secs_; }
  int64_t GetDays() const { return secs_ / 86400; }
  int64_t GetTotalMinutes() const { return secs_ / 60; }
  int64_t GetTotalHours() const { return secs_ / 3600; }
  friend bool operator==(CSPTimeSpan a, CSPTimeSpan b) { return a.secs_ == b.secs_; }

 private:
  int64_t secs_ = 0;
};

class STKBASE_API CSPTime {
 public:
  using ClockSource = int64_t (*)();

  CSPTime() = default;
  CSPTime(int64_t t) : t_(t) {}
  // A China Standard Time date and time.
  CSPTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

  // The clock that GetCurrentTime reads; null restores the system clock.
  static void SetClockSource(ClockSource source);
  static CSPTime GetCurrentTime();
  // The market clock "now", the form the intraday charts compare with.
  static CSPTime GetTickCount() { return GetCurrentTime(); }

  int64_t GetTime() const { return t_; }
  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetDayOfWeek() const;  // 1 Sunday .. 7 Saturday

  // The broken-down China Standard Time (tm_wday 0 = Sunday). Without an
  // out-argument a per-thread structure is filled and returned.
  struct tm* GetLocalTm(struct tm* out = nullptr) const;
  // strftime on the China Standard Time of this time.
  CSPString Format(const char* fmt) const;

  DWORD ToStockTimeDay() const;
  DWORD ToStockTimeMin() const;
  DWORD ToStockTimeSecOrder(DWORD market = DWORD(-1)) const;
  // Each returns FALSE, leaving the time unchanged, when the value does not
  // name a valid date (and clock time).
  BOOL FromStockTimeDay(DWORD date);
  BOOL FromStockTimeMin(DWORD packed, DWORD market = DWORD(-1));
  BOOL FromStockTime(DWORD date, BOOL dayForm, DWORD market = DWORD(-1));
  // The calendar time of a trading-second order on this time's day.
  BOOL FromStockTimeSecOrder(DWORD order, DWORD market = DWORD(-1));

  static DWORD GetTradeSecondsOfOneDay(DWORD market = DWORD(-1));
  // The share of the trading day of `day` that has passed at `now`: 1 for
  // a day already over, at least one minute's share on the day itself, so
  // a caller may divide by it.
  static double GetTimeTradeRatioOfOneDay(CSPTime day, CSPTime now);
  // The next trading time after `date` in the form of the K-line type:
  // the next weekday for days, a week or a month on, or the end of the
  // next bar of a minute type (jumping over the midday break and the
  // night). 0 when date is not valid.
  static DWORD GetStockTimeNext(DWORD date, int ktype, DWORD market = DWORD(-1));
  static BOOL IsWeekday(DWORD yyyymmdd);

  CSPTime& operator+=(CSPTimeSpan s) {
    t_ += s.GetTotalSeconds();
    return *this;
  }
  CSPTime& operator-=(CSPTimeSpan s) {
    t_ -= s.GetTotalSeconds();
    return *this;
  }
  friend CSPTime operator+(CSPTime t, CSPTimeSpan s) { return CSPTime(t.t_ + s.GetTotalSeconds()); }
  friend CSPTime operator-(CSPTime t, CSPTimeSpan s) { return CSPTime(t.t_ - s.GetTotalSeconds()); }
  friend CSPTimeSpan operator-(CSPTime a, CSPTime b) { return CSPTimeSpan(a.t_ - b.t_); }
  friend bool operator==(CSPTime a, CSPTime b) { return a.t_ == b.t_; }
  friend bool operator!=(CSPTime a, CSPTime b) { return a.t_ != b.t_; }
  friend bool operator<(CSPTime a, CSPTime b) { return a.t_ < b.t_; }
  friend bool operator<=(CSPTime a, CSPTime b) { return a.t_ <= b.t_; }
  friend bool operator>(CSPTime a, CSPTime b) { return a.t_ > b.t_; }
  friend bool operator>=(CSPTime a, CSPTime b) { return a.t_ >= b.t_; }

 private:
  int64_t t_ = 0;
};

// Packed minute form helpers shared by the K-line code.
namespace sptime {
constexpr DWORD kPackedYearBase = 1990;
STKBASE_API DWORD PackMinute(int yyyymmdd, int hhmm);
// Splits a packed minute value; FALSE when it names no valid date and time.
STKBASE_API BOOL SplitPackedMinute(DWORD packed, int* yyyymmdd, int* hhmm);
// Trading minutes from 09:30 of an HHMM clock time (0..240), the midday
// break not counted.
STKBASE_API int TradeMinuteOfHhmm(int hhmm);
}  // namespace sptime

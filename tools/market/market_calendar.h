// The trading calendar and the trading clock of the synthetic market: which
// days trade, their order, and the mapping between clock times and the
// seconds of the four-hour session (09:30-11:30 and 13:00-15:00, China
// Standard Time).
#pragma once

#include <cstdint>
#include <vector>

namespace quill::market {

// Weekdays trade except 1 January, 1-3 May and 1-7 October. The calendar
// covers 1990 to 2037, the range of the records' calendar times.
bool IsTradingDay(int yyyymmdd);

class TradingCalendar {
 public:
  static const TradingCalendar& Get();

  int Count() const { return int(dates_.size()); }
  int DateAt(int index) const;  // 0 outside the calendar
  // Index of the latest trading day on or before the date; -1 before the
  // first.
  int IndexOnOrBefore(int yyyymmdd) const;
  // Index of the date itself; -1 when it does not trade.
  int IndexOf(int yyyymmdd) const;
  int Next(int yyyymmdd) const;      // the first trading day after the date
  int Previous(int yyyymmdd) const;  // the last trading day before it

 private:
  TradingCalendar();
  std::vector<int> dates_;
};

// Session seconds run from 0 (09:30:00) to 14400 (15:00:00); 7200 is both
// 11:30:00 and the lunch break up to 13:00:00.
constexpr int kSessionSeconds = 14400;
constexpr int kSessionMinutes = 240;
constexpr int kMorningSeconds = 7200;

// The session second of a clock time: -1 before 09:30:00 (nothing has
// traded), 7200 over lunch, 14400 after the close.
int SessionSecondOf(int hhmmss);
// The clock time of a session second (7200 is 11:30:00).
int ClockOfSessionSecond(int second);
// Seconds since midnight of a clock time, and back.
int SecondsOfDay(int hhmmss);
int ClockOfSecondsOfDay(int seconds);

}  // namespace quill::market

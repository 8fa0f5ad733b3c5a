/*
 * Turns loop milliseconds into market time by scaling the time since the last start and adding it
 * to the opening clock.
 */
#include "market_clock.h"

#include <algorithm>

#include "market_calendar.h"

namespace quill::quoteserver {

CMarketClock::CMarketClock(int startHhmmss, double speed, int64_t nowMs)
    : startSeconds_(market::SecondsOfDay(startHhmmss)), speed_(std::max(0.0, speed)), startMs_(nowMs) {}

void CMarketClock::Restart(int64_t nowMs) { startMs_ = nowMs; }

int CMarketClock::ClockAt(int64_t nowMs) const {
  const double elapsed = double(std::max<int64_t>(0, nowMs - startMs_)) / 1000.0 * speed_;
  // Capped while still a double, so a long run at high speed cannot overflow the int.
  const int seconds = int(std::min(86399.0, startSeconds_ + elapsed));
  return market::ClockOfSecondsOfDay(seconds);
}

int CMarketClock::SessionSecondAt(int64_t nowMs) const { return market::SessionSecondOf(ClockAt(nowMs)); }

}  // namespace quill::quoteserver

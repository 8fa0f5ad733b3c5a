// The server's time of day in the market: it starts at a given clock time
// when the server starts (and again at every day change) and runs at a
// given speed against the loop's monotonic milliseconds. Speed 0 holds the
// market still, which is what most tests want; speed 60 runs a market
// minute a second.
#pragma once

#include <cstdint>

namespace quill::quoteserver {

class CMarketClock {
 public:
  CMarketClock(int startHhmmss, double speed, int64_t nowMs);

  // Starts the day again at the start time.
  void Restart(int64_t nowMs);
  // HHMMSS, held at 23:59:59.
  int ClockAt(int64_t nowMs) const;
  // The session second (-1 before 09:30:00, 14400 from 15:00:00 on).
  int SessionSecondAt(int64_t nowMs) const;

 private:
  int startSeconds_;
  double speed_;
  int64_t startMs_;
};

}  // namespace quill::quoteserver

/*
 * Converts between HHMMSS clocks, seconds of the day and slider positions, and derives the play
 * timer from a speed. Steps are added in seconds and turned back into a clock, since HHMMSS
 * numbers do not add up across a minute.
 */
#include "replay_clock.h"

#include <algorithm>
#include <climits>

namespace replay {

unsigned ClockSeconds(unsigned clock) { return clock / 10000 * 3600 + clock / 100 % 100 * 60 + clock % 100; }

unsigned ClockOfSeconds(long long seconds) {
  seconds %= 86400;
  if (seconds < 0) seconds += 86400;
  const auto s = unsigned(seconds);
  return s / 3600 * 10000 + s / 60 % 60 * 100 + s % 60;
}

unsigned NextTime(unsigned& cursor, int step) {
  if (step < 0) {
    if (cursor <= kOpen) return kNoTime;
    if (cursor > kMorningClose && cursor <= kAfternoonOpen) cursor = kMorningClose;
    // Limited in seconds: a day's worth of step must not wrap the clock.
    const long long next = static_cast<long long>(ClockSeconds(cursor)) + step;
    return next <= ClockSeconds(kOpen) ? kOpen : ClockOfSeconds(next);
  }
  if (cursor == kClose) return kNoTime;
  // A forward step of 1 from 11:30:01 first moves the cursor to 13:00:00 and then answers
  // 13:00:01.
  if (cursor > kMorningClose && cursor < kAfternoonOpen)
    cursor = kAfternoonOpen;
  else if (cursor < kOpen)
    cursor = kOpen;
  const long long next = static_cast<long long>(ClockSeconds(cursor)) + step;
  return next >= ClockSeconds(kClose) ? kClose : ClockOfSeconds(next);
}

unsigned SliderClock(int position) {
  position = std::clamp(position, kSliderFirst, kSliderLast);
  // Position 1 gives second 34200 (09:30:00), 7201 gives 41400 (11:30:00), and 7202 gives 46801
  // (13:00:01).
  const int second = position - 1 <= 7200 ? position + 34199 : position + 39599;
  return ClockOfSeconds(second);
}

int SliderPosition(unsigned clock) {
  const int s = int(ClockSeconds(clock));
  if (s > 41400 && s < 46800) return 7201;
  const int position = s < 46800 ? s + 5400 - 39599 : s - 39599;
  return std::clamp(position, kSliderFirst, kSliderLast);
}

int TimerPeriod(int speed) {
  // A custom speed may be any integer: the period stays a positive int.
  if (speed < 1) return int(std::min<long long>((speed == 0 ? 1 : -static_cast<long long>(speed)) * 1000, INT_MAX));
  // Even speeds above 2 tick twice a second with half the step: 8 moves 4 seconds every 500 ms.
  if (speed <= 2 || speed % 2 != 0) return 1000;
  return 500;
}

int TimerStep(int speed) {
  const int step = std::max(speed, 1);
  return step > 2 && step % 2 == 0 ? step / 2 : step;
}

}  // namespace replay

// The replay's trading clock: the cursor is a clock time of the replayed
// day in HHMMSS form that runs 09:30:00 to 11:30:00 and 13:00:00 to
// 15:00:00 and jumps over the midday break; the slider of the dialog has one
// position a trading second (1 to 14401); the play timer's period and step
// follow the speed so that the replayed time runs at speed seconds per
// second. Pure functions, no windows.
#pragma once

namespace replay {

// What a move answers when the cursor cannot go on.
inline constexpr unsigned kNoTime = unsigned(-1);
// The cursor after every start: the first forward move merges the opening
// call auction from 09:15:00 on.
inline constexpr unsigned kStartCursor = 91500;
inline constexpr unsigned kOpen = 93000;
inline constexpr unsigned kMorningClose = 113000;
inline constexpr unsigned kAfternoonOpen = 130000;
inline constexpr unsigned kClose = 150000;
inline constexpr int kSliderFirst = 1;
inline constexpr int kSliderLast = 14401;

// Seconds of the day of an HHMMSS clock, and back (modulo a day).
unsigned ClockSeconds(unsigned clock);
unsigned ClockOfSeconds(long long seconds);

// The next cursor for a step of seconds (negative: back). The cursor is
// corrected in place first (into the session, out of the break) as the
// move then goes on from there; kNoTime when it cannot move (forward at
// 15:00:00, back at or before 09:30:00).
unsigned NextTime(unsigned& cursor, int step);

// The clock time of a slider position, and the position of a clock time
// (a time inside the break stands at 11:30:00; positions are clamped).
unsigned SliderClock(int position);
int SliderPosition(unsigned clock);

// The play timer: its period in milliseconds and the seconds each tick
// moves (speed < 1 is that many times slower).
int TimerPeriod(int speed);
int TimerStep(int speed);

}  // namespace replay

// The one source of time: tick count, timers and the market's local time.
// Tests install a VirtualClock and advance it; advancing runs the timers
// that fall due on the way, in order, each on its owner thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "market_time.h"
#include "win_types.h"
#include "winport_export.h"

namespace wp {

class WINPORT_API Clock {
 public:
  virtual ~Clock();
  // Milliseconds from an arbitrary origin, never going back.
  virtual uint64_t MonotonicMs() = 0;
  // Seconds since 1970-01-01 UTC.
  virtual int64_t UnixSeconds() = 0;
  virtual bool IsVirtual() const { return false; }
};

class WINPORT_API VirtualClock : public Clock {
 public:
  // Starts at startMs on the tick counter and at the given wall time
  // (by default a trading morning in Shanghai).
  explicit VirtualClock(uint64_t startMs = 1000,
                        int64_t startUnixSeconds = quill::mkt::TimeFromCst(2024, 1, 2, 9, 30, 0));
  uint64_t MonotonicMs() override;
  int64_t UnixSeconds() override;
  bool IsVirtual() const override { return true; }

  // Moves time forward by ms. Timers due on the way fire at their own
  // instants, earliest first; one owned by another thread runs there
  // while this call waits (serving messages sent to this thread).
  void Advance(uint64_t ms);
  void SetWallTime(int64_t unixSeconds);

 private:
  friend struct ClockAccess;
  std::atomic<uint64_t> nowMs_;
  std::atomic<int64_t> wallBaseSeconds_;
  uint64_t wallBaseMs_;
};

// Installs a clock; null restores the system clock. Timers armed before
// the change are rescheduled from the new clock's present.
WINPORT_API void SetClock(Clock* clock);
WINPORT_API Clock& CurrentClock();

// Installs a virtual clock for the life of the object (tests).
class WINPORT_API ScopedVirtualClock {
 public:
  ScopedVirtualClock();
  ~ScopedVirtualClock();
  VirtualClock& operator*() { return clock_; }
  VirtualClock* operator->() { return &clock_; }

 private:
  VirtualClock clock_;
};

// Local time of the market (China Standard Time) now, and its YYYYMMDD and
// HHMMSS numbers.
WINPORT_API quill::mkt::CivilTime MarketNow();
WINPORT_API int MarketDate();
WINPORT_API int MarketHms();

// Elapsed milliseconds between two tick counts, correct across the 32-bit
// wrap (about every 49.7 days).
constexpr DWORD TickDiff(DWORD later, DWORD earlier) { return later - earlier; }

}  // namespace wp

WINPORT_API DWORD GetTickCount();
WINPORT_API uint64_t GetTickCount64();
// Blocks the calling thread; messages sent to it meanwhile wait.
WINPORT_API void Sleep(DWORD ms);

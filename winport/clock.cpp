/*
 * Supplies the time behind tick counts and market dates from one replaceable clock. CurrentClock
 * returns the installed clock or, when none is set, the system one. A VirtualClock moves only when
 * Advance is called, which steps it through the timers due on the way.
 */
#include "clock.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "thread_state.h"

namespace wp {
namespace {

class SystemClock : public Clock {
 public:
  uint64_t MonotonicMs() override {
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }
  int64_t UnixSeconds() override {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
  }
};

// Allocated once and never destroyed, so it can still be used while static objects are being torn
// down.
SystemClock& System() {
  static auto* clock = new SystemClock;
  return *clock;
}

std::atomic<Clock*> g_clock{nullptr};

}  // namespace

Clock::~Clock() = default;

VirtualClock::VirtualClock(uint64_t startMs, int64_t startUnixSeconds)
    : nowMs_(startMs), wallBaseSeconds_(startUnixSeconds), wallBaseMs_(startMs) {}

uint64_t VirtualClock::MonotonicMs() { return nowMs_.load(); }

int64_t VirtualClock::UnixSeconds() {
  // Whole seconds since the base are added: with base 1000 ms and a present of 3500 ms, 2500 /
  // 1000 adds 2.
  return wallBaseSeconds_.load() + int64_t((nowMs_.load() - wallBaseMs_) / 1000);
}

void VirtualClock::SetWallTime(int64_t unixSeconds) {
  wallBaseMs_ = nowMs_.load();
  wallBaseSeconds_.store(unixSeconds);
}

void VirtualClock::Advance(uint64_t ms) {
  uint64_t target = nowMs_.load() + ms;
  detail::AdvanceVirtualTimers(target, [this](uint64_t t) {
    // The clock is set only forward, so a time already passed cannot turn it back.
    if (t > nowMs_.load()) nowMs_.store(t);
  });
  if (target > nowMs_.load()) nowMs_.store(target);
}

void SetClock(Clock* clock) {
  // The clock is stored first, so that rescheduling works from the new one. The pointer is not
  // owned and must outlive its installation.
  g_clock.store(clock);
  detail::RescheduleAllTimers();
}

Clock& CurrentClock() {
  Clock* c = g_clock.load();
  return c ? *c : System();
}

ScopedVirtualClock::ScopedVirtualClock() { SetClock(&clock_); }
// Uninstalls the clock before the clock_ member is destroyed.
ScopedVirtualClock::~ScopedVirtualClock() { SetClock(nullptr); }

quill::mkt::CivilTime MarketNow() { return quill::mkt::CstFromTime(CurrentClock().UnixSeconds()); }
int MarketDate() { return quill::mkt::CstDate(CurrentClock().UnixSeconds()); }
int MarketHms() { return quill::mkt::CstHms(CurrentClock().UnixSeconds()); }

}  // namespace wp

DWORD GetTickCount() { return DWORD(wp::CurrentClock().MonotonicMs()); }
uint64_t GetTickCount64() { return wp::CurrentClock().MonotonicMs(); }
// Waits in real time even while a virtual clock is installed.
void Sleep(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

/*
 * Keeps the timers of all threads in one list guarded by Lock() and runs each on the thread that
 * set it. On the real clock, ArmThreadTimer points a thread's single Qt timer at its earliest due
 * time; the timeout enters FireDueTimers, which hands due timers to FireOne one by one and arms
 * again. Under a virtual clock the Qt timers stay stopped and AdvanceVirtualTimers steps from one
 * due time to the next, sending the call to the owner when that is another thread. Callbacks run
 * with the lock released, so they may set or kill timers themselves.
 */
#include <QTimer>
#include <algorithm>
#include <vector>

#include "clock.h"
#include "thread_state.h"
#include "winport_log.h"

namespace wp::detail {
namespace {

// The original clamps shorter periods to this.
constexpr UINT kMinimumPeriodMs = 10;
// Ids the system chooses for timers without a window.
constexpr UINT_PTR kFirstSystemTimerId = 0x7FF0;

// Thread, hwnd and id together name a timer, so equal ids on two windows are separate timers. Due
// is in milliseconds of the current clock's monotonic time.
struct Timer {
  DWORD thread = 0;
  HWND hwnd = 0;
  UINT_PTR id = 0;
  UINT period = 0;
  TIMERPROC proc = nullptr;
  uint64_t due = 0;
  uint64_t serial = 0;  // keeps equal due times in the order they were armed
};

// Guarded by Lock(). A pointer into the vector holds only while the lock is held, since an
// insertion or removal can move the entries.
std::vector<Timer>& Timers() {
  static auto* timers = new std::vector<Timer>;
  return *timers;
}

uint64_t g_serial = 0;
UINT_PTR g_nextSystemId = kFirstSystemTimerId;

uint64_t Now() { return CurrentClock().MonotonicMs(); }

Timer* FindLocked(DWORD thread, HWND hwnd, UINT_PTR id) {
  for (auto& t : Timers())
    if (t.thread == thread && t.hwnd == hwnd && t.id == id) return &t;
  return nullptr;
}

// Runs one timer if it still exists and is due at firedAt. Owner thread.
void FireOne(DWORD thread, HWND hwnd, UINT_PTR id, uint64_t firedAt) {
  TIMERPROC proc;
  {
    std::lock_guard lock(Lock());
    Timer* t = FindLocked(thread, hwnd, id);
    // The timer was picked under an earlier lock, so by now it may have been killed or set again
    // with a later due time; in both cases it must not fire.
    if (!t || t->due > firedAt) return;
    // Counted from the firing time, so missed periods are not made up: period 10, due 100, handled
    // at 135 gives one firing and the next at 145. Done before the callback, which may kill or
    // replace the timer.
    t->due = firedAt + t->period;
    t->serial = ++g_serial;
    proc = t->proc;
  }
  if (proc) {
    proc(hwnd, WM_TIMER, id, GetTickCount());
  } else if (hwnd) {
    // A loop reading its own messages (a mouse drag's) sees the timer.
    if (Current()->peekDepth > 0) {
      PostTimerOnce(hwnd, id);
      return;
    }
    MSG m;
    m.hwnd = hwnd;
    m.message = WM_TIMER;
    m.wParam = id;
    DispatchMessage(&m);
  } else {
    PostThreadMessage(thread, WM_TIMER, id, 0);
  }
}

}  // namespace

void DropTimersOf(DWORD threadId, HWND hwnd) {
  auto& timers = Timers();
  timers.erase(std::remove_if(timers.begin(), timers.end(),
                              [&](const Timer& t) {
                                return t.thread == threadId && (hwnd == 0 || t.hwnd == hwnd);
                              }),
               timers.end());
}

void FireDueTimers(ThreadState& ts) {
  if (CurrentClock().IsVirtual()) return;
  for (;;) {
    uint64_t now = Now();
    Timer next;
    bool found = false;
    {
      std::lock_guard lock(Lock());
      for (auto& t : Timers()) {
        if (t.thread != ts.id || t.due > now) continue;
        if (!found || t.due < next.due || (t.due == next.due && t.serial < next.serial)) {
          // Copied, because the entry can move or vanish once the lock is released.
          next = t;
          found = true;
        }
      }
    }
    if (!found) break;
    FireOne(next.thread, next.hwnd, next.id, now);
  }
  ArmThreadTimer(ts);
}

// Takes Lock() itself, so the caller must not hold it.
void ArmThreadTimer(ThreadState& ts) {
  // A state torn down (or one handed out after that) keeps no Qt timer.
  if (ts.id != GetCurrentThreadId() || !ts.alive) return;
  uint64_t earliest = UINT64_MAX;
  {
    std::lock_guard lock(Lock());
    for (auto& t : Timers())
      if (t.thread == ts.id) earliest = std::min(earliest, t.due);
  }
  if (earliest == UINT64_MAX || CurrentClock().IsVirtual()) {
    if (ts.timer) ts.timer->stop();
    return;
  }
  if (!ts.timer) {
    ts.timer = new QTimer;
    ts.timer->setSingleShot(true);
    ts.timer->setTimerType(Qt::PreciseTimer);
    ThreadState* raw = &ts;
    QObject::connect(ts.timer, &QTimer::timeout, [raw] { FireDueTimers(*raw); });
  }
  uint64_t now = Now();
  // An overdue timer gets a delay of 0. A wait beyond the largest int is cut to it; that early
  // timeout finds nothing due and arms again for the rest.
  ts.timer->start(int(earliest > now ? std::min<uint64_t>(earliest - now, 0x7FFFFFFF) : 0));
}

void RescheduleAllTimers() {
  uint64_t now = Now();
  std::vector<DWORD> threads;
  {
    std::lock_guard lock(Lock());
    for (auto& t : Timers()) {
      // Each timer starts a whole period afresh, whatever was left of the old one.
      t.due = now + t.period;
      threads.push_back(t.thread);
    }
  }
  // Real timers are re-armed by their owners: wake them for a pass.
  std::sort(threads.begin(), threads.end());
  // Removes only neighbouring duplicates, hence the sort: 7, 3, 7 becomes 3, 7 and each thread is
  // handled once.
  threads.erase(std::unique(threads.begin(), threads.end()), threads.end());
  for (DWORD id : threads) {
    if (id == GetCurrentThreadId()) {
      ArmThreadTimer(*Current());
      continue;
    }
    std::lock_guard lock(Lock());
    if (auto ts = FindThread(id)) {
      ts->rearmTimers = true;
      WakeLocked(*ts);
    }
  }
}

bool AdvanceVirtualTimers(uint64_t targetMs, std::function<void(uint64_t)> setNow) {
  bool fired = false;
  for (;;) {
    Timer next;
    bool found = false;
    {
      std::lock_guard lock(Lock());
      for (auto& t : Timers()) {
        if (t.due > targetMs) continue;
        if (!found || t.due < next.due || (t.due == next.due && t.serial < next.serial)) {
          next = t;
          found = true;
        }
      }
    }
    if (!found) return fired;
    // Time stops at each due moment on the way: period 10, due 100 and target 125 fire at 100, 110
    // and 120, leaving 130 for a later call.
    setNow(next.due);
    uint64_t at = next.due;
    fired = true;
    if (next.thread == GetCurrentThreadId()) {
      FireOne(next.thread, next.hwnd, next.id, at);
      continue;
    }
    std::shared_ptr<ThreadState> owner;
    {
      std::lock_guard lock(Lock());
      owner = FindThread(next.thread);
    }
    auto item = std::make_shared<SentItem>();
    item->call = [next, at]() -> LRESULT {
      FireOne(next.thread, next.hwnd, next.id, at);
      return 0;
    };
    // With no owner to run it the timer would stay due and be picked again for ever, so it is
    // dropped.
    if (!owner || !SendAndWait(owner, item)) {
      std::lock_guard lock(Lock());
      DropTimersOf(next.thread, next.hwnd);
    }
  }
}

}  // namespace wp::detail

using namespace wp::detail;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  auto ts = Current();
  if (!ts->alive) return 0;  // after the thread's teardown nothing would fire it
  if (hwnd && !CMessageWindow::FromHandlePermanent(hwnd)) {
    qCWarning(lcMsg) << "SetTimer for window" << hwnd << "not owned by this thread refused";
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  UINT period = std::max(elapseMs, kMinimumPeriodMs);
  UINT_PTR result;
  {
    std::lock_guard lock(Lock());
    // The same hwnd and id replace the timer in place and restart its period. Zero for both skips
    // the search and makes a new timer.
    Timer* existing = hwnd || id ? FindLocked(ts->id, hwnd, id) : nullptr;
    if (!hwnd && !existing) {
      // The system picks the id of a timer without a window.
      do {
        // This also replaces a nonzero id that names no windowless timer of the thread: the first
        // SetTimer(0, 5, ...) returns 0x7FF0. The caller must keep the returned id for KillTimer.
        id = g_nextSystemId++;
        if (g_nextSystemId == 0) g_nextSystemId = kFirstSystemTimerId;
      } while (FindLocked(ts->id, 0, id));
    }
    Timer t;
    t.thread = ts->id;
    t.hwnd = hwnd;
    t.id = id;
    t.period = period;
    t.proc = proc;
    t.due = wp::CurrentClock().MonotonicMs() + period;
    t.serial = ++g_serial;
    if (existing) *existing = t;
    else Timers().push_back(t);
    result = hwnd ? (id ? id : 1) : id;
  }
  ArmThreadTimer(*ts);
  return result;
}

// Reaches only timers of the calling thread, and leaves a WM_TIMER that is already queued where it
// is.
BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  auto ts = Current();
  bool removed = false;
  {
    std::lock_guard lock(Lock());
    auto& timers = Timers();
    auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) {
      return t.thread == ts->id && t.hwnd == hwnd && t.id == id;
    });
    if (it != timers.end()) {
      timers.erase(it);
      removed = true;
    }
  }
  if (removed) ArmThreadTimer(*ts);
  return removed ? TRUE : FALSE;
}

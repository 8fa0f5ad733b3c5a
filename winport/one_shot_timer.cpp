#include "one_shot_timer.h"

#include <map>
#include <mutex>
#include <utility>

#include "thread_state.h"

namespace wp {
namespace {

// The running timers by owner thread and id: a windowless timer fires on
// the thread that set it. Never freed: a timer may stop from a destructor
// run after the thread's own objects went.
std::mutex& RunningLock() {
  static auto* mu = new std::mutex;
  return *mu;
}
std::map<std::pair<DWORD, UINT_PTR>, COneShotTimer*>& RunningTimers() {
  static auto* running = new std::map<std::pair<DWORD, UINT_PTR>, COneShotTimer*>;
  return *running;
}

}  // namespace

void COneShotTimer::Start(UINT ms, std::function<void()> due) {
  Stop();
  due_ = std::move(due);
  id_ = ::SetTimer(0, 0, ms, &COneShotTimer::Fire);
  if (!id_) return;
  thread_ = GetCurrentThreadId();
  std::lock_guard lock(RunningLock());
  RunningTimers()[{thread_, id_}] = this;
}

void COneShotTimer::Stop() {
  if (!id_) return;
  {
    std::lock_guard lock(RunningLock());
    RunningTimers().erase({thread_, id_});
  }
  // After the thread's queue was torn down its timers are gone with it; a
  // timer of another thread fires there, finds nobody and ends.
  if (thread_ == GetCurrentThreadId() && !detail::QueueTornDown()) ::KillTimer(0, id_);
  id_ = 0;
  due_ = nullptr;
}

void COneShotTimer::Fire(HWND, UINT, UINT_PTR id, DWORD) {
  COneShotTimer* timer = nullptr;
  {
    std::lock_guard lock(RunningLock());
    auto it = RunningTimers().find({GetCurrentThreadId(), id});
    if (it != RunningTimers().end()) timer = it->second;
  }
  if (!timer) {
    ::KillTimer(0, id);
    return;
  }
  // Taken out first: the callback may start the timer again or end its
  // owner.
  std::function<void()> due = std::move(timer->due_);
  timer->Stop();
  if (due) due();
}

}  // namespace wp

#include "one_shot_timer.h"

#include <map>

namespace wp {
namespace {

// The running timers of this thread by id: a windowless timer fires on the
// thread that set it. Never freed: a timer may stop from a destructor run
// after the thread's own objects went.
std::map<UINT_PTR, COneShotTimer*>& RunningTimers() {
  thread_local auto* running = new std::map<UINT_PTR, COneShotTimer*>;
  return *running;
}

}  // namespace

void COneShotTimer::Start(UINT ms, std::function<void()> due) {
  Stop();
  due_ = std::move(due);
  id_ = ::SetTimer(0, 0, ms, &COneShotTimer::Fire);
  if (id_) RunningTimers()[id_] = this;
}

void COneShotTimer::Stop() {
  if (!id_) return;
  ::KillTimer(0, id_);
  RunningTimers().erase(id_);
  id_ = 0;
  due_ = nullptr;
}

void COneShotTimer::Fire(HWND, UINT, UINT_PTR id, DWORD) {
  auto it = RunningTimers().find(id);
  if (it == RunningTimers().end()) {
    ::KillTimer(0, id);
    return;
  }
  COneShotTimer* timer = it->second;
  // Taken out first: the callback may start the timer again or end its
  // owner.
  std::function<void()> due = std::move(timer->due_);
  timer->Stop();
  if (due) due();
}

}  // namespace wp

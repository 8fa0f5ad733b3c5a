// A time-out of this thread: a callback once, after the given time on the
// program's clock (a virtual clock in tests), unless stopped first. It runs
// from the thread's message loop, as a window timer does.
#pragma once

#include <functional>

#include "messages.h"
#include "winport_export.h"

namespace wp {

class WINPORT_API COneShotTimer {
 public:
  COneShotTimer() = default;
  ~COneShotTimer() { Stop(); }
  COneShotTimer(const COneShotTimer&) = delete;
  COneShotTimer& operator=(const COneShotTimer&) = delete;

  // Starts again from now when already running.
  void Start(UINT ms, std::function<void()> due);
  void Stop();
  bool Running() const { return id_ != 0; }

 private:
  static void Fire(HWND, UINT, UINT_PTR id, DWORD);

  UINT_PTR id_ = 0;
  DWORD thread_ = 0;
  std::function<void()> due_;
};

}  // namespace wp

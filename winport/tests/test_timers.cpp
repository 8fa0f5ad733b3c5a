/*
 * Checks window timers, callback timers, the one-shot timer and the clock functions. Under a
 * ScopedVirtualClock time moves only through Advance, and timers that fall due fire during that
 * call, so instants can be compared exactly. The tests on the real clock only count ticks within a
 * time limit. g_log collects what the window and the callback see, and each test that uses it
 * clears it first.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "clock.h"
#include "messages.h"
#include "one_shot_timer.h"
#include "sync.h"
#include "win_thread.h"

namespace {

std::vector<std::string> g_log;

class TimerWindow : public CMessageWindow {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override {
    // The entry holds the timer's id and the tick at delivery, so one comparison covers order and
    // time.
    if (message == WM_TIMER) g_log.push_back("w" + std::to_string(wParam) + "@" + std::to_string(GetTickCount()));
    return 0;
  }
};

// Logs the tick it is handed instead of reading the clock, so the argument is checked as well.
void Callback(HWND, UINT message, UINT_PTR, DWORD tick) {
  if (message == WM_TIMER) g_log.push_back("cb@" + std::to_string(tick));
}

TEST(Timers, VirtualClockFiresDueTimersInOrderAtTheirInstants) {
  g_log.clear();
  wp::ScopedVirtualClock clock;
  TimerWindow w;
  w.CreateMessageWindow();
  DWORD start = GetTickCount();
  ASSERT_EQ(w.SetTimer(1, 1000), 1u);
  // The timer belongs to no window, so it is the returned id that KillTimer needs later.
  UINT_PTR id = SetTimer(0, 10001, 6000, &Callback);
  EXPECT_NE(id, 0u);
  clock->Advance(2500);
  std::vector<std::string> expected = {"w1@" + std::to_string(start + 1000), "w1@" + std::to_string(start + 2000)};
  EXPECT_EQ(g_log, expected);
  // At start + 6000 both are due: the one armed longer ago goes first.
  clock->Advance(3500);
  // Six window ticks in 6000 ms and one callback make 7. The callback was armed at start, the
  // window timer last at start + 5000.
  ASSERT_EQ(g_log.size(), 7u);
  EXPECT_EQ(g_log[5], "cb@" + std::to_string(start + 6000));
  EXPECT_EQ(g_log[6], "w1@" + std::to_string(start + 6000));
  EXPECT_EQ(GetTickCount(), start + 6000);
  EXPECT_TRUE(KillTimer(0, id));
  EXPECT_FALSE(KillTimer(0, id));
  w.DestroyWindow();  // its timers go with it
  g_log.clear();
  clock->Advance(5000);
  EXPECT_TRUE(g_log.empty());
}

TEST(Timers, SettingAWindowTimerAgainReplacesIt) {
  g_log.clear();
  wp::ScopedVirtualClock clock;
  TimerWindow w;
  w.CreateMessageWindow();
  w.SetTimer(7, 1000);
  clock->Advance(600);
  w.SetTimer(7, 1000);  // restarts the period
  // 1200 ms have passed in all but only 600 since the second SetTimer; another 400 complete the
  // period.
  clock->Advance(600);
  EXPECT_TRUE(g_log.empty());
  clock->Advance(400);
  EXPECT_EQ(g_log.size(), 1u);
  EXPECT_EQ(SetTimer(12345, 1, 100, nullptr), 0u);  // not a window of ours
}

TEST(Timers, AWorkersTimerRunsOnTheWorkerWhenTheClockAdvances) {
  wp::ScopedVirtualClock clock;
  // Static, so that the lambda can use them without a capture and still convert to a plain
  // function pointer; atomic, because the worker writes and the test reads.
  static std::atomic<int> ticks{0};
  static std::atomic<DWORD> where{0};
  class Worker : public CWinThread {
   public:
    CEvent armed{FALSE, TRUE};
    BOOL InitInstance() override {
      SetTimer(0, 0, 1000, [](HWND, UINT, UINT_PTR, DWORD) {
        ++ticks;
        where = GetCurrentThreadId();
      });
      armed.SetEvent();
      return TRUE;
    }
  } worker;
  // worker is a local object, so the thread must not delete it when it ends.
  worker.m_bAutoDelete = FALSE;
  ASSERT_TRUE(worker.CreateThread());
  // armed is set after SetTimer. Without this wait the clock could advance before the timer
  // exists, and ticks would be missed.
  ASSERT_TRUE(worker.armed.Lock(5000));
  // The counters are read straight afterwards, so Advance may return only when the worker has run
  // the ticks due at 1000, 2000 and 3000.
  clock->Advance(3000);
  EXPECT_EQ(ticks.load(), 3);
  EXPECT_EQ(where.load(), worker.m_nThreadID);
  EXPECT_TRUE(worker.StopAndJoin(5000));
}

// A loop that reads only its own messages while a timer falls due again
// and again finds one WM_TIMER waiting afterwards, not one per period: a
// clock that ticked through a long wait ticks once when the wait is over.
TEST(Timers, ATimerDueManyTimesDuringALoopOfItsOwnLeavesOneMessage) {
  TimerWindow w;
  w.CreateMessageWindow();
  ASSERT_EQ(w.SetTimer(3, 10), 3u);
  const DWORD start = GetTickCount();
  // The filter lets only WM_USER through, so WM_TIMER stays unread for about 30 periods of 10 ms.
  MSG m;
  while (GetTickCount() - start < 300) PeekMessage(&m, w.m_hWnd, WM_USER, WM_USER, PM_REMOVE);
  int timers = 0;
  while (PeekMessage(&m, w.m_hWnd, WM_TIMER, WM_TIMER, PM_REMOVE)) ++timers;
  EXPECT_EQ(timers, 1);
  w.DestroyWindow();
}

TEST(Timers, AOneShotTimerFiresOnceUnlessStoppedOrStartedAgain) {
  wp::ScopedVirtualClock clock;
  std::vector<DWORD> fired;
  wp::COneShotTimer timer;
  const DWORD start = GetTickCount();
  timer.Start(3000, [&] { fired.push_back(GetTickCount() - start); });
  clock->Advance(2000);
  // Started again: the time counts from now.
  timer.Start(3000, [&] { fired.push_back(GetTickCount() - start); });
  clock->Advance(10000);
  // 2000 ms before the restart and 3000 after it make 5000; the first start leaves no tick behind.
  EXPECT_EQ(fired, std::vector<DWORD>{5000});
  EXPECT_FALSE(timer.Running());
  timer.Start(1000, [&] { fired.push_back(0); });
  timer.Stop();
  {
    // Leaving the block destroys a running timer, which has to cancel it.
    wp::COneShotTimer gone;
    gone.Start(1000, [&] { fired.push_back(0); });
  }
  clock->Advance(5000);
  EXPECT_EQ(fired.size(), 1u) << "neither the stopped timer nor the destroyed one fired";
}

TEST(Timers, RealClockTimerFiresFromTheMessageLoop) {
  g_log.clear();
  UINT_PTR id = SetTimer(0, 0, 20, &Callback);
  DWORD start = GetTickCount();
  // The loop goes on while the condition holds; the 5000 ms bound ends the test if the timer does
  // not fire.
  wp::RunModalLoop([&] { return g_log.size() < 2 && GetTickCount() - start < 5000; });
  KillTimer(0, id);
  EXPECT_EQ(g_log.size(), 2u);
}

TEST(Clock, TickDifferencesSurviveTheWrap) {
  // The later tick comes first. From 0xFFFFFFF0 it is 16 ticks to the wrap at 0 and 5 more, 21 in
  // all.
  EXPECT_EQ(wp::TickDiff(5, 0xFFFFFFF0u), 21u);
  EXPECT_EQ(wp::TickDiff(7000, 1000), 6000u);
}

TEST(Clock, MarketTimeIsChinaStandardTimeOfTheInstalledClock) {
  wp::ScopedVirtualClock clock;
  clock->SetWallTime(quill::mkt::TimeFromCst(2024, 3, 15, 14, 59, 58));
  EXPECT_EQ(wp::MarketDate(), 20240315);
  EXPECT_EQ(wp::MarketHms(), 145958);
  // Three seconds carry 14:59:58 across the minute and the hour to 15:00:01.
  clock->Advance(3000);
  EXPECT_EQ(wp::MarketHms(), 150001);
  EXPECT_EQ(wp::MarketNow().weekday, 5);
}

}  // namespace

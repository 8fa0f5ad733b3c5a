/*
 * Drives ReconnectMachine with made-up clock ticks and checks when it asks for a reconnect, when
 * it asks for the connect dialog and when the pane shows offline. RunDown feeds it ticks with a
 * service down and, once a dialog was asked for, reports it as visible from the next tick on. The
 * machine keeps its state between calls, so the order of ticks within a test matters. No real time
 * passes, as the tick count is set by hand.
 */
#include <gtest/gtest.h>

#include "clock_timer.h"

namespace {

// dialogOpenedAtTick stays -1 while no dialog is asked for. A later request would overwrite an
// earlier one, so a 12 after 40 ticks also means that none followed.
struct TickRun {
  int reconnects = 0;
  int dialogOpenedAtTick = -1;
  std::vector<int> reconnectTicks;
};

// Ticks a machine once a second with the services down from the start.
TickRun RunDown(ReconnectMachine& m, int ticks, DWORD start = 0, DWORD stepMs = 1000) {
  TickRun r;
  for (int i = 0; i < ticks; ++i) {
    ClockTick t;
    t.anyServiceDown = true;
    t.connectDialogVisible = r.dialogOpenedAtTick >= 0;
    t.tickCount = start + DWORD(i) * stepMs;
    ClockActions a = m.OnClockTick(t);
    if (a.openConnectDialog) r.dialogOpenedAtTick = i;
    if (a.reconnect) r.reconnectTicks.push_back(i);
  }
  return r;
}

TEST(ClockTimer, AServiceThatStaysDownIsRetriedEveryTickThenEverySixSeconds) {
  ReconnectMachine m;
  TickRun r = RunDown(m, 40);
  // Tick 0 finds the service down (state 1); ticks 1..12 of state 1 each
  // try, the twelfth opens the dialog.
  EXPECT_EQ(r.dialogOpenedAtTick, 12);
  std::vector<int> expected;
  for (int i = 1; i <= 12; ++i) expected.push_back(i);
  // Then a try on the first tick more than 6000 ms after the last.
  for (int i = 19; i < 40; i += 7) expected.push_back(i);
  // With tick 12 at 12000 ms, tick 18 is exactly 6000 ms later and still too early; the tries come
  // at 19, 26 and 33.
  EXPECT_EQ(r.reconnectTicks, expected);
  EXPECT_EQ(m.state, RECONNECT_PROMPTED);
}

TEST(ClockTimer, TheWaitAfterThePromptSurvivesTheTickCountWrapping) {
  ReconnectMachine m;
  // Tick 12 falls 500 ms before the largest DWORD and tick 13 wraps to 499. Tick 19 reads 6499,
  // which is 7000 ms after tick 12 only in unsigned subtraction.
  TickRun r = RunDown(m, 20, 0xFFFFFFFFu - 12500);
  EXPECT_EQ(r.reconnectTicks.back(), 19);
}

TEST(ClockTimer, ThePaneShowsOfflineOnlyWhenItShould) {
  ReconnectMachine m;
  ClockTick up;
  EXPECT_FALSE(m.OnClockTick(up).showOffline);
  ClockTick down;
  down.anyServiceDown = true;
  EXPECT_FALSE(m.OnClockTick(down).showOffline) << "state 0, dialog hidden: the time";
  EXPECT_EQ(m.state, RECONNECT_RETRYING);
  EXPECT_FALSE(m.OnClockTick(down).showOffline) << "state 1, dialog hidden: the time";
  down.connectDialogVisible = true;
  EXPECT_TRUE(m.OnClockTick(down).showOffline);
  m.state = RECONNECT_PROMPTED;
  down.connectDialogVisible = false;
  EXPECT_TRUE(m.OnClockTick(down).showOffline) << "state 2 shows offline while down";
  EXPECT_FALSE(m.OnClockTick(up).showOffline);
  EXPECT_EQ(m.state, RECONNECT_IDLE) << "all up again";
}

TEST(ClockTimer, ServerNoticeAndUserDisconnectTryNothing) {
  for (int state : {RECONNECT_USER_OFF, RECONNECT_SERVER_NOTICE}) {
    ReconnectMachine m;
    m.state = state;
    TickRun r = RunDown(m, 30);
    EXPECT_TRUE(r.reconnectTicks.empty()) << state;
    EXPECT_EQ(r.dialogOpenedAtTick, -1);
    EXPECT_EQ(m.state, state);
    ClockTick down;
    down.anyServiceDown = true;
    EXPECT_TRUE(m.OnClockTick(down).showOffline);
  }
}

TEST(ClockTimer, OfflineOnlyShowsTheState) {
  ReconnectMachine m;
  ClockTick t;
  t.offline = true;
  t.anyServiceDown = true;
  for (int i = 0; i < 20; ++i) {
    ClockActions a = m.OnClockTick(t);
    EXPECT_TRUE(a.showOffline);
    EXPECT_FALSE(a.reconnect);
    EXPECT_FALSE(a.openConnectDialog);
  }
  EXPECT_EQ(m.state, RECONNECT_IDLE);
}

TEST(ClockTimer, BeforeTheSignOnNothingCountsAsLostAndTheClockRuns) {
  ReconnectMachine m;
  ClockTick t;
  t.signedOn = false;
  t.anyServiceDown = true;
  for (int i = 0; i < 30; ++i) {
    t.tickCount = DWORD(i) * 1000;
    ClockActions a = m.OnClockTick(t);
    EXPECT_FALSE(a.showOffline) << i;
    EXPECT_FALSE(a.reconnect) << i;
    EXPECT_FALSE(a.openConnectDialog) << i;
  }
  EXPECT_EQ(m.state, RECONNECT_IDLE);
  // Signed on, a service still down is noticed at the first tick and the
  // count starts there.
  TickRun r = RunDown(m, 14);
  EXPECT_EQ(r.dialogOpenedAtTick, 12);
}

TEST(ClockTimer, AServiceBackInStateOneReturnsToIdleAndCountsAfresh) {
  ReconnectMachine m;
  // One tick that notices and five tries. If these outlived the single good tick, the dialog would
  // open at tick 7, not 12.
  RunDown(m, 6);
  ClockTick up;
  m.OnClockTick(up);
  EXPECT_EQ(m.state, RECONNECT_IDLE);
  TickRun r = RunDown(m, 14);
  EXPECT_EQ(r.dialogOpenedAtTick, 12);
}

}  // namespace

// The main frame's one-second clock: which text its clock pane shows and
// when a lost quote service is connected again.
//
//   0 idle     -- a service down -->  1 retrying (a try every tick)
//   1 retrying -- 12th tick down  -->  2 prompted (connect dialog; a try
//                                         once more than 6000 ms passed)
//   1, 2       -- all up again    -->  0
//   3 (the user disconnected) and 4 (the server's error notice) are entered
//   from outside and try nothing. Before the sign-on the clock only shows
//   the time.
#pragma once

#include "win_types.h"

enum ReconnectState {
  RECONNECT_IDLE = 0,
  RECONNECT_RETRYING = 1,
  RECONNECT_PROMPTED = 2,
  RECONNECT_USER_OFF = 3,
  RECONNECT_SERVER_NOTICE = 4,
};

struct ClockTick {
  bool offline = false;               // the profile's offline flag
  // The profile's signed-on flag: before a sign-on no service is expected,
  // so nothing counts as lost and nothing is tried.
  bool signedOn = true;
  bool connectDialogVisible = false;  // the connect dialog exists and shows
  bool anyServiceDown = false;
  DWORD tickCount = 0;                // GetTickCount at this tick
};

struct ClockActions {
  bool showOffline = false;        // the pane shows "脱机" instead of the time
  bool openConnectDialog = false;  // before the reconnect of this tick
  bool reconnect = false;
};

// The state that lives between ticks: the profile's reconnect state and
// the frame's tick counter and time of its last attempt.
struct ReconnectMachine {
  int state = RECONNECT_IDLE;
  int tickCounter = 0;
  DWORD lastAttempt = 0;

  ClockActions OnClockTick(const ClockTick& tick);
};

constexpr DWORD kReconnectRetryMs = 6000;
// Ticks in state 1 before the connect dialog opens (it opens on the
// twelfth).
constexpr int kTicksBeforePrompt = 10;

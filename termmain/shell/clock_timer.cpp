/*
 * Turns one tick into the actions its caller is to carry out, changing only the machine's own
 * state; the offline and not-signed-on exits leave that state and the counter as they were.
 */
#include "clock_timer.h"

#include "clock.h"

ClockActions ReconnectMachine::OnClockTick(const ClockTick& tick) {
  ClockActions a;
  if (tick.offline) {
    a.showOffline = tick.anyServiceDown;
    return a;
  }
  if (!tick.signedOn) return a;
  const bool down = tick.anyServiceDown;
  switch (state) {
    case RECONNECT_IDLE:
      a.showOffline = tick.connectDialogVisible && down;
      if (down) {
        state = RECONNECT_RETRYING;
        tickCounter = 0;
      }
      break;
    case RECONNECT_RETRYING:
      a.showOffline = tick.connectDialogVisible && down;
      if (!down) {
        state = RECONNECT_IDLE;
        break;
      }
      // The test uses the counter's value before the increment: the first retrying tick compares
      // 0, the twelfth compares 11 > 10 and prompts. That tick still asks for a reconnect too.
      if (tickCounter++ > kTicksBeforePrompt) {
        state = RECONNECT_PROMPTED;
        lastAttempt = tick.tickCount;
        a.openConnectDialog = true;
      }
      a.reconnect = true;
      break;
    case RECONNECT_PROMPTED:
      a.showOffline = down;
      if (!down) {
        state = RECONNECT_IDLE;
      } else if (wp::TickDiff(tick.tickCount, lastAttempt) > kReconnectRetryMs) {
        lastAttempt = tick.tickCount;
        a.reconnect = true;
      }
      break;
    case RECONNECT_USER_OFF:
    case RECONNECT_SERVER_NOTICE:
      a.showOffline = down;
      break;
    default:
      break;
  }
  return a;
}

// The replay dialog's saved state as a view record may hold it. An
// accepted record gives a code of at most ten characters and saves again
// to the 63 bytes it reads back as; a refused one leaves the state as it
// was.
#include <cstddef>
#include <cstdint>

#include "replay_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReplayState state;
  state.speed = 77;
  state.code = "SHHQ600000";
  if (!LoadReplayState(data, int(size), &state)) {
    if (state.speed != 77 || state.code != "SHHQ600000") __builtin_trap();
    return 0;
  }
  if (state.code.size() > 10) __builtin_trap();
  uint8_t saved[kReplayStateSize];
  if (SaveReplayState(state, saved, sizeof saved) != kReplayStateSize) __builtin_trap();
  ReplayState again;
  if (!LoadReplayState(saved, sizeof saved, &again)) __builtin_trap();
  if (again.speedButton != state.speedButton || again.speed != state.speed || again.cursor != state.cursor ||
      again.playing != state.playing || again.start != state.start || again.end != state.end ||
      again.date != state.date || again.code != state.code)
    __builtin_trap();
  return 0;
}

/*
 * Converts the replay dialog's state to tagged records and back; loading decodes into a copy, so
 * the caller's state changes only after the whole walk succeeds.
 */
#include "replay_state.h"

#include <algorithm>
#include <cstring>

#include "byte_io.h"
#include "tlv.h"

using quill::LoadU32LE;
using quill::StoreU32LE;

int SaveReplayState(const ReplayState& s, uint8_t* buffer, int size) {
  if (!buffer || size < kReplayStateSize) return -1;
  // The position sets the tag: index 0 is written as 255 and index 6 as 249, so reordering this
  // list would change the saved format.
  const uint32_t values[7] = {s.speedButton, uint32_t(s.speed), s.cursor, s.playing, s.start, s.end, s.date};
  int at = 0;
  for (int i = 0; i < 7; ++i) {
    uint8_t v[4];
    StoreU32LE(v, values[i]);
    if (!TlvPut(buffer, uint8_t(255 - i), 4, v, size, &at)) return -1;
  }
  char code[11] = {};
  // At most 10 of the 11 bytes are filled, which keeps a closing zero; a 12-character code loses
  // its last two.
  std::memcpy(code, s.code.data(), std::min<size_t>(s.code.size(), 10));
  if (!TlvPut(buffer, 248, sizeof code, code, size, &at)) return -1;
  return at;
}

bool LoadReplayState(const uint8_t* data, int size, ReplayState* state) {
  if ((!data && size > 0) || size < 0 || !state) return false;
  // Starting from the caller's values lets a field whose tag is absent keep its present value.
  ReplayState read = *state;
  const bool whole = TlvWalk(data, size, [&](uint8_t tag, const uint8_t* payload, int length) {
    if (tag == 248) {
      if (length != 11) return false;
      read.code.assign(reinterpret_cast<const char*>(payload), strnlen(reinterpret_cast<const char*>(payload), 10));
      return true;
    }
    if (tag < 249) return true;
    if (length != 4) return false;
    const uint32_t v = LoadU32LE(payload);
    switch (tag) {
      case 255: read.speedButton = v; break;
      case 254: read.speed = int32_t(v); break;
      case 253: read.cursor = v; break;
      case 252: read.playing = v; break;
      case 251: read.start = v; break;
      case 250: read.end = v; break;
      default: read.date = v; break;
    }
    return true;
  });
  if (!whole) return false;
  *state = std::move(read);
  return true;
}

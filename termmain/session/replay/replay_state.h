// The replay dialog's saved state: a run of eight tag-length records,
// always 63 bytes.
//
//   offset  tag  length  payload
//        0  255       4  u32 selected speed button id
//        7  254       4  i32 speed
//       14  253       4  u32 cursor (HHMMSS)
//       21  252       4  u32 playing flag
//       28  251       4  u32 start of the play interval (HHMMSS)
//       35  250       4  u32 end of the play interval (HHMMSS)
//       42  249       4  u32 replay date YYYYMMDD
//       49  248      11  stock code, at most 10 characters, zero-padded
//
// Pure code: it builds alone for the fuzz target.
#pragma once

#include <cstdint>
#include <string>

struct ReplayState {
  uint32_t speedButton = 0;
  int32_t speed = 1;
  uint32_t cursor = 0;
  uint32_t playing = 0;
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t date = 0;
  std::string code;
};

inline constexpr int kReplayStateSize = 63;

// Bytes written (63), or -1 when the buffer is smaller.
int SaveReplayState(const ReplayState& state, uint8_t* buffer, int size);
// Reads a record into *state; other tags are skipped. False, leaving
// *state as it was, when a header or a payload runs past the end or one
// of the eight tags has a length not its own.
bool LoadReplayState(const uint8_t* data, int size, ReplayState* state);

// The items of the pool tools' view records: fixed 4-byte values (a
// float ratio, an integer) and nested children, written and read with the
// tag-length records of common/tlv.h. Records come from the chat program:
// every read stays inside the record.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>

#include "tlv.h"

inline bool PutInt32Item(uint8_t* buffer, int size, int* pos, uint8_t tag, int32_t v) {
  return TlvPut(buffer, tag, 4, &v, size, pos);
}
inline bool PutFloatItem(uint8_t* buffer, int size, int* pos, uint8_t tag, float v) {
  return TlvPut(buffer, tag, 4, &v, size, pos);
}
inline bool GetInt32Item(const uint8_t* data, int length, int* pos, uint8_t tag, int32_t* out) {
  return TlvGet(data, tag, 4, out, length, pos);
}
// A stored ratio must lie in 0..1.
inline bool GetRatioItem(const uint8_t* data, int length, int* pos, uint8_t tag, float* out) {
  float v;
  if (!TlvGet(data, tag, 4, &v, length, pos) || !(v >= 0.0f && v <= 1.0f)) return false;
  *out = v;
  return true;
}

// A child's state after a 3-byte head; false when it does not fit, the
// child answers -1 or more than the 16-bit length holds.
bool PutChildState(uint8_t* buffer, int size, int* pos, uint8_t tag, const std::function<int(uint8_t*, int)>& write);
// Calls visit(tag, value, length) for each item from pos to the end;
// false for an item running past the end or a refusing visit.
bool WalkChildStates(const uint8_t* data, int length, int pos,
                     const std::function<bool(uint8_t, const uint8_t*, int)>& visit);

/*
 * Writes and walks the nested child items of a view record, each a tag byte, a 16-bit length and
 * the child's own bytes.
 */
#include "tool_state.h"

bool PutChildState(uint8_t* buffer, int size, int* pos, uint8_t tag, const std::function<int(uint8_t*, int)>& write) {
  if (!buffer || size - *pos < 3) return false;
  uint8_t* head = buffer + *pos;
  const int room = size - *pos - 3;
  const int n = write(head + 3, room);
  if (n < 0 || n > 0xFFFF || n > room) return false;
  head[0] = tag;
  // The low byte goes first: 300 is stored as 0x2C, 0x01.
  head[1] = uint8_t(n & 0xFF);
  head[2] = uint8_t(n >> 8);
  *pos += 3 + n;
  return true;
}

bool WalkChildStates(const uint8_t* data, int length, int pos,
                     const std::function<bool(uint8_t, const uint8_t*, int)>& visit) {
  if (!data || pos > length) return false;
  return TlvWalk(data + pos, length - pos, visit);
}

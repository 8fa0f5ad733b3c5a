/*
 * Walks and builds a flat run of tag-length records in a caller's buffer. Each step takes the
 * position, checks the room that is left and moves the position on only when it succeeds. Floats
 * travel as the bits of a 32-bit integer, so they share the integer's path.
 */
#include "state_records.h"

#include <cstring>

#include "byte_io.h"

using namespace quill;

int NextStateRecord(const uint8_t* buffer, int size, int* position, StateRecord* out) {
  const int p = *position;
  if (!buffer || p >= size) return 0;
  if (size - p < 3) return -1;
  const int length = LoadU16LE(buffer + p + 1);
  // With size 10 and a record at 3, four bytes of data just fit; a length of 5 gives -1.
  if (length > size - p - 3) return -1;
  out->tag = buffer[p];
  out->data = buffer + p + 3;
  out->length = length;
  *position = p + 3 + length;
  return 1;
}

bool PutStateInt(uint8_t* buffer, int size, int* position, uint8_t tag, int32_t value) {
  const int p = *position;
  // Seven bytes: tag, two of length, four of value.
  if (!buffer || p < 0 || size - p < 7) return false;
  buffer[p] = tag;
  StoreU16LE(buffer + p + 1, 4);
  StoreU32LE(buffer + p + 3, uint32_t(value));
  *position = p + 7;
  return true;
}

bool PutStateFloat(uint8_t* buffer, int size, int* position, uint8_t tag, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return PutStateInt(buffer, size, position, tag, int32_t(bits));
}

bool StateInt(const StateRecord& r, int32_t* value) {
  if (r.length != 4 || !r.data) return false;
  *value = int32_t(LoadU32LE(r.data));
  return true;
}

bool StateFloat(const StateRecord& r, float* value) {
  int32_t bits;
  if (!StateInt(r, &bits)) return false;
  std::memcpy(value, &bits, 4);
  return true;
}

bool BeginStateRecord(uint8_t* buffer, int size, int* position, uint8_t tag, int* header) {
  const int p = *position;
  if (!buffer || p < 0 || size - p < 3) return false;
  buffer[p] = tag;
  // The length stays 0 until FinishStateRecord is given the header's position.
  StoreU16LE(buffer + p + 1, 0);
  *header = p;
  *position = p + 3;
  return true;
}

bool FinishStateRecord(uint8_t* buffer, int header, int length) {
  if (length < 0 || length > 0xFFFF) return false;
  StoreU16LE(buffer + header + 1, uint16_t(length));
  return true;
}

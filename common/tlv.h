// Tag-length records: a 1-byte tag, a 16-bit little-endian payload length,
// the payload. States, parameters, the replay request and the chat link
// are flat sequences of these; a payload may itself hold records.
//
//   +-----+--------+-----------------+
//   | tag | len u16| payload (len)   |
//   +-----+--------+-----------------+
//
// Each function advances *position past what it wrote or read and returns
// false on a short buffer or a mismatch. Lengths are taken wide so that a
// payload too long for the 16-bit field is refused, never wrapped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "grow_array.h"

bool TlvPut(uint8_t* buffer, uint8_t tag, size_t length, const void* value, int bufferSize,
            int* position);
bool TlvGet(const uint8_t* buffer, uint8_t tag, size_t length, void* value, int dataSize,
            int* position);

// Walks the records of data[0, size) in order, calling visit(tag, payload,
// length) for each; false as soon as a header or a payload would run past
// the end or visit answers false, true at the end.
template <class Visit>
bool TlvWalk(const uint8_t* data, int size, Visit&& visit) {
  int at = 0;
  while (at < size) {
    if (size - at < 3) return false;
    const int length = data[at + 1] | (data[at + 2] << 8);
    if (length > size - at - 3) return false;
    if (!visit(data[at], data + at + 3, length)) return false;
    at += 3 + length;
  }
  return true;
}

// Array records carry n 4-byte values (length 4 * n). A writer refuses an
// array whose payload would not fit the 16-bit length.
bool TlvPutArray(uint8_t* buffer, uint8_t tag, const quill::CGrowArray<uint32_t>& values,
                 int bufferSize, int* position);
bool TlvPutArray(uint8_t* buffer, uint8_t tag, const quill::CGrowArray<float>& values,
                 int bufferSize, int* position);
bool TlvGetArray(const uint8_t* buffer, uint8_t tag, quill::CGrowArray<uint32_t>& values,
                 int dataSize, int* position);
bool TlvGetArray(const uint8_t* buffer, uint8_t tag, quill::CGrowArray<float>& values,
                 int dataSize, int* position);

// The default state of a panel that keeps none of its own; derived panels
// override what they need and write their state with the functions above.
class CSavedStateBase {
 public:
  virtual ~CSavedStateBase();
  virtual uint8_t* SaveState(int* size);
  virtual void LoadState(const uint8_t* data, int size);
  virtual int StateOperation1(int a, int b);
  virtual int StateOperation2(int a, int b);
};

/*
 * Writes and reads tag-length records at a position the caller holds, and gives the saved-state
 * base its empty defaults. Writers and readers go the same way: check that the head fits, handle
 * tag and length, step past the head, then check and copy the payload. Because the position moves
 * in two steps, a payload that does not fit leaves it 3 bytes further on, so a caller that wants
 * to try again must keep the start itself. The array overloads share two templates that store each
 * 4-byte value in little-endian order.
 */
#include "tlv.h"

#include <cstring>

#include "byte_io.h"

namespace {

constexpr int kHead = 3;
constexpr int kMaxPayload = 0xffff;

// Compares width with the room left instead of adding it to position, since that sum could
// overflow an int. The earlier tests keep the subtraction from going negative. With size 8,
// position 5 and width 3 fit; position 6 and width 3 do not.
bool FitsAt(int position, int width, int size) {
  return position >= 0 && width >= 0 && position <= size && width <= size - position;
}

template <class T>
bool PutArray(uint8_t* buffer, uint8_t tag, const quill::CGrowArray<T>& values, int bufferSize,
              int* position) {
  static_assert(sizeof(T) == 4);
  const int n = values.GetSize();
  // The limit is 65535 / 4 = 16383 values. Testing n before multiplying also keeps 4 * n from
  // overflowing.
  if (n > kMaxPayload / 4) return false;  // the length would not fit its 16 bits
  if (!FitsAt(*position, kHead, bufferSize)) return false;
  const int length = 4 * n;
  buffer[*position] = tag;
  quill::StoreU16LE(buffer + *position + 1, uint16_t(length));
  *position += kHead;
  // The head is already in the buffer at this point and stays there on failure.
  if (!FitsAt(*position, length, bufferSize)) return false;
  for (int i = 0; i < n; ++i) {
    uint32_t bits;
    T v = values[i];
    // Copies the bit pattern, so a float is stored exactly and not converted to an integer.
    std::memcpy(&bits, &v, 4);
    quill::StoreU32LE(buffer + *position + 4 * i, bits);
  }
  *position += length;
  return true;
}

template <class T>
bool GetArray(const uint8_t* buffer, uint8_t tag, quill::CGrowArray<T>& values, int dataSize,
              int* position) {
  if (!FitsAt(*position, kHead, dataSize) || buffer[*position] != tag) return false;
  const int length = quill::LoadU16LE(buffer + *position + 1);
  *position += kHead;
  // Tested before SetSize, so a record cut short leaves the caller's array as it was.
  if (!FitsAt(*position, length, dataSize)) return false;
  const int n = length / 4;
  values.SetSize(n);
  for (int i = 0; i < n; ++i) {
    uint32_t bits = quill::LoadU32LE(buffer + *position + 4 * i);
    T v;
    std::memcpy(&v, &bits, 4);
    values[i] = v;
  }
  *position += length;  // a remainder of 1 to 3 bytes is skipped
  return true;
}

}  // namespace

bool TlvPut(uint8_t* buffer, uint8_t tag, size_t length, const void* value, int bufferSize,
            int* position) {
  if (length > size_t(kMaxPayload)) return false;  // the length would not fit its 16 bits
  if (!FitsAt(*position, kHead, bufferSize)) return false;
  buffer[*position] = tag;
  quill::StoreU16LE(buffer + *position + 1, uint16_t(length));
  *position += kHead;
  if (!FitsAt(*position, int(length), bufferSize)) return false;
  // The bytes go out as they lie in memory, so the byte order of a multi-byte value is the
  // caller's concern here. A zero length skips the copy, which lets value be null.
  if (length) std::memcpy(buffer + *position, value, length);
  *position += int(length);
  return true;
}

bool TlvGet(const uint8_t* buffer, uint8_t tag, size_t length, void* value, int dataSize,
            int* position) {
  // The order matters: the head must be known to fit before its tag and length are read. The
  // stored length must equal the requested one, so value is never filled only in part.
  if (length > size_t(kMaxPayload) || !FitsAt(*position, kHead, dataSize) || buffer[*position] != tag ||
      quill::LoadU16LE(buffer + *position + 1) != length)
    return false;
  *position += kHead;
  if (!FitsAt(*position, int(length), dataSize)) return false;
  if (length) std::memcpy(value, buffer + *position, length);
  *position += int(length);
  return true;
}

bool TlvPutArray(uint8_t* buffer, uint8_t tag, const quill::CGrowArray<uint32_t>& values,
                 int bufferSize, int* position) {
  return PutArray(buffer, tag, values, bufferSize, position);
}
bool TlvPutArray(uint8_t* buffer, uint8_t tag, const quill::CGrowArray<float>& values,
                 int bufferSize, int* position) {
  return PutArray(buffer, tag, values, bufferSize, position);
}
bool TlvGetArray(const uint8_t* buffer, uint8_t tag, quill::CGrowArray<uint32_t>& values,
                 int dataSize, int* position) {
  return GetArray(buffer, tag, values, dataSize, position);
}
bool TlvGetArray(const uint8_t* buffer, uint8_t tag, quill::CGrowArray<float>& values,
                 int dataSize, int* position) {
  return GetArray(buffer, tag, values, dataSize, position);
}

CSavedStateBase::~CSavedStateBase() = default;

uint8_t* CSavedStateBase::SaveState(int* size) {
  if (size) *size = 0;
  return nullptr;
}
void CSavedStateBase::LoadState(const uint8_t*, int) {}
int CSavedStateBase::StateOperation1(int, int) { return 0; }
int CSavedStateBase::StateOperation2(int, int) { return 0; }

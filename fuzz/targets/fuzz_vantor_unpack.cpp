// Bodies of any bytes unpacked by UnpackLzo and by each method of
// DecodeBody: no write beyond the capacity, and a success yields exactly
// the stated length.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "byte_io.h"
#include "vantor_packing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  uint8_t method = data[0] & 3;
  // The stated length from the next two bytes, kept small.
  int64_t length = int64_t(quill::LoadU16LE(data + 1)) * 4;
  const uint8_t* body = data + 3;
  size_t n = size - 3;
  std::vector<uint8_t> out;
  if (quill::vantor::DecodeBodyTo(method, body, int64_t(n), length, out) && int64_t(out.size()) != length)
    __builtin_trap();
  std::vector<uint8_t> room(size_t(length) + 1);
  size_t got = 0;
  if (quill::vantor::UnpackLzo(body, n, room.data(), room.size(), &got) && got > room.size()) __builtin_trap();
  return 0;
}

// Arbitrary bytes as a length-prefixed LZO block; the first byte picks the
// capacity. The destination is exactly that large, so a write past it is
// caught, and a success must have produced the announced length.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "byte_io.h"
#include "lzo_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const uint32_t capacities[] = {0, 1, 300, 4096, 65536};
  const uint32_t capacity = capacities[data[0] % 5];
  std::vector<uint8_t> out(capacity);
  uint32_t produced = 0;
  const bool ok = LzoBlockDecompress(data + 1, uint32_t(size - 1), out.data(), capacity, &produced);
  if (produced > capacity) __builtin_trap();
  if (ok && (size < 6 || produced != quill::LoadU32LE(data + 1))) __builtin_trap();
  return 0;
}

// Arbitrary bytes as a gzip member; the first byte picks the capacity. The
// destination is exactly that large, so a write past it is caught.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gzip_member.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int capacities[] = {0, 1, 64, 4096, 65536};
  int capacity = capacities[data[0] % 5];
  std::vector<uint8_t> out(static_cast<size_t>(capacity));
  int len = capacity;
  int rc = GzipDecompress(data + 1, int(size - 1), out.data(), &len);
  if (rc == 0 && (len < 0 || len > capacity)) __builtin_trap();
  return 0;
}

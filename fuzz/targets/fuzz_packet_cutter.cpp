// An arbitrary server stream through the packet cutter, in reads whose sizes
// the first byte chooses. Every packet handed out must lie inside what was
// received and state its own length.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "packet_cutter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t step = size_t(data[0]) * 67 + 1;
  ++data;
  --size;
  quill::link::CPacketCutter cutter;
  size_t pos = 0, handed = 0;
  while (pos < size) {
    size_t n = size - pos < step ? size - pos : step;
    if (n > quill::link::CPacketCutter::kReadChunk) n = quill::link::CPacketCutter::kReadChunk;
    std::memcpy(cutter.BeginRead(), data + pos, n);
    cutter.EndRead(n);
    pos += n;
    auto r = cutter.Cut([&](const uint8_t* p, size_t len) {
      size_t header = p[0] < 33 ? 2 : 10;
      if (len < header || len > quill::kMaxPacketLength) __builtin_trap();
      handed += len;
      return true;
    });
    if (!r.ok) break;
    if (handed + cutter.Pending() != pos) __builtin_trap();
  }
  return 0;
}

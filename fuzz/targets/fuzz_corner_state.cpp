// The corner page's state record from arbitrary bytes. A record that reads
// must write back into one that reads to the same page code.
#include <cstddef>
#include <cstdint>

#include "corner_page_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  int code = -1;
  if (!DecodeCornerPageState(data, int(size), &code)) return 0;
  if (code < 0 || code > 0xFFFF) __builtin_trap();
  uint8_t out[kCornerStateSize];
  if (EncodeCornerPageState(code, out, int(sizeof out)) != kCornerStateSize) __builtin_trap();
  int again = -1;
  if (!DecodeCornerPageState(out, int(sizeof out), &again) || again != code) __builtin_trap();
  return 0;
}

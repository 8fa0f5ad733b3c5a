// The walk over the intraday windows' state records from arbitrary bytes:
// every record it gives lies inside the buffer, the walk ends, and a
// value is read only from a record of its size. Nested records (the chart
// records inside the view's) are walked the same way.
#include <cstddef>
#include <cstdint>

#include "state_records.h"

namespace {

void Walk(const uint8_t* data, int size, int depth) {
  int p = 0, steps = 0;
  StateRecord r;
  for (int got; (got = NextStateRecord(data, size, &p, &r)) != 0;) {
    if (got < 0) return;
    if (r.data < data + 3 || r.data + r.length > data + size || p > size) __builtin_trap();
    if (++steps > size) __builtin_trap();
    int32_t v = 0;
    if (StateInt(r, &v) != (r.length == 4)) __builtin_trap();
    if (depth < 4) Walk(r.data, r.length, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  Walk(data, int(size), 0);
  return 0;
}

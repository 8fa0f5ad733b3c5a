// An indicator's block of the chart state from arbitrary bytes, read as
// the value blocks (1 and 4 values) and the series blocks (1 and 2
// series) are. What reads must write back to the same bytes' meaning.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "indicator_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 200000) return 0;
  const int n = int(size);
  for (int count : {0, 1, 4}) {
    int values[4] = {};
    if (!LoadIndicatorValues(data, n, values, count)) continue;
    uint8_t out[64];
    const int written = SaveIndicatorValues(out, sizeof out, values, count);
    int again[4] = {};
    if (written <= 0 || !LoadIndicatorValues(out, written, again, count)) __builtin_trap();
    for (int i = 0; i < count; ++i)
      if (again[i] != values[i]) __builtin_trap();
  }
  std::vector<float> a, b;
  if (LoadIndicatorSeries(data, n, {&a})) {
    std::vector<uint8_t> out(size + 16);
    const int written = SaveIndicatorSeries(out.data(), int(out.size()), {&a});
    std::vector<float> again;
    if (written <= 0 || !LoadIndicatorSeries(out.data(), written, {&again}) || again.size() != a.size())
      __builtin_trap();
  }
  if (LoadIndicatorSeries(data, n, {&a, &b}) && a.size() + b.size() > size) __builtin_trap();
  return 0;
}

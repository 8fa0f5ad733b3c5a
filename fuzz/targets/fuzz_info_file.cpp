// An information file of 信息决策 as it may lie on disk, read with both
// record sizes, with and without the date filter. An accepted file gives at
// most the whole records it holds, each code ending within its field and,
// filtered, each date in range; a refused one appends nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "info_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const size_t recordSize : {kInfoYearRecordSize, kInfoQuarterRecordSize}) {
    for (const bool filter : {false, true}) {
      const int32_t from = 20240101, to = filter && size % 2 ? -1 : 20241231;
      std::vector<InfoFileRecord> out;
      const bool ok = ParseInfoFile(data, size, recordSize, filter, from, to, out);
      if (!ok) {
        if (!out.empty()) __builtin_trap();
        continue;
      }
      if (size < kInfoFileHeaderSize || out.size() > (size - kInfoFileHeaderSize) / recordSize) __builtin_trap();
      for (const InfoFileRecord& r : out) {
        if (strnlen(r.code, sizeof r.code) > 10) __builtin_trap();
        if (filter && (r.date < from || (to != -1 && r.date > to))) __builtin_trap();
      }
    }
  }
  return 0;
}

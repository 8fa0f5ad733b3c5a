// An information-mine index file as it may lie on disk, read as the chart's
// index reads it. An accepted file gives the records it counts, newest
// first, with texts that end within their fields; a refused one leaves the
// records as they were.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "mine_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* file = size ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : nullptr;
  std::vector<MineRecord> records(1);
  records[0].m_dwId = 77;
  const bool ok = ReadMineIndex(file, records);
  if (file) std::fclose(file);
  if (!ok) {
    if (records.size() != 1 || records[0].m_dwId != 77) __builtin_trap();
    return 0;
  }
  const size_t count = size_t(data[14]) | size_t(data[15]) << 8;
  if (records.size() != count || size < kMineIndexHeaderSize + count * kMineRecordSize) __builtin_trap();
  for (size_t i = 0; i < records.size(); ++i) {
    if (strnlen(records[i].m_szTitle, sizeof records[i].m_szTitle) > kMineTitleSize) __builtin_trap();
    if (strnlen(records[i].m_szFileName, sizeof records[i].m_szFileName) > kMineFileNameSize) __builtin_trap();
    if (i && (records[i - 1].m_dwDate < records[i].m_dwDate ||
              (records[i - 1].m_dwDate == records[i].m_dwDate && records[i - 1].m_dwSortKey < records[i].m_dwSortKey)))
      __builtin_trap();
  }
  return 0;
}

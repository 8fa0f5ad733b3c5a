// The information files of 信息决策 as they lie on disk: the magic, the
// record count at byte 12 and the records from byte 32, each with the
// market code text at 0 (NUL-terminated, at most 10 characters read) and
// the date yyyymmdd at 16. Files come from outside: the count is bounded by
// the whole records the file holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t kInfoFileMagic = 0x0132DB19;
constexpr size_t kInfoFileHeaderSize = 32;
constexpr size_t kInfoYearRecordSize = 136;
constexpr size_t kInfoQuarterRecordSize = 1188;

// What the tool reads of a file record.
struct InfoFileRecord {
  char code[12] = {};
  int32_t date = 0;
};

// Appends the file's records (only those dated from..to, to -1 without an
// upper end, when filter is set); false when it is not an information file.
bool ParseInfoFile(const uint8_t* bytes, size_t size, size_t recordSize, bool filter, int32_t from, int32_t to,
                   std::vector<InfoFileRecord>& out);

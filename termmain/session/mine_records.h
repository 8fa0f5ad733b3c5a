// The information-mine index file: the items (news, announcements) of one
// stock, each with its date and time, its title and where its body text
// lies. Little-endian:
//
//   index file:   0 not used (14) | 14 u16 record count | 16 records
//   record (317): 0 u32 item id | 4 u32 date YYYYMMDD | 8 u32 second sort key
//                 12 not used (12) | 24 u32 time HHMMSS | 28 title (201)
//                 229 body file name (80), relative to the mine folder
//                 309 u32 body offset | 313 u32 body length (0: not fetched)
//
// Texts are code page 936, zero-terminated when shorter than their field.
// Pure C++, so that the fuzz target builds it alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

constexpr size_t kMineIndexHeaderSize = 16;
constexpr size_t kMineRecordSize = 317;
constexpr size_t kMineTitleSize = 201;
constexpr size_t kMineFileNameSize = 80;

// One item as the charts and the item list read it. The texts keep one byte
// more than their fields, so they end with a zero even when the file's do not.
struct MineRecord {
  uint32_t m_dwId = 0;
  uint32_t m_dwDate = 0;
  uint32_t m_dwSortKey = 0;
  uint32_t m_dwTime = 0;
  char m_szTitle[kMineTitleSize + 1] = {};
  char m_szFileName[kMineFileNameSize + 1] = {};
  uint32_t m_dwBodyOffset = 0;
  uint32_t m_dwBodyLength = 0;
};

// A record's 317 bytes, each way.
MineRecord DecodeMineRecord(const uint8_t* bytes);
void EncodeMineRecord(const MineRecord& record, uint8_t* bytes);

// Reads an index from the file's position: its header and the records it
// counts (bytes after them are not read). False, leaving out as it was, for
// a header shorter than 16 bytes, a count of 0, fewer record bytes than the
// count says, or no memory for them. The records come sorted newest first:
// by date, then by the second key, both descending.
bool ReadMineIndex(std::FILE* file, std::vector<MineRecord>& out);
// An index file's bytes: the header with the count (at most 65535 records,
// the rest left out) and the records in their order.
std::vector<uint8_t> EncodeMineIndex(const std::vector<MineRecord>& records);

// Static-data items and packets as the quote servers make them, for the
// tests of the store, the cache file and the receiver.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "byte_io.h"
#include "static_data.h"

inline uint32_t Market(const char* text) {
  return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
         uint32_t(uint8_t(text[3])) << 24;
}

// A security of the type-6 list: StkID, market, code and name (936 bytes).
struct SecurityRow {
  uint32_t stkId;
  const char* market;
  std::string code;
  std::string name;
};

inline std::vector<uint8_t> SecurityRecords(const std::vector<SecurityRow>& rows) {
  std::vector<uint8_t> out(rows.size() * kSecurityRecordSize, 0);
  for (size_t i = 0; i < rows.size(); ++i) {
    uint8_t* r = out.data() + i * kSecurityRecordSize;
    quill::StoreU32LE(r, rows[i].stkId);
    quill::StoreU32LE(r + 4, Market(rows[i].market));
    std::memcpy(r + 8, rows[i].code.data(), std::min<size_t>(rows[i].code.size(), 12));
    std::memcpy(r + 21, rows[i].name.data(), std::min<size_t>(rows[i].name.size(), 26));
  }
  return out;
}

// Records of u32 words, as types 5, 10 and 11 carry them.
inline std::vector<uint8_t> WordRecords(const std::vector<std::vector<uint32_t>>& rows, size_t recordSize) {
  std::vector<uint8_t> out(rows.size() * recordSize, 0);
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t w = 0; w < rows[i].size(); ++w) quill::StoreU32LE(out.data() + i * recordSize + 4 * w, rows[i][w]);
  return out;
}

inline std::vector<uint8_t> Item(const char* market, uint8_t type, const std::vector<uint8_t>& records,
                                 size_t recordSize, uint8_t version = 1) {
  uint8_t v[kStaticVersionSize] = {};
  v[0] = version;
  const uint32_t n = recordSize ? uint32_t(records.size() / recordSize) : 0;
  return MakeStaticItem({Market(market), type}, v, EncodeStaticPayload(records.data(), recordSize, n), n);
}

// A 'K' packet of items; compressedLength stands for the length field of
// a packet that arrived compressed (0: the packet's own length).
inline std::vector<uint8_t> Packet(const std::vector<std::vector<uint8_t>>& items, uint32_t compressedLength = 0) {
  std::vector<uint8_t> out(kStaticPacketHeadSize, 0);
  for (const auto& i : items) out.insert(out.end(), i.begin(), i.end());
  out[0] = 'K';
  quill::StoreU32LE(out.data() + 2, compressedLength ? compressedLength : uint32_t(out.size()));
  quill::StoreU32LE(out.data() + 6, uint32_t(out.size()));
  quill::StoreU32LE(out.data() + 10, uint32_t(items.size()));
  return out;
}

// The 23-byte list entry that names an item as it stands.
inline std::vector<uint8_t> ListEntry(const std::vector<uint8_t>& item) {
  return std::vector<uint8_t>(item.begin(), item.begin() + kStaticListEntrySize);
}

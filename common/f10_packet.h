// The layouts of F10 company information: the kind-5 packet that carries a
// stock's text and index blocks, the index of its sections (also the .f10
// cache file), and the record a client sends to ask for them. The service
// builds them, the terminal reads them; both go through these helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quill::f10 {

// F10Packet (little-endian, unaligned):
//
//    0  8  not read by the view ("RVPK" and the kind, 5, in memory)
//    8  u32 total length: the whole packet; 45 = no data
//   12  u8  method of both blocks: 0 stored, 1 LZO block, 2 gzip member
//   13  u16 provider
//   15  2   not read
//   17  11  stock key, NUL-terminated
//   28  u32 text raw length      32  u32 text packed length
//   36  1   not read
//   37  u32 index raw length     41  u32 index packed length (0: no index)
//   45  the packed text, then the packed index
constexpr size_t kPacketPrefixSize = 8;
constexpr size_t kPacketHeaderSize = 45;
constexpr size_t kKeyFieldSize = 11;

struct PacketHeader {
  uint32_t totalLength = 0;
  uint8_t method = 0;
  uint16_t provider = 0;
  std::string key;             // up to its NUL, or the whole field
  bool keyTerminated = false;  // a NUL inside the field
  uint32_t textRaw = 0, textPacked = 0;
  uint32_t indexRaw = 0, indexPacked = 0;
};

// The header of the packet's first size bytes; false below 45.
bool ReadPacketHeader(const uint8_t* packet, size_t size, PacketHeader* out);
// A whole packet: the prefix (kind 5 behind "RVPK"), the header with the
// total length of what is built, then the blocks as given.
std::vector<uint8_t> BuildPacket(uint8_t method, uint16_t provider, std::string_view key, uint32_t textRaw,
                                 std::string_view packedText, uint32_t indexRaw, std::string_view packedIndex);
// The answer without data: the 45-byte header with provider and key.
std::vector<uint8_t> BuildNoDataPacket(uint16_t provider, std::string_view key);

// F10IndexFile:
//
//    0  10  not read        10  u16 section count     12  4 not read
//   16 + 256 i: entry of section i
//        0  11  not read
//       11  144 title, code page 936, NUL-terminated
//      155  u32 offset of the section's text in the text block
//      159  u32 its length in bytes
//      163  93  not read
constexpr size_t kIndexHeaderSize = 16;
constexpr size_t kIndexEntrySize = 256;
constexpr size_t kTitleFieldSize = 144;

struct IndexEntry {
  std::string title;  // code page 936, up to its NUL or the field's end
  uint32_t offset = 0;
  uint32_t length = 0;
};

struct IndexFile {
  uint16_t statedCount = 0;
  // The entries the bytes hold, at most the stated count.
  std::vector<IndexEntry> entries;
};

// False below the 16-byte header.
bool ReadIndex(const uint8_t* data, size_t size, IndexFile* out);
std::vector<uint8_t> BuildIndex(const std::vector<IndexEntry>& entries);

// The request record: the stock key in a zero-padded 19-byte field, then
// the MD5 digests of the text and of the index the client holds (zeros for
// none).
constexpr size_t kRequestKeySize = 19;
constexpr size_t kRequestRecordSize = 51;

struct RequestRecord {
  std::string key;
  uint8_t textDigest[16] = {};
  uint8_t indexDigest[16] = {};
};

std::vector<uint8_t> BuildRequestRecord(const RequestRecord& record);
bool ReadRequestRecord(const uint8_t* data, size_t size, RequestRecord* out);

}  // namespace quill::f10

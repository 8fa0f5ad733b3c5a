/*
 * Converts F10 packets, section indexes and request records between bytes and structs. The
 * builders append fields in order through a ByteWriter, while the readers load them from fixed
 * offsets, so a change to one side must be matched on the other. Readers refuse null or short
 * input; the lengths and offsets they return are as stated in the data, for the caller to check
 * against the buffer.
 */
#include "f10_packet.h"

#include <cstring>

#include "byte_io.h"
#include "packet_records.h"

namespace quill::f10 {
namespace {

// A NUL-terminated field: its text and whether the NUL was there.
std::string FieldText(const uint8_t* p, size_t width, bool* terminated) {
  // The search stops at width, so a field without a NUL yields all its bytes and never runs into
  // the next one.
  const void* nul = std::memchr(p, 0, width);
  if (terminated) *terminated = nul != nullptr;
  const size_t n = nul ? size_t(static_cast<const uint8_t*>(nul) - p) : width;
  return std::string(reinterpret_cast<const char*>(p), n);
}

void PutPrefix(ByteWriter& w) {
  w.bytes("RVPK", 4);
  w.u32(DATAKIND_F10);
}

}  // namespace

bool ReadPacketHeader(const uint8_t* packet, size_t size, PacketHeader* out) {
  if (!packet || size < kPacketHeaderSize) return false;
  out->totalLength = LoadU32LE(packet + 8);
  out->method = packet[12];
  out->provider = LoadU16LE(packet + 13);
  out->key = FieldText(packet + 17, kKeyFieldSize, &out->keyTerminated);
  out->textRaw = LoadU32LE(packet + 28);
  out->textPacked = LoadU32LE(packet + 32);
  out->indexRaw = LoadU32LE(packet + 37);
  out->indexPacked = LoadU32LE(packet + 41);
  return true;
}

std::vector<uint8_t> BuildPacket(uint8_t method, uint16_t provider, std::string_view key, uint32_t textRaw,
                                 std::string_view packedText, uint32_t indexRaw, std::string_view packedIndex) {
  ByteWriter w;
  PutPrefix(w);
  // The total counts the header too: 100 bytes of text and 20 of index give 45 + 100 + 20 = 165.
  w.u32(uint32_t(kPacketHeaderSize + packedText.size() + packedIndex.size()));
  w.u8(method);
  w.u16(provider);
  w.zeros(2);
  // Cutting the key to 10 characters leaves the field's last byte for the NUL.
  w.fixed(key.substr(0, kKeyFieldSize - 1), kKeyFieldSize);
  w.u32(textRaw);
  w.u32(uint32_t(packedText.size()));
  w.zeros(1);
  w.u32(indexRaw);
  w.u32(uint32_t(packedIndex.size()));
  w.bytes(packedText.data(), packedText.size());
  w.bytes(packedIndex.data(), packedIndex.size());
  return std::move(w.bytes());
}

std::vector<uint8_t> BuildNoDataPacket(uint16_t provider, std::string_view key) {
  return BuildPacket(0, provider, key, 0, {}, 0, {});
}

bool ReadIndex(const uint8_t* data, size_t size, IndexFile* out) {
  out->statedCount = 0;
  out->entries.clear();
  if (!data || size < kIndexHeaderSize) return false;
  out->statedCount = LoadU16LE(data + 10);
  const size_t held = (size - kIndexHeaderSize) / kIndexEntrySize;
  // The smaller count wins, so a stated count cannot send the loop past the buffer: 628 bytes hold
  // (628 - 16) / 256 = 2 whole entries, even if 3 are stated.
  const size_t n = held < out->statedCount ? held : out->statedCount;
  out->entries.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* e = data + kIndexHeaderSize + i * kIndexEntrySize;
    IndexEntry entry;
    entry.title = FieldText(e + 11, kTitleFieldSize, nullptr);
    entry.offset = LoadU32LE(e + 155);
    entry.length = LoadU32LE(e + 159);
    out->entries.push_back(std::move(entry));
  }
  return true;
}

std::vector<uint8_t> BuildIndex(const std::vector<IndexEntry>& entries) {
  ByteWriter w;
  w.zeros(10);
  w.u16(uint16_t(entries.size()));
  w.zeros(4);
  for (const IndexEntry& e : entries) {
    w.zeros(11);
    w.fixed(std::string_view(e.title).substr(0, kTitleFieldSize - 1), kTitleFieldSize);
    w.u32(e.offset);
    w.u32(e.length);
    // 11 + 144 + 4 + 4 = 163 bytes of the entry are written by now; 93 zeros fill it to 256.
    w.zeros(kIndexEntrySize - 163);
  }
  return std::move(w.bytes());
}

std::vector<uint8_t> BuildRequestRecord(const RequestRecord& record) {
  ByteWriter w;
  w.fixed(std::string_view(record.key).substr(0, kRequestKeySize - 1), kRequestKeySize);
  w.bytes(record.textDigest, 16);
  w.bytes(record.indexDigest, 16);
  return std::move(w.bytes());
}

bool ReadRequestRecord(const uint8_t* data, size_t size, RequestRecord* out) {
  if (!data || size < kRequestRecordSize) return false;
  bool terminated = false;
  out->key = FieldText(data, kRequestKeySize, &terminated);
  std::memcpy(out->textDigest, data + kRequestKeySize, 16);
  std::memcpy(out->indexDigest, data + kRequestKeySize + 16, 16);
  // A key without a NUL gives false, though the fields of out have been filled by then.
  return terminated;
}

}  // namespace quill::f10

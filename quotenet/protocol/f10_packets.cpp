/*
 * Builds and checks both directions of the 'P' exchange: a fixed-size request, and a reply that
 * carries an F10 packet behind the quote header. The reply builder cuts off the F10 packet's
 * prefix and the reply parser writes a new one. Builders answer unusable input with an empty
 * vector, parsers with false.
 */
#include "f10_packets.h"

#include <cstring>

#include "byte_io.h"
#include "packet_records.h"
#include "quote_packets.h"

namespace quill::proto {

std::vector<uint8_t> BuildF10Request(uint16_t provider, const uint8_t* record, size_t length) {
  if (!record || length != f10::kRequestRecordSize) return {};
  PacketWriter w(PKT_F10);
  w.body().u16(provider);
  w.body().bytes(record, length);
  return w.Finish();
}

bool ParseF10Request(const uint8_t* p, size_t n, uint16_t& provider, f10::RequestRecord& record) {
  PacketHeader h;
  if (!ReadPacketHeader(p, n, h) || h.id != PKT_F10 || h.total != n || n != kF10RequestSize) return false;
  // Set before the record is read, so provider may have changed even when the result is false.
  provider = LoadU16LE(p + kHeaderSize);
  return f10::ReadRequestRecord(p + kHeaderSize + 2, n - kHeaderSize - 2, &record);
}

std::vector<uint8_t> BuildF10Reply(const std::vector<uint8_t>& f10Packet) {
  if (f10Packet.size() < f10::kPacketPrefixSize + 4) return {};
  PacketWriter w(PKT_F10);
  w.body().bytes(f10Packet.data() + f10::kPacketPrefixSize, f10Packet.size() - f10::kPacketPrefixSize);
  return w.Finish();
}

bool ParseF10Reply(const uint8_t* p, size_t n, std::vector<uint8_t>& f10Packet) {
  PacketHeader h;
  if (!ReadPacketHeader(p, n, h) || h.id != PKT_F10 || h.total != n || n < kHeaderSize + 4) return false;
  const size_t body = n - kHeaderSize;
  // The inner length also counts the 8-byte prefix that was not sent: a 110-byte reply has a body
  // of 100 and must state 108.
  if (LoadU32LE(p + kHeaderSize) != body + f10::kPacketPrefixSize) return false;
  f10Packet.assign(f10::kPacketPrefixSize + body, 0);
  std::memcpy(f10Packet.data(), "RVPK", 4);
  StoreU32LE(f10Packet.data() + 4, DATAKIND_F10);
  std::memcpy(f10Packet.data() + f10::kPacketPrefixSize, p + kHeaderSize, body);
  return true;
}

}  // namespace quill::proto

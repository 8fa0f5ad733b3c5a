/*
 * Turns a message body into a wire packet and back, and reads and writes the little-endian heads
 * around it. BuildPacket packs the body, writes the 18-byte head and then enciphers the body in
 * place; OpenPacket undoes these steps in reverse and checks the announced lengths before it
 * decodes. Nothing here keeps state between calls; the key comes from the caller.
 */
#include "vantor_packets.h"

#include <cstring>
#include <memory>
#include <new>

#include "block_cipher.h"
#include "byte_io.h"
#include "vantor_packing.h"

namespace quill::vantor {

FragmentHead ReadFragmentHead(const uint8_t* p) {
  FragmentHead h;
  h.id = LoadU32LE(p);
  h.count = LoadU16LE(p + 4);
  h.index = LoadU16LE(p + 6);
  h.length = LoadU16LE(p + 8);
  return h;
}

void WriteFragmentHead(uint8_t* p, const FragmentHead& h) {
  StoreU32LE(p, h.id);
  StoreU16LE(p + 4, h.count);
  StoreU16LE(p + 6, h.index);
  StoreU16LE(p + 8, h.length);
}

PacketHead ReadPacketHead(const uint8_t* p) {
  PacketHead h;
  h.method = p[0];
  h.cipher = p[1];
  h.service = LoadU32LE(p + 2);
  h.id = LoadU32LE(p + 6);
  h.unpackedTotal = LoadU32LE(p + 10);
  h.packedTotal = LoadU32LE(p + 14);
  return h;
}

// The head takes 10 bytes of each fragment, so 4,096-byte fragments carry 4,086 and a packet of
// 10,000 bytes needs 9,999 / 4,086 + 1 = 3. A limit of 10 or less counts as one payload byte,
// which keeps the divisor above zero.
uint64_t FragmentCount(uint64_t packedTotal, uint16_t maxFragment) {
  uint64_t p = maxFragment > kFragmentHeadSize ? maxFragment - kFragmentHeadSize : 1;
  return packedTotal == 0 ? 0 : (packedTotal - 1) / p + 1;
}

bool BuildPacket(const uint8_t* data, size_t length, uint32_t service, uint32_t id, const uint8_t* key16,
                 Bytes& packet) {
  if (!data || length == 0 || length > kMaxPacketBytes) return false;
  // Twice the body's room, as the packer asks, left unfilled: only what the
  // packer writes is touched.
  std::unique_ptr<uint8_t[]> room(new (std::nothrow) uint8_t[2 * length]);
  if (!room) return false;
  size_t packed = 0;
  uint8_t method = kLzo;
  const uint8_t* source = room.get();
  // Bodies too short to pack, or that do not shrink, travel as they are.
  if (!PackLzo(data, length, room.get(), 2 * length, &packed) || packed >= length) {
    source = data;
    packed = length;
    method = kStored;
  }
  packet.resize(kPacketHeadSize + packed);
  uint8_t* body = packet.data() + kPacketHeadSize;
  std::memcpy(body, source, packed);
  packet[0] = method;
  packet[1] = key16 ? 1 : 0;
  StoreU32LE(&packet[2], service);
  StoreU32LE(&packet[6], id);
  StoreU32LE(&packet[10], uint32_t(kPacketHeadSize + length));
  StoreU32LE(&packet[14], uint32_t(kPacketHeadSize + packed));
  // Enciphering comes after packing, since enciphered bytes would hardly shrink.
  if (key16) BlockCipherEncrypt(body, int(packed), key16, 16);
  return true;
}

bool OpenPacket(Bytes& packet, const uint8_t* key16, PacketHead& head, Bytes& body) {
  if (packet.size() < kPacketHeadSize) return false;
  head = ReadPacketHead(packet.data());
  if (head.packedTotal != packet.size()) return false;
  // 64-bit: a total below the head would wrap.
  if (head.unpackedTotal < kPacketHeadSize + 1 || head.packedTotal < kPacketHeadSize + 1) return false;
  uint64_t unpacked = uint64_t(head.unpackedTotal) - kPacketHeadSize;
  uint64_t packed = uint64_t(head.packedTotal) - kPacketHeadSize;
  if (unpacked > kMaxPacketBytes || packed > kMaxPacketBytes) return false;
  uint8_t* data = packet.data() + kPacketHeadSize;
  if (head.cipher == 1) {
    if (!key16) return false;
    // Deciphered in place: the caller's packet is changed, so the same buffer cannot be opened
    // twice.
    BlockCipherDecrypt(data, int(packed), key16, 16);
  } else if (head.cipher != 0) {
    return false;
  }
  // Zlib, method 3, is known to DecodeBodyTo but refused in a service packet.
  if (head.method > kGzip) return false;
  return DecodeBodyTo(head.method, data, int64_t(packed), int64_t(unpacked), body);
}

Bytes ControlFragment(uint32_t id, uint16_t code) {
  Bytes f(kControlFragmentSize);
  WriteFragmentHead(f.data(), {kControlId, 1, 0, uint16_t(kControlFragmentSize)});
  StoreU32LE(&f[10], id);
  StoreU16LE(&f[14], code);
  return f;
}

}  // namespace quill::vantor

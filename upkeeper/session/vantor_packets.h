// The service packets on the wire, both ends: fragment and packet heads,
// whole packets built (packed, enciphered) and opened, control fragments.
//
// Every fragment starts with a 10-byte head (little-endian):
//
//   +-----------+-----------+-----------+-------------------------+
//   | id (u32)  | count u16 | index u16 | length u16 (head incl.) |
//   +-----------+-----------+-----------+-------------------------+
//
// The first fragment's payload starts with the 18-byte packet head:
//
//   0 u8 method (0 stored, 1 LZO, 2 gzip) | 1 u8 cipher (0, 1 session key)
//   2 u32 service | 6 u32 packet id | 10 u32 18 + unpacked length
//   14 u32 18 + packed length
//
// The top two bits of an id: 00 this side's request (its reply carries the
// same id), 01 this side's notice, 10 the server's request, 11 the
// server's notice. Low 30 bits below 0x10000 are reserved: 1 the heartbeat
// {1, 1, 0, 10}, 2 the 16-byte control fragment (u32 id, u16 code).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quill::vantor {

using Bytes = std::vector<uint8_t>;

inline constexpr size_t kFragmentHeadSize = 10;
inline constexpr size_t kPacketHeadSize = 18;
inline constexpr size_t kControlFragmentSize = 16;
inline constexpr uint32_t kHeartbeatId = 1;
inline constexpr uint32_t kControlId = 0x40000002;
inline constexpr int kPriorities = 5;
inline constexpr uint32_t kMaxFragmentsPerPacket = 65535;

enum IdKind : uint32_t { kOwnRequest = 0, kOwnNotice = 1, kServerRequest = 2, kServerNotice = 3 };
inline uint32_t KindOf(uint32_t id) { return id >> 30; }
inline uint32_t LowBits(uint32_t id) { return id & 0x3FFFFFFF; }

// Control codes this layer sends.
enum : uint16_t { kCodeNotSupported = 2, kCodeRefused = 4 };

struct FragmentHead {
  uint32_t id = 0;
  uint16_t count = 0;
  uint16_t index = 0;
  uint16_t length = 0;
};
FragmentHead ReadFragmentHead(const uint8_t* p);
void WriteFragmentHead(uint8_t* p, const FragmentHead& h);

struct PacketHead {
  uint8_t method = 0;
  uint8_t cipher = 0;
  uint32_t service = 0;
  uint32_t id = 0;
  uint32_t unpackedTotal = 0;  // 18 + unpacked length
  uint32_t packedTotal = 0;    // 18 + packed length
};
PacketHead ReadPacketHead(const uint8_t* p);

// The number of fragments a packet of `packedTotal` bytes needs with
// fragments of `maxFragment` bytes (64-bit: no wrapped count).
uint64_t FragmentCount(uint64_t packedTotal, uint16_t maxFragment);

// A whole packet: head and packed (and, with a key, enciphered) body. The
// body is LZO-packed when that makes it smaller. False when the body is
// empty, above the ceiling or cannot be had.
bool BuildPacket(const uint8_t* data, size_t length, uint32_t service, uint32_t id, const uint8_t* key16,
                 Bytes& packet);
// A whole packet's body, deciphered with the key and unpacked. False for
// anything that does not add up.
bool OpenPacket(Bytes& packet, const uint8_t* key16, PacketHead& head, Bytes& body);

Bytes ControlFragment(uint32_t id, uint16_t code);

}  // namespace quill::vantor

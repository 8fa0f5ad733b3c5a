// The F10 service's two packets, on service 201. The client asks for one
// stock's information from one provider, with the digests of what it
// holds; the service answers with the F10 packet (common/f10_packet.h)
// behind the quote header, without its in-memory prefix, or with the bare
// 45-byte header when it has nothing newer.
//
//   request 'P' (63 bytes):
//     0 'P' | 1 comp 0 | 2 u32 63 | 6 u32 63 | 10 u16 provider
//     12 the 51-byte request record (key in 19 bytes, two MD5 digests)
//
//   reply 'P':
//     0 'P' | 1 comp 0 | 2 u32 total | 6 u32 total
//     10 the F10 packet from its offset 8 (its total length, which counts
//        the 8-byte prefix: the quote total - 2), to the end
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "f10_packet.h"

namespace quill::proto {

constexpr size_t kF10RequestSize = 63;

std::vector<uint8_t> BuildF10Request(uint16_t provider, const uint8_t* record, size_t length);
bool ParseF10Request(const uint8_t* p, size_t n, uint16_t& provider, f10::RequestRecord& record);

// The reply of an F10 packet as BuildPacket makes it (prefix included).
std::vector<uint8_t> BuildF10Reply(const std::vector<uint8_t>& f10Packet);
// The F10 packet of a reply, with its prefix ("RVPK" and kind 5) in front;
// false when the packet's own total length is not what the reply holds or
// leaves no room for it.
bool ParseF10Reply(const uint8_t* p, size_t n, std::vector<uint8_t>& f10Packet);

}  // namespace quill::proto

// Packing of service packet bodies: LZO1X-1 with the stated length in front,
// and the decoding of a body by its method (stored, LZO, a gzip member, a
// zlib stream). Pure C++: the request layer, the service server and the
// fuzz targets share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quill::vantor {

// The largest packet a peer may announce, packed or unpacked, and the most
// bytes a link holds in reassembly: above the largest update package
// (20,971,519 bytes), far below what would exhaust memory.
inline constexpr uint64_t kMaxPacketBytes = 64ull << 20;

// Refuses a length below 256 or a capacity below twice the length, and a
// result that is not smaller than the length. Writes u32 length, then the
// LZO1X-1 data; *packedLength is 4 + the compressed length.
bool PackLzo(const uint8_t* source, size_t length, uint8_t* destination, size_t capacity, size_t* packedLength);
// Refuses a source of 4 bytes or less, one longer than the capacity, and a
// stated length above the capacity; never writes beyond the capacity and
// succeeds only with exactly the stated length.
bool UnpackLzo(const uint8_t* source, size_t sourceLength, uint8_t* destination, size_t capacity,
               size_t* length);

enum PackMethod : uint8_t { kStored = 0, kLzo = 1, kGzip = 2, kZlib = 3 };

// The body of `packedLength` bytes unpacked to exactly `length` bytes by
// its method. False for an unknown method, a length <= 0 or above the
// ceiling, or a result of another length. Method 0 needs equal lengths.
bool DecodeBodyTo(uint8_t method, const uint8_t* data, int64_t packedLength, int64_t length,
                  std::vector<uint8_t>& out);

}  // namespace quill::vantor

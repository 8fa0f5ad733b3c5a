// Framing of the quote-service byte stream, shared by the connection layer
// (which cuts the stream) and the market-data service (which dispatches the
// packets it is handed).
//
//   small packet (first byte below 33), sent by servers only:
//     +----+-----+------------------------+
//     | id | len | len - 2 bytes          |    len: u8, header included
//     +----+-----+------------------------+
//   large packet (first byte 33 or above):
//     +----+------+-----------+-----------+-----------------------+
//     | id | comp | total u32 | raw u32   | total - 10 bytes      |
//     +----+------+-----------+-----------+-----------------------+
//       0     1      2..5        6..9        little-endian, header included
#pragma once

#include <cstddef>
#include <cstdint>

#include "byte_io.h"

namespace quill {

// The largest quote packet either end accepts. A stated length above it is a
// broken or hostile stream, not a packet to wait for.
constexpr uint32_t kMaxPacketLength = 16u * 1024 * 1024;

// The most record bytes one reply may decode into. The bit codings are
// dense (a record of a few bits can decode into kilobytes), so a bound on
// the bytes received alone would still let one packet ask for gigabytes.
// The largest real replies (whole histories, a market's minute lines) stay
// far below it.
constexpr size_t kMaxDecodedReplyBytes = size_t(256) * 1024 * 1024;

constexpr uint8_t kSmallPacketIdLimit = 33;
constexpr size_t kSmallPacketHeaderSize = 2;
constexpr size_t kLargePacketHeaderSize = 10;

enum class FrameStatus {
  kComplete,   // `length` bytes at the front form one packet
  kNeedMore,   // the header or the body is not all there yet
  kBadLength,  // the stated length cannot be a packet; `length` is what it said
};

struct FrameProbe {
  FrameStatus status;
  int64_t length;  // signed, so a negative stated length can be reported
};

// Looks at the packet that starts at `data` with `available` bytes present.
inline FrameProbe ProbeFrame(const uint8_t* data, size_t available) {
  if (available == 0) return {FrameStatus::kNeedMore, 0};
  int64_t total;
  size_t header;
  if (data[0] < kSmallPacketIdLimit) {
    header = kSmallPacketHeaderSize;
    if (available < header) return {FrameStatus::kNeedMore, 0};
    total = data[1];
  } else {
    header = kLargePacketHeaderSize;
    if (available < header) return {FrameStatus::kNeedMore, 0};
    total = int32_t(LoadU32LE(data + 2));
  }
  if (total < int64_t(header) || total > int64_t(kMaxPacketLength))
    return {FrameStatus::kBadLength, total};
  if (size_t(total) > available) return {FrameStatus::kNeedMore, total};
  return {FrameStatus::kComplete, total};
}

}  // namespace quill

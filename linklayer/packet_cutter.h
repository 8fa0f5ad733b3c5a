// Cuts the byte stream of a data server into quote packets (the framing of
// common/packet_framing.h). Packets are handed out as pointers into the
// receive buffer, without copying; a partial packet waits at the front of
// the buffer for the next read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "byte_buffer.h"
#include "packet_framing.h"

namespace quill::link {

class CPacketCutter {
 public:
  static constexpr size_t kReadChunk = 16384;
  // Storage kept between reads while smaller than this; larger is released
  // once everything has been consumed.
  static constexpr size_t kKeptCapacity = 65536;

  CPacketCutter() : buffer_(32768, true) {}

  // Room for one read of at most kReadChunk bytes at the end of the buffer;
  // EndRead says how many arrived (0 when the read failed).
  uint8_t* BeginRead() { return buffer_.Append(kReadChunk, true); }
  void EndRead(size_t received) {
    buffer_.Unappend(kReadChunk - (received < kReadChunk ? received : kReadChunk));
  }
  // For tests and tools that already hold the bytes.
  void Feed(const uint8_t* data, size_t n) { buffer_.Append(data, n); }

  struct CutResult {
    bool ok = true;           // false: a stated length cannot be a packet
    int64_t badLength = 0;    // what it stated
    size_t delivered = 0;     // packets handed out by this call
  };

  // Hands each complete packet at the front to deliver(data, length), which
  // returns false to stop cutting this read (the rest stays buffered).
  template <class Deliver>
  CutResult Cut(Deliver&& deliver) {
    CutResult result;
    size_t pos = 0;
    while (pos < buffer_.Size()) {
      FrameProbe probe = ProbeFrame(buffer_.Data() + pos, buffer_.Size() - pos);
      if (probe.status == FrameStatus::kNeedMore) break;
      if (probe.status == FrameStatus::kBadLength) {
        result.ok = false;
        result.badLength = probe.length;
        break;
      }
      ++result.delivered;
      const uint8_t* packet = buffer_.Data() + pos;
      pos += size_t(probe.length);
      if (!deliver(packet, size_t(probe.length))) break;
    }
    Consume(pos);
    return result;
  }

  size_t Pending() const { return buffer_.Size(); }
  size_t Capacity() const { return buffer_.Capacity(); }
  void Release() { buffer_.Release(); }

 private:
  void Consume(size_t n);

  CByteBuffer buffer_;
};

}  // namespace quill::link

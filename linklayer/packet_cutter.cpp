#include "packet_cutter.h"

namespace quill::link {

void CPacketCutter::Consume(size_t n) {
  if (n == 0) return;
  if (n >= buffer_.Size()) {
    if (buffer_.Capacity() < kKeptCapacity)
      buffer_.Clear();
    else
      buffer_.Release();
    return;
  }
  // Only the unfinished tail moves, and it moves at most once: after this it
  // sits at the front until it is complete.
  buffer_.EraseFront(0, n);
}

}  // namespace quill::link

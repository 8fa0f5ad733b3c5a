/*
 * Keeps bytes in one contiguous heap block: Append grows it when room runs out, Unappend and
 * EraseFront lower the size but keep the capacity, and Release frees it.
 */
#include "byte_buffer.h"

#include <algorithm>
#include <cstring>

namespace quill::link {

CByteBuffer::CByteBuffer(uint32_t growthStep, bool doubling)
    : step_(growthStep ? growthStep : 1000), doubling_(doubling) {}

uint8_t* CByteBuffer::Append(size_t n, bool zeroFill) {
  if (capacity_ - size_ < n) {
    // Spare room beyond the request: with step 1000, doubling, capacity 1000 and size 900,
    // appending 200 allocates 900 + 200 + 1000 = 2100.
    size_t extra = (doubling_ && capacity_ >= step_) ? capacity_ : step_;
    size_t wanted = size_ + n + extra;
    std::unique_ptr<uint8_t[]> grown(new uint8_t[wanted]);
    if (size_) std::memcpy(grown.get(), data_.get(), size_);
    data_ = std::move(grown);
    capacity_ = wanted;
  }
  uint8_t* at = data_.get() + size_;
  if (zeroFill) std::memset(at, 0, n);
  size_ += n;
  return at;
}

// The data must not lie in this buffer, since growing frees the old block before the copy.
void CByteBuffer::Append(const uint8_t* data, size_t n) {
  if (n == 0) return;
  std::memcpy(Append(n, false), data, n);
}

void CByteBuffer::Unappend(size_t n) { size_ -= std::min(n, size_); }

void CByteBuffer::EraseFront(size_t pos, size_t n) {
  if (pos >= size_) return;
  n = std::min(n, size_ - pos);
  std::memmove(data_.get() + pos, data_.get() + pos + n, size_ - pos - n);
  size_ -= n;
}

void CByteBuffer::Release() {
  data_.reset();
  capacity_ = 0;
  size_ = 0;
}

}  // namespace quill::link

// A growable byte buffer with an explicit growth rule, for the send and
// receive buffers of a service channel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quill::link {

class CByteBuffer {
 public:
  // A step of 0 becomes 1000. With doubling, a buffer whose capacity has
  // reached the step grows by its capacity, so n appends cost O(n) in total.
  explicit CByteBuffer(uint32_t growthStep, bool doubling);
  CByteBuffer(const CByteBuffer&) = delete;
  CByteBuffer& operator=(const CByteBuffer&) = delete;

  // n new bytes at the end, zeroed on request. Only the new bytes are
  // zeroed, never the spare capacity, so that appending stays linear.
  uint8_t* Append(size_t n, bool zeroFill);
  void Append(const uint8_t* data, size_t n);
  void Unappend(size_t n);
  // Removes n bytes at pos (n is cut to what lies behind pos).
  void EraseFront(size_t pos, size_t n);
  void Clear() { size_ = 0; }
  void Release();

  uint8_t* Data() { return data_.get(); }
  const uint8_t* Data() const { return data_.get(); }
  size_t Size() const { return size_; }
  size_t Capacity() const { return capacity_; }
  bool Empty() const { return size_ == 0; }

 private:
  size_t step_;
  bool doubling_;
  std::unique_ptr<uint8_t[]> data_;
  size_t capacity_ = 0;
  size_t size_ = 0;
};

}  // namespace quill::link

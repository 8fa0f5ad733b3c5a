// The bit stream under every record codec of the quote protocol. Bits of a
// byte are numbered from the least significant; a field of several bits is
// stored least significant bit first, so a field read back is the
// little-endian integer that was written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "byte_io.h"

namespace quill::codec {

class BitWriter {
 public:
  // A growth step of 0 becomes 1000 bytes. With doubling, growth adds the
  // larger of the capacity and the step.
  explicit BitWriter(uint32_t growthStep = 1000, bool doubling = false);
  virtual ~BitWriter();
  BitWriter(const BitWriter&) = delete;
  BitWriter& operator=(const BitWriter&) = delete;

  // Appends bitCount bits of source, bit 0 of source[0] first.
  void WriteBits(const uint8_t* source, uint32_t bitCount);
  // Appends count copies of bit.
  void WriteRepeatedBit(bool bit, uint32_t count);
  // Appends the low n bits (n <= 64) of value.
  void WriteValue(uint64_t value, uint32_t n);

  const uint8_t* Data() const { return buffer_.get(); }
  uint32_t Length() const { return length_; }
  uint32_t Capacity() const { return capacity_; }
  uint32_t FreeBits() const { return freeBits_; }
  uint64_t BitCount() const { return uint64_t(length_) * 8 - freeBits_; }
  // The bytes in use; the last one is padded with zero bits.
  std::vector<uint8_t> Bytes() const;
  void Clear();

 private:
  void Reserve(uint32_t bitCount);

  uint32_t step_;
  bool doubling_;
  std::unique_ptr<uint8_t[]> buffer_;
  uint32_t capacity_ = 0;
  uint32_t length_ = 0;
  uint32_t freeBits_ = 0;
};

// Takes bit fields off a byte range it does not own. Every read returns 1 on
// success and 0 on failure; a failed fixed-width read leaves the position
// where it was.
class BitReader {
 public:
  BitReader() = default;
  BitReader(const uint8_t* data, uint32_t size) { Init(data, size); }
  virtual ~BitReader() = default;

  void Init(const uint8_t* data, uint32_t size) {
    data_ = data;
    size_ = data ? size : 0;
    pos_ = 0;
  }

  int ReadBit(uint8_t* bit) {
    if (pos_ >= uint64_t(size_) * 8) return 0;
    *bit = (data_[pos_ >> 3] >> (pos_ & 7)) & 1;
    ++pos_;
    return 1;
  }
  // Reads up to and including the first bit equal to wanted; count is the
  // number of bits read, the terminating one included. Running off the end
  // fails with the position at the end.
  int ReadUnary(bool wanted, int* count);
  int ReadBits32(uint32_t n, uint32_t* value) {
    if (n > 32 || n > BitsLeft()) return 0;
    *value = uint32_t(Take(n));
    return 1;
  }
  int ReadBits64(uint32_t n, uint64_t* value) {
    if (n > 64 || n > BitsLeft()) return 0;
    *value = Take(n);
    return 1;
  }
  // n bits into destination[0 .. (n-1)/8], least significant first; in a
  // last partial byte the bits above n mod 8 keep their previous values.
  int ReadBitsRaw(uint32_t n, uint8_t* destination);

  uint64_t BitsLeft() const { return uint64_t(size_) * 8 - pos_; }
  uint32_t BytePosition() const { return uint32_t(pos_ >> 3); }
  uint32_t BitPosition() const { return uint32_t(pos_ & 7); }
  uint64_t BitOffset() const { return pos_; }
  uint32_t Size() const { return size_; }

 private:
  // The next n bits (n <= 64, all available), advancing past them.
  uint64_t Take(uint32_t n) {
    if (n == 0) return 0;
    uint64_t v = Peek(n);
    pos_ += n;
    return v;
  }
  uint64_t Peek(uint32_t n) const {
    const uint32_t byte = uint32_t(pos_ >> 3);
    const uint32_t shift = uint32_t(pos_ & 7);
    uint64_t v;
    if (uint64_t(byte) + 8 <= size_) {
      v = LoadU64LE(data_ + byte) >> shift;
      // A field of more than 64 - shift bits reaches into a ninth byte,
      // which exists because the caller checked that n bits remain.
      if (shift + n > 64) v |= uint64_t(data_[byte + 8]) << (64 - shift);
    } else {
      v = 0;
      for (uint32_t i = 0; byte + i < size_; ++i) v |= uint64_t(data_[byte + i]) << (8 * i);
      v >>= shift;
    }
    return n >= 64 ? v : v & ((uint64_t(1) << n) - 1);
  }

  const uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  uint64_t pos_ = 0;
};

}  // namespace quill::codec

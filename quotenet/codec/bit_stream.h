// The bit stream under every record codec of the quote protocol. Bits of a
// byte are numbered from the least significant; a field of several bits is
// stored least significant bit first, so a field read back is the
// little-endian integer that was written.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "byte_io.h"

// The primitives that every field read goes through are inlined into each
// field of each codec, so that its constant coding parameters fold away.
#define QUILL_CODEC_INLINE inline __attribute__((always_inline))

namespace quill::codec {

// Little-endian loads and stores of the decoding hot path: one memory
// access each on a little-endian machine, the byte helpers elsewhere.
QUILL_CODEC_INLINE uint16_t LoadLE16(const uint8_t* p) {
  if constexpr (std::endian::native != std::endian::little) return LoadU16LE(p);
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
QUILL_CODEC_INLINE uint32_t LoadLE32(const uint8_t* p) {
  if constexpr (std::endian::native != std::endian::little) return LoadU32LE(p);
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
QUILL_CODEC_INLINE uint64_t LoadLE64(const uint8_t* p) {
  if constexpr (std::endian::native != std::endian::little) return LoadU64LE(p);
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
QUILL_CODEC_INLINE void StoreLE16(uint8_t* p, uint16_t v) {
  if constexpr (std::endian::native != std::endian::little) return StoreU16LE(p, v);
  std::memcpy(p, &v, 2);
}
QUILL_CODEC_INLINE void StoreLE32(uint8_t* p, uint32_t v) {
  if constexpr (std::endian::native != std::endian::little) return StoreU32LE(p, v);
  std::memcpy(p, &v, 4);
}
QUILL_CODEC_INLINE void StoreLE64(uint8_t* p, uint64_t v) {
  if constexpr (std::endian::native != std::endian::little) return StoreU64LE(p, v);
  std::memcpy(p, &v, 8);
}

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
    bitSize_ = uint64_t(size_) * 8;
    // Up to here a window is one eight-byte load; beyond, it comes from the
    // last (up to) eight bytes kept as one word, so that reads near the end
    // cost the same and never touch a byte past the data.
    if (size_ >= 8) {
      fastEnd_ = uint64_t(size_ - 7) * 8;
      tailStartBit_ = uint64_t(size_ - 8) * 8;
      tail_ = LoadLE64(data_ + size_ - 8);
    } else {
      fastEnd_ = tailStartBit_ = tail_ = 0;
      for (uint32_t i = 0; i < size_; ++i) tail_ |= uint64_t(data_[i]) << (8 * i);
    }
  }

  QUILL_CODEC_INLINE int ReadBit(uint8_t* bit) {
    if (pos_ >= bitSize_) return 0;
    *bit = (data_[pos_ >> 3] >> (pos_ & 7)) & 1;
    ++pos_;
    return 1;
  }
  // Reads up to and including the first bit equal to wanted; count is the
  // number of bits read, the terminating one included. Running off the end
  // fails with the position at the end.
  int ReadUnary(bool wanted, int* count) {
    if (pos_ >= bitSize_) return 0;
    uint64_t total = 0;
    while (const uint64_t left = BitsLeft()) {
      const uint32_t n = left < 57 ? uint32_t(left) : 57;
      uint64_t bits = Window();
      if (!wanted) bits = ~bits;
      bits &= (uint64_t(1) << n) - 1;
      if (bits) {
        const uint32_t at = uint32_t(__builtin_ctzll(bits)) + 1;
        pos_ += at;
        total += at;
        *count = int(total < 0x7FFFFFFF ? total : 0x7FFFFFFF);
        return 1;
      }
      pos_ += n;
      total += n;
    }
    *count = int(total < 0x7FFFFFFF ? total : 0x7FFFFFFF);
    return 0;
  }
  QUILL_CODEC_INLINE int ReadBits32(uint32_t n, uint32_t* value) {
    if (n > 32 || n > BitsLeft()) return 0;
    *value = uint32_t(Window() & ((uint64_t(1) << n) - 1));
    pos_ += n;
    return 1;
  }
  QUILL_CODEC_INLINE int ReadBits64(uint32_t n, uint64_t* value) {
    if (n > 64 || n > BitsLeft()) return 0;
    *value = Take(n);
    return 1;
  }
  // n bits into destination[0 .. (n-1)/8], least significant first; in a
  // last partial byte the bits above n mod 8 keep their previous values.
  int ReadBitsRaw(uint32_t n, uint8_t* destination);

  QUILL_CODEC_INLINE uint64_t BitsLeft() const { return bitSize_ - pos_; }
  uint32_t BytePosition() const { return uint32_t(pos_ >> 3); }
  uint32_t BitPosition() const { return uint32_t(pos_ & 7); }
  uint64_t BitOffset() const { return pos_; }
  uint32_t Size() const { return size_; }

 private:
  // The next n bits (n <= 64, all available), advancing past them.
  QUILL_CODEC_INLINE uint64_t Take(uint32_t n) {
    if (n == 0) return 0;
    uint64_t v = Peek(n);
    pos_ += n;
    return v;
  }
  QUILL_CODEC_INLINE uint64_t Peek(uint32_t n) const {
    uint64_t v = Window();
    const uint32_t shift = uint32_t(pos_ & 7);
    // A field of more than 64 - shift bits reaches into a ninth byte, which
    // exists because the caller checked that n bits remain (and is never
    // in the tail, where fewer than 57 bits remain).
    if (shift + n > 64) v |= uint64_t(data_[(pos_ >> 3) + 8]) << (64 - shift);
    return n >= 64 ? v : v & ((uint64_t(1) << n) - 1);
  }

 public:
  // The bits from the position on, least significant first: at least
  // min(57, BitsLeft()) of them are the stream's, the rest are zero.
  QUILL_CODEC_INLINE uint64_t Window() const {
    if (pos_ < fastEnd_) [[likely]]
      return LoadLE64(data_ + (pos_ >> 3)) >> (pos_ & 7);
    if (pos_ >= bitSize_) return 0;
    return tail_ >> (pos_ - tailStartBit_);
  }
  // Moves on by n bits that the caller has taken from the window.
  QUILL_CODEC_INLINE void Skip(uint32_t n) { pos_ += n; }

 private:
  const uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  uint64_t pos_ = 0;
  uint64_t bitSize_ = 0;
  uint64_t fastEnd_ = 0;
  uint64_t tail_ = 0;
  uint64_t tailStartBit_ = 0;
};

}  // namespace quill::codec

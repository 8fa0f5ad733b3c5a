#include "bit_stream.h"

#include <algorithm>
#include <cstring>

namespace quill::codec {

BitWriter::BitWriter(uint32_t growthStep, bool doubling)
    : step_(growthStep ? growthStep : 1000), doubling_(doubling) {}

BitWriter::~BitWriter() = default;

void BitWriter::Clear() {
  buffer_.reset();
  capacity_ = length_ = freeBits_ = 0;
}

std::vector<uint8_t> BitWriter::Bytes() const {
  return std::vector<uint8_t>(buffer_.get(), buffer_.get() + length_);
}

// Room for bitCount more bits: one reallocation at most per append, by the
// growth step or by doubling; the new tail is zero so that bits can be OR-ed in.
void BitWriter::Reserve(uint32_t bitCount) {
  const uint32_t need = bitCount / 8 + 1;
  if (capacity_ - length_ >= need) return;
  const uint32_t grow = doubling_ ? std::max(capacity_, step_) : step_;
  const uint32_t capacity = length_ + need + grow;
  auto bigger = std::make_unique<uint8_t[]>(capacity);  // zeroed
  if (length_) std::memcpy(bigger.get(), buffer_.get(), length_);
  buffer_ = std::move(bigger);
  capacity_ = capacity;
}

void BitWriter::WriteValue(uint64_t value, uint32_t n) {
  if (n == 0) return;
  if (n < 64) value &= (uint64_t(1) << n) - 1;
  Reserve(n);
  // With a word of room past the last byte: one load and store, the high
  // bits that do not fit into the byte after it. The bytes past the last
  // are zero.
  const uint64_t bit = uint64_t(length_) * 8 - freeBits_;
  const uint32_t byte = uint32_t(bit >> 3), shift = uint32_t(bit & 7);
  if (capacity_ - byte >= 9) {
    uint8_t* p = buffer_.get() + byte;
    StoreLE64(p, LoadLE64(p) | (value << shift));
    if (shift + n > 64) p[8] = uint8_t(p[8] | uint8_t(value >> (64 - shift)));
    const uint64_t end = bit + n;
    length_ = uint32_t((end + 7) >> 3);
    freeBits_ = uint32_t(uint64_t(length_) * 8 - end);
    return;
  }
  uint32_t used = freeBits_ ? 8 - freeBits_ : 0;
  uint32_t at = freeBits_ ? length_ - 1 : length_;
  uint32_t left = n;
  // The first piece fills the free high bits of the last byte.
  if (used) {
    buffer_[at] |= uint8_t(value << used);
    const uint32_t took = std::min(left, 8 - used);
    value = took >= 64 ? 0 : value >> took;
    left -= took;
    used += took;
    if (used < 8) {
      freeBits_ = 8 - used;
      return;
    }
    ++at;
  }
  while (left >= 8) {
    buffer_[at++] = uint8_t(value);
    value >>= 8;
    left -= 8;
  }
  if (left) {
    buffer_[at++] = uint8_t(value);
    freeBits_ = 8 - left;
  } else {
    freeBits_ = 0;
  }
  length_ = at;
}

void BitWriter::WriteBits(const uint8_t* source, uint32_t bitCount) {
  Reserve(bitCount);
  while (bitCount >= 64) {
    WriteValue(LoadU64LE(source), 64);
    source += 8;
    bitCount -= 64;
  }
  if (bitCount) {
    uint64_t v = 0;
    for (uint32_t i = 0; i * 8 < bitCount; ++i) v |= uint64_t(source[i]) << (8 * i);
    WriteValue(v, bitCount);
  }
}

void BitWriter::WriteRepeatedBit(bool bit, uint32_t count) {
  const uint64_t word = bit ? ~uint64_t(0) : 0;
  while (count) {
    const uint32_t piece = std::min<uint32_t>(count, 32);
    WriteValue(word, piece);
    count -= piece;
  }
}

int BitReader::ReadBitsRaw(uint32_t n, uint8_t* destination) {
  if (n > BitsLeft()) return 0;
  uint32_t i = 0;
  for (; n >= 8; n -= 8) destination[i++] = uint8_t(Take(8));
  if (n) {
    const uint8_t keep = uint8_t(0xFF << n);
    destination[i] = uint8_t((destination[i] & keep) | uint8_t(Take(n)));
  }
  return 1;
}

}  // namespace quill::codec

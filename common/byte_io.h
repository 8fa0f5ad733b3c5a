// Little-endian reads and writes at an offset of a byte buffer, with the
// length checked. Every stored or transmitted layout goes through these;
// nothing casts a struct over a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

// Reads return false (and leave the output alone) when the field does not
// lie wholly inside the buffer.
inline bool FitsIn(size_t size, size_t offset, size_t width) {
  // The offset is tested first so that size - offset cannot wrap below zero, and no sum is formed
  // that could overflow. With size 10, offset 8 and width 4 the test is 4 <= 2, which fails. An
  // offset equal to size passes with width 0 alone.
  return offset <= size && width <= size - offset;
}

// The Load and Store helpers do no length check; p must have the full width behind it. The bytes
// 34 12 load as 0x1234 on a host of either byte order.
inline uint16_t LoadU16LE(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t LoadU32LE(const uint8_t* p) {
  // Each byte is widened to unsigned before the shift, because a top byte of 0x80 or more shifted
  // by 24 would run into the sign bit of int.
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t LoadU64LE(const uint8_t* p) {
  return uint64_t(LoadU32LE(p)) | (uint64_t(LoadU32LE(p + 4)) << 32);
}
inline void StoreU16LE(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void StoreU32LE(uint8_t* p, uint32_t v) {
  // Byte i takes bits 8*i to 8*i+7, so 0x11223344 is stored as 44 33 22 11.
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void StoreU64LE(uint8_t* p, uint64_t v) {
  StoreU32LE(p, uint32_t(v));
  StoreU32LE(p + 4, uint32_t(v >> 32));
}

inline bool ReadU8(const uint8_t* buf, size_t size, size_t off, uint8_t& out) {
  if (!FitsIn(size, off, 1)) return false;
  out = buf[off];
  return true;
}
inline bool ReadU16LE(const uint8_t* buf, size_t size, size_t off, uint16_t& out) {
  if (!FitsIn(size, off, 2)) return false;
  out = LoadU16LE(buf + off);
  return true;
}
inline bool ReadU32LE(const uint8_t* buf, size_t size, size_t off, uint32_t& out) {
  if (!FitsIn(size, off, 4)) return false;
  out = LoadU32LE(buf + off);
  return true;
}
inline bool ReadI32LE(const uint8_t* buf, size_t size, size_t off, int32_t& out) {
  uint32_t v;
  if (!ReadU32LE(buf, size, off, v)) return false;
  // The value passes through an unsigned local, so out is written only after the read succeeded.
  // The bit pattern is kept: FF FF FF FF becomes -1.
  out = int32_t(v);
  return true;
}
inline bool ReadU64LE(const uint8_t* buf, size_t size, size_t off, uint64_t& out) {
  if (!FitsIn(size, off, 8)) return false;
  out = LoadU64LE(buf + off);
  return true;
}
inline bool ReadI64LE(const uint8_t* buf, size_t size, size_t off, int64_t& out) {
  uint64_t v;
  if (!ReadU64LE(buf, size, off, v)) return false;
  out = int64_t(v);
  return true;
}
inline bool ReadF32LE(const uint8_t* buf, size_t size, size_t off, float& out) {
  uint32_t v;
  if (!ReadU32LE(buf, size, off, v)) return false;
  // The bits are copied, not converted: 00 00 80 3F gives 1.0f. Casting v to float would give the
  // numeric value of the integer instead.
  std::memcpy(&out, &v, 4);
  return true;
}
inline bool ReadF64LE(const uint8_t* buf, size_t size, size_t off, double& out) {
  uint64_t v;
  if (!ReadU64LE(buf, size, off, v)) return false;
  std::memcpy(&out, &v, 8);
  return true;
}
inline bool ReadBytes(const uint8_t* buf, size_t size, size_t off, void* out, size_t n) {
  if (!FitsIn(size, off, n)) return false;
  // With n == 0 memcpy is not called, so an empty field may come with a null pointer, which memcpy
  // does not accept even for no bytes.
  if (n) std::memcpy(out, buf + off, n);
  return true;
}

inline bool WriteU8(uint8_t* buf, size_t size, size_t off, uint8_t v) {
  // The writes in this group never extend the buffer; a field that does not fit whole is refused
  // and no byte of it is stored.
  if (!FitsIn(size, off, 1)) return false;
  buf[off] = v;
  return true;
}
inline bool WriteU16LE(uint8_t* buf, size_t size, size_t off, uint16_t v) {
  if (!FitsIn(size, off, 2)) return false;
  StoreU16LE(buf + off, v);
  return true;
}
inline bool WriteU32LE(uint8_t* buf, size_t size, size_t off, uint32_t v) {
  if (!FitsIn(size, off, 4)) return false;
  StoreU32LE(buf + off, v);
  return true;
}
inline bool WriteI32LE(uint8_t* buf, size_t size, size_t off, int32_t v) {
  return WriteU32LE(buf, size, off, uint32_t(v));
}
inline bool WriteU64LE(uint8_t* buf, size_t size, size_t off, uint64_t v) {
  if (!FitsIn(size, off, 8)) return false;
  StoreU64LE(buf + off, v);
  return true;
}
inline bool WriteI64LE(uint8_t* buf, size_t size, size_t off, int64_t v) {
  return WriteU64LE(buf, size, off, uint64_t(v));
}
inline bool WriteF32LE(uint8_t* buf, size_t size, size_t off, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  return WriteU32LE(buf, size, off, v);
}
inline bool WriteF64LE(uint8_t* buf, size_t size, size_t off, double f) {
  uint64_t v;
  std::memcpy(&v, &f, 8);
  return WriteU64LE(buf, size, off, v);
}
inline bool WriteBytes(uint8_t* buf, size_t size, size_t off, const void* in, size_t n) {
  if (!FitsIn(size, off, n)) return false;
  if (n) std::memcpy(buf + off, in, n);
  return true;
}

// A forward cursor over a byte buffer for layouts read field by field.
// Once a read fails the cursor stays failed, so a caller may read a whole
// layout and check ok() once at the end.
class ByteReader {
 public:
  // The reader keeps the pointer and copies nothing, so the buffer must outlive it.
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit ByteReader(std::string_view s)
      : data_(reinterpret_cast<const uint8_t*>(s.data())), size_(s.size()) {}

  bool ok() const { return ok_; }
  size_t pos() const { return pos_; }
  size_t size() const { return size_; }
  // Zero after a failure, so a loop that runs while bytes remain also ends on a broken layout.
  // pos() still tells where the failing field began.
  size_t remaining() const { return ok_ ? size_ - pos_ : 0; }
  const uint8_t* cursor() const { return data_ + pos_; }

  uint8_t u8() { return get<uint8_t>(1, ReadU8); }
  uint16_t u16() { return get<uint16_t>(2, ReadU16LE); }
  uint32_t u32() { return get<uint32_t>(4, ReadU32LE); }
  int32_t i32() { return int32_t(u32()); }
  uint64_t u64() { return get<uint64_t>(8, ReadU64LE); }
  int64_t i64() { return int64_t(u64()); }
  float f32() { return get<float>(4, ReadF32LE); }
  double f64() { return get<double>(8, ReadF64LE); }
  bool bytes(void* out, size_t n) {
    // Testing ok_ first keeps out untouched once an earlier read has failed, even if these bytes
    // would fit.
    return take(ok_ && ReadBytes(data_, size_, pos_, out, n), n);
  }
  bool skip(size_t n) { return take(ok_ && FitsIn(size_, pos_, n), n); }

 private:
  template <class T, class Read>
  T get(size_t width, Read read) {
    // A failed read gives zero, the same as a stored zero, so values are to be trusted only after
    // ok() is checked.
    T v{};
    if (!take(ok_ && read(data_, size_, pos_, v), width)) return T{};
    return v;
  }
  bool take(bool fine, size_t n) {
    // The only place that moves the cursor or marks it failed. The position advances after a
    // successful read alone, so pos_ never passes size_.
    if (ok_ && fine) {
      pos_ += n;
      return true;
    }
    ok_ = false;
    return false;
  }
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// An appending writer for layouts built field by field.
class ByteWriter {
 public:
  std::vector<uint8_t>& bytes() { return out_; }
  const std::vector<uint8_t>& bytes() const { return out_; }
  size_t size() const { return out_.size(); }

  void u8(uint8_t v) { out_.push_back(v); }
  // The buffer is grown before the address is taken, since resize may move the storage.
  void u16(uint16_t v) { grow(2); StoreU16LE(&out_[out_.size() - 2], v); }
  void u32(uint32_t v) { grow(4); StoreU32LE(&out_[out_.size() - 4], v); }
  void i32(int32_t v) { u32(uint32_t(v)); }
  void u64(uint64_t v) { grow(8); StoreU64LE(&out_[out_.size() - 8], v); }
  void i64(int64_t v) { u64(uint64_t(v)); }
  void f32(float f) { uint32_t v; std::memcpy(&v, &f, 4); u32(v); }
  void f64(double f) { uint64_t v; std::memcpy(&v, &f, 8); u64(v); }
  void bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    // The source must not lie inside out_ itself, because insert may reallocate while it is
    // copying.
    out_.insert(out_.end(), b, b + n);
  }
  // A fixed-width text field: the bytes, cut or zero-padded to width.
  void fixed(std::string_view s, size_t width) {
    // With width 5, "abc" becomes those three bytes and two zeros, while "abcdef" becomes "abcde"
    // with no terminating zero, so a reader must stop at the width.
    size_t n = s.size() < width ? s.size() : width;
    bytes(s.data(), n);
    out_.resize(out_.size() + (width - n), 0);
  }
  void zeros(size_t n) { out_.resize(out_.size() + n, 0); }

 private:
  void grow(size_t n) { out_.resize(out_.size() + n); }
  std::vector<uint8_t> out_;
};

}  // namespace quill

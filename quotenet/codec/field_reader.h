// The field coder that decodes: each operation of record_coding.h reads its
// field from the bit stream into the record. Inline: this is the hot path of
// every push.
#pragma once

#include <cstdint>
#include <cstring>

#include "record_coding.h"

namespace quill::codec {

class FieldReader : public RecordFields {
 public:
  // out is the zeroed record to fill; prev the record before it, or null.
  FieldReader(DataCodecContext& ctx, uint8_t* out, const uint8_t* prev)
      : RecordFields(out, prev), ctx_(ctx), out_(out) {}

  bool Cont() const { return ctx_.continuation != 0; }
  bool Relative() const { return ctx_.relativeId != 0; }

  // A continuation record needs the record it continues.
  bool Begin() {
    if (!ctx_.reader.ReadBit(&ctx_.continuation)) return false;
    return !ctx_.continuation || prev_;
  }

  bool D32(uint32_t off, int32_t base, int mode, Pres p, Sign s) {
    int32_t v;
    if (!ReadDelta32(&v, base, ctx_, mode, p == Pres::A, SignBit(s))) return false;
    StoreU32LE(out_ + off, uint32_t(v));
    return true;
  }
  bool D8(uint32_t off, uint8_t base, int mode, Pres p, Sign s) {
    return ReadDeltaByte(out_ + off, base, ctx_, mode, p == Pres::A, SignBit(s));
  }
  bool D64(uint32_t off, int64_t base, int mode, Pres p, Sign s) {
    uint64_t v;
    if (!ReadDelta64(&v, uint64_t(base), ctx_, mode, p == Pres::A, SignBit(s))) return false;
    StoreU64LE(out_ + off, v);
    return true;
  }
  bool D64x(uint32_t off, int64_t base, int mode, Pres p, Sign s) {
    uint64_t v = LoadU64LE(out_ + off);
    if (!ReadDelta64Scaled(&v, uint64_t(base), ctx_, true, mode, p == Pres::A, SignBit(s)))
      return false;
    StoreU64LE(out_ + off, v);
    return true;
  }
  bool Dt(uint32_t off, uint32_t base, Pres p, Sign s) {
    uint32_t v;
    if (!ReadDateDelta(&v, base, ctx_, p == Pres::A, SignBit(s))) return false;
    StoreU32LE(out_ + off, v);
    return true;
  }
  bool Tm(uint32_t off, uint32_t base, Pres p, Sign s) {
    uint32_t v;
    if (!ReadTimeDelta(&v, base, ctx_, p == Pres::A, SignBit(s))) return false;
    StoreU32LE(out_ + off, v);
    return true;
  }
  bool F32(uint32_t off, uint32_t baseBits) {
    float v, base;
    std::memcpy(&v, out_ + off, 4);
    std::memcpy(&base, &baseBits, 4);
    if (!ReadFloat(&v, base, ctx_, false)) return false;
    std::memcpy(out_ + off, &v, 4);
    return true;
  }
  bool RawBits(uint32_t off, int width, int shift, int n) {
    uint32_t v;
    if (!ctx_.reader.ReadBits32(uint32_t(n), &v)) return false;
    return SetBits(off, width, shift, n, v);
  }
  bool D32Bits(uint32_t off, int width, int shift, int n, int mode, Sign s) {
    int32_t v;
    if (!ReadDelta32(&v, 0, ctx_, mode, true, SignBit(s))) return false;
    return SetBits(off, width, shift, n, uint32_t(v));
  }
  bool SetBits(uint32_t off, int width, int shift, int n, uint32_t value) {
    const uint32_t mask = LowMask(n) << shift;
    const uint32_t word = LoadField(out_ + off, width);
    StoreField(out_ + off, width, (word & ~mask) | ((value << shift) & mask));
    return true;
  }
  template <class Wanted>
  bool Choice(bool& bit, Wanted&&, bool = true) {
    uint8_t b;
    if (!ctx_.reader.ReadBit(&b)) return false;
    bit = b != 0;
    return true;
  }
  bool CopyPrev(uint32_t dst, uint32_t src, uint32_t len) {
    if (prev_) std::memcpy(out_ + dst, prev_ + src, len);
    else std::memset(out_ + dst, 0, len);
    return true;
  }
  // Within a continuation the value can only fall, and its unsigned
  // difference is taken downwards.
  bool Falling(uint32_t off, int32_t base, int mode, Pres p, Sign s) {
    if (!D32(off, base, mode, p, s)) return false;
    const int32_t v = CurI32(off);
    if (Cont() && v > base) StoreU32LE(out_ + off, 2 * uint32_t(base) - uint32_t(v));
    return true;
  }
  bool Count(uint32_t off, int32_t base, int mode, Pres p, Sign s, int32_t cap) {
    if (!D32(off, base, mode, p, s)) return false;
    if (CurI32(off) > cap) StoreU32LE(out_ + off, uint32_t(cap));
    return true;
  }
  // The count goes into bits 1-9 of the u16 at off; a count beyond the
  // record's room is refused rather than written past the record.
  bool OpCount(uint32_t off, uint32_t cap) {
    int32_t n;
    if (!ReadDelta32(&n, 0, ctx_, kLenMode2, true, false) || uint32_t(n) > cap) return false;
    return SetBits(off, 2, 1, 9, uint32_t(n));
  }
  bool TimeWithCounter(uint32_t off) {
    const uint32_t prevTime = PrevU32(off);
    uint32_t t;
    if (!ReadTimeDelta(&t, prevTime / 100, ctx_, false, SignBit(Sign::SQ))) return false;
    const int32_t base = prev_ && prevTime / 100 == t ? int32_t(prevTime % 100 + 1) : 0;
    int32_t n;
    if (!ReadDelta32(&n, base, ctx_, kLenMode2, false, true)) return false;
    StoreU32LE(out_ + off, t * 100 + uint32_t(n % 100));
    return true;
  }

  bool FullLevels(uint32_t off, int n);
  bool ChangedLevels(uint32_t off, int n, bool bid);

 private:
  bool SignBit(Sign s) const { return SignBitOf(s, ctx_.continuation != 0); }

  DataCodecContext& ctx_;
  uint8_t* out_;
};

// Full form: an optional change mask, then per changed level a copy of a
// previous level with a new volume, a previous level found by index, or a
// new level. The cursor into the previous side and every index stay inside
// the side's n levels; a stream that points outside is refused.
inline bool FieldReader::FullLevels(uint32_t off, int n) {
  if (n > kMaxFullLevels || n < 0) return false;
  Level prev[kMaxFullLevels], side[kMaxFullLevels];
  LoadSide(prev_, off, n, prev);
  uint8_t changed;
  if (!ctx_.reader.ReadBit(&changed)) return false;
  if (!changed) return CopyPrev(off, off, uint32_t(12 * n));
  BitReader& r = ctx_.reader;
  uint32_t mask, part, flag;
  if (!r.ReadBits32(1, &mask) || !r.ReadBits32(1, &flag)) return false;
  const int head = n < 5 ? n : 5;
  if (flag) {
    if (!r.ReadBits32(uint32_t(head - 1), &part)) return false;
    mask |= part << 1;
  }
  if (n > 5) {
    if (!r.ReadBits32(1, &flag)) return false;
    if (flag) {
      if (!r.ReadBits32(uint32_t(n - 5), &part)) return false;
      mask |= part << 5;
    }
  }
  int j = 0;
  for (int i = 0; i < n; ++i) {
    Level& l = side[i];
    if (!(mask >> i & 1)) {
      if (j >= n) return false;
      l = prev[j++];
      continue;
    }
    uint32_t x, y, k, z;
    uint64_t volume;
    if (!r.ReadBits32(1, &x)) return false;
    if (x) {
      if (j >= n) return false;
      if (!ReadDelta64(&volume, uint64_t(prev[j].volume), ctx_, kLenMode2, true, true)) return false;
      l = {prev[j++].price, int64_t(volume)};
    } else if (!r.ReadBits32(1, &y)) {
      return false;
    } else if (y) {
      if (!r.ReadBits32(4, &k) || int(k) >= n || !r.ReadBits32(1, &z)) return false;
      volume = uint64_t(prev[k].volume);
      if (!z && !ReadDelta64(&volume, volume, ctx_, kLenMode2, true, true)) return false;
      l = {prev[k].price, int64_t(volume)};
      j = int(k) + 1;
    } else {
      // A new level does not move the cursor.
      int32_t price;
      if (!ReadDelta32(&price, prev[0].price, ctx_, kLenMode2, true, true) ||
          !ReadDelta64(&volume, 0, ctx_, kLenMode2, true, true))
        return false;
      l = {price, int64_t(volume)};
    }
  }
  for (int i = 0; i < n; ++i) StoreLevel(out_ + off + 12 * i, side[i]);
  return true;
}

// Changed form: per previous level unchanged, a new volume or removed; new
// levels fill the side up to n; then the side is sorted.
inline bool FieldReader::ChangedLevels(uint32_t off, int n, bool bid) {
  if (n > kMaxChangedLevels || n < 0) return false;
  Level prev[kMaxChangedLevels], side[kMaxChangedLevels];
  LoadSide(prev_, off, n, prev);
  BitReader& r = ctx_.reader;
  uint8_t changed;
  if (!r.ReadBit(&changed)) return false;
  if (!changed) return CopyPrev(off, off, uint32_t(12 * n));
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    uint8_t touched, removed;
    if (!r.ReadBit(&touched)) return false;
    if (!touched) {
      side[kept++] = prev[i];
      continue;
    }
    if (!r.ReadBit(&removed)) return false;
    if (removed) continue;
    uint64_t volume;
    if (!ReadDelta64(&volume, uint64_t(prev[i].volume), ctx_, kLenMode2, true, true)) return false;
    side[kept++] = {prev[i].price, int64_t(volume)};
  }
  for (; kept < n; ++kept) {
    int32_t price;
    uint64_t volume;
    if (!ReadDelta32(&price, prev[0].price, ctx_, kLenMode2, true, true) ||
        !ReadDelta64(&volume, 0, ctx_, kLenMode2, true, false))
      return false;
    side[kept] = {price, int64_t(volume)};
  }
  SortLevels(side, n, bid);
  for (int i = 0; i < n; ++i) StoreLevel(out_ + off + 12 * i, side[i]);
  return true;
}

// The codec skeleton of the decoders. out points to count zeroed records.
template <class Codec>
int DecodeListOf(const uint8_t* data, uint32_t len, typename Codec::Record* out, int count) {
  using Record = typename Codec::Record;
  if (!data || !len || !out || count <= 0) return 0;
  std::memset(static_cast<void*>(out), 0, sizeof(Record) * size_t(count));
  DataCodecContext ctx(data, len, Codec::kTimeMode, true);
  auto* bytes = reinterpret_cast<uint8_t*>(out);
  for (int i = 0; i < count; ++i) {
    uint8_t* cur = bytes + sizeof(Record) * size_t(i);
    FieldReader r(ctx, cur, i ? cur - sizeof(Record) : nullptr);
    if (!CodeRecord<Codec>(r)) return 0;
  }
  return 1;
}

template <class Codec>
int DecodePushOf(const uint8_t* data, uint32_t len, typename Codec::Record* out,
                 const typename Codec::Record* prev) {
  using Record = typename Codec::Record;
  if (!data || !len || !out) return 0;
  std::memset(static_cast<void*>(out), 0, sizeof(Record));
  DataCodecContext ctx(data, len, Codec::kTimeMode, false);
  FieldReader r(ctx, reinterpret_cast<uint8_t*>(out), reinterpret_cast<const uint8_t*>(prev));
  return CodeRecord<Codec>(r) ? 1 : 0;
}

}  // namespace quill::codec

// The field coder that decodes: each operation of record_coding.h reads its
// field from the bit stream into the record. Inline: this is the hot path of
// every push.
#pragma once

#include <algorithm>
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
  QUILL_CODEC_INLINE bool Begin() {
    if (!ctx_.reader.ReadBit(&ctx_.continuation)) return false;
    return !ctx_.continuation || prev_;
  }

  QUILL_CODEC_INLINE bool D32(uint32_t off, int32_t base, int mode, Pres p, Sign s) {
    int32_t v;
    if (!ReadDelta32(&v, base, ctx_, mode, p == Pres::A, SignBit(s))) return false;
    StoreLE32(out_ + off, uint32_t(v));
    return true;
  }
  QUILL_CODEC_INLINE bool D8(uint32_t off, uint8_t base, int mode, Pres p, Sign s) {
    return ReadDeltaByte(out_ + off, base, ctx_, mode, p == Pres::A, SignBit(s));
  }
  QUILL_CODEC_INLINE bool D64(uint32_t off, int64_t base, int mode, Pres p, Sign s) {
    uint64_t v;
    if (!ReadDelta64(&v, uint64_t(base), ctx_, mode, p == Pres::A, SignBit(s))) return false;
    StoreLE64(out_ + off, v);
    return true;
  }
  QUILL_CODEC_INLINE bool D64x(uint32_t off, int64_t base, int mode, Pres p, Sign s) {
    uint64_t v = LoadLE64(out_ + off);
    if (!ReadDelta64Scaled(&v, uint64_t(base), ctx_, true, mode, p == Pres::A, SignBit(s)))
      return false;
    StoreLE64(out_ + off, v);
    return true;
  }
  QUILL_CODEC_INLINE bool Dt(uint32_t off, uint32_t base, Pres p, Sign s) {
    uint32_t v;
    if (!ReadDateDelta(&v, base, ctx_, p == Pres::A, SignBit(s))) return false;
    StoreLE32(out_ + off, v);
    return true;
  }
  QUILL_CODEC_INLINE bool Tm(uint32_t off, uint32_t base, Pres p, Sign s) {
    uint32_t v;
    if (!ReadTimeDelta(&v, base, ctx_, p == Pres::A, SignBit(s))) return false;
    StoreLE32(out_ + off, v);
    return true;
  }
  QUILL_CODEC_INLINE bool F32(uint32_t off, uint32_t baseBits) {
    float v, base;
    std::memcpy(&v, out_ + off, 4);
    std::memcpy(&base, &baseBits, 4);
    if (!ReadFloat(&v, base, ctx_, false)) return false;
    std::memcpy(out_ + off, &v, 4);
    return true;
  }
  QUILL_CODEC_INLINE bool RawBits(uint32_t off, int width, int shift, int n) {
    uint32_t v;
    if (!ctx_.reader.ReadBits32(uint32_t(n), &v)) return false;
    return SetBits(off, width, shift, n, v);
  }
  QUILL_CODEC_INLINE bool D32Bits(uint32_t off, int width, int shift, int n, int mode, Sign s) {
    int32_t v;
    if (!ReadDelta32(&v, 0, ctx_, mode, true, SignBit(s))) return false;
    return SetBits(off, width, shift, n, uint32_t(v));
  }
  QUILL_CODEC_INLINE bool SetBits(uint32_t off, int width, int shift, int n, uint32_t value) {
    const uint32_t mask = LowMask(n) << shift;
    const uint32_t word = LoadField(out_ + off, width);
    StoreField(out_ + off, width, (word & ~mask) | ((value << shift) & mask));
    return true;
  }
  template <class Wanted>
  QUILL_CODEC_INLINE bool Choice(bool& bit, Wanted&&, bool = true) {
    uint8_t b;
    if (!ctx_.reader.ReadBit(&b)) return false;
    bit = b != 0;
    return true;
  }
  QUILL_CODEC_INLINE bool CopyPrev(uint32_t dst, uint32_t src, uint32_t len) {
    if (prev_) std::memcpy(out_ + dst, prev_ + src, len);
    else std::memset(out_ + dst, 0, len);
    return true;
  }
  // Within a continuation the value can only fall, and its unsigned
  // difference is taken downwards.
  QUILL_CODEC_INLINE bool Falling(uint32_t off, int32_t base, int mode, Pres p, Sign s) {
    if (!D32(off, base, mode, p, s)) return false;
    const int32_t v = CurI32(off);
    if (Cont() && v > base) StoreLE32(out_ + off, 2 * uint32_t(base) - uint32_t(v));
    return true;
  }
  QUILL_CODEC_INLINE bool Count(uint32_t off, int32_t base, int mode, Pres p, Sign s, int32_t cap) {
    if (!D32(off, base, mode, p, s)) return false;
    if (CurI32(off) > cap) StoreLE32(out_ + off, uint32_t(cap));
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
    StoreLE32(out_ + off, t * 100 + uint32_t(n % 100));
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
  if (n > kMaxFullLevels || n < 1) return false;
  BitReader& r = ctx_.reader;
  uint8_t changed;
  if (!r.ReadBit(&changed)) return false;
  if (!changed) return CopyPrev(off, off, uint32_t(12 * n));
  Level prev[kMaxFullLevels], side[kMaxFullLevels];
  LoadSide(prev_, off, n, prev);
  // Mask bit 0, the flag of bits 1 up and those bits, from one window.
  const uint32_t head = n < 5 ? uint32_t(n) : 5;
  const uint64_t headLeft = r.BitsLeft();
  const uint64_t headBits = r.Window();
  if (headLeft < 2) return false;
  uint32_t mask = uint32_t(headBits & 1), used = 2, part, flag;
  if (headBits & 2) {
    used += head - 1;
    if (headLeft < used) return false;
    mask |= uint32_t(headBits >> 2 & LowMask(int(head) - 1)) << 1;
  }
  r.Skip(used);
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
    // The bits x, then y, then (y = 1) a four-bit index and z, taken from
    // one window.
    const uint64_t left = r.BitsLeft();
    const uint64_t w = r.Window();
    uint64_t volume;
    if (!left) return false;
    if (w & 1) {  // x = 1
      r.Skip(1);
      if (j >= n) return false;
      if (!ReadDelta64(&volume, uint64_t(prev[j].volume), ctx_, kLenMode2, true, true)) return false;
      l = {prev[j++].price, int64_t(volume)};
    } else if (left < 2) {
      return false;
    } else if (w & 2) {  // y = 1
      const int k = int(w >> 2 & 15);
      if (left < 7 || k >= n) return false;
      r.Skip(7);
      volume = uint64_t(prev[k].volume);
      if (!(w >> 6 & 1) && !ReadDelta64(&volume, volume, ctx_, kLenMode2, true, true)) return false;
      l = {prev[k].price, int64_t(volume)};
      j = k + 1;
    } else {
      r.Skip(2);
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
// levels fill the side up to n; then the side is sorted. The side is worked
// on in place: kept levels move to the front over removed ones.
inline bool FieldReader::ChangedLevels(uint32_t off, int n, bool bid) {
  if (n > kMaxChangedLevels || n < 1) return false;
  BitReader& r = ctx_.reader;
  uint8_t changed;
  if (!r.ReadBit(&changed)) return false;
  if (!changed) return CopyPrev(off, off, uint32_t(12 * n));
  Level side[kMaxChangedLevels];
  LoadSide(prev_, off, n, side);
  const int32_t newLevelBase = side[0].price;
  int kept = 0;
  for (int i = 0; i < n;) {
    const uint64_t left = r.BitsLeft();
    if (!left) return false;
    const uint64_t w = r.Window();
    // A run of 0 bits: levels that stay as they were.
    uint32_t run = w ? uint32_t(__builtin_ctzll(w)) : 64;
    run = std::min<uint32_t>({run, left < 57 ? uint32_t(left) : 57u, uint32_t(n - i)});
    if (run) {
      if (kept == i) kept += int(run), i += int(run);
      else
        for (uint32_t k = 0; k < run; ++k) side[kept++] = side[i++];
      r.Skip(run);
      continue;
    }
    // 1 then 1: removed; 1 then 0: the level's volume changes.
    if (left < 2) return false;
    r.Skip(2);
    if (!(w & 2)) {
      uint64_t volume;
      if (!ReadDelta64(&volume, uint64_t(side[i].volume), ctx_, kLenMode2, true, true)) return false;
      side[kept++] = {side[i].price, int64_t(volume)};
    }
    ++i;
  }
  for (; kept < n; ++kept) {
    int32_t price;
    uint64_t volume;
    if (!ReadDelta32(&price, newLevelBase, ctx_, kLenMode2, true, true) ||
        !ReadDelta64(&volume, 0, ctx_, kLenMode2, true, false))
      return false;
    side[kept] = {price, int64_t(volume)};
  }
  SortLevels(side, n, bid);
  for (int i = 0; i < n; ++i) StoreLevel(out_ + off + 12 * i, side[i]);
  return true;
}

// The codec skeleton of the decoders: count records of a list, each
// against the one before. recordAt(i) gives the zeroed storage of record i,
// contiguous with record i - 1.
template <class Codec, class RecordAt>
int DecodeRecordsOf(const uint8_t* data, uint32_t len, int count, RecordAt&& recordAt) {
  constexpr size_t kSize = sizeof(typename Codec::Record);
  DataCodecContext ctx(data, len, Codec::kTimeMode, true);
  for (int i = 0; i < count; ++i) {
    uint8_t* cur = recordAt(i);
    FieldReader r(ctx, cur, i ? cur - kSize : nullptr);
    if (!CodeRecord<Codec>(r)) return 0;
  }
  return 1;
}

template <class Codec>
int DecodeListOf(const uint8_t* data, uint32_t len, typename Codec::Record* out, int count) {
  using Record = typename Codec::Record;
  if (!data || !len || !out || count <= 0) return 0;
  std::memset(static_cast<void*>(out), 0, sizeof(Record) * size_t(count));
  auto* bytes = reinterpret_cast<uint8_t*>(out);
  return DecodeRecordsOf<Codec>(data, len, count, [&](int i) { return bytes + sizeof(Record) * size_t(i); });
}

// The vector grows with the records decoded, so that the memory spent
// follows the bits that were really there, whatever count was announced.
template <class Codec>
int DecodeListInto(const uint8_t* data, uint32_t len, int count, std::vector<uint8_t>& bytes) {
  constexpr size_t kSize = sizeof(typename Codec::Record);
  bytes.clear();
  if (!data || !len || count <= 0) return 0;
  bytes.assign(kSize * size_t(count < 16 ? count : 16), 0);
  return DecodeRecordsOf<Codec>(data, len, count, [&](int i) {
    const size_t need = kSize * (size_t(i) + 1);
    if (bytes.size() < need) bytes.resize(std::min(kSize * size_t(count), 2 * need), 0);
    return bytes.data() + kSize * size_t(i);
  });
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

// Conventions shared by every record codec: the continuation bit, the
// 14-byte record header, the shared field groups and the notation of the
// codec tables. A record's fields are described once, as a template over a
// field coder C: the decoder (FieldReader) instantiates it to read, the
// encoders of the test tools to write. A coder offers these operations on
// the record it codes (offsets are byte offsets into the record; every one
// returns false when the stream ends or the value cannot be coded):
//
//   D32/D8/D64/D64x(off, base, mode, P|A, S|U|SQ)  value deltas
//   Dt/Tm(off, base, P|A, sign)       date and clock-time deltas
//   F32(off, baseBits)                a float or its base
//   RawBits(off, width, shift, n)     n raw bits into a bit field
//   D32Bits(off, width, shift, n, mode, sign)  D32(0, mode, A) into a bit field
//   SetBits(off, width, shift, n, v)  a bit field that is implied, not sent
//   Choice(bit, wanted[, zeroAllowed])  one bit the writer decides by wanted()
//   CopyPrev(dst, src, len)           bytes implied by the previous record
//   Falling(off, base, mode, P, sign) a value that can only fall in a continuation
//   Count(off, base, mode, P, sign, cap) a count stored and used at most cap
//   OpCount(off, cap)                 the operation count of an L2 OQ Ex record
//   FullLevels(off, n), ChangedLevels(off, n, bid)  one side of the book
//   TimeWithCounter(off)              the header time of time mode 2
//   Begin()                           the continuation bit
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "byte_io.h"
#include "decoded_records.h"
#include "value_coding.h"

namespace quill::codec {

enum class Pres : uint8_t { P, A };
// S: a sign bit; U: none; SQ: a sign bit only when the continuation bit is 0.
enum class Sign : uint8_t { S, U, SQ };
inline constexpr Pres kP = Pres::P;
inline constexpr Pres kA = Pres::A;
inline constexpr Sign kS = Sign::S;
inline constexpr Sign kU = Sign::U;
inline constexpr Sign kSQ = Sign::SQ;

inline bool SignBitOf(Sign s, bool continuation) {
  return s == Sign::S || (s == Sign::SQ && !continuation);
}

// Price word: bits 0-2 price code, 3-4 unit exponent, 5-11 unit multiplier
// less one; bits 12-15 are zero.
constexpr uint32_t kHeaderPriceWord = 8;
constexpr uint16_t kPriceWordBits = 0x0FFF;

inline int PriceCodeOf(uint16_t priceWord) { return priceWord & 7; }
inline uint32_t VolumeUnitOf(uint16_t priceWord) {
  return VolumeUnit((priceWord >> 3) & 3, (priceWord >> 5) & 0x7F);
}

// The amount that trading volume at a raw price adds: VolumeUnit x volume x
// price in currency units + 0.5, in extended precision, truncated toward
// zero; saturated where it leaves 64 bits.
inline int64_t TradeAmountEstimate(uint16_t priceWord, int64_t volume, int32_t rawPrice) {
  const long double e = (long double)VolumeUnitOf(priceWord) *
                            ((long double)volume * ((long double)rawPrice / PriceFactor(PriceCodeOf(priceWord)))) +
                        0.5L;
  if (e >= 9223372036854775807.0L) return INT64_MAX;
  if (e <= -9223372036854775808.0L) return INT64_MIN;
  return int64_t(e);
}

// Bit fields of 1, 2 or 4 bytes.
inline uint32_t LoadField(const uint8_t* p, int width) {
  return width == 1 ? p[0] : width == 2 ? LoadLE16(p) : LoadLE32(p);
}
inline void StoreField(uint8_t* p, int width, uint32_t v) {
  if (width == 1) p[0] = uint8_t(v);
  else if (width == 2) StoreLE16(p, uint16_t(v));
  else StoreLE32(p, v);
}
inline uint32_t LowMask(int n) { return n >= 32 ? ~uint32_t(0) : (uint32_t(1) << n) - 1; }

// Read access to the record being coded and to the record before it (the
// previous element of a list, or the previous push of the stock). Without a
// previous record every previous field is 0.
class RecordFields {
 public:
  RecordFields(const uint8_t* cur, const uint8_t* prev) : cur_(cur), prev_(prev) {}

  bool HasPrev() const { return prev_ != nullptr; }
  const uint8_t* Cur() const { return cur_; }
  const uint8_t* Prev() const { return prev_; }

  uint8_t PrevU8(uint32_t off) const { return prev_ ? prev_[off] : 0; }
  uint16_t PrevU16(uint32_t off) const { return prev_ ? LoadLE16(prev_ + off) : 0; }
  uint32_t PrevU32(uint32_t off) const { return prev_ ? LoadLE32(prev_ + off) : 0; }
  int32_t PrevI32(uint32_t off) const { return int32_t(PrevU32(off)); }
  int64_t PrevI64(uint32_t off) const { return prev_ ? int64_t(LoadLE64(prev_ + off)) : 0; }

  uint8_t CurU8(uint32_t off) const { return cur_[off]; }
  uint16_t CurU16(uint32_t off) const { return LoadLE16(cur_ + off); }
  uint32_t CurU32(uint32_t off) const { return LoadLE32(cur_ + off); }
  int32_t CurI32(uint32_t off) const { return int32_t(CurU32(off)); }
  int64_t CurI64(uint32_t off) const { return int64_t(LoadLE64(cur_ + off)); }

  // The current bytes equal the previous record's at src (zeros without one).
  bool CurEqualsPrev(uint32_t dst, uint32_t src, uint32_t len) const {
    if (prev_) return std::memcmp(cur_ + dst, prev_ + src, len) == 0;
    for (uint32_t i = 0; i < len; ++i)
      if (cur_[dst + i]) return false;
    return true;
  }
  bool CurEqualsPrev(uint32_t off, uint32_t len) const { return CurEqualsPrev(off, off, len); }

 protected:
  const uint8_t* cur_;
  const uint8_t* prev_;
};

// Price levels in a form convenient to work on.
struct Level {
  int32_t price;
  int64_t volume;
  bool operator==(const Level&) const = default;
};
constexpr int kMaxFullLevels = 16;
constexpr int kMaxChangedLevels = 60;

inline Level LoadLevel(const uint8_t* p) { return {int32_t(LoadLE32(p)), int64_t(LoadLE64(p + 4))}; }
inline void StoreLevel(uint8_t* p, const Level& l) {
  StoreLE32(p, uint32_t(l.price));
  StoreLE64(p + 4, uint64_t(l.volume));
}
// The side at off of a record, or zero levels without one.
inline void LoadSide(const uint8_t* record, uint32_t off, int n, Level* out) {
  if (!record) {
    for (int i = 0; i < n; ++i) out[i] = Level{0, 0};
    return;
  }
  for (int i = 0; i < n; ++i) out[i] = LoadLevel(record + off + 12 * i);
}

// Buy side: higher price first; sell side: lower price first; a zero price
// after every non-zero one; two zero prices by larger volume first.
inline bool LevelBefore(const Level& a, const Level& b, bool bid) {
  if (a.price != 0 && b.price != 0) return bid ? a.price > b.price : a.price < b.price;
  if (a.price != 0 || b.price != 0) return a.price != 0;
  return a.volume > b.volume;
}
// Levels that compare equal keep their order (an insertion sort; sides are
// short and mostly in order already).
inline void SortLevels(Level* levels, int n, bool bid) {
  for (int i = 1; i < n; ++i) {
    if (!LevelBefore(levels[i], levels[i - 1], bid)) continue;  // in place already
    const Level l = levels[i];
    int j = i;
    do {
      levels[j] = levels[j - 1];
      --j;
    } while (j > 0 && LevelBefore(l, levels[j - 1], bid));
    levels[j] = l;
  }
}

// --- Header and shared field groups -------------------------------------

template <class C>
bool CodeHeader(C& c, int timeMode) {
  const bool idOk = c.Relative() ? c.D32(0, c.PrevI32(0), kLenMode3, kP, kS)
                                 : c.D32(0, 0, kLenMode3, kA, kU);
  if (!idOk) return false;
  const uint32_t prevWord = c.PrevU16(kHeaderPriceWord) & kPriceWordBits;
  if (c.Cont()) {
    if (!c.SetBits(kHeaderPriceWord, 2, 0, 12, prevWord)) return false;
  } else {
    bool explicitWord;
    if (!c.Choice(
            explicitWord,
            [&] { return !c.HasPrev() || (c.CurU16(kHeaderPriceWord) & kPriceWordBits) != prevWord; },
            c.HasPrev()))
      return false;
    if (explicitWord) {
      if (!c.RawBits(kHeaderPriceWord, 2, 0, 3) || !c.RawBits(kHeaderPriceWord, 2, 3, 2) ||
          !c.RawBits(kHeaderPriceWord, 2, 5, 7))
        return false;
    } else if (!c.HasPrev() || !c.SetBits(kHeaderPriceWord, 2, 0, 12, prevWord)) {
      return false;  // nothing to copy the price word from
    }
  }
  if (!c.Dt(4, c.PrevU32(4), kP, kSQ)) return false;
  switch (timeMode) {
    case 1: return c.D32(10, c.PrevI32(10), kLenMode1, kA, kSQ);
    case 2: return c.TimeWithCounter(10);
    default: return c.Tm(10, c.PrevU32(10), kA, kSQ);
  }
}

// Open, high, low: one bit says whether they changed; a continuation's low
// can only fall.
template <class C>
bool CodeOpenHighLow(C& c, uint32_t off) {
  bool present;
  if (!c.Choice(present, [&] { return !c.CurEqualsPrev(off, 12); })) return false;
  if (!present) return c.CopyPrev(off, off, 12);
  return c.D32(off, c.PrevI32(off), kLenMode1, kP, kS) &&
         c.D32(off + 4, c.PrevI32(off + 4), kLenMode1, kP, kSQ) &&
         c.Falling(off + 8, c.PrevI32(off + 8), kLenMode1, kP, kSQ);
}

// Price, cumulative volume and amount; the amount goes as its difference
// from what the traded volume at the current price adds.
template <class C>
bool CodePriceVolumeAmount(C& c, uint32_t off) {
  if (!c.D32(off, c.PrevI32(off), kLenMode1, kP, kS) ||
      !c.D64x(off + 4, c.PrevI64(off + 4), kLenMode2, kA, kSQ))
    return false;
  int64_t base = 0;
  if (c.HasPrev()) {
    const int64_t traded = int64_t(uint64_t(c.CurI64(off + 4)) - uint64_t(c.PrevI64(off + 4)));
    base = int64_t(uint64_t(c.PrevI64(off + 12)) +
                   uint64_t(TradeAmountEstimate(c.CurU16(kHeaderPriceWord), traded, c.CurI32(off))));
  }
  return c.D64(off + 12, base, kLenMode3, kA, kS);
}

// An optional price and quantity pair, copied from the previous record when
// its bit is 0.
template <class C>
bool CodePriceQty(C& c, uint32_t off) {
  bool present;
  if (!c.Choice(present, [&] { return !c.CurEqualsPrev(off, 12); })) return false;
  if (!present) return c.CopyPrev(off, off, 12);
  return c.D32(off, c.PrevI32(off), kLenMode1, kP, kS) &&
         c.D64(off + 4, c.PrevI64(off + 4), kLenMode3, kP, kS);
}

// An optional pair of quantities; the second comes first, against a base
// that the caller gives.
template <class C>
bool CodeQtyPair(C& c, uint32_t off, int64_t secondBase) {
  bool present;
  if (!c.Choice(present, [&] { return !c.CurEqualsPrev(off, 16); })) return false;
  if (!present) return c.CopyPrev(off, off, 16);
  return c.D64(off + 8, secondBase, kLenMode2, kP, kS) && c.D64(off, 0, kLenMode2, kP, kS);
}

// count D32 fields in a row, each against the previous record's.
template <class C>
bool CodeI32Run(C& c, uint32_t off, int count, int mode, Pres p, Sign s) {
  for (int i = 0; i < count; ++i)
    if (!c.D32(off + 4 * i, c.PrevI32(off + 4 * i), mode, p, s)) return false;
  return true;
}
template <class C>
bool CodeI64Run(C& c, uint32_t off, int count, int mode, Pres p, Sign s) {
  for (int i = 0; i < count; ++i)
    if (!c.D64(off + 8 * i, c.PrevI64(off + 8 * i), mode, p, s)) return false;
  return true;
}

template <class C>
bool CodeL2Stats(C& c, uint32_t off) {
  return c.D64(off, c.PrevI64(off), kLenMode2, kP, kSQ) &&
         c.D64x(off + 8, c.PrevI64(off + 8), kLenMode3, kA, kS) &&
         c.D64x(off + 16, c.PrevI64(off + 16), kLenMode3, kA, kS) &&
         CodeI32Run(c, off + 24, 2, kLenMode1, kA, kS);
}

template <class C>
bool CodeIndexStats(C& c, uint32_t off) {
  return c.D64x(off, c.PrevI64(off), kLenMode3, kA, kS) &&
         c.D64x(off + 8, c.PrevI64(off + 8), kLenMode3, kA, kS) &&
         CodeI32Run(c, off + 16, 3, kLenMode2, kP, kS);
}

// Two triples of count, volume and amount.
template <class C>
bool CodeFundFlowGroup(C& c, uint32_t off) {
  for (uint32_t t = off; t < off + 40; t += 20)
    if (!c.D32(t, c.PrevI32(t), kLenMode3, kP, kSQ) ||
        !c.D64x(t + 4, c.PrevI64(t + 4), kLenMode3, kP, kSQ) ||
        !c.D64(t + 12, c.PrevI64(t + 12), kLenMode3, kP, kSQ))
      return false;
  return true;
}

// One side of the book: the full form for a record that stands by itself,
// the changed form (re-sorted) for a continuation.
template <class C>
bool CodeLevels(C& c, uint32_t off, int n, bool bid) {
  return c.Cont() ? c.ChangedLevels(off, n, bid) : c.FullLevels(off, n);
}

// One whole record: continuation bit, header, the data set's fields.
template <class Codec, class C>
bool CodeRecord(C& c) {
  return c.Begin() && CodeHeader(c, Codec::kTimeMode) && Codec::Fields(c);
}

// The decoders of a codec (field_reader.h): count records into out, count
// records into a byte vector that grows with the records decoded, one
// pushed record against the previous one (null for a full push). 1 on
// success, 0 on failure. Each codec family's source makes them once for its
// data sets; the headers declare them so that no other source makes them
// again.
//
// Each of them is one function with every field inlined, so that the
// reader's position lives in a register rather than in memory.
#define QUILL_CODEC_FLATTEN __attribute__((flatten))
template <class Codec>
QUILL_CODEC_FLATTEN int DecodeListOf(const uint8_t* data, uint32_t len, typename Codec::Record* out, int count);
template <class Codec>
QUILL_CODEC_FLATTEN int DecodeListInto(const uint8_t* data, uint32_t len, int count, std::vector<uint8_t>& bytes);
template <class Codec>
QUILL_CODEC_FLATTEN int DecodePushOf(const uint8_t* data, uint32_t len, typename Codec::Record* out,
                                     const typename Codec::Record* prev);

// `extern` to declare, nothing to make.
#define QUILL_LIST_DECODERS_OF(prefix, Codec)                                               \
  prefix template int DecodeListOf<Codec>(const uint8_t*, uint32_t, Codec::Record*, int); \
  prefix template int DecodeListInto<Codec>(const uint8_t*, uint32_t, int, std::vector<uint8_t>&)
#define QUILL_PUSH_DECODER_OF(prefix, Codec) \
  prefix template int DecodePushOf<Codec>(const uint8_t*, uint32_t, Codec::Record*, const Codec::Record*)

}  // namespace quill::codec

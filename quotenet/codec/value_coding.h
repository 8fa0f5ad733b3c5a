// Value coding of the quote protocol on top of the bit stream: each field is
// a difference against a base, sent as a variable-length integer whose
// length class a short prefix announces; an unchanged field usually costs
// one bit. Also the small conversions the record codecs need.
//
// Readers return 1 on success and 0 when the bit stream ran out (the output
// may then be partly written). Writers return the number of bits written,
// or -1 for a value the coding cannot carry (see WriteVarIntMagnitude).
// All arithmetic on coded values wraps, as the servers' integers do.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "bit_stream.h"

namespace quill::codec {

// The decoding context of one codec call.
struct DataCodecContext {
  int reserved = 0;
  BitReader reader;
  uint8_t continuation = 0;  // first bit of the current record
  uint8_t relativeId = 0;    // 1 in list codecs, 0 in push codecs
  int timeMode = 0;          // 0 HHMMSS, 1 plain number, 2 HHMMSS*100 + counter

  DataCodecContext() = default;
  DataCodecContext(const uint8_t* data, uint32_t size, int mode, bool relative)
      : reader(data, size), relativeId(relative ? 1 : 0), timeMode(mode) {}
};

// Length modes of a VarInt prefix.
enum : int { kLenMode1 = 1, kLenMode2 = 2, kLenMode3 = 3 };

// Entry i (0..14) is 2^(4(i+1)) - 1; entry 15 is the largest signed 64-bit
// value. The range index of a magnitude selects a field of 4(i+1) bits.
extern const uint64_t kVarIntRangeTable[16];
// -1 when the magnitude is above the last entry.
int VarIntRangeIndex(uint64_t magnitude);

// Factor of one raw price unit: 10^(code - 2) for codes 0, 1, 3..7, else 1.
double PriceFactor(int code);
// Shares in one counted unit of volume.
uint32_t VolumeUnit(int code, int multiplier);

inline uint32_t HmsToSeconds(uint32_t hhmmss) {
  return hhmmss % 100 + 60 * (hhmmss / 100 % 100) + 3600 * (hhmmss / 10000);
}
inline uint32_t SecondsToHms(uint32_t s) {
  return s % 60 + 100 * ((s % 3600) / 60) + 10000 * (s / 3600);
}
namespace detail {
// Days before each month in a 366-day year.
inline constexpr uint32_t kCumulativeDays[12] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
// MMDD of each day of a 366-day year.
inline constexpr std::array<uint16_t, 366> kMonthDayOfDay = [] {
  std::array<uint16_t, 366> t{};
  for (uint32_t r = 0; r < 366; ++r) {
    uint32_t month = 12;
    while (kCumulativeDays[month - 1] > r) --month;
    t[r] = uint16_t(month * 100 + r - kCumulativeDays[month - 1] + 1);
  }
  return t;
}();
}  // namespace detail

// Day numbers of a 366-day calendar: every date of a leap year maps to a
// distinct number and back. A month outside 1..12 or a day outside 1..31
// counts as the nearest one.
inline uint32_t DateToDayNumber(uint32_t yyyymmdd) {
  uint32_t month = yyyymmdd / 100 % 100;
  month = month < 1 ? 1 : month > 12 ? 12 : month;
  uint32_t day = yyyymmdd % 100;
  day = day < 1 ? 1 : day > 31 ? 31 : day;
  return yyyymmdd / 10000 * 366 + detail::kCumulativeDays[month - 1] + day - 1;
}
inline uint32_t DayNumberToDate(uint32_t n) { return n / 366 * 10000 + detail::kMonthDayOfDay[n % 366]; }


// The coded difference of one field, in stream order: the presence bit
// (unless the field is always present; 0 says the field takes its base),
// the x100 bit (when the field has one), the sign bit (when signed), the
// length prefix of the mode and a magnitude of at most maxBits bits.
struct CodedDiff {
  uint8_t present = 1;
  uint8_t scaled = 0;
  uint8_t negative = 0;
  uint64_t magnitude = 0;
};

// The VarInt of a difference read field by field; the slow path of
// ReadCodedDiff for fields that do not fit its window.
int ReadVarIntStepwise(BitReader& r, bool sign, int mode, uint32_t maxBits, uint8_t* negative,
                       uint64_t* magnitude);

// Most differences lie inside the reader's window and are taken from it in
// one step; a longer one, or one that meets the end of the stream, goes
// field by field, with the same result.
QUILL_CODEC_INLINE int ReadCodedDiff(BitReader& r, bool alwaysPresent, bool hasScaleBit, bool sign, int mode,
                         uint32_t maxBits, CodedDiff* d) {
  const uint64_t left = r.BitsLeft();
  const uint64_t w = r.Window();
  uint32_t lead = 0;
  d->scaled = 0;
  d->present = 1;
  if (!alwaysPresent) {
    if (!left) return 0;
    if (!(w & 1)) {
      r.Skip(1);
      d->present = 0;
      return 1;
    }
    lead = 1;
  }
  if (hasScaleBit) {
    if (left <= lead) return 0;
    d->scaled = uint8_t(w >> lead & 1);
    ++lead;
  }
  const uint64_t v = w >> lead;
  const uint32_t s = sign ? 1 : 0;
  uint32_t prefix = 0, bits = 0;
  if (mode == kLenMode3) {
    const uint32_t k = uint32_t(v >> s) & 7;
    if (k != 7) {
      prefix = 3, bits = 4 * k + 4;
    } else if (const uint64_t rest = v >> (s + 3)) {  // 32 bits and more
      const uint32_t m = uint32_t(__builtin_ctzll(rest)) + 1;
      prefix = 3 + m, bits = 28 + 4 * m;
    }
  } else if (const uint64_t rest = v >> s) {
    prefix = uint32_t(__builtin_ctzll(rest)) + 1;
    bits = mode == kLenMode1 ? (prefix == 1 ? 2 : 4 * (prefix - 1)) : 4 * prefix;
  }
  const uint32_t total = lead + s + prefix + bits;
  if (bits && bits <= maxBits && total <= 57 && total <= left) [[likely]] {
    d->negative = uint8_t(v & s);
    d->magnitude = (v >> (s + prefix)) & ((uint64_t(1) << bits) - 1);
    r.Skip(total);
    return 1;
  }
  r.Skip(lead);
  // On copies, so that neither the reader nor d has its address taken and
  // both can stay in registers on the fast path.
  BitReader stepwise = r;
  uint8_t negative;
  uint64_t magnitude;
  const int ok = ReadVarIntStepwise(stepwise, sign, mode, maxBits, &negative, &magnitude);
  r = stepwise;
  d->negative = negative;
  d->magnitude = magnitude;
  return ok;
}

QUILL_CODEC_INLINE uint64_t SignedValue64(const CodedDiff& d) {
  return d.negative ? uint64_t(0) - d.magnitude : d.magnitude;
}
QUILL_CODEC_INLINE int32_t SignedValue32(const CodedDiff& d) {
  const uint32_t m = uint32_t(d.magnitude);
  return int32_t(d.negative ? uint32_t(0) - m : m);
}

QUILL_CODEC_INLINE int ReadVarInt64(uint64_t* out, DataCodecContext& ctx, bool sign, int mode) {
  CodedDiff d;
  if (!ReadCodedDiff(ctx.reader, true, false, sign, mode, 64, &d)) return 0;
  *out = SignedValue64(d);
  return 1;
}

// A field longer than 32 bits fails.
QUILL_CODEC_INLINE int ReadVarInt32(int32_t* out, DataCodecContext& ctx, bool sign, int mode) {
  CodedDiff d;
  if (!ReadCodedDiff(ctx.reader, true, false, sign, mode, 32, &d)) return 0;
  *out = SignedValue32(d);
  return 1;
}

QUILL_CODEC_INLINE int ReadDelta32(int32_t* out, int32_t base, DataCodecContext& ctx, int mode,
                       bool alwaysPresent, bool sign) {
  CodedDiff d;
  if (!ReadCodedDiff(ctx.reader, alwaysPresent, false, sign, mode, 32, &d)) return 0;
  if (!d.present) return *out = base, 1;
  const int32_t v = SignedValue32(d);
  // A present zero stands for the value 0: an unchanged value has its
  // one-bit form already.
  *out = v || alwaysPresent ? int32_t(uint32_t(base) + uint32_t(v)) : 0;
  return 1;
}

QUILL_CODEC_INLINE int ReadDeltaByte(uint8_t* out, uint8_t base, DataCodecContext& ctx, int mode,
                         bool alwaysPresent, bool sign) {
  int32_t v;
  if (!ReadDelta32(&v, base, ctx, mode, alwaysPresent, sign)) return 0;
  *out = uint8_t(v);
  return 1;
}

QUILL_CODEC_INLINE int ReadDelta64(uint64_t* out, uint64_t base, DataCodecContext& ctx, int mode,
                       bool alwaysPresent, bool sign) {
  CodedDiff d;
  if (!ReadCodedDiff(ctx.reader, alwaysPresent, false, sign, mode, 64, &d)) return 0;
  if (!d.present) return *out = base, 1;
  const uint64_t v = SignedValue64(d);
  *out = v || alwaysPresent ? base + v : 0;
  return 1;
}

QUILL_CODEC_INLINE int ReadDelta64Scaled(uint64_t* out, uint64_t base, DataCodecContext& ctx,
                             bool hasScaleBit, int mode, bool alwaysPresent, bool sign) {
  CodedDiff d;
  if (!ReadCodedDiff(ctx.reader, alwaysPresent, hasScaleBit, sign, mode, 64, &d)) return 0;
  if (!d.present) return *out = base, 1;
  uint64_t v = SignedValue64(d);
  if (d.scaled) v *= 100;
  // A present zero leaves the output as it was (zero in a fresh record).
  if (alwaysPresent || v) *out = base + v;
  return 1;
}

QUILL_CODEC_INLINE int ReadDateDelta(uint32_t* out, uint32_t base, DataCodecContext& ctx, bool alwaysPresent,
                         bool sign) {
  int32_t day = 0;
  if (!ReadDelta32(&day, int32_t(DateToDayNumber(base)), ctx, kLenMode2, alwaysPresent, sign))
    return 0;
  *out = day ? DayNumberToDate(uint32_t(day)) : 0;
  return 1;
}

QUILL_CODEC_INLINE int ReadTimeDelta(uint32_t* out, uint32_t base, DataCodecContext& ctx, bool alwaysPresent,
                         bool sign) {
  int32_t secs;
  if (!ReadDelta32(&secs, int32_t(HmsToSeconds(base)), ctx, kLenMode2, alwaysPresent, sign))
    return 0;
  *out = SecondsToHms(uint32_t(secs));
  return 1;
}

QUILL_CODEC_INLINE int ReadFloat(float* out, float defaultValue, DataCodecContext& ctx, bool alwaysPresent) {
  uint8_t present = 1;
  if (!alwaysPresent && !ctx.reader.ReadBit(&present)) return 0;
  if (!present) return *out = defaultValue, 1;
  // 32 raw bits, least significant first: the float's little-endian bytes.
  uint32_t raw;
  if (!ctx.reader.ReadBits32(32, &raw)) return 0;
  if constexpr (std::endian::native != std::endian::little) raw = __builtin_bswap32(raw);
  std::memcpy(out, &raw, 4);
  return 1;
}

// Writes one VarInt of the magnitude: the sign bit when signed, the prefix of
// the mode, the magnitude. -1 (nothing written) when the magnitude is above
// the range table.
int WriteVarIntMagnitude(uint64_t magnitude, bool negative, BitWriter& w, bool sign, int mode);
// Without a sign bit the difference is carried as its unsigned bit pattern,
// which is what the reader adds back to the base.
int WriteVarInt(int32_t value, BitWriter& w, bool sign, int mode);
int WriteVarInt64(int64_t value, BitWriter& w, bool sign, int mode);

int WriteDelta32(int32_t value, int32_t base, BitWriter& w, int mode, bool alwaysPresent,
                 bool sign);
int WriteDelta64(int64_t value, int64_t base, BitWriter& w, int mode, bool alwaysPresent,
                 bool sign);
// With the scale bit, a difference that is a multiple of 100 goes as its
// hundredth.
int WriteDelta64Scaled(int64_t value, int64_t base, BitWriter& w, bool hasScaleBit, int mode,
                       bool alwaysPresent, bool sign);
int WriteDateDelta(uint32_t value, uint32_t base, BitWriter& w, bool alwaysPresent, bool sign);
int WriteTimeDelta(uint32_t value, uint32_t base, BitWriter& w, bool alwaysPresent, bool sign);
int WriteFloat(float value, float defaultValue, BitWriter& w, bool alwaysPresent);

}  // namespace quill::codec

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
// Day numbers of a 366-day calendar: every date of a leap year maps to a
// distinct number and back.
uint32_t DateToDayNumber(uint32_t yyyymmdd);
uint32_t DayNumberToDate(uint32_t n);

// The readers are on the decoding hot path and stay inline.

// The sign bit and the length prefix of one VarInt: the number of magnitude
// bits that follow.
inline int ReadVarIntPrefix(DataCodecContext& ctx, bool sign, int mode, uint8_t* negative,
                            uint32_t* bits) {
  BitReader& r = ctx.reader;
  *negative = 0;
  if (sign && !r.ReadBit(negative)) return 0;
  int m;
  if (mode == kLenMode3) {
    uint32_t k;
    if (!r.ReadBits32(3, &k)) return 0;
    *bits = 4 * k + 4;
    if (k != 7) return 1;
    if (!r.ReadUnary(true, &m)) return 0;
    // A prefix this long asks for more than 64 bits and fails in the field
    // read; the cap only keeps the product from wrapping.
    *bits = 28 + 4 * uint32_t(m > 20 ? 20 : m);
    return 1;
  }
  if (!r.ReadUnary(true, &m)) return 0;
  const uint32_t mm = uint32_t(m > 20 ? 20 : m);
  *bits = mode == kLenMode1 ? (mm == 1 ? 2 : 4 * (mm - 1)) : 4 * mm;
  return 1;
}

inline int ReadVarInt64(uint64_t* out, DataCodecContext& ctx, bool sign, int mode) {
  uint8_t negative;
  uint32_t bits;
  uint64_t v;
  if (!ReadVarIntPrefix(ctx, sign, mode, &negative, &bits) || !ctx.reader.ReadBits64(bits, &v))
    return 0;
  *out = negative ? uint64_t(0) - v : v;
  return 1;
}

// A field longer than 32 bits fails.
inline int ReadVarInt32(int32_t* out, DataCodecContext& ctx, bool sign, int mode) {
  uint8_t negative;
  uint32_t bits;
  uint32_t v;
  if (!ReadVarIntPrefix(ctx, sign, mode, &negative, &bits) || !ctx.reader.ReadBits32(bits, &v))
    return 0;
  *out = int32_t(negative ? uint32_t(0) - v : v);
  return 1;
}

inline int ReadDelta32(int32_t* out, int32_t base, DataCodecContext& ctx, int mode,
                       bool alwaysPresent, bool sign) {
  uint8_t present = 1;
  if (!alwaysPresent && !ctx.reader.ReadBit(&present)) return 0;
  if (!present) return *out = base, 1;
  int32_t d;
  if (!ReadVarInt32(&d, ctx, sign, mode)) return 0;
  // A present zero stands for the value 0: an unchanged value has its
  // one-bit form already.
  *out = d || alwaysPresent ? int32_t(uint32_t(base) + uint32_t(d)) : 0;
  return 1;
}

inline int ReadDeltaByte(uint8_t* out, uint8_t base, DataCodecContext& ctx, int mode,
                         bool alwaysPresent, bool sign) {
  int32_t v;
  if (!ReadDelta32(&v, base, ctx, mode, alwaysPresent, sign)) return 0;
  *out = uint8_t(v);
  return 1;
}

inline int ReadDelta64(uint64_t* out, uint64_t base, DataCodecContext& ctx, int mode,
                       bool alwaysPresent, bool sign) {
  uint8_t present = 1;
  if (!alwaysPresent && !ctx.reader.ReadBit(&present)) return 0;
  if (!present) return *out = base, 1;
  uint64_t d;
  if (!ReadVarInt64(&d, ctx, sign, mode)) return 0;
  *out = d || alwaysPresent ? base + d : 0;
  return 1;
}

inline int ReadDelta64Scaled(uint64_t* out, uint64_t base, DataCodecContext& ctx,
                             bool hasScaleBit, int mode, bool alwaysPresent, bool sign) {
  uint8_t present = 1;
  if (!alwaysPresent && !ctx.reader.ReadBit(&present)) return 0;
  if (!present) return *out = base, 1;
  uint8_t scaled = 0;
  if (hasScaleBit && !ctx.reader.ReadBit(&scaled)) return 0;
  uint64_t d;
  if (!ReadVarInt64(&d, ctx, sign, mode)) return 0;
  if (scaled) d *= 100;
  // A present zero leaves the output as it was (zero in a fresh record).
  if (alwaysPresent || d) *out = base + d;
  return 1;
}

inline int ReadDateDelta(uint32_t* out, uint32_t base, DataCodecContext& ctx, bool alwaysPresent,
                         bool sign) {
  int32_t day = 0;
  if (!ReadDelta32(&day, int32_t(DateToDayNumber(base)), ctx, kLenMode2, alwaysPresent, sign))
    return 0;
  *out = day ? DayNumberToDate(uint32_t(day)) : 0;
  return 1;
}

inline int ReadTimeDelta(uint32_t* out, uint32_t base, DataCodecContext& ctx, bool alwaysPresent,
                         bool sign) {
  int32_t secs;
  if (!ReadDelta32(&secs, int32_t(HmsToSeconds(base)), ctx, kLenMode2, alwaysPresent, sign))
    return 0;
  *out = SecondsToHms(uint32_t(secs));
  return 1;
}

inline int ReadFloat(float* out, float defaultValue, DataCodecContext& ctx, bool alwaysPresent) {
  uint8_t present = 1;
  if (!alwaysPresent && !ctx.reader.ReadBit(&present)) return 0;
  if (!present) return *out = defaultValue, 1;
  uint8_t raw[4];
  std::memcpy(raw, out, 4);
  if (!ctx.reader.ReadBitsRaw(32, raw)) return 0;
  std::memcpy(out, raw, 4);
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

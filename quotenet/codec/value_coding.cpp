/*
 * Implements the writing side of the value coding, the slow path of its reader and the price and
 * volume conversions. The delta writers reduce a value to a difference against its base, add
 * presence and scale bits where the field has them, and end in WriteVarIntMagnitude, which picks
 * the length class. Dates and times are first turned into day numbers and seconds and then use the
 * same path; floats bypass it. Prefix formulas here must agree with the fast path in
 * ReadCodedDiff, or streams stop decoding.
 */
#include "value_coding.h"

#include <type_traits>

namespace quill::codec {

const uint64_t kVarIntRangeTable[16] = {
    0xFull,          0xFFull,          0xFFFull,          0xFFFFull,
    0xFFFFFull,      0xFFFFFFull,      0xFFFFFFFull,      0xFFFFFFFFull,
    0xFFFFFFFFFull,  0xFFFFFFFFFFull,  0xFFFFFFFFFFFull,  0xFFFFFFFFFFFFull,
    0xFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFull, 0x7FFFFFFFFFFFFFFFull,
};

int VarIntRangeIndex(uint64_t magnitude) {
  // The first entry large enough wins: 15 gives index 0 (4 bits), 16 gives index 1 (8 bits). A
  // magnitude of 2^63 is above the last entry and gives -1.
  for (int i = 0; i < 16; ++i)
    if (magnitude <= kVarIntRangeTable[i]) return i;
  return -1;
}

double PriceFactor(int code) {
  // Only the low byte counts. Code 2 has no case because its factor is the default, 1.
  switch (code & 0xFF) {
    case 0: return 0.01;
    case 1: return 0.1;
    case 3: return 10;
    case 4: return 100;
    case 5: return 1000;
    case 6: return 10000;
    case 7: return 100000;
    default: return 1;
  }
}

uint32_t VolumeUnit(int code, int multiplier) {
  uint32_t unit;
  switch (int16_t(code)) {
    case 1: unit = 10; break;
    case 2: unit = 100; break;
    case 3: unit = 1000; break;
    default: unit = 1; break;
  }
  // The multiplier is stored less one, so 0 means a single unit: code 2 with multiplier 4 gives
  // 100 * 5 = 500. Only its low 16 bits count, which keeps the product within 32 bits.
  return unit * (uint32_t(uint16_t(multiplier)) + 1);
}

int ReadVarIntStepwise(BitReader& r, bool sign, int mode, uint32_t maxBits, uint8_t* negative,
                       uint64_t* magnitude) {
  *negative = 0;
  if (sign && !r.ReadBit(negative)) return 0;
  uint32_t bits;
  int m;
  if (mode == kLenMode3) {
    uint32_t k;
    if (!r.ReadBits32(3, &k)) return 0;
    // Classes 0 to 6 give 4 to 28 bits; 7 is an escape to a unary count, where a count of 1 means
    // 32 bits and 9 means 64.
    bits = 4 * k + 4;
    if (k == 7) {
      if (!r.ReadUnary(true, &m)) return 0;
      // A prefix this long asks for more than 64 bits and fails in the
      // field read; the cap only keeps the product from wrapping.
      bits = 28 + 4 * uint32_t(m > 20 ? 20 : m);
    }
  } else {
    if (!r.ReadUnary(true, &m)) return 0;
    const uint32_t mm = uint32_t(m > 20 ? 20 : m);
    // In mode 1 a prefix of one bit announces the 2-bit short form, so longer prefixes are one
    // step behind mode 2: a count of 3 gives 8 bits here and 12 there.
    bits = mode == kLenMode1 ? (mm == 1 ? 2 : 4 * (mm - 1)) : 4 * mm;
  }
  // The width is checked before the magnitude is read, so a field too wide for its target fails
  // instead of being cut.
  return bits <= maxBits && r.ReadBits64(bits, magnitude);
}

int WriteVarIntMagnitude(uint64_t c, bool negative, BitWriter& w, bool sign, int mode) {
  // Looked up before the first write, so a refused magnitude leaves nothing of its own in the
  // stream.
  const int i = VarIntRangeIndex(c);
  if (i < 0) return -1;
  const uint64_t start = w.BitCount();
  if (sign) w.WriteValue(negative ? 1 : 0, 1);
  if (mode == kLenMode1) {
    // Short form: a 1 as prefix, then two magnitude bits, lowest first. For c = 2 the value is 5,
    // sent as 1, 0, 1.
    if (c < 4) {
      w.WriteValue(1 | (c << 1), 3);
      return int(w.BitCount() - start);
    }
    // This 0 rules out the short form and lengthens the unary prefix that follows by one, as the
    // reader's mode 1 formula expects.
    w.WriteValue(0, 1);
  }
  if (mode == kLenMode3) {
    // Index 9 is sent as class 7, two 0 bits and a 1; the reader counts 3 and gets 28 + 12 = 40
    // bits, the same as 4 * (9 + 1).
    w.WriteValue(uint64_t(i < 7 ? i : 7), 3);
    if (i >= 7) {
      w.WriteRepeatedBit(false, uint32_t(i - 7));
      w.WriteValue(1, 1);
    }
  } else {
    w.WriteRepeatedBit(false, uint32_t(i));
    w.WriteValue(1, 1);
  }
  // In mode 2, 300 has index 2: three prefix bits and 12 magnitude bits, 15 in all before any sign
  // bit.
  w.WriteValue(c, uint32_t(4 * (i + 1)));
  return int(w.BitCount() - start);
}

int WriteVarInt(int32_t value, BitWriter& w, bool sign, int mode) {
  const uint32_t bitsOf = uint32_t(value);
  // Negating as unsigned gives the smallest int32_t its magnitude of 2^31 without overflow.
  // Keeping the result in 32 bits stops an unsigned negative difference from widening beyond what
  // a 32-bit field can read.
  const uint32_t magnitude = sign && value < 0 ? uint32_t(0) - bitsOf : bitsOf;
  return WriteVarIntMagnitude(magnitude, value < 0, w, sign, mode);
}

int WriteVarInt64(int64_t value, BitWriter& w, bool sign, int mode) {
  const uint64_t bitsOf = uint64_t(value);
  // The smallest int64_t has magnitude 2^63, which the table cannot hold, so it yields -1; so does
  // any negative difference sent without a sign bit.
  const uint64_t magnitude = sign && value < 0 ? uint64_t(0) - bitsOf : bitsOf;
  return WriteVarIntMagnitude(magnitude, value < 0, w, sign, mode);
}

namespace {

// The presence bit of a P field; true when a difference follows.
bool WritePresence(bool differs, BitWriter& w, bool alwaysPresent) {
  if (alwaysPresent) return true;
  w.WriteValue(differs ? 1 : 0, 1);
  return differs;
}

int Written(uint64_t start, const BitWriter& w, int last) {
  // Passes on a failure of the magnitude; a presence or scale bit written before it stays in w.
  return last < 0 ? -1 : int(w.BitCount() - start);
}

}  // namespace

namespace {

// The difference of a P or A field: the presence bit (P), then the
// difference, or 0 when the value is 0 (a present zero).
template <class T, class WriteDiff>
int WriteDeltaWith(T value, T base, BitWriter& w, bool alwaysPresent, WriteDiff writeDiff) {
  using U = std::make_unsigned_t<T>;
  const uint64_t start = w.BitCount();
  if (!WritePresence(value != base, w, alwaysPresent)) return Written(start, w, 0);
  // A P field that becomes 0 sends a zero difference instead of the real one: base 500 and value 0
  // give 0, not -500. This is unambiguous because an unchanged value has already returned above.
  const T d = alwaysPresent || value ? T(U(value) - U(base)) : T(0);
  return Written(start, w, writeDiff(d));
}

}  // namespace

int WriteDelta32(int32_t value, int32_t base, BitWriter& w, int mode, bool alwaysPresent,
                 bool sign) {
  return WriteDeltaWith(value, base, w, alwaysPresent,
                        [&](int32_t d) { return WriteVarInt(d, w, sign, mode); });
}

int WriteDelta64(int64_t value, int64_t base, BitWriter& w, int mode, bool alwaysPresent,
                 bool sign) {
  return WriteDeltaWith(value, base, w, alwaysPresent,
                        [&](int64_t d) { return WriteVarInt64(d, w, sign, mode); });
}

int WriteDelta64Scaled(int64_t value, int64_t base, BitWriter& w, bool hasScaleBit, int mode,
                       bool alwaysPresent, bool sign) {
  return WriteDeltaWith(value, base, w, alwaysPresent, [&](int64_t d) {
    // Without a sign bit the reader adds the magnitude, so only a difference
    // that is not negative can be scaled and still come back.
    const bool scaled = hasScaleBit && d != 0 && d % 100 == 0 && (sign || d > 0);
    // Written even when 0, because the reader takes this bit before the sign and prefix.
    if (hasScaleBit) w.WriteValue(scaled ? 1 : 0, 1);
    // A difference of 123400 goes as 1234, which needs 12 magnitude bits instead of 20.
    return WriteVarInt64(scaled ? d / 100 : d, w, sign, mode);
  });
}

int WriteDateDelta(uint32_t value, uint32_t base, BitWriter& w, bool alwaysPresent, bool sign) {
  // Day numbers keep steps across months small: from 20240229 to 20240301 is 1, not 72. Date 0
  // maps to day 0, which the reader turns back into 0.
  return WriteDelta32(int32_t(DateToDayNumber(value)), int32_t(DateToDayNumber(base)), w,
                      kLenMode2, alwaysPresent, sign);
}

int WriteTimeDelta(uint32_t value, uint32_t base, BitWriter& w, bool alwaysPresent, bool sign) {
  // From 92959 to 93000 is 1 second, not 41. A seconds part of 60 or more comes back normalized:
  // 92960 returns as 93000.
  return WriteDelta32(int32_t(HmsToSeconds(value)), int32_t(HmsToSeconds(base)), w, kLenMode2,
                      alwaysPresent, sign);
}

int WriteFloat(float value, float defaultValue, BitWriter& w, bool alwaysPresent) {
  const uint64_t start = w.BitCount();
  uint32_t bits, base;
  std::memcpy(&bits, &value, 4);
  std::memcpy(&base, &defaultValue, 4);
  // Compares bit patterns, not values: 0.0 and -0.0 count as different, while a NaN with the same
  // bits counts as unchanged.
  if (!WritePresence(bits != base, w, alwaysPresent)) return Written(start, w, 0);
  w.WriteValue(bits, 32);
  return Written(start, w, 0);
}

}  // namespace quill::codec

/*
 * Checks the bit-level coding of integers, differences, dates, times, floats and unit tables, by
 * exact field widths, by hand-written bit strings and by writing fields and reading them back. A
 * test writes into a BitWriter, wraps the result in Stream and reads through its ctx, whose
 * position moves on with every field. The stream carries neither mode nor base nor flags, so a
 * read must repeat the arguments of its write, in the same order. The last test chains thousands
 * of random fields and cuts the stream at many lengths.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "bit_text.h"
#include "value_coding.h"

using namespace quill::codec;

namespace {

// Keeps the bytes and the reading context together. The member bytes must stay declared before
// ctx: members are initialised in that order, and ctx is built from bytes.data().
struct Stream {
  std::vector<uint8_t> bytes;
  DataCodecContext ctx;
  explicit Stream(const BitWriter& w) : bytes(w.Bytes()), ctx(bytes.data(), uint32_t(bytes.size()), 0, false) {}
  // Takes bits as text, where spaces merely group them: "1 1 01" is four bits.
  explicit Stream(std::string_view bitText)
      : bytes(BytesFromBitText(bitText)), ctx(bytes.data(), uint32_t(bytes.size()), 0, false) {}
};

}  // namespace

// The expected widths show the classes. Mode 1 codes 3 as a prefix bit and 2 value bits, and 4 as
// 2 and 4. Mode 2 adds 4 value bits for each further prefix bit, so 255 takes 2 + 8 and 256 takes
// 3 + 12. Mode 3 begins with a 3-bit k: 15 takes 3 + 4 bits, 16 takes 3 + 8. A sign adds one bit
// in front.
TEST(ValueCoding, VarIntLengthClasses) {
  struct Case {
    int64_t value;
    bool sign;
    int mode;
    int bits;
  } cases[] = {
      {3, false, 1, 3},       {4, false, 1, 6},       {0, false, 1, 3},
      {15, false, 2, 5},      {16, false, 2, 10},     {255, false, 2, 10},
      {256, false, 2, 15},    {15, false, 3, 7},      {16, false, 3, 11},
      {0xFFFFFFFF, false, 3, 3 + 1 + 32},                 {int64_t(1) << 32, false, 3, 3 + 1 + 1 + 36},
      {-5, true, 1, 1 + 6},   {-3, true, 1, 1 + 3},   {INT64_MAX, false, 2, 16 + 64},
      {INT64_MAX, true, 3, 1 + 3 + 8 + 1 + 64},       {-INT64_MAX, true, 1, 1 + 1 + 16 + 64},
  };
  for (const auto& c : cases) {
    BitWriter w;
    EXPECT_EQ(WriteVarInt64(c.value, w, c.sign, c.mode), c.bits) << c.value << " mode " << c.mode;
    Stream s(w);
    uint64_t got = 0;
    ASSERT_TRUE(ReadVarInt64(&got, s.ctx, c.sign, c.mode)) << c.value;
    EXPECT_EQ(int64_t(got), c.value);
    // The reader must stop exactly where the writer did, or the next field of a stream would start
    // at the wrong bit.
    EXPECT_EQ(s.ctx.reader.BitOffset(), uint64_t(c.bits));
  }
}

TEST(ValueCoding, Mode3ValueOfFortyOneBits) {
  // k = 7, one zero bit, the closing 1, then 2^32 in 36 bits.
  BitWriter w;
  AppendBitText(w, "111 0 1");
  w.WriteValue(uint64_t(1) << 32, 36);
  Stream s(w);
  uint64_t got;
  ASSERT_TRUE(ReadVarInt64(&got, s.ctx, false, kLenMode3));
  EXPECT_EQ(got, uint64_t(1) << 32);
  EXPECT_EQ(s.ctx.reader.BitOffset(), 41u);
  // The same field is too long for the 32-bit reader.
  Stream again(w);
  int32_t v32;
  EXPECT_FALSE(ReadVarInt32(&v32, again.ctx, false, kLenMode3));
}

// Value bits go lowest first and hold the magnitude: -2 is sign 1, prefix 1, then 01, which reads
// as 0 + 2.
TEST(ValueCoding, SignBitPrecedesThePrefixAndMinusZeroIsZero) {
  BitWriter w;
  WriteVarInt(-2, w, true, kLenMode1);
  EXPECT_EQ(w.Bytes(), BytesFromBitText("1 1 01"));
  Stream minusZero("1 1 00");
  // Starts away from zero, so that the zero below must come from the read.
  int32_t v = 9;
  ASSERT_TRUE(ReadVarInt32(&v, minusZero.ctx, true, kLenMode1));
  EXPECT_EQ(v, 0);
}

// With a sign bit the magnitude is coded, and that of INT64_MIN is 2^63, one more than the largest
// value the first test writes.
TEST(ValueCoding, ValuesBeyondTheRangeTableAreRefused) {
  BitWriter w;
  EXPECT_EQ(WriteVarInt64(INT64_MIN, w, true, kLenMode2), -1);
  EXPECT_EQ(WriteVarInt64(-1, w, false, kLenMode2), -1);  // 2^64 - 1 unsigned
  // A refused value leaves the writer untouched, so no half field ends up in the stream.
  EXPECT_EQ(w.BitCount(), 0u);
  // 32-bit differences without sign bit travel as their bit pattern.
  EXPECT_GT(WriteVarInt(-1, w, false, kLenMode2), 0);
  // The pattern of -1 is 0xFFFFFFFF; added to the base 5 it wraps around 2^32 to 4.
  Stream s(w);
  int32_t v;
  ASSERT_TRUE(ReadDelta32(&v, 5, s.ctx, kLenMode2, true, false));
  EXPECT_EQ(v, 4);
}

// Without alwaysPresent a field starts with a presence bit. An unchanged value is coded as absent,
// which leaves a present difference of zero free to mean the value 0. In the third case 1010,
// lowest bit first, is 1 + 4 = 5, giving 100 + 5.
TEST(ValueCoding, DeltaPresenceRules) {
  struct Case {
    const char* bits;
    int32_t base;
    int32_t expected;
  } cases[] = {
      {"0", 100, 100},                // absent: the base
      {"1 0 1 00", 100, 0},           // present, sign +, zero: the value 0
      {"1 0 0 1 1010", 100, 105},     // present, +5 in mode 1
      {"1 1 1 11", 100, 97},          // present, -3
  };
  for (const auto& c : cases) {
    Stream s(c.bits);
    int32_t v = -1;
    ASSERT_TRUE(ReadDelta32(&v, c.base, s.ctx, kLenMode1, false, true)) << c.bits;
    EXPECT_EQ(v, c.expected) << c.bits;
  }
  BitWriter w;
  // Going from 100 to 0 is coded as the present zero rather than as -100: presence bit, sign bit
  // and the shortest mode 1 field, 5 bits in all.
  EXPECT_EQ(WriteDelta32(0, 100, w, kLenMode1, false, true), 1 + 1 + 3);
  EXPECT_EQ(w.Bytes(), BytesFromBitText("1 0 100"));
  Stream s(w);
  int32_t v = 5;
  ASSERT_TRUE(ReadDelta32(&v, 100, s.ctx, kLenMode1, false, true));
  EXPECT_EQ(v, 0);
}

// Runs all pairs of extreme values through every mode and flag. INT32_MIN against INT32_MAX
// differs by more than an int32_t can hold and must still come back exactly, with or without a
// sign bit.
TEST(ValueCoding, DeltaRoundTrips) {
  const int32_t values[] = {0, 1, -1, 100, 99999, INT32_MAX, INT32_MIN, -123456789};
  for (int mode = 1; mode <= 3; ++mode)
    for (int32_t base : values)
      for (int32_t value : values)
        for (int present = 0; present < 2; ++present)
          for (int sign = 0; sign < 2; ++sign) {
            BitWriter w;
            ASSERT_GT(WriteDelta32(value, base, w, mode, present, sign), 0);
            Stream s(w);
            int32_t got;
            ASSERT_TRUE(ReadDelta32(&got, base, s.ctx, mode, present, sign));
            ASSERT_EQ(got, value) << base << " mode " << mode << " present " << present;
          }
}

TEST(ValueCoding, ScaledDeltaTakesTheHundredthAndKeepsAPresentZero) {
  BitWriter w;
  // The difference 1000500 - 500 = 1000000 divides by 100, so 10000 is coded and the scale bit
  // tells the reader to multiply it back.
  const int bits = WriteDelta64Scaled(1000500, 500, w, true, kLenMode3, true, false);
  // Scale bit, then 10000 in mode 3: k = 3, 16 bits.
  EXPECT_EQ(bits, 1 + 3 + 16);
  WriteDelta64Scaled(0, 700, w, true, kLenMode3, false, true);  // present zero
  // The difference is -200, so a negative multiple of 100 is covered too.
  WriteDelta64Scaled(-150, 50, w, true, kLenMode3, false, true);
  Stream s(w);
  uint64_t v = 0;
  ASSERT_TRUE(ReadDelta64Scaled(&v, 500, s.ctx, true, kLenMode3, true, false));
  EXPECT_EQ(v, 1000500u);
  v = 0;
  ASSERT_TRUE(ReadDelta64Scaled(&v, 700, s.ctx, true, kLenMode3, false, true));
  EXPECT_EQ(v, 0u);
  ASSERT_TRUE(ReadDelta64Scaled(&v, 50, s.ctx, true, kLenMode3, false, true));
  EXPECT_EQ(int64_t(v), -150);
  // Without a sign bit a negative difference cannot be coded.
  BitWriter refused;
  EXPECT_EQ(WriteDelta64Scaled(5, 900, refused, true, kLenMode3, true, false), -1);
}

// Every year counts 366 days, so a day number is year * 366 plus the days before the date in a
// leap year. February 29 has 31 + 28 = 59 days before it, hence 732000 + 59.
TEST(ValueCoding, DayNumbersOfTheLeapCalendar) {
  EXPECT_EQ(DateToDayNumber(20000229), 2000u * 366 + 31 + 28);
  EXPECT_EQ(DateToDayNumber(20000229), 732059u);
  EXPECT_EQ(DayNumberToDate(732059), 20000229u);
  // Month and day are brought into range: month 0 counts as January, month 13 as December and day
  // 99 as the 31st.
  EXPECT_EQ(DateToDayNumber(20000001), DateToDayNumber(20000101));
  EXPECT_EQ(DateToDayNumber(20001399), DateToDayNumber(20001231));
  // February has 29 days here, so its 31st lies 31 + 30 = 61 days into the year, which is March 2.
  EXPECT_EQ(DayNumberToDate(DateToDayNumber(20000231)), 20000302u);  // into March
  EXPECT_EQ(DateToDayNumber(0), 0u);
  // Stops at 29 because all twelve months have that day in this calendar, February 2023 included,
  // so each date must convert back to itself.
  for (uint32_t month = 1; month <= 12; ++month)
    for (uint32_t day = 1; day <= 29; ++day) {
      const uint32_t date = 20230000 + month * 100 + day;
      ASSERT_EQ(DayNumberToDate(DateToDayNumber(date)), date);
    }
}

TEST(ValueCoding, DateAndTimeDeltas) {
  BitWriter w;
  // An unchanged date costs just the presence bit.
  EXPECT_EQ(WriteDateDelta(20240105, 20240105, w, false, true), 1);
  WriteDateDelta(20240110, 20240105, w, false, true);
  WriteDateDelta(0, 20240105, w, true, true);
  // Five seconds fit the shortest mode 2 field: one prefix bit and 4 value bits, with no presence
  // or sign bit.
  EXPECT_EQ(WriteTimeDelta(93005, 93000, w, true, false), 1 + 4);
  WriteTimeDelta(0, 150000, w, false, true);
  Stream s(w);
  uint32_t d, t = 1;
  ASSERT_TRUE(ReadDateDelta(&d, 20240105, s.ctx, false, true));
  EXPECT_EQ(d, 20240105u);
  ASSERT_TRUE(ReadDateDelta(&d, 20240105, s.ctx, false, true));
  EXPECT_EQ(d, 20240110u);
  ASSERT_TRUE(ReadDateDelta(&d, 20240105, s.ctx, true, true));
  EXPECT_EQ(d, 0u);  // day number 0 is date 0
  ASSERT_TRUE(ReadTimeDelta(&t, 93000, s.ctx, true, false));
  EXPECT_EQ(t, 93005u);
  ASSERT_TRUE(ReadTimeDelta(&t, 150000, s.ctx, false, true));
  EXPECT_EQ(t, 0u);
}

TEST(ValueCoding, FloatIsRawBitsOrTheDefault) {
  BitWriter w;
  EXPECT_EQ(WriteFloat(2.5f, 2.5f, w, false), 1);
  // The two zeros compare equal as floats, so a comparison by value would code the default and
  // lose the sign. The width is a presence bit plus 32 raw bits.
  EXPECT_EQ(WriteFloat(-0.0f, 0.0f, w, false), 33);  // a different bit pattern
  Stream s(w);
  float f = 0;
  ASSERT_TRUE(ReadFloat(&f, 2.5f, s.ctx, false));
  EXPECT_EQ(f, 2.5f);
  ASSERT_TRUE(ReadFloat(&f, 0.0f, s.ctx, false));
  EXPECT_TRUE(std::signbit(f));
  // The two fields used 1 + 33 = 34 bits. What remains of the last byte is far short of a raw
  // float, so the read has to fail.
  EXPECT_FALSE(ReadFloat(&f, 0.0f, s.ctx, true));
}

TEST(ValueCoding, PriceFactorsVolumeUnitsAndClockSeconds) {
  // Index p stands for 10 to the power p - 2; an index outside 0 to 7 gives 1.
  const double factors[8] = {0.01, 0.1, 1, 10, 100, 1000, 10000, 100000};
  for (int p = 0; p < 8; ++p) EXPECT_EQ(PriceFactor(p), factors[p]) << p;
  EXPECT_EQ(PriceFactor(8), 1);
  EXPECT_EQ(PriceFactor(0x103), 10);  // the low byte counts
  EXPECT_EQ(VolumeUnit(0, 0), 1u);
  EXPECT_EQ(VolumeUnit(2, 0), 100u);
  // The unit is a power of ten times the multiplier plus one: 1000 * (4 + 1) = 5000.
  EXPECT_EQ(VolumeUnit(3, 4), 5000u);
  EXPECT_EQ(VolumeUnit(1, 127), 1280u);
  // As unsigned 16-bit, -1 is 65535, and 65535 + 1 = 65536; the 7 adds no factor.
  EXPECT_EQ(VolumeUnit(7, -1), 65536u);  // the multiplier is unsigned 16-bit
  // 9:30:00 is 9 * 3600 + 30 * 60 = 34200 seconds.
  EXPECT_EQ(HmsToSeconds(93000), 34200u);
  EXPECT_EQ(SecondsToHms(34200), 93000u);
  EXPECT_EQ(SecondsToHms(HmsToSeconds(235959)), 235959u);
}

TEST(ValueCoding, MixedStreamsOfDeltasReadBackAndRefuseEveryCut) {
  // Fields of every length class, mode, presence, sign and scale, one after
  // the other, so that they start at every bit offset, some run into the
  // last bytes of the stream and the longest cannot be read in one step.
  struct Field {
    int kind;  // 0 D32, 1 D64, 2 D64x
    int mode;
    bool alwaysPresent, sign;
    int64_t value, base;
  };
  // The fixed seed makes a failing field number come up again on the next run.
  std::mt19937_64 rng(3);
  std::vector<Field> fields;
  BitWriter w;
  for (int i = 0; i < 3000; ++i) {
    Field f{int(rng() % 3), 1 + int(rng() % 3), rng() % 2 == 0, rng() % 2 == 0, 0, 0};
    // Random widths cover short and long codes alike. In the 64-bit kinds base and difference stay
    // below 2^62, so their sum cannot overflow an int64_t.
    const int bits = int(rng() % (f.kind ? 63 : 32));
    const uint64_t mask = bits == 0 ? 0 : (uint64_t(1) << bits) - 1;
    f.base = int64_t(rng() & mask);
    int64_t d = int64_t(rng() & mask);
    // Makes a share of the scaled fields divisible by 100, so that both settings of the scale bit
    // occur.
    if (f.kind == 2 && rng() % 3 == 0) d = d / 100 * 100;
    if (!f.sign) d = d < 0 ? -d : d;
    else if (rng() % 2) d = -d;
    if (rng() % 5 == 0) d = 0;
    // The 32-bit kind adds as unsigned, since its sum may pass INT32_MAX and is meant to wrap.
    f.value = f.kind == 0 ? int64_t(int32_t(uint32_t(f.base) + uint32_t(d))) : f.base + d;
    if (f.kind == 0) f.base = int32_t(f.base);
    // Makes about a quarter of the optional fields equal to their base, so that absent fields
    // occur between the others.
    if (!f.alwaysPresent && rng() % 4 == 0) f.value = f.base;
    int written = -1;
    if (f.kind == 0) written = WriteDelta32(int32_t(f.value), int32_t(f.base), w, f.mode, f.alwaysPresent, f.sign);
    if (f.kind == 1) written = WriteDelta64(f.value, f.base, w, f.mode, f.alwaysPresent, f.sign);
    if (f.kind == 2) written = WriteDelta64Scaled(f.value, f.base, w, true, f.mode, f.alwaysPresent, f.sign);
    ASSERT_GE(written, 0) << i;
    fields.push_back(f);
  }
  const std::vector<uint8_t> bytes = w.Bytes();
  auto readAll = [&](uint32_t len, size_t* read) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + len);  // nothing past the cut to read
    DataCodecContext ctx(cut.data(), len, 0, false);
    // Counts through the pointer, so after an early return *read is the index of the field that
    // failed. Reading stops there because the position of the following field is unknown.
    for (*read = 0; *read < fields.size(); ++*read) {
      const Field& f = fields[*read];
      int64_t got = 0;
      int ok;
      if (f.kind == 0) {
        int32_t v;
        ok = ReadDelta32(&v, int32_t(f.base), ctx, f.mode, f.alwaysPresent, f.sign);
        got = v;
      } else {
        uint64_t v = 0;
        ok = f.kind == 1 ? ReadDelta64(&v, uint64_t(f.base), ctx, f.mode, f.alwaysPresent, f.sign)
                         : ReadDelta64Scaled(&v, uint64_t(f.base), ctx, true, f.mode, f.alwaysPresent, f.sign);
        got = int64_t(v);
      }
      if (!ok) return;
      EXPECT_EQ(got, f.value) << "field " << *read;
      if (got != f.value) return;
    }
  };
  size_t read;
  readAll(uint32_t(bytes.size()), &read);
  EXPECT_EQ(read, fields.size());
  // Cut short, the fields before the cut still read and the one it splits
  // fails.
  for (uint32_t len = 0; len < bytes.size(); len += 7) {
    // A cut loses at least the last byte, which holds part of the last field, so not all fields
    // can be read.
    readAll(len, &read);
    EXPECT_LT(read, fields.size()) << len;
  }
}

#include <gtest/gtest.h>

#include <random>

#include "bit_stream.h"
#include "bit_text.h"

using namespace quill::codec;

TEST(BitWriter, FieldsFollowEachOtherLeastSignificantBitFirst) {
  BitWriter w;
  const uint8_t a = 0b101, b = 0b110011;
  w.WriteBits(&a, 3);
  w.WriteBits(&b, 6);
  EXPECT_EQ(w.Bytes(), (std::vector<uint8_t>{0x9D, 0x01}));
  EXPECT_EQ(w.FreeBits(), 7u);
  EXPECT_EQ(w.BitCount(), 9u);

  // Whole bytes at an odd bit offset, then a repeated bit across words.
  const uint8_t src[3] = {0xA5, 0x3C, 0x7F};
  w.WriteBits(src, 20);
  w.WriteRepeatedBit(true, 70);
  EXPECT_EQ(w.BitCount(), 99u);
  BitReader r(w.Data(), w.Length());
  uint32_t v;
  ASSERT_TRUE(r.ReadBits32(9, &v));
  ASSERT_TRUE(r.ReadBits32(20, &v));
  EXPECT_EQ(v, 0xF3CA5u);
  uint64_t ones;
  ASSERT_TRUE(r.ReadBits64(64, &ones));
  EXPECT_EQ(ones, ~uint64_t(0));
  ASSERT_TRUE(r.ReadBits32(6, &v));
  EXPECT_EQ(v, 63u);
  // The padding of the last byte is zero.
  ASSERT_TRUE(r.ReadBits32(5, &v));
  EXPECT_EQ(v, 0u);
}

TEST(BitWriter, GrowsByTheStepOrByDoubling) {
  BitWriter stepped(0);  // 0 becomes 1000
  stepped.WriteValue(1, 1);
  EXPECT_EQ(stepped.Capacity(), 1u + 1000u);
  BitWriter doubling(10, true);
  doubling.WriteValue(0, 64);                 // 0 + 9 + max(0, 10)
  EXPECT_EQ(doubling.Capacity(), 19u);
  for (int i = 0; i < 3; ++i) doubling.WriteValue(0, 64);
  EXPECT_EQ(doubling.Length(), 32u);
  EXPECT_EQ(doubling.Capacity(), 16u + 9u + 19u);  // the third write grew by the capacity
}

TEST(BitReader, ReadsWhatWasWrittenAtEveryWidthAndOffset) {
  std::mt19937_64 rng(7);
  std::vector<std::pair<uint64_t, uint32_t>> fields;
  BitWriter w;
  for (int i = 0; i < 2000; ++i) {
    const uint32_t n = uint32_t(rng() % 65);
    uint64_t v = rng();
    if (n < 64) v &= (uint64_t(1) << n) - 1;
    fields.emplace_back(v, n);
    w.WriteValue(v, n);
  }
  BitReader r(w.Data(), w.Length());
  for (const auto& [v, n] : fields) {
    uint64_t got = ~uint64_t(0);
    ASSERT_TRUE(r.ReadBits64(n, &got));
    ASSERT_EQ(got, v) << n;
  }
  EXPECT_LT(r.BitsLeft(), 8u);
}

TEST(BitReader, FieldEndingInsideTheCurrentByte) {
  // Bits 2..5 of 0b00110100 are 1101 read least significant first: 0b1101.
  const uint8_t data[1] = {0b00110100};
  BitReader r(data, 1);
  uint32_t v;
  ASSERT_TRUE(r.ReadBits32(2, &v));
  EXPECT_EQ(v, 0u);
  ASSERT_TRUE(r.ReadBits32(4, &v));
  EXPECT_EQ(v, 0b1101u);
  EXPECT_EQ(r.BitPosition(), 6u);
  EXPECT_EQ(r.BytePosition(), 0u);
}

TEST(BitReader, RefusesFieldsPastTheEndAndStaysPut) {
  const uint8_t data[5] = {0xFF, 1, 2, 3, 4};
  BitReader r(data, 5);
  uint32_t v = 77;
  ASSERT_TRUE(r.ReadBits32(8 + 3, &v));  // to bit position 3 of byte 1
  ASSERT_EQ(r.BitPosition(), 3u);
  EXPECT_FALSE(r.ReadBits32(32, &v));    // needs bytes 1..5
  EXPECT_EQ(r.BytePosition(), 1u);
  EXPECT_EQ(r.BitPosition(), 3u);
  EXPECT_FALSE(r.ReadBits32(33, &v));
  uint64_t w;
  EXPECT_FALSE(r.ReadBits64(65, &w));
  ASSERT_TRUE(r.ReadBits32(29, &v));
  EXPECT_EQ(r.BitsLeft(), 0u);
  ASSERT_TRUE(r.ReadBits32(0, &v));  // an empty field always fits
  EXPECT_EQ(v, 0u);
  uint8_t bit;
  EXPECT_FALSE(r.ReadBit(&bit));
  int count;
  EXPECT_FALSE(r.ReadUnary(true, &count));
}

TEST(BitReader, UnaryCountsUpToTheWantedBit) {
  auto bytes = BytesFromBitText("001 1 0000 0000 0000 0");
  BitReader r(bytes.data(), uint32_t(bytes.size()));
  int count = 0;
  ASSERT_TRUE(r.ReadUnary(true, &count));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(r.BitOffset(), 3u);
  ASSERT_TRUE(r.ReadUnary(false, &count));  // 1 then the first 0
  EXPECT_EQ(count, 2);
  // Only zeros and padding remain: running off the end fails at the end.
  EXPECT_FALSE(r.ReadUnary(true, &count));
  EXPECT_EQ(r.BitsLeft(), 0u);

  // A long run crosses several 64-bit words.
  BitWriter w;
  w.WriteRepeatedBit(false, 200);
  w.WriteValue(1, 1);
  BitReader long_run(w.Data(), w.Length());
  ASSERT_TRUE(long_run.ReadUnary(true, &count));
  EXPECT_EQ(count, 201);
}

TEST(BitReader, RawBitsKeepTheDestinationAboveTheField) {
  const uint8_t data[2] = {0xAB, 0x0C};
  BitReader r(data, 2);
  uint8_t d[2] = {0, 0xF0};
  ASSERT_TRUE(r.ReadBitsRaw(12, d));
  EXPECT_EQ(d[0], 0xAB);
  EXPECT_EQ(d[1], 0xFC);
  EXPECT_FALSE(r.ReadBitsRaw(5, d));  // four bits remain
  EXPECT_EQ(r.BitsLeft(), 4u);
}

TEST(BitReader, FieldsNearTheEndOfShortStreamsMatchTheirBits) {
  // Every start and width in streams of 1 to 17 bytes: the last eight bytes
  // are read from a kept word, the rest by loads; both give the stream's
  // bits, bit by bit.
  std::mt19937 rng(11);
  for (uint32_t size = 1; size <= 17; ++size) {
    std::vector<uint8_t> data(size);
    for (auto& b : data) b = uint8_t(rng());
    auto bitAt = [&](uint32_t i) { return uint64_t(data[i / 8] >> (i % 8) & 1); };
    for (uint32_t start = 0; start <= size * 8; ++start)
      for (uint32_t n = 0; n <= 64; ++n) {
        BitReader r(data.data(), size);
        uint64_t skip;
        for (uint32_t done = 0; done < start; done += 32)
          ASSERT_TRUE(r.ReadBits64(std::min(32u, start - done), &skip));
        uint64_t got = 0;
        const bool fits = start + n <= size * 8;
        ASSERT_EQ(r.ReadBits64(n, &got) == 1, fits) << size << " " << start << " " << n;
        if (!fits) {
          EXPECT_EQ(r.BitOffset(), start);
          continue;
        }
        uint64_t want = 0;
        for (uint32_t i = 0; i < n; ++i) want |= bitAt(start + i) << i;
        ASSERT_EQ(got, want) << size << " " << start << " " << n;
      }
  }
}

#include <gtest/gtest.h>

#include "bit_text.h"
#include "codec_test_util.h"
#include "flow_codecs.h"

using namespace quill::codec;

template <class Codec>
class FlowCodecRoundTrip : public ::testing::Test {};

using FlowCodecs = ::testing::Types<Wav2CjCodec, DdxSnapCodec, WavTransCodec, Wav2ZnCodec, GzPriceCodec,
                                    CloseArgCodec, QuillCjCodec, QuillLtCodec, QuillForecastCodec>;
TYPED_TEST_SUITE(FlowCodecRoundTrip, FlowCodecs);

TYPED_TEST(FlowCodecRoundTrip, EveryFormComesBack) {
  codec_test::ExpectListRoundTrips<TypeParam>(41, 30, 30);
  codec_test::ExpectPushRoundTrips<TypeParam>(42, 300);
}

namespace {
const HeaderBits kHead{600000, 4, 20240105, 93000};
}

TEST(Wav2ZnCodec, AbsentPartsRepeatThePreviousBitsButNotTheTopTwo) {
  Wav2ZnRecord prev{};
  prev.m_header = {kHead.id, kHead.date, kHead.word, kHead.time};
  prev.m_dwBits = 0x3FFFFFFF;  // bits 0-29 set, 30 and 31 clear
  BitWriter w;
  WriteHeaderBits(w, kHead, &kHead, true, false);
  AppendBitText(w, "0 0 0 0 0 0  1 0");  // six parts absent; bit 30 set, bit 31 clear
  w.WriteRepeatedBit(false, 9 + 2 + 4);  // prices, times and values absent
  Wav2ZnRecord r;
  ASSERT_EQ(DecodeWav2ZnPush(w.Data(), w.Length(), &r, &prev), 1);
  EXPECT_EQ(r.m_dwBits, 0x7FFFFFFFu);
  BitWriter again;
  ASSERT_TRUE(quill::encoders::EncodePushOf<Wav2ZnCodec>(r, &prev, true, again));
  EXPECT_EQ(again.Bytes(), w.Bytes());
}

TEST(WavTransCodec, SmallValuesHaveNoPresenceBit) {
  BitWriter w;
  WriteHeaderBits(w, {7, 4, 20240105, 55}, nullptr, false, true, 1);  // time: a number
  AppendBitText(w, "0 0 0");                                  // times and price absent
  WriteDelta32(0, 0, w, kLenMode1, true, false);              // the 6-bit value 0: three bits
  WriteDelta32(3, 0, w, kLenMode1, true, false);              // the 2-bit value 3
  WriteDelta32(70000, 0, w, kLenMode3, true, false);
  WriteDelta32(0, 0, w, kLenMode3, true, false);
  WriteDelta32(-9, 0, w, kLenMode3, true, true);
  AppendBitText(w, "0 0 0");
  WriteDelta64(12, 0, w, kLenMode3, true, false);
  WriteDelta64(0, 0, w, kLenMode3, true, false);
  WavTransRecord r;
  ASSERT_EQ(DecodeWavTransList(w.Data(), w.Length(), &r, 1), 1);
  EXPECT_EQ(r.m_header.m_dwTime, 55u);
  EXPECT_EQ(r.m_bits, 3 << 6);
  EXPECT_EQ(r.m_dwValue1, 70000u);
  EXPECT_EQ(r.m_nValue3, -9);
  EXPECT_EQ(r.m_nValues[3], 12);
}

TEST(Wav2CjCodec, ContinuationCodesItsCountsWithoutSignBits) {
  Wav2CjRecord a{}, b{};
  a.m_header = {kHead.id, kHead.date, kHead.word, kHead.time};
  for (auto& g : a.m_groups) g = {10, 1000, 10000, 20, 2000, 20000};
  b = a;
  b.m_header.m_dwTime = 93100;
  for (auto& g : b.m_groups) g = {11, 1100, 11000, 20, 2000, 20000};
  BitWriter cont, alone;
  ASSERT_TRUE(quill::encoders::EncodePushOf<Wav2CjCodec>(b, &a, true, cont));
  ASSERT_TRUE(quill::encoders::EncodePushOf<Wav2CjCodec>(b, &a, false, alone));
  // Three changed fields in each of seven groups save a sign bit each; the
  // header saves the time's sign bit and the price-word bit.
  EXPECT_EQ(alone.BitCount() - cont.BitCount(), 7u * 3 + 2);
  Wav2CjRecord r;
  ASSERT_EQ(DecodeWav2CjPush(cont.Data(), cont.Length(), &r, &a), 1);
  EXPECT_TRUE(codec_test::SameBytes(r, b));
  // A falling volume cannot be a continuation.
  b.m_groups[3].m_nVolume1 = 900;
  BitWriter refused;
  EXPECT_FALSE(quill::encoders::EncodePushOf<Wav2CjCodec>(b, &a, true, refused));
}

TEST(DdxSnapCodec, NothingChangedCostsOneBitPerPresentFieldAndZeroDifferences) {
  DdxSnapRecord r{};
  r.m_header = {kHead.id, kHead.date, kHead.word, kHead.time};
  r.m_nValue1 = 5;
  r.m_a[2] = -3;
  r.m_f[1] = 1 << 20;
  const DdxSnapRecord two[2] = {r, r};
  BitWriter one, both;
  ASSERT_TRUE(quill::encoders::EncodeListOf<DdxSnapCodec>(&r, 1, {}, one));
  ASSERT_TRUE(quill::encoders::EncodeListOf<DdxSnapCodec>(two, 2, {}, both));
  // Header: continuation, id, price word and date bits, the time's zero
  // difference (sign, prefix, 4 bits). Fields: two P bits; two D64x zero
  // differences of 1 + 1 + 3 + 4 bits; per class two D32 of 1 + 1 + 4, two
  // D64x of 9 and two D64 of 1 + 3 + 4.
  EXPECT_EQ(both.BitCount() - one.BitCount(), 4 + 6 + 2 + 2 * 9 + 4 * (2 * 6 + 2 * 9 + 2 * 8u));
  DdxSnapRecord out[2];
  ASSERT_EQ(DecodeDdxSnapList(both.Data(), both.Length(), out, 2), 1);
  EXPECT_TRUE(codec_test::SameBytes(out[1], r));
}

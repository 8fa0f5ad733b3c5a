/*
 * Checks the codecs for lists and pushes of time-series records such as K-lines, minutes and
 * ticks. A typed test first sends records of each codec through encoder and decoder. The tests
 * after it write a bit stream by hand, field by field in the order the decoder reads, and compare
 * the decoded values, which pins down what each field is coded against. Records are coded relative
 * to the one before, so a changed order or base shifts everything that follows. The last tests use
 * the encoder itself, for the size of its output and for the input it refuses.
 */
#include <gtest/gtest.h>

#include "bit_text.h"
#include "codec_test_util.h"
#include "series_codecs.h"

using namespace quill::codec;

template <class Codec>
class SeriesCodecRoundTrip : public ::testing::Test {};

using SeriesCodecs = ::testing::Types<KLineCodec, MinuteCodec, FutMinuteCodec, TickTradeCodec, Dyn31Codec,
                                      FutTickCodec, ExRightsCodec, KeyFinanceCodec, PaidDataCodec,
                                      SimuKlineCodec>;
TYPED_TEST_SUITE(SeriesCodecRoundTrip, SeriesCodecs);

TYPED_TEST(SeriesCodecRoundTrip, EveryFormComesBack) {
  // A codec without a list or push form has a null name for it. The constexpr test keeps the
  // helper for that form from being compiled, which an ordinary if would not do.
  if constexpr (TypeParam::kListName != nullptr) codec_test::ExpectListRoundTrips<TypeParam>(21, 30, 40);
  if constexpr (TypeParam::kPushName != nullptr) codec_test::ExpectPushRoundTrips<TypeParam>(22, 300);
}

namespace {

// Price code 4 (raw / 100), 100 shares a unit.
constexpr uint16_t kWord = 4 | 2 << 3;
// These fields run id, price word, date, time, while a record's header has the date before the
// price word. Both are plain numbers, so the compiler need not notice a swap.
const HeaderBits kDay1{600000, kWord, 20240105, 0};
const HeaderBits kDay2{600000, kWord, 20240108, 0};

}  // namespace

TEST(KLineCodec, OpenAndHighAtTheLowCostOneBitAndAmountsFollowTheEstimate) {
  BitWriter w;
  WriteHeaderBits(w, kDay1, nullptr, false, true);
  WriteDelta32(1000, 0, w, kLenMode2, true, true);        // low
  AppendBitText(w, "0 0");                                // open and high at the low
  WriteDelta32(1010, 1000, w, kLenMode2, true, true);     // close
  WriteDelta64Scaled(3000, 0, w, true, kLenMode3, true, true);
  WriteDelta64(303000, 0, w, kLenMode3, true, true);      // the first amount: against 0
  w.WriteValue(0, 1);                                     // price and quantity: zeros
  // The second header is coded against the first, so only the change of date has to be carried.
  WriteHeaderBits(w, kDay2, &kDay1, false, true);
  // The low goes against the low of the day before, 1000. Open, high and close then go against
  // this day's own low, 1005.
  WriteDelta32(1005, 1000, w, kLenMode2, true, true);
  WriteDelta32(1020, 1005, w, kLenMode2, false, true);
  WriteDelta32(1030, 1005, w, kLenMode2, false, true);
  WriteDelta32(1025, 1005, w, kLenMode2, true, true);
  // The volume starts from 0 again and not from the 3000 of the day before.
  WriteDelta64Scaled(2000, 0, w, true, kLenMode3, true, true);
  // 100 x 10.25 x 2000 + 0.5: the estimate is 2050000.
  WriteDelta64(2050123, 2050000, w, kLenMode3, true, true);
  w.WriteValue(0, 1);
  KLineRecord out[2];
  ASSERT_EQ(DecodeKLineList(w.Data(), w.Length(), out, 2), 1);
  EXPECT_EQ(out[0].m_nOpen, 1000);
  EXPECT_EQ(out[0].m_nHigh, 1000);
  EXPECT_EQ(out[0].m_nClose, 1010);
  EXPECT_EQ(out[0].m_nAmount, 303000);
  EXPECT_EQ(out[1].m_header.m_dwDate, 20240108u);
  EXPECT_EQ(out[1].m_nLow, 1005);
  EXPECT_EQ(out[1].m_nOpen, 1020);
  EXPECT_EQ(out[1].m_nHigh, 1030);
  EXPECT_EQ(out[1].m_nVolume, 2000);
  EXPECT_EQ(out[1].m_nAmount, 2050123);
}

TEST(MinuteCodec, ContinuationPushCodesVolumeWithoutSignBit) {
  const HeaderBits h{600000, kWord, 20240105, 93100};
  MinuteRecord prev{};
  prev.m_header = {h.id, h.date, h.word, h.time};
  prev.m_last = {1000, 5000, 5000000};
  BitWriter w;
  const HeaderBits next{h.id, kWord, h.date, 93200};
  WriteHeaderBits(w, next, &h, true, false);
  w.WriteValue(0, 1);                                           // price unchanged
  // The volume is a running total that does not fall from one push to the next, so the difference
  // of 300 needs no sign.
  WriteDelta64Scaled(5300, 5000, w, true, kLenMode2, true, false);  // no sign bit
  // The amount is expected to grow by the new volume at the current price: 300 units of 100 shares
  // at 10.00 make 300000. The guess is exact here, and the difference coded is 0.
  WriteDelta64(5300000, 5000000 + 300000, w, kLenMode3, true, true);
  MinuteRecord r;
  ASSERT_EQ(DecodeMinutePush(w.Data(), w.Length(), &r, &prev), 1);
  EXPECT_EQ(r.m_header.m_dwTime, 93200u);
  EXPECT_EQ(r.m_last.m_nVolume, 5300);
  EXPECT_EQ(r.m_last.m_nAmount, 5300000);
  // The same bits with no previous record: a continuation cannot stand.
  EXPECT_EQ(DecodeMinutePush(w.Data(), w.Length(), &r, nullptr), 0);
}

TEST(TickTradeCodec, AbsentDirectionRepeatsThePreviousCode) {
  HeaderBits a{7, kWord, 20240105, 1001}, b{7, kWord, 20240105, 1002};
  BitWriter w;
  // The header's time field holds a sequence number for these records, 1001 and then 1002. The
  // clock time follows as a field of its own.
  WriteHeaderBits(w, a, nullptr, false, true, 1);
  WriteTimeDelta(93000, 0, w, false, true);
  WriteDelta32(1000, 0, w, kLenMode1, false, true);
  WriteDelta64Scaled(200, 0, w, true, kLenMode3, true, true);
  WriteDelta32(11, 0, w, kLenMode1, false, true);  // direction code 11
  WriteHeaderBits(w, b, &a, true, true, 1);
  AppendBitText(w, "0 0");                          // same clock time, same price
  WriteDelta64Scaled(300, 0, w, true, kLenMode3, true, false);
  // A single 0 bit stands for the direction of the record before, so the 11 returns without being
  // written again.
  w.WriteValue(0, 1);                               // direction absent
  TickTradeRecord out[2];
  ASSERT_EQ(DecodeTickTradeList(w.Data(), w.Length(), out, 2), 1);
  EXPECT_EQ(out[1].m_header.m_dwTime, 1002u);  // the sequence number
  EXPECT_EQ(out[1].m_dwTradeTime, 93000u);
  EXPECT_EQ(out[1].m_nVolume, 300);
  EXPECT_EQ(out[1].m_nDirection, 11);
  EXPECT_EQ(out[1].m_reserved, 0);
}

TEST(ExRightsCodec, AbsentSecondRatioIsOne) {
  BitWriter w;
  WriteHeaderBits(w, kDay1, nullptr, false, true);
  // The base is the date just read from the header, so five days are coded here.
  WriteDateDelta(20240110, 20240105, w, false, true);   // ex-rights date against the header's
  WriteDelta64Scaled(12000, 0, w, true, kLenMode3, true, true);
  // An absent ratio is read as 10000 and not as 0, because the ratios count in units of 1/10000
  // and 10000 means 1.
  w.WriteValue(0, 1);                                    // second ratio absent
  AppendBitText(w, "0 0 0");
  WriteDelta32(3, 0, w, kLenMode1, false, false);        // the fourth flag, unsigned
  for (int i = 0; i < 8; ++i) WriteDelta64(i == 2 ? 150 : 0, 0, w, kLenMode3, false, true);
  ExRightsRecord r;
  ASSERT_EQ(DecodeExRightsList(w.Data(), w.Length(), &r, 1), 1);
  EXPECT_EQ(r.m_dwExDate, 20240110u);
  EXPECT_EQ(r.m_nFirstRatio, 12000);
  EXPECT_EQ(r.m_nSecondRatio, 10000);
  EXPECT_EQ(r.m_flags[3], 3);
  EXPECT_EQ(r.m_nAmounts[2], 150);
}

TEST(FutTickCodec, SecondQuantityGoesAgainstTheTicksOwnVolume) {
  FutTickRecord a{}, b{};
  a.m_header = {5, 20240105, kWord, 93000};
  a.m_last = {3000, 40, 1200000};
  a.m_qty = {0, 40};
  b.m_header = {5, 20240105, kWord, 93001};
  b.m_last = {3001, 55, 1650015};
  // The volume rises from 40 to 55, so this tick traded 15. The second quantity matches that and
  // needs no difference coded.
  b.m_qty = {2, 15};  // the tick traded 15
  FutTickRecord list[2] = {a, b};
  BitWriter w;
  ASSERT_TRUE(quill::encoders::EncodeListOf<FutTickCodec>(list, 2, {false, true}, w));
  FutTickRecord out[2];
  ASSERT_EQ(DecodeFutTickList(w.Data(), w.Length(), out, 2), 1);
  EXPECT_TRUE(codec_test::SameBytes(out[1], b));
  // A second quantity equal to the tick volume costs its presence bit only,
  // less than a zero there.
  b.m_qty.m_nSecond = 0;
  list[1] = b;
  BitWriter zero;
  ASSERT_TRUE(quill::encoders::EncodeListOf<FutTickCodec>(list, 2, {false, true}, zero));
  EXPECT_LT(w.BitCount(), zero.BitCount());
}

TEST(KLineCodec, EncoderRefusesDatesAndTimesThatDoNotComeBack) {
  // Dates go as day numbers and times as seconds: a date or time that does
  // not map back to itself would arrive as another one.
  struct Case {
    // 107500 shows the trouble: 10 hours, 75 minutes and 0 seconds are 40500 seconds, which read
    // back as 111500. The encoder has to refuse it, as it does the 31st of February and the 13th
    // month, while the leap day 20240229 passes.
    uint32_t date, time;
    bool coded;
  } cases[] = {{20240229, 0, true}, {20240231, 0, false}, {20241301, 0, false},
               {20240105, 0, true}, {20240105, 107500, false}, {20240105, 235959, true}};
  for (const auto& c : cases) {
    KLineRecord r{};
    r.m_header = {600000, c.date, kWord, c.time};
    BitWriter w;
    EXPECT_EQ(quill::encoders::EncodeListOf<KLineCodec>(&r, 1, {}, w), c.coded) << c.date << " " << c.time;
    // After a refusal the writer holds no complete record, so there is nothing to decode.
    if (!c.coded) continue;
    KLineRecord back;
    ASSERT_EQ(DecodeKLineList(w.Data(), w.Length(), &back, 1), 1);
    EXPECT_TRUE(codec_test::SameBytes(back, r));
  }
}

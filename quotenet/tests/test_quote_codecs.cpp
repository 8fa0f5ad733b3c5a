/*
 * Tests the quote record codecs from two sides. A typed suite sends records of each listed codec
 * through the encoder and back, in the list form, the push form or both. The tests after it write
 * a stream by hand, value by value in the order the decoder reads, and compare the decoded fields
 * with known numbers. Such streams pin the format itself, which a round trip cannot do when
 * encoder and decoder share a mistake. Some also encode the decoded record again or expect a
 * refusal.
 */
#include <gtest/gtest.h>

#include "bit_text.h"
#include "codec_test_util.h"
#include "quote_codecs.h"

using namespace quill::codec;

template <class Codec>
class QuoteCodecRoundTrip : public ::testing::Test {};

using QuoteCodecs =
    ::testing::Types<StkL1Codec, ReportCodec, IndexQuoteCodec, L2QuoteCodec, StkSnapCodec, AhQuoteCodec,
                     CurrencyCodec, Ex1HqCodec, FutL1Codec, GoldL1Codec, FutL2Codec, IFtrL1Codec,
                     IFtr2L1Codec, IFtr2L0Codec, StkWeightCodec, MarginCodec, SortCodec>;
TYPED_TEST_SUITE(QuoteCodecRoundTrip, QuoteCodecs);

// A codec that lacks the list or the push form has a null name for it. The if constexpr then drops
// the call at compile time, so the helper is not instantiated for a form that does not exist.
TYPED_TEST(QuoteCodecRoundTrip, EveryFormComesBack) {
  if constexpr (TypeParam::kListName != nullptr) codec_test::ExpectListRoundTrips<TypeParam>(11, 30, 25);
  if constexpr (TypeParam::kPushName != nullptr) codec_test::ExpectPushRoundTrips<TypeParam>(12, 300);
}

namespace {

// A push header of 2024-01-05 09:30:00 with price code 4, against a
// previous push with the same date and time or none.
void WritePushHeader(BitWriter& w, bool cont, uint32_t id, bool againstPrevious = false) {
  const HeaderBits h{id, 4, 20240105, 93000};
  // Passing the header as its own previous one codes id, price word, date and time as unchanged.
  // The last argument is false for a push; streams for the list decoders pass true.
  WriteHeaderBits(w, h, againstPrevious ? &h : nullptr, cont, false);
}

}  // namespace

// Pins the order of the fields in a push that stands alone. With no previous record each value is
// coded against 0, so the stream holds the plain numbers.
TEST(StkL1Codec, FieldsInStreamOrder) {
  BitWriter w;
  WritePushHeader(w, false, 600000);
  w.WriteValue(1, 1);                                   // open, high, low
  WriteDelta32(1010, 0, w, kLenMode1, false, true);
  WriteDelta32(1030, 0, w, kLenMode1, false, true);
  WriteDelta32(990, 0, w, kLenMode1, false, true);
  WriteDelta32(1020, 0, w, kLenMode1, false, true);     // last
  WriteDelta64Scaled(5000, 0, w, true, kLenMode2, true, true);
  WriteDelta64(5100000, 0, w, kLenMode3, true, true);   // no previous: base 0
  WriteDelta64(77, 0, w, kLenMode2, false, true);       // quantity A
  WriteDelta64(88, 0, w, kLenMode3, false, true);       // quantity B
  for (int side = 0; side < 2; ++side) {
    // The side has changed, level 0 has changed, and a further 1 brings the four bits of levels 1
    // to 4, all set. Each level must then follow in the stream.
    AppendBitText(w, "1 1 1 1111");
    for (int i = 0; i < 5; ++i) {
      AppendBitText(w, "0 0");
      // Buy prices fall from 1020 to 1016 and sell prices rise from 1021 to 1025. The side is
      // added to the volume, so level 4 has 50 on the buy side and 51 on the sell side, and
      // swapped sides would show.
      WriteDelta32(side ? 1021 + i : 1020 - i, 0, w, kLenMode2, true, true);
      WriteDelta64(10 * (i + 1) + side, 0, w, kLenMode2, true, true);
    }
  }
  StkL1Record r;
  ASSERT_EQ(DecodeStkL1Push(w.Data(), w.Length(), &r, nullptr), 1);
  EXPECT_EQ(r.m_header.m_dwStockId, 600000u);
  EXPECT_EQ(r.m_header.m_wPriceWord, 4);
  EXPECT_EQ(r.m_ohl.m_nOpen, 1010);
  EXPECT_EQ(r.m_ohl.m_nHigh, 1030);
  EXPECT_EQ(r.m_ohl.m_nLow, 990);
  EXPECT_EQ(r.m_last.m_nPrice, 1020);
  EXPECT_EQ(r.m_last.m_nVolume, 5000);
  EXPECT_EQ(r.m_last.m_nAmount, 5100000);
  EXPECT_EQ(r.m_nQuantityA, 77);
  EXPECT_EQ(r.m_nQuantityB, 88);
  EXPECT_EQ(r.m_buy[0].m_nPrice, 1020);
  EXPECT_EQ(r.m_buy[4].m_nVolume, 50);
  EXPECT_EQ(r.m_sell[0].m_nPrice, 1021);
  EXPECT_EQ(r.m_sell[4].m_nVolume, 51);
  // Cut anywhere, the same push fails cleanly.
  for (uint32_t len = 0; len < w.Length(); ++len)
    ASSERT_EQ(DecodeStkL1Push(w.Data(), len, &r, nullptr), 0) << len;
}

// A continuation sends what happened to the old levels and then the new ones, without saying where
// those belong. The decoder has to sort 1005 to the front and 990 to the end to get the record
// back.
TEST(StkL1Codec, ContinuationResortsAChangedBuySide) {
  StkL1Record prev{};
  // The record's header takes the date before the price word, the other way round from HeaderBits.
  prev.m_header = {600000, 20240105, 4, 93000};
  for (int i = 0; i < 5; ++i) {
    prev.m_buy[i] = {1000 - i, 100};
    prev.m_sell[i] = {1001 + i, 100};
  }
  StkL1Record next = prev;
  next.m_header.m_dwTime = 93003;
  // 9.99 and 9.97 traded away; 10.00 grew; 10.05 and 9.90 are new bids.
  next.m_buy[0] = {1005, 30};
  next.m_buy[1] = {1000, 250};
  next.m_buy[2] = {998, 100};
  next.m_buy[3] = {996, 100};
  next.m_buy[4] = {990, 70};
  BitWriter w;
  ASSERT_TRUE(quill::encoders::EncodePushOf<StkL1Codec>(next, &prev, true, w));
  StkL1Record back;
  ASSERT_EQ(DecodeStkL1Push(w.Data(), w.Length(), &back, &prev), 1);
  EXPECT_TRUE(codec_test::SameBytes(back, next));
  // A buy side out of its order cannot be a continuation.
  std::swap(next.m_buy[0], next.m_buy[1]);
  BitWriter refused;
  // Sorting on the decoding side would put 1005 before 1000 again, so this order could not come
  // back and the encoder must return false.
  EXPECT_FALSE(quill::encoders::EncodePushOf<StkL1Codec>(next, &prev, true, refused));
}

TEST(SortCodec, RecentPricesMoveOnByOne) {
  SortRecord prev{};
  prev.m_header = {1, 20240105, 4, 93000};
  prev.m_nPrice = 1500;
  const int32_t recent[5] = {1500, 1490, 1480, 1470, 1460};
  std::copy(recent, recent + 5, prev.m_nRecent);
  BitWriter w;
  WritePushHeader(w, true, 1, true);
  WriteDelta32(1510, 1500, w, kLenMode1, false, true);          // last price
  WriteDelta64Scaled(0, 0, w, true, kLenMode2, true, false);    // volume
  WriteDelta64(0, 0, w, kLenMode3, true, true);                 // amount
  AppendBitText(w, "0 0");                                      // rising, falling
  AppendBitText(w, "1 1");                                      // moved on by one
  // Only the newest price is sent, as a difference from 1500. The other four are the old ones
  // moved down a place: 1500, 1490, 1480 and 1470, while 1460 drops out.
  WriteDelta32(1510, 1500, w, kLenMode1, false, true);
  WriteDelta64Scaled(0, 0, w, true, kLenMode3, true, true);
  WriteDelta64Scaled(0, 0, w, true, kLenMode3, true, true);
  SortRecord r;
  ASSERT_EQ(DecodeSortPush(w.Data(), w.Length(), &r, &prev), 1);
  EXPECT_EQ(r.m_nRecent[0], 1510);
  EXPECT_EQ(r.m_nRecent[1], 1500);  // the old newest is second
  EXPECT_EQ(r.m_nRecent[4], 1470);
  // The encoder finds the same short form.
  BitWriter again;
  ASSERT_TRUE(quill::encoders::EncodePushOf<SortCodec>(r, &prev, true, again));
  // A longer form could decode to the same record, so the bytes are compared to prove that the
  // encoder chose the short one.
  EXPECT_EQ(again.Bytes(), w.Bytes());
}

TEST(AhQuoteCodec, FirstElementCodesItsExtraPricesAgainstItsLastPrice) {
  BitWriter w;
  WriteHeaderBits(w, {9, 4, 20240105, 93000}, nullptr, false, true);
  w.WriteValue(0, 1);                                // open, high, low: zeros
  WriteDelta32(500, 0, w, kLenMode1, false, true);   // last price
  WriteDelta64Scaled(0, 0, w, true, kLenMode2, true, true);
  WriteDelta64(0, 0, w, kLenMode3, true, true);
  // An absent price takes its base, which in the first element is the last price of 500 and not 0.
  // The quantity has no such base and stays 0.
  AppendBitText(w, "0 0 0 0");                       // three prices and the quantity absent
  AhQuoteRecord r;
  ASSERT_EQ(DecodeAhQuoteList(w.Data(), w.Length(), &r, 1), 1);
  EXPECT_EQ(r.m_nPrices[0], 500);
  EXPECT_EQ(r.m_nPrices[2], 500);
  EXPECT_EQ(r.m_nQuantity, 0);
}

TEST(IFtr2L0Codec, OneLevelASideThenEightValuesFromOffsetNinety) {
  BitWriter w;
  // A full push in time mode 2: 09:30:00, counter 3.
  w.WriteValue(0, 1);
  WriteDelta32(8001, 0, w, kLenMode3, true, false);
  w.WriteValue(1, 1);
  w.WriteValue(4, 12);
  WriteDateDelta(20240105, 0, w, false, true);
  WriteTimeDelta(93000, 0, w, false, true);
  WriteDelta32(3, 0, w, kLenMode2, false, true);
  AppendBitText(w, "0");                                   // open, high, low: zeros
  WriteDelta32(3500, 0, w, kLenMode1, false, true);        // last price
  WriteDelta64Scaled(7, 0, w, true, kLenMode2, true, true);
  WriteDelta64(0, 0, w, kLenMode3, true, true);
  AppendBitText(w, "0 0");                                 // price and quantity, quantity
  for (int32_t price : {3499, 3501}) {                     // one level a side
    // The side and its level 0 have changed and no mask bits follow for further levels. The
    // closing 0 0 marks a new level, whose price and volume come next.
    AppendBitText(w, "1 1 0  0 0");
    WriteDelta32(price, 0, w, kLenMode2, true, true);
    WriteDelta64(20, 0, w, kLenMode2, true, true);
  }
  for (int i = 0; i < 8; ++i) WriteDelta32(i == 0 ? 0 : 100 * i, 0, w, kLenMode2, false, true);
  IFtr2L0Record r;
  ASSERT_EQ(DecodeIFtr2L0Push(w.Data(), w.Length(), &r, nullptr), 1);
  // Time mode 2 stores the time times 100 plus the counter: 93000 x 100 + 3 = 9300003.
  EXPECT_EQ(r.m_quote.m_header.m_dwTime, 93000u * 100 + 3);
  EXPECT_EQ(r.m_quote.m_buy[0].m_nPrice, 3499);
  EXPECT_EQ(r.m_quote.m_sell[0].m_nPrice, 3501);
  // The eight values are read through raw bytes because offset 90 is not a multiple of four. The
  // last one starts at 90 + 4 x 7 = 118.
  const auto* bytes = reinterpret_cast<const uint8_t*>(&r);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(int32_t(quill::LoadU32LE(bytes + 90 + 4 * i)), 100 * i) << i;
  // Cut before the last value, the push fails.
  EXPECT_EQ(DecodeIFtr2L0Push(w.Data(), w.Length() - 2, &r, nullptr), 0);
}

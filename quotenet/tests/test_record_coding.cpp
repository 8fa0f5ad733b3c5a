// The conventions every record codec shares, checked on hand-made streams
// written with the value-coding primitives: the header, the continuation
// rules and the shared field groups.
#include <gtest/gtest.h>

#include "bit_text.h"
#include "codec_test_util.h"

using namespace quill::codec;

namespace {

#pragma pack(push, 1)
struct HeaderOnly {
  RecordHeader h;
};
struct OhlRecord {
  RecordHeader h;
  OpenHighLow ohl;
};
struct PvaRecord {
  RecordHeader h;
  PriceVolumeAmount pva;
};
template <int N>
struct SideRecordOf {
  RecordHeader h;
  PriceLevel side[N];
};
#pragma pack(pop)
using SideRecord = SideRecordOf<5>;
static_assert(sizeof(SideRecordOf<10>) == 14 + 10 * 12);

template <int Mode>
struct HeaderCodec {
  using Record = HeaderOnly;
  static constexpr int kTimeMode = Mode;
  template <class C>
  static bool Fields(C&) {
    return true;
  }
};
struct OhlCodec {
  using Record = OhlRecord;
  static constexpr int kTimeMode = 0;
  template <class C>
  static bool Fields(C& c) {
    return CodeOpenHighLow(c, 14);
  }
};
struct PvaCodec {
  using Record = PvaRecord;
  static constexpr int kTimeMode = 0;
  template <class C>
  static bool Fields(C& c) {
    return CodePriceVolumeAmount(c, 14);
  }
};
template <bool Bid, int N = 5>
struct SideCodec {
  using Record = SideRecordOf<N>;
  static constexpr int kTimeMode = 0;
  template <class C>
  static bool Fields(C& c) {
    return CodeLevels(c, 14, N, Bid);
  }
};
using TenLevelCodec = SideCodec<true, 10>;

constexpr uint32_t kId = 7, kDate = 20240105, kTime = 93000;

// A list record's header in time mode 0: the first one sets id 7, price
// word 2 (price code 2, unit 1), 2024-01-05 and 09:30:00; later ones repeat
// them in their shortest form.
void WriteHeader(BitWriter& w, bool first, bool cont, uint16_t priceWord = 2) {
  const HeaderBits h{kId, priceWord, kDate, kTime};
  WriteHeaderBits(w, h, first ? nullptr : &h, cont, true);
}

template <class Codec>
std::vector<typename Codec::Record> DecodeList(const BitWriter& w, int count, int* result) {
  std::vector<typename Codec::Record> out{size_t(count)};
  *result = DecodeListOf<Codec>(w.Data(), w.Length(), out.data(), count);
  return out;
}

}  // namespace

TEST(RecordHeader, ListHeadersInStreamOrder) {
  BitWriter w;
  WriteHeader(w, true, false);
  const uint64_t firstBits = w.BitCount();
  WriteHeader(w, false, false);
  // id absent, price word copied, date absent, time +0 (sign, 1, 4 bits).
  EXPECT_EQ(w.BitCount() - firstBits, 1u + 1 + 1 + 1 + 1 + 1 + 4);
  WriteHeader(w, false, true);
  int result;
  auto out = DecodeList<HeaderCodec<0>>(w, 3, &result);
  ASSERT_EQ(result, 1);
  for (const auto& r : out) {
    EXPECT_EQ(r.h.m_dwStockId, kId);
    EXPECT_EQ(r.h.m_wPriceWord, 2);
    EXPECT_EQ(r.h.m_dwDate, kDate);
    EXPECT_EQ(r.h.m_dwTime, kTime);
  }
}

TEST(RecordHeader, PushIdIsAbsoluteWithoutSignBit) {
  BitWriter w;
  w.WriteValue(0, 1);
  WriteDelta32(int32_t(0x80000001u), 0, w, kLenMode3, true, false);
  w.WriteValue(1, 1);
  w.WriteValue(0b1111111'11'101, 12);
  WriteDateDelta(kDate, 0, w, false, true);
  WriteDelta32(42, 0, w, kLenMode1, true, true);  // time mode 1: a plain number
  HeaderOnly out;
  ASSERT_EQ(DecodePushOf<HeaderCodec<1>>(w.Data(), w.Length(), &out, nullptr), 1);
  EXPECT_EQ(out.h.m_dwStockId, 0x80000001u);
  EXPECT_EQ(out.h.m_wPriceWord, 0x0FFD);
  EXPECT_EQ(out.h.m_dwTime, 42u);
}

TEST(RecordHeader, FirstRecordNeedsItsOwnPriceWordAndCannotContinue) {
  int result;
  BitWriter copied;  // price-word bit 0 with nothing to copy from
  copied.WriteValue(0, 1);
  WriteDelta32(kId, 0, copied, kLenMode3, false, true);
  copied.WriteValue(0, 1);
  WriteDateDelta(kDate, 0, copied, false, true);
  WriteTimeDelta(kTime, 0, copied, true, true);
  DecodeList<HeaderCodec<0>>(copied, 1, &result);
  EXPECT_EQ(result, 0);

  BitWriter cont;
  WriteHeader(cont, false, true);
  DecodeList<HeaderCodec<0>>(cont, 1, &result);
  EXPECT_EQ(result, 0);
  HeaderOnly out;
  EXPECT_EQ(DecodePushOf<HeaderCodec<0>>(cont.Data(), cont.Length(), &out, nullptr), 0);
}

TEST(RecordHeader, TimeModeTwoCountsWithinTheSecond) {
  BitWriter w;
  // First record: 09:30:00, counter 4.
  w.WriteValue(0, 1);
  WriteDelta32(kId, 0, w, kLenMode3, false, true);
  w.WriteValue(1, 1);
  w.WriteValue(2, 12);
  WriteDateDelta(kDate, 0, w, false, true);
  WriteTimeDelta(kTime, 0, w, false, true);
  WriteDelta32(4, 0, w, kLenMode2, false, true);
  // Second, a continuation in the same second: both parts absent.
  w.WriteValue(1, 1);
  w.WriteValue(0, 1);             // id
  w.WriteValue(0, 1);             // date
  AppendBitText(w, "0 0");        // seconds, counter
  // Third: the next second, counter absent: its base is 0 again.
  w.WriteValue(1, 1);
  AppendBitText(w, "0 0");
  WriteTimeDelta(kTime + 1, kTime, w, false, false);
  w.WriteValue(0, 1);
  int result;
  auto out = DecodeList<HeaderCodec<2>>(w, 3, &result);
  ASSERT_EQ(result, 1);
  EXPECT_EQ(out[0].h.m_dwTime, kTime * 100 + 4);
  EXPECT_EQ(out[1].h.m_dwTime, kTime * 100 + 5);
  EXPECT_EQ(out[2].h.m_dwTime, (kTime + 1) * 100);
}

TEST(FieldGroups, OpenHighLowPresenceAndTheFallingLow) {
  BitWriter w;
  WriteHeader(w, true, false);
  w.WriteValue(1, 1);
  WriteDelta32(1000, 0, w, kLenMode1, false, true);
  WriteDelta32(1100, 0, w, kLenMode1, false, true);
  WriteDelta32(1000, 0, w, kLenMode1, false, true);
  // A continuation: the low comes as 12 above the previous low.
  WriteHeader(w, false, true);
  AppendBitText(w, "1 0 0");
  WriteDelta32(1012, 1000, w, kLenMode1, false, false);
  // Stands alone: the open present with a zero difference is 0.
  WriteHeader(w, false, false);
  AppendBitText(w, "1 1 0 1 00 0 0");
  // Unchanged triple: one bit.
  WriteHeader(w, false, false);
  w.WriteValue(0, 1);
  int result;
  auto out = DecodeList<OhlCodec>(w, 4, &result);
  ASSERT_EQ(result, 1);
  EXPECT_EQ(out[0].ohl.m_nOpen, 1000);
  EXPECT_EQ(out[0].ohl.m_nHigh, 1100);
  EXPECT_EQ(out[1].ohl.m_nLow, 988);
  EXPECT_EQ(out[1].ohl.m_nOpen, 1000);
  EXPECT_EQ(out[2].ohl.m_nOpen, 0);
  EXPECT_EQ(out[2].ohl.m_nLow, 988);
  EXPECT_EQ(out[3].ohl.m_nHigh, 1100);
  EXPECT_EQ(out[3].ohl.m_nOpen, 0);
}

TEST(FieldGroups, AmountGoesAgainstWhatTheTradedVolumeAdds) {
  // Price code 4 (raw / 100), 100 shares a unit.
  const uint16_t word = 4 | 2 << 3;
  BitWriter w;
  WriteHeader(w, true, false, word);
  WriteDelta32(1234, 0, w, kLenMode1, false, true);
  WriteDelta64Scaled(100, 0, w, true, kLenMode2, true, true);
  WriteDelta64(123400, 0, w, kLenMode3, true, true);
  WriteHeader(w, false, true);
  WriteDelta32(1250, 1234, w, kLenMode1, false, true);
  WriteDelta64Scaled(150, 100, w, true, kLenMode2, true, false);
  // 100 x 50 x 12.50 + 0.5 = 62500.5: the base is 123400 + 62500.
  WriteDelta64(185907, 185900, w, kLenMode3, true, true);
  int result;
  auto out = DecodeList<PvaCodec>(w, 2, &result);
  ASSERT_EQ(result, 1);
  EXPECT_EQ(out[1].pva.m_nPrice, 1250);
  EXPECT_EQ(out[1].pva.m_nVolume, 150);
  EXPECT_EQ(out[1].pva.m_nAmount, 185907);
  EXPECT_EQ(TradeAmountEstimate(word, 50, 1250), 62500);
  EXPECT_EQ(TradeAmountEstimate(word, INT64_MAX, INT32_MAX), INT64_MAX);  // saturates
}

namespace {

// A first record whose buy side is 100..96 with volumes 1..5.
void WriteBookRecord(BitWriter& w) {
  WriteHeader(w, true, false);
  AppendBitText(w, "1 1 1 1111");  // changed; every mask bit set (n = 5)
  for (int i = 0; i < 5; ++i) {
    AppendBitText(w, "0 0");  // new levels
    WriteDelta32(100 - i, 0, w, kLenMode2, true, true);
    WriteDelta64(i + 1, 0, w, kLenMode2, true, true);
  }
}

std::vector<Level> SideOf(const SideRecord& r) {
  std::vector<Level> v;
  for (const auto& l : r.side) v.push_back({l.m_nPrice, l.m_nVolume});
  return v;
}

}  // namespace

TEST(PriceLevels, FullFormCopiesIndexesAndAddsLevels) {
  BitWriter w;
  WriteBookRecord(w);
  // Side unchanged.
  WriteHeader(w, false, false);
  w.WriteValue(0, 1);
  // Changed, but every mask bit 0: the previous side again.
  WriteHeader(w, false, false);
  AppendBitText(w, "1 0 0");
  // A new level first: the cursor stays, so the next copies level 0.
  WriteHeader(w, false, false);
  AppendBitText(w, "1 1 0");
  AppendBitText(w, "0 0");
  WriteDelta32(101, 100, w, kLenMode2, true, true);
  WriteDelta64(9, 0, w, kLenMode2, true, true);
  // Against the side just made, levels 0, 1 and 4 changed: level 0 is
  // previous level 1 by index (the cursor moves to 2), level 1 the level
  // under the cursor with a new volume, 2 and 3 copies, 4 a new level.
  WriteHeader(w, false, false);
  AppendBitText(w, "1 1 1 1001");
  AppendBitText(w, "0 1 1000 1");
  AppendBitText(w, "1");
  WriteDelta64(40, 2, w, kLenMode2, true, true);
  AppendBitText(w, "0 0");
  WriteDelta32(90, 101, w, kLenMode2, true, true);
  WriteDelta64(6, 0, w, kLenMode2, true, true);
  int result;
  auto out = DecodeList<SideCodec<true>>(w, 5, &result);
  ASSERT_EQ(result, 1);
  const std::vector<Level> book = {{100, 1}, {99, 2}, {98, 3}, {97, 4}, {96, 5}};
  EXPECT_EQ(SideOf(out[0]), book);
  EXPECT_EQ(SideOf(out[1]), book);
  EXPECT_EQ(SideOf(out[2]), book);
  EXPECT_EQ(SideOf(out[3]), (std::vector<Level>{{101, 9}, {100, 1}, {99, 2}, {98, 3}, {97, 4}}));
  EXPECT_EQ(SideOf(out[4]), (std::vector<Level>{{100, 1}, {99, 40}, {98, 3}, {97, 4}, {90, 6}}));
}

TEST(PriceLevels, FullFormRefusesIndexesOutsideThePreviousSide) {
  struct Case {
    const char* name;
    const char* bits;
    int result;
  } cases[] = {
      {"index inside the side", "1 1 0  0 1 0000 1", 1},   // level 0 by index 0, then copies
      {"index past the side", "1 1 0  0 1 1010 1", 0},     // k = 5 of 5 levels
      {"cursor past the side", "1 1 1 0001  0 1 0010 1", 0},  // k = 4, then a copy at j = 5
  };
  for (const auto& c : cases) {
    BitWriter w;
    WriteBookRecord(w);
    WriteHeader(w, false, false);
    AppendBitText(w, c.bits);
    w.WriteRepeatedBit(false, 64);
    int result;
    DecodeList<SideCodec<true>>(w, 2, &result);
    EXPECT_EQ(result, c.result) << c.name;
  }
}

TEST(PriceLevels, FullFormMaskOfTenLevelsComesInThreeParts) {
  BitWriter w;
  // Level 0's bit, then levels 1-4 and levels 5-9, each part behind a bit.
  WriteHeader(w, true, false);
  AppendBitText(w, "1  1  1 1111  1 11111");
  for (int i = 0; i < 10; ++i) {
    AppendBitText(w, "0 0");
    WriteDelta32(200 - i, 0, w, kLenMode2, true, true);
    WriteDelta64(10 + i, 0, w, kLenMode2, true, true);
  }
  // Only level 7 changed: levels 1-4 absent, the third of levels 5-9 set.
  WriteHeader(w, false, false);
  AppendBitText(w, "1  0  0  1 00100  1");
  WriteDelta64(70, 17, w, kLenMode2, true, true);
  // Only level 2 changed: the second of levels 1-4 set, levels 5-9 absent.
  WriteHeader(w, false, false);
  AppendBitText(w, "1  0  1 0100  0  1");
  WriteDelta64(20, 12, w, kLenMode2, true, true);
  SideRecordOf<10> out[3];
  ASSERT_EQ((DecodeListOf<TenLevelCodec>(w.Data(), w.Length(), out, 3)), 1);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(out[0].side[i].m_nPrice, 200 - i) << i;
    EXPECT_EQ(out[0].side[i].m_nVolume, 10 + i) << i;
    EXPECT_EQ(out[1].side[i].m_nPrice, 200 - i) << i;
    EXPECT_EQ(out[1].side[i].m_nVolume, i == 7 ? 70 : 10 + i) << i;
    EXPECT_EQ(out[2].side[i].m_nVolume, i == 7 ? 70 : i == 2 ? 20 : 10 + i) << i;
  }
  // The encoder writes the same parts.
  BitWriter again;
  ASSERT_TRUE(quill::encoders::EncodeListOf<TenLevelCodec>(out, 3, {}, again));
  EXPECT_EQ(again.Bytes(), w.Bytes());
}

TEST(PriceLevels, ChangedFormRemovesAddsAndSorts) {
  for (bool bid : {true, false}) {
    BitWriter w;
    WriteHeader(w, true, false);
    AppendBitText(w, "1 1 1 1111");
    const int32_t prices[5] = {100, 99, 98, 97, 96};
    for (int i = 0; i < 5; ++i) {
      AppendBitText(w, "0 0");
      WriteDelta32(bid ? prices[i] : prices[4 - i], 0, w, kLenMode2, true, true);
      WriteDelta64(i + 1, 0, w, kLenMode2, true, true);
    }
    const int32_t first = bid ? 100 : 96;
    // Continuation: level 0 kept, level 1 removed, level 2 new volume 30,
    // level 3 removed, level 4 kept; then two new levels, one at price 0.
    WriteHeader(w, false, true);
    AppendBitText(w, "1  0  1 1  1 0");
    WriteDelta64(30, 3, w, kLenMode2, true, true);
    AppendBitText(w, "1 1  0");
    WriteDelta32(0, first, w, kLenMode2, true, true);
    WriteDelta64(7, 0, w, kLenMode2, true, false);
    WriteDelta32(bid ? 101 : 95, first, w, kLenMode2, true, true);
    WriteDelta64(8, 0, w, kLenMode2, true, false);
    SideRecord out[2];
    const int result = bid ? DecodeListOf<SideCodec<true>>(w.Data(), w.Length(), out, 2)
                           : DecodeListOf<SideCodec<false>>(w.Data(), w.Length(), out, 2);
    ASSERT_EQ(result, 1);
    const std::vector<Level> want =
        bid ? std::vector<Level>{{101, 8}, {100, 1}, {98, 30}, {96, 5}, {0, 7}}
            : std::vector<Level>{{95, 8}, {96, 1}, {98, 30}, {100, 5}, {0, 7}};
    EXPECT_EQ(SideOf(out[1]), want) << (bid ? "buy" : "sell");
  }
}

TEST(PriceLevels, ZeroPricesSortLastByVolume) {
  Level side[5] = {{0, 3}, {10, 1}, {0, 9}, {12, 1}, {11, 1}};
  SortLevels(side, 5, true);
  EXPECT_EQ(std::vector<Level>(side, side + 5),
            (std::vector<Level>{{12, 1}, {11, 1}, {10, 1}, {0, 9}, {0, 3}}));
  SortLevels(side, 5, false);
  EXPECT_EQ(std::vector<Level>(side, side + 5),
            (std::vector<Level>{{10, 1}, {11, 1}, {12, 1}, {0, 9}, {0, 3}}));
}

TEST(FieldGroups, GroupsRoundTripThroughTheEncoders) {
  codec_test::ExpectListRoundTrips<OhlCodec>(1, 40, 30);
  codec_test::ExpectListRoundTrips<PvaCodec>(2, 40, 30);
  codec_test::ExpectListRoundTrips<SideCodec<true>>(3, 40, 30);
  codec_test::ExpectListRoundTrips<SideCodec<false>>(4, 40, 30);
  codec_test::ExpectListRoundTrips<TenLevelCodec>(7, 40, 30);
  codec_test::ExpectListRoundTrips<HeaderCodec<2>>(5, 40, 30);
  codec_test::ExpectPushRoundTrips<HeaderCodec<1>>(6, 60);
}

#include <gtest/gtest.h>

#include <cstring>

#include "bit_text.h"
#include "item_coding.h"
#include "record_generator.h"
#include "server_items.h"

using namespace quill::codec;

namespace {

ListItem Item(uint8_t dyn, uint32_t id, uint32_t fromDate, uint32_t fromTime, uint32_t toDate,
              uint32_t toTime) {
  return ListItem{dyn, id, fromDate, 0, fromTime, toDate, toTime};
}

bool Same(const ListItem& a, const ListItem& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

uint64_t BitsOf(const std::vector<ListItem>& items) {
  BitWriter w;
  WriteListItems(items.data(), int(items.size()), w);
  return w.BitCount();
}

}  // namespace

TEST(ListItems, RunsOfOneDynamicIdInStreamOrder) {
  const std::vector<ListItem> items = {Item(12, 600000, 20240101, 0, 20240131, 0),
                                       Item(12, 600004, 20240101, 0, kNoEnd, kNoEnd),
                                       Item(13, 1, 20240105, 0, 20240105, kNoEnd)};
  const auto bytes = EncodeListItems(items.data(), 3);
  DataCodecContext ctx(bytes.data(), uint32_t(bytes.size()), 0, false);
  int32_t v;
  uint32_t d;
  uint8_t bit;
  ASSERT_TRUE(ReadDelta32(&v, 0, ctx, kLenMode3, true, false));
  EXPECT_EQ(v, 2);  // first run: two items
  ASSERT_TRUE(ReadDelta32(&v, 0, ctx, kLenMode1, true, true));
  EXPECT_EQ(v, 12);
  ASSERT_TRUE(ReadDelta32(&v, 0, ctx, kLenMode2, true, true));
  EXPECT_EQ(v, 600000);
  ASSERT_TRUE(ReadDateDelta(&d, 0, ctx, false, true));
  EXPECT_EQ(d, 20240101u);
  ASSERT_TRUE(ReadDelta32(&v, 0, ctx, kLenMode2, false, true));
  EXPECT_EQ(v, 0);
  ASSERT_TRUE(ctx.reader.ReadBit(&bit) && ctx.reader.ReadBit(&bit));
  EXPECT_EQ(bit, 0);
  ASSERT_TRUE(ReadDateDelta(&d, 20240101, ctx, false, true));
  EXPECT_EQ(d, 20240131u);
  ASSERT_TRUE(ReadDelta32(&v, 0, ctx, kLenMode3, false, true));
  EXPECT_EQ(v, 0);
  // Second item: id against the first, from-date and time unchanged (one
  // bit each), then the single "no end" bit.
  ASSERT_TRUE(ReadDelta32(&v, 600000, ctx, kLenMode2, true, true));
  EXPECT_EQ(v, 600004);
  const uint64_t at = ctx.reader.BitOffset();
  ASSERT_TRUE(ReadDateDelta(&d, 20240101, ctx, false, true) && ReadDelta32(&v, 0, ctx, kLenMode2, false, true));
  ASSERT_TRUE(ctx.reader.ReadBit(&bit));
  EXPECT_EQ(bit, 1);
  EXPECT_EQ(ctx.reader.BitOffset() - at, 3u);
  // The second run: one item, its dynamic id as +1 against 12.
  ASSERT_TRUE(ReadDelta32(&v, 0, ctx, kLenMode3, true, false));
  EXPECT_EQ(v, 1);
  ASSERT_TRUE(ReadDelta32(&v, 0, ctx, kLenMode1, true, true));
  EXPECT_EQ(v, 1);
  // The server reads back what the client coded.
  std::vector<ListItem> back;
  ASSERT_TRUE(quill::encoders::DecodeListItems(bytes.data(), uint32_t(bytes.size()), 3, back));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Same(back[size_t(i)], items[size_t(i)])) << i;
}

TEST(ListItems, EndsAndRepeatedDatesCostABitOrTwo) {
  const ListItem open = Item(13, 5, 20240105, 0, kNoEnd, kNoEnd);
  const ListItem day = Item(13, 5, 20240105, 0, 20240105, kNoEnd);
  const ListItem explicitEnd = Item(13, 5, 20240105, 0, 20240106, 150000);
  // After the from-time: 1 bit for no end, 2 for the whole day, else 2 and
  // the to-date (+1 day: presence, sign, 1 + 4) and the to-time (presence,
  // sign, 3-bit prefix, 20 bits).
  EXPECT_EQ(BitsOf({day}), BitsOf({open}) + 1);
  EXPECT_EQ(BitsOf({explicitEnd}), BitsOf({open}) + 1 + 7 + 25);
  // A second item with the prior's from-date and from-time: its id (+1:
  // sign, 1 + 4 bits), then one bit each for date, time and the end.
  EXPECT_EQ(BitsOf({open, Item(13, 6, 20240105, 0, kNoEnd, kNoEnd)}), BitsOf({open}) + 6 + 3);
  for (const ListItem& it : {open, day, explicitEnd}) {
    const auto bytes = EncodeListItems(&it, 1);
    std::vector<ListItem> back;
    ASSERT_TRUE(quill::encoders::DecodeListItems(bytes.data(), uint32_t(bytes.size()), 1, back));
    EXPECT_TRUE(Same(back[0], it));
  }
}

TEST(ListItems, ServerReadsRandomItemsBack) {
  quill::encoders::Rng rng(77);
  std::vector<ListItem> items;
  for (int i = 0; i < 300; ++i) {
    const uint32_t from = 20000000 + rng.Below(30) * 10000 + (1 + rng.Below(12)) * 100 + 1 + rng.Below(28);
    ListItem it = Item(uint8_t(rng.Below(4) * 7), uint32_t(rng.Next()), from, rng.Below(3) ? 0 : 93000,
                       from + rng.Below(2), uint32_t(rng.Below(3) ? 0 : -1));
    if (rng.Chance(20)) it.m_dwToDate = it.m_dwToTime = kNoEnd;
    items.push_back(it);
  }
  const auto bytes = EncodeListItems(items.data(), int(items.size()));
  std::vector<ListItem> back;
  ASSERT_TRUE(quill::encoders::DecodeListItems(bytes.data(), uint32_t(bytes.size()), int(items.size()), back));
  for (size_t i = 0; i < items.size(); ++i) ASSERT_TRUE(Same(back[i], items[i])) << i;
  // Into the caller's buffer: exactly the stream, or nothing when short.
  std::vector<uint8_t> buffer(bytes.size());
  EXPECT_EQ(EncodeListItems(items.data(), int(items.size()), buffer.data(), uint32_t(buffer.size())), bytes.size());
  EXPECT_EQ(buffer, bytes);
  EXPECT_EQ(EncodeListItems(items.data(), int(items.size()), buffer.data(), uint32_t(buffer.size() - 1)), 0u);
  EXPECT_TRUE(EncodeListItems(nullptr, 3).empty());
  EXPECT_TRUE(EncodeListItems(items.data(), 0).empty());
}

TEST(SubscribeItems, SortedItemsGoWithoutSignBits) {
  // A stock id 2^31 above the one before stays unsigned when sorted.
  const std::vector<SubscribeItem> sorted = {{100, 83, 1}, {200, 83, 0}, {0x90000000u, 83, 3}, {5, 90, 1}};
  std::vector<SubscribeItem> unsorted = sorted;
  std::swap(unsorted[0], unsorted[1]);
  BitWriter a, b;
  WriteSubscribeItems(sorted.data(), 4, a);
  WriteSubscribeItems(unsorted.data(), 4, b);
  // Sorted bit; run of 3 (7 bits), id 83 (11), the ids 100, +100, +0x8FFFFF38
  // (10, 10, 40) each with its flag bit; run of 1 (7), id +7 (6), id 5 (5 + 1).
  EXPECT_EQ(a.BitCount(), 1 + 7 + 11 + 11 + 11 + 41 + 7 + 6 + 6u);
  // Out of order: the same lengths and a sign bit on both dynamic ids and
  // all four stock ids.
  EXPECT_EQ(b.BitCount(), a.BitCount() + 6);
  EXPECT_EQ(a.Data()[0] & 1, 1);
  EXPECT_EQ(b.Data()[0] & 1, 0);
  for (const std::vector<SubscribeItem>* items : {&sorted, static_cast<const std::vector<SubscribeItem>*>(&unsorted)}) {
    const auto coded = EncodeSubscribeItems(items->data(), int(items->size()));
    std::vector<SubscribeItem> back;
    ASSERT_TRUE(quill::encoders::DecodeSubscribeItems(coded.data(), uint32_t(coded.size()), 4, back));
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(back[i].m_dwStockId, (*items)[i].m_dwStockId) << i;
      EXPECT_EQ(back[i].m_nDynId, (*items)[i].m_nDynId) << i;
      EXPECT_EQ(back[i].m_nNew, (*items)[i].m_nNew & 1) << i;
    }
  }
}

TEST(MktDataEntries, SharedScaleCodeIsSentOnce) {
  std::vector<MktDataEntry> entries = {{10, 2, 5000}, {12, 2, -7}, {11, 2, 1LL << 40}};
  BitWriter common;
  quill::encoders::WriteMktDataEntries(entries.data(), 3, common);
  std::vector<MktDataEntry> back(3);
  ASSERT_EQ(DecodeMktDataEntries(common.Data(), common.Length(), back.data(), 3), 1);
  EXPECT_EQ(std::memcmp(back.data(), entries.data(), 3 * sizeof(MktDataEntry)), 0);
  // Without a shared code (flag only): four bits for each new code, one for
  // each copy.
  entries[2].m_nScale = 5;
  BitWriter mixed;
  quill::encoders::WriteMktDataEntries(entries.data(), 3, mixed);
  EXPECT_EQ(mixed.BitCount(), common.BitCount() - 3 + 4 + 1 + 4);
  ASSERT_EQ(DecodeMktDataEntries(mixed.Data(), mixed.Length(), back.data(), 3), 1);
  EXPECT_EQ(std::memcmp(back.data(), entries.data(), 3 * sizeof(MktDataEntry)), 0);
}

TEST(MktDataEntries, MalformedBlocksAreRefused) {
  std::vector<MktDataEntry> back(4);
  // No shared code and the first entry would copy its code.
  BitWriter w;
  w.WriteValue(0, 1);
  WriteDelta32(10, 0, w, kLenMode2, true, true);
  w.WriteValue(0, 1);
  WriteDelta64(1, 0, w, kLenMode3, true, true);
  EXPECT_EQ(DecodeMktDataEntries(w.Data(), w.Length(), back.data(), 1), 0);
  // More entries than the bits hold, no bytes, no entries.
  const std::vector<MktDataEntry> entries = {{10, 2, 5000}, {12, 2, -7}};
  const auto coded = quill::encoders::EncodeMktDataEntries(entries.data(), 2);
  EXPECT_EQ(DecodeMktDataEntries(coded.data(), uint32_t(coded.size()), back.data(), 4), 0);
  EXPECT_EQ(DecodeMktDataEntries(coded.data(), 0, back.data(), 2), 0);
  EXPECT_EQ(DecodeMktDataEntries(coded.data(), uint32_t(coded.size()), back.data(), 0), 0);
}

TEST(MktDataEntries, EncoderRefusesValuesTooFarApart) {
  // Neighbouring values 2^63 apart have no coded difference.
  const std::vector<MktDataEntry> far = {{1, 0, 5}, {2, 0, INT64_MIN + 5}};
  EXPECT_TRUE(quill::encoders::EncodeMktDataEntries(far.data(), 2).empty());
  const std::vector<MktDataEntry> near = {{1, 0, INT64_MIN + 1}, {2, 0, -1}};
  const auto coded = quill::encoders::EncodeMktDataEntries(near.data(), 2);
  std::vector<MktDataEntry> back(2);
  ASSERT_EQ(DecodeMktDataEntries(coded.data(), uint32_t(coded.size()), back.data(), 2), 1);
  EXPECT_EQ(back[0].m_nValue, INT64_MIN + 1);
  EXPECT_EQ(back[1].m_nValue, -1);
}

// The server-sort fields of the list columns, their level-2 twins, the
// markets of the list types, and what a server-sort item writes into a
// stock.
#include <gtest/gtest.h>

#include <cmath>

#include "byte_io.h"
#include "fake_collector.h"
#include "sort_fields.h"
#include "stock_info.h"

namespace {

// Builds the bytes of one server-sort item: the field in bytes 0-1, the market letters in 2-5, the
// stock id in 6-9, the scale in byte 10 and the mantissa in 11-18, numbers low byte first. A
// negative mantissa is stored as two's complement. The callers use a temporary vector, so its
// data() pointer is good only until the end of that statement.
std::vector<uint8_t> Item(uint16_t field, uint32_t stkId, uint8_t scale, int64_t mantissa) {
  std::vector<uint8_t> b(kSortPushItemSize, 0);
  quill::StoreU16LE(b.data(), field);
  std::memcpy(b.data() + 2, "SHHQ", 4);
  quill::StoreU32LE(b.data() + 6, stkId);
  b[10] = scale;
  quill::StoreU64LE(b.data() + 11, uint64_t(mantissa));
  return b;
}

// m_fLast holds the previous close here, while m_fClose is the price that a change moves. Passing
// 0 gives a stock without a previous close.
CStockInfo Stock(float previousClose) {
  CStockInfo s;
  s.SetMarketStkCode("SHHQ600000");
  s.ResolveTypeAndMarket();
  s.m_fLast = previousClose;
  s.m_fShareTradable = 1e8f;
  return s;
}

TEST(ServerSortFields, EveryRankedColumnHasItsFieldAndOthersNone) {
  const std::pair<DWORD, uint16_t> table[] = {
      {3, 127},  {4, 123},  {5, 126},  {6, 121},  {7, 122},  {8, 120},  {11, 128}, {12, 124}, {13, 125},
      {14, 132}, {15, 131}, {16, 134}, {18, 141}, {19, 139}, {20, 137}, {21, 147}, {22, 149}, {23, 151},
      {24, 142}, {25, 140}, {26, 138}, {27, 148}, {28, 150}, {29, 152}, {30, 130},
  };
  for (auto [variant, field] : table) EXPECT_EQ(ServerSortFieldOf(variant), field) << variant;
  // Zero is the answer for "no field". 9, 10 and 17 are gaps inside the ranked range.
  for (DWORD unranked : {0u, 1u, 2u, 9u, 10u, 17u, 31u, 127u}) EXPECT_EQ(ServerSortFieldOf(unranked), 0) << unranked;
}

// A twin lies 70 above its base field: 127 becomes 197 and 152 becomes 222, but only in a market
// the collector reports as level 2.
TEST(ServerSortFields, Level2MarketsGetTheTwinOfABaseField) {
  FakeCollector collector;
  collector.level2Markets = {kMarketTagSHHQ};
  EXPECT_EQ(MapLevel2SortField(&collector, kMarketTagSHHQ, 127), 197);
  EXPECT_EQ(collector.level2Questions.back(), (std::pair<uint32_t, int>{kMarketTagSHHQ, 82}));
  EXPECT_EQ(MapLevel2SortField(&collector, kMarketTagSZHQ, 127), 127);
  EXPECT_EQ(MapLevel2SortField(&collector, kMarketTagSHHQ, 152), 222);
  // A twin, or a field of no column, stays as it is.
  EXPECT_EQ(MapLevel2SortField(&collector, kMarketTagSHHQ, 197), 197);
  // 129 lies among the base fields but belongs to no column, so it must not become 199.
  EXPECT_EQ(MapLevel2SortField(&collector, kMarketTagSHHQ, 129), 129);
  EXPECT_EQ(MapLevel2SortField(nullptr, kMarketTagSHHQ, 127), 127);
}

TEST(ServerSortFields, ListTypesBelongToTheirMarket) {
  for (int t : {9, 10, 13, 26, 27, 29, 31, 36}) EXPECT_EQ(MarketTagOfListType(t), kMarketTagSHHQ) << t;
  for (int t : {11, 12, 14, 15, 28, 30, 32, 37}) EXPECT_EQ(MarketTagOfListType(t), kMarketTagSZHQ) << t;
  for (int t : {-1, 1, 3, 4, 5, 6, 7, 8, 33, 38}) EXPECT_EQ(MarketTagOfListType(t), 0u) << t;
  // A tag is its four letters read low byte first, so 'S' is the lowest byte.
  EXPECT_EQ(kMarketTagSHHQ, quill::LoadU32LE(reinterpret_cast<const uint8_t*>("SHHQ")));
  EXPECT_EQ(kMarketTagSZHQ, quill::LoadU32LE(reinterpret_cast<const uint8_t*>("SZHQ")));
}

// Only the low three bits of the scale count, and the multiplier is ten to the power of 2 minus
// them: 0x0A gives 2 and so 1, 0xFF gives 7 and so 0.00001.
TEST(ServerSortItems, TheScaleSelectsThePowerOfTenFromItsLowBits) {
  const std::pair<uint8_t, double> scales[] = {{0, 100}, {1, 10},       {2, 1},         {3, 0.1},
                                               {4, 0.01}, {5, 0.001},   {6, 0.0001},    {7, 0.00001},
                                               {0x0A, 1},  {0xFF, 0.00001}};
  for (auto [scale, multiplier] : scales) {
    const SortPushItem item = ReadSortPushItem(Item(127, 1, scale, 12345).data());
    EXPECT_FLOAT_EQ(item.Value(), float(12345 * multiplier)) << int(scale);
  }
  const SortPushItem item = ReadSortPushItem(Item(197, 0xA1B2C3D4, 4, -7).data());
  EXPECT_EQ(item.field, 197);
  EXPECT_EQ(item.stkId, 0xA1B2C3D4u);
  EXPECT_EQ(item.mantissa, -7);
}

TEST(ServerSortItems, EachFieldWritesTheValueOfItsColumn) {
  struct Case {
    uint16_t field;
    DWORD variant;
    double factor;  // the column's value per pushed unit
  };
  // Fields 126 and 127 are left out because they move the price instead of filling a value; the
  // next test covers them. Column 16 shows a hundred times the pushed number, so 12.34 reads as
  // 1234.
  const Case cases[] = {{120, 8, 1},   {121, 6, 1},   {122, 7, 1},   {123, 4, 1},   {124, 12, 1},  {125, 13, 1},
                        {128, 11, 1},  {130, 30, 1},  {131, 15, 1},  {132, 14, 1},  {134, 16, 100}, {137, 20, 1},
                        {138, 26, 1},  {139, 19, 1},  {140, 25, 1},  {141, 18, 1},  {142, 24, 1},  {147, 21, 1},
                        {148, 27, 1},  {149, 22, 1},  {150, 28, 1},  {151, 23, 1},  {152, 29, 1}};
  for (const Case& c : cases) {
    for (uint16_t field : {c.field, uint16_t(c.field + 70)}) {
      CStockInfo s = Stock(0);
      ASSERT_TRUE(ApplySortPush(s, Item(field, 1, 4, 1234).data())) << field;
      double v = 0;
      ASSERT_TRUE(s.GetVariantValue(c.variant, &v)) << field;
      EXPECT_NEAR(v, 12.34 * c.factor, 1e-3 * c.factor) << field;
    }
  }
}

// Field 127 is a change in percent: 500 at scale 4 is 5.00, and 10 * 1.05 = 10.5. Field 196, the
// twin of 126, is a change in yuan: -250 at scale 5 is -0.25, giving 9.75.
TEST(ServerSortItems, AChangeMovesThePriceFromThePreviousClose) {
  CStockInfo s = Stock(10.0f);
  ASSERT_TRUE(ApplySortPush(s, Item(127, 1, 4, 500).data()));  // +5.00%
  EXPECT_FLOAT_EQ(s.m_fClose, 10.5f);
  double pct = 0;
  ASSERT_TRUE(s.GetVariantValue(3, &pct));
  EXPECT_NEAR(pct, 5.0, 1e-6);

  CStockInfo t = Stock(10.0f);
  ASSERT_TRUE(ApplySortPush(t, Item(196, 1, 5, -250).data()));  // -0.25 yuan
  EXPECT_FLOAT_EQ(t.m_fClose, 9.75f);

  // Without a previous close the price stays where it was.
  for (uint16_t field : {uint16_t(126), uint16_t(127)}) {
    CStockInfo u = Stock(0);
    u.m_fClose = 3.0f;
    // The item still counts as applied, although the price does not move.
    ASSERT_TRUE(ApplySortPush(u, Item(field, 1, 4, 500).data()));
    EXPECT_FLOAT_EQ(u.m_fClose, 3.0f) << field;
  }
}

TEST(ServerSortItems, FieldsOfNoColumnChangeNothing) {
  // 129 and 133 are gaps among the base fields, 199 is 129 plus 70, and 160 and 230 lie outside
  // both ranges.
  for (uint16_t field : {uint16_t(0), uint16_t(129), uint16_t(133), uint16_t(160), uint16_t(199), uint16_t(230)}) {
    CStockInfo s = Stock(10.0f);
    s.m_fClose = 10.2f;
    EXPECT_FALSE(ApplySortPush(s, Item(field, 1, 4, 500).data())) << field;
    EXPECT_FLOAT_EQ(s.m_fClose, 10.2f) << field;
    double v = 0;
    EXPECT_TRUE(s.GetVariantValue(3, &v));
    // (10.2 - 10) / 10 is 2%, the change the stock had before the item.
    EXPECT_NEAR(v, 2.0, 1e-4) << field;
  }
}

}  // namespace

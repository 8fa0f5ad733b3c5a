// The sprite shapes' signal records: order, one record a date, the lookup
// with the carry bits of the record before, and the states that signal.
#include "sprite_records.h"

#include <gtest/gtest.h>

namespace {

SWav2ZnData Record(unsigned date, unsigned bits) {
  SWav2ZnData r{};
  r.m_dwStockId = 5;
  r.m_dwDate = date;
  r.m_dwBits = bits;
  return r;
}

TEST(SpriteRecords, DatesCompareUnsignedAndNullSortsLast) {
  const SWav2ZnData a = Record(20240101, 0), b = Record(0x80000000u, 0);
  EXPECT_EQ(CompareSpriteDates(&a, &b), -1);
  EXPECT_EQ(CompareSpriteDates(&b, &a), 1);
  EXPECT_EQ(CompareSpriteDates(&a, &a), 0);
  EXPECT_EQ(CompareSpriteDates(nullptr, &a), 1);
  EXPECT_EQ(CompareSpriteDates(&a, nullptr), -1);
}

TEST(SpriteRecords, SortingKeepsOneRecordOfEachDate) {
  // A stored record and today's live one of the same date.
  std::vector<SWav2ZnData> records = {Record(20240103, 1), Record(20240101, 2), Record(20240103, 3)};
  SortSpriteRecords(records);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].m_dwDate, 20240101u);
  EXPECT_EQ(records[1].m_dwDate, 20240103u);
  EXPECT_EQ(records[1].m_dwBits, 1u) << "the first of equal dates stays";
}

TEST(SpriteRecords, ALookupBetweenRecordsTakesOnlyTheCarryBitsOfTheEarlierOne) {
  const unsigned earlier = (5u << 20) | (4u << 5) | 0x3u;
  const std::vector<SWav2ZnData> records = {Record(20240101, earlier), Record(20240105, 7u << 20)};
  SWav2ZnData out;
  EXPECT_TRUE(FindSpriteRecord(records, 20240105, &out));
  EXPECT_EQ(out.m_dwBits, 7u << 20);
  EXPECT_EQ(out.m_dwStockId, 5u);
  EXPECT_FALSE(FindSpriteRecord(records, 20240103, &out));
  EXPECT_EQ(out.m_dwDate, 20240103u);
  EXPECT_EQ(out.m_dwBits, 5u << 20);
  EXPECT_EQ(out.m_dwStockId, 0u);
  EXPECT_FALSE(FindSpriteRecord(records, 20231231, &out));
  EXPECT_EQ(out.m_dwBits, 0u) << "nothing before the first record";
  EXPECT_FALSE(FindSpriteRecord({}, 20240101, &out));
}

TEST(SpriteRecords, StatesFourAndFiveSignalInTheShapesBits) {
  struct Case {
    int shape;
    unsigned state;
    BOOL signal;
  };
  const Case cases[] = {{4, 4, TRUE}, {4, 5, TRUE}, {4, 6, FALSE}, {4, 7, FALSE}, {4, 3, FALSE},
                        {5, 4, TRUE}, {5, 6, FALSE}, {6, 5, TRUE}, {6, 7, FALSE}};
  const int shifts[] = {0, 0, 0, 0, 5, 10, 15};
  for (const Case& c : cases) {
    const SWav2ZnData r = Record(20240101, c.state << shifts[c.shape]);
    EXPECT_EQ(IsSpriteSignal(c.shape, &r, 9), c.signal) << c.shape << " " << c.state;
  }
  // Another shape's bits are not read, and other shapes answer otherwise.
  const SWav2ZnData r = Record(20240101, 4u << 10);
  EXPECT_FALSE(IsSpriteSignal(4, &r, 1));
  EXPECT_EQ(IsSpriteSignal(1, &r, 3), 3);
}

}  // namespace

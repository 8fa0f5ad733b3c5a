// The information box's values: a cursor bar against the close before, the
// marked bars taken together, a series of one bar, a reference of zero,
// and the 亿/万 texts.
#include "info_box.h"

#include <gtest/gtest.h>

#include <memory>

#include "support.h"

namespace {

// The amount is volume times close, so dividing it by the volume gives the close back; the average
// expected for the cursor bar is therefore its close, 14.5.
kdata_t Bar(DWORD date, float open, float high, float low, float close, float volume) {
  kdata_t b = stktest::DayBar("SHHQ600000", date, close, volume);
  b.m_fOpen = open;
  b.m_fHigh = high;
  b.m_fLow = low;
  b.m_fAmount = volume * close;
  return b;
}

// Bar i opens at 10 + i, closes at 10.5 + i and has volume 1000 * (i + 1), so expected values
// follow from the index: bar 4 closes at 14.5, bar 3 at 13.5.
CKData Series() {
  CKData k(CKData::ktypeDay);
  for (int i = 0; i < 9; ++i)
    k.InsertKDataSort(Bar(DWORD(20240101 + i), 10.0f + i, 11.0f + i, 9.0f + i, 10.5f + i, 1000.0f * (i + 1)));
  return k;
}

TEST(InfoBox, TheCursorBarAgainstThePreviousClose) {
  const CKData k = Series();
  InfoBoxValues v;
  ASSERT_TRUE(ComputeInfoBox(k, {}, 4, 0, &v));
  EXPECT_EQ(v.date, 20240105u);
  EXPECT_DOUBLE_EQ(v.open, 14.0);
  EXPECT_DOUBLE_EQ(v.close, 14.5);
  EXPECT_DOUBLE_EQ(v.reference, 13.5);
  EXPECT_NEAR(v.change, (14.5 - 13.5) / 13.5 * 100, 1e-9);
  EXPECT_DOUBLE_EQ(v.average, 14.5);
  EXPECT_DOUBLE_EQ(v.turnover, 0) << "no share capital: 0.00%";
  ASSERT_TRUE(ComputeInfoBox(k, {}, 0, 0, &v));
  EXPECT_DOUBLE_EQ(v.reference, 10.0) << "bar 0 against its own open";
  // Nine bars make 0 to 8 the valid cursors; the index on either side of that range must be
  // refused.
  EXPECT_FALSE(ComputeInfoBox(k, {}, -1, 0, &v));
  EXPECT_FALSE(ComputeInfoBox(k, {}, 9, 0, &v));
}

TEST(InfoBox, MarkedBarsTakeTheFirstOpenTheLastCloseTheExtremesAndTheSums) {
  const CKData k = Series();
  CSPDWordArray marked;
  // The marks arrive as 3, 7, 5, so first and last must go by bar index: the close is bar 7's
  // 17.5, not bar 5's 15.5. The cursor at 8 and the unmarked bars 4 and 6 add nothing.
  for (DWORD i : {3u, 7u, 5u}) marked.Add(i);
  InfoBoxValues v;
  ASSERT_TRUE(ComputeInfoBox(k, marked, 8, 0, &v));
  EXPECT_EQ(v.date, 20240104u);
  EXPECT_DOUBLE_EQ(v.open, 13.0);
  EXPECT_DOUBLE_EQ(v.close, 17.5);
  EXPECT_DOUBLE_EQ(v.high, 18.0);
  EXPECT_DOUBLE_EQ(v.low, 12.0);
  EXPECT_DOUBLE_EQ(v.volume, 4000 + 8000 + 6000);
  EXPECT_DOUBLE_EQ(v.reference, 12.5) << "bar 2's close";
}

TEST(InfoBox, OneBarMeasuresAgainstThePreviousCloseAndAZeroReferenceGivesNoChange) {
  CKData one(CKData::ktypeDay);
  one.InsertKDataSort(Bar(20240101, 10, 11, 9, 10.5f, 1000));
  InfoBoxValues v;
  // In a series of one bar the fourth argument is the reference: (10.5 - 10) / 10 is 5 percent.
  ASSERT_TRUE(ComputeInfoBox(one, {}, 0, 10.0, &v));
  EXPECT_NEAR(v.change, 5.0, 1e-9);
  ASSERT_TRUE(ComputeInfoBox(one, {}, 0, 0.0, &v));
  EXPECT_EQ(v.change, 0.0);
  CKData zero(CKData::ktypeDay);
  zero.InsertKDataSort(Bar(20240101, 0, 0, 0, 0, 0));
  zero.InsertKDataSort(Bar(20240102, 10, 11, 9, 10.5f, 1000));
  ASSERT_TRUE(ComputeInfoBox(zero, {}, 1, 0, &v));
  EXPECT_EQ(v.change, 0.0) << "a reference of 0 divides nothing";
}

TEST(InfoBox, SharesAndTurnoverFromTheExRightsRecords) {
  CKData k = Series();
  auto dr = std::make_shared<CDrTqData>();
  dr->InsertSort(stktest::Event(20230101, 10, 1));  // 100,000 tradable shares
  k.SetDRData(dr);
  InfoBoxValues v;
  ASSERT_TRUE(ComputeInfoBox(k, {}, 1, 0, &v));
  EXPECT_GT(v.shares, 0);
  // The expected value uses the share count just returned, so this ties the two fields together;
  // 2000 is bar 1's volume.
  EXPECT_NEAR(v.turnover, 2000 * 100 / v.shares, 1e-9);
}

TEST(InfoBox, QuantitiesInTheirUnits) {
  EXPECT_EQ(FormatInfoQuantity(1.2345e8, ""), "1.23亿");
  EXPECT_EQ(FormatInfoQuantity(5.4321e4, ""), "5.43万");
  EXPECT_EQ(FormatInfoQuantity(999, ""), "999.00");
  EXPECT_EQ(FormatInfoQuantity(999, "元"), "999.00元");
  EXPECT_EQ(FormatInfoQuantity(12, "股"), "12.00股");
}

}  // namespace

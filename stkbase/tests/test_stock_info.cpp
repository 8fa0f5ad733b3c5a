/*
 * Checks a single security: how market and code determine its class, and how reports, day bars and
 * server values feed its figures. The tests push reports through UpdateStockInfoByREPORT and then
 * read derived numbers such as percent change, turnover and limit prices. Report volumes are
 * running totals for the day, so what traded between two reports is their difference. The order of
 * updates matters, because each one builds on the quote and reference left by the one before.
 */
#include <gtest/gtest.h>

#include "names.h"
#include "stock_info.h"
#include "support.h"

using namespace stktest;

TEST(StockInfo, ClassificationOfMarketsAndCodes) {
  // The market is part of the decision: 000001 is an index in Shanghai (200) and a share in
  // Shenzhen (501). Class 0 stands for a code that fits no rule, such as the five-digit 60000, and
  // type 64 is shared by several classes.
  struct {
    const char *market, *code;
    int cls;
    LONG type;
  } cases[] = {
      {"SZHQ", "399305", 403, 42}, {"SHHQ", "600000", 301, 17}, {"SZHQ", "300750", 560, 43},
      {"SHHQ", "000001", 200, 16}, {"SHHQ", "000002", 201, 24}, {"SHHQ", "000696", 304, 19},
      {"SHHQ", "510050", 303, 23}, {"SHHQ", "580001", 305, 20}, {"SHHQ", "900901", 302, 18},
      {"SHHQ", "688001", 0, 64},   {"SHHQ", "60000", 0, 64},    {"SZHQ", "000001", 501, 33},
      {"SZHQ", "002594", 550, 46}, {"SZHQ", "200002", 502, 34}, {"SZHQ", "159915", 505, 39},
      {"SZHQ", "180801", 503, 39}, {"SZHQ", "120001", 504, 35}, {"SZHQ", "030001", 506, 36},
      {"SZHQ", "399107", 401, 40}, {"SZHQ", "399108", 402, 41}, {"SZHQ", "399001", 400, 32},
      {"SZHQ", "005000", 0, 64},   {"BARD", "Z01001", 600, 64}, {"KELT", "399001", 51, 64},
      {"OST_", "0A01", 101, 64},   {"XXXX", "600000", 0, 64},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AfxClassifySecurity(c.market, c.code), c.cls) << c.market << c.code;
    // The type is looked up from the expected class, not from the result above, so a failure in
    // one function does not spill into the other.
    EXPECT_EQ(AfxStockTypeOfClass(c.cls), c.type) << c.market << c.code;
  }
}

TEST(StockInfo, IdentityAndKinds) {
  CStockInfo s = Info("SHHQ600000", 1001, "浦发银行");
  EXPECT_EQ(s.GetMarket(), AfxMarketFromText("SHHQ"));
  EXPECT_STREQ(s.GetStockCode(), "600000");
  EXPECT_STREQ(s.GetStockMarketCode(), "SHHQ600000");
  EXPECT_TRUE(s.IsEqualTo(AfxMarketFromText("SHHQ"), "600000"));
  EXPECT_FALSE(s.IsEqualTo(AfxMarketFromText("SZHQ"), "600000"));
  EXPECT_TRUE(s.IsShangHai());
  EXPECT_FALSE(s.IsIndex());
  EXPECT_EQ(s.DigitBit(), 2);
  // The limit is in tenths of a percent: 100 means 10 percent and 200 means 20.
  EXPECT_EQ(s.GetZdfLimit(), 100);
  EXPECT_TRUE(Info("SHHQ000001", 1).IsIndex());
  EXPECT_TRUE(Info("SHHQ000001", 1).IsShzs());
  EXPECT_TRUE(Info("BARDZ01001", 2).IsIndex());
  EXPECT_EQ(Info("SHHQ510050", 3).DigitBit(), 3);
  EXPECT_EQ(Info("SZHQ300750", 4).GetZdfLimit(), 200);
  // A name cut to its field never ends in half a double-byte character.
  CStockInfo longName;
  std::string name;
  for (int i = 0; i < 20; ++i) name += "\xC6\xD6";
  longName.SetStockName(name.c_str());
  // The name is made of two-byte characters only, so an odd length would mean a cut through one of
  // them.
  EXPECT_EQ(std::strlen(longName.GetStockName()) % 2, 0u);
  char m[5];
  AfxMarketToText(AfxMarketFromText("SZHQ"), m);
  EXPECT_STREQ(m, "SZHQ");
}

TEST(StockInfo, ReportsMergeAndClassifyTheVolume) {
  CStockInfo s = Info("SHHQ600000", 1001);
  // The fields are scaled: 10000 is a price in thousandths, 100000 counts shares in ten thousands
  // and 5000 counts them in hundreds.
  DWORD v5[4] = {10000, 0, 100000, 5000};  // previous close 10.000, 10^9 tradable shares, 500,000 shares a day
  s.SetStaticValues5(v5);
  EXPECT_FLOAT_EQ(s.m_fLast, 10.0f);
  // With no report yet, the previous close stands in for the price.
  EXPECT_FLOAT_EQ(s.GetInfoNumber(), 10.0f);

  // The first report has no earlier one to compare with, so its 100000 shares have no direction.
  report_t r = Report("SHHQ600000", Cst(20240605, 93000), 10.0f, 100000);
  r.m_fSellPrice[0] = 10.05f;
  r.m_fBuyPrice[0] = 10.00f;
  r.m_fBuyVolume[0] = 3000;
  r.m_fSellVolume[0] = 1000;
  std::memcpy(r.m_szName, "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0", 8);
  ASSERT_TRUE(UpdateStockInfoByREPORT(s, &r));
  EXPECT_EQ(s.m_dwDate, 20240605u);
  EXPECT_STREQ(s.GetStockName(), "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0");

  report_t up = r;  // trades at the ask: bought
  up.m_time += 3;
  up.m_fNew = 10.05f;
  // 50000 more than before, traded at the ask, all go to the outer side.
  up.m_fVolume = 150000;
  ASSERT_TRUE(UpdateStockInfoByREPORT(s, &up));
  report_t down = up;  // at the bid: sold
  down.m_time += 3;
  down.m_fNew = 10.00f;
  down.m_fBuyPrice[0] = 10.00f;
  // Another 20000, at the bid, go to the inner side.
  down.m_fVolume = 170000;
  ASSERT_TRUE(UpdateStockInfoByREPORT(s, &down));
  double total, outer, inner;
  ASSERT_EQ(s.StatVolumeInfo(&total, &outer, &inner), 1);
  EXPECT_DOUBLE_EQ(total, 170000);
  EXPECT_DOUBLE_EQ(outer, 50000 + 50000);  // the opening volume is split
  EXPECT_DOUBLE_EQ(inner, 20000 + 50000);
  EXPECT_FLOAT_EQ(s.m_fLastVolume, 20000);

  double v;
  ASSERT_EQ(s.GetDiffPercent(&v), 1);
  EXPECT_NEAR(v, 0.0, 1e-6);
  ASSERT_EQ(s.GetSellBuyRatio(&v, nullptr), 1);
  // (3000 - 1000) / (3000 + 1000) in percent, from the bid and ask volumes.
  EXPECT_NEAR(v, 50.0, 1e-6);
  ASSERT_EQ(s.GetRatioChangeHand(&v), 1);
  EXPECT_NEAR(v, 170000 * 100.0 / 1e9, 1e-9);
  ASSERT_EQ(s.GetRatioChangeHand(&v, 1e8), 1);
  EXPECT_NEAR(v, 0.1, 1e-9);
  ASSERT_EQ(s.GetRatioVolume(&v), 1);
  // The day's 170000 over the daily average of 500000, which is 0.34.
  EXPECT_NEAR(v, 170000 / 500000.0, 1e-6);
  float hi, lo;
  // Ten percent either side of the previous close of 10.00; the upper limit is also the return
  // value.
  EXPECT_FLOAT_EQ(s.GetLimitPrice(1, &hi, &lo), 11.0f);
  EXPECT_FLOAT_EQ(lo, 9.0f);

  // The all-zero report clears the day's quote and keeps the reference.
  report_t zero{};
  ASSERT_TRUE(UpdateStockInfoByREPORT(s, &zero));
  EXPECT_FLOAT_EQ(s.m_fClose, 0);
  EXPECT_FLOAT_EQ(s.m_fVolume, 0);
  EXPECT_FLOAT_EQ(s.m_fLast, 10.0f);
  EXPECT_FALSE(UpdateStockInfoByREPORT(s, nullptr));
}

TEST(StockInfo, ReportsBecomeMinutesAndDayBars) {
  report_t r = Report("SZHQ000001", Cst(20240605, 101500), 12.5f, 5000);
  // The day's high is set above the current price to show the difference: the minute takes its
  // high from the current price, 12.5, while the day bar keeps 12.8.
  r.m_fHigh = 12.8f;
  minute_t m;
  ASSERT_TRUE(convert_REPORT_to_MINUTE(&r, &m));
  EXPECT_EQ(m.m_dwType, 1u);
  EXPECT_EQ(m.m_time, r.m_time);
  EXPECT_FLOAT_EQ(m.m_fNew, 12.5f);
  EXPECT_FLOAT_EQ(m.m_fHigh, 12.5f);
  EXPECT_FLOAT_EQ(m.m_fVolume, 5000);
  EXPECT_EQ(std::string(m.m_szCode), "SZHQ000001");
  kdata_t bar;
  ASSERT_TRUE(UpdateKDATAByREPORT(bar, &r));
  // The report carries only a time stamp, so the bar's date is derived from it.
  EXPECT_EQ(bar.m_date, 20240605u);
  EXPECT_FLOAT_EQ(bar.m_fHigh, 12.8f);
  report_t noPrice = r;
  noPrice.m_fNew = 0;
  // Without a price or a time there is nothing to plot, so the conversion reports failure.
  EXPECT_FALSE(convert_REPORT_to_MINUTE(&noPrice, &m));
  report_t noTime = r;
  noTime.m_time = 0;
  EXPECT_FALSE(convert_REPORT_to_MINUTE(&noTime, &m));
  EXPECT_FALSE(UpdateKDATAByREPORT(bar, &noTime));
}

TEST(StockInfo, VariantsReadAndTakeServerValues) {
  CStockInfo s = Info("SHHQ600000", 1001);
  s.m_fLast = 10.0f;
  report_t r = Report("SHHQ600000", Cst(20240605, 100000), 10.5f, 200000);
  UpdateStockInfoByREPORT(s, &r);
  double v;
  ASSERT_TRUE(s.GetVariantValue(3, &v));
  // Variant 3 is the change in percent, (10.5 - 10) / 10, and variant 5 the same change as an
  // amount, 0.5.
  EXPECT_NEAR(v, 5.0, 1e-5);
  ASSERT_TRUE(s.GetVariantValue(5, &v));
  EXPECT_NEAR(v, 0.5, 1e-5);
  EXPECT_FALSE(s.GetVariantValue(17, &v));  // no earnings known
  EXPECT_TRUE(s.SetVariantValue(17, 25.5));
  ASSERT_TRUE(s.GetVariantValue(17, &v));
  EXPECT_NEAR(v, 25.5, 1e-5);
  EXPECT_TRUE(s.SetVariantValue(4, 10.8));
  EXPECT_FLOAT_EQ(s.m_fClose, 10.8f);
  // An unknown variant number is refused.
  EXPECT_FALSE(s.SetVariantValue(99, 1));
  // A report replaces the values a server sort left.
  UpdateStockInfoByREPORT(s, &r);
  EXPECT_FALSE(s.GetVariantValue(17, &v));
  // The N-day reference is used once it is set.
  s.m_fRefDiffPercentClose = 7.0f;
  ASSERT_TRUE(s.GetVariantValue(3, &v));
  // The report has put the price back from 10.8 to 10.5, and (10.5 - 7) / 7 is 50 percent.
  EXPECT_NEAR(v, 50.0, 1e-4);
  s.MarketOpenClear();
  // Clearing for a new day makes the last price, 10.5, the new reference and drops the N-day one.
  // No current price is left, so variant 4 displays as a dash.
  EXPECT_FLOAT_EQ(s.m_fLast, 10.5f);
  EXPECT_FALSE(CStockInfo::IsSetReference(s.m_fRefDiffPercentClose));
  EXPECT_EQ(AfxGetVariantDispString(4, s, nullptr, 0), CSPString("-"));
}

TEST(StockInfo, DayBarsGiveTheReferenceValues) {
  CStockInfo s = Info("SHHQ600000", 1001);
  // The last digit of the date sets the close, giving 13, 14 and 15, so a wrongly chosen bar shows
  // in the result.
  for (DWORD d : {20240603u, 20240604u, 20240605u}) s.GetKData().InsertKDataSort(DayBar("SHHQ600000", d, 10.0f + float(d % 10), 300));
  report_t r = Report("SHHQ600000", Cst(20240605, 100000), 15.0f, 600);
  UpdateStockInfoByREPORT(s, &r);
  ASSERT_EQ(s.StatTechIndex(0), 1);
  EXPECT_FLOAT_EQ(s.m_fLast, 14.0f);           // the close of the day before
  EXPECT_FLOAT_EQ(s.m_fVolumeAverage, 300.0f);  // over the days before
  double v;
  ASSERT_EQ(s.GetRatioVolume(&v), 1);
  // 600 shares today against an average of 300.
  EXPECT_DOUBLE_EQ(v, 2.0);
}

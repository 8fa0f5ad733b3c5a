// How the indicator objects behave for their callers: per-bar values and
// ranges, following changes of the bars and of the parameters, damaged
// bars, and the special calculations (MIKE table, chips, overlay).
#include <gtest/gtest.h>

#include <cmath>

#include "stock_info.h"
#include "tech_fixture.h"
#include "tech_parameters.h"

using namespace quill::tech;
using techtest::MakeBar;

namespace {

// n daily bars with a close of 10 + i.
CKData Rising(int n, float volume = 1000) {
  CKData k(CKData::ktypeDay);
  for (int i = 0; i < n; ++i) {
    float c = 10.0f + float(i);
    k.InsertKDataSort(MakeBar(20240101 + unsigned(i), c - 0.5f, c + 1, c - 1, c, volume, volume * c));
  }
  return k;
}

TEST(TechTechniques, BarsWithoutEnoughHistoryHaveNoValue) {
  CKData k = Rising(10);
  CMA ma(&k);
  double v = 0;
  EXPECT_FALSE(ma.Calculate(&v, 3, 5, FALSE));  // MA5 needs five bars
  ASSERT_TRUE(ma.Calculate(&v, 4, 5, FALSE));
  EXPECT_DOUBLE_EQ(v, 12.0);
  EXPECT_FALSE(ma.Calculate(&v, 10, 5, FALSE));  // past the last bar
  EXPECT_FALSE(ma.Calculate(&v, -1, 5, FALSE));
  // A day count outside the list is computed as well.
  ASSERT_TRUE(ma.Calculate(&v, 9, 3, TRUE));
  EXPECT_DOUBLE_EQ(v, 18.0);

  CMA unbound;  // no K-data
  EXPECT_FALSE(unbound.Calculate(&v, 0, 5, FALSE));
  EXPECT_FALSE(unbound.GetMinMaxInfo(0, 5, &v, &v));
}

TEST(TechTechniques, RangesCoverTheLinesOverTheAskedBars) {
  CKData k = Rising(40);
  CMA ma(&k);
  double lo = 0, hi = 0;
  ASSERT_TRUE(ma.GetMinMaxInfo(30, 39, &lo, &hi));
  EXPECT_DOUBLE_EQ(lo, 25.5);  // MA30 at bar 30
  EXPECT_DOUBLE_EQ(hi, 47.0);  // MA5 at bar 39
  EXPECT_FALSE(ma.GetMinMaxInfo(0, 3, &lo, &hi));   // no line has a value yet
  EXPECT_FALSE(ma.GetMinMaxInfo(20, 10, &lo, &hi));  // empty range
  EXPECT_FALSE(ma.GetMinMaxInfo(-1, -1, &lo, &hi));

  // MACD's range takes in its histogram and the zero line.
  CMACD macd(&k);
  ASSERT_TRUE(macd.GetMinMaxInfo(20, 39, &lo, &hi));
  EXPECT_LE(lo, 0.0);
  double ema1, ema2, dif, dea;
  ASSERT_TRUE(macd.Calculate(&ema1, &ema2, &dif, &dea, 39, FALSE));
  EXPECT_GT(dif, 0);
  EXPECT_GE(hi, dif);
  EXPECT_LT(hi, ema1);  // the averages are prices, not part of the pane

  // The price scale: lowest low to highest high.
  CKLine kline(&k);
  ASSERT_TRUE(kline.GetMinMaxInfo(5, 9, &lo, &hi));
  EXPECT_EQ(lo, 14.0);
  EXPECT_EQ(hi, 20.0);

  // Volume bars stand on 0.
  CVOLUME vol(&k);
  ASSERT_TRUE(vol.GetMinMaxInfo(0, 39, &lo, &hi));
  EXPECT_EQ(lo, 0.0);
  EXPECT_EQ(hi, 1000.0);
  ASSERT_TRUE(vol.GetMinMaxInfoAmount(0, 39, &lo, &hi));
  EXPECT_EQ(hi, 1000.0 * 49);
}

TEST(TechTechniques, ValuesFollowNewBarsAndParameterChanges) {
  CKData k = Rising(10);
  CMA ma(&k);
  double v = 0;
  ASSERT_TRUE(ma.Calculate(&v, 9, 5, FALSE));
  EXPECT_DOUBLE_EQ(v, 17.0);
  // A pushed quote changes the last bar in place.
  k.InsertKDataSort(MakeBar(20240110, 18, 30, 18, 29, 1000, 29000));
  ASSERT_TRUE(ma.Calculate(&v, 9, 5, FALSE));
  EXPECT_DOUBLE_EQ(v, 17.0 + 10.0 / 5);
  // A new bar.
  k.InsertKDataSort(MakeBar(20240111, 20, 21, 19, 20, 1000, 20000));
  EXPECT_TRUE(ma.Calculate(&v, 10, 5, FALSE));
  // A dialog edits the list in place.
  ma.m_adwMADays.RemoveAll();
  ma.m_adwMADays.Add(2);
  ASSERT_TRUE(ma.GetMinMaxInfo(10, 10, &v, &v));
  EXPECT_DOUBLE_EQ(v, (29.0 + 20.0) / 2);
  EXPECT_EQ(ma.GetLineCount(), 1);
}

TEST(TechTechniques, AKeptCopyIgnoresLaterChangesOfTheSeries) {
  CKData k = Rising(10);
  CMA ma;
  ma.SetKData(&k, TRUE);
  k.RemoveAll();
  double v;
  ASSERT_TRUE(ma.Calculate(&v, 9, 5, FALSE));
  EXPECT_DOUBLE_EQ(v, 17.0);
  ma.Clear();
  EXPECT_FALSE(ma.Calculate(&v, 9, 5, FALSE));
}

TEST(TechTechniques, ADamagedBarCostsOnlyTheValuesThatUseIt) {
  CKData k = Rising(30);
  k.ElementAt(15).m_fClose = std::nanf("");
  k.ElementAt(16).m_fHigh = INFINITY;
  CTechParameters p;
  p.SetKData(&k, "SZHQ000001");
  double v;
  EXPECT_FALSE(p.m_ma.Calculate(&v, 17, 5, FALSE));
  EXPECT_TRUE(p.m_ma.Calculate(&v, 20, 5, FALSE));
  // Every indicator answers every bar without trouble.
  for (int id = 1; id <= 60; ++id) {
    CTechnique* t = p.GetTechnique(id);
    if (!t) continue;
    double lo, hi;
    t->GetMinMaxInfo(0, 29, &lo, &hi);
    for (int i = -1; i <= 30; ++i)
      for (int line = 0; line < t->GetLineCount(); ++line) t->GetValue(line, i);
  }
}

TEST(TechTechniques, EmptySeriesAndStrangeParametersGiveNoValues) {
  CKData empty(CKData::ktypeDay);
  CTechParameters p;
  p.SetKData(&empty, "SZHQ000001");
  p.m_kdj.m_nRSVDays = 1000000;
  p.m_ma.m_adwMADays[0] = 0xFFFFFFFF;
  p.m_sar.m_nInitDays = -4;
  for (int id = 1; id <= 60; ++id) {
    CTechnique* t = p.GetTechnique(id);
    if (!t) continue;
    double lo, hi;
    EXPECT_FALSE(t->GetMinMaxInfo(0, 10, &lo, &hi)) << id;
  }
  CKData k = Rising(50);
  p.SetKData(&k, "SZHQ000001");
  double v;
  EXPECT_FALSE(p.m_kdj.Calculate(&v, 49, FALSE));
  EXPECT_FALSE(p.m_sar.Calculate(&v, 49, FALSE));
  EXPECT_TRUE(p.m_ma.Calculate(&v, 49, 10, FALSE));
}

TEST(TechTechniques, MikeGivesResistancesAboveAndSupportsBelow) {
  CKData k = Rising(20);
  CMIKE mike(&k);
  double wr, mr, sr, ws, ms, ss;
  EXPECT_FALSE(mike.CalculateMIKE(&wr, &mr, &sr, &ws, &ms, &ss, 5));
  ASSERT_TRUE(mike.CalculateMIKE(&wr, &mr, &sr, &ws, &ms, &ss, 19));
  // Bar 19: typical price 29, the 12-bar high 30 and low 17.
  EXPECT_DOUBLE_EQ(wr, 29 + (29 - 17));
  EXPECT_DOUBLE_EQ(mr, 29 + (30 - 17));
  EXPECT_DOUBLE_EQ(sr, 2 * 30 - 17);
  EXPECT_DOUBLE_EQ(ws, 29 - (30 - 29));
  EXPECT_DOUBLE_EQ(ms, 29 - (30 - 17));
  EXPECT_DOUBLE_EQ(ss, 2 * 17 - 30);
}

TEST(TechTechniques, ChipsMoveWithTheTurnover) {
  CKData k(CKData::ktypeDay);
  k.SetShareFallback(10000);
  // First day: all 10000 shares change hands between 10.00 and 10.09;
  // second day: half of them between 11.00 and 11.04.
  k.InsertKDataSort(MakeBar(20240102, 10, 10.09f, 10, 10.05f, 10000, 100500));
  k.InsertKDataSort(MakeBar(20240103, 11, 11.04f, 11, 11.02f, 5000, 55100));
  CCW cw(&k);
  CSPDWordArray prices, volumes;
  double sum = 0, top = 0, cost = 0, profit = 0;
  ASSERT_TRUE(cw.CalculatePastCW(-1, 0, nullptr, 0.01, prices, volumes, &sum, &top, &cost, &profit));
  ASSERT_EQ(prices.GetSize(), 15);  // ten levels of 5 lots, five of 10 lots
  EXPECT_EQ(prices[0], 10000u);
  EXPECT_EQ(prices[14], 11040u);
  EXPECT_EQ(volumes[0], 5u);
  EXPECT_EQ(volumes[14], 10u);
  EXPECT_EQ(sum, 100.0);
  EXPECT_EQ(top, 10.0);
  EXPECT_NEAR(cost, (10.045 * 50 + 11.02 * 50) / 100, 1e-9);
  EXPECT_NEAR(profit, 80.0, 1e-9);  // all but the 11.03 and 11.04 levels

  // Only the first day: its chips alone.
  ASSERT_TRUE(cw.CalculatePastCW(0, 0, nullptr, 0.01, prices, volumes, &sum, nullptr, nullptr, nullptr));
  EXPECT_EQ(sum, 100.0);
  EXPECT_EQ(prices.GetSize(), 10);

  // An index has no tradable shares: no chips.
  CKData index(CKData::ktypeDay);
  index.InsertKDataSort(MakeBar(20240102, 3000, 3010, 2990, 3005, 1e8f, 3e11f));
  CCW none(&index);
  EXPECT_FALSE(none.CalculatePastCW(-1, 0, nullptr, 1, prices, volumes, &sum, &top, nullptr, nullptr));
  EXPECT_EQ(prices.GetSize(), 0);
}

TEST(TechTechniques, OverlaidIndexIsScaledToTheFirstCommonDate) {
  CKData k = Rising(5);
  CKData index(CKData::ktypeDay);
  // The index lacks the first date and has one the stock lacks.
  for (unsigned d : {20240102u, 20240103u, 20240104u, 20240108u}) {
    float c = 3000.0f + float(d - 20240102u) * 30;
    index.InsertKDataSort(MakeBar(d, c, c, c, c, 1e8f, 1e11f));
  }
  CDJ dj(&k);
  dj.SetOverlayKData(&index);
  double v;
  EXPECT_FALSE(dj.Calculate(&v, 0, FALSE));
  ASSERT_TRUE(dj.Calculate(&v, 1, FALSE));
  EXPECT_DOUBLE_EQ(v, 11.0);  // scaled to the stock's close of that day
  ASSERT_TRUE(dj.Calculate(&v, 3, FALSE));
  EXPECT_DOUBLE_EQ(v, 11.0 * 3060 / 3000);
  EXPECT_FALSE(dj.Calculate(&v, 4, FALSE));
}

TEST(TechTechniques, TurnoverComesFromTheShareRecordsOfTheBarsDay) {
  CKData k;
  std::shared_ptr<CDrTqData> dr;
  ASSERT_TRUE(techtest::LoadFixture(k, &dr));
  CVOLUME vol(&k);
  CHSL hsl(&k);
  double a, b;
  ASSERT_TRUE(vol.GetHandRate(&a, 299, dr.get()));
  ASSERT_TRUE(hsl.Calculate(&b, 299, FALSE));
  EXPECT_DOUBLE_EQ(a, b);
  EXPECT_DOUBLE_EQ(a, double(k.ElementAt(299).m_fVolume) / 3.0e8 * 100);
  ASSERT_TRUE(hsl.Calculate(&b, 300, FALSE));
  EXPECT_DOUBLE_EQ(b, double(k.ElementAt(300).m_fVolume) / 3.9e8 * 100);
  // Without share records the turnover is 0.
  CKData bare = Rising(5);
  CHSL none(&bare);
  ASSERT_TRUE(none.Calculate(&b, 4, FALSE));
  EXPECT_EQ(b, 0.0);
  double lo, hi;
  CVOLUME v2(&bare);
  ASSERT_TRUE(v2.GetMinMaxInfoHandRate(0, 4, &lo, &hi));
  EXPECT_EQ(hi, 0.0);
  // The chart hands HSL its security: the static tradable shares stand in
  // for the missing records, and the bars that have records keep theirs.
  CStockInfo info;
  info.m_fShareTradable = 2e5f;
  none.SetStockInfo(&info);
  ASSERT_TRUE(none.Calculate(&b, 4, FALSE));
  EXPECT_DOUBLE_EQ(b, 1000.0 / 2e5 * 100);
  ASSERT_TRUE(none.Calculate(&b, 4, 2, FALSE));
  EXPECT_DOUBLE_EQ(b, 1000.0 / 2e5 * 100);
  hsl.SetStockInfo(&info);
  ASSERT_TRUE(hsl.Calculate(&b, 300, FALSE));
  EXPECT_DOUBLE_EQ(b, double(k.ElementAt(300).m_fVolume) / 3.9e8 * 100);
  none.SetStockInfo(nullptr);
  ASSERT_TRUE(none.Calculate(&b, 4, FALSE));
  EXPECT_EQ(b, 0.0);
}

// Settings outside the parameters (the overlaid index, the security)
// recompute from the bars the indicator holds, its own copy included.
TEST(TechTechniques, OtherSettingsKeepAKeptCopy) {
  CKData k = Rising(5);
  CKData index(CKData::ktypeDay);
  for (unsigned d = 20240101; d < 20240106; ++d) index.InsertKDataSort(MakeBar(d, 100, 100, 100, 100, 1, 1));
  CDJ dj;
  dj.SetKData(&k, TRUE);
  k.RemoveAll();
  dj.SetOverlayKData(&index);
  double v;
  ASSERT_TRUE(dj.Calculate(&v, 4, FALSE));
  EXPECT_DOUBLE_EQ(v, 10.0);
  CKData m = Rising(5);
  CHSL hsl;
  hsl.SetKData(&m, TRUE);
  m.RemoveAll();
  CStockInfo info;
  info.m_fShareTradable = 1e4f;
  hsl.SetStockInfo(&info);
  ASSERT_TRUE(hsl.Calculate(&v, 4, FALSE));
  EXPECT_DOUBLE_EQ(v, 10.0);
}

}  // namespace

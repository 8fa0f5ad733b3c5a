/*
 * Checks the lookups that turn indicator ids, period numbers, shortcut rows and quote columns into
 * texts and colours, then the search that narrows a code list. Table lookups are probed at the ids
 * just past their ends, where the answer is an empty text. The quote column checks work on the
 * shared profile, so they start from a reset world and put the defaults back at the end.
 */
#include <gtest/gtest.h>

#include <set>

#include "code_list_ex.h"
#include "names.h"
#include "support.h"

using namespace stktest;

TEST(Names, IndicatorsByIdAsTheChartsUseThem) {
  struct {
    DWORD id;
    const char *shortName, *name;
  } cases[] = {
      {1, "MA", "移动平均线"},   {7, "CYC", "成本均线"}, {8, "DKJC", "多空决策"},
      {9, "MACD", "指数平滑异同移动平均线"}, {12, "VOL", "成交量"}, {24, "KDJ", "随机指标"},
      {26, "RSI", "相对强弱指标"}, {43, "HSL", "换手率"}, {66, "GQZJ", "供求资金"},
      {71, "CYQK", "博弈K线"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AfxGetSTTShortName(c.id), CSPString(c.shortName)) << c.id;
    EXPECT_EQ(AfxGetSTTName(c.id), CSPString(c.name)) << c.id;
  }
  EXPECT_EQ(AfxGetSTTFullName(9), CSPString("指数平滑异同移动平均线(MACD)"));
  EXPECT_EQ(AfxGetSTTFullName(24), CSPString("随机指标(KDJ)"));
  // Every id from 1 to 85 that names an indicator has all its names.
  int named = 0;
  for (DWORD id = 1; id <= 85; ++id) {
    if (AfxGetSTTName(id).IsEmpty()) continue;
    ++named;
    EXPECT_FALSE(AfxGetSTTShortName(id).IsEmpty()) << id;
    EXPECT_FALSE(AfxGetSTTClassName(id).IsEmpty()) << id;
  }
  // The loop skips ids without a name, so an empty table would pass it unseen; this floor prevents
  // that.
  EXPECT_GE(named, 75);
  EXPECT_TRUE(AfxGetSTTName(0).IsEmpty());
  EXPECT_TRUE(AfxGetSTTName(86).IsEmpty());
  // Exactly the indicators with a parameter dialog need parameters (not
  // MTM or CV, whose chart-state blocks carry parameters all the same).
  const std::set<DWORD> dialogs = {1,  2,  3,  4,  5,  6,  7,  9,  10, 11, 12, 13, 14, 15, 16,
                                   17, 18, 19, 24, 25, 26, 27, 29, 30, 31, 33, 57, 58, 66};
  for (DWORD id = 0; id <= 86; ++id) EXPECT_EQ(AfxGetSTTNeedParam(id), dialogs.count(id) ? TRUE : FALSE) << id;
  EXPECT_EQ(AfxGetSTTClassName(13), AfxGetSTTClassName(19));
  EXPECT_NE(AfxGetSTTClassName(9), AfxGetSTTClassName(12));
  EXPECT_EQ(AfxGetRlineSTTName(1), CSPString("量比指标"));
  EXPECT_EQ(AfxGetRlineSTTName(2), CSPString("买卖力道"));
  EXPECT_TRUE(AfxGetRlineSTTName(13).IsEmpty());
}

TEST(Names, PeriodsAndShortcuts) {
  EXPECT_EQ(AfxGetKTypeString(1), CSPString("一分钟线"));
  EXPECT_EQ(AfxGetKTypeString(6), CSPString("日线"));
  EXPECT_EQ(AfxGetKTypeString(12), CSPString("宝塔线13"));
  EXPECT_TRUE(AfxGetKTypeString(13).IsEmpty());
  // The second argument is the column where the name starts: "80" is padded with spaces to 8
  // characters, and Mid(8) is the name alone.
  CSPString a = AfxGetAccelerator(37, 8);
  EXPECT_EQ(a.Left(a.Find(' ')), CSPString("80"));
  EXPECT_EQ(a.Mid(8), CSPString("沪深A股综合排名"));
  EXPECT_EQ(AfxGetAccelerator(11, 8).Left(2), CSPString("1 "));
  EXPECT_TRUE(AfxGetAccelerator(8, 8).IsEmpty());
  EXPECT_TRUE(AfxGetAccelerator(38, 8).IsEmpty());
}

TEST(Names, VariantNamesTextsAndColours) {
  TempDir dir;
  ResetWorld(dir.path());
  EXPECT_EQ(AfxGetVariantName(3, 1), CSPString("涨幅%"));
  AfxGetProfile().SetDiffPercentDays(5);
  EXPECT_EQ(AfxGetVariantName(3, 1), CSPString("5日涨幅%"));
  EXPECT_EQ(AfxGetVariantName(3, 0), CSPString("涨幅%"));
  EXPECT_TRUE(AfxGetVariantName(31, 0).IsEmpty());
  EXPECT_FALSE(AfxGetSLHDescript(30).IsEmpty());

  CStockInfo s = Info("SHHQ600000", 1);
  s.m_fLast = 10.0f;
  report_t r = Report("SHHQ600000", Cst(20240605, 100000), 10.5f, 3456700);
  r.m_fAmount = 3.6e7f;
  UpdateStockInfoByREPORT(s, &r);
  // Expected texts follow from the report: (10.5 - 10) / 10 gives 5.00 percent, 3456700 shares
  // give 34567 lots of 100, and 3.6e7 / 10000 gives 3600.00万.
  EXPECT_EQ(AfxGetVariantDispString(1, s, nullptr, 1), CSPString("600000"));
  EXPECT_EQ(AfxGetVariantDispString(4, s, nullptr, 0), CSPString("10.50"));
  EXPECT_EQ(AfxGetVariantDispString(3, s, nullptr, 1), CSPString("5.00"));
  EXPECT_EQ(AfxGetVariantDispString(8, s, nullptr, 0), CSPString("34567"));
  EXPECT_EQ(AfxGetVariantDispString(18, s, nullptr, 1), CSPString("3600.00万"));
  EXPECT_EQ(AfxGetVariantDispString(17, s, nullptr, 1), CSPString("-"));
  CStProfile& p = AfxGetProfile();
  // The colour comes from comparing the price 10.5 with m_fLast: above 10 it is colour 17, below
  // 11 it is colour 18.
  EXPECT_EQ(AfxGetVariantColor(4, s), p.GetColor(17));
  s.m_fLast = 11.0f;
  EXPECT_EQ(AfxGetVariantColor(4, s), p.GetColor(18));
  s.m_fLast = 10.5f;
  EXPECT_EQ(AfxGetVariantColor(5, s), p.GetColor(20));
  // The profile outlives this test, so the 5 days set above must not reach the next one.
  p.SetDefaults();
}

TEST(CodeList, NarrowingKeepsCodeAndAliasMatches) {
  CCodeListContainerEx all, narrowed;
  CCodeListEntry a, b, c;
  a.m_strCode = "600000";
  a.m_astrAliases.Add("PFYH");
  b.m_strCode = "000001";
  b.m_astrAliases.Add("PAYH");
  b.m_astrAliases.Add("SFZ");
  c.m_strCode = "MACD";
  all.Add(a, 0);
  all.Add(b, 0);
  all.Add(c, 0);
  EXPECT_EQ(all.ostrelParseCodeList("60", narrowed), 1);
  // "YH" ends PFYH and PAYH, so a match may lie inside an alias, not just at its start.
  EXPECT_EQ(all.ostrelParseCodeList("YH", narrowed), 2);
  EXPECT_EQ(all.ostrelParseCodeList("SF", narrowed), 1);
  // The entry is b, and 1 is the place of SFZ among its aliases.
  EXPECT_EQ(narrowed.ElementAt(0).matchIndex, 1);
  EXPECT_EQ(all.ostrelParseCodeList("00", all), 2);  // narrowing in place
  // An empty input matches nothing, rather than the whole list.
  EXPECT_EQ(all.ostrelParseCodeList("", narrowed), 0);
}

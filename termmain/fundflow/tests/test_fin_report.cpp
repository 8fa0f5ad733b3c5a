// The financial page's lines of a quarterly report: labels, scales, the
// thresholds of the colours and of "--", the season of the title and the
// annualised earnings, and which report is shown.
#include <gtest/gtest.h>

#include <cstring>

#include "fin_report.h"

namespace {

// Zeroes the whole record first, so each figure a test leaves unset reads as 0 and the tests set
// just the figures they check.
KeyFinanceRecord Report(uint32_t date, uint32_t order) {
  KeyFinanceRecord r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  r.m_header.m_dwDate = date;
  r.m_dwOrderDate = order;
  return r;
}

// A first-quarter report with a figure of each kind.
KeyFinanceRecord Spring() {
  // The raw integers carry different scales: the first two of m_nValues1 and all of m_nValues3 are
  // hundredths of the amount shown, m_nValues2 is in 1/10000 and m_nValues4 in 1/1000. The holder
  // count, 193625, is taken as it is.
  KeyFinanceRecord r = Report(20240331, 20240420);
  // 2935208040 / 100 is 29352080, which is above 10000 and so is divided by 10000 again and shown
  // as 2935万.
  r.m_nValues1[0] = 2935208040;  // hundreds of shares
  r.m_nValues1[1] = 500000;
  r.m_nValues1[2] = 193625;
  r.m_nValues2[0] = 4300;    // 0.43 yuan
  r.m_nValues2[1] = 213300;  // 21.33
  r.m_nValues2[2] = -500;    // -0.05
  r.m_nValues3[0] = 8700000000;  // hundreds of yuan: 87000000 (万元)
  r.m_nValues3[1] = 0;
  r.m_nValues3[2] = 100;        // 1.00
  r.m_nValues3[3] = -2000000;   // 资本公积金 -20000
  r.m_nValues3[4] = -2000000;   // 主营业务收入 -20000
  // This figure and the next sit on either side of the shortening limit: 9999.99 stays in full,
  // while 10000.01 becomes 1.00万.
  r.m_nValues3[5] = 999999;     // 9999.99
  r.m_nValues3[6] = 1000001;    // 10000.01
  r.m_nValues3[7] = 1;          // 0.01
  r.m_nValues4[2] = 12340;      // 12.34 %
  r.m_nValues4[3] = -1500;      // -1.5 %
  r.m_nValues4[4] = 91230;      // 91.23 %
  return r;
}

// The colours are indices into the profile's colour table, not RGB values; the page looks them up
// when it formats an item.
struct ItemCase {
  int item;
  const char* label;
  const char* value;
  int labelColour, valueColour;
};

TEST(FinItems, AFirstQuarterReportLineByLine) {
  const KeyFinanceRecord r = Spring();
  const ItemCase cases[] = {
      {1, "基本财务数据", "", 17, 17},
      {2, "总股本(万)", "2935万", 1, 17},
      {3, "流通股本（A股、B股、H股）(万)", "5000", 1, 17},
      {4, "股东总数(户)", "193625", 1, 17},
      {5, "每股收益(元)", "0.43", 1, 17},
      {6, "每股净资产(元)", "21.33", 1, 17},
      {7, "每股未分配利润(元)", "-0.05", 1, 25},
      {8, "资产总计(万元)", "8700.00万", 1, 17},
      {9, "负债合计(万元)", "0.00", 1, 18},
      {10, "股东权益合计(万元)", "1.00", 1, 17},
      // -20000: the capital reserve is shortened only above 10000, the
      // other amounts beyond it either way.
      {11, "资本公积金(万元)", "-20000.00", 1, 25},
      {12, "主营业务收入(万元)", "-2.00万", 1, 25},
      {13, "主营业务利润(万元)", "9999.99", 1, 17},
      {14, "净利润(万元)", "1.00万", 1, 17},
      {15, "投资收益(万元)", "0.01", 1, 17},
      {16, "财务指标：", "", 18, 25},
      // 10.32 / (0.43 x 4 / 1) = 6; 10.32 / 21.33 = 0.48.
      {17, "市盈率", "6", 1, 17},
      {18, "市净率", "0", 1, 17},
      {19, "主营业务收入增长率(%)", "12.34", 1, 17},
      {20, "净资产收益率(%)", "-1.50", 1, 25},
      {21, "资产负债比率(%)", "91.23", 1, 17},
  };
  for (const ItemCase& c : cases) {
    // The price 10.32 feeds the two ratios, items 17 and 18. They are rounded to whole numbers,
    // which is why 0.48 is expected as 0.
    const FinItem f = FormatFinItem(r, c.item, 10.32);
    EXPECT_EQ(f.label, c.label) << c.item;
    EXPECT_EQ(f.value, c.value) << c.item;
    EXPECT_EQ(f.labelColour, c.labelColour) << c.item;
    EXPECT_EQ(f.valueColour, c.valueColour) << c.item;
  }
}

TEST(FinItems, TheSeasonNamesTheTitleAndAnnualisesTheEarnings) {
  const struct {
    uint32_t date;
    const char* title;
    const char* pe;  // 40 / (1.00 x 4 / quarters)
  } cases[] = {{20240331, "最新报表：2024年春报", "10"},
               {20240630, "最新报表：2024年中报", "20"},
               {20240930, "最新报表：2024年秋报", "30"},
               {20241231, "最新报表：2024年年报", "40"}};
  for (const auto& c : cases) {
    KeyFinanceRecord r = Report(c.date, c.date + 100);
    // 10000 is 1.00 yuan earned since the start of the year. In March that is one quarter, so 4.00
    // a year and 40 / 4.00 = 10; in December it is the full year, so 40 / 1.00 = 40.
    r.m_nValues2[0] = 10000;
    EXPECT_EQ(FinReportTitle(r), c.title);
    EXPECT_EQ(FormatFinItem(r, 17, 40.0).value, c.pe) << c.date;
  }
}

TEST(FinItems, DashesWithoutAReportAndForNearZeroDivisors) {
  // A report date of 0 stands for no report. Zero figures alone do not: under a real date a zero
  // amount shows as 0.00 in colour 18.
  const KeyFinanceRecord none = Report(0, 0);
  for (int item = 1; item <= kFinItemCount; ++item) {
    const FinItem f = FormatFinItem(none, item, 10.0);
    // Items 1 and 16 are headings, so they have no value to replace with dashes.
    if (item == 1 || item == 16) {
      EXPECT_EQ(f.value, "") << item;
    } else {
      EXPECT_EQ(f.value, "--") << item;
      EXPECT_EQ(f.valueColour, 25) << item;
    }
  }
  const struct {
    int32_t eps, nav;
    const char* pe;
    const char* pb;
  } divisors[] = {{0, 0, "--", "--"},
                  {1, 1, "25000", "--"},          // 0.0004 a year is earnings; 0.0001 of assets is not
                  {-1, 2, "-25000", "50000"},     // a loss gives a negative ratio
                  {0, -1, "--", "--"}};
  // Raw 1 is 0.0001 yuan. Earnings of 1 in a first quarter make 0.0004 a year, and 10 / 0.0004 =
  // 25000; net assets must exceed 0.0001 in size, so 2 gives 10 / 0.0002 = 50000 while 1 and -1
  // give dashes.
  for (const auto& d : divisors) {
    KeyFinanceRecord r = Report(20240331, 20240420);
    r.m_nValues2[0] = d.eps;
    r.m_nValues2[1] = d.nav;
    EXPECT_EQ(FormatFinItem(r, 17, 10.0).value, d.pe) << d.eps;
    EXPECT_EQ(FormatFinItem(r, 18, 10.0).value, d.pb) << d.nav;
  }
  KeyFinanceRecord loss = Report(20240331, 20240420);
  loss.m_nValues2[0] = -1;
  EXPECT_EQ(FormatFinItem(loss, 17, 10.0).valueColour, 25);
  EXPECT_EQ(FormatFinItem(loss, 5, 10.0).valueColour, 25) << "-0.0001 is past the earnings' threshold";
  loss.m_nValues2[0] = 0;
  EXPECT_EQ(FormatFinItem(loss, 5, 10.0).valueColour, 18);
}

TEST(FinReports, OnlyQuarterEndsCountAndTheLatestByPublicationIsShown) {
  const KeyFinanceRecord stored[] = {Report(20230630, 20230825), Report(20231231, 20240428),
                                     Report(20240331, 20240422), Report(20240415, 20240501),
                                     Report(0, 0),               Report(20230930, 20231028)};
  // Two of the six drop out: 20240415 is no quarter end, and the record dated 0 holds no report.
  std::vector<KeyFinanceRecord> reports = QuarterReports(stored, 6);
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_EQ(reports[0].m_header.m_dwDate, 20230630u) << "in the order stored";
  EXPECT_EQ(reports[3].m_header.m_dwDate, 20230930u);
  // FindReport relies on this order, by publication date and then by report date. The annual
  // report of 20231231 moves to the end because it came out on 20240428, after the first quarter's
  // on 20240422.
  SortReportsForSearch(reports);
  const uint32_t byPublication[] = {20230630, 20230930, 20240331, 20231231};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(reports[i].m_header.m_dwDate, byPublication[i]);

  // The all-ones key takes the last published, the annual report here.
  EXPECT_EQ(FindReport(reports, 0xFFFFFFFFu), 3);
  // The key is compared with publication dates: 20240101 falls between 20231028 and 20240422,
  // which gives index 1.
  EXPECT_EQ(FindReport(reports, 20240101), 1) << "the one before where it would go";
  EXPECT_EQ(FindReport(reports, 20230101), -1) << "before every report";
  // An empty list also gives -1, so a caller has to check the result before using it as an index.
  EXPECT_EQ(FindReport({}, 0xFFFFFFFFu), -1);
  // Equal order dates fall back to the report dates.
  std::vector<KeyFinanceRecord> same = {Report(20231231, 20240428), Report(20240331, 20240428)};
  SortReportsForSearch(same);
  EXPECT_EQ(same[0].m_header.m_dwDate, 20231231u);
  // With the publication dates equal, the later quarter, 20240331, sorts last and is the one
  // picked.
  EXPECT_EQ(FindReport(same, 0xFFFFFFFFu), 1);
}

}  // namespace

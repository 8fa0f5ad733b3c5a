/*
 * Checks how index quotes become the texts and colours of the ticker's panes. Two table-driven
 * tests feed plain numbers to the amount formatter and the single-pane builder. Two more run
 * ComputeIndexTicker over a fresh CStockContainer, filled through the Index helper or left empty,
 * so the pane numbers and the item positions within a pane are fixed here as well. No state is
 * shared between the tests.
 */
#include <gtest/gtest.h>

#include "index_ticker.h"
#include "stock_container.h"

namespace {

constexpr COLORREF kDefault = RGB(200, 200, 200);

// The unit is picked by size and the figure rounded to one decimal: 123456789 / 1e8 = 1.23 gives
// 1.2亿, 56789 / 1e4 = 5.68 gives 5.7万. Both limits are inclusive; below 10000 a dash stands for
// the amount.
TEST(IndexTicker, AmountsInHundredMillionsTenThousandsOrADash) {
  struct Case {
    double amount;
    const char* text;
  } cases[] = {{123456789.0, "1.2亿"}, {1e8, "1.0亿"}, {56789.0, "5.7万"}, {10000.0, "1.0万"},
               {9999.0, "-"},        {500.0, "-"},    {0.0, "-"}};
  for (const Case& c : cases) EXPECT_EQ(FormatTickerAmount(c.amount), c.text) << c.amount;
}

TEST(IndexTicker, PriceAndChangeColours) {
  struct Case {
    double current, previous;
    const char* price;
    COLORREF priceColour;
    const char* change;
    COLORREF changeColour;
  } cases[] = {
      {3100.5, 3000.0, "3100.50", kTickerRed, "100.50", kTickerRed},
      {2950.0, 3000.0, "2950.00", kTickerGreen, "-50.00", kTickerGreen},
      {3000.0, 3000.0, "3000.00", kDefault, "-", kDefault},
      {0.0, 3000.0, "3000.00", kDefault, "-", kDefault},  // no trade yet: the previous close
      {3100.0, 0.0, "3100.00", kTickerRed, "-", kDefault}, // no previous close: no change
  };
  for (const Case& c : cases) {
    TickerPane p = MakeIndexPane("上证", c.current, c.previous, 0, kDefault);
    ASSERT_EQ(p.itemCount, 4);
    EXPECT_EQ(p.items[0].text, "上证");
    EXPECT_EQ(p.items[1].text, c.price) << c.current;
    EXPECT_EQ(p.items[1].colour, c.priceColour) << c.current;
    EXPECT_EQ(p.items[2].text, c.change) << c.current;
    EXPECT_EQ(p.items[2].colour, c.changeColour) << c.current;
  }
}

CStockInfo Index(const char* marketCode, float close, float last, float amount) {
  CStockInfo info;
  info.SetMarketStkCode(marketCode);
  info.m_fClose = close;
  info.m_fLast = last;
  info.m_fAmount = amount;
  return info;
}

// Pane 0 totals its sub-indices, not the index itself: 2e8 + 3e8 gives 5.0亿, the 1e9 of 000001
// stays out, and the absent 000003 adds nothing. The last pane adds both markets, 5.0 + 1.0 =
// 6.0亿.
TEST(IndexTicker, PanesSumTheSubIndicesThatExistAndTheMarketTotal) {
  CStockContainer c;
  c.SetStock(Index("SHHQ000001", 3010, 3000, 1e9));
  c.SetStock(Index("SHHQ000002", 0, 0, 2e8));
  c.SetStock(Index("SHHQ000011", 0, 0, 3e8));  // 000003 is missing
  c.SetStock(Index("SZHQ399001", 9900, 10000, 0));
  c.SetStock(Index("SZHQ399107", 0, 0, 1e8));
  TickerPanes t = ComputeIndexTicker(c, kDefault);
  ASSERT_TRUE(t.pane[0].found);
  EXPECT_EQ(t.pane[0].items[3].text, "5.0亿");
  ASSERT_TRUE(t.pane[1].found);
  EXPECT_EQ(t.pane[1].items[0].text, "深证");
  EXPECT_EQ(t.pane[1].items[3].text, "1.0亿");
  EXPECT_FALSE(t.pane[2].found) << "000300 is not in the market";
  ASSERT_TRUE(t.pane[3].found);
  EXPECT_EQ(t.pane[3].items[0].text, "总成交");
  EXPECT_EQ(t.pane[3].items[1].text, "6.0亿");
}

TEST(IndexTicker, TheMarketPaneIsWrittenEvenWhenNothingIsFound) {
  CStockContainer c;
  TickerPanes t = ComputeIndexTicker(c, kDefault);
  EXPECT_FALSE(t.pane[0].found);
  ASSERT_TRUE(t.pane[3].found);
  EXPECT_EQ(t.pane[3].items[1].text, "-");
}

TEST(IndexTicker, TheNineCodes) {
  EXPECT_TRUE(IsTickerCode("SHHQ000001"));
  EXPECT_TRUE(IsTickerCode("SZHQ399305"));
  EXPECT_FALSE(IsTickerCode("SHHQ600000"));
  EXPECT_FALSE(IsTickerCode(nullptr));
}

}  // namespace

// The quote panel painters on a memory canvas: the heights of the tables,
// the colour of every value cell of the order book and the price rows, the
// blank and "-" cells of a stock without trades, the index table, the
// minute and tick lists with their volumes and colours, and the bars of the
// price-volume table. Cells are found by the tables' own geometry; their
// texts are compared with a reference rendering, never with fixed pixels.
#include <gtest/gtest.h>

#include <vector>

#include "quote_fixture.h"
#include "quote_text.h"
#include "rect_holder.h"
#include "sp_time.h"

using namespace quotetest;
using namespace quotetest::colour;

namespace {

constexpr int kWidth = 240, kMid = 120, kRight = 240;

// A Shanghai A share at 10.50 on a previous close of 10.00.
void FillQuote(CStockInfo& info) {
  info.SetMarketStkCode("SHHQ600000");
  info.ResolveTypeAndMarket();
  info.SetStkID(7);
  info.m_dwDate = 20240315;
  info.m_fLast = 10.00f;
  info.m_fClose = 10.50f;
  info.m_fOpen = 10.10f;
  info.m_fHigh = 10.80f;
  info.m_fLow = 9.90f;
  info.m_fVolume = 1234500;
  info.m_fAmount = 1234500 * 10.5f;
  info.m_fVolumeAverage = 1000000;
  info.m_fOuterVolume = 700000;
  info.m_fInnerVolume = 500000;
  for (int i = 0; i < 10; ++i) {
    info.m_fSellPrice[i] = 10.51f + 0.01f * i;
    info.m_fSellVolume[i] = 1000.0f * (i + 1);
    info.m_fBuyPrice[i] = 9.90f - 0.01f * i;
    info.m_fBuyVolume[i] = 500.0f * (i + 1);
  }
  // The best bid at the last price, one at the previous close, one below,
  // and two empty levels.
  info.m_fBuyPrice[0] = 10.50f;
  info.m_fBuyPrice[1] = 10.00f;
  info.m_fBuyPrice[2] = 9.99f;
  info.m_fBuyPrice[3] = 0;
  info.m_fBuyPrice[4] = 0.00001f;
  info.m_fBuyVolume[3] = info.m_fBuyVolume[4] = 0;
}

int Pitch() { return ChartFontHeight() + 4; }
// The text band of row i of the stock table (without the separator lines).
int RowTop(int i) { return 2 + i * Pitch(); }
QRect LeftValue(int row) { return QRect(kMid - 44, RowTop(row), 44, Pitch() - 3); }
QRect RightValue(int row) { return QRect(kRight - 44, RowTop(row), 44, Pitch() - 3); }

class Painters : public ::testing::Test {
 protected:
  void SetUp() override { FillQuote(holder.stock.GetStockInfo()); }
  CStockInfo& Info() { return holder.stock.GetStockInfo(); }
  QImage Table(BOOL tenLevels, int* height = nullptr) {
    Canvas c(kWidth, 500, kBack);
    const int h = painter.DrawQuotePanelFor(&c.dc, &holder.stock, 0, 0, kWidth, tenLevels, FALSE);
    if (height) *height = h;
    return c.Image();
  }

  TestScheme scheme;
  TestHolder holder;
  CRectHolder painter;
};

TEST_F(Painters, TablesAreSeventeenOrTwentySevenPitchesAndTheIndexElevenAndEight) {
  int five = 0, ten = 0, index = 0;
  Table(FALSE, &five);
  Table(TRUE, &ten);
  EXPECT_EQ(five, 17 * Pitch());
  EXPECT_EQ(ten, 27 * Pitch());
  // An index gets its own table even when ten levels are asked for.
  Info().SetMarketStkCode("SHHQ000001");
  Info().ResolveTypeAndMarket();
  ASSERT_TRUE(Info().IsIndex());
  Table(TRUE, &index);
  EXPECT_EQ(index, 11 * (ChartFontHeight() + 5) + 8);
}

TEST_F(Painters, EveryOrderBookCellTakesTheColourOfItsPrice) {
  struct Level {
    int row;
    COLORREF colour;  // 0: both cells blank
  };
  // Five levels: sells 5..1 in rows 1-5, buys 1..5 in rows 6-10.
  const Level five[] = {{1, kUp}, {2, kUp},   {3, kUp},   {4, kUp}, {5, kUp},
                        {6, kUp}, {7, kSame}, {8, kDown}, {9, 0},   {10, 0}};
  const QImage picture = Table(FALSE);
  for (const Level& l : five) {
    SCOPED_TRACE(l.row);
    if (l.colour) {
      EXPECT_TRUE(InkIs(picture, LeftValue(l.row), kBack, l.colour)) << "price";
      EXPECT_TRUE(InkIs(picture, RightValue(l.row), kBack, l.colour)) << "volume";
    } else {
      EXPECT_TRUE(Blank(picture, LeftValue(l.row), kBack));
      EXPECT_TRUE(Blank(picture, RightValue(l.row), kBack));
    }
  }
  // Ten levels: sells 10..6 above, buys 6..10 below, all priced.
  const QImage deep = Table(TRUE);
  for (int row : {1, 5, 6, 10, 16, 20}) {
    SCOPED_TRACE(row);
    EXPECT_TRUE(InkIs(deep, LeftValue(row), kBack, row <= 10 ? kUp : kDown));
    EXPECT_TRUE(InkIs(deep, RightValue(row), kBack, row <= 10 ? kUp : kDown));
  }
  EXPECT_TRUE(Blank(deep, LeftValue(14), kBack));  // buy 4, empty
  // The deep levels' own labels stand above 卖五 and below 买五.
  const QSize size = deep.size();
  const QRect label1(0, RowTop(1), 60, Pitch() - 3), label20(0, RowTop(20), 60, Pitch() - 3);
  EXPECT_TRUE(
      SameCell(deep, Reference(size, kBack, Face::Chart, TA_LEFT | TA_TOP, 2, RowTop(1), "卖十", kLabel), label1));
  EXPECT_TRUE(
      SameCell(deep, Reference(size, kBack, Face::Chart, TA_LEFT | TA_TOP, 2, RowTop(20), "买十", kLabel), label20));
}

TEST_F(Painters, ThePriceRowsAreColouredByTheirPriceOrRole) {
  const QImage picture = Table(FALSE);
  struct Cell {
    QRect rect;
    COLORREF colour;
    const char* what;
  } const cells[] = {
      // Less is bid than offered: the ratio and the difference fall.
      {LeftValue(0), kDown, "委比"},   {RightValue(0), kDown, "委差"},  {LeftValue(11), kUp, "成交"},
      {RightValue(11), kUp, "均价"},   {LeftValue(12), kUp, "涨跌"},    {RightValue(12), kUp, "开盘"},
      {LeftValue(13), kUp, "幅度"},    {RightValue(13), kUp, "最高"},   {LeftValue(14), kSame, "总手"},
      {RightValue(14), kDown, "最低"}, {LeftValue(15), kSame, "总额"},  {RightValue(15), kSame, "量比"},
      {LeftValue(16), kUp, "外盘"},    {RightValue(16), kDown, "内盘"},
  };
  for (const Cell& c : cells) EXPECT_TRUE(InkIs(picture, c.rect, kBack, c.colour)) << c.what;
  // The separators lie 2 pixels above the sells, the buys, the price rows
  // and the disc row, and closing the table.
  for (int row : {1, 6, 11, 16, 17}) EXPECT_EQ(picture.pixelColor(kMid, RowTop(row) - 2), Q(kFrame)) << row;
}

TEST_F(Painters, AStockWithoutTradesShowsZeroAndDashes) {
  CStockInfo& info = Info();
  info.m_fClose = info.m_fOpen = info.m_fHigh = info.m_fLow = 0;
  info.m_fVolume = info.m_fAmount = 0;
  info.m_fOuterVolume = info.m_fInnerVolume = 0;
  for (int i = 0; i < 10; ++i)
    info.m_fBuyPrice[i] = info.m_fSellPrice[i] = info.m_fBuyVolume[i] = info.m_fSellVolume[i] = 0;
  const QImage picture = Table(FALSE);
  const QSize size = picture.size();
  struct Cell {
    int row;
    bool left;
    const char* text;
    COLORREF colour;
  } const cells[] = {{11, true, "0.00", kDown}, {12, true, "-", kDown}, {13, true, "-", kDown},
                     {11, false, "-", kSame},   {16, true, "-", kUp},   {16, false, "-", kDown}};
  for (const Cell& c : cells) {
    const int x = c.left ? kMid - 1 : kRight - 1;
    const QRect cell =
        c.left ? QRect(kMid - 60, RowTop(c.row), 60, Pitch() - 3) : QRect(kRight - 60, RowTop(c.row), 60, Pitch() - 3);
    EXPECT_TRUE(SameCell(
        picture, Reference(size, kBack, Face::Chart, TA_RIGHT | TA_TOP, x, RowTop(c.row), c.text, c.colour), cell))
        << c.row << (c.left ? " left " : " right ") << c.text;
  }
  // Without offers the ratio row and every level stay blank.
  for (int row = 0; row <= 10; ++row) {
    EXPECT_TRUE(Blank(picture, LeftValue(row), kBack)) << row;
    EXPECT_TRUE(Blank(picture, RightValue(row), kBack)) << row;
  }
}

TEST_F(Painters, TheIndexTableCountsRisingUnchangedAndFallingStocks) {
  Info().SetMarketStkCode("SHHQ000001");
  Info().ResolveTypeAndMarket();
  Info().m_adwIndexCounts[0] = 612;
  Info().m_adwIndexCounts[1] = 0;
  Info().m_adwIndexCounts[2] = 301;
  const QImage picture = Table(FALSE);
  const int H = ChartFontHeight() + 5;
  auto value = [&](int y) { return QRect(kRight - 50, y, 48, H - 4); };
  EXPECT_TRUE(InkIs(picture, value(2), kBack, kUp)) << "成交";
  EXPECT_TRUE(InkIs(picture, value(5 * H + 4), kBack, kDown)) << "最低";
  EXPECT_TRUE(InkIs(picture, value(6 * H + 6), kBack, kSame)) << "总手";
  EXPECT_TRUE(InkIs(picture, value(8 * H + 8), kBack, kUp)) << "涨家数";
  EXPECT_TRUE(InkIs(picture, value(10 * H + 8), kBack, kDown)) << "跌家数";
  // No unchanged stocks: "-".
  EXPECT_TRUE(SameCell(
      picture, Reference(picture.size(), kBack, Face::Chart, TA_RIGHT | TA_TOP, kRight - 2, 9 * H + 8, "-", kSame),
      value(9 * H + 8)));
  for (int y : {3 * H + 2, 6 * H + 4, 8 * H + 6}) EXPECT_EQ(picture.pixelColor(kMid, y), Q(kFrame)) << y;
}

// Ticks of the day: times from 10:00:00, cumulative volumes.
trade_t Tick(int second, float price, float cumulative, uint8_t direction) {
  trade_t t{};
  SetStockKey(t.m_szCode, "SHHQ600000");
  t.m_time = int32_t(CSPTime(2024, 3, 15, 10, 0, second).GetTime());
  t.m_fPrice = price;
  t.m_fVolume = cumulative;
  t.m_nDirection = direction;
  return t;
}

minute_t Minute(int minute, float price, float cumulative) {
  minute_t m{};
  m.m_dwType = 1;
  SetStockKey(m.m_szCode, "SHHQ600000");
  m.m_time = int32_t(CSPTime(2024, 3, 15, 10, minute, 0).GetTime());
  m.m_fNew = m.m_fHigh = m.m_fLow = price;
  m.m_fVolume = cumulative;
  m.m_fAmount = cumulative * price;
  return m;
}

TEST_F(Painters, TheTickListShowsEachTicksOwnVolumeInTheColourOfItsSide) {
  CTrade& trades = holder.stock.GetTrade();
  trades.InsertSort(Tick(1, 10.50f, 30000, 2));  // bought at the ask
  trades.InsertSort(Tick(2, 10.00f, 30050, 1));  // 50 shares at the previous close, sold at the bid
  trades.InsertSort(Tick(3, 9.98f, 42050, 0));
  const RECT area{0, 0, kWidth, 700};
  Canvas c(kWidth, 700, kBack);
  ASSERT_EQ(painter.DrawQuoteAndTrades(&c.dc, &holder.stock, &area, TRUE, FALSE, 0), 0);
  const QImage picture = c.Image();
  const int listTop = 27 * Pitch() + 1;
  const int v = int(kWidth * 0.55 + 2);
  auto rowTop = [&](int i) { return listTop + 24 + i * 16; };
  struct Row {
    COLORREF price, volume;
    const char* hands;
  } const rows[] = {{kUp, kUp, "300"}, {kUp, kDown, "1"}, {kDown, RGB(255, 255, 255), "120"}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const QRect price(v - 44, rowTop(i), 44, 13), volume(kRight - 44, rowTop(i), 43, 13);
    EXPECT_TRUE(InkIs(picture, price, kBack, rows[i].price));
    EXPECT_TRUE(SameCell(picture,
                         Reference(picture.size(), kBack, Face::Fixed14, TA_RIGHT | TA_TOP, kRight - 1, rowTop(i),
                                   rows[i].hands, rows[i].volume),
                         volume));
  }
  EXPECT_TRUE(SameCell(
      picture, Reference(picture.size(), kBack, Face::Fixed14, TA_LEFT | TA_TOP, 2, rowTop(1), "10:00:02", kLabel),
      QRect(1, rowTop(1), v - 50, 13)));
  // The frame has no bottom edge.
  EXPECT_EQ(picture.pixelColor(0, 650), Q(kFrame));
  EXPECT_EQ(picture.pixelColor(kRight - 1, 650), Q(kFrame));
  EXPECT_EQ(picture.pixelColor(kMid, 699), Q(kBack));
}

TEST_F(Painters, TheMinuteListColoursThePreviousCloseAsUnchanged) {
  CMinute& minutes = holder.stock.GetMinute();
  minutes.InsertMinuteSort(Minute(0, 10.00f, 20000));
  minutes.InsertMinuteSort(Minute(1, 10.20f, 50000));
  const RECT area{0, 0, kWidth, 600};
  Canvas c(kWidth, 600, kBack);
  ASSERT_EQ(painter.DrawQuoteAndMinutes(&c.dc, &holder.stock, &area, FALSE, FALSE), 0);
  const QImage picture = c.Image();
  const int listTop = 17 * Pitch() + 1;
  const int v = int(kWidth * 0.55 + 2);
  auto rowTop = [&](int i) { return listTop + 24 + i * 16; };
  EXPECT_TRUE(InkIs(picture, QRect(v - 44, rowTop(0), 44, 13), kBack, kSame));
  EXPECT_TRUE(InkIs(picture, QRect(v - 44, rowTop(1), 44, 13), kBack, kUp));
  // The first minute shows its own volume, the next the difference.
  for (auto [i, hands] : {std::pair{0, "200"}, std::pair{1, "300"}})
    EXPECT_TRUE(SameCell(picture,
                         Reference(picture.size(), kBack, Face::Fixed14, TA_RIGHT | TA_TOP, kRight - 1, rowTop(i),
                                   hands, i == 0 ? kSame : kUp),
                         QRect(kRight - 44, rowTop(i), 43, 13)))
        << i;
  // The same price in the tick list counts as rising.
  holder.stock.GetTrade().InsertSort(Tick(0, 10.00f, 100, 0));
  Canvas t(kWidth, 600, kBack);
  painter.DrawQuoteAndTrades(&t.dc, &holder.stock, &area, FALSE, FALSE, 0);
  EXPECT_TRUE(InkIs(t.Image(), QRect(v - 44, rowTop(0), 44, 13), kBack, kUp));
}

TEST_F(Painters, ALowListStillShowsItsNewestRow) {
  CTrade& trades = holder.stock.GetTrade();
  for (int i = 0; i < 5; ++i) trades.InsertSort(Tick(i, i == 4 ? 9.50f : 10.50f, 1000.0f * (i + 1), 2));
  const int table = 17 * Pitch();
  const RECT area{0, 0, kWidth, table + 30};  // less than 25 + 16 below the table
  Canvas c(kWidth, table + 60, kBack);
  painter.DrawQuoteAndTrades(&c.dc, &holder.stock, &area, FALSE, FALSE, 0);
  const int v = int(kWidth * 0.55 + 2);
  const int row = table + 1 + 24;
  EXPECT_TRUE(InkIs(c.Image(), QRect(v - 44, row, 44, 5), kBack, kDown)) << "the newest tick, below the close";
}

TEST_F(Painters, TheQuoteAndTradesBackgroundFollowsTheMode) {
  const RECT area{0, 0, kWidth, 500};
  for (auto [mode, expected] : {std::pair{0, kBack}, std::pair{1, kHistory}, std::pair{2, kReplay}}) {
    Canvas c(kWidth, 500, RGB(9, 9, 9));
    painter.DrawQuoteAndTrades(&c.dc, &holder.stock, &area, FALSE, FALSE, mode);
    EXPECT_EQ(c.Image().pixelColor(kRight - 5, 495), Q(expected)) << mode;
  }
  Canvas none(10, 10, RGB(9, 9, 9));
  const RECT empty{5, 5, 5, 50};
  EXPECT_NE(painter.DrawQuoteAndTrades(&none.dc, &holder.stock, &empty, FALSE, FALSE, 0), 0);
  EXPECT_EQ(none.Image().pixelColor(5, 5), QColor(9, 9, 9));
}

TEST_F(Painters, ThePriceVolumeTableDrawsABarPerPrice) {
  CMinute& minutes = holder.stock.GetMinute();
  minutes.InsertMinuteSort(Minute(0, 10.00f, 40000));  // 400 hands at 10.00
  minutes.InsertMinuteSort(Minute(1, 10.20f, 50000));  // 100 hands at 10.20
  minutes.InsertMinuteSort(Minute(2, 10.00f, 90000));  // 400 more at 10.00
  const RECT area{0, 0, kWidth, 600};
  Canvas c(kWidth, 600, kBack);
  ASSERT_EQ(painter.DrawQuoteAndPriceVolume(&c.dc, &holder.stock, &area, 0, 0), 0);
  const QImage picture = c.Image();
  const int y0 = 17 * Pitch() + 2;
  const int v = int(kWidth * 0.55 + 2);
  // Ascending prices: 10.00 with 80,000 shares (the most), 10.20 with 10,000.
  const int full = (kRight - 4);
  const int eighth = int(10000.0 * ((kRight - 4) - (v + 2)) / 80000 + v + 2);
  EXPECT_EQ(picture.pixelColor(v + 3, y0 + 8), Q(kUp));
  EXPECT_EQ(picture.pixelColor(full - 2, y0 + 8), Q(kUp));
  EXPECT_EQ(picture.pixelColor(v + 3, y0 + 16 + 8), Q(kUp));
  EXPECT_EQ(picture.pixelColor(eighth - 1, y0 + 16 + 8), Q(kUp));
  EXPECT_EQ(picture.pixelColor(eighth + 2, y0 + 16 + 8), Q(kBack));
  EXPECT_EQ(picture.pixelColor(v + 3, y0 + 16 + 1), Q(kBack)) << "bars stand 2 pixels inside their row";
  EXPECT_TRUE(InkIs(picture, QRect(0, y0, 50, 13), kBack, kSame)) << "10.00 is the previous close";
  EXPECT_TRUE(InkIs(picture, QRect(0, y0 + 16, 50, 13), kBack, kUp));
  EXPECT_TRUE(InkIs(picture, QRect(v - 40, y0, 40, 13), kBack, kLabel)) << "the volumes in the label colour";
  // Without minutes only the separator stands below the table.
  minutes.RemoveAll();
  Canvas e(kWidth, 600, kBack);
  painter.DrawQuoteAndPriceVolume(&e.dc, &holder.stock, &area, 0, 0);
  EXPECT_TRUE(Blank(e.Image(), QRect(2, y0, kWidth - 4, 200), kBack));
  EXPECT_EQ(e.Image().pixelColor(kMid, y0 - 1), Q(kFrame));
}

}  // namespace

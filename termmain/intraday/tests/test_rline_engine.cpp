// The intraday engine's own geometry over a window of the test's: the
// layout of its area with and without indicator panes, the x of a time,
// the hit bands of the minutes, the cursor and the minute selection, the
// panes' title buttons and what a click on them does, the side lists'
// paging, the side panel kinds and the information-mine index.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "byte_io.h"
#include "intraday_services.h"
#include "list_geometry.h"
#include "big_orders.h"
#include "minute_line_ctrl.h"
#include "mine_index.h"
#include "panel_host_fixture.h"
#include "popup_rline_dlg.h"
#include "rline_view_state.h"
#include "ui_qt.h"
#include "profile.h"
#include "quote_fixture.h"
#include "rline_chart.h"
#include "sp_time.h"
#include "stock_container.h"
#include "stock_object.h"

using namespace quotetest;
using quill::StoreU16LE;
using quill::StoreU32LE;

namespace {

const int32_t kOpen = int32_t(CSPTime(2024, 3, 15, 9, 30, 0).GetTime());

void SetShown(const char* name, std::initializer_list<DWORD> ids) {
  CSPDWordArray& list = AfxGetProfile().GetRealTimeTechsShow(name);
  list.RemoveAll();
  for (DWORD id : ids) list.Add(id);
}

// An engine on a stock of its own with n minutes, one a minute from 9:31.
class Engine : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.SetName("EngineTest");
    SetShown("EngineTest", {});
    CStockInfo info;
    info.SetMarketStkCode("SHHQ600000");
    info.ResolveTypeAndMarket();
    info.m_fLast = 10.0f;
    engine.GetStock()->SetStockInfo(&info);
  }
  void TearDown() override { ResetIntradayServices(); }
  void AddMinutes(int n) {
    CMinute& minutes = engine.GetStock()->GetMinute();
    for (int i = 0; i < n; ++i) {
      minute_t m{};
      m.m_dwType = 1;
      SetStockKey(m.m_szCode, "SHHQ600000");
      m.m_time = kOpen + 60 * (minutes.GetSize() + 1);
      m.m_fNew = 10.0f;
      m.m_fVolume = float(1000 * (minutes.GetSize() + 1));
      minutes.Add(m);
    }
  }
  // The view the engine paints into, 800 x 600.
  void Attach() {
    top = std::make_unique<TopWindow>(800, 600);
    engine.SetParentWndPlain(&top->wnd);
  }

  std::unique_ptr<TopWindow> top;
  CRlineChart engine;
};

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(Engine, TheAreaIsCutIntoUnitsOfThreePlusOnePerPane) {
  const RECT area{0, 0, 800, 600};
  // Without panes: c = (600 - 38) / 3; the volume reaches the time axis.
  EXPECT_EQ(engine.CalcLayout(area, FALSE), 0);
  const int c = (600 - 38) / 3;
  EXPECT_TRUE(Same(engine.GetSidePanelRect(), RECT{800 - 268, 26, 800, 581}));
  EXPECT_TRUE(Same(engine.GetPriceRect(), RECT{60, 19, 800 - 268 - 45, 2 * c}));
  EXPECT_TRUE(Same(engine.GetVolumeRect(), RECT{60, 2 * c + 2, 800 - 268 - 45, 581}));
  EXPECT_TRUE(engine.GetPaneRects().empty());

  // Two panes: five units, the panes stacked under the volume.
  SetShown("EngineTest", {1, 2});
  EXPECT_EQ(engine.CalcLayout(area, FALSE), 2);
  const int c2 = (600 - 38) / 5;
  EXPECT_EQ(engine.GetVolumeRect().bottom, 2 * c2 + 2 + c2);
  ASSERT_EQ(engine.GetPaneRects().size(), 2u);
  EXPECT_TRUE(Same(engine.GetPaneRects()[0], RECT{60, 3 * c2 + 2, 487, 4 * c2 + 2}));
  EXPECT_TRUE(Same(engine.GetPaneRects()[1], RECT{60, 4 * c2 + 2, 487, 5 * c2 + 2}));

  // A panes-only layout without panes leaves them; an empty area changes
  // nothing.
  SetShown("EngineTest", {});
  EXPECT_EQ(engine.CalcLayout(area, TRUE), 0);
  EXPECT_EQ(engine.GetPaneRects().size(), 2u);
  EXPECT_EQ(engine.CalcLayout(RECT{}, FALSE), 0);
  EXPECT_EQ(engine.GetArea().right, 800);

  // Another view mode, or no side panel kind, takes the side panel away.
  engine.SetViewMode(2, 0, 1);
  engine.CalcLayout(area, FALSE);
  EXPECT_TRUE(IsEmptyArea(engine.GetSidePanelRect()));
  EXPECT_EQ(engine.GetPriceRect().right, 800 - 45);
  engine.SetViewMode(1, 0, 0);
  engine.CalcLayout(area, FALSE);
  EXPECT_TRUE(IsEmptyArea(engine.GetSidePanelRect()));
}

TEST_F(Engine, TimesMapOntoThePricePaneAndEachMinuteHitsItsOwnBand) {
  // A price pane 1440 pixels wide: a trading second is a tenth of a pixel.
  engine.SetViewMode(1, 0, 0);
  engine.CalcLayout(RECT{0, 0, 60 + 1440 + 45, 400}, FALSE);
  ASSERT_EQ(engine.GetPriceRect().right - engine.GetPriceRect().left, 1440);
  EXPECT_EQ(engine.TimeToX(0), 60);
  EXPECT_EQ(engine.TimeToX(7200), 60 + 720);
  EXPECT_EQ(engine.TimeToX(14399), 60 + 1439);

  AddMinutes(3);  // seconds 60, 120, 180
  const int y = 100;
  const struct {
    int x, index;
  } cases[] = {
      {60, -1},  // left of the first band, which starts 50 seconds early
      {61, 0},  {68, 0},
      {69, 1},  // the common edge belongs to the later minute
      {74, 1},  {75, 2}, {82, 2},
      {83, -1},  // right of the last band
  };
  for (const auto& c : cases) EXPECT_EQ(engine.HitMinute(c.x, y), c.index) << c.x;
  EXPECT_EQ(engine.HitMinute(70, 400 - 19), -1) << "the time axis";
  EXPECT_EQ(engine.HitMinute(70, 10), -1) << "the title strip";

  // A click right of the last band clears the cursor and the selection.
  engine.OnLButtonDown(0, 70, y, FALSE, FALSE);
  EXPECT_EQ(engine.GetCursor(), 1);
  engine.OnLButtonDown(0, 80, y, FALSE, TRUE);
  EXPECT_EQ(engine.GetSelMinutes(), (std::vector<UINT>{2}));
  engine.OnLButtonDown(0, 90, y, FALSE, FALSE);
  EXPECT_EQ(engine.GetCursor(), -1);
  EXPECT_TRUE(engine.GetSelMinutes().empty());
}

TEST_F(Engine, TheCursorStepsFromTheEndsAndAnExtendedSelectionAddsEachMinuteOnce) {
  AddMinutes(30);
  engine.MoveCursor(+1, FALSE, FALSE);
  EXPECT_EQ(engine.GetCursor(), 0) << "no cursor: a step on selects the first minute";
  engine.SetCursor(-1);
  engine.MoveCursor(-1, FALSE, FALSE);
  EXPECT_EQ(engine.GetCursor(), 29) << "no cursor: a step back selects the last minute";
  engine.MoveCursor(+5, FALSE, FALSE);
  EXPECT_EQ(engine.GetCursor(), 29) << "kept on the last minute";
  engine.SetCursor(0);
  engine.MoveCursor(-1, FALSE, FALSE);
  EXPECT_EQ(engine.GetCursor(), 0);

  engine.SelectMinute(10, FALSE, FALSE);
  engine.SelectMinute(5, TRUE, FALSE);
  EXPECT_EQ(engine.GetCursor(), 5);
  EXPECT_EQ(engine.GetSelMinutes(), (std::vector<UINT>{5, 6, 7, 8, 9, 10}));
  engine.SelectMinute(8, TRUE, FALSE);
  EXPECT_EQ(engine.GetSelMinutes(), (std::vector<UINT>{5, 6, 7, 8, 9, 10})) << "each minute once";
  engine.SelectMinute(12, FALSE, TRUE);
  EXPECT_EQ(engine.GetSelMinutes().back(), 12u);
  EXPECT_EQ(engine.GetCursor(), 12);
  engine.SelectMinute(3, FALSE, FALSE);
  EXPECT_TRUE(engine.GetSelMinutes().empty());

  // Only the minute chart has a cursor.
  engine.SetViewMode(3, 0, 1);
  engine.MoveCursor(+1, FALSE, FALSE);
  EXPECT_EQ(engine.GetCursor(), 3);
}

TEST_F(Engine, PaneButtonsStandLeftOfTheSelectButtonAndTheHelpTakesTheEnlargePlaceOfOnePane) {
  const RECT pane{60, 300, 487, 400};
  SetShown("EngineTest", {1, 2});
  CRlineChart::PaneButtons two = engine.PaneButtonsOf(pane);
  EXPECT_TRUE(Same(two.select, RECT{387, 300, 487, 318}));
  EXPECT_TRUE(Same(two.close, RECT{368, 302, 382, 314}));
  EXPECT_TRUE(Same(two.enlarge, RECT{349, 302, 363, 316}));
  EXPECT_TRUE(Same(two.help, RECT{330, 302, 344, 314}));
  SetShown("EngineTest", {1});
  CRlineChart::PaneButtons one = engine.PaneButtonsOf(pane);
  EXPECT_TRUE(IsEmptyArea(one.enlarge));
  EXPECT_TRUE(Same(one.help, RECT{349, 302, 363, 314}));
}

TEST_F(Engine, PaneButtonsCloseEnlargeSelectAndExplainThePanes) {
  Attach();
  SetShown("EngineTest", {1, 2});
  std::vector<int> notes;
  std::vector<std::vector<DWORD>> sheets;
  IntradayServices& s = GetIntradayServices();
  s.indicatorNote = [&](int id, BOOL, CWnd*) -> INT_PTR {
    notes.push_back(id);
    return IDOK;
  };
  UINT caption = 0;
  int group = 0;
  s.selectIndicators = [&](CWnd*, UINT c, int g, BOOL, std::vector<DWORD>& ids) {
    caption = c;
    group = g;
    sheets.push_back(ids);
    ids = {2, 1, 3};
    return TRUE;
  };
  engine.CalcLayout(RECT{0, 0, 800, 600}, FALSE);
  const RECT first = engine.GetPaneRects()[0], second = engine.GetPaneRects()[1];
  auto click = [&](const RECT& r) { engine.OnLButtonDown(0, r.left + 1, r.top + 3, FALSE, FALSE); };

  // A click on a pane's body makes it current and does nothing else.
  engine.SetCursor(4);
  engine.OnLButtonDown(0, first.left + 10, first.top + 40, FALSE, FALSE);
  EXPECT_EQ(engine.GetCurPaneId(), 1);
  EXPECT_EQ(engine.GetCursor(), -1) << "the body is no button: the click goes on to the minutes";

  // Enlarging the second pane leaves the first its title strip.
  click(engine.PaneButtonsOf(second).enlarge);
  EXPECT_EQ(engine.GetCurPaneId(), 2);
  ASSERT_TRUE(engine.IsPaneEnlarged());
  const int c = (600 - 19 - engine.GetVolumeRect().bottom) / 2;
  EXPECT_EQ(engine.GetPaneRects()[0].bottom - engine.GetPaneRects()[0].top, 20);
  EXPECT_EQ(engine.GetPaneRects()[1].bottom - engine.GetPaneRects()[1].top, 2 * c - 20);

  click(engine.PaneButtonsOf(engine.GetPaneRects()[1]).help);
  EXPECT_EQ(notes, std::vector<int>{2});

  // Closing the enlarged pane ends the enlargement.
  click(engine.PaneButtonsOf(engine.GetPaneRects()[1]).close);
  EXPECT_FALSE(engine.IsPaneEnlarged());
  EXPECT_EQ(engine.GetCurPaneId(), -1);
  EXPECT_EQ(AfxGetProfile().GetRealTimeTechsShow("EngineTest").GetSize(), 1);
  ASSERT_EQ(engine.GetPaneRects().size(), 1u);

  // The select button hands the sheet the list and takes its choice.
  click(engine.PaneButtonsOf(engine.GetPaneRects()[0]).select);
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(caption, 61205u) << "选择指标";
  EXPECT_EQ(group, 1);
  EXPECT_EQ(sheets[0], std::vector<DWORD>{1});
  const CSPDWordArray& shown = AfxGetProfile().GetRealTimeTechsShow("EngineTest");
  ASSERT_EQ(shown.GetSize(), 3);
  EXPECT_EQ(shown[0], 2u);
  EXPECT_EQ(engine.GetPaneRects().size(), 3u);
}

TEST_F(Engine, ClosingDownToOnePaneEndsTheEnlargement) {
  Attach();
  SetShown("EngineTest", {1, 2, 3});
  engine.CalcLayout(RECT{0, 0, 800, 600}, FALSE);
  auto click = [&](const RECT& r) { engine.OnLButtonDown(0, r.left + 1, r.top + 3, FALSE, FALSE); };
  click(engine.PaneButtonsOf(engine.GetPaneRects()[0]).enlarge);
  ASSERT_TRUE(engine.IsPaneEnlarged());
  // Another pane closed: the enlarged one keeps its height.
  click(engine.PaneButtonsOf(engine.GetPaneRects()[2]).close);
  ASSERT_TRUE(engine.IsPaneEnlarged());
  ASSERT_EQ(engine.GetPaneRects().size(), 2u);
  EXPECT_EQ(engine.GetPaneRects()[1].bottom - engine.GetPaneRects()[1].top, 20);
  click(engine.PaneButtonsOf(engine.GetPaneRects()[1]).close);
  EXPECT_FALSE(engine.IsPaneEnlarged());
  ASSERT_EQ(engine.GetPaneRects().size(), 1u);
  EXPECT_EQ(engine.OnPaneClick(10, 10), FALSE) << "outside every pane";
}

TEST_F(Engine, SideListsPageByTheRowsOfTheirLastPaint) {
  AddMinutes(25);
  engine.SetViewMode(1, 0, 3);
  const struct {
    int top;
    bool up;
    int expected;
  } cases[] = {
      {0, true, 0},     // at the start: nothing
      {5, true, -1},    // less than a page from the start: the end
      {15, true, 5},    {-1, true, -1}, {5, false, 15},
      {15, false, -1},  // past the last page: the end
      {-1, false, -1},
  };
  for (const auto& c : cases) {
    engine.SetListPosition(c.top, 10, -1);
    c.up ? engine.PageUp(0) : engine.PageDown(0);
    EXPECT_EQ(engine.GetListTop(), c.expected) << c.top << (c.up ? " up" : " down");
  }
  // Before any paint there is no page size: the end stays.
  engine.SetListPosition(-1, -1, -1);
  engine.PageUp(0);
  EXPECT_EQ(engine.GetListTop(), -1);
  // A kind without a list does not page; nor does another view mode.
  engine.SetViewMode(1, 0, 5);
  engine.SetListPosition(15, 10, -1);
  engine.PageUp(0);
  EXPECT_EQ(engine.GetListTop(), 15);
  engine.SetViewMode(2, 0, 3);
  engine.SetListPosition(15, 10, -1);
  engine.PageUp(0);
  EXPECT_EQ(engine.GetListTop(), 15);
}

TEST_F(Engine, TheSidePanelDrawsItsKindAndNothingForFourOrAboveSeven) {
  Attach();
  TestScheme scheme;
  AddMinutes(40);
  CStockInfo& info = engine.GetStock()->GetStockInfo();
  info.m_fLast = 10.0f;
  const RECT area{0, 0, 800, 600};
  auto draw = [&](int kind) {
    engine.SetViewMode(1, 0, kind);
    engine.CalcLayout(area, FALSE);
    auto canvas = std::make_unique<Canvas>(800, 600, RGB(0, 0, 0));
    engine.DrawSidePanel(&canvas->dc);
    return canvas;
  };
  const RECT side{800 - 268, 26, 800, 581};
  const QRect cell(side.left + 2, side.top + 2, side.right - side.left - 4, side.bottom - side.top - 4);
  for (int kind : {4, 8, 0}) {
    auto c = draw(kind);
    EXPECT_TRUE(Blank(c->Image(), QRect(0, 0, 800, 600), RGB(0, 0, 0))) << "kind " << kind;
  }
  for (int kind : {1, 2, 3, 5, 7}) {
    auto c = draw(kind);
    EXPECT_FALSE(Blank(c->Image(), cell, RGB(0, 0, 0))) << "kind " << kind;
  }

  // The minute list pages by the rows that fit under the table.
  auto minutes = draw(3);
  EXPECT_GT(engine.GetListPageRows(), 0);
  EXPECT_EQ(engine.GetListTop(), 40 - engine.GetListPageRows()) << "the newest minutes, not aligned to pages";

  // The limit prices are ten per cent either side of the previous close.
  auto limits = draw(5);
  const int h = 17 * (ChartFontHeight() + 4);
  const int valueX = side.left + 2 + int(0.9 * 268);
  const QImage up = Reference(QSize(800, 600), RGB(0, 0, 0), Face::SimSun14, TA_RIGHT | TA_TOP, valueX,
                              side.top + h + 4, "11.00", colour::kUp);
  const QImage down = Reference(QSize(800, 600), RGB(0, 0, 0), Face::SimSun14, TA_RIGHT | TA_TOP, valueX,
                                side.top + h + 20, "9.00", colour::kDown);
  EXPECT_TRUE(SameCell(limits->Image(), up, QRect(valueX - 40, side.top + h + 4, 40, 14)));
  EXPECT_TRUE(SameCell(limits->Image(), down, QRect(valueX - 40, side.top + h + 20, 40, 14)));

  // In simple mode there is no side panel.
  engine.SetSimpleMode(TRUE);
  engine.SetViewMode(1, 0, 1);
  engine.CalcLayout(area, FALSE);
  Canvas simple(800, 600, RGB(0, 0, 0));
  engine.DrawSidePanel(&simple.dc);
  EXPECT_TRUE(Blank(simple.Image(), QRect(0, 0, 800, 600), RGB(0, 0, 0)));
}

TEST_F(Engine, TheIndexTableCountsRisingStocksWithoutATrailingF) {
  TestScheme scheme;
  CStockInfo info;
  info.SetMarketStkCode("SHHQ000001");
  info.ResolveTypeAndMarket();
  info.m_fLast = 3000;
  info.m_fClose = 3010;
  info.m_adwIndexCounts[0] = 523;
  engine.GetStock()->SetStockInfo(&info);
  ASSERT_TRUE(engine.GetStock()->GetStockInfo().IsIndex());
  Canvas c(268, 400, RGB(0, 0, 0));
  const int h = engine.DrawQuotePanel(&c.dc, 0, 0, 268);
  const int pitch = ChartFontHeight() + 5;
  EXPECT_EQ(h, 11 * pitch + 8) << "the index table";
  const int y = 8 * pitch + 8;
  const QImage want = Reference(QSize(268, 400), RGB(0, 0, 0), Face::Chart, TA_RIGHT | TA_TOP, 266, y, "523", colour::kUp);
  EXPECT_TRUE(SameCell(c.Image(), want, QRect(200, y, 66, pitch - 2))) << "\"523\", not \"523f\"";
}

// The panels' host with the two market pseudo-stocks that carry the
// large orders of both markets.
class BigOrders : public PanelHostTest {
 protected:
  static constexpr uint32_t kShanghaiOrders = 3900, kShenzhenOrders = 3901;
  void SetUp() override {
    PanelHostTest::SetUp();
    const std::vector<SecurityRow> sh = {{kBankShare, "SHHQ", "600000", wp::ToCodePage("浦发银行")},
                                         {kOtherShare, "SHHQ", "600036", wp::ToCodePage("招商股份")},
                                         {kShanghaiIndex, "SHHQ", "000001", wp::ToCodePage("上证指数")},
                                         {kShanghaiOrders, "SHHQ", "000000", wp::ToCodePage("沪大单")}};
    const std::vector<SecurityRow> sz = {{kShenzhenShare, "SZHQ", "000002", wp::ToCodePage("万科A")},
                                         {kShenzhenOrders, "SZHQ", "000000", wp::ToCodePage("深大单")}};
    const auto packet = Packet({Item("SHHQ", 6, SecurityRecords(sh), 48), Item("SZHQ", 6, SecurityRecords(sz), 48)});
    host->Receiver().OnStaticData(packet.data());
    ASSERT_NE(host->Receiver().FindObject(kShanghaiOrders), nullptr);
    ASSERT_NE(host->Receiver().FindObject(kShenzhenOrders), nullptr);
  }
  // A large order at 10:minute of the stock, at the price against a bid
  // and an ask.
  void Order(uint32_t market, int minute, const char* key, float price, float bid, float ask) {
    report_t r{};
    SetStockKey(r.m_szCode, key);
    std::memcpy(r.m_szName, "ORDER", 5);
    r.m_time = int32_t(CSPTime(2024, 3, 15, 10, minute, 0).GetTime());
    r.m_fOpen = 10;
    r.m_fNew = price;
    r.m_fVolume = 50000;
    r.m_fBuyPrice[0] = bid;
    r.m_fSellPrice[0] = ask;
    host->Receiver().FindObject(market)->Stock().GetReport().Add(r);
  }
  void FillOrders(int perMarket) {
    for (int i = 0; i < perMarket; ++i) {
      Order(kShanghaiOrders, 2 * i + 1, "SHHQ600000", 10.5f, 10.4f, 10.6f);
      Order(kShenzhenOrders, 2 * i, "SZHQ000002", 8, 8, 8.1f);
    }
  }
};

TEST_F(BigOrders, BothMarketsInTimeOrderShowTheirEndAndASelectionPastItIsDropped) {
  FillOrders(3);
  CRlineChart engine;
  engine.SetViewMode(1, 0, 7);
  engine.SetListPosition(2, 10, 50);
  EXPECT_TRUE(engine.RefreshBigOrders());
  const CReport& orders = engine.GetBigOrders();
  ASSERT_EQ(orders.GetSize(), 6);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(std::string(StockKeyView(orders.ElementAt(i).m_szCode)), i % 2 ? "SHHQ600000" : "SZHQ000002") << i;
  EXPECT_EQ(engine.GetListTop(), -1) << "the list grew: it shows its end";
  EXPECT_EQ(engine.GetListSel(), -1) << "the selection lies past the list";
  engine.SetListPosition(2, 10, 4);
  engine.RefreshBigOrders();
  EXPECT_EQ(engine.GetListTop(), 2) << "unchanged count: the position stays";
  EXPECT_EQ(engine.GetListSel(), 4);

  // The arrow after the volume compares the price with the bid/ask mean.
  const struct {
    double latest, bid, ask, close;
    const char* arrow;
  } arrows[] = {{10.5, 10.4, 10.6, 10, "-"}, {10.6, 10.4, 10.6, 10, "↑"}, {10.4, 10.4, 10.6, 10, "↓"},
                {10, 0, 0, 10, "-"},        {10.1, 0, 0, 10, "↑"}};
  for (const auto& a : arrows) EXPECT_STREQ(BigOrderArrow(a.latest, a.bid, a.ask, a.close), a.arrow) << a.latest;
}

TEST_F(BigOrders, TheLargeOrderModeDrawsTheListInColumnsAndADoubleClickOpensTheStock) {
  FillOrders(20);
  TestScheme scheme;
  TestHolder holder;
  Hold(holder, kBankShare);
  TopWindow top(800, 400);
  CMinuteLineCtrl line(&holder);
  ASSERT_TRUE(line.CreateChild(RECT{0, 0, 660, 400}, &top.wnd, NextPanelId(), TRUE));
  RlineViewMode = 4;
  line.RedrawNow(0);
  Pump();
  const QImage picture = wp::ui::GrabWindow(line.m_hWnd);
  RlineViewMode = 1;
  // Three columns of (400 - 48) / 16 = 22 rows: the last page shows the
  // newest 40 orders as 22 and 18.
  const int rows = (400 - 48) / 16;
  auto row = [&](int column, int r) { return QRect(220 * column + 4, 24 + 24 + 16 * r + 2, 200, 12); };
  EXPECT_FALSE(Blank(picture, row(0, 0), colour::kBack));
  EXPECT_FALSE(Blank(picture, row(0, rows - 1), colour::kBack));
  EXPECT_FALSE(Blank(picture, row(1, 40 - rows - 1), colour::kBack));
  EXPECT_TRUE(Blank(picture, row(1, 40 - rows), colour::kBack)) << "after the last order";
  EXPECT_TRUE(Blank(picture, row(2, 0), colour::kBack)) << "no third column of orders";

  // The engine's list in the same geometry: a double click on a row makes
  // its stock current and goes back to the minute chart.
  CRlineChart engine;
  engine.SetViewMode(4, 0, 1);
  engine.RefreshBigOrders();
  engine.CalcLayout(RECT{0, 0, 660, 400}, FALSE);
  int updates = 0;
  GetIntradayServices().updateAllViews = [&](LPARAM hint) { updates += hint == 5; };
  AfxGetProfile().SetCurrentStockByMarketStkCode("SHHQ600036", 0);
  engine.OnLButtonDblClk(0, 220 + 10, 24 + 24 + 16 * 3 + 5);
  EXPECT_EQ(engine.GetViewMode(), 1);
  EXPECT_EQ(updates, 1);
  CStockInfo current;
  ASSERT_TRUE(AfxGetProfile().GetCurrentStock(&current));
  EXPECT_STREQ(current.GetStockMarketCode(), (rows + 3) % 2 ? "SHHQ600000" : "SZHQ000002");
  ResetIntradayServices();
}

// The embeddable chart as the pop-up sees it: what it was handed.
class ChartStandIn : public IPopupChartWindow {
 public:
  CWnd* Window() override { return &wnd; }
  BOOL CreateChart(CWnd* parent, UINT id) override {
    createdId = id;
    return wnd.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 1, 1}, parent, id);
  }
  void SetChartMode(int mode) override { modes.push_back(mode); }
  void SetMinuteOption(int day) override { days.push_back(day); }
  void SetStock(IStockObject* stock) override { stocks.push_back(stock ? stock->GetStkID() : 0); }
  CWnd wnd;
  UINT createdId = 0;
  std::vector<int> modes, days;
  std::vector<uint32_t> stocks;
};

using PopupRline = PanelHostTest;

TEST_F(PopupRline, TheTitleWaitsForTheStockAndTheChartIsHandedTheDayAndTheStock) {
  EXPECT_EQ(CPopupRlineDlg::TitleFor("浦发银行", 20110105), "浦发银行  2011年01月05日");
  ChartStandIn* chart = nullptr;
  std::string chartName;
  GetIntradayServices().makePopupChart = [&](CWnd*, const char* name, int flag) -> IPopupChartWindow* {
    chartName = name;
    EXPECT_EQ(flag, 1);
    return chart = new ChartStandIn;
  };
  TopWindow top(400, 300);
  CPopupRlineDlg dlg(&top.wnd);
  ASSERT_TRUE(dlg.Create());
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chartName, "POPUP_RLINE");
  EXPECT_EQ(chart->createdId, CPopupRlineDlg::kChartId);
  EXPECT_EQ(chart->modes, std::vector<int>{0}) << "intraday";
  CString title;
  dlg.GetWindowText(title);
  const std::string caption(title.GetString());

  dlg.SetDate(20110105);
  dlg.GetWindowText(title);
  EXPECT_EQ(std::string(title.GetString()), caption) << "no stock yet: no title";
  EXPECT_EQ(chart->days.back(), 20110105);
  dlg.SetStock(int(kBankShare));
  dlg.GetWindowText(title);
  EXPECT_EQ(std::string(title.GetString()), "浦发银行  2011年01月05日");
  EXPECT_EQ(chart->stocks, std::vector<uint32_t>{kBankShare});

  // The same stock again changes nothing, not even the title.
  dlg.SetWindowText("changed");
  dlg.SetStock(int(kBankShare));
  dlg.GetWindowText(title);
  EXPECT_EQ(std::string(title.GetString()), "changed");
  EXPECT_EQ(chart->stocks.size(), 1u);
  dlg.SetStock(999999);
  EXPECT_EQ(dlg.GetShownStock()->GetStkID(), kBankShare) << "an unknown id";

  // The chart fills the dialog as it is sized.
  dlg.MoveWindow(0, 0, 500, 320);
  RECT client{}, placed{};
  dlg.GetClientRect(&client);
  chart->wnd.GetWindowRect(&placed);
  dlg.ScreenToClient(&placed);
  EXPECT_TRUE(::EqualRect(&client, &placed));
  ResetIntradayServices();
}

TEST_F(PopupRline, WithoutTheEmbeddableChartItShowsTheDaysMinutesItself) {
  TopWindow top(400, 300);
  CPopupRlineDlg dlg(&top.wnd);
  ASSERT_TRUE(dlg.Create());
  ASSERT_NE(dlg.Chart(), nullptr);
  dlg.SetDate(20240314);
  dlg.SetStock(int(kBankShare));
  Pump();
  bool asked = false;
  for (const RecordingRequest::ById& r : request.byId)
    asked = asked || (r.kind == DATAKIND_MINUTE && r.stkId == kBankShare && r.date == 20240314);
  EXPECT_TRUE(asked) << "the minutes of that day";
  CWnd* chart = dlg.GetDlgItem(int(CPopupRlineDlg::kChartId));
  ASSERT_NE(chart, nullptr);
  EXPECT_TRUE(chart->GetStyle() & WS_VISIBLE);
  RECT client{}, placed{};
  dlg.GetClientRect(&client);
  chart->GetWindowRect(&placed);
  dlg.ScreenToClient(&placed);
  EXPECT_TRUE(::EqualRect(&client, &placed));
}

// A mine index file of the stock: a 16-byte header with the count at 14,
// then records of 317 bytes with the id, the date and the time.
void WriteMineFile(const std::string& path, const std::vector<std::pair<uint32_t, uint32_t>>& dateTimes) {
  std::vector<uint8_t> bytes(16 + 317 * dateTimes.size(), 0);
  StoreU16LE(bytes.data() + 14, uint16_t(dateTimes.size()));
  for (size_t i = 0; i < dateTimes.size(); ++i) {
    uint8_t* r = bytes.data() + 16 + 317 * i;
    StoreU32LE(r, uint32_t(i + 1));
    StoreU32LE(r + 4, dateTimes[i].first);
    StoreU32LE(r + 24, dateTimes[i].second);
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(MineChart, LoadingTheIndexResetsTheMarkersAndAClickOutsideThemDoesNothing) {
  const std::string folder = std::filesystem::temp_directory_path() / "rline_mines/";
  std::filesystem::create_directories(folder);
  MineConfig config{folder, folder, ".hid"};
  UseMineConfig(config);
  WriteMineFile(folder + "SHHQ600001.hid", {{20240315, 93500}, {20240315, 93512}, {20240315, 100000}});

  CRlineMineChart chart;
  CStockInfo info;
  info.SetMarketStkCode("SHHQ600001");
  info.ResolveTypeAndMarket();
  chart.GetStock()->SetStockInfo(&info);
  chart.MineItems().resize(2, CRlineMineChart::MineItem{7, RECT{10, 10, 20, 26}});
  ASSERT_TRUE(chart.LoadMines());
  EXPECT_EQ(chart.MineIndex().GetRecordCount(), 3);
  EXPECT_EQ(chart.MineIndex().CountSameMinute(0), 2) << "the two items of 9:35";
  EXPECT_EQ(chart.MineIndex().CountSameMinute(2), 1) << "10:00 alone";
  for (const CRlineMineChart::MineItem& item : chart.MineItems()) {
    EXPECT_EQ(item.id, -1);
    EXPECT_TRUE(IsEmptyArea(item.rect));
  }

  // The mine tip opens for a marker only.
  int made = 0;
  GetIntradayServices().makeMineTip = [&](CRlineMineIndex* index) -> IMineTipWnd* {
    EXPECT_EQ(index, &chart.MineIndex());
    ++made;
    return nullptr;
  };
  chart.OnMineClick(0, 15, 15);
  EXPECT_EQ(made, 0);
  chart.MineItems()[0] = CRlineMineChart::MineItem{0, RECT{10, 10, 20, 26}};
  chart.OnMineClick(0, 15, 15);
  EXPECT_EQ(made, 1);

  // The same stock again within a second is not read again.
  EXPECT_FALSE(chart.LoadMines());
  EXPECT_EQ(chart.MineIndex().GetRecordCount(), 3);
  ResetIntradayServices();
  std::filesystem::remove_all(folder);
}

}  // namespace

// The fund-flow panels and their painters without the service: the wheel's
// rays and needle at computed points, the behaviour bars' range and clip,
// the fund figure's bars and cells, the repeat button on the virtual clock,
// the wind vanes' tabs, the behaviour panel's 参 box, and the composite
// window's requests, reply filter and layout over a recording request.
#include <gtest/gtest.h>

#include <cmath>

#include "bargain_distribution_wnd.h"
#include "clock.h"
#include "fund_action_wheel.h"
#include "fund_fixture.h"
#include "fund_flow_hooks.h"
#include "fund_table_draw.h"
#include "l1_zj_cor_page.h"
#include "luopan_zj_wnd.h"
#include "market_bargain_wnd.h"
#include "minute_line_ctrl.h"
#include "stat_chart_wnds.h"
#include "string_printf.h"
#include "zjlp_wnd.h"

using namespace fundtest;

namespace {

class FundPainters : public FundPanelTest {};

// A weight only turns a ray while the value sets its length. With the largest value 100 and a
// radius of 110, 拉升 is 100 pixels long, 跟风 50 and 打压 80, so the points probed at 30 and 60 pixels
// tell the lengths apart.
TEST_F(FundPainters, RaysLeanByTheirWeightsFromTheHorizontalToTheVertical) {
  Canvas c(300, 240);
  // 拉升 weighs 0 (its ray lies on the horizontal), 跟风 and 打压 weigh 1
  // (straight up and straight down).
  const float weights[6] = {0, 1, 1, 1, 1, 1};
  const SQuillCjData r = Behaviour(kStock, 20240102, 100000, {100, 50, 0, 80, 0, 0});
  DrawFundActionWheel(&c.dc, RECT{0, 0, 300, 240}, FALSE, &r, weights);
  const QImage img = c.Image();
  const WheelGeometry g = WheelGeometryOf(RECT{0, 0, 300, 240});
  ASSERT_EQ(g.radius, 110);
  ASSERT_EQ(g.cx, 70);
  // Lengths: value x (R - 10) / max, the largest value reaching the inner
  // ring.
  EXPECT_EQ(img.pixelColor(g.cx + 60, g.cy), QColor(253, 1, 0)) << "拉升 on the horizontal";
  EXPECT_EQ(img.pixelColor(g.cx, g.cy - 30), QColor(248, 4, 250)) << "跟风 straight up";
  EXPECT_NE(img.pixelColor(g.cx, g.cy - 60), QColor(248, 4, 250)) << "跟风 is half as long";
  EXPECT_EQ(img.pixelColor(g.cx, g.cy + 60), QColor(37, 233, 35)) << "打压 straight down";
  // The dial: the buy half dark red above, the sell half dark green below.
  EXPECT_EQ(img.pixelColor(g.cx + 50, g.cy - 92), QColor(48, 10, 1));
  // Both dial points lie about 105 pixels from the centre, in the band between the inner ring at
  // 100 and the radius of 110, where no ray reaches.
  EXPECT_EQ(img.pixelColor(g.cx + 50, g.cy + 92), QColor(6, 29, 13));
}

// The record's values are in tenths, so 100 counts as 10.0. The needle is drawn as if the balance
// were 40, which keeps it visible however small the balance is.
TEST_F(FundPainters, ASmallBalanceStillGetsANeedleOfItsLeastLength) {
  Canvas c(300, 240);
  const float weights[6] = {1, 1, 1, 1, 1, 1};
  // 拉升 10.0 against nothing: a balance of 10, below the least of 40.
  const SQuillCjData r = Behaviour(kStock, 20240102, 100000, {100, 0, 0, 0, 0, 0});
  DrawFundActionWheel(&c.dc, RECT{0, 0, 300, 240}, FALSE, &r, weights);
  const QImage img = c.Image();
  const int h = 240, cx = 35;
  // With h = 240 the length is 32 + 60 = 92 and the tip lies at 180 - 92 = 88. The shaft starts at
  // three quarters of the height, but only the part above the middle stays visible.
  const int length = 40 * h / 300 + h / 4;  // from three quarters down
  const int tip = 3 * h / 4 - length;
  EXPECT_EQ(img.pixelColor(cx, tip + 3), QColor(255, 0, 0)) << "the head just below the tip";
  EXPECT_EQ(img.pixelColor(cx, tip - 1), QColor(128, 128, 128)) << "the value's box sits on the tip";
  EXPECT_EQ(img.pixelColor(cx, h / 2 - 5), QColor(255, 0, 0)) << "the shaft above the middle";
  EXPECT_EQ(img.pixelColor(cx, h / 2 + 20), Q(Colour(15))) << "the half below the middle is cleared";
}

TEST_F(FundPainters, AWheelTooSmallForItsDialKeepsOnlyItsBackground) {
  const float weights[6] = {1, 1, 1, 1, 1, 1};
  const SQuillCjData r = Behaviour(kStock, 20240102, 100000, {100, 20, 30, 40, 50, 60});
  for (int height : {30, 40}) {
    Canvas c(300, height);
    // A colour that the wheel does not use is laid down first, so the check also fails if the
    // painter returns without filling its background.
    c.dc.FillSolidRect(0, 0, 300, height, RGB(1, 2, 3));
    DrawFundActionWheel(&c.dc, RECT{0, 0, 300, height}, TRUE, &r, weights);
    EXPECT_TRUE(AllColour(c.Image(), QRect(0, 0, 300, height), Q(Colour(15)))) << height;
  }
}

// Six zeros give a flat range, for which every value maps to the middle of the plot, whatever its
// size. No arrow may appear in its column then, neither red nor green, while the legend still
// prints its figures.
TEST_F(FundPainters, BehaviourBarsOfSixZerosAndANetBeyondTheScale) {
  CFundActionBarWnd bars;
  Canvas c(320, 220);
  const float zeros[6] = {};
  bars.SetData(zeros);
  EXPECT_EQ(bars.Hi(), 0);
  EXPECT_EQ(bars.Lo(), 0);
  bars.Paint(&c.dc, RECT{0, 0, 320, 220});
  QImage img = c.Image();
  const RECT p = bars.Plot();
  const int middle = p.top + (p.bottom - p.top) / 2;
  for (float v : {-50.0f, 0.0f, 50.0f}) EXPECT_EQ(bars.ValueY(v, false), middle) << v;
  // The arrow is centred one bar width from the plot's left edge, so a column two bar widths wide
  // takes in both of its halves.
  const QRect arrowColumn(p.left, p.top, 2 * bars.BarWidth() + 1, p.bottom - p.top);
  EXPECT_FALSE(HasColour(img, arrowColumn, QColor(210, 0, 0), 20)) << "no arrow";
  EXPECT_FALSE(HasColour(img, arrowColumn, QColor(0, 210, 0), 20)) << "no arrow";
  const QRect legend(10, p.bottom + 1, 310, 220 - p.bottom - 1);
  EXPECT_TRUE(HasColour(img, legend, QColor(100, 255, 100), 40)) << "0.00 in the colour of no rise";
  EXPECT_FALSE(HasColour(img, legend, QColor(255, 0, 0), 40));

  // A balance of 300 on a scale of 100 stops at the plot's top.
  const float buying[6] = {300, 0, 0, 0, 0, 0};
  bars.SetData(buying);
  // The canvas still holds the first picture. Refilling it keeps old pixels from passing for the
  // new arrow or from hiding that it is missing.
  c.dc.FillSolidRect(0, 0, 320, 220, Colour(15));
  bars.Paint(&c.dc, RECT{0, 0, 320, 220});
  img = c.Image();
  const int cx = p.left + bars.BarWidth();
  EXPECT_EQ(bars.ValueY(300, true), p.top);
  EXPECT_EQ(img.pixelColor(cx, p.top + 2), QColor(210, 0, 0)) << "the head's tip at the top";
  // The value's excess must be cut off, not drawn: an arrow running past the scale would show red
  // in the strip above the plot.
  EXPECT_FALSE(HasColour(img, QRect(cx - 20, 0, 40, p.top), QColor(210, 0, 0), 20)) << "nothing above the plot";
  EXPECT_TRUE(HasColour(img, QRect(cx - 2, p.top + 15, 5, middle - p.top - 20), QColor(210, 0, 0), 70))
      << "the body in the net bitmap's red";
}

// The fund figure's geometry as its paint works it out.
struct PieGeometry {
  int rowH, labelTop, x0;
  FundColumns columns;
  // Repeats the layout of the paint from the same font and texts, since text extents decide every
  // position. Five text rows stand at the bottom, and the bars begin right of the widest label. A
  // change to the paint's font, margins or row count has to be made here as well, or the probed
  // points miss the bars.
  PieGeometry(int width, int height) {
    Canvas c(10, 10);
    CFont font;
    font.CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
    c.dc.SelectObject(&font);
    rowH = c.dc.GetTextExtent("中", -1).cy + 4;
    labelTop = height - 5 * rowH;
    x0 = c.dc.GetTextExtent("买入金额金额", -1).cx + 54;
    columns = StatColumns(x0, width - 10, c.dc.GetTextExtent("果中", -1).cx);
  }
};

// Accepts a span of shades instead of one colour, as the bars come from bitmaps. White and grey
// fail because green and blue must stay below 90.
bool Reddish(QColor c) { return c.red() > 150 && c.green() < 90 && c.blue() < 90; }
bool Greenish(QColor c) { return c.green() > 120 && c.red() < 90; }

TEST_F(FundPainters, TheFundFigureDrawsItsBarsOnlyForARecordOfTheDay) {
  CFundPieWnd pie;
  Canvas c(360, 240);
  SWav2CjData zero;
  // Clearing the bytes gives a record whose date is 0 as well as its amounts. The cast to void*
  // tells the compiler that overwriting the object as raw memory is intended.
  std::memset(static_cast<void*>(&zero), 0, sizeof zero);
  pie.SetData(zero);
  pie.Paint(&c.dc, RECT{0, 0, 360, 240});
  const PieGeometry g(360, 240);
  QImage img = c.Image();
  for (int y = 0; y < g.labelTop; ++y)
    for (int x = g.x0; x < 350; ++x) ASSERT_FALSE(Reddish(img.pixelColor(x, y))) << x << "," << y;

  pie.SetData(Flow(kStock, 20240102, 150000, 10000));
  c.dc.FillSolidRect(0, 0, 360, 240, Colour(15));
  pie.Paint(&c.dc, RECT{0, 0, 360, 240});
  img = c.Image();
  // The main group's bars are half as wide again as the retail ones, and 5 pixels separate buying
  // from selling within a group. The points probed below depend on both figures.
  const int mainWidth = g.columns.barWidth * 3 / 2;
  // 散户 sells 90000, the most of all: its sell bar stands full height and
  // 主力's buy of 30000 a third of it.
  const int height = g.labelTop - g.rowH;
  EXPECT_TRUE(Reddish(img.pixelColor(g.x0 + mainWidth / 3, g.labelTop - 2))) << "主力 buy in bitmap 446";
  EXPECT_TRUE(Greenish(img.pixelColor(g.x0 + mainWidth + 5 + mainWidth / 3, g.labelTop - 2))) << "主力 sell, 450";
  // The buy bar's top edge is checked three pixels to either side, red below it and no red above,
  // so rounding of the height by a pixel does no harm.
  EXPECT_TRUE(Reddish(img.pixelColor(g.x0 + mainWidth / 3, g.labelTop - height / 3 + 3)));
  EXPECT_FALSE(Reddish(img.pixelColor(g.x0 + mainWidth / 3, g.labelTop - height / 3 - 3)));
  const int retailSell = g.columns.GroupX(1) + g.columns.barWidth + 5 + g.columns.barWidth / 2;
  EXPECT_TRUE(Greenish(img.pixelColor(retailSell, g.labelTop - height + 2))) << "散户 sell up to the top";
  EXPECT_FALSE(Greenish(img.pixelColor(retailSell, g.labelTop - height - 2)));
}

// The base has three times the record's unit, so every sum is a multiple of -20000: main buys 3 x
// -20000 = -60000. Retail's net is -140000 + 180000 = 40000, a positive figure made of two
// negative ones.
TEST_F(FundPainters, ABaseLargerThanTheRecordGivesNegativeCells) {
  CFundPieWnd pie;
  pie.SetSubtractBase(TRUE);
  pie.SetBase(Flow(kStock, 20240102, 100000, 30000));
  pie.SetData(Flow(kStock, 20240102, 103000, 10000));
  FundFlowEntry main, retail;
  pie.Sums(main, retail);
  EXPECT_EQ(main.buyAmount, 30000 - 90000);
  EXPECT_EQ(FormatFundCell(1, main, main, retail), "-6万");
  EXPECT_EQ(FormatFundCell(0, retail, main, retail), "4万") << "a net of -14万 less -18万";
  // Switching the subtraction off leaves base and record in place; the next call of Sums gives the
  // plain 3 x 10000 again.
  pie.SetSubtractBase(FALSE);
  pie.Sums(main, retail);
  EXPECT_EQ(main.buyAmount, 30000);
}

// A page shares its width among six bars, the statistics figure among four. In the narrow case 6 x
// 24 - 12 = 132 exceeds 100, so the bars shrink to 88 / 6 = 14 with a gap of 12.
TEST_F(FundPainters, BarWidthsOfANarrowAndAWidePage) {
  // c = 24: six of them less 12 do not fit 100 pixels.
  FundColumns narrow = PageColumns(10, 110, 24);
  EXPECT_EQ(narrow.barWidth, (100 - 12) / 6);
  EXPECT_EQ(narrow.gap, 12);
  FundColumns wide = PageColumns(10, 210, 24);
  EXPECT_EQ(wide.barWidth, 20);
  EXPECT_EQ(wide.gap, (200 - 144 + 24) / 2);
  // The second group starts after two bars of 20 and the gap of 40, at 10 + 40 + 40 = 90.
  EXPECT_EQ(wide.GroupX(1), 10 + wide.gap + 40);
  FundColumns stat = StatColumns(0, 100, 24);
  EXPECT_EQ(stat.barWidth, (100 - 12) / 4);
  EXPECT_EQ(stat.gap, 12);
}

// A window that counts the commands its children send.
class CommandCounter : public CWnd {
 public:
  // WM_COMMAND carries the control's id in the low word and the notification in the high word.
  // Checking both keeps other notifications of the button out of the count.
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    if (LOWORD(wParam) == 9045 && HIWORD(wParam) == BN_CLICKED) ++count;
    return TRUE;
  }
  int count = 0;
};

// The virtual clock lets the timers run without real waiting and makes the limits exact: nothing
// at 299 ms, one command at 300, then one at each of 400 to 1000, which makes eight.
TEST_F(FundPainters, HoldingTheRepeatButtonForASecondGivesEightCommandsAndTheClick) {
  wp::ScopedVirtualClock clock;
  CommandCounter parent;
  ASSERT_TRUE(parent.Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 40}, frame, 0x4711));
  CRepeatButton button;
  ASSERT_TRUE(button.Create("<", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, RECT{0, 0, 30, 20}, &parent, 9045));
  button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  clock->Advance(299);
  EXPECT_EQ(parent.count, 0);
  clock->Advance(1);
  EXPECT_EQ(parent.count, 1) << "the first after 300 ms";
  clock->Advance(700);
  EXPECT_EQ(parent.count, 8) << "then every 100 ms";
  button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(parent.count, 9) << "and the click on release";
  // Another second without a command shows that releasing the button has stopped the repeat, not
  // merely added the click.
  clock->Advance(1000);
  EXPECT_EQ(parent.count, 9) << "nothing once released";
  button.DestroyWindow();
  parent.DestroyWindow();
}

TEST_F(FundPainters, TheWindVanesSwitchWithTheirTabs) {
  CMarketBargainWnd vanes;
  ASSERT_TRUE(vanes.CreateChild(RECT{0, 0, 320, 240}, frame, 0x4712, TRUE));
  EXPECT_EQ(vanes.Strip().GetTabCount(), 2);
  EXPECT_EQ(vanes.Mode(), 0);
  QImage img = Picture(&vanes);
  // The title at the right, the axis across the middle of what is left.
  const int stripBottom = 19;
  EXPECT_TRUE(HasColour(img, QRect(160, stripBottom + 4, 150, 16), Q(Colour(25)), 60));
  // For a height of 240 this is (79 + 180) / 2 = 129. The axis is inset from the left, so x = 4
  // still shows the background on the same row.
  const int axis = ((stripBottom + 60) + (240 - 60)) / 2;
  EXPECT_EQ(img.pixelColor(100, axis), Q(Colour(24)));
  EXPECT_EQ(img.pixelColor(4, axis), Q(Colour(15)));
  std::vector<TabRecord> tabs;
  vanes.Strip().CalcTabRects(tabs);
  ASSERT_EQ(tabs.size(), 2u);
  // The click's position is taken from the strip's own layout, as tab widths follow their texts.
  // The release alone is enough to switch the mode.
  const POINT second{(tabs[1].tab.left + tabs[1].tab.right) / 2, 8};
  vanes.Strip().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(second.x, second.y));
  EXPECT_EQ(vanes.Mode(), 1);
  vanes.DestroyWindow();
}

TEST_F(FundPainters, TheParameterBoxOpensTheTreeOnSupplyAndDemandAndABesideItNothing) {
  std::vector<int> opened;
  int reloaded = 0;
  // The hooks are global and these lambdas hold references to local variables. They have to be
  // reset before the test returns, or a later call would reach variables that are gone.
  GetFundFlowHooks().techParamTree = [&](int tech) {
    opened.push_back(tech);
    return INT_PTR(IDOK);
  };
  GetFundFlowHooks().techParametersChanged = [&] { ++reloaded; };
  CLuoPanZJWnd panel(&holder, nullptr, FALSE);
  ASSERT_TRUE(panel.CreateChild(RECT{0, 0, 300, 200}, frame, 0x4713, TRUE));
  // The first point misses the box to the right and the second below it; only (5, 25) lies inside.
  // The tree's answer IDOK then triggers exactly one notice that parameters have changed.
  panel.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(25, 30));
  panel.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 45));
  EXPECT_TRUE(opened.empty()) << "beside the box";
  panel.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 25));
  EXPECT_EQ(opened, std::vector<int>{66});
  EXPECT_EQ(reloaded, 1);
  panel.DestroyWindow();
  ResetFundFlowHooks();
}

class Composite : public FundPanelTest {
 protected:
  // Creates the window as a child of the frame and lets pending messages run, so its children
  // exist before a test looks at them. No stock is announced yet; each test calls OnStockChanged
  // itself.
  void Open(DrawContext* link = nullptr, int height = 401) {
    zjlp = std::make_unique<CZJLPWnd>(&holder, link);
    ASSERT_TRUE(zjlp->CreateChild(RECT{0, 0, 300, height}, frame, 0x4714, TRUE));
    Pump();
  }
  // The window is a child of the fixture's frame and was given a pointer to its holder, so it is
  // destroyed before the base class tears down.
  void TearDown() override {
    zjlp.reset();
    FundPanelTest::TearDown();
  }
  std::unique_ptr<CZJLPWnd> zjlp;
};

TEST_F(Composite, ThePanelsStayHiddenUntilTheFirstStockAndSplitTheHeight) {
  Open(nullptr, 401);
  ASSERT_NE(zjlp->Page(), nullptr);
  ASSERT_NE(zjlp->Behaviour(), nullptr);
  EXPECT_FALSE(zjlp->Page()->IsWindowVisible());
  EXPECT_FALSE(zjlp->Behaviour()->IsWindowVisible());
  zjlp->OnStockChanged(FALSE);
  EXPECT_TRUE(zjlp->Page()->IsWindowVisible());
  EXPECT_TRUE(zjlp->Behaviour()->IsWindowVisible());
  RECT upper{}, lower{};
  zjlp->Page()->GetWindowRect(&upper);
  zjlp->Behaviour()->GetWindowRect(&lower);
  // Window rectangles are in screen coordinates; they are converted to the composite's own before
  // being compared with the layout.
  zjlp->ScreenToClient(&upper);
  zjlp->ScreenToClient(&lower);
  // 401 pixels: 200 above, the line, 200 below.
  EXPECT_EQ(upper.bottom - upper.top, 200);
  EXPECT_EQ(lower.top, 201);
  EXPECT_EQ(lower.bottom - lower.top, 200);
}

// Two records are kept apart here: the stocks already asked for, which prevents a second round of
// requests, and the ids still awaited, which decides whether a reply passes. Changing the stock
// cancels the awaited ids but does not forget that the stock was asked for.
TEST_F(Composite, AStockIsAskedForOnceAndOnlyItsRepliesPassOnce) {
  Open();
  zjlp->OnStockChanged(FALSE);
  ASSERT_EQ(net.calls.size(), 4u);
  EXPECT_EQ(net.calls[0].what + std::to_string(net.calls[0].kind), "history50");
  EXPECT_EQ(net.calls[1].what + std::to_string(net.calls[1].kind), "history48");
  EXPECT_EQ(net.calls[2].what + std::to_string(net.calls[2].kind), "item49");
  EXPECT_EQ(net.calls[3].what + std::to_string(net.calls[3].kind), "item33");
  for (const RecordingNet::Call& c : net.calls) EXPECT_EQ(c.code, "SHHQ600000");
  EXPECT_EQ(zjlp->OutstandingRequests().size(), 4u);

  // B, then A again: B's four, and nothing new for A.
  SetStock("SHHQ600001");
  zjlp->OnStockChanged(FALSE);
  EXPECT_EQ(net.calls.size(), 8u);
  EXPECT_EQ(net.cancelled.size(), 4u) << "A's unanswered requests";
  SetStock("SHHQ600000");
  zjlp->OnStockChanged(FALSE);
  EXPECT_EQ(net.calls.size(), 8u) << "A was asked for already";

  // B's requests are the ones waited for now. A reply of one of them
  // passes once, an unknown id never, a push (id 0) always.
  SetStock("SHHQ600001");
  zjlp->OnStockChanged(FALSE);
  EXPECT_EQ(net.calls.size(), 8u);
  // The id is written into the packet's bytes after it is built. The vector owns these bytes and
  // lives until OnData has returned.
  const auto deliver = [&](uint32_t time, int requestId) {
    std::vector<uint8_t> p = RecordPacket(DATAKIND_FUNDFLOW_MIN, std::vector<SWav2CjData>{Flow(1001, 20240102, time, 100)});
    AsPacket(p)->m_nRequestId = requestId;
    zjlp->OnData(DATAKIND_FUNDFLOW_MIN, AsPacket(p));
  };
  deliver(100100, 99999);
  EXPECT_EQ(zjlp->Page()->CurrentRecord().m_dwTime, 0u) << "not a request of the window";
  // Calls 0 to 3 were A's, so index 4 is B's first request. Its reply uses up the id and leaves
  // three of the four awaited.
  deliver(100100, net.calls[4].id);
  EXPECT_EQ(zjlp->Page()->CurrentRecord().m_dwTime, 100100u) << "the reply to B's first request";
  EXPECT_EQ(zjlp->OutstandingRequests().size(), 3u);
  deliver(100200, net.calls[4].id);
  EXPECT_EQ(zjlp->Page()->CurrentRecord().m_dwTime, 100100u) << "a second packet of the id is stale";
  deliver(100300, 0);
  EXPECT_EQ(zjlp->Page()->CurrentRecord().m_dwTime, 100300u) << "a push passes";
  zjlp->OnData(DATAKIND_RESET, nullptr);
  EXPECT_EQ(zjlp->Page()->CurrentRecord().m_dwTime, 100300u) << "nothing without a packet";
}

// A refused request still counts as a call, but its id is not added to the awaited ones. Two of
// the four kinds fail here, which leaves two outstanding.
TEST_F(Composite, RefusedRequestsAreNotWaitedFor) {
  net.failing = {DATAKIND_FUNDFORECAST, DATAKIND_FUNDFLOW_DAY};
  Open();
  zjlp->OnStockChanged(FALSE);
  EXPECT_EQ(net.calls.size(), 4u);
  EXPECT_EQ(zjlp->OutstandingRequests().size(), 2u);
}

// The page replaces its record only by one of the same stock with a strictly later time. The
// rejected pushes carry another unit, 5000, so an amount still at 1000 proves that none of them
// was taken over.
TEST_F(Composite, TheDayPageFollowsPushesForwardOnly) {
  Open();
  zjlp->OnStockChanged(FALSE);
  CL1ZJCorPage* page = zjlp->Page();
  const auto push = [&](uint32_t stkId, uint32_t time, int64_t unit) {
    std::vector<uint8_t> p = RecordPacket(DATAKIND_FUNDFLOW_MIN, std::vector<SWav2CjData>{Flow(stkId, 20240102, time, unit)});
    zjlp->OnData(DATAKIND_FUNDFLOW_MIN, AsPacket(p));
  };
  push(kStock, 100000, 1000);
  EXPECT_EQ(page->CurrentRecord().m_dwTime, 100000u);
  push(kStock, 95900, 5000);
  push(kStock, 100000, 5000);
  EXPECT_EQ(page->CurrentRecord().m_groups[0].m_nAmount1, 1000) << "an earlier or equal time is ignored";
  push(1001, 110000, 5000);
  EXPECT_EQ(page->CurrentRecord().m_dwTime, 100000u) << "another stock's record";
  push(kStock, 100100, 3000);
  const FundFlowSummary s = page->BuildSummary();
  EXPECT_EQ(s.time, 100100u);
  EXPECT_EQ(page->FormatCell(1, 0, s), "9000");
  EXPECT_EQ(page->FormatCell(2, 1, s), "3万") << "散户 sells 27000";
  // Unit 3000 gives a total trade of 72000. The expected text adds main's two shares, 12.50 and
  // 20.83 percent, which print as 33.33.
  EXPECT_EQ(page->FormatCell(3, 0, s), quill::StringPrintf("%.02f", 9000.0 * 100 / (9000 + 15000 + 21000 + 27000) + 15000.0 * 100 / (9000 + 15000 + 21000 + 27000)));
}

class BargainPanel : public FundPanelTest {};

// Halving 301 gives 150 for the upper part and leaves 151 for the lower. The line and the wind
// vanes both occupy the lower part, one over the other, and follow when the panel is resized: 401
// pixels split at 200.
TEST_F(BargainPanel, TheLowerRectangleTakesTheOddPixelAndHoldsBothChildren) {
  CBargainDistributionWndEx panel(&holder);
  ASSERT_TRUE(panel.CreateChild(RECT{0, 0, 200, 301}, frame, 0x4720, TRUE));
  EXPECT_STREQ(panel.GetClassName(), "CBargainDistributionWnd");
  CRectArray rects;
  panel.CalcLayout(RECT{0, 0, 200, 301}, rects);
  ASSERT_EQ(rects.GetSize(), 2);
  EXPECT_EQ(rects[0].bottom - rects[0].top, 150);
  EXPECT_EQ(rects[1].bottom - rects[1].top, 151);
  EXPECT_EQ(rects[1].left, 1);
  for (CWnd* child : {static_cast<CWnd*>(panel.Line()), static_cast<CWnd*>(panel.Vanes())}) {
    RECT r{};
    child->GetWindowRect(&r);
    panel.ScreenToClient(&r);
    EXPECT_EQ(r.top, 150);
    EXPECT_EQ(r.bottom, 301);
    EXPECT_TRUE(child->IsWindowVisible());
  }
  // A new size moves them along.
  panel.MoveWindow(0, 0, 200, 401, TRUE);
  RECT r{};
  panel.Vanes()->GetWindowRect(&r);
  panel.ScreenToClient(&r);
  EXPECT_EQ(r.top, 200);
  EXPECT_EQ(r.bottom, 401);

  // Mode 2 leaves the vanes alone in the lower part, and mode 0 brings the line back, so hiding it
  // does not destroy it.
  panel.Refresh(2);
  EXPECT_FALSE(panel.Line()->IsWindowVisible());
  EXPECT_TRUE(panel.Vanes()->IsWindowVisible());
  panel.Refresh(0);
  EXPECT_TRUE(panel.Line()->IsWindowVisible());
  panel.DestroyWindow();
}

TEST_F(BargainPanel, TheMarkStripTogglesOnlyAPanelWithAParent) {
  CBargainDistributionWnd child(&holder);
  ASSERT_TRUE(child.CreateChild(RECT{0, 0, 200, 300}, frame, 0x4721, TRUE));
  // The strip: x 1..30, y 141..148 of the upper half's 150 pixels.
  const auto release = [](CWnd& w, int x, int y) { w.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y)); };
  // The first release is one pixel right of the strip and the second one pixel below it. The later
  // ones at (1, 141) and (30, 148) hit opposite corners, which shows that the limits belong to the
  // strip.
  release(child, 31, 145);
  release(child, 10, 149);
  EXPECT_FALSE(child.Marked()) << "beside the strip";
  release(child, 1, 141);
  EXPECT_TRUE(child.Marked());
  release(child, 30, 148);
  EXPECT_FALSE(child.Marked());
  child.DestroyWindow();

  CBargainDistributionWnd alone(&holder);
  // The window class is registered by the first panel.
  ASSERT_TRUE(alone.CreateEx(0, "CBargainDistributionWnd", "", WS_POPUP, RECT{0, 0, 200, 300}, nullptr, 0));
  ASSERT_EQ(alone.GetParent(), nullptr);
  release(alone, 10, 145);
  EXPECT_FALSE(alone.Marked());
  alone.DestroyWindow();
}

// Each full click, press and release, flips the direction. Two clicks lead back to pointing up,
// and a third leaves the arrow pointing down for the second picture.
TEST_F(BargainPanel, TwoClicksOnTheArrowRestoreItsDirectionAndEachRepaintsThePanel) {
  CBargainDistributionWnd panel(&holder);
  ASSERT_TRUE(panel.CreateChild(RECT{0, 0, 200, 300}, frame, 0x4722, TRUE));
  CArrowButton& arrow = panel.Arrow();
  ASSERT_TRUE(::IsWindow(arrow.m_hWnd));
  EXPECT_TRUE(arrow.GetStyle() & BS_OWNERDRAW);
  EXPECT_FALSE(arrow.PointsDown());
  // Pointing up: the chevron's tip above its arms.
  QImage img = Picture(&arrow);
  RECT r{};
  arrow.GetClientRect(&r);
  // The chevron is centred by its width of 8, so its tip is at x0 + 4. Upwards the tip lies five
  // pixels above the arms' base row, and the point between the arms keeps the button's face
  // colour; pointing down mirrors this from the top edge.
  const int x0 = (r.right - 8) / 2;
  const QColor grey(200, 200, 200), face(98, 137, 152);
  EXPECT_EQ(img.pixelColor(x0 + 4, r.bottom - 1 - 5), grey) << "the tip";
  EXPECT_EQ(img.pixelColor(x0 + 4, r.bottom - 2), face) << "the notch";
  EXPECT_EQ(img.pixelColor(0, 0), face);
  for (int click = 1; click <= 2; ++click) {
    arrow.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    arrow.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    EXPECT_EQ(arrow.PointsDown(), click == 1) << click;
  }
  arrow.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  arrow.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  img = Picture(&arrow);
  EXPECT_EQ(img.pixelColor(x0 + 4, 1 + 5), grey) << "pointing down, the tip below";
  EXPECT_EQ(img.pixelColor(x0 + 4, 2), face);
  panel.DestroyWindow();
}

}  // namespace

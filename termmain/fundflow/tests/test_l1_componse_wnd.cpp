// The corner page's panel of the tabs "笔", "价" and "分" on a chart link
// made here: the one index buy/sell panel each mode holds, the chart's calls
// it passes to that panel, and the double click that toggles the maximised
// panel.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "fake_collector.h"
#include "index_buy_sell_wnd.h"
#include "kline_records.h"
#include "l1_componse_wnd.h"
#include "panel_host_fixture.h"

using namespace quotetest;

namespace {

// An index buy/sell panel that notes the calls that reach it.
class NotingPanel : public CIndexBuySellWnd {
 public:
  // The log is only pointed at, never owned: the caller's vector has to exist for as long as calls
  // can reach the panel.
  NotingPanel(IStockHolder* owner, int listKind, std::vector<std::string>* log)
      : CIndexBuySellWnd(owner, listKind), log_(log) {}
  // Each override here notes the call before handing it to the base class, so the log keeps the
  // order of arrival even if the base's own handling sets off further noted calls.
  void RedrawNow(int hint) override {
    Note("redraw" + std::to_string(hint));
    CIndexBuySellWnd::RedrawNow(hint);
  }
  void SubscribeData(ISubscriptionCollector* collector, int cookie) override {
    Note("subscribe" + std::to_string(cookie));
    lastCollector = collector;
    CIndexBuySellWnd::SubscribeData(collector, cookie);
  }
  // The packet's address is kept only so that a test can compare it with the one it sent. The
  // packet belongs to the test and should not be read through this pointer later.
  void OnData(int kind, RcvDataPacket* packet) override {
    Note("data" + std::to_string(kind));
    lastPacket = packet;
    CIndexBuySellWnd::OnData(kind, packet);
  }
  // This call is noted but not passed on, unlike the others, so the base class's cursor handling
  // does not run in a test that uses this panel.
  void OnChartCursorChanged() override { Note("cursor"); }
  void OnStockChanged(BOOL force) override {
    Note(force ? "stock+" : "stock");
    CIndexBuySellWnd::OnStockChanged(force);
  }
  // Paints are counted apart instead of being logged: how many come depends on the window system,
  // and they would upset a test that compares the whole log.
  void Draw(CDC* dc) override {
    ++draws;
    CIndexBuySellWnd::Draw(dc);
  }
  ISubscriptionCollector* lastCollector = nullptr;
  RcvDataPacket* lastPacket = nullptr;
  int draws = 0;

 private:
  void Note(const std::string& what) { log_->push_back(what); }
  std::vector<std::string>* log_;
};

// Puts a noting panel into the composite by overriding its factory method. The panels write into
// this object's log, and made tells whether a second one was ever asked for.
class NotingComponse : public CL1ComponseWnd {
 public:
  using CL1ComponseWnd::CL1ComponseWnd;
  std::vector<std::string> log;
  int made = 0;

 protected:
  // A virtual call from the base constructor would not reach this override, so what made counts
  // are panels created after construction, as when the window is placed.
  CIndexBuySellWnd* NewPanel(IStockHolder* owner, int listKind) override {
    ++made;
    return new NotingPanel(owner, listKind, &log);
  }
};

// GetWindowRect answers in screen coordinates; turning them into the parent's client coordinates
// makes the result independent of where the top window stands. A panel that fills a 300 by 400
// composite gives {0, 0, 300, 400}.
RECT RectInParent(CWnd* wnd) {
  RECT r{};
  wnd->GetWindowRect(&r);
  wnd->GetParent()->ScreenToClient(&r);
  return r;
}

// RECT has no comparison operator of its own; a tuple can be compared by EXPECT_EQ, which also
// prints all four edges on a mismatch.
std::tuple<LONG, LONG, LONG, LONG> Tuple(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

class L1Componse : public PanelHostTest {
 protected:
  static constexpr COLORREF kBackground = RGB(30, 60, 90);

  // The stock and the view are set before a test builds its composite, which takes pointers to
  // holder and link. Both are fixture members and so outlive the windows local to a test body.
  void SetUp() override {
    PanelHostTest::SetUp();
    TestScheme::Install(kBackground);
    Hold(holder, kBankShare);
    link.view = &view;
  }
  template <class W>
  void Place(W& wnd, int width = 300, int height = 400) {
    // A failed ASSERT leaves only this helper, not the test that called it, so the tests check the
    // panel for null themselves before using it.
    ASSERT_TRUE(wnd.CreateChild(RECT{0, 0, width, height}, &top.wnd, NextPanelId(), TRUE));
    Pump();
  }

  TestScheme scheme{kBackground};
  TestHolder holder;
  ChartViewState view;
  DrawContext link;
  TopWindow top{500, 600};
};

TEST_F(L1Componse, EachCornerModeHoldsOneIndexBuySellPanelOfItsListFillingIt) {
  for (int mode : {1, 2, 3}) {
    SCOPED_TRACE(mode);
    NotingComponse wnd(&holder, &link, mode);
    EXPECT_EQ(wnd.GetChartLink(), &link);
    Place(wnd);
    EXPECT_STREQ(wnd.GetClassName(), "CL1ComponseWnd");
    CIndexBuySellWnd* panel = wnd.GetPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetListKind(), mode);
    EXPECT_EQ(panel->GetOwnerHolder(), &holder);
    EXPECT_EQ(panel->GetParent(), &wnd);
    EXPECT_TRUE(panel->IsWindowVisible());
    // The ids are compared unsigned, so that one with its top bit set does not count as negative.
    EXPECT_GT(UINT(panel->GetDlgCtrlID()), UINT(wnd.GetDlgCtrlID())) << "the next panel id";
    EXPECT_EQ(Tuple(RectInParent(panel)), Tuple(RECT{0, 0, 300, 400}));
    // Laying the children out again makes no second panel.
    CRectArray rects;
    rects.Add(RECT{0, 0, 300, 400});
    // The children are laid out by hand a second time with the same rectangle. Both checks are
    // needed: the same pointer shows the panel was kept, and made still at 1 shows no spare one
    // was created.
    wnd.CreateChildren(rects);
    EXPECT_EQ(wnd.GetPanel(), panel);
    EXPECT_EQ(wnd.made, 1);
    // The panel follows the client.
    wnd.MoveWindow(0, 0, 220, 150);
    Pump();
    EXPECT_EQ(Tuple(RectInParent(panel)), Tuple(RECT{0, 0, 220, 150}));
    // What shows is the panel's own picture.
    const int before = static_cast<NotingPanel*>(panel)->draws;
    // RDW_UPDATENOW paints before the call returns and RDW_ALLCHILDREN takes in the panel. The
    // check is for more draws than before, not an exact number, as further paints may come with
    // the pump.
    wnd.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
    EXPECT_GT(static_cast<NotingPanel*>(panel)->draws, before);
  }
}

TEST_F(L1Componse, OtherModesHoldNoPanelAndShowTheBackground) {
  // The values lie on both sides of the valid range 1 to 3, with a negative one for good measure.
  for (int mode : {0, 4, -1}) {
    SCOPED_TRACE(mode);
    NotingComponse wnd(&holder, &link, mode);
    Place(wnd, 200, 120);
    EXPECT_EQ(wnd.GetPanel(), nullptr);
    EXPECT_EQ(wnd.made, 0);
    // The chart's calls find no panel: nothing is asked or subscribed.
    request.Clear();
    FakeCollector collector;
    wnd.OnStockChanged(TRUE);
    wnd.SubscribeData(&collector, 3);
    wnd.OnChartCursorChanged();
    wnd.RedrawNow(0);
    // The packet is for the very stock the holder has, so the trade list staying empty below means
    // that no panel took the data, not that the code failed to match.
    auto push = PacketFor(DATAKIND_TRADE, std::vector<trade_t>{Snapshot(1, 10.5f, 1000)}, "SHHQ600000");
    wnd.OnData(DATAKIND_TRADE, AsPacket(push));
    EXPECT_TRUE(request.requests.empty());
    EXPECT_TRUE(collector.stocks.empty());
    EXPECT_EQ(holder.stock.GetTrade().GetSize(), 0);
    const QImage picture = wp::ui::GrabWindow(wnd.m_hWnd);
    ASSERT_EQ(picture.size(), QSize(200, 120));
    EXPECT_TRUE(Blank(picture, QRect(0, 0, 200, 120), kBackground)) << "all in the background colour";
    EXPECT_EQ(picture.pixelColor(100, 60), Q(kBackground));
  }
}

TEST_F(L1Componse, TheChartsCallsReachThePanelWithTheirArguments) {
  NotingComponse wnd(&holder, &link, 2);
  Place(wnd);
  auto* panel = static_cast<NotingPanel*>(wnd.GetPanel());
  ASSERT_NE(panel, nullptr);
  // Creating and placing the window may already have reached the panel; the log starts empty here
  // so that it can be compared as a whole.
  wnd.log.clear();

  FakeCollector collector;
  auto push = PacketFor(DATAKIND_TRADE, std::vector<trade_t>{Snapshot(1, 10.5f, 1000)}, "SHHQ600000");
  const int drawsBefore = panel->draws;
  // The hint 7 and the cookie 5 differ, so a mixed-up or fixed argument would show in the log.
  wnd.RedrawNow(7);
  wnd.SubscribeData(&collector, 5);
  wnd.OnData(DATAKIND_TRADE, AsPacket(push));
  view.locked = 12;
  wnd.OnChartCursorChanged();
  wnd.OnStockChanged(TRUE);
  wnd.OnStockChanged(FALSE);
  EXPECT_EQ(wnd.log, (std::vector<std::string>{"redraw7", "subscribe5", "data12", "cursor", "stock+", "stock"}));
  EXPECT_EQ(panel->lastCollector, &collector);
  EXPECT_EQ(panel->lastPacket, AsPacket(push));
  // Nothing is pumped after drawsBefore is taken, so a repaint that was merely queued would not be
  // counted; the one extra draw has to come from within RedrawNow.
  EXPECT_EQ(panel->draws, drawsBefore + 1) << "RedrawNow paints the panel at once";
}

TEST_F(L1Componse, ThePanelSubscribesAsksAndTakesItsRepliesThroughTheComposite) {
  // The plain composite with its real panel is used here, held by a pointer so that the test can
  // destroy it midway and look at what that cancels.
  auto wnd = std::make_unique<CL1ComponseWnd>(&holder, &link, 1);
  Place(*wnd);
  FakeCollector collector;
  wnd->SubscribeData(&collector, 5);
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> feeds;
  for (const FakeCollector::Stock& s : collector.stocks) feeds.emplace_back(s.stkId, s.kind, s.subKey);
  // The list is compared in order: three feeds of the one stock, the last of them, 12, being the
  // trade kind.
  EXPECT_EQ(feeds, (std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>{
                       {kBankShare, 7, 0}, {kBankShare, 8, 0}, {kBankShare, 12, 0}}));

  request.Clear();
  wnd->OnStockChanged(FALSE);
  // The rest of the test relies on this order: request 0 is for the minutes and request 1 for the
  // snapshots. The assertion stops the test before either is indexed in a shorter list.
  ASSERT_EQ(request.requests.size(), 2u);
  EXPECT_EQ(std::tie(request.requests[0].kind, request.requests[0].count), std::make_tuple(int(DATAKIND_MINUTE), 0));
  EXPECT_EQ(std::tie(request.requests[1].kind, request.requests[1].count), std::make_tuple(int(DATAKIND_TRADE), 60));
  EXPECT_EQ(request.requests[1].code, "SHHQ600000");
  wnd->OnStockChanged(FALSE);
  EXPECT_EQ(request.requests.size(), 2u) << "the same stock asks nothing";

  // The reply to the panel's pending snapshot request reaches the stock.
  const unsigned snapshots = unsigned(request.requests[1].id);
  // The reply carries the id of the panel's own request, which is how it can be told from a push;
  // once taken, the id leaves the pending set.
  auto reply = PacketFor(DATAKIND_TRADE, std::vector<trade_t>{Snapshot(1, 10.5f, 1000)}, "SHHQ600000", snapshots);
  wnd->OnData(DATAKIND_TRADE, AsPacket(reply));
  EXPECT_EQ(holder.stock.GetTrade().GetSize(), 1);
  EXPECT_FALSE(wnd->GetPanel()->Pending().Contains(snapshots));

  // The composite takes its panel with it; the panel's pending minute
  // request is cancelled then.
  const unsigned minutes = unsigned(request.requests[0].id);
  // Without this check an empty list of cancellations could not be told from a request that was
  // already settled. The id is copied out first because Clear below empties the list it came from.
  ASSERT_TRUE(wnd->GetPanel()->Pending().Contains(minutes));
  request.Clear();
  wnd.reset();
  // Only the minute request is cancelled: the snapshot request was answered above and is no longer
  // pending.
  EXPECT_EQ(request.cancelled, std::vector<unsigned>{minutes});
}

TEST_F(L1Componse, ADoubleClickTogglesTheMaximisedPanel) {
  CL1ComponseWnd wnd(&holder, &link, 3);
  Place(wnd);
  CIndexBuySellWnd* panel = wnd.GetPanel();
  ASSERT_NE(panel, nullptr);
  const auto full = Tuple(RECT{0, 0, 300, 400});
  EXPECT_EQ(wnd.GetMaximizedChild(), nullptr);

  // The message goes to the panel, while the state checked is the composite's, so this covers the
  // way from the one to the other as well.
  panel->SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(20, 20));
  Pump();
  EXPECT_EQ(wnd.GetMaximizedChild(), panel);
  EXPECT_EQ(Tuple(RectInParent(panel)), full) << "maximised, it still fills the client";
  EXPECT_TRUE(panel->IsWindowVisible());

  // A message without a panel changes nothing.
  wnd.SendMessage(DBClickWindowMessage(), 0, 0);
  EXPECT_EQ(wnd.GetMaximizedChild(), panel);

  panel->SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(20, 20));
  Pump();
  EXPECT_EQ(wnd.GetMaximizedChild(), nullptr);
  EXPECT_EQ(Tuple(RectInParent(panel)), full);
  // The empty message is tried in both states, with a panel maximised above and with none here,
  // since a toggle could go wrong in either.
  wnd.SendMessage(DBClickWindowMessage(), 0, 0);
  EXPECT_EQ(wnd.GetMaximizedChild(), nullptr);

  // Another panel named in the message takes the place, and gives it up
  // named again; the own panel keeps the client all the while.
  CIndexBuySellWnd other(&holder, 1);
  // A WPARAM carries no type, so the pointer is cast to the base class explicitly before it
  // becomes a number. The other panel never gets a window of its own; only its address matters
  // here.
  wnd.SendMessage(DBClickWindowMessage(), WPARAM(static_cast<CBaseWnd*>(&other)), 0);
  EXPECT_EQ(wnd.GetMaximizedChild(), &other);
  EXPECT_EQ(Tuple(RectInParent(panel)), full);
  // This also takes the address of the local panel out of the composite before that panel goes out
  // of scope.
  wnd.SendMessage(DBClickWindowMessage(), WPARAM(static_cast<CBaseWnd*>(panel)), 0);
  EXPECT_EQ(wnd.GetMaximizedChild(), panel) << "a different panel replaces it";
  wnd.SendMessage(DBClickWindowMessage(), WPARAM(static_cast<CBaseWnd*>(panel)), 0);
  EXPECT_EQ(wnd.GetMaximizedChild(), nullptr);
}

}  // namespace

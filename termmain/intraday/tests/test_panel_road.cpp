// The quote panels on the road of the data, against the loopback sign
// centre and quote server: the host loads the real libraries and signs on,
// a view window hands every packet to the panel, and a 100 ms round
// collects the panel's subscriptions as the main frame does. Each panel
// sends its requests, is filled by the replies, leaves exactly its feeds
// in the collector and is repainted by the pushes; a reply cut into parts
// arrives whole; the corner page shows the sheet of the stock's kind.
#include <gtest/gtest.h>

#include <QTimer>
#include <functional>
#include <memory>
#include <set>

#include "best_queue_wnd.h"
#include "fenbi_wnd.h"
#include "host_object.h"
#include "index_buy_sell_wnd.h"
#include "loopback_peers.h"
#include "order_wnd.h"
#include "panel_feeds.h"
#include "quote_board_wnd.h"
#include "quote_fixture.h"
#include "recording_request.h"
#include "signed_on_road.h"
#include "rline_corner_page.h"
#include "store_fixture.h"
#include "subscription_collector.h"
#include "tab_wnd.h"
#include "terminal_globals.h"
#include "user_folders.h"

using namespace quotetest;

namespace {

// The view the panels live in: it hears every packet and hands it on.
using ViewWindow = PacketListener;

// Sets up the signed-on connection with a view window that hears the packets, a parent window for
// the panels and the collecting timer. Tests point view->target at their panel for replies and
// pushes, and put its SubscribeData into subscribers for the timer.
class PanelRoad : public SignedOnRoad {
 protected:
  void TearDown() override {
    StopRoad();
    WorkFolderTest::TearDown();
  }
  void StartRoad(const std::vector<std::string>& serverOptions = {}) {
    // A fatal assertion leaves only the function it stands in. The wrapper keeps the rest from
    // running without a connection, and callers wrap StartRoad for the same reason.
    ASSERT_NO_FATAL_FAILURE(SignOnRoad(serverOptions));
    view = std::make_unique<ViewWindow>();
    const int all[] = {0};
    real->RegisterReceiver(view->GetSafeHwnd(), all, 1);
    top = std::make_unique<TopWindow>(800, 700);
  }
  void StopRoad() {
    // The timer stops first, because its callback runs the subscribers. The view is unregistered
    // while its window handle still exists, and signing off comes after that, since unregistering
    // needs real.
    round.stop();
    subscribers.clear();
    // When signing on failed, TearDown still comes through here without a view.
    if (view && real) {
      const int all[] = {0};
      real->UnregisterReceiver(view->GetSafeHwnd(), all, 1);
    }
    view.reset();
    top.reset();
    SignOffRoad();
  }
  // The frame's 100 ms round over the given subscribers.
  void StartRound() {
    // Drops the connection of an earlier StartRound; otherwise each tick would collect once for
    // every start so far.
    QObject::disconnect(&round, nullptr, nullptr, nullptr);
    QObject::connect(&round, &QTimer::timeout, [this] {
      // Each round names the whole set again between Begin and Commit, so a subscriber has to
      // repeat its feeds every time it is called.
      collector->Begin();
      for (auto& s : subscribers) s(collector, 0);
      host->CollectPluginSubscriptions(collector);
      collector->Commit();
    });
    round.start(100);
  }
  // Needs the stock container filled, so StartRoad comes first. The share is returned as a copy;
  // when none is found the test is marked failed and goes on with an empty CStockInfo.
  CStockInfo FirstShanghaiShare() {
    for (int i = 0; i < AfxGetStockContainer().GetSize(); ++i)
      if (AfxGetStockContainer().ElementAt(i).GetType() == CStockInfo::typeshA)
        return AfxGetStockContainer().ElementAt(i);
    ADD_FAILURE() << "no Shanghai A share";
    return CStockInfo();
  }
  CStockInfo ByCode(const char* marketCode) {
    CStockInfo info;
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(AfxGetStockContainer().GetStockInfoByMarketStkCode(marketCode, &info)) << marketCode;
    return info;
  }
  // Finds the first packet with the request's id; null means that it has not come yet. The result
  // points into view->seen, so look it up again after pumping instead of keeping it.
  const ViewWindow::Seen* SeenReply(uint32_t requestId) const {
    for (const ViewWindow::Seen& s : view->seen)
      if (s.requestId == requestId) return &s;
    return nullptr;
  }
  // What one panel does on the road: its requests, what the replies leave
  // in its stock, its feeds in the collector, and what the pushes bring.
  struct Expected {
    std::vector<std::pair<int, int>> requests;  // kind, count
    // Compared as a whole with what the collector holds for the stock, so one feed too many fails
    // just like a missing one.
    Feeds feeds;
    std::function<bool(CStock&)> filled, pushed;
  };
  // Takes a panel through four steps in a fixed order: its requests are checked, the replies fill
  // the stock, the timer collects its feeds, and a push has to change the data and repaint. The
  // holder must already have its stock and the panel its window.
  template <class P>
  void Drive(TestHolder& holder, Counted<P>& panel, const Expected& e) {
    view->target = [&](int kind, RcvDataPacket* p) { panel.OnData(kind, p); };
    recorder->Clear();
    panel.OnStockChanged(FALSE);
    // Fatal on purpose: the loop below indexes both lists by the expected size.
    ASSERT_EQ(recorder->requests.size(), e.requests.size());
    for (size_t i = 0; i < e.requests.size(); ++i) {
      EXPECT_EQ(recorder->requests[i].kind, e.requests[i].first);
      EXPECT_EQ(recorder->requests[i].count, e.requests[i].second);
      EXPECT_EQ(recorder->requests[i].code, holder.stock.GetStockMarketCode());
      EXPECT_GT(recorder->requests[i].id, 0) << "the service sent it";
    }
    // A panel class without a Pending method counts as having nothing outstanding, so the same
    // template compiles for it and the wait rests on filled alone.
    auto pending = [&]() -> size_t {
      if constexpr (requires { panel.Pending(); })
        return panel.Pending().Count();
      else
        return 0;
    };
    // Both conditions are needed: the pending set could also empty without data arriving, and data
    // could be there while another request is still open.
    ASSERT_TRUE(RunUntil([&] { return pending() == 0 && e.filled(holder.stock); }, 15000)) << "pending " << pending();
    // The panel subscribes only now, after filled has been judged, so its own feeds cannot stand
    // in for a missing reply.
    subscribers = {[&](ISubscriptionCollector* c, int cookie) { panel.SubscribeData(c, cookie); }};
    StartRound();
    ASSERT_TRUE(RunUntil([&] { return Collected(holder.stock.GetStkID()) == e.feeds; }, 15000));
    // Works off repaints already queued before the count is taken, so that a later draw is not one
    // left over from the replies.
    Pump();
    const int before = panel.draws;
    EXPECT_TRUE(RunUntil([&] { return e.pushed(holder.stock) && panel.draws > before; }, 15000))
        << "no push repainted it";
    // The subscriber and the target hold references to the caller's panel. They are dropped here
    // because the panel goes out of scope while the view lives on for the next one.
    round.stop();
    subscribers.clear();
    view->target = nullptr;
  }
  template <class P>
  void Place(P& panel, int width, int height) {
    ASSERT_TRUE(panel.CreateChild(RECT{0, 0, width, height}, &top->wnd, NextPanelId(), TRUE));
    Pump();
  }

  std::unique_ptr<ViewWindow> view;
  std::unique_ptr<TopWindow> top;
  QTimer round;
  std::vector<std::function<void(ISubscriptionCollector*, int)>> subscribers;
};

TEST_F(PanelRoad, EachPanelIsFilledByItsRepliesAndRepaintedByItsPushes) {
  ASSERT_NO_FATAL_FAILURE(StartRoad());
  const CStockInfo share = FirstShanghaiShare();
  // For panels that send no request: there is no reply to wait for, and only the push is checked.
  auto always = [](CStock&) { return true; };
  auto quoted = [](CStock& s) { return s.GetStockInfo().m_fClose > 0; };
  {
    SCOPED_TRACE("CFenbiWnd");
    TestHolder holder;
    holder.stock.SetStockInfo(&share);
    Counted<CFenbiWnd> panel(&holder);
    Place(panel, 300, 600);
    // One request of kind 12 for 60 records. The server may hold fewer, so any size from 1 to 60
    // counts as filled.
    Drive(holder, panel,
          {{{12, 60}},
           {{7, 0}, {12, 0}},
           [](CStock& s) { return s.GetTrade().GetSize() > 0 && s.GetTrade().GetSize() <= 60; },
           quoted});
  }
  {
    SCOPED_TRACE("CItemizedOrderWnd");
    TestHolder holder;
    holder.stock.SetStockInfo(&share);
    Counted<CItemizedOrderWnd> panel(&holder);
    Place(panel, 400, 400);
    // filled stores the size at its last poll, and pushed then asks for more than that. Records
    // from the reply alone can therefore not pass as a push.
    int held = 0;
    Drive(holder, panel,
          {{{14, 100}},
           {{14, 3}},
           [&](CStock& s) {
             held = s.GetBSDetail().GetSize();
             return held > 0 && held <= 100;
           },
           [&](CStock& s) { return s.GetBSDetail().GetSize() > held; }});
  }
  {
    SCOPED_TRACE("CIndexBuySellWnd");
    TestHolder holder;
    holder.stock.SetStockInfo(&share);
    Counted<CIndexBuySellWnd> panel(&holder, 2);
    Place(panel, 300, 600);
    // Two requests go out, in this order, and their replies fill different lists, so both the
    // minutes and the trades must be there.
    Drive(holder, panel,
          {{{8, 0}, {12, 60}},
           {{7, 0}, {8, 0}, {12, 0}},
           [](CStock& s) { return s.GetMinute().GetSize() > 0 && s.GetTrade().GetSize() > 0; },
           quoted});
  }
  {
    SCOPED_TRACE("CBestQueueWnd");
    TestHolder holder;
    holder.stock.SetStockInfo(&share);
    Counted<CBestQueueWnd> panel(&holder);
    Place(panel, 500, 300);
    // The two feeds share kind 15 and differ in the second number. The push counts only when both
    // the buy and the sell queue carry a time.
    Drive(holder, panel, {{}, {{15, 1}, {15, 2}}, always, [](CStock& s) {
                            return s.GetTop50BS().GetBuy().m_time > 0 && s.GetTop50BS().GetSell().m_time > 0;
                          }});
  }
  {
    SCOPED_TRACE("CQuoteBoardWnd");
    TestHolder holder;
    holder.stock.SetStockInfo(&share);
    Counted<CQuoteBoardWnd> panel(&holder);
    Place(panel, 380, 120);
    Drive(holder, panel, {{}, {{7, 0}}, always, quoted});
  }
}

TEST_F(PanelRoad, ASecondChangeCancelsThePendingRequest) {
  ASSERT_NO_FATAL_FAILURE(StartRoad());
  const CStockInfo share = FirstShanghaiShare();
  TestHolder holder;
  holder.stock.SetStockInfo(&share);
  CFenbiWnd panel(&holder);
  Place(panel, 300, 600);
  view->target = [&](int kind, RcvDataPacket* p) { panel.OnData(kind, p); };
  panel.OnStockChanged(FALSE);
  panel.OnStockChanged(TRUE);
  ASSERT_EQ(recorder->requests.size(), 2u);
  // Two changes in a row without pumping between them, so the first reply cannot have been handled
  // yet. The first id must be cancelled and forgotten, the second still awaited.
  const unsigned first = unsigned(recorder->requests[0].id), second = unsigned(recorder->requests[1].id);
  EXPECT_EQ(recorder->cancelled, std::vector<unsigned>{first});
  EXPECT_FALSE(panel.Pending().Contains(first));
  EXPECT_TRUE(panel.Pending().Contains(second));
  ASSERT_TRUE(RunUntil([&] { return SeenReply(second) != nullptr; }, 15000));
  EXPECT_EQ(panel.Pending().Count(), 0u);
  EXPECT_GT(holder.stock.GetTrade().GetSize(), 0);
  // The panel going cancels nothing more: nothing is pending.
  recorder->Clear();
  // The target refers to the local panel, which is gone before TearDown stops the view.
  view->target = nullptr;
}

TEST_F(PanelRoad, AReplyCutIntoPartsArrivesWholeInOnePacket) {
  ASSERT_NO_FATAL_FAILURE(StartRoad({"--part-records", "10"}));
  const CStockInfo share = FirstShanghaiShare();
  TestHolder holder;
  holder.stock.SetStockInfo(&share);
  CItemizedOrderWnd ticks(&holder);
  CFenbiWnd snapshots(&holder);
  Place(ticks, 400, 300);
  Place(snapshots, 300, 600);
  // Both panels are handed every packet, so each has to pick out its own reply and leave the
  // other's alone.
  view->target = [&](int kind, RcvDataPacket* p) {
    ticks.OnData(kind, p);
    snapshots.OnData(kind, p);
  };
  ticks.OnStockChanged(FALSE);
  snapshots.OnStockChanged(FALSE);
  ASSERT_EQ(recorder->requests.size(), 2u);
  for (const RecordingRequest::History& r : recorder->requests) {
    SCOPED_TRACE(r.kind);
    ASSERT_TRUE(RunUntil([&] { return SeenReply(unsigned(r.id)) != nullptr; }, 15000));
    // Gives further packets with the same id time to arrive; without it a reply delivered in
    // pieces could still be counted as one.
    Pump();
    int packets = 0;
    for (const ViewWindow::Seen& s : view->seen) packets += s.requestId == unsigned(r.id);
    EXPECT_EQ(packets, 1);
    // The server was told to put 10 records into a part, so more than 10 in a single packet shows
    // that parts were joined.
    EXPECT_GT(SeenReply(unsigned(r.id))->count, 10u) << "more records than one part holds";
    EXPECT_LE(SeenReply(unsigned(r.id))->count, unsigned(r.count));
  }
  EXPECT_EQ(ticks.Pending().Count(), 0u);
  EXPECT_EQ(snapshots.Pending().Count(), 0u);
  EXPECT_GT(holder.stock.GetBSDetail().GetSize(), 10);
  EXPECT_GT(holder.stock.GetTrade().GetSize(), 10);
  view->target = nullptr;
}

CString CurrentCaption(CTabSheet* sheet) {
  CString caption;
  sheet->GetCurPageName(caption);
  return caption;
}

TEST_F(PanelRoad, TheCornerPageShowsTheSheetOfTheStocksKind) {
  ASSERT_NO_FATAL_FAILURE(StartRoad());
  TestHolder holder;
  const CStockInfo share = FirstShanghaiShare(), index = ByCode("SHHQ000001");
  holder.stock.SetStockInfo(&share);
  CRlineCornerPage page(&holder);
  ASSERT_TRUE(CreateChildWnd(&page, RECT{0, 0, 1, 1}, &top->wnd, 2));
  page.MoveWindow(0, 0, 400, 650);
  // The page reads the stock from the holder, so this call has to follow each SetStockInfo;
  // changing the holder alone is not relied on to switch the sheet.
  page.ShowSheetForStock();
  Pump();
  // A Shanghai share: the market offers level 2.
  EXPECT_TRUE(page.IsLevel2Stock());
  EXPECT_TRUE(page.Level2Sheet()->IsWindowVisible());
  EXPECT_FALSE(page.BasicPlate()->IsWindowVisible());
  EXPECT_EQ(CurrentCaption(page.Level2Sheet()), CString("资金"));
  ASSERT_TRUE(page.SelectPage(1));  // 逐笔
  // Only the page shown subscribes: the quote board and the trade list.
  view->target = [&](int kind, RcvDataPacket* p) { page.OnData(kind, p); };
  subscribers = {[&](ISubscriptionCollector* c, int cookie) { page.SubscribeData(c, cookie); }};
  StartRound();
  EXPECT_TRUE(RunUntil([&] { return Collected(share.GetStkID()) == Feeds{{7, 0}, {14, 3}}; }, 15000));
  EXPECT_TRUE(RunUntil([&] { return holder.stock.GetBSDetail().GetSize() > 0; }, 15000)) << "the trades came";
  uint8_t saved[8] = {};
  // The state keeps a code for the page and not its position: the page selected as 1 is stored as
  // 2. These bytes are loaded into another page at the end.
  ASSERT_EQ(page.SaveState(saved, sizeof saved), 5);
  EXPECT_EQ(saved[3], 2) << "逐笔";

  // The index: its own sheet; the level-2 sheet keeps its page.
  holder.stock.SetStockInfo(&index);
  page.ShowSheetForStock();
  Pump();
  EXPECT_TRUE(page.IndexSheet()->IsWindowVisible());
  EXPECT_FALSE(page.Level2Sheet()->IsWindowVisible());
  // The timer is still running with the same subscriber; the page now answers with the feeds of
  // its index sheet.
  EXPECT_TRUE(RunUntil([&] { return Collected(index.GetStkID()) == Feeds{{7, 0}, {8, 0}, {12, 0}}; }, 15000));
  holder.stock.SetStockInfo(&share);
  page.ShowSheetForStock();
  EXPECT_EQ(CurrentCaption(page.Level2Sheet()), CString("逐笔"));
  // Collecting and packets end before the window is destroyed, and that happens before StopRoad
  // frees top, its parent.
  round.stop();
  view->target = nullptr;
  subscribers.clear();
  page.DestroyWindow();

  // A server without level 2: the basic sheet, which has no 逐笔.
  StopRoad();
  // The containers outlive the connection, so they are emptied; otherwise the share found next
  // could be one loaded from the first server.
  ResetContainers();
  ASSERT_NO_FATAL_FAILURE(StartRoad({"--datasets", kWithoutLevel2}));
  const CStockInfo basic = FirstShanghaiShare();
  holder.stock.SetStockInfo(&basic);
  CRlineCornerPage other(&holder);
  ASSERT_TRUE(CreateChildWnd(&other, RECT{0, 0, 400, 650}, &top->wnd, 2));
  other.ShowSheetForStock();
  Pump();
  EXPECT_FALSE(other.IsLevel2Stock());
  EXPECT_TRUE(other.BasicPlate()->IsWindowVisible());
  EXPECT_FALSE(other.Level2Sheet()->IsWindowVisible());
  // A saved code without a page on this sheet is no error: loading succeeds and the sheet stays on
  // a page it has.
  EXPECT_TRUE(other.LoadState(saved, 5, TRUE));
  EXPECT_EQ(CurrentCaption(other.BasicSheet()), CString("金")) << "code 2 is no page of the basic sheet";
  other.DestroyWindow();
}

}  // namespace

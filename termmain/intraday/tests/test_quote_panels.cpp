// The quote panels over a host without the network: the push feeds each one
// gives the collector, the requests a stock change sends and cancels, the
// replies and pushes each one takes, what repaints after them, and what the
// tick list, the order queues, the quote board and the name line show.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <tuple>

#include "best_queue_wnd.h"
#include "fake_collector.h"
#include "fenbi_wnd.h"
#include "index_buy_sell_wnd.h"
#include "order_wnd.h"
#include "panel_host_fixture.h"
#include "quote_board_wnd.h"
#include "quote_text.h"
#include "sp_time.h"

using namespace quotetest;
using namespace quotetest::colour;

namespace {

using Feeds = std::vector<std::pair<uint32_t, uint32_t>>;
// One row of the table that the feed and request tests loop over. A new panel kind is covered by
// both once it has a row here. Both lists are compared in order, so a panel that subscribes or
// asks for the same things in another order fails.
struct PanelKind {
  const char* name;
  std::function<CStockWnd*(IStockHolder*)> make;
  Feeds feeds;
  std::vector<std::pair<int, int>> requests;  // kind, count
};

// Built on the first call and shared by the tests. `make` returns a bare pointer the caller owns;
// the tests put it into a unique_ptr at once. An empty list is an expectation too: CNameCodeWnd
// must subscribe nothing and ask for nothing.
const std::vector<PanelKind>& Kinds() {
  static const std::vector<PanelKind> kinds = {
      {"CBestQueueWnd", [](IStockHolder* h) { return new CBestQueueWnd(h); }, {{15, 1}, {15, 2}}, {}},
      {"CFenbiWnd", [](IStockHolder* h) { return new CFenbiWnd(h); }, {{7, 0}, {12, 0}}, {{12, 60}}},
      {"CItemizedOrderWnd", [](IStockHolder* h) { return new CItemizedOrderWnd(h); }, {{14, 3}}, {{14, 100}}},
      {"CIndexBuySellWnd",
       [](IStockHolder* h) { return new CIndexBuySellWnd(h, 1); },
       {{7, 0}, {8, 0}, {12, 0}},
       {{8, 0}, {12, 60}}},
      {"CQuoteBoardWnd", [](IStockHolder* h) { return new CQuoteBoardWnd(h); }, {{7, 0}}, {}},
      {"CNameCodeWnd", [](IStockHolder* h) { return new CNameCodeWnd(h); }, {}, {}},
      {"COrderWnd", [](IStockHolder* h) { return new COrderWnd(h); }, {}, {}},
  };
  return kinds;
}

// A tick-by-tick record on 15 March 2024 with its other fields zero. No stock is set here: tests
// that send it as a packet name the stock in PacketFor, the others insert it straight into the
// held stock.
bsdetail_t Detail(uint32_t seq, int hour, int minute, int second, float price, float volume, uint8_t direction) {
  bsdetail_t d{};
  d.m_nSeq = seq;
  d.m_time = int32_t(CSPTime(2024, 3, 15, hour, minute, second).GetTime());
  d.m_fPrice = price;
  d.m_fVolume = volume;
  d.m_nDirection = direction;
  return d;
}

// Fixture for panels that live as real child windows of `top`. The tests call the panel's handlers
// directly, read what it asked for from `request`, and check the painting by draw counts or a
// grabbed picture.
class Panels : public PanelHostTest {
 protected:
  // The previous close of 10.00 is a precondition of the colour checks below: a price of 10.20 is
  // expected in kUp, 10.00 in kSame and 9.80 in kDown. If the static data changes, this assertion
  // fails first and explains the rest.
  void SetUp() override {
    PanelHostTest::SetUp();
    TestScheme::Install(kBack);  // after the profile's defaults
    Hold(holder, kBankShare);
    ASSERT_FLOAT_EQ(holder.stock.GetStockInfo().m_fLast, 10.0f) << "the previous close of the static data";
  }
  // Creates the panel as a child of `top` and pumps, so the paint caused by creation is done
  // before the test goes on. The ASSERT leaves only this function: after a failed creation the
  // calling test still runs on.
  template <class P>
  void Place(P& panel, int width, int height, int x = 0, int y = 0) {
    ASSERT_TRUE(panel.CreateChild(RECT{x, y, x + width, y + height}, &top.wnd, NextPanelId(), TRUE));
    Pump();
  }

  // Members are destroyed in reverse order, `top` first and `holder` after it. Panels local to a
  // test are gone before either, so the holder they point to outlives them.
  TestScheme scheme;
  TestHolder holder;
  // The placements below must fit in here: the four panels of the repaint test reach x = 800 (500
  // + 300), the wide tick list reaches y = 620 (320 + 300).
  TopWindow top{800, 700};
};

// A fresh FakeCollector per panel records the subscriptions, so nothing from the panel before it
// can leak into the comparison. No window is created: SubscribeData has to work on a panel that
// was only constructed.
TEST_F(Panels, EachPanelGivesTheCollectorExactlyItsFeeds) {
  for (const PanelKind& k : Kinds()) {
    SCOPED_TRACE(k.name);
    std::unique_ptr<CStockWnd> panel(k.make(&holder));
    FakeCollector collector;
    panel->SubscribeData(&collector, 5);
    Feeds got;
    for (const FakeCollector::Stock& s : collector.stocks) {
      EXPECT_EQ(s.stkId, kBankShare);
      got.push_back({s.kind, s.subKey});
    }
    // Compares whole vectors, so a missing, extra, doubled or reordered feed fails.
    EXPECT_EQ(got, k.feeds);
    panel->SubscribeData(nullptr, 5);  // no collector: nothing, no fault
  }
  // A stock the receiver does not hold subscribes nothing.
  CStockInfo unknown;
  // Neither this code nor the id 4242 is one the fixture has given the receiver. The stock looks
  // complete, with code and id set, so an empty collector shows that the panel asks the receiver
  // and doesn't rely on the id alone.
  unknown.SetMarketStkCode("SHHQ601999");
  unknown.SetStkID(4242);
  holder.stock.SetStockInfo(&unknown);
  for (const PanelKind& k : Kinds()) {
    std::unique_ptr<CStockWnd> panel(k.make(&holder));
    FakeCollector collector;
    panel->SubscribeData(&collector, 5);
    EXPECT_TRUE(collector.stocks.empty()) << k.name;
  }
}

// Follows one panel through its life: first stock, same stock, same stock with force, another
// stock, destruction. For CIndexBuySellWnd with its two requests the record goes to 2, stays at 2,
// grows to 4 with 2 cancelled, then after a Clear shows 2 new and 2 cancelled, and at the end 2
// more cancelled.
TEST_F(Panels, AStockChangeSendsThePanelsRequestsAndTheNextOneCancelsThem) {
  for (const PanelKind& k : Kinds()) {
    SCOPED_TRACE(k.name);
    // The round before ended on kOtherShare, so the bank share has to be put back for the next
    // panel.
    Hold(holder, kBankShare);
    std::unique_ptr<CStockWnd> panel(k.make(&holder));
    Place(*panel, 300, 400);
    // Drops whatever creating and showing the window may have asked for, so the counts below
    // belong to OnStockChanged alone.
    request.Clear();
    panel->OnStockChanged(FALSE);
    ASSERT_EQ(request.requests.size(), k.requests.size());
    std::vector<int> first;
    for (size_t i = 0; i < k.requests.size(); ++i) {
      const RecordingRequest::History& r = request.requests[i];
      EXPECT_EQ(std::tie(r.kind, r.count), std::tie(k.requests[i].first, k.requests[i].second));
      EXPECT_EQ(r.code, "SHHQ600000");
      EXPECT_EQ(std::tie(r.reserved, r.flag, r.cookie), std::make_tuple(0, 1, -1));
      first.push_back(r.id);
    }
    // The same stock again asks for nothing; with force it asks again.
    panel->OnStockChanged(FALSE);
    EXPECT_EQ(request.requests.size(), k.requests.size());
    EXPECT_TRUE(request.cancelled.empty());
    panel->OnStockChanged(TRUE);
    EXPECT_EQ(request.requests.size(), 2 * k.requests.size());
    // Multisets ignore the order of cancelling but not the number: an id cancelled twice or left
    // out makes them differ.
    EXPECT_EQ(std::multiset<unsigned>(first.begin(), first.end()),
              std::multiset<unsigned>(request.cancelled.begin(), request.cancelled.end()));
    // Another stock cancels what is pending and asks for its own.
    request.Clear();
    Hold(holder, kOtherShare);
    panel->OnStockChanged(FALSE);
    EXPECT_EQ(request.cancelled.size(), k.requests.size());
    ASSERT_EQ(request.requests.size(), k.requests.size());
    // Panels without requests have an empty vector here, and reading element 0 of it would be
    // undefined.
    if (!k.requests.empty()) {
      EXPECT_EQ(request.requests[0].code, "SHHQ600036");
    }
    // The panel going cancels the rest.
    request.Clear();
    // Destroys the panel while `request` and `holder` are still alive; the cancelling checked next
    // has to come from its destructor.
    panel.reset();
    EXPECT_EQ(request.cancelled.size(), k.requests.size());
  }
}

// The recorder keeps a failed request in its list too, hence two entries but only one pending id.
// A failed request must neither stop the one after it nor leave an id in the set that no reply
// will ever remove.
TEST_F(Panels, AFailedMinuteRequestLeavesTheSnapshotRequest) {
  CIndexBuySellWnd panel(&holder, 2);
  Place(panel, 300, 400);
  request.failingKinds = {int(DATAKIND_MINUTE)};
  panel.OnStockChanged(TRUE);
  ASSERT_EQ(request.requests.size(), 2u);
  EXPECT_EQ(request.requests[1].kind, int(DATAKIND_TRADE));
  EXPECT_EQ(panel.Pending().Count(), 1u);
  EXPECT_TRUE(panel.Pending().Contains(unsigned(request.requests[1].id)));
}

// The snapshot panels take a reply only with a pending id, and pushes only
// of quotes, minutes and snapshots.
template <class P>
void CheckSnapshotRule(P& panel, CStock& stock, RecordingRequest& request) {
  // Force makes the panel ask even if it already follows this stock, so there is a pending id to
  // work with.
  panel.OnStockChanged(TRUE);
  // The last request is the snapshot one for both callers: CFenbiWnd sends nothing else, and
  // CIndexBuySellWnd asks for minutes first.
  const unsigned pendingId = unsigned(request.requests.back().id);
  ASSERT_TRUE(panel.Pending().Contains(pendingId));
  // The fourth argument of PacketFor makes the packet a reply to that request. Packets built
  // without it, further down, stand for pushes.
  auto reply = PacketFor(DATAKIND_TRADE, std::vector<trade_t>{Snapshot(1, 10.5f, 1000)}, "SHHQ600000", pendingId);
  panel.OnData(DATAKIND_TRADE, AsPacket(reply));
  EXPECT_EQ(stock.GetTrade().GetSize(), 1);
  EXPECT_FALSE(panel.Pending().Contains(pendingId)) << "the reply leaves the set";
  // The same id again, and one that was never asked: not taken.
  auto again = PacketFor(DATAKIND_TRADE, std::vector<trade_t>{Snapshot(2, 10.5f, 2000)}, "SHHQ600000", pendingId);
  // This record has a new number, time-independent of the first, so wrongly taking it would show
  // as a size of 2 rather than vanish as a duplicate.
  panel.OnData(DATAKIND_TRADE, AsPacket(again));
  EXPECT_EQ(stock.GetTrade().GetSize(), 1);
  // A second change cancels the pending ids; a late reply with one is ignored.
  const size_t before = request.cancelled.size();
  panel.OnStockChanged(TRUE);
  // This id is pending only until the next line asks again, which makes it a request that was
  // sent, cancelled and then answered late.
  const unsigned stale = unsigned(request.requests.back().id);
  panel.OnStockChanged(TRUE);
  EXPECT_GT(request.cancelled.size(), before);
  EXPECT_NE(std::find(request.cancelled.begin(), request.cancelled.end(), stale), request.cancelled.end());
  auto late = PacketFor(DATAKIND_TRADE, std::vector<trade_t>{Snapshot(3, 10.5f, 3000)}, "SHHQ600000", stale);
  panel.OnData(DATAKIND_TRADE, AsPacket(late));
  EXPECT_EQ(stock.GetTrade().GetSize(), 1);
  // Pushes of snapshots are taken, of tick-by-tick trades not.
  auto push = PacketFor(DATAKIND_TRADE, std::vector<trade_t>{Snapshot(4, 10.6f, 4000)}, "SHHQ600000");
  panel.OnData(DATAKIND_TRADE, AsPacket(push));
  EXPECT_EQ(stock.GetTrade().GetSize(), 2);
  auto ticks = PacketFor(DATAKIND_TICKS, std::vector<bsdetail_t>{Detail(1, 10, 0, 5, 10.6f, 100, 2)}, "SHHQ600000");
  panel.OnData(DATAKIND_TICKS, AsPacket(ticks));
  // Tick-by-tick records would go to a list of their own, so that list is the one to check.
  EXPECT_EQ(stock.GetBSDetail().GetSize(), 0);
  // A null packet must simply be ignored; the test passes if the call returns.
  panel.OnData(DATAKIND_TRADE, nullptr);
}

TEST_F(Panels, SnapshotPanelsTakeRepliesOnlyForTheirPendingIds) {
  {
    CFenbiWnd fenbi(&holder);
    Place(fenbi, 300, 600);
    CheckSnapshotRule(fenbi, holder.stock, request);
  }
  // CheckSnapshotRule counts from an empty list. The first run left two trades in the shared
  // stock, the reply and the push, so without this the second would fail at its first count.
  holder.stock.GetTrade().RemoveAll();
  CIndexBuySellWnd buySell(&holder, 1);
  Place(buySell, 300, 600);
  CheckSnapshotRule(buySell, holder.stock, request);
}

// The counterpart of the snapshot rule: here the pending set only keeps track of what is open and
// doesn't decide whether records are taken.
TEST_F(Panels, TheTradeListTakesEveryTickReplyAndPush) {
  CItemizedOrderWnd panel(&holder);
  Place(panel, 300, 400);
  panel.OnStockChanged(TRUE);
  const unsigned id = unsigned(request.requests.back().id);
  auto reply = PacketFor(DATAKIND_TICKS, std::vector<bsdetail_t>{Detail(1, 10, 0, 1, 10.5f, 100, 2)}, "SHHQ600000", id);
  panel.OnData(DATAKIND_TICKS, AsPacket(reply));
  EXPECT_EQ(holder.stock.GetBSDetail().GetSize(), 1);
  EXPECT_EQ(panel.Pending().Count(), 0u);
  // An id it never asked for does not stop the records.
  auto other =
      PacketFor(DATAKIND_TICKS, std::vector<bsdetail_t>{Detail(2, 10, 0, 2, 10.5f, 100, 1)}, "SHHQ600000", 99999);
  panel.OnData(DATAKIND_TICKS, AsPacket(other));
  EXPECT_EQ(holder.stock.GetBSDetail().GetSize(), 2);
  // Snapshots are not its kind.
  auto trades = PacketFor(DATAKIND_TRADE, std::vector<trade_t>{Snapshot(1, 10.5f, 100)}, "SHHQ600000");
  panel.OnData(DATAKIND_TRADE, AsPacket(trades));
  EXPECT_EQ(holder.stock.GetTrade().GetSize(), 0);
}

// All four panels share one stock, but each packet is handed only to chosen panels. A panel that
// repaints without being handed anything would show up in the counts.
TEST_F(Panels, PushesRepaintOnlyThePanelThatTookThem) {
  Counted<CFenbiWnd> fenbi(&holder);
  Counted<CItemizedOrderWnd> ticks(&holder);
  Counted<CBestQueueWnd> queues(&holder);
  Counted<CQuoteBoardWnd> board(&holder);
  Place(fenbi, 250, 600, 0, 0);
  Place(ticks, 250, 300, 250, 0);
  Place(queues, 250, 300, 250, 300);
  Place(board, 300, 120, 500, 0);
  // Lets outstanding paints happen before zeroing the counters. Zeroing first would charge an
  // earlier step's paint to the next one.
  auto settle = [&] {
    Pump();
    fenbi.draws = ticks.draws = queues.draws = board.draws = 0;
  };
  // The order is snapshots, trade list, queues, board; the expected vectors below read in that
  // order.
  auto counts = [&] { return std::vector<int>{fenbi.draws, ticks.draws, queues.draws, board.draws}; };
  settle();

  auto snapshot = PacketFor(DATAKIND_TRADE, std::vector<trade_t>{Snapshot(1, 10.5f, 1000)}, "SHHQ600000");
  fenbi.OnData(DATAKIND_TRADE, AsPacket(snapshot));
  Pump();
  EXPECT_EQ(counts(), (std::vector<int>{1, 0, 0, 0}));

  // A snapshot of another stock merges nothing: no repaint. The trade list
  // repaints after every tick packet, merged or not.
  settle();
  auto foreign = PacketFor(DATAKIND_TRADE, std::vector<trade_t>{Snapshot(2, 10.5f, 1000, "SZHQ000002")}, "SZHQ000002");
  fenbi.OnData(DATAKIND_TRADE, AsPacket(foreign));
  auto foreignTicks =
      PacketFor(DATAKIND_TICKS, std::vector<bsdetail_t>{Detail(1, 10, 0, 1, 10.5f, 100, 2)}, "SZHQ000002");
  ticks.OnData(DATAKIND_TICKS, AsPacket(foreignTicks));
  Pump();
  EXPECT_EQ(counts(), (std::vector<int>{0, 1, 0, 0}));

  // The queues repaint for a queue push, not for a quote.
  settle();
  report_t quote = Report("SHHQ600000", int32_t(CSPTime(2024, 3, 15, 10, 0, 0).GetTime()), 10.5f);
  auto quotes = PacketFor(DATAKIND_REPORT, std::vector<report_t>{quote}, "SHHQ600000");
  queues.OnData(DATAKIND_REPORT, AsPacket(quotes));
  Pump();
  EXPECT_EQ(queues.draws, 0);
  // Only one side of the queues is filled; that is already enough for a repaint.
  top50bs_t half{};
  half.m_time = quote.m_time;
  half.m_nListed = 2;
  half.m_nSide = 1;
  half.m_fPrice = 10.5f;
  half.m_dwVolumes[0] = half.m_dwVolumes[1] = 500;
  auto queue = PacketFor(DATAKIND_ORDERQUEUE, std::vector<top50bs_t>{half}, "SHHQ600000");
  queues.OnData(DATAKIND_ORDERQUEUE, AsPacket(queue));
  // The quote that left the queues alone must repaint the board, so the same packet shows both
  // halves of the rule.
  board.OnData(DATAKIND_REPORT, AsPacket(quotes));
  Pump();
  EXPECT_EQ(counts(), (std::vector<int>{0, 0, 1, 1}));

  // A changed stock repaints the queues even without data.
  settle();
  Hold(holder, kOtherShare);
  queues.OnStockChanged(FALSE);
  Pump();
  EXPECT_EQ(counts(), (std::vector<int>{0, 0, 1, 0}));
}

// The canvas has a colour of its own, RGB(9, 9, 9), instead of the scheme's background. Even a
// plain background fill would therefore be noticed.
TEST_F(Panels, AnotherListKindDrawsNothing) {
  for (int kind : {0, 4}) {
    CIndexBuySellWnd panel(&holder, kind);
    Place(panel, 200, 300);
    Canvas c(200, 300, RGB(9, 9, 9));
    panel.Draw(&c.dc);
    EXPECT_TRUE(Blank(c.Image(), QRect(0, 0, 200, 300), RGB(9, 9, 9))) << kind;
  }
}

// ---- what the panels show ----

class TickList : public Panels {
 protected:
  // One column of 187 pixels: its time, price and volume edges.
  static constexpr int kT = int(0.3 * 187), kP = int(kT + 0.35 * 187), kV = int(kP + 0.35 * 187);
  static constexpr int kHeight = 300;
  // Top of a text row counted from the newest: 285 for row 0, 266 for row 1, 247 for row 2. It
  // leaves out the 4 pixels that a change of minute adds to the rows above it; tests with several
  // minutes subtract them themselves.
  static int RowY(int fromBottom) { return kHeight - 15 - 19 * fromBottom; }
  // The one-column list over the trades, oldest first.
  QImage Paint(const std::vector<bsdetail_t>& trades) {
    // Trades are added to the shared stock and not cleared first, so a second call in one test
    // would show both sets.
    for (const bsdetail_t& t : trades) holder.stock.GetBSDetail().InsertSort(t);
    panel = std::make_unique<COrderWnd>(&holder);
    Place(*panel, 187 + 15, kHeight);
    return wp::ui::GrabWindow(panel->m_hWnd);
  }
  // Held by the fixture so that the window outlives Paint. As a member of the derived class it is
  // destroyed before `holder` and `top`.
  std::unique_ptr<COrderWnd> panel;
};

// Volume and price are coloured independently: the volume by direction, the price against the
// previous close. The rows are mixed on purpose, as with 9.80, whose volume is in kUp while its
// price is in kDown. Volumes are shown in hands of 100 shares, so 700 becomes 7.
TEST_F(TickList, DirectionsShowTheirArrowInTheColourOfTheirSide) {
  // The newest stands at the bottom.
  const QImage picture = Paint(
      {Detail(1, 10, 0, 1, 10.20f, 700, 0), Detail(2, 10, 0, 2, 9.80f, 300, 1), Detail(3, 10, 0, 3, 10.00f, 500, 2)});
  struct Row {
    int fromBottom;
    const char* volume;
    COLORREF volumeColour, priceColour;
  } const rows[] = {
      // Direction 2 falls, direction 1 rises, any other has no arrow.
      {0, "5↓", kDown, kSame},
      {1, "3↑", kUp, kDown},
      {2, "7 -", kSame, kUp},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fromBottom);
    // With a column of 187 the edges come to kT = 56, kP = 121 and kV = 186. The cells start 2
    // pixels right of an edge to stay clear of the neighbouring text.
    const int y = RowY(r.fromBottom);
    EXPECT_TRUE(SameCell(
        picture, Reference(picture.size(), kBack, Face::SimSun14, TA_RIGHT | TA_TOP, kV, y, r.volume, r.volumeColour),
        QRect(kP + 2, y, kV - kP - 2, 14)));
    EXPECT_TRUE(InkIs(picture, QRect(kT + 2, y, kP - kT - 2, 14), kBack, r.priceColour));
  }
  // The newest row shows its minute in colour 24, the others their seconds.
  EXPECT_TRUE(InkIs(picture, QRect(2, RowY(0), kT - 2, 14), kBack, kValue));
  EXPECT_TRUE(SameCell(picture,
                       Reference(picture.size(), kBack, Face::SimSun14, TA_RIGHT | TA_TOP, kT, RowY(1), "02", kLabel),
                       QRect(2, RowY(1), kT - 2, 14)));
}

TEST_F(TickList, ANewMinuteGetsADottedLineAndFourPixels) {
  const QImage picture = Paint(
      {Detail(1, 10, 0, 1, 10.00f, 100, 2), Detail(2, 10, 0, 5, 10.00f, 100, 2), Detail(3, 10, 1, 0, 10.00f, 100, 2)});
  // The minute changes between the newest row and the one above it, so the upper two move up 4
  // pixels: 285, 262 and 243. The row at 262 is the newest of 10:00 and therefore shows the
  // minute, while the one at 243 shows only its second.
  const int newest = RowY(0), second = RowY(1) - 4, third = RowY(2) - 4;
  EXPECT_TRUE(SameCell(picture,
                       Reference(picture.size(), kBack, Face::SimSun14, TA_RIGHT | TA_TOP, kT, newest, "10:01", kValue),
                       QRect(1, newest, kT - 1, 14)));
  EXPECT_TRUE(SameCell(picture,
                       Reference(picture.size(), kBack, Face::SimSun14, TA_RIGHT | TA_TOP, kT, second, "10:00", kValue),
                       QRect(1, second, kT - 1, 14)));
  EXPECT_TRUE(SameCell(picture,
                       Reference(picture.size(), kBack, Face::SimSun14, TA_RIGHT | TA_TOP, kT, third, "01", kLabel),
                       QRect(1, third, kT - 1, 14)));
  // The dotted line 4 pixels above the row below it, 100 off the background.
  auto dots = [&](int y) {
    // Adds a bool per pixel, counting exact matches of the line's colour across the column.
    int n = 0;
    for (int x = 1; x < kV; ++x) n += picture.pixelColor(x, y) == Q(ShiftedColour(kBack, 100));
    return n;
  };
  // The line lies at y = 281. Being dotted it covers only part of the 185 pixels looked at, so the
  // test asks for a good number of them and not for all.
  EXPECT_GT(dots(newest - 4), 20);
  EXPECT_EQ(dots(second - 4), 0) << "no line inside a minute";
}

// Checks both sides of the width rule: 186 is one pixel short of a full column, 374 is exactly two
// of 187. The 15 pixels added to each width are not part of the columns.
TEST_F(TickList, A186PixelListHasOneColumnAnd374HaveTwo) {
  CBSDetail& details = holder.stock.GetBSDetail();
  // Sixty trades at 19 pixels a row are more than two columns of a 300 pixel window can hold, so
  // the left column has something to show. All fall in one minute, so no dotted line gets in the
  // way.
  for (uint32_t i = 0; i < 60; ++i) details.InsertSort(Detail(i + 1, 10, 0, int(i % 60), 10.0f, 100, 2));
  COrderWnd narrow(&holder), wide(&holder);
  Place(narrow, 186 + 15, kHeight, 0, 0);
  Place(wide, 374 + 15, kHeight, 0, 320);
  const QImage one = wp::ui::GrabWindow(narrow.m_hWnd), two = wp::ui::GrabWindow(wide.m_hWnd);
  const int middle = kHeight / 2;
  EXPECT_EQ(two.pixelColor(187, middle), Q(kFrame)) << "the second column's edge";
  // ASSERT stops at the first wrong pixel instead of reporting up to 183 failures.
  for (int x = 2; x < 185; ++x) ASSERT_NE(one.pixelColor(x, middle - 3), Q(kFrame)) << x;
  // The left column goes on with older trades.
  EXPECT_FALSE(Blank(two, QRect(2, RowY(0), 180, 14), kBack));
  // The strip's range is 0..0: the newest trade stays at the bottom right.
  EXPECT_EQ(wide.Strip().ScrollRecord().nMin, 0);
  EXPECT_EQ(wide.Strip().ScrollRecord().nMax, 0);
  EXPECT_EQ(wide.Strip().ScrollRecord().nPage, 10u);
}

// The grid has to stay visible on any background, so the pen moves away from it: black gives 40,
// white gives 255 - 40 = 215.
TEST_F(Panels, TheQueueGridIsFortyOffTheBackground) {
  for (COLORREF background : {RGB(0, 0, 0), RGB(255, 255, 255)}) {
    SCOPED_TRACE(background);
    TestScheme::Install(background);
    top50bs_t sell{};
    sell.m_time = int32_t(CSPTime(2024, 3, 15, 10, 0, 0).GetTime());
    sell.m_nListed = 3;
    sell.m_nSide = 2;
    sell.m_fPrice = 10.51f;
    sell.m_dwVolumes[0] = 12300;
    sell.m_dwVolumes[1] = 400;
    sell.m_dwVolumes[2] = 100;
    // The stock is shared by both rounds of the loop, so the queues of the first are removed
    // before the second fills them.
    holder.stock.GetTop50BS().Clear();
    holder.stock.GetTop50BS().SetData(sell);
    CBestQueueWnd panel(&holder);
    Place(panel, 505, 200);
    const QImage picture = wp::ui::GrabWindow(panel.m_hWnd);
    // 250 pixels for each side, with the sells on the left and the buys from x = 255.
    const int half = (505 - 5) / 2;
    const QColor pen = Q(CBestQueueWnd::GridPenColour(background));
    EXPECT_EQ(pen, background ? QColor(215, 215, 215) : QColor(40, 40, 40));
    int dots = 0;
    for (int x = 1; x < half - 16; ++x) dots += picture.pixelColor(x, 60) == pen;
    EXPECT_GT(dots, 40) << "the first grid line of the sell side";
    // The first order's size in the sell colour, in the first cell.
    const float column = float(half - 15) / float((half - 15) / 36);
    EXPECT_TRUE(InkIs(picture, QRect(int(column) - 30, 43, 28, 14), background, kDown));
    // The buy side holds no orders: zero counts, an empty grid.
    EXPECT_TRUE(SameCell(picture,
                         Reference(picture.size(), background, Face::SimSun13, TA_LEFT | TA_TOP, 505 - half - 1, 3,
                                   "委买队列 0笔 0手 0.00手/笔", kUp),
                         QRect(505 - half, 0, half, 18)));
    EXPECT_TRUE(Blank(picture, QRect(505 - half + 2, 43, 30, 14), background));
  }
}

// The held stock is changed directly, without a packet, and the board is repainted by hand after
// each change. What is tested is therefore the drawing alone.
TEST_F(Panels, TheQuoteBoardShowsTheLastTickInTheColourOfItsSide) {
  CStockInfo& info = holder.stock.GetStockInfo();
  info.m_fClose = 10.5f;
  info.m_fVolume = 0;
  info.m_fVolumeAverage = 2000;
  // With the reference unset, the ratio checked at the end is simply the volume over the average.
  info.m_fRefRatioVolume = CStockInfo::UnsetReference();
  CQuoteBoardWnd board(&holder);
  Place(board, 380, 120);
  const QRect lastHand(365 - 50, 12, 50, 14);
  // Nothing tells the board that the data changed, so it has to be invalidated and pumped before
  // the picture is taken.
  auto picture = [&] {
    board.Invalidate(TRUE);
    Pump();
    return wp::ui::GrabWindow(board.m_hWnd);
  };
  QImage p = picture();
  EXPECT_TRUE(
      SameCell(p, Reference(p.size(), kBack, Face::SimSun14, TA_RIGHT | TA_TOP, 365, 12, "---", kSame), lastHand));
  // No trades yet: 总笔 0 and no average price.
  EXPECT_TRUE(SameCell(p, Reference(p.size(), kBack, Face::SimSun14, TA_RIGHT | TA_TOP, 365, 52, "0", kSame),
                       QRect(365 - 50, 52, 50, 14)));
  EXPECT_TRUE(SameCell(p, Reference(p.size(), kBack, Face::SimSun14, TA_RIGHT | TA_TOP, 365, 92, "---", kSame),
                       QRect(365 - 50, 92, 50, 14)));
  struct Last {
    int second;
    uint8_t direction;
    COLORREF colour;
  } const lasts[] = {{11, 1, kDown}, {12, 2, kUp}, {13, 0, kSame}};
  // Number and second grow together, so each inserted tick becomes the last one and the board must
  // switch to it. The 1200 shares show as 12 hands. Direction 1 is in kDown and 2 in kUp here,
  // unlike in the tick list, so the two tables can't be swapped.
  for (auto [second, direction, colour] : lasts) {
    holder.stock.GetBSDetail().InsertSort(Detail(uint32_t(second), 10, 0, second, 10.5f, 1200, direction));
    p = picture();
    EXPECT_TRUE(
        SameCell(p, Reference(p.size(), kBack, Face::SimSun14, TA_RIGHT | TA_TOP, 365, 12, "12", colour), lastHand))
        << direction;
  }
  // 量比 unscaled: 3000 of an average 2000.
  info.m_fVolume = 3000;
  p = picture();
  EXPECT_TRUE(SameCell(p, Reference(p.size(), kBack, Face::SimSun14, TA_RIGHT | TA_TOP, 241, 72, "1.50", kSame),
                       QRect(241 - 50, 72, 50, 14)));
}

// Three cases in turn: a stock with a board, one without, and a host that has no board data at
// all. The second also shows that the name of the previous stock's board doesn't linger.
TEST_F(Panels, TheNameLineShowsTheBoardWhenTheHostKnowsIt) {
  CNameCodeWnd line(&holder);
  Place(line, 400, 25);
  // Compares the whole 400 by 25 line, so leftovers of a longer earlier text, such as the board in
  // brackets, would fail as well.
  auto shows = [&](const char* text) {
    Pump();
    const QImage p = wp::ui::GrabWindow(line.m_hWnd);
    return SameCell(p, Reference(p.size(), kBack, Face::Song18, TA_LEFT | TA_TOP, 12, 6, text, kTitle),
                    QRect(0, 0, 400, 25));
  };
  line.OnStockChanged(FALSE);
  EXPECT_EQ(line.GetBoardName(), CString("银行"));
  EXPECT_TRUE(shows("600000  浦发银行  [银行]"));
  Hold(holder, kOtherShare);
  line.OnStockChanged(FALSE);
  EXPECT_TRUE(line.GetBoardName().IsEmpty());
  EXPECT_TRUE(shows("600036  招商股份"));
  // Without board data the line still follows the stock.
  SetHost(nullptr);
  ASSERT_EQ(GetBoardData(), nullptr);
  Hold(holder, kBankShare);
  line.OnStockChanged(FALSE);
  EXPECT_TRUE(shows("600000  浦发银行"));
  // The fixture's own host serves again before `line` is destroyed at the end of the test.
  SetHost(host.get());
}

}  // namespace

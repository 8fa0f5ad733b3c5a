// The quote list on the road of a pushed quote, against the loopback sign
// centre and quote server: the host loads the real libraries and signs on,
// the frame's 100 ms pass subscribes the visible rows, pushes repaint the
// grid, a header click asks the servers for a sorted push, the list keeps
// its order, and the indicator sort runs over the day K-lines that the
// local database took from the server's history replies.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <map>

#include "database.h"
#include "day_bar_keeper.h"
#include "list_fixture.h"
#include "loopback_peers.h"
#include "market.h"
#include "market_time.h"
#include "print.h"
#include "ui_test_util.h"
#include "market_calendar.h"
#include "multi_sort_view.h"
#include "ranking_view.h"
#include "messages.h"
#include "profile.h"
#include "quotenet_api.h"
#include "sort_fields.h"
#include "stock_container.h"
#include "subscription_collector.h"
#include "terminal_globals.h"
#include "ui_qt.h"
#include "user_folders.h"

using namespace listtest;

namespace {


class ListRoad : public ListWindowTest {
 protected:
  void SetUp() override {
    ListWindowTest::SetUp();
    wp::SetUserConfigFolder(work / "config");
    ASSERT_TRUE(peers.Start(work.path(), Shares(), 60, ServerOptions()));
    std::string log;
    request = peers.SignOnHost(*host, work.path(), &log);
    ASSERT_NE(request, nullptr) << log;
    // The windows reach the service as the terminal's do.
    SetNetRequest(request);
    ASSERT_GT(AfxGetStockContainer().GetSize(), 60);
    void* c = nullptr;
    ASSERT_EQ(host->GetServiceObject(CLSID_SubscriptionCollector, IID_ISubscriptionCollector, &c), S_OK);
    collector = static_cast<ISubscriptionCollector*>(c);
  }
  virtual std::vector<std::string> ServerOptions() { return {}; }
  virtual int Shares() { return 60; }
  void TearDown() override {
    // The windows go while the service they unregister from is there.
    if (frame && ::IsWindow(frame->m_hWnd)) frame->DestroyWindow();
    frame = nullptr;
    Pump();
    if (collector) collector->Release();
    if (host) host->Shutdown();
    ListWindowTest::TearDown();
    AfxReleaseDB();
    peers.Stop();
    wp::SetUserConfigFolder("");
  }
  // The report items of the last set the collector sent.
  std::set<uint32_t> SubscribedReports() {
    std::set<uint32_t> ids;
    for (const SubscriptionItem& i : static_cast<CSubscriptionCollector*>(collector)->Current())
      if (i.kind == DATAKIND_REPORT && i.stkId) ids.insert(i.stkId);
    return ids;
  }
  std::set<uint32_t> VisibleIds(CSListView* view) {
    std::set<uint32_t> ids;
    for (IStockObject* o : view->CollectVisibleStocks()) {
      ids.insert(o->GetStkID());
      o->Release();
    }
    return ids;
  }

  LoopbackPeers peers;
  INetAsyncRequest* request = nullptr;
  ISubscriptionCollector* collector = nullptr;
};

TEST_F(ListRoad, PushesMoveTheVisibleRowsAndTheListKeepsItsServerSortedOrder) {
  frame->collector = collector;
  CSListView* view = OpenList();
  ASSERT_NE(view, nullptr);

  // The lists the loopback market fills.
  for (int type : {1, 5, 6, 8, 9, 10, 11, 12, 4}) {
    view->ShowList(type, "", -1, TRUE);
    EXPECT_GT(List().GetSize(), 0) << type;
    EXPECT_EQ(view->Grid().GetRowCount(), List().GetSize() + 1) << type;
  }
  view->ShowList(9, "", -1, TRUE);
  ASSERT_GT(List().GetSize(), 25);

  // The waits below end as soon as what they wait for is there; they are
  // long for a loaded machine, where a 100 ms pass can take seconds.
  // The pass subscribes the rows on the page, and pushes repaint them.
  ASSERT_TRUE(RunUntil([&] { return !SubscribedReports().empty() && SubscribedReports() == VisibleIds(view); }, 15000));
  const int price = ColumnOf(4);
  // Only rows shown whole count: a change in the row cut by the bottom edge
  // may not show.
  const std::vector<std::string> before = PageColumn(view, price, true);
  const QImage pictureBefore = wp::ui::GrabWindow(view->Grid().m_hWnd);
  ASSERT_TRUE(RunUntil([&] { return PageColumn(view, price, true) != before; }, 15000)) << "no push reached the grid";
  Pump();
  EXPECT_NE(wp::ui::GrabWindow(view->Grid().m_hWnd), pictureBefore) << "the grid painted the new quotes";

  // Scrolled, the pass follows the page.
  const std::set<uint32_t> firstPage = SubscribedReports();
  view->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), LPARAM(view->VerticalBar().m_hWnd));
  ASSERT_TRUE(RunUntil([&] { return SubscribedReports() == VisibleIds(view) && SubscribedReports() != firstPage; },
                       15000));
  view->Grid().SetTopRow(1);

  // Next and previous stock walk the rows.
  IStockObject* first = host->Receiver().GetStockById(List().ElementAt(0).GetStkID());
  ASSERT_NE(first, nullptr);
  IStockObject* second = view->GetNextStock(first);
  EXPECT_EQ(second->GetStkID(), List().ElementAt(1).GetStkID());
  IStockObject* back = view->GetPrevStock(second);
  EXPECT_EQ(back, first);
  for (IStockObject* o : {first, second, back}) o->Release();

  // A header click sorts at once and asks the servers for the field.
  const int change = ColumnOf(3);
  const RECT header = view->Grid().GetCellClientRect(0, change);
  const POINT p{(header.left + header.right) / 2, (header.top + header.bottom) / 2};
  // The release waits in the queue while the press is handled; the order is
  // read the moment the click returns, before a later push moves a value.
  ::PostMessage(view->Grid().m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  ::SendMessage(view->Grid().m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  ASSERT_EQ(view->GetSortColumn(), change);
  EXPECT_TRUE(SortedDescending(3));
  auto flagged = [&] {
    std::set<std::pair<uint32_t, uint32_t>> items;
    for (const SubscriptionItem& i : static_cast<CSubscriptionCollector*>(collector)->Current())
      if (i.flag) items.insert({i.marketCode, i.kind});
    return items;
  };
  // The pass asks for the field, or for its level-2 twin.
  ASSERT_TRUE(RunUntil([&] { return flagged().count({kMarketTagSHHQ, view->GetServerSortField()}) == 1; }, 15000));
  const uint32_t field = view->GetServerSortField();
  EXPECT_TRUE(field == 127 || field == 197) << field;
  // The volume table comes with the first sorted push, and then is no
  // longer asked for.
  ASSERT_TRUE(RunUntil([&] { return !view->GetVolumeFieldFlag(); }, 20000)) << "no server-sorted push";
  EXPECT_TRUE(RunUntil([&] { return flagged() == std::set<std::pair<uint32_t, uint32_t>>{{kMarketTagSHHQ, field}}; },
                       15000));

  // Whatever the pushes changed last, the re-sort (its 3-second timer is
  // tested on the virtual clock) leaves the rows in the server's order. A
  // loaded machine can keep the rows changing between two of its turns, so
  // the turn is taken here.
  shell.activeView = [] { return nullptr; };
  EXPECT_TRUE(RunUntil([&] { return SubscribedReports().empty(); }, 15000));
  view->ResortIfDirty();
  EXPECT_FALSE(view->IsRowUpdated());
  EXPECT_TRUE(SortedDescending(3));
  shell.activeView = nullptr;
}

// The market clock held inside a minute (10:00:37): every push tells the
// values of that second, and so must the server's sorted tables.
class HeldInsideAMinuteRoad : public ListRoad {
 protected:
  static constexpr int kClock = 100037;
  int Shares() override { return 240; }
  std::vector<std::string> ServerOptions() override { return {"--clock", std::to_string(kClock), "--speed", "0"}; }
  // The change of each Shanghai A share of the list at the held clock, as
  // the market the server runs has it.
  std::map<std::string, double> HeldChanges() {
    quill::market::CMarket market({1, Shares(), quill::mkt::CstDate(std::time(nullptr))});
    const int second = quill::market::SessionSecondOf(kClock);
    std::map<std::string, double> changes;
    for (const quill::market::Security* s : market.Listed()) {
      if (s->market != quill::market::kShanghai || s->kind != quill::market::SecurityKind::kAShare) continue;
      const quill::market::Snapshot now = market.Now(*s, second);
      const int32_t ref = market.ReferencePrice(*s);
      if (now.trades && ref > 0) changes[s->code] = (double(now.last) / ref - 1.0) * 100.0;
    }
    return changes;
  }
};

// 涨幅% chosen by a click on its header: the sorted pushes and the reports
// come over the connection as they come, timer 4 re-sorts what the reports
// changed, and the page settles on the stocks of the largest change, in
// order, each showing its own. A table that lagged the pushes kept a stock
// that rose since off the page for good, and the page sorted by values it
// no longer showed.
TEST_F(HeldInsideAMinuteRoad, TheListSortedByChangeSettlesOnTheServersOrder) {
  frame->collector = collector;
  CSListView* view = OpenList();
  ASSERT_NE(view, nullptr);
  view->ShowList(9, "", -1, TRUE);
  ASSERT_GT(List().GetSize(), 60);
  ASSERT_TRUE(RunUntil([&] { return !SubscribedReports().empty(); }, 15000));
  const int change = ColumnOf(3), code = ColumnOf(1);
  const RECT header = view->Grid().GetCellClientRect(0, change);
  const POINT p{(header.left + header.right) / 2, (header.top + header.bottom) / 2};
  ::PostMessage(view->Grid().m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  ::SendMessage(view->Grid().m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  ASSERT_EQ(view->GetSortColumn(), change);

  const std::map<std::string, double> held = HeldChanges();
  ASSERT_GT(held.size(), 60u);
  std::vector<double> largest;
  for (const auto& [c, v] : held) largest.push_back(v);
  std::sort(largest.rbegin(), largest.rend());
  // What the page shows against the market: row k is a stock whose change
  // is the k-th largest, and it shows that change (both to the hundredth
  // that the cell shows).
  std::string why;
  auto settled = [&] {
    const std::vector<std::string> codes = PageColumn(view, code, true), shown = PageColumn(view, change, true);
    if (codes.size() < 10) return why = "a page of " + std::to_string(codes.size()) + " rows", false;
    for (size_t k = 0; k < codes.size(); ++k) {
      const auto it = held.find(codes[k]);
      if (it == held.end()) return why = "row " + std::to_string(k + 1) + ": " + codes[k] + " has no change", false;
      if (std::fabs(it->second - largest[k]) > 0.011)
        return why = "row " + std::to_string(k + 1) + ": " + codes[k] + " " + std::to_string(it->second) +
                     " where the market's " + std::to_string(k + 1) + "th largest is " + std::to_string(largest[k]),
               false;
      if (std::fabs(std::atof(shown[k].c_str()) - it->second) > 0.011)
        return why = "row " + std::to_string(k + 1) + ": " + codes[k] + " shows " + shown[k] + " for " +
                     std::to_string(it->second),
               false;
    }
    return true;
  };
  EXPECT_TRUE(RunUntil(settled, 30000)) << why;
  // And it stays so while the pushes and the timer go on.
  RunUntil([] { return false; }, 7000);
  EXPECT_TRUE(settled()) << why;
}

TEST_F(ListRoad, TheIndicatorSortRunsOverTheDayBarsTheDatabaseTookFromTheServer) {
  CSListView* view = OpenList();
  ASSERT_NE(view, nullptr);
  view->ShowList(9, "", -1, TRUE);
  const int n = List().GetSize();
  ASSERT_GT(n, 20);

  // The day K-lines of every listed stock, kept in the database.
  DayBarKeeper history;
  const int all[] = {0};
  request->RegisterReceiver(history.GetSafeHwnd(), all, 1);
  std::set<uint32_t> asked;
  for (int i = 0; i < n; ++i) {
    const int id = request->RequestHistory(DATAKIND_KDATA, List().ElementAt(i).GetStockMarketCode(), 0, 40, 0, 40);
    ASSERT_GT(id, 0);
    asked.insert(uint32_t(id));
  }
  ASSERT_TRUE(RunUntil([&] { return history.replies == asked; }, 30000))
      << history.replies.size() << " of " << asked.size();
  request->UnregisterReceiver(history.GetSafeHwnd(), all, 1);

  AfxGetProfile().SetDiffDays(5);
  view->SortByGridColumn(ColumnOf(5), TRUE);
  const DWORD tradeDate = host->Receiver().GetTradeDate();
  ASSERT_GT(tradeDate, 20000000u);
  frame->SendMessage(WM_COMMAND, ID_INDICATOR_SORT);
  ASSERT_TRUE(view->SortDialog().IsWindowVisible());
  ASSERT_TRUE(RunUntil([&] { return !view->IsIndicatorSortRunning(); }, 60000));
  Pump();
  EXPECT_FALSE(view->SortDialog().IsWindowVisible());

  // Each stock's 5-day reference is the close five bars before the trade
  // date's bar, as the database holds the bars.
  int checked = 0;
  for (int i = 0; i < n; ++i) {
    List().Lock();
    const CStockInfo s = List().ElementAt(i);
    List().UnLock();
    std::vector<uint8_t> bytes;
    ASSERT_GT(AfxGetDB()->LoadRecords(DATAKIND_KDATA, s.GetStockMarketCode(), bytes), 0) << s.GetStockMarketCode();
    std::vector<kdata_t> bars(bytes.size() / sizeof(kdata_t));
    std::memcpy(bars.data(), bytes.data(), bars.size() * sizeof(kdata_t));
    const auto today = std::count_if(bars.begin(), bars.end(), [&](const kdata_t& b) { return b.m_date < tradeDate; });
    ASSERT_GE(today, 5);
    EXPECT_FLOAT_EQ(s.m_fRefDiffClose, bars[size_t(today - 5)].m_fClose) << s.GetStockMarketCode();
    ++checked;
  }
  EXPECT_EQ(checked, n);
  EXPECT_TRUE(SortedDescending(5));
}

TEST_F(ListRoad, ABoardClosedBesideAnOpenListLeavesTheListsPushesComing) {
  frame->collector = collector;
  CSListView* list = OpenList();
  ASSERT_NE(list, nullptr);
  list->ShowList(9, "", -1, TRUE);
  auto* board = dynamic_cast<CMultiSortView*>(OpenView(RUNTIME_CLASS(CMultiSortView)));
  ASSERT_NE(board, nullptr);
  frame->MDIActivate(FrameOf(list));
  Pump();
  ASSERT_TRUE(RunUntil([&] { return !SubscribedReports().empty() && SubscribedReports() == VisibleIds(list); }, 15000));

  // The list's set is in force and stays as it is.
  int sent = -1;
  for (int i = 0; i < 20 && sent != host->SubscriptionsSent(); ++i) {
    sent = host->SubscriptionsSent();
    RunUntil([] { return false; }, 500);
  }
  ASSERT_EQ(sent, host->SubscriptionsSent()) << "the list's set keeps changing";

  // The board's end empties the servers' subscriptions; the list's set is
  // the same as before, and still goes again.
  board->GetParentFrame()->DestroyWindow();
  ASSERT_TRUE(RunUntil([&] { return host->SubscriptionsSent() > sent; }, 15000)) << "the set was not sent again";
  // What was on its way has arrived; the pushes go on.
  RunUntil([] { return false; }, 1000);
  const int price = ColumnOf(4);
  const std::vector<std::string> before = PageColumn(list, price);
  EXPECT_TRUE(RunUntil([&] { return PageColumn(list, price) != before; }, 15000)) << "no push after the board closed";
}

// The multi-sort board against the loopback server, its market clock held
// at 10:00:00 so that the figures stand still.
class BoardRoad : public ListRoad {
 protected:
  std::vector<std::string> ServerOptions() override { return {"--speed", "0"}; }

  std::vector<uint32_t> Ids(const MultiSortTable& t) {
    std::vector<uint32_t> ids;
    for (const MultiSortRow& r : t.rows) ids.push_back(r.stkId);
    return ids;
  }
  std::set<std::pair<uint32_t, uint32_t>> BoardKeys() {
    std::set<std::pair<uint32_t, uint32_t>> keys;
    for (const SubscriptionItem& i : static_cast<CSubscriptionCollector*>(collector)->Current())
      if (i.kind == DATAKIND_SORTBOARD) keys.insert({i.marketCode, i.stkId});
    return keys;
  }
  // The six Shanghai A shares of the market with the largest change at the
  // held clock, largest first.
  std::vector<uint32_t> LargestChanges() {
    quill::market::CMarket market({1, 60, quill::mkt::CstDate(std::time(nullptr))});
    const int second = quill::market::SessionSecondOf(100000);
    std::set<uint32_t> members;
    CStockContainer& board = AfxGetMultiSortContainer();
    for (int i = 0; i < board.GetSize(); ++i) members.insert(board.ElementAt(i).GetStkID());
    std::vector<std::pair<double, uint32_t>> changes;
    for (const quill::market::Security* s : market.Listed()) {
      if (!members.count(s->stkId)) continue;
      const quill::market::Snapshot now = market.Now(*s, second);
      const auto before = market.Day(*s, market.PreviousDate());
      if (now.trades == 0 || !before || before->close <= 0) continue;
      changes.push_back({(now.last - before->close) / double(before->close) * 100, s->stkId});
    }
    std::sort(changes.rbegin(), changes.rend());
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < changes.size() && i < 6; ++i) ids.push_back(changes[i].second);
    return ids;
  }
};

TEST_F(BoardRoad, TheActiveBoardSubscribesItsMarketsAndThePushesFillItsTables) {
  frame->collector = collector;
  AfxGetProfile().SetMultiSortMode(0);
  auto* view = dynamic_cast<CMultiSortView*>(OpenView(RUNTIME_CLASS(CMultiSortView)));
  ASSERT_NE(view, nullptr);
  CMultiSortBoard& board = view->GetBoard();
  const uint32_t sh = AfxMarketFromText("SHHQ"), sz = AfxMarketFromText("SZHQ");

  // Each market mode subscribes its markets' snapshots, and builds at once.
  const std::pair<int, std::set<std::pair<uint32_t, uint32_t>>> modes[] = {
      {0, {{sh, 0}}}, {1, {{sh, 0}}}, {2, {{sz, 0}}}, {3, {{sz, 0}}},
      {6, {{sh, 0}}}, {7, {{sz, 0}}}, {9, {{sh, 0}, {sz, 0}}}};
  for (const auto& [mode, keys] : modes) {
    AfxGetProfile().SetMultiSortMode(mode);
    board.SetMarketMode(mode);
    board.Refresh();
    EXPECT_EQ(board.GetTable(8).id, 8) << "built at once";
    ASSERT_TRUE(RunUntil([&, &keys = keys] { return BoardKeys() == keys; }, 15000)) << mode;
  }
  AfxGetProfile().SetMultiSortMode(0);
  board.SetMarketMode(0);

  // The pushes of every traded stock reach the board; the timer builds
  // the risers' table from them.
  const std::vector<uint32_t> expected = [&] {
    board.Refresh();
    return LargestChanges();
  }();
  ASSERT_EQ(expected.size(), 6u);
  ASSERT_TRUE(RunUntil([&] { return Ids(board.GetTable(0)) == expected; }, 20000))
      << "table 0 holds " << ::testing::PrintToString(Ids(board.GetTable(0))) << ", expected "
      << ::testing::PrintToString(expected);
  const MultiSortTable fallers = board.GetTable(1);
  EXPECT_LE(fallers.rows[0].key, fallers.rows[5].key);
  Pump();
  const QImage picture = uitest::Grab(*view);
  ASSERT_FALSE(picture.isNull());

  // Printing writes the board into a PDF.
  static std::string printTo;
  printTo = work / "board.pdf";
  wp::ui::SetPrintDialogHook([](CWnd*, CPrintInfo& info) -> BOOL {
    info.m_strOutputFile = CString(printTo.c_str());
    return TRUE;
  });
  view->SendMessage(WM_COMMAND, 57607);
  wp::ui::SetPrintDialogHook(nullptr);
  ASSERT_TRUE(std::filesystem::exists(printTo));
  EXPECT_GT(std::filesystem::file_size(printTo), 1000u);

  // A double click on a row opens its stock in the intraday view on one
  // chart, the board in the history; one on an empty spot opens nothing.
  const int row = 2;
  const RECT& t = board.GetTableRect(0);
  const int y = board.RowTop(0, row) + 2, x = (t.left + t.right) / 2;
  view->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
  EXPECT_EQ(shell.intradayShown, 1);
  ASSERT_EQ(shell.history.size(), 1u);
  EXPECT_EQ(shell.history[0], RUNTIME_CLASS(CMultiSortView));
  CStockInfo current;
  ASSERT_TRUE(AfxGetProfile().GetCurrentStock(&current));
  EXPECT_EQ(current.GetStkID(), expected[size_t(row)]);
  EXPECT_EQ(AfxGetProfile().GetRealTimeChartCount(), 1);
  view->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, t.top + 2));
  EXPECT_EQ(shell.intradayShown, 1);
  EXPECT_EQ(shell.history.size(), 1u) << "no stock, no history";

  // The day change clears the tables. The board is not the active view
  // meanwhile, so no build refills them before they are looked at.
  shell.activeView = [] { return nullptr; };
  ASSERT_EQ(::kill(peers.quote.pid(), SIGUSR1), 0);
  auto cleared = [&] {
    for (int id = 0; id < 9; ++id) {
      const MultiSortTable& table = board.GetTable(id);
      if (table.id != 0 || Ids(table) != std::vector<uint32_t>(6, 0)) return false;
    }
    return true;
  };
  ASSERT_TRUE(RunUntil(cleared, 20000)) << "the reset notice";
  shell.activeView = nullptr;
}

// The fund ranking page over a market of 200 shares, its clock held at
// 10:00:00.
class RankingRoad : public ListRoad {
 protected:
  std::vector<std::string> ServerOptions() override { return {"--speed", "0"}; }
  int Shares() override { return 200; }

  // A share's values as the page should make them, from the market itself.
  struct Expected {
    double day1 = 0, day3 = 0, day5 = 0, day10 = 0, speed = 0, avgNet = 0;
    double changeFromRef = 0, changeFromClose = 0;
  };
  std::map<std::string, Expected> ExpectedValues(uint32_t tradeDate) {
    using namespace quill::market;
    CMarket market({1, Shares(), int(tradeDate)});
    EXPECT_EQ(market.OpenDate(), int(tradeDate));
    const int from = quill::mkt::CstDate(quill::mkt::TimeFromCstDateHms(int(tradeDate), 120000) - 21 * 86400);
    const int second = SessionSecondOf(100000);
    std::map<std::string, Expected> out;
    for (const quill::market::Security* s : market.Listed()) {
      const std::string code = s->MarketCodeText();
      const int type = ClassifySecurityCode(code.c_str());
      if (type != 301 && type != 501) continue;
      std::vector<DailyBar> bars = market.Days(*s, from, int(tradeDate));
      if (auto today = market.Today(*s, second)) bars.push_back(*today);
      if (bars.size() > 10) bars.erase(bars.begin(), bars.end() - 10);
      std::vector<FundFlow> flows;
      for (const DailyBar& b : bars) flows.push_back(DayFlowOf(*s, b));
      Expected e;
      auto over = [&](size_t n) {
        double net = 0, bought = 0;
        for (size_t i = flows.size() > n ? flows.size() - n : 0; i < flows.size(); ++i) {
          for (const FlowGroup& g : flows[i]) bought += double(g.buy.amount);
          for (int g = 0; g < 2; ++g) net += double(flows[i][size_t(g)].buy.amount - flows[i][size_t(g)].sell.amount);
        }
        return bought > 0 ? net / bought * 1000 : 0;
      };
      e.day1 = over(1);
      e.day3 = over(3);
      e.day5 = over(5);
      e.day10 = over(10);
      if (!flows.empty()) {
        const FundFlow& f = flows.back();
        const double buy = double(f[0].buy.amount + f[1].buy.amount), sell = double(f[0].sell.amount + f[1].sell.amount);
        const double buys = f[0].buy.count + f[1].buy.count, sells = f[0].sell.count + f[1].sell.count;
        e.avgNet = ((buys > 0 ? buy / buys : 0) - (sells > 0 ? sell / sells : 0)) * 0.0001;
        // 10:00:00 is 30 minutes into the session; a day before the trade
        // date was traded whole.
        const int minutes = bars.back().date == int(tradeDate) ? 30 : 239;
        e.speed = (buy - sell) / (minutes + 1) * 0.0001;
      }
      const Snapshot now = market.Now(*s, second);
      if (now.trades > 0 && now.refPrice > 0 && now.prevClose > 0) {
        e.changeFromRef = (double(now.last) / now.refPrice - 1) * 100;
        e.changeFromClose = (double(now.last) / now.prevClose - 1) * 100;
      }
      out[code] = e;
    }
    return out;
  }
};

TEST_F(RankingRoad, ThePageRanksEveryAShareByTheValuesOfItsLastTenDaysOfFlows) {
  auto* view = dynamic_cast<CRankingView*>(OpenView(RUNTIME_CLASS(CRankingView)));
  ASSERT_NE(view, nullptr);
  if (view->Store().GetSize() == 0) ASSERT_TRUE(view->FillStore());
  const uint32_t tradeDate = host->Receiver().GetTradeDate();
  ASSERT_GT(tradeDate, 20000000u);
  const std::map<std::string, Expected> expected = ExpectedValues(tradeDate);
  ASSERT_GE(expected.size(), 80u);
  EXPECT_EQ(view->Store().GetSize(), int(expected.size())) << "a record per A share";
  ASSERT_TRUE(RunUntil([&] { return view->PendingBatches() == 0; }, 30000)) << "the day flows and quotes";

  // Each record holds what the market's flows give.
  auto near = [](double got, double want) { return std::fabs(got - want) <= 1e-3 * std::max(1.0, std::fabs(want)); };
  int traded = 0;
  for (int i = 0; i < view->Store().GetSize(); ++i) {
    const RankRecord& r = view->Store().At(i);
    SCOPED_TRACE(r.code);
    auto e = expected.find(r.code);
    ASSERT_NE(e, expected.end());
    EXPECT_PRED2(near, r.day1, e->second.day1);
    EXPECT_PRED2(near, r.day3, e->second.day3);
    EXPECT_PRED2(near, r.day5, e->second.day5);
    EXPECT_PRED2(near, r.day10, e->second.day10);
    EXPECT_PRED2(near, r.speed, e->second.speed);
    EXPECT_PRED2(near, r.avgNet, e->second.avgNet);
    traded += e->second.day10 != 0;
  }
  EXPECT_GT(traded, int(expected.size()) / 2);

  // Each list in the order of its column's values from the market,
  // greatest first.
  struct Check {
    int list;
    double Expected::*value;
  };
  for (const Check& c : {Check{0, &Expected::day1}, Check{1, &Expected::speed}, Check{2, &Expected::avgNet}}) {
    const std::vector<unsigned>& rows = view->GetList(c.list)->Rows();
    ASSERT_EQ(rows.size(), expected.size()) << c.list;
    for (size_t i = 1; i < rows.size(); ++i) {
      const double above = expected.at(view->Store().At(int(rows[i - 1])).code).*c.value;
      const double below = expected.at(view->Store().At(int(rows[i])).code).*c.value;
      ASSERT_GE(above, below - 1e-4 * std::max(1.0, std::fabs(below))) << c.list << " row " << i;
    }
  }
  // A second activation asks nothing again.
  EXPECT_FALSE(view->FillStore());

  // The refresh asks today's flows and quotes of the rows on screen; the
  // rows show the change the market has at the held clock.
  Pump();
  std::vector<unsigned> shown;
  for (int i = 0; i < 3; ++i) view->GetList(i)->GetVisibleRecordIndexes(shown);
  ASSERT_FALSE(shown.empty()) << "the lists painted no rows";
  std::set<std::string> markets;
  for (unsigned i : shown) markets.insert(view->Store().At(int(i)).code.substr(0, 4));
  view->Refresh();
  EXPECT_EQ(view->PendingRefreshes(), 2 * int(markets.size())) << "a flow and a quote request a market";
  ASSERT_TRUE(RunUntil([&] { return view->PendingRefreshes() == 0; }, 30000)) << "the refresh";
  for (unsigned i : shown) {
    const RankRecord& r = view->Store().At(int(i));
    SCOPED_TRACE(r.code);
    const Expected& e = expected.at(r.code);
    ASSERT_GT(r.change, kRankUnsetChange);
    EXPECT_TRUE(std::fabs(r.change - e.changeFromRef) < 0.01 || std::fabs(r.change - e.changeFromClose) < 0.01)
        << r.change << " vs " << e.changeFromRef;
    EXPECT_PRED2(near, r.day1, e.day1) << "today's flow is the same at the held clock";
  }
  // The ordered codes follow the change, largest first.
  const std::vector<std::string>& ordered = view->Store().OrderedCodes();
  ASSERT_EQ(ordered.size(), expected.size());
  for (size_t i = 1; i < ordered.size(); ++i)
    EXPECT_GE(view->Store().At(view->Store().IndexOf(ordered[i - 1])).change,
              view->Store().At(view->Store().IndexOf(ordered[i])).change);
}

}  // namespace

// The quote list on the road of a pushed quote, against the loopback sign
// centre and quote server: the host loads the real libraries and signs on,
// the frame's 100 ms pass subscribes the visible rows, pushes repaint the
// grid, a header click asks the servers for a sorted push, the list keeps
// its order, and the indicator sort runs over the day K-lines that the
// local database took from the server's history replies.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "database.h"
#include "list_fixture.h"
#include "loopback_peers.h"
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


// Keeps the day K-line replies in the local database, as the terminal's
// history windows do.
class HistoryWindow : public CMessageWindow {
 public:
  HistoryWindow() { CreateMessageWindow("history"); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == RegisterWindowMessage(kStkReceiverDataMessage) && wParam == DATAKIND_KDATA && lParam) {
      const auto* p = reinterpret_cast<const RcvDataPacket*>(lParam);
      if (p->m_nRequestId && AfxGetDB() && AfxGetDB()->StoreRcvDataPacket(p) > 0) replies.insert(p->m_nRequestId);
      return 0;
    }
    return CMessageWindow::WindowProc(message, wParam, lParam);
  }
  std::set<uint32_t> replies;
};

class ListRoad : public ListWindowTest {
 protected:
  void SetUp() override {
    ListWindowTest::SetUp();
    wp::SetUserConfigFolder(work / "config");
    ASSERT_TRUE(peers.Start(work.path(), 60, 60));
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
  const std::vector<std::string> before = PageColumn(view, price);
  const QImage pictureBefore = wp::ui::GrabWindow(view->Grid().m_hWnd);
  ASSERT_TRUE(RunUntil([&] { return PageColumn(view, price) != before; }, 15000)) << "no push reached the grid";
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
  ::PostMessage(view->Grid().m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  ::PostMessage(view->Grid().m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  Pump();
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

TEST_F(ListRoad, TheIndicatorSortRunsOverTheDayBarsTheDatabaseTookFromTheServer) {
  CSListView* view = OpenList();
  ASSERT_NE(view, nullptr);
  view->ShowList(9, "", -1, TRUE);
  const int n = List().GetSize();
  ASSERT_GT(n, 20);

  // The day K-lines of every listed stock, kept in the database.
  HistoryWindow history;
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

}  // namespace

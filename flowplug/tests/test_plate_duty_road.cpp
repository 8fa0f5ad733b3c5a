// 板块轮值表 against the loopback sign centre and quote server: the host
// signs on, the database keeps the boards' and the index's day bars from
// the server's history replies, and the tool, made as the plug-in's
// launcher makes it, lists the 行业 boards under 轮休板块 until 计算 sorts
// them by their days and today's pushed change, shows 概念 without
// computing, lists a board's members while a calculation runs, and its
// quote columns follow the pushes.
#include <gtest/gtest.h>

#include <QApplication>
#include <set>

#include "database.h"
#include "day_bar_keeper.h"
#include "domain.h"
#include "flow_doubles.h"
#include "fund_flow_plugin.h"
#include "host_frame_stub.h"
#include "kline_pane_wnd.h"
#include "loopback_peers.h"
#include "plate_duty_view.h"
#include "profile.h"
#include "quotenet_api.h"
#include "store_fixture.h"
#include "user_folders.h"
#include "ui_qt.h"
#include "wait_pump.h"
#include "zj_stock_list.h"

namespace {

// The shell's part the tool's panes need: K-line charts that keep their
// stock.
class ChartFrame final : public HostFrameStub {
 public:
  IStockChart* CreateKLineWindow(const char* name, HWND parent) override {
    auto* chart = new RecordingChart;
    chart->name = name ? name : "";
    chart->destroyed = &destroyed;
    if (!chart->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), CWnd::FromHandle(parent), 9999)) {
      delete chart;
      return nullptr;
    }
    return chart;
  }
  int destroyed = 0;
};

bool Serve(const std::function<bool()>& done, int ms) {
  return PumpUntil(
      [&] {
        QApplication::processEvents();
        return done();
      },
      ms);
}

class PlateDutyRoad : public WorkFolderTest {
 protected:
  void SetUp() override {
    WorkFolderTest::SetUp();
    RegisterFlowResources();
    wp::SetUserConfigFolder(work / "config");
    ASSERT_TRUE(peers_.Start(work.path(), 20, 60));
    host_.SetFrame(&charts_);
    std::string log;
    request_ = peers_.SignOnHost(host_, work.path(), &log);
    ASSERT_NE(request_, nullptr) << log;
    ASSERT_GT(AfxGetTradeDomainContainer().GetSize(), 1) << "the static data names the 行业 boards";
    ASSERT_GT(AfxGetNotionDomainContainer().GetSize(), 0);
    KeepDayBars();
    plugin_ = new CFundFlowPlugin;
    ASSERT_EQ(plugin_->Initialize(&host_), 1);
    void* c = nullptr;
    ASSERT_EQ(host_.GetServiceObject(CLSID_SubscriptionCollector, IID_ISubscriptionCollector, &c), S_OK);
    collector_ = static_cast<ISubscriptionCollector*>(c);
    frame_ = new TestHostFrame;
    ASSERT_TRUE(frame_->CreateEx(0, nullptr, "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 1200, 700), nullptr, 0));
    view_ = new CPlateDutyView;
    ASSERT_EQ(view_->Create(frame_, 0), 1);
    view_->MoveWindow(0, 0, 1000, 633, TRUE);
    Subscribe();
  }
  void TearDown() override {
    if (frame_ && frame_->m_hWnd) frame_->DestroyWindow();
    wp::PumpMessages();
    if (collector_) collector_->Release();
    if (plugin_) {
      plugin_->Shutdown();
      static_cast<IPlugin*>(plugin_)->Release();
    }
    host_.Shutdown();
    host_.SetFrame(nullptr);
    AfxReleaseDB();
    peers_.Stop();
    wp::SetUserConfigFolder("");
    WorkFolderTest::TearDown();
  }
  // The day bars of the index and of every 行业 board, in the database
  // before the tool reads them.
  void KeepDayBars() {
    DayBarKeeper keeper;
    const int all[] = {0};
    request_->RegisterReceiver(keeper.GetSafeHwnd(), all, 1);
    std::vector<std::string> codes = {"SHHQ000001"};
    const CDomainContainer& trade = AfxGetTradeDomainContainer();
    for (int i = 0; i < trade.GetSize(); ++i) codes.push_back(trade.ElementAt(i).GetMarketCode().str());
    std::set<uint32_t> asked;
    for (const std::string& code : codes) {
      const int id = request_->RequestHistory(DATAKIND_KDATA, code.c_str(), 0, 60, 0, 60);
      ASSERT_GT(id, 0) << code;
      asked.insert(uint32_t(id));
    }
    ASSERT_TRUE(Serve([&] { return keeper.replies == asked; }, 30000)) << keeper.replies.size() << " of " << asked.size();
    request_->UnregisterReceiver(keeper.GetSafeHwnd(), all, 1);
  }
  // One subscription pass over the tool, as the frame's pass makes it.
  void Subscribe() {
    collector_->Begin();
    view_->SubscribeData(collector_, 0);
    collector_->Commit();
  }
  void Compute() {
    view_->SendMessage(WM_COMMAND, MAKEWPARAM(CPlateDutyView::kCalcButton, BN_CLICKED), 0);
    ASSERT_TRUE(Serve([&] { return !view_->IsRunning() && view_->Control(2)->IsWindowEnabled(); }, 60000));
  }
  std::set<IStockObject*> Stocks(int list) const {
    std::set<IStockObject*> out;
    for (const FundFlowRow& r : view_->List(list)->Rows()) out.insert(r.stock);
    return out;
  }
  // The member stocks of a board of the family.
  static std::set<IStockObject*> MembersOf(IStockObject* board, const CDomainContainer& c) {
    std::set<IStockObject*> out;
    for (int i = 0; i < c.GetSize(); ++i) {
      if (c.ElementAt(i).GetMarketCode() != board->GetStockMarketCode()) continue;
      const CSPStringArray& codes = c.ElementAt(i).GetStocks();
      for (int k = 0; k < codes.GetSize(); ++k)
        if (IStockObject* s = FlowStockByMarketCode(codes[k].c_str())) out.insert(s);
    }
    return out;
  }
  // The boards of a family that the receiver knows.
  std::set<IStockObject*> Boards(const CDomainContainer& c) {
    std::set<IStockObject*> out;
    for (int i = 0; i < c.GetSize(); ++i)
      if (IStockObject* s = FlowStockByMarketCode(c.ElementAt(i).GetMarketCode().c_str())) out.insert(s);
    return out;
  }

  ChartFrame charts_;
  LoopbackPeers peers_;
  CHostServices host_;
  INetAsyncRequest* request_ = nullptr;
  ISubscriptionCollector* collector_ = nullptr;
  CFundFlowPlugin* plugin_ = nullptr;
  TestHostFrame* frame_ = nullptr;
  CPlateDutyView* view_ = nullptr;
};

TEST_F(PlateDutyRoad, BoardsRestUntilComputedThenSortByTheirDaysAndTodaysPushedChange) {
  const std::set<IStockObject*> trade = Boards(AfxGetTradeDomainContainer());
  ASSERT_GT(trade.size(), 1u);
  EXPECT_EQ(Stocks(3), trade) << "every 行业 board under 轮休板块";
  EXPECT_TRUE(Stocks(1).empty());
  EXPECT_TRUE(Stocks(2).empty());

  // The pushes of the boards' change (field 170) reach the receiver, and
  // the reports the quote columns.
  IStkReceiver* receiver = Flow().receiver;
  ASSERT_TRUE(Serve([&] { return receiver->LookupHistoryKey(170, int(kFlowTagBARD)) != nullptr; }, 20000))
      << "no field-170 table for the boards";
  ASSERT_TRUE(Serve([&] { return receiver->LookupHistoryKey(170, int(kFlowTagSHHQ)) != nullptr; }, 20000));
  ASSERT_TRUE(Serve(
      [&] {
        for (const FundFlowRow& r : view_->List(3)->Rows())
          if (r.price > 0) return true;
        return false;
      },
      20000))
      << "the pushed reports fill the price column before 计算";

  const uint32_t today = FlowTradeDate();
  ASSERT_EQ(view_->CalcDate(), today);
  Compute();
  // Each board sits in the list of its group of the trade date, and the
  // day's record counts the lists.
  const CPlateDutySeries& series = view_->Calc().Series();
  size_t listed = 0;
  for (IStockObject* board : trade) {
    uint32_t group = 0;
    series.LookupGroupAt(board, today, &group);
    const int list = group == kDutyOn ? 1 : group == kDutyOvertime ? 2 : 3;
    EXPECT_EQ(Stocks(list).count(board), 1u) << board->GetStockMarketCode() << " group " << group;
    const auto* days = series.SeriesOf(board);
    ASSERT_NE(days, nullptr);
    EXPECT_GT(days->size(), 20u) << "the day bars from the database";
    EXPECT_EQ(days->back().date, today) << "today's change from the push";
    ++listed;
  }
  EXPECT_EQ(Stocks(1).size() + Stocks(2).size() + Stocks(3).size(), listed);
  const DutyDistributionMap& d = view_->Calc().Distribution(0);
  const auto record = d.find(today);
  ASSERT_NE(record, d.end());
  EXPECT_EQ(record->second.onDuty, Stocks(1).size());
  EXPECT_EQ(record->second.overtime, Stocks(2).size());
  EXPECT_EQ(record->second.resting + record->second.ungrouped, Stocks(3).size());
  const std::set<uint32_t> groups = [&] {
    std::set<uint32_t> g;
    for (const auto& [date, r] : d) {
      if (r.onDuty) g.insert(kDutyOn);
      if (r.overtime) g.insert(kDutyOvertime);
      if (r.resting) g.insert(kDutyRest);
    }
    return g;
  }();
  EXPECT_EQ(groups.size(), 3u) << "over sixty days the market's boards take all three groups";

  // The band of 当值 and its text in the group colour.
  view_->Invalidate(FALSE);
  view_->UpdateWindow();
  const QImage shown = wp::ui::GrabWindow(view_->m_hWnd);
  const QColor band = shown.pixelColor(495, 35);
  EXPECT_EQ(RGB(band.red(), band.green(), band.blue()), AfxGetProfile().GetColor(40));
  int red = 0;
  for (int y = 33; y < 56; ++y)
    for (int x = 68; x < 400; ++x) {
      const QColor c = shown.pixelColor(x, y);
      red += std::abs(c.red() - 205) < 40 && c.green() < 40 && c.blue() < 40;
    }
  EXPECT_GT(red, 10) << "the 当值 count and description in RGB(205, 0, 0)";
}

TEST_F(PlateDutyRoad, ConceptShowsItsBoardsUncomputedAndABoardListsItsMembersWhileTheWorkerRuns) {
  const RECT tab = view_->TabRect(1);
  const LPARAM at = MAKELPARAM(WORD((tab.left + tab.right) / 2), WORD((tab.top + tab.bottom) / 2));
  view_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
  view_->SendMessage(WM_LBUTTONUP, 0, at);
  EXPECT_EQ(view_->CurrentFamily(), 1);
  EXPECT_FALSE(view_->IsRunning()) << "a tab never computes";
  EXPECT_EQ(Stocks(3), Boards(AfxGetNotionDomainContainer()));
  EXPECT_TRUE(Stocks(1).empty() && Stocks(2).empty());

  // A board chosen in its list while 计算 runs: its members are computed
  // on the window's thread beside the worker. The lists that 计算 fills
  // tell their current rows again, so the board shown afterwards is the
  // one current in a list, with its members.
  CZJStockList* rest = view_->List(3);
  ASSERT_FALSE(rest->Rows().empty());
  view_->SendMessage(WM_COMMAND, MAKEWPARAM(CPlateDutyView::kCalcButton, BN_CLICKED), 0);
  rest->OnSelChanged(rest->Grid().GetFixedRowCount());
  ASSERT_TRUE(Serve([&] { return !view_->IsRunning() && view_->Control(2)->IsWindowEnabled(); }, 60000));
  wp::PumpMessages();
  IStockObject* board = view_->Pane(1)->GetStock();
  ASSERT_NE(board, nullptr);
  const std::set<IStockObject*> members = MembersOf(board, AfxGetNotionDomainContainer());
  ASSERT_FALSE(members.empty());
  EXPECT_EQ(Stocks(4), members) << "the stock list holds the board's members";

  // A member chosen goes to the stock pane.
  CZJStockList* stocks = view_->List(4);
  stocks->OnSelChanged(stocks->Grid().GetFixedRowCount());
  ASSERT_TRUE(Serve([&] { return view_->Pane(2)->GetStock() != nullptr; }, 5000));
  EXPECT_EQ(members.count(view_->Pane(2)->GetStock()), 1u);
  EXPECT_EQ(view_->Pane(1)->GetStock(), board) << "the board stays in the board pane";

  // Closed while a calculation runs: the window waits for its worker.
  view_->SendMessage(WM_COMMAND, MAKEWPARAM(CPlateDutyView::kCalcButton, BN_CLICKED), 0);
  view_->DestroyWindow();
  view_ = nullptr;
  EXPECT_FALSE(plugin_->WorkerBusy(kWorkerPlateDuty));
}

}  // namespace

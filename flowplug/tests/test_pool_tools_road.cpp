// 操盘精灵监控, 行业龙头 and 化龙池 against the loopback sign centre and
// quote server. The host signs on with the real network libraries; the
// history the tools read (day K-lines, ex-rights, fund flow and fund
// behaviour by day, valuations, positions and leader figures by day) comes
// into the local database through the download tasks' batch requests; the
// tools open through the plug-in's commands over the host's receiver,
// boards and groups, give their subscriptions to the host's collector,
// compute, follow the pushes and come back from their state records.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>

#include "byte_io.h"
#include "download_task.h"
#include "dragon_pool_view.h"
#include "dragon_top_list.h"
#include "fake_command_item.h"
#include "flow_doubles.h"
#include "fund_behavior_dlg.h"
#include "fund_flow_plugin.h"
#include "fund_flow_view.h"
#include "fv_full_view.h"
#include "fv_self_stock_list.h"
#include "host_object.h"
#include "jl_pool_view.h"
#include "jl_pool_wnd.h"
#include "leader_table.h"
#include "loopback_peers.h"
#include "market.h"
#include "pattern_file.h"
#include "picker_date.h"
#include "signal_list.h"
#include "store_fixture.h"
#include "subscription_collector.h"
#include "text_codec.h"
#include "user_folders.h"
#include "wait_pump.h"
#include "zjls_chart_wnd.h"
#include "zjls_pool_list.h"
#include "zjls_view.h"

namespace {

using quill::LoadU32LE;

// Fills the local database as the download manager does: a task of one
// kind for whole markets, its batch parts stored as they come.
class HistoryDownload : public CMessageWindow, public IDownloadOwner {
 public:
  explicit HistoryDownload(INetAsyncRequest* request) : request_(request) { CreateMessageWindow("history"); }
  HWND BatchWindow() const override { return GetSafeHwnd(); }
  INetAsyncRequest* GetNetRequest() override { return request_; }
  void SetTaskState(int, int state) override { state_ = state; }
  void SetProgress(int, int, int, int) override {}
  void SetStatusText(const char*) override {}
  void ShowAsking(const char*) override {}

  // True when the task ended with everything stored.
  bool Run(int kind, std::initializer_list<const char*> markets) {
    CMarketDownloadTask task(this, kind, "", FALSE);
    for (const char* m : markets) task.AddMarket(AfxMarketFromText(m), m);
    task_ = &task;
    done_ = false;
    const bool ended = task.Start() && PumpUntil([&] { return done_; }, 60000);
    task_ = nullptr;
    return ended && state_ == DOWNLOADSTATE_DONE;
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == RegisterWindowMessage(kStkReceiverBatchDataMessage)) {
      if (task_ && task_->OnData(reinterpret_cast<const RcvDataPacket*>(wParam), lParam == 1)) done_ = true;
      return 0;
    }
    return CMessageWindow::WindowProc(message, wParam, lParam);
  }

 private:
  INetAsyncRequest* request_;
  CMarketDownloadTask* task_ = nullptr;
  bool done_ = false;
  int state_ = 0;
};

// The slots of a buffer the board services hand out.
std::vector<std::string> Slots(IBoardData* board, int (IBoardData::*get)(char**), size_t slot) {
  char* buffer = nullptr;
  const int n = (board->*get)(&buffer);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.emplace_back(buffer + size_t(i) * slot);
  board->FreeBuffer(reinterpret_cast<void**>(&buffer));
  return out;
}

// The stored day records of a kind for a stock, as (date, record) in date
// order.
std::map<uint32_t, std::vector<uint8_t>> StoredDays(int kind, const std::string& code) {
  std::vector<uint8_t> bytes;
  const int n = AfxGetDB()->LoadRecords(kind, code.c_str(), bytes);
  const size_t size = RecordSizeOfKind(unsigned(kind));
  std::map<uint32_t, std::vector<uint8_t>> out;
  for (int i = 0; i < n; ++i) {
    const uint8_t* r = bytes.data() + size_t(i) * size;
    const uint32_t date = kind == DATAKIND_KDATA ? LoadU32LE(r + offsetof(kdata_t, m_date)) : LoadU32LE(r + 4);
    out[date].assign(r, r + size);
  }
  return out;
}

// The calendar day after a YYYYMMDD date.
uint32_t DayAfter(uint32_t date) {
  std::tm t{};
  t.tm_year = int(date / 10000) - 1900;
  t.tm_mon = int(date / 100 % 100) - 1;
  t.tm_mday = int(date % 100) + 1;
  t.tm_hour = 12;
  std::mktime(&t);
  return uint32_t((t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday);
}

// The 波段 status of a position word.
uint32_t WaveStatus(uint32_t word) { return word >> 5 & 31; }
bool TurnsRed(uint32_t s) { return (s & 1) && (s & 0x1C); }

float CloseOf(const std::vector<uint8_t>& bar) {
  float close;
  std::memcpy(&close, bar.data() + offsetof(kdata_t, m_fClose), sizeof close);
  return close;
}

class PoolToolsRoad : public WorkFolderTest {
 protected:
  void SetUp() override {
    WorkFolderTest::SetUp();
    wp::SetUserConfigFolder(work / "config");
    ASSERT_TRUE(StartMarket());
    std::string log;
    request_ = peers_.SignOnHost(host_, work.path(), &log);
    ASSERT_NE(request_, nullptr) << log;
    void* p = nullptr;
    ASSERT_EQ(host_.QueryService(SID_BoardData, IID_IBoardData, &p), S_OK);
    board_ = static_cast<IBoardData*>(p);
    ASSERT_EQ(host_.QueryService(SID_StockGroups, IID_IStockGroups, &p), S_OK);
    groups_ = static_cast<IStockGroups*>(p);
    ASSERT_EQ(host_.GetServiceObject(CLSID_SubscriptionCollector, IID_ISubscriptionCollector, &p), S_OK);
    collector_ = static_cast<ISubscriptionCollector*>(p);
    tradeDate_ = host_.Receiver().GetTradeDate();
    ASSERT_EQ(tradeDate_, MarketDate());

    if (DownloadsHistory()) {
      HistoryDownload download(request_);
      ASSERT_TRUE(download.Run(DATAKIND_EXRIGHTS, {"SHHQ", "SZHQ"}));
      for (int kind : {DATAKIND_KDATA, DATAKIND_FUNDFLOW_DAY, DATAKIND_GZPRICE, DATAKIND_WAV2ZN_B,
                       DATAKIND_FUNDACTION_DAY, DATAKIND_QUILLLT_B})
        ASSERT_TRUE(download.Run(kind, {"SHHQ", "SZHQ", "BARD"})) << kind;
    }

    // The plug-in's host gives the real market's services; frames, charts
    // and the plug-in folder are the test's own.
    RegisterFlowResources();
    flowHost_.pluginFolder = work.path() + "/Plugins";
    ASSERT_TRUE(MakeDirectoryChain(flowHost_.pluginFolder));
    flowHost_.receiver = &host_.Receiver();
    flowHost_.board = board_;
    flowHost_.collector = collector_;
    collector_->AddRef();  // the plug-in's own, released at its shutdown
    flowHost_.chartLoadAnswer = 1;
    // The main window the restored tools' probes are made under.
    ASSERT_TRUE(main_.CreateEx(0, nullptr, "", WS_OVERLAPPEDWINDOW, CRect(0, 0, 1200, 800), nullptr, 0));
    flowHost_.mainWindow = main_.m_hWnd;
    plugin_ = new CFundFlowPlugin;
    ASSERT_EQ(plugin_->Initialize(&flowHost_), 1);
    Flow().request = request_;
    Flow().groups = groups_;
  }
  void TearDown() override {
    CloseTools();
    if (plugin_) {
      plugin_->Shutdown();
      static_cast<IPlugin*>(plugin_)->Release();
    }
    if (main_.m_hWnd) main_.DestroyWindow();
    wp::PumpMessages();
    if (collector_) collector_->Release();
    if (board_) board_->Release();
    if (groups_) groups_->Release();
    host_.Shutdown();
    AfxReleaseDB();
    peers_.Stop();
    wp::SetUserConfigFolder("");
    WorkFolderTest::TearDown();
  }
  // A market of early 2001 (the boards a year old, so that the whole
  // history comes in a few seconds) whose clock runs a minute a second.
  virtual bool StartMarket() { return peers_.Start(work.path(), 40, 400, {"--date", "20010104", "--speed", "60"}); }
  virtual uint32_t MarketDate() const { return 20010104; }
  virtual bool DownloadsHistory() const { return true; }
  void CloseTools() {
    for (HWND frame : flowHost_.frames)
      if (::IsWindow(frame)) ::DestroyWindow(frame);
    wp::PumpMessages();
  }

  // The tool of a slot, opened through the plug-in and sized as a user
  // would size its frame.
  template <class Tool>
  Tool* Opened(int slot) {
    auto* tool = static_cast<Tool*>(plugin_->Tool(slot));
    if (tool && tool->m_hWnd) {
      tool->GetParent()->MoveWindow(0, 0, 1100, 700);
      tool->MoveWindow(0, 0, 1000, 631);
    }
    return tool;
  }
  CJLPoolView* OpenMonitor() {
    FakeCommandItem item;
    item.commandId = 3;  // the plug-in's menu item
    plugin_->ExecCommand(&item);
    return Opened<CJLPoolView>(kSlotJLPool);
  }
  CDragonPoolView* OpenLeaders() {
    plugin_->OpenTool(1);
    return Opened<CDragonPoolView>(kSlotDragonPool);
  }
  CFVFullView* OpenBrowser() {
    plugin_->OpenTool(2);
    return Opened<CFVFullView>(kSlotFVFull);
  }
  // What the frame's subscription pass does for a tool.
  template <class Tool>
  void Subscribe(Tool* tool) {
    collector_->Begin();
    tool->SubscribeData(collector_, 0);
    collector_->Commit();
  }
  // A tool's state record, then the tool closed and made again from it as
  // the terminal restores its tools.
  template <class Tool>
  Tool* Restored(Tool* tool, int slot, int tag) {
    std::vector<BYTE> state(65536);
    const int size = tool->SaveState(state.data(), int(state.size()));
    EXPECT_GT(size, 0);
    if (size <= 0) return nullptr;
    CloseTools();
    EXPECT_EQ(plugin_->Tool(slot), nullptr) << "closed";
    EXPECT_EQ(plugin_->RestoreTool(tag, state.data(), size), 1);
    return Opened<Tool>(slot);
  }

  // What a past day's 波段 pools hold by the stored history: the stocks
  // that turned that day, those held, and the date and close of each
  // holding's latest 翻红.
  struct PastPools {
    std::set<IStockObject*> turned, held;
    std::map<IStockObject*, std::pair<uint32_t, float>> lastRed;
  };
  PastPools StoredPools(const std::vector<std::string>& codes, uint32_t day) {
    PastPools e;
    for (const std::string& code : codes) {
      IStockObject* s = StockOf(code);
      const auto positions = StoredDays(DATAKIND_WAV2ZN_B, code);
      const auto bars = StoredDays(DATAKIND_KDATA, code);
      auto at = positions.find(day);
      if (!s || at == positions.end() || !bars.count(day)) continue;
      const uint32_t status = WaveStatus(LoadU32LE(at->second.data() + 12));
      if (status & 1) e.turned.insert(s);
      if (!(status & 0x1C) || (status & 2)) continue;
      e.held.insert(s);
      for (auto it = std::make_reverse_iterator(std::next(at)); it != positions.rend(); ++it) {
        if (!TurnsRed(WaveStatus(LoadU32LE(it->second.data() + 12)))) continue;
        e.lastRed[s] = {it->first, 0};
        if (auto bar = bars.find(it->first); bar != bars.end()) {
          e.lastRed[s].second = CloseOf(bar->second);
          break;
        }
      }
    }
    return e;
  }
  // The latest stored trading day before the trade date on which shares
  // and board indices turned and shares are held, or 0.
  uint32_t PastDayWithSignals() {
    const auto days = StoredDays(DATAKIND_KDATA, "SHHQ000001");
    int tried = 0;
    for (auto it = days.lower_bound(tradeDate_); it != days.begin() && tried++ < 20;) {
      const uint32_t day = (--it)->first;
      const PastPools shares = StoredPools(Shares(), day), boards = StoredPools(BoardIndexes(), day);
      if (!shares.turned.empty() && !shares.held.empty() && !boards.turned.empty() && !boards.held.empty()) return day;
    }
    return 0;
  }
  IStockObject* StockOf(const std::string& code) { return host_.Receiver().GetStockByMarketCode(code.c_str()); }
  std::vector<std::string> Shares() { return Slots(board_, &IBoardData::GetCodesOfTypes, kCodeSlot); }
  std::vector<std::string> BoardIndexes() {
    std::vector<std::string> out;
    for (const std::string& name : Slots(board_, &IBoardData::GetBoardNames, kNameSlot)) {
      char code[kCodeSlot] = {};
      if (board_->GetBoardIndexByBoardName(name.c_str(), code)) out.emplace_back(code);
    }
    return out;
  }

  LoopbackPeers peers_;
  CHostServices host_;
  INetAsyncRequest* request_ = nullptr;
  IBoardData* board_ = nullptr;
  IStockGroups* groups_ = nullptr;
  ISubscriptionCollector* collector_ = nullptr;
  uint32_t tradeDate_ = 0;
  CWnd main_;
  FlowTestHost flowHost_;
  CFundFlowPlugin* plugin_ = nullptr;
};

std::set<IStockObject*> StocksOf(CJLSignalList* list) {
  std::set<IStockObject*> out;
  for (const InfoSignalRecord& r : list->Rows()) out.insert(r.stock);
  return out;
}

TEST_F(PoolToolsRoad, TheMonitorShowsTheSignalsOfTodayAndOfAPastDayFromTheServersHistory) {
  CJLPoolView* tool = OpenMonitor();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->CalcDate(), tradeDate_) << "the trade date computed at once";
  ASSERT_TRUE(PumpUntil([&] { return tool->Calculations() >= 1 && !tool->IsRunning(); }));
  EXPECT_EQ(tool->ResultDate(), tradeDate_);
  CJLPoolWnd* pools = tool->PoolWnd();

  // The pushed positions fill the 出击池 of today: each row turned in its
  // pool, and 全景 shows no index.
  Subscribe(tool);
  ASSERT_TRUE(PumpUntil([&] { return pools->List(1)->RowCount() >= 3; }, 30000));
  const int calculations = tool->Calculations();
  for (int pool = 1; pool <= 3; ++pool) {
    for (const InfoSignalRecord& r : pools->List(pool)->Rows()) {
      EXPECT_NE(r.signalFlags & (12u << (2 * (pool - 1))), 0u) << pool;
      EXPECT_NE(r.group, 4) << "全景 never shows a board index";
      EXPECT_TRUE(r.kind == InfoSignalRecord::kTurnRed || r.kind == InfoSignalRecord::kTurnGreen);
    }
  }
  // A stock moves between 翻红 and 翻绿 as its positions are pushed.
  std::map<IStockObject*, int32_t> first;
  for (const InfoSignalRecord& r : pools->List(1)->Rows()) first[r.stock] = r.kind;
  IStockObject* moved = nullptr;
  ASSERT_TRUE(PumpUntil(
      [&] {
        for (const InfoSignalRecord& r : pools->List(1)->Rows()) {
          auto it = first.find(r.stock);
          if (it == first.end()) first[r.stock] = r.kind;
          else if (it->second != r.kind) moved = r.stock;
        }
        return moved != nullptr;
      },
      40000));
  EXPECT_EQ(tool->Calculations(), calculations) << "no new calculation";

  // 行业 shows board indices only, and the pushes keep it going.
  tool->SelectTab(CJLPoolView::kTabIndustry);
  const std::vector<std::string> indexes = BoardIndexes();
  ASSERT_TRUE(PumpUntil([&] { return pools->List(1)->RowCount() + pools->List(2)->RowCount() > 0; }, 30000));
  for (int pool = 1; pool <= 3; ++pool)
    for (const InfoSignalRecord& r : pools->List(pool)->Rows()) {
      EXPECT_EQ(r.group, 4);
      EXPECT_NE(std::find(indexes.begin(), indexes.end(), r.stock->GetStockMarketCode()), indexes.end())
          << r.stock->GetStockMarketCode();
      EXPECT_EQ(r.industry, r.stock) << "a board index is its own industry";
    }
  tool->SelectTab(CJLPoolView::kTabAll);

  // 持仓池 of today: the holdings with their latest 翻红.
  tool->SelectView(CJLPoolView::kHoldingView);
  ASSERT_TRUE(PumpUntil([&] { return tool->Calculations() == calculations + 1 && !tool->IsRunning(); }, 30000));
  ASSERT_GT(pools->List(1)->RowCount(), 0);
  int dated = 0;
  for (const InfoSignalRecord& r : pools->List(1)->Rows()) {
    EXPECT_NE(r.holdingFlags & 2u, 0u);
    if (r.turnRedDate[0] == 0) continue;
    ++dated;
    EXPECT_LE(r.turnRedDate[0], tradeDate_);
    EXPECT_GT(r.turnRedPrice[0], 0);
  }
  EXPECT_GT(dated, 0) << "最近翻红时间 from the stored positions";

  // A past day: that day's stored positions, whatever the pushes say.
  const uint32_t past = PastDayWithSignals();
  ASSERT_NE(past, 0u);
  const PastPools shares = StoredPools(Shares(), past), boards = StoredPools(indexes, past);
  tool->SelectView(CJLPoolView::kSignalView);
  ASSERT_TRUE(PumpUntil([&] { return !tool->IsRunning(); }, 30000));
  // The day arrows and the tabs, clicked as a user would.
  tool->UpdateWindow();
  auto click = [&](const RECT& r) {
    const CPoint at = CRect(r).CenterPoint();
    tool->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    tool->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  };
  tool->SetPickerDate(past);
  click(tool->NextDayRect());
  EXPECT_EQ(tool->PickerDate(), DayAfter(past));
  click(tool->PrevDayRect());
  ASSERT_EQ(tool->PickerDate(), past);
  tool->SendMessage(WM_COMMAND, MAKEWPARAM(2, BN_CLICKED), 0);  // 计算
  // While it computes they do nothing: the worker's notice of its end
  // waits for this thread.
  ASSERT_TRUE(tool->IsRunning());
  click(tool->NextDayRect());
  click(tool->TabRect(1));
  EXPECT_EQ(tool->PickerDate(), past);
  EXPECT_EQ(tool->CurrentTab(), CJLPoolView::kTabAll);
  ASSERT_TRUE(PumpUntil([&] { return tool->ResultDate() == past && !tool->IsRunning(); }, 30000));

  EXPECT_EQ(StocksOf(pools->List(1)), shares.turned);
  // Each row as that day's stored records make it: its signal, its price,
  // its industry's valuation and close, its fund figures.
  int withFunds = 0;
  for (const InfoSignalRecord& r : pools->List(1)->Rows()) {
    const std::string code = r.stock->GetStockMarketCode();
    const uint32_t status = WaveStatus(LoadU32LE(StoredDays(DATAKIND_WAV2ZN_B, code)[past].data() + 12));
    EXPECT_EQ(r.kind, status & 0x1C ? InfoSignalRecord::kTurnRed : InfoSignalRecord::kTurnGreen) << code;
    EXPECT_FLOAT_EQ(r.price, CloseOf(StoredDays(DATAKIND_KDATA, code)[past])) << code;
    char industry[256] = {}, index[kCodeSlot] = {};
    ASSERT_TRUE(board_->GetTradeBoardByStockCode(code.c_str(), industry)) << code;
    ASSERT_TRUE(board_->GetBoardIndexByBoardName(industry, index)) << code;
    ASSERT_NE(r.industry, nullptr) << code;
    EXPECT_STREQ(r.industry->GetStockMarketCode(), index);
    EXPECT_FLOAT_EQ(r.industryCurrent, CloseOf(StoredDays(DATAKIND_KDATA, index)[past])) << code;
    const auto valuations = StoredDays(DATAKIND_GZPRICE, index);
    ASSERT_FALSE(valuations.empty()) << index;
    auto at = valuations.upper_bound(past);
    float valuation;
    std::memcpy(&valuation, (at == valuations.begin() ? at : std::prev(at))->second.data() + 16, sizeof valuation);
    EXPECT_FLOAT_EQ(r.industryTarget, valuation) << code;
    withFunds += r.supplyDemand != 0 && r.mainFunds != 0;
  }
  EXPECT_GT(withFunds, 0) << "the stored fund behaviour and fund flow of the day";
  tool->SelectTab(CJLPoolView::kTabIndustry);
  EXPECT_EQ(StocksOf(pools->List(1)), boards.turned);
  tool->SelectTab(CJLPoolView::kTabAll);
  // Pushes change nothing now.
  const std::set<IStockObject*> shown = StocksOf(pools->List(1));
  std::vector<int32_t> kinds;
  for (const InfoSignalRecord& r : pools->List(1)->Rows()) kinds.push_back(r.kind);
  PumpUntil([] { return false; }, 3000);
  EXPECT_EQ(StocksOf(pools->List(1)), shown);
  std::vector<int32_t> kindsLater;
  for (const InfoSignalRecord& r : pools->List(1)->Rows()) kindsLater.push_back(r.kind);
  EXPECT_EQ(kindsLater, kinds) << "a past day ignores pushes";

  // That day's 持仓池 is refilled, not computed: its holdings with the
  // date and close of their latest 翻红 in the stored history.
  const int before = tool->Calculations();
  tool->SelectView(CJLPoolView::kHoldingView);
  EXPECT_EQ(tool->Calculations(), before);
  EXPECT_EQ(StocksOf(pools->List(1)), shares.held);
  for (const InfoSignalRecord& r : pools->List(1)->Rows()) {
    const auto want = shares.lastRed.find(r.stock);
    const uint32_t date = want == shares.lastRed.end() ? 0 : want->second.first;
    EXPECT_EQ(r.turnRedDate[0], date) << r.stock->GetStockMarketCode();
    if (date) EXPECT_FLOAT_EQ(r.turnRedPrice[0], want->second.second) << r.stock->GetStockMarketCode();
  }

  // Its state brings back the day, the view and the tab.
  tool->SelectTab(CJLPoolView::kTabIndustry);
  CJLPoolView* again = Restored(tool, kSlotJLPool, 0xF9);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->PickerDate(), past);
  EXPECT_EQ(again->View(), CJLPoolView::kHoldingView);
  EXPECT_EQ(again->CurrentTab(), CJLPoolView::kTabIndustry);
  ASSERT_TRUE(PumpUntil([&] { return again->ResultDate() == past && !again->IsRunning(); }, 30000));
  EXPECT_EQ(StocksOf(again->PoolWnd()->List(1)), boards.held);
}

std::vector<IStockObject*> ShownIn(CDragonTopList* list) {
  std::vector<IStockObject*> out;
  for (const LeaderRecord& r : list->Rows()) out.push_back(r.stock);
  return out;
}

// A figure of list A's rows of one top set, highest first.
std::vector<float> TopSet(CDragonTopList* list, int group, float LeaderRecord::*field) {
  std::vector<float> out;
  for (const LeaderRecord& r : list->AllRows())
    if (r.group == group) out.push_back(r.*field);
  std::sort(out.rbegin(), out.rend());
  return out;
}

// The five highest of a figure among the leader table's board rows.
std::vector<float> TableTop(const CLeaderTable& table, float LeaderRecord::*field) {
  std::vector<float> out;
  for (const auto& [stock, row] : table.Rows())
    if (CLeaderTable::IsBoardRow(stock)) out.push_back(row.*field);
  std::sort(out.rbegin(), out.rend());
  if (out.size() > 5) out.resize(5);
  return out;
}

// The leader figures of a day from a stock's stored leader records: the
// means of the last 35 days' figures against the industry (byte 12) and
// the market (byte 16) up to the day, and the change of the second on the
// day.
struct StoredLeader {
  float vsIndustry = 0, vsMarket = 0, dragon = 0;
};
StoredLeader StoredLeaderOf(const std::string& code, uint32_t day) {
  std::vector<std::pair<int32_t, int32_t>> upTo;
  for (const auto& [date, record] : StoredDays(DATAKIND_QUILLLT_B, code))
    if (date <= day) upTo.push_back({int32_t(LoadU32LE(record.data() + 12)), int32_t(LoadU32LE(record.data() + 16))});
  auto mean = [&](size_t end, bool market) {
    if (end == 0) return 0.0;
    const size_t first = end > 35 ? end - 35 : 0;
    double sum = 0;
    for (size_t i = first; i < end; ++i) sum += (market ? upTo[i].second : upTo[i].first) * 0.01;
    return sum / double(end - first);
  };
  StoredLeader f;
  f.vsIndustry = float(mean(upTo.size(), false));
  f.vsMarket = float(mean(upTo.size(), true));
  if (upTo.size() >= 2) f.dragon = f.vsMarket - float(mean(upTo.size() - 1, true));
  return f;
}

// 持仓提示 of a day from the stored position record: bit 0, then a bit for
// each of the 波段, 中线 and 价值 horizons that holds.
uint32_t StoredHoldings(const std::string& code, uint32_t day) {
  const auto positions = StoredDays(DATAKIND_WAV2ZN_B, code);
  const auto at = positions.find(day);
  if (at == positions.end()) return 0;
  const uint32_t word = LoadU32LE(at->second.data() + 12);
  uint32_t flags = 1;
  for (int k = 1; k <= 3; ++k) {
    const uint32_t g = word >> (5 * k) & 31;
    if ((g & 0x1C) && !(g & 2)) flags |= 1u << k;
  }
  return flags;
}

TEST_F(PoolToolsRoad, TheLeaderToolFollowsTheBoardRankingsAndShowsAPastDayFromTheServersHistory) {
  // Two 定式 files in the plug-in's pattern folder before the tool opens.
  const std::string patterns = PatternFolderOf(flowHost_.pluginFolder);
  ASSERT_TRUE(MakeDirectoryChain(patterns));
  ASSERT_TRUE(WritePatternFile(PatternPathOf(patterns, "全部"), PatternRecord{}));
  CDragonPoolView* tool = OpenLeaders();
  ASSERT_NE(tool, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return tool->Calculations() >= 1 && !tool->IsRunning(); }, 30000));
  EXPECT_FALSE(tool->PastDay());
  CDragonTopList* listA = tool->ListA();

  // List A's two top sets follow the pushed board figures.
  Subscribe(tool);
  auto pushed = [&] {
    const std::vector<float> leaders = TopSet(listA, CDragonTopList::kLeaderTab, &LeaderRecord::leaderVsMarket);
    return !leaders.empty() && std::any_of(leaders.begin(), leaders.end(), [](float v) { return v != 0; });
  };
  ASSERT_TRUE(PumpUntil(pushed, 30000));
  ASSERT_TRUE(PumpUntil([&] { return TopSet(listA, CDragonTopList::kDragonTab, &LeaderRecord::dragonIndex).size() == 5; }));
  const int rebuilds = tool->Rebuilds();
  const std::vector<float> leadersBefore = TopSet(listA, CDragonTopList::kLeaderTab, &LeaderRecord::leaderVsMarket);
  ASSERT_TRUE(PumpUntil(
      [&] {
        return TopSet(listA, CDragonTopList::kLeaderTab, &LeaderRecord::leaderVsMarket) != leadersBefore;
      },
      30000));
  EXPECT_GT(tool->Rebuilds(), rebuilds);
  EXPECT_EQ(TopSet(listA, CDragonTopList::kLeaderTab, &LeaderRecord::leaderVsMarket),
            TableTop(tool->Table(), &LeaderRecord::leaderVsMarket));
  EXPECT_EQ(TopSet(listA, CDragonTopList::kDragonTab, &LeaderRecord::dragonIndex),
            TableTop(tool->Table(), &LeaderRecord::dragonIndex));
  // Today's pushed figures are those of the leader records, today's own
  // record taken at the download: a minute's move since then changes one
  // day of the 35.
  int compared = 0;
  for (const auto& [stock, row] : tool->Table().Rows()) {
    if (!CLeaderTable::IsBoardRow(stock) || row.leaderVsMarket == 0) continue;
    const StoredLeader f = StoredLeaderOf(stock->GetStockMarketCode(), tradeDate_);
    EXPECT_NEAR(row.leaderVsMarket, f.vsMarket, 100.0 / 35) << stock->GetStockMarketCode();
    ++compared;
  }
  EXPECT_GT(compared, 0);

  // Picking a board shows its members in list B under its name.
  IStockObject* board = nullptr;
  std::set<std::string> members;
  for (const std::string& code : BoardIndexes()) {
    IStockObject* index = StockOf(code);
    members.clear();
    for (const std::string& m : Slots(board_, &IBoardData::GetBoardNames, kNameSlot))
      if (char c[kCodeSlot] = {}; board_->GetBoardIndexByBoardName(m.c_str(), c) && code == c) {
        char* buffer = nullptr;
        const int n = board_->GetBoardStocks(m.c_str(), &buffer);
        for (int i = 0; i < n; ++i)
          if (CLeaderTable::IsLeaderStockRow(StockOf(buffer + size_t(i) * kCodeSlot)))
            members.insert(buffer + size_t(i) * kCodeSlot);
        board_->FreeBuffer2(reinterpret_cast<void**>(&buffer));
      }
    if (index && members.size() >= 2) {
      board = index;
      break;
    }
  }
  ASSERT_NE(board, nullptr) << "a board with two members";
  tool->ShowItem(board, CDragonTopList::kBoardList, 0);
  EXPECT_EQ(tool->ListB()->GetTitle(), wp::FromCodePage(board->GetStockName()));
  std::set<std::string> shown;
  for (IStockObject* s : ShownIn(tool->ListB())) shown.insert(s->GetStockMarketCode());
  EXPECT_EQ(shown, members);

  // A 定式 from the editor joins the box and the choice stays; chosen and
  // computed, it filters list B by its price band.
  // The frame's next subscription pass asks for the members' quotes.
  Subscribe(tool);
  ASSERT_TRUE(PumpUntil(
      [&] {
        const auto& rows = tool->ListB()->Rows();
        return std::all_of(rows.begin(), rows.end(), [](const LeaderRecord& r) { return r.price > 0; });
      },
      30000));
  ASSERT_GE(tool->PatternCombo().SelectString(-1, "全部"), 0);
  std::vector<float> prices;
  for (const LeaderRecord& r : tool->ListB()->Rows()) prices.push_back(r.price);
  std::sort(prices.begin(), prices.end());
  ASSERT_GT(prices.back(), prices.front()) << "members of different prices";
  const float cut = (prices.front() + prices.back()) / 2;
  PatternRecord cheap;
  cheap.conditions[kPatternPrice] = {1, 0, cut};
  ASSERT_TRUE(WritePatternFile(PatternPathOf(patterns, "便宜"), cheap));
  tool->SendMessage(RegisterWindowMessage("EditDone"), 0, 0);
  ASSERT_EQ(tool->PatternCombo().GetCount(), 2);
  CString chosen;
  tool->PatternCombo().GetLBText(tool->PatternCombo().GetCurSel(), chosen);
  EXPECT_EQ(std::string(chosen.GetString()), "全部");
  ASSERT_GE(tool->PatternCombo().SelectString(-1, "便宜"), 0);
  tool->SendMessage(WM_COMMAND, MAKEWPARAM(10, BN_CLICKED), 0);
  ASSERT_FALSE(tool->ListB()->Rows().empty());
  EXPECT_LT(tool->ListB()->Rows().size(), members.size());
  for (const LeaderRecord& r : tool->ListB()->Rows()) EXPECT_LE(r.price, cut) << r.stock->GetStockMarketCode();

  // A past day: the worker's rows from the stored history, which the
  // pushes leave alone until today is computed again.
  const auto days = StoredDays(DATAKIND_KDATA, "SHHQ000001");
  const uint32_t past = std::prev(days.lower_bound(tradeDate_))->first;
  tool->SetPickerDate(past);
  tool->Calculate();
  ASSERT_TRUE(PumpUntil([&] { return tool->PastDay() && !tool->IsRunning(); }, 30000));
  const std::vector<IStockObject*> pastRows = ShownIn(listA);
  const std::vector<float> pastLeaders = TopSet(listA, CDragonTopList::kLeaderTab, &LeaderRecord::leaderVsMarket);
  ASSERT_FALSE(pastRows.empty());
  // The two top sets of that day from the stored leader figures: the mean
  // of the last 35 days' versus-market figure, and its change on the day.
  std::vector<float> leaders, dragons;
  for (const std::string& code : BoardIndexes()) {
    if (!StoredDays(DATAKIND_KDATA, code).count(past)) continue;
    const auto figures = StoredDays(DATAKIND_QUILLLT_B, code);
    std::vector<int32_t> upTo;
    for (const auto& [date, record] : figures)
      if (date <= past) upTo.push_back(int32_t(LoadU32LE(record.data() + 16)));
    auto mean = [&](size_t end) {
      if (end == 0) return 0.0;
      const size_t first = end > 35 ? end - 35 : 0;
      double sum = 0;
      for (size_t i = first; i < end; ++i) sum += upTo[i] * 0.01;
      return sum / double(end - first);
    };
    leaders.push_back(float(mean(upTo.size())));
    dragons.push_back(upTo.size() >= 2 ? float(mean(upTo.size())) - float(mean(upTo.size() - 1)) : 0.0f);
  }
  for (std::vector<float>* v : {&leaders, &dragons}) {
    std::sort(v->rbegin(), v->rend());
    if (v->size() > 5) v->resize(5);
  }
  const std::vector<float> pastDragons = TopSet(listA, CDragonTopList::kDragonTab, &LeaderRecord::dragonIndex);
  ASSERT_EQ(leaders.size(), 5u);
  EXPECT_TRUE(std::any_of(leaders.begin(), leaders.end(), [](float v) { return v != 0; })) << "stored figures";
  ASSERT_EQ(pastLeaders.size(), leaders.size());
  ASSERT_EQ(pastDragons.size(), dragons.size());
  for (size_t i = 0; i < leaders.size(); ++i) {
    EXPECT_NEAR(pastLeaders[i], leaders[i], 1e-3) << i;
    EXPECT_NEAR(pastDragons[i], dragons[i], 1e-3) << i;
  }
  // Its boards' members, each with that day's stored figures and holdings.
  IStockObject* pastBoard = pastRows.front();
  tool->ShowItem(pastBoard, CDragonTopList::kBoardList, 0);
  ASSERT_FALSE(tool->ListB()->Rows().empty()) << pastBoard->GetStockMarketCode();
  int figured = 0, held = 0;
  for (const LeaderRecord& r : tool->ListB()->Rows()) {
    const std::string code = r.stock->GetStockMarketCode();
    const StoredLeader f = StoredLeaderOf(code, past);
    EXPECT_NEAR(r.leaderVsIndustry, f.vsIndustry, 1e-3) << code;
    EXPECT_NEAR(r.leaderVsMarket, f.vsMarket, 1e-3) << code;
    EXPECT_NEAR(r.dragonIndex, f.dragon, 1e-3) << code;
    EXPECT_EQ(r.positionFlags, StoredHoldings(code, past)) << code;
    EXPECT_FLOAT_EQ(r.price, CloseOf(StoredDays(DATAKIND_KDATA, code).at(past))) << code;
    figured += r.leaderVsMarket != 0 ? 1 : 0;
    held += r.positionFlags != 0 ? 1 : 0;
  }
  EXPECT_EQ(figured, int(tool->ListB()->Rows().size())) << "every member has its figures";
  EXPECT_EQ(held, int(tool->ListB()->Rows().size())) << "and its holdings";
  const int pastRebuilds = tool->Rebuilds();
  PumpUntil([] { return false; }, 3000);
  EXPECT_EQ(ShownIn(listA), pastRows);
  EXPECT_EQ(TopSet(listA, CDragonTopList::kLeaderTab, &LeaderRecord::leaderVsMarket), pastLeaders);
  EXPECT_EQ(tool->Rebuilds(), pastRebuilds) << "the pushes rebuild nothing";
  tool->SetPickerDate(tradeDate_);
  tool->Calculate();
  ASSERT_TRUE(PumpUntil([&] { return !tool->PastDay() && !tool->IsRunning(); }, 30000));
  ASSERT_TRUE(PumpUntil([&] { return tool->Rebuilds() > pastRebuilds + 1; }, 30000)) << "today follows the pushes";

  // 超跌龙头 is computed the first time only; its rows fell and have a
  // dragon figure.
  const int calculations = tool->Calculations();
  tool->SelectTab(CDragonPoolView::kOversoldTab);
  ASSERT_TRUE(PumpUntil([&] { return tool->Calculations() == calculations + 1 && !tool->IsRunning(); }, 30000));
  EXPECT_TRUE(tool->ListC()->IsWindowVisible());
  for (const LeaderRecord& r : tool->ListC()->Rows()) {
    EXPECT_LE(r.changePercent, 0.0001f);
    EXPECT_GE(r.dragonIndex, 0.0001f);
  }
  tool->SelectTab(CDragonPoolView::kLeaderTab);
  tool->SelectTab(CDragonPoolView::kOversoldTab);
  EXPECT_EQ(tool->Calculations(), calculations + 1);

  // 超跌龙头 of past days, back from the last one to the first that has an
  // oversold leader: the rows fell that day, lie far below their holding
  // cost, and have the day's figures from the stored records.
  uint32_t oversoldDay = 0;
  for (auto it = std::make_reverse_iterator(days.lower_bound(tradeDate_)); it != days.rend(); ++it) {
    tool->SetPickerDate(it->first);
    const int before = tool->Calculations();
    tool->Calculate();
    ASSERT_TRUE(PumpUntil([&] { return tool->Calculations() == before + 1 && !tool->IsRunning(); }, 30000));
    ASSERT_TRUE(tool->PastDay());
    if (!tool->ListC()->Rows().empty()) {
      oversoldDay = it->first;
      break;
    }
  }
  ASSERT_NE(oversoldDay, 0u) << "an oversold leader on some past day";
  for (const LeaderRecord& r : tool->ListC()->Rows()) {
    const std::string code = r.stock->GetStockMarketCode();
    const StoredLeader f = StoredLeaderOf(code, oversoldDay);
    EXPECT_LE(r.changePercent, 0.0001f) << code;
    EXPECT_LE(r.costDeviation, -16.0f) << code;
    EXPECT_NEAR(r.leaderVsMarket, f.vsMarket, 1e-3) << code;
    EXPECT_NEAR(r.dragonIndex, f.dragon, 1e-3) << code;
    EXPECT_FLOAT_EQ(r.price, CloseOf(StoredDays(DATAKIND_KDATA, code).at(oversoldDay))) << code;
  }
  // 行业龙头 still shows today: its members come from the table and its
  // lists follow the pushes.
  tool->SelectTab(CDragonPoolView::kLeaderTab);
  EXPECT_FALSE(tool->PastDay());
  tool->ShowItem(board, CDragonTopList::kBoardList, 0);
  shown.clear();
  for (IStockObject* s : ShownIn(tool->ListB())) shown.insert(s->GetStockMarketCode());
  EXPECT_EQ(shown, members) << "today's members";
  const int todayRebuilds = tool->Rebuilds();
  ASSERT_TRUE(PumpUntil([&] { return tool->Rebuilds() > todayRebuilds; }, 30000)) << "today follows the pushes";
  tool->SelectTab(CDragonPoolView::kOversoldTab);

  // Its state brings the tab back.
  CDragonPoolView* again = Restored(tool, kSlotDragonPool, 0xFA);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->CurrentTab(), CDragonPoolView::kOversoldTab);
  EXPECT_TRUE(again->ListC()->IsWindowVisible());
  ASSERT_TRUE(PumpUntil([&] { return again->Calculations() >= 1 && !again->IsRunning(); }, 30000));
}

std::vector<IStockObject*> ShownIn(CFVSelfStockList* list) {
  std::vector<IStockObject*> out;
  for (const FVStockRow& r : list->Rows()) out.push_back(r.stock);
  return out;
}

TEST_F(PoolToolsRoad, TheBoardBrowserFollowsReportsPlatesAndTheNextDay) {
  // The shell's notice of changed plates, to the windows of the frames.
  host_.StockGroups().SetBroadcaster([this](const char*) {
    for (HWND frame : flowHost_.frames)
      if (IPluginWindow* view = plugin_->Tool(kSlotFVFull); view && ::IsWindow(frame))
        ::SendMessage(view->GetHwnd(), RegisterWindowMessage("STKUI_BOARD_STK_CHANGED"), 0, 0);
  });
  CFVFullView* tool = OpenBrowser();
  ASSERT_NE(tool, nullptr);
  // The domains' lists: the indexes, and the boards of each kind.
  ASSERT_FALSE(tool->List(0)->Rows().empty());
  for (int i = 1; i <= 3; ++i) {
    ASSERT_FALSE(tool->List(i)->Rows().empty()) << i;
    const std::string prefix = "BARDZ0" + std::to_string(i);
    for (IStockObject* s : ShownIn(tool->List(i))) EXPECT_EQ(std::string(s->GetStockMarketCode()).rfind(prefix, 0), 0u);
  }
  EXPECT_EQ(tool->GroupCount(), 1) << "自选股 alone";

  // Pushed reports move the index rows.
  Subscribe(tool);
  std::map<IStockObject*, float> first;
  for (const FVStockRow& r : tool->List(0)->Rows()) first[r.stock] = r.price;
  ASSERT_TRUE(PumpUntil(
      [&] {
        for (const FVStockRow& r : tool->List(0)->Rows())
          if (r.price > 0 && r.price != first[r.stock]) return true;
        return false;
      },
      30000));

  // A plate added and filled through the groups service becomes a group
  // tab with those stocks.
  const std::string plate = wp::ToCodePage("我的");
  ASSERT_EQ(groups_->AddPlate(plate.c_str()), 0);
  std::vector<IStockObject*> picked;
  for (const std::string& code : Shares())
    if (picked.size() < 3) picked.push_back(StockOf(code));
  ASSERT_EQ(groups_->AddStocksToPlate(plate.c_str(), picked.data(), int(picked.size())), 0);
  ASSERT_EQ(tool->GroupCount(), 2);
  EXPECT_EQ(tool->GroupName(1), "我的");
  tool->SelectGroup(1);
  const std::vector<IStockObject*> shown = ShownIn(tool->List(4));
  EXPECT_EQ(std::set<IStockObject*>(shown.begin(), shown.end()), std::set<IStockObject*>(picked.begin(), picked.end()));

  // The next trading day rebuilds the domains' lists.
  const int rebuilds = tool->Rebuilds();
  ASSERT_EQ(::kill(peers_.quote.pid(), SIGUSR1), 0);
  ASSERT_TRUE(PumpUntil([&] { return tool->Rebuilds() > rebuilds; }, 30000));
  EXPECT_GT(host_.Receiver().GetTradeDate(), tradeDate_);
  for (int i = 0; i <= 3; ++i) EXPECT_FALSE(tool->List(i)->Rows().empty()) << i;

  // Its state brings back the domain tab.
  tool->SelectDomainTab(CFVFullView::kNotionTab);
  CFVFullView* again = Restored(tool, kSlotFVFull, 0xFB);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->CurrentDomainTab(), CFVFullView::kNotionTab);
  EXPECT_TRUE(again->List(2)->IsWindowVisible());
  EXPECT_FALSE(again->List(0)->IsWindowVisible());
}

TEST_F(PoolToolsRoad, AComputationAfterADownloadOfNewerBarsReadsTheNewBars) {
  plugin_->OpenTool(3);
  CFundBehaviorDlg* dialog = plugin_->FundBehaviorDlg();
  ASSERT_NE(dialog, nullptr);
  auto* view = dynamic_cast<CFundFlowView*>(dialog->View());
  ASSERT_NE(view, nullptr);
  auto compute = [&](uint32_t date) {
    SetPickerDateOf(static_cast<CDateTimeCtrl*>(view->Control(CFundFlowView::kDatePicker)), date);
    view->SendMessage(WM_COMMAND, MAKEWPARAM(CFundFlowView::kCalcButton, BN_CLICKED),
                      LPARAM(view->Control(CFundFlowView::kCalcButton)->m_hWnd));
    return PumpUntil([&] { return !view->IsRunning() && view->Control(CFundFlowView::kCalcButton)->IsWindowEnabled(); },
                     60000);
  };
  // The trade day's bars are not stored yet: its rows read the day before.
  ASSERT_TRUE(compute(tradeDate_));
  ASSERT_FALSE(view->Rows().empty());

  // The next trading day; the day that ended comes with a new download.
  ASSERT_EQ(::kill(peers_.quote.pid(), SIGUSR1), 0);
  ASSERT_TRUE(PumpUntil([&] { return host_.Receiver().GetTradeDate() > tradeDate_; }, 30000));
  HistoryDownload download(request_);
  ASSERT_TRUE(download.Run(DATAKIND_KDATA, {"SHHQ", "SZHQ", "BARD"}));

  ASSERT_TRUE(compute(tradeDate_));
  int checked = 0;
  for (const auto& [stock, row] : view->Rows()) {
    const auto bars = StoredDays(DATAKIND_KDATA, stock->GetStockMarketCode());
    const auto bar = bars.find(tradeDate_);
    if (bar == bars.end() || bar == bars.begin()) continue;
    ++checked;
    const float close = CloseOf(bar->second), before = CloseOf(std::prev(bar)->second);
    EXPECT_FLOAT_EQ(row.price, close) << stock->GetStockMarketCode() << ": the new day's close";
    if (before > 0.0001f)
      EXPECT_NEAR(row.changePercent, (close - before) / before * 100, 0.001) << stock->GetStockMarketCode();
  }
  EXPECT_GT(checked, 10) << "the stored day of most rows";
}


// 资金流速计 over a market of the size the terminal's own run starts, its
// clock held at a morning and at an afternoon minute: some shares are on
// their way to a limit at any minute, so both forecast lists hold shares,
// and each listed share does get to its limit within the quarter hour in
// the server's own market.
class SpeedMeterRoad : public PoolToolsRoad, public ::testing::WithParamInterface<const char*> {
 protected:
  static constexpr int kShares = 3000;
  bool StartMarket() override {
    return peers_.Start(work.path(), kShares, 400, {"--date", "20240523", "--clock", GetParam(), "--speed", "0"});
  }
  uint32_t MarketDate() const override { return 20240523; }
  bool DownloadsHistory() const override { return false; }

  // The session second of the held clock.
  static int SessionSecond() {
    const int hhmmss = std::atoi(GetParam());
    const int s = hhmmss / 10000 * 3600 + hhmmss / 100 % 100 * 60 + hhmmss % 100;
    return s < 13 * 3600 ? s - (9 * 3600 + 1800) : s - 13 * 3600 + 7200;
  }
};

TEST_P(SpeedMeterRoad, BothForecastListsHoldSharesOnTheirWayToALimit) {
  plugin_->OpenTool(0);
  auto* tool = Opened<CZJLSView>(kSlotZJLS);
  ASSERT_NE(tool, nullptr);
  CZJLSChartWnd* chart = tool->Chart();
  ASSERT_NE(chart, nullptr);
  const auto click = [&](UINT id) {
    tool->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(tool->Control(id)->m_hWnd));
  };
  const auto clickTab = [&](int i) {
    const RECT r = tool->TabBox(i);
    tool->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    tool->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  };
  click(2);  // 计算 for today: the live rows as the pushes keep them
  Subscribe(tool);
  // The market-wide forecast pushes reach (nearly) every share's row.
  const auto priced = [&] {
    int n = 0;
    for (const auto& [id, row] : chart->Rows().live) n += row.price >= 0.01f && row.forecast15 != 0;
    return n;
  };
  ASSERT_TRUE(PumpUntil([&] { return priced() > kShares / 2; }, 60000)) << priced();
  PumpUntil([] { return false; }, 2000);

  const quill::market::CMarket market({1, kShares, 20240523});
  const int second = SessionSecond(), minute = quill::market::DayPath::MinuteOf(second);
  const quill::market::TradingCalendar& cal = quill::market::TradingCalendar::Get();
  const ForecastThresholds limits = chart->Thresholds();
  for (int tab : {0, 1}) {
    SCOPED_TRACE(tab == 0 ? "涨停预报" : "跌停预报");
    clickTab(tab);
    ASSERT_EQ(tool->SelectedTab(), 28 + tab);
    Subscribe(tool);
    const CZJLSPoolList* list = chart->List();
    ASSERT_TRUE(PumpUntil([&] { return list->RowCount() > 0; }, 30000)) << "a share on its way to its limit";
    EXPECT_LE(list->RowCount(), 40) << "a few, not many";
    for (const PoolRow& row : list->Rows()) {
      ASSERT_NE(row.stock, nullptr);
      const std::string code = row.stock->GetStockMarketCode();
      SCOPED_TRACE(code);
      if (tab == 0) {
        EXPECT_GT(row.probability15, limits.up);
      } else {
        EXPECT_LT(row.probability15, limits.down);
      }
      EXPECT_LT(std::fabs(row.probability15), 100.0f) << "not at the limit already";
      const quill::market::Security* s =
          market.ByCode(code.rfind("SHHQ", 0) == 0 ? quill::market::kShanghai : quill::market::kShenzhen, code.substr(4));
      ASSERT_NE(s, nullptr);
      const quill::market::DayPath* path = market.Path(*s, 20240523);
      ASSERT_NE(path, nullptr);
      const int32_t ref = market.ReferencePrice(*s);
      const int32_t limit = tab == 0 ? quill::market::LimitUp(*s, ref) : quill::market::LimitDown(*s, ref);
      const quill::market::MinuteCurve curve(*s, path->bar, cal.IndexOf(20240523));
      const int32_t now = market.Now(*s, second).last;
      EXPECT_NE(now, limit);
      int32_t nearest = std::abs(now - limit);
      for (int k = 1; k <= 15; ++k)
        nearest = std::min(nearest, std::abs(curve.PriceAt(std::min(minute + k, quill::market::kSessionMinutes)) - limit));
      EXPECT_LT(nearest, std::abs(now - limit)) << "on its way to the limit";
      EXPECT_LE(nearest, ref / 200) << "and gets there, or nearly, within 15 minutes";
    }
    // The 5分钟预测档位 of the listed shares comes with their forecast
    // records and points the way the share goes.
    ASSERT_TRUE(PumpUntil(
        [&] {
          for (const PoolRow& row : list->Rows())
            if (tab == 0 ? row.grade5 > 0 : row.grade5 < 0) return true;
          return false;
        },
        30000));
  }
  CloseTools();
}

INSTANTIATE_TEST_SUITE_P(Clock, SpeedMeterRoad, ::testing::Values("100000", "143000"),
                         [](const auto& info) { return std::string(info.param[0] == '1' && info.param[1] == '0' ? "Morning" : "Afternoon"); });

}  // namespace

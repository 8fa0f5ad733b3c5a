// The full after-hours download and the decision tools' first 计算 after
// it, as a user meets them: the loopback quote server's whole market (5,000
// shares from 1991 to its open day), signed on through the real network
// libraries, 下载历史数据 with every category ticked and 增量下载数据 unticked
// into a fresh local database; then 资金流向's first 计算 over every board and
// stock. The other benchmarks of this file open the other tools over the
// database the download left, each with a fresh host (stock objects that
// hold nothing yet) and a fresh plug-in: 资金决策, 技术决策 and 资金流向 for
// the trade date and a past day, and 操盘精灵监控's calculation at its open.
//
// Figures (counters of the one iteration): download_s, records (stored),
// db_bytes (the database's files on disk), bytes_per_record, and calc_s of
// each tool. QUILL_BENCH_STOCKS (5000) and QUILL_BENCH_DATE (the market's
// open day, today by default) change the market; QUILL_BENCH_DIR the folder
// of the work folder (the system's temporary folder). QUILL_BENCH_REUSE names
// the work folder of an earlier run, kept as it is: the download is not run
// again, its database is measured and the 计算 go over it. QUILL_BENCH_KEEP=1
// leaves the work folder of a run in place for such a later run.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QTimer>
#include <benchmark/benchmark.h>

#include "database.h"
#include "decision_tool_view.h"
#include "domain.h"
#include "fake_command_item.h"
#include "download_dlg.h"
#include "result_lists.h"
#include "flow_doubles.h"
#include "fund_behavior_dlg.h"
#include "fund_flow_plugin.h"
#include "fund_flow_view.h"
#include "host_object.h"
#include "jl_pool_view.h"
#include "loopback_peers.h"
#include "market_calendar.h"
#include "messages.h"
#include "picker_date.h"
#include "profile.h"
#include "qt_bench_main.h"
#include "session_support.h"
#include "stock_container.h"
#include "subscription_collector.h"
#include "user_folders.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs the message loop as the terminal's does, blocked until events come,
// until the condition holds or ms have passed.
bool PumpUntil(const std::function<bool()>& done, int ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  QTimer clock;  // wakes the loop to look at the time
  clock.start(100);
  wp::RunModalLoop([&] { return !done() && Clock::now() < end; }, nullptr);
  return done();
}

std::string Env(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

// The stored kinds of the download.
constexpr int kDownloadedKinds[] = {DATAKIND_EXRIGHTS,  DATAKIND_KDATA,          DATAKIND_KEYFINANCE,
                                    DATAKIND_PAIDDATA,  DATAKIND_SIMUKLINE,      DATAKIND_FUNDACTION_DAY,
                                    DATAKIND_FUNDFLOW_DAY};

// The work folder, the peers and the downloaded database, kept for the
// process: the tools' benchmarks read what the download stored.
class Market {
 public:
  static Market& Get() {
    static Market m;
    return m;
  }
  ~Market() {
    peers_.Stop();
    std::error_code ec;
    if (!folder_.empty() && !reused && Env("QUILL_BENCH_KEEP", "") != "1") std::filesystem::remove_all(folder_, ec);
  }

  bool Started(std::string* why) {
    if (started_) return true;
    const std::string base = Env("QUILL_BENCH_DIR", std::filesystem::temp_directory_path().c_str());
    folder_ = base + "/bench-full-download-" + std::to_string(::getpid());
    const std::string reuse = Env("QUILL_BENCH_REUSE", "");
    std::error_code ec;
    if (!reuse.empty()) {
      if (!std::filesystem::exists(reuse + "/data/road.db", ec)) {
        *why = "QUILL_BENCH_REUSE holds no database";
        return false;
      }
      folder_ = reuse;
      reused = true;
    }
    std::filesystem::create_directories(folder_ + "/data", ec);
    std::filesystem::create_directories(folder_ + "/config", ec);
    std::filesystem::create_directories(folder_ + "/Plugins", ec);
    for (const char* table : {"hzk.txt", "hdyz.txt"})
      std::filesystem::copy_file(TableFile(table), folder_ + "/data/" + table, ec);
    AfxGetProfile().SetWorkDirectory((folder_ + "/").c_str());
    wp::SetUserConfigFolder(folder_ + "/config");
    const std::string date = Env("QUILL_BENCH_DATE", "today");
    if (!peers_.Start(folder_, std::atoi(Env("QUILL_BENCH_STOCKS", "5000").c_str()), 0,
                      {"--date", date, "--speed", "0"})) {
      *why = "the loopback peers did not start";
      return false;
    }
    started_ = true;
    return true;
  }
  LoopbackPeers& Peers() { return peers_; }
  const std::string& Folder() const { return folder_; }
  bool downloaded = false;
  bool reused = false;

 private:
  LoopbackPeers peers_;
  std::string folder_;
  bool started_ = false;
};

// A signed-on host over the market's database, as a terminal after its
// start: its receiver's stock objects hold nothing yet.
class Session {
 public:
  bool Open(std::string* why) {
    Market& m = Market::Get();
    if (!m.Started(why)) return false;
    AfxGetProfile().SetWorkDirectory((m.Folder() + "/").c_str());
    request_ = m.Peers().SignOnHost(host_, m.Folder(), why);
    if (!request_) return false;
    // The boards of the static data, which the tools' stock lists are made
    // of, as a user who opens a tool some time after the sign-on has them.
    const bool boards = PumpUntil(
        [] {
          return AfxGetTradeDomainContainer().GetSize() > 0 && AfxGetNotionDomainContainer().GetSize() > 0 &&
                 AfxGetAddrDomainContainer().GetSize() > 0;
        },
        120 * 1000);
    if (!boards) *why = "the boards of the static data did not come";
    return boards;
  }
  ~Session() {
    CloseTools();
    if (plugin_) {
      plugin_->Shutdown();
      static_cast<IPlugin*>(plugin_)->Release();
    }
    if (main_.m_hWnd) main_.DestroyWindow();
    wp::PumpMessages();
    for (IUnknown* u : {static_cast<IUnknown*>(collector_), static_cast<IUnknown*>(board_),
                        static_cast<IUnknown*>(groups_)})
      if (u) u->Release();
    host_.Shutdown();
    AfxReleaseDB();
    AfxGetStockContainer().RemoveAll();
    for (CDomainContainer* c : {&AfxGetTradeDomainContainer(), &AfxGetNotionDomainContainer(),
                                &AfxGetAddrDomainContainer(), &AfxGetGroupContainer(), &AfxGetPlateStockContainer()})
      c->RemoveAll();
  }

  INetAsyncRequest* Request() const { return request_; }
  CHostServices& Host() { return host_; }

  // The plug-in over the host's market, as the terminal loads it.
  bool StartPlugin(std::string* why) {
    void* p = nullptr;
    if (host_.QueryService(SID_BoardData, IID_IBoardData, &p) != S_OK) return Fail(why, "no board data");
    board_ = static_cast<IBoardData*>(p);
    if (host_.QueryService(SID_StockGroups, IID_IStockGroups, &p) != S_OK) return Fail(why, "no groups");
    groups_ = static_cast<IStockGroups*>(p);
    if (host_.GetServiceObject(CLSID_SubscriptionCollector, IID_ISubscriptionCollector, &p) != S_OK)
      return Fail(why, "no collector");
    collector_ = static_cast<ISubscriptionCollector*>(p);
    RegisterFlowResources();
    flowHost_.pluginFolder = Market::Get().Folder() + "/Plugins";
    flowHost_.receiver = &host_.Receiver();
    flowHost_.board = board_;
    flowHost_.collector = collector_;
    collector_->AddRef();  // the plug-in's own, released at its shutdown
    flowHost_.chartLoadAnswer = 1;
    if (!main_.CreateEx(0, nullptr, "", WS_OVERLAPPEDWINDOW, CRect(0, 0, 1600, 1000), nullptr, 0))
      return Fail(why, "no main window");
    flowHost_.mainWindow = main_.m_hWnd;
    plugin_ = new CFundFlowPlugin;
    if (plugin_->Initialize(&flowHost_) != 1) return Fail(why, "the plug-in did not start");
    Flow().request = request_;
    Flow().groups = groups_;
    return true;
  }
  CFundFlowPlugin* Plugin() const { return plugin_; }
  template <class Tool>
  Tool* Opened(int slot) {
    auto* tool = dynamic_cast<Tool*>(plugin_->Tool(slot));
    if (tool && tool->m_hWnd) {
      tool->GetParent()->MoveWindow(0, 0, 1600, 1000);
      tool->MoveWindow(0, 0, 1500, 931);
    }
    return tool;
  }
  void CloseTools() {
    for (HWND frame : flowHost_.frames)
      if (::IsWindow(frame)) ::DestroyWindow(frame);
    wp::PumpMessages();
  }

 private:
  static bool Fail(std::string* why, const char* text) {
    *why = text;
    return false;
  }
  CHostServices host_;
  INetAsyncRequest* request_ = nullptr;
  IBoardData* board_ = nullptr;
  IStockGroups* groups_ = nullptr;
  ISubscriptionCollector* collector_ = nullptr;
  FlowTestHost flowHost_;
  CWnd main_;
  CFundFlowPlugin* plugin_ = nullptr;
};

uint64_t DatabaseBytes(const std::string& folder) {
  uint64_t bytes = 0;
  std::error_code ec;
  for (const char* suffix : {"", "-wal"}) {
    const auto n = std::filesystem::file_size(folder + "/data/road.db" + suffix, ec);
    if (!ec) bytes += n;
  }
  return bytes;
}

// The download dialog as the frame opens it, every category ticked and
// 增量下载数据 unticked; true when all seven tasks ended done.
bool FullDownload(INetAsyncRequest* request, std::string* why) {
  RegisterDownloadResources(QUILL_BIN_DIR "/");
  auto* dlg = new CDownloadDlg(nullptr, request);
  dlg->SetAutoDelete(TRUE);
  if (!dlg->Create(CDownloadDlg::IDD, nullptr)) {
    *why = "the download dialog did not open";
    return false;
  }
  const HWND window = dlg->m_hWnd;
  dlg->ShowWindow(SW_SHOW);
  using O = CDownloadOptionsDlg;
  for (UINT id : {O::IDC_EXRIGHTS_INCREMENTAL, O::IDC_DAY_KLINE_INCREMENTAL, O::IDC_OWN_DATA_INCREMENTAL})
    dlg->OptionsPage().CheckDlgButton(int(id), BST_UNCHECKED);
  ::SendMessage(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  const bool ended = PumpUntil([&] { return dlg->GetState() == CDownloadDlg::kFinished; }, 3600 * 1000);
  int done = 0;
  for (int i = 0; i < dlg->TaskListPage().List().GetItemCount(); ++i)
    done += dlg->TaskListPage().List().GetItemText(i, 1) == CString("下载完成") ? 1 : 0;
  if (::IsWindow(dlg->FinishedBox())) ::DestroyWindow(dlg->FinishedBox());
  ::DestroyWindow(window);
  if (!ended || done != 7) *why = ended ? "a task did not end done" : "the download did not end";
  return ended && done == 7;
}

uint32_t PastDay(uint32_t tradeDate) {
  // About two months back: a day the tools compute from stored days only.
  uint32_t y = tradeDate / 10000, m = tradeDate / 100 % 100, d = tradeDate % 100;
  if (m <= 2) {
    m += 10;
    --y;
  } else {
    m -= 2;
  }
  // The market's trading day on or before it.
  const auto& calendar = quill::market::TradingCalendar::Get();
  const int day = int(y * 10000 + m * 100 + std::min<uint32_t>(d, 28));
  return uint32_t(calendar.DateAt(calendar.IndexOnOrBefore(day)));
}

void BM_FullDownloadThenFundFlow(benchmark::State& state) {
  for (auto _ : state) {
    Session session;
    std::string why;
    if (!session.Open(&why)) {
      state.SkipWithError(why.c_str());
      return;
    }
    const auto start = Clock::now();
    if (!Market::Get().reused && !FullDownload(session.Request(), &why)) {
      state.SkipWithError(why.c_str());
      return;
    }
    const double downloadSeconds = Market::Get().reused ? 0 : Seconds(Clock::now() - start);
    Market::Get().downloaded = true;
    int64_t records = 0;
    for (int kind : kDownloadedKinds) {
      const int n = AfxGetDB()->CountRecords(kind);
      std::fprintf(stderr, "kind %d: %d records\n", kind, n);
      records += n;
    }
    const uint64_t bytes = DatabaseBytes(Market::Get().Folder());
    if (!Market::Get().reused) state.counters["download_s"] = downloadSeconds;
    state.counters["records"] = double(records);
    state.counters["db_bytes"] = double(bytes);
    state.counters["bytes_per_record"] = records ? double(bytes) / double(records) : 0;
    // Said at once: the 计算 after it may take long.
    std::fprintf(stderr, "download: %.1f s, %lld records, %llu bytes on disk, %.1f bytes a record\n",
                 downloadSeconds, (long long)records, (unsigned long long)bytes,
                 records ? double(bytes) / double(records) : 0.0);

    if (!session.StartPlugin(&why)) {
      state.SkipWithError(why.c_str());
      return;
    }
    session.Plugin()->ShowFundBehaviorDlg();
    CFundBehaviorDlg* dialog = session.Plugin()->FundBehaviorDlg();
    auto* view = dialog ? dynamic_cast<CFundFlowView*>(dialog->View()) : nullptr;
    if (!view) {
      state.SkipWithError("资金流向 did not open");
      return;
    }
    dialog->MoveWindow(0, 0, 1600, 1000, TRUE);
    wp::PumpMessages();
    const auto calc = Clock::now();
    view->SendMessage(WM_COMMAND, MAKEWPARAM(CFundFlowView::kCalcButton, BN_CLICKED),
                      LPARAM(view->Control(CFundFlowView::kCalcButton)->m_hWnd));
    PumpUntil([&] { return !view->IsRunning() && view->Control(CFundFlowView::kCalcButton)->IsWindowEnabled(); },
              600 * 1000);
    state.counters["calc_s"] = Seconds(Clock::now() - calc);
    state.counters["rows"] = double(view->Rows().size());
  }
}
BENCHMARK(BM_FullDownloadThenFundFlow)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// One tool's first 计算 over the downloaded database with a fresh host.
void ToolFirstCalc(benchmark::State& state,
                   const std::function<bool(Session&, uint32_t date, std::string* why, double* rows)>& run,
                   bool pastDay) {
  if (!Market::Get().downloaded) {
    state.SkipWithError("runs after BM_FullDownloadThenFundFlow");
    return;
  }
  for (auto _ : state) {
    Session session;
    std::string why;
    if (!session.Open(&why) || !session.StartPlugin(&why)) {
      state.SkipWithError(why.c_str());
      return;
    }
    const uint32_t trade = session.Host().Receiver().GetTradeDate();
    double rows = 0;
    const auto calc = Clock::now();
    if (!run(session, pastDay ? PastDay(trade) : trade, &why, &rows)) {
      state.SkipWithError(why.c_str());
      return;
    }
    state.counters["calc_s"] = Seconds(Clock::now() - calc);
    state.counters["rows"] = rows;
  }
}

bool FundFlowCalc(Session& s, uint32_t date, std::string* why, double* rows) {
  s.Plugin()->ShowFundBehaviorDlg();
  CFundBehaviorDlg* dialog = s.Plugin()->FundBehaviorDlg();
  auto* view = dialog ? dynamic_cast<CFundFlowView*>(dialog->View()) : nullptr;
  if (!view) {
    *why = "资金流向 did not open";
    return false;
  }
  dialog->MoveWindow(0, 0, 1600, 1000, TRUE);
  SetPickerDateOf(static_cast<CDateTimeCtrl*>(view->Control(CFundFlowView::kDatePicker)), date);
  view->SendMessage(WM_COMMAND, MAKEWPARAM(CFundFlowView::kCalcButton, BN_CLICKED),
                    LPARAM(view->Control(CFundFlowView::kCalcButton)->m_hWnd));
  const bool ended = PumpUntil(
      [&] { return !view->IsRunning() && view->Control(CFundFlowView::kCalcButton)->IsWindowEnabled(); }, 600 * 1000);
  *rows = double(view->Rows().size());
  if (!ended) *why = "资金流向 did not end";
  return ended;
}

// 资金决策 (the plug-in's tool 5) or 技术决策 (tool 6).
bool DecisionCalc(Session& s, int slot, int index, uint32_t date, std::string* why, double* rows) {
  s.Plugin()->OpenTool(index);
  auto* tool = s.Opened<CDecisionToolView>(slot);
  if (!tool) {
    *why = "the tool did not open";
    return false;
  }
  PumpUntil([&] { return !tool->IsRunning(); }, 600 * 1000);
  tool->SetPickerDate(date);
  tool->SendMessage(WM_COMMAND, MAKEWPARAM(CDecisionToolView::kCalcButton, BN_CLICKED),
                    LPARAM(tool->Button(CDecisionToolView::kCalcButton).m_hWnd));
  const bool ended = tool->CalcDate() == date && PumpUntil([&] { return !tool->IsRunning(); }, 600 * 1000);
  *rows = tool->List() ? double(tool->List()->RowCount()) : 0;
  if (!ended) *why = "the tool did not end";
  return ended;
}

bool MonitorCalc(Session& s, uint32_t date, std::string* why, double* rows) {
  FakeCommandItem item;
  item.commandId = 3;  // the plug-in's menu item
  s.Plugin()->ExecCommand(&item);
  auto* tool = s.Opened<CJLPoolView>(kSlotJLPool);
  if (!tool) {
    *why = "操盘精灵监控 did not open";
    return false;
  }
  bool ended = PumpUntil([&] { return tool->Calculations() >= 1 && !tool->IsRunning(); }, 600 * 1000);
  if (ended && date != tool->ResultDate()) {
    const int before = tool->Calculations();
    tool->SetPickerDate(date);
    tool->Calculate();
    ended = PumpUntil([&] { return tool->Calculations() > before && !tool->IsRunning(); }, 600 * 1000);
  }
  *rows = double(tool->Records().size());
  if (!ended) *why = "操盘精灵监控 did not end";
  return ended;
}

void BM_FirstCalc_FundFlow(benchmark::State& state) { ToolFirstCalc(state, FundFlowCalc, state.range(0) != 0); }
void BM_FirstCalc_FundDecision(benchmark::State& state) {
  ToolFirstCalc(state, [](Session& s, uint32_t d, std::string* w, double* r) { return DecisionCalc(s, kSlotZJPool, 5, d, w, r); },
                state.range(0) != 0);
}
void BM_FirstCalc_TechDecision(benchmark::State& state) {
  ToolFirstCalc(state, [](Session& s, uint32_t d, std::string* w, double* r) { return DecisionCalc(s, kSlotQBPool, 6, d, w, r); },
                state.range(0) != 0);
}
void BM_FirstCalc_Monitor(benchmark::State& state) { ToolFirstCalc(state, MonitorCalc, state.range(0) != 0); }
// Argument 0: the trade date; 1: a past day.
BENCHMARK(BM_FirstCalc_FundFlow)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_FirstCalc_FundDecision)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_FirstCalc_TechDecision)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_FirstCalc_Monitor)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

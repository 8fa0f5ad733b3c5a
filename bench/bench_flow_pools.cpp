// The pool tools' hot paths over a market of 5,000 stocks in 50 industry
// boards. Targets: 操盘精灵监控 takes 5,000 kind-35 records with 5 % of
// the signals changing in 5 ms and 5,000 kind-24, kind-48 or kind-32
// records in 1 ms each; 行业龙头 takes 5,000 kind-24 items of field 164
// with its lists rebuilt in 2 ms and 5,000 reports, kind-48 or kind-32
// records through its table and lists in 1.5 ms; 化龙池 takes 5,000 kind-32
// or kind-48 records with its five lists refreshed in 1 ms. The workers:
// the 超跌龙头 pass over 5,000 stocks of 500 bars and 500 daily records in
// 3 s, and 操盘精灵监控's past-day scan in 2 s.
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "dragon_pool_view.h"
#include "flow_doubles.h"
#include "fund_flow_plugin.h"
#include "fv_full_view.h"
#include "jl_pool_view.h"
#include "jl_pool_wnd.h"
#include "signal_list.h"
#include "leader_calc.h"
#include "messages.h"
#include "pool_doubles.h"
#include "qt_bench_main.h"
#include "signal_calc.h"
#include "temp_folder.h"

using namespace pool_test;

namespace {

// 5,000 divides evenly by the 50 boards, which gives each board 100 members, and by 20, which
// makes 5 % of the signals turn in each round.
constexpr int kStocks = 5000;
constexpr int kBoards = 50;
constexpr int kDays = 500;

std::vector<uint32_t> Dates(int n) {
  using namespace std::chrono;
  std::vector<uint32_t> out;
  sys_days day = sys_days(year(2022) / 1 / 3);
  // Only weekdays are kept, counted from Monday 20220103, so entry 4 is 20220107 and entry 5 is
  // 20220110. These are real calendar dates, in rising order without repeats.
  while (int(out.size()) < n) {
    const weekday w{day};
    if (w != Saturday && w != Sunday) {
      const year_month_day ymd{day};
      out.push_back(uint32_t(int(ymd.year()) * 10000 + unsigned(ymd.month()) * 100 + unsigned(ymd.day())));
    }
    day += days(1);
  }
  return out;
}

// The market: stocks with bars and daily records, each board with its
// index and 100 members.
struct PoolMarket {
  PoolReceiver market;
  PoolBoards boards;
  std::vector<PoolStock*> stocks;
  std::vector<PoolStock*> indices;
  std::vector<uint32_t> dates = Dates(kDays);

  PoolMarket() {
    for (int b = 0; b < kBoards; ++b) {
      char code[16];
      std::snprintf(code, sizeof code, "BARDZ01%03d", b + 1);
      PoolStock* index = market.Add(code, "行业" + std::to_string(b));
      index->index = true;
      indices.push_back(index);
      boards.boards.push_back({"行业" + std::to_string(b), code, {}});
    }
    for (int i = 0; i < kStocks; ++i) {
      char code[16];
      std::snprintf(code, sizeof code, i % 2 ? "SHHQ6%05d" : "SZHQ0%05d", i);
      PoolStock* s = market.Add(code);
      stocks.push_back(s);
      boards.boards[size_t(i % kBoards)].members.push_back(code);
      boards.aShares.push_back(code);
      boards.codesOfTypes.push_back(code);
    }
  }

  // Bars falling through the last days, so that most stocks reach the
  // oversold pass's later tests, and a record of each daily kind per day.
  void FillHistory() {
    for (size_t i = 0; i < stocks.size(); ++i) {
      PoolStock* s = stocks[i];
      std::vector<Bar> bars;
      float close = 20.0f + float(i % 7);
      for (int d = 0; d < kDays; ++d) {
        const float open = close;
        // Each bar opens at the close before it. Up to day 494 the close drifts by a tenth of a
        // percent; days 495 to 499 each take off 10 %, which leaves about 59 % of the price. The
        // comparison follows kDays, so the fall stays at the end if kDays changes.
        close *= d > kDays - 6 ? 0.9f : (d % 3 ? 1.001f : 0.999f);
        bars.push_back({dates[size_t(d)], open, std::max(open, close) + 0.1f, std::min(open, close) - 0.1f, close,
                        100000});
        s->turnover[dates[size_t(d)]] = 2.0 + d % 5;
        s->AddLeader(dates[size_t(d)], int32_t((i * 7 + size_t(d) * 13) % 900), int32_t((i * 3 + size_t(d) * 11) % 900));
        // The bits switch between two patterns every 40 days, and neighbouring stocks are in
        // opposite phase: on day 0 stock 0 has 0b00001 and stock 1 has 0b00101. The stocks'
        // pattern is shifted by 5, the indices' below by 10.
        s->AddPosition(dates[size_t(d)], uint32_t((d / 40 + i) % 2 ? 0b00101 : 0b00001) << 5);
        if (d % 50 == 0) s->AddValuation(dates[size_t(d)], close * 1.2f);
      }
      s->SetBars(bars);
      s->AddExRights(dates[100], 10000, 1.0f);
    }
    for (PoolStock* index : indices) {
      std::vector<Bar> bars;
      for (int d = 0; d < kDays; ++d) bars.push_back({dates[size_t(d)], 1000, 1010, 990, 1000, 1});
      index->SetBars(bars);
      for (int d = 0; d < kDays; ++d) index->AddPosition(dates[size_t(d)], uint32_t(d % 2 ? 0b00101 : 0b00001) << 10);
    }
  }
};

PoolMarket& Market() {
  static PoolMarket* market = new PoolMarket;
  return *market;
}

// The plug-in over the market, with a frame for the tools.
struct PoolPlugin {
  TempFolder folder;
  FlowTestHost host;
  PoolGroups groups;
  RecordingCollector collector;
  CFundFlowPlugin* plugin = nullptr;
  TestHostFrame* frame = nullptr;

  PoolPlugin() {
    RegisterFlowResources();
    PoolMarket& m = Market();
    m.market.tradeDate = m.dates.back();
    // The host's fields are set before Initialize gets it. They are plain pointers to members of
    // this object and to the market, so both have to last as long as the plug-in uses them.
    host.pluginFolder = folder.path();
    host.receiver = &m.market;
    host.board = &m.boards;
    host.collector = &collector;
    plugin = new CFundFlowPlugin;
    plugin->Initialize(&host);
    // Set after Initialize, so that these values stand whatever Initialize put there: tools opened
    // later find no request and no navigator, and see the groups of this object.
    Flow().request = nullptr;
    Flow().groups = &groups;
    Flow().navigator = nullptr;
    for (int i = 0; i < 40; ++i) groups.favourites.push_back(m.stocks[size_t(i)]->GetStockMarketCode());
    frame = new TestHostFrame;
    frame->CreateEx(0, nullptr, "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 1400, 900), nullptr, 0);
  }
};

PoolPlugin& Plugin() {
  static PoolPlugin* plugin = new PoolPlugin;
  return *plugin;
}

template <class Pred>
void PumpUntil(Pred pred) {
  // Messages are handled on this thread while waiting, so a tool can take in results that reach it
  // as window messages. There is no time limit: a condition that never holds keeps the loop
  // running.
  while (!pred()) {
    wp::PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

template <class Tool>
Tool* OpenTool() {
  auto* tool = new Tool;
  tool->Create(Plugin().frame, 0);
  tool->MoveWindow(0, 0, 1400, 900, TRUE);
  return tool;
}

template <class Record>
void Send(CWnd* tool, UINT kind, const std::vector<Record>& records) {
  // The packet is a local that is passed by address. SendMessage returns only after the window has
  // handled it, so the pointer stays valid and the handling falls within the measured time; a
  // posted message would find the packet gone.
  RcvDataPacket p = PacketOf(kind, records.data(), uint32_t(records.size()));
  tool->SendMessage(FlowMessages().receiverData, kind, reinterpret_cast<LPARAM>(&p));
}

// 5,000 fixed-size records of a kind, each with its stock id first.
std::vector<std::array<uint8_t, 292>> FundFlows() {
  std::vector<std::array<uint8_t, 292>> out(kStocks);
  for (int i = 0; i < kStocks; ++i) {
    out[size_t(i)].fill(0);
    quill::StoreU32LE(out[size_t(i)].data(), Market().stocks[size_t(i)]->GetStkID());
    quill::StoreU32LE(out[size_t(i)].data() + 8, uint32_t(1000 + i));
  }
  return out;
}
std::vector<std::array<uint8_t, 52>> FundActions() {
  std::vector<std::array<uint8_t, 52>> out(kStocks);
  for (int i = 0; i < kStocks; ++i) {
    out[size_t(i)].fill(0);
    quill::StoreU32LE(out[size_t(i)].data(), Market().stocks[size_t(i)]->GetStkID());
    quill::StoreU32LE(out[size_t(i)].data() + 12, uint32_t(500 + i));
  }
  return out;
}
std::vector<ServerSortRecord> Rankings(uint16_t field, int64_t offset) {
  std::vector<ServerSortRecord> out;
  // 37 shares no factor with 5,000, so a push holds each value from 0 to 4999 once. Another offset
  // changes each stock's value: stock 1 has 37 with offset 0 and 138 with offset 101.
  for (int i = 0; i < kStocks; ++i)
    out.push_back(SortItem(field, Market().stocks[size_t(i)]->GetStkID(), (i * 37 + offset) % 5000));
  return out;
}
std::vector<report_t> Reports(float offset) {
  std::vector<report_t> out;
  for (int i = 0; i < kStocks; ++i) {
    const float p = 10.0f + float(i % 100) * 0.1f + offset;
    out.push_back(Report(Market().stocks[size_t(i)]->GetStockMarketCode(), p, p + 0.2f, p - 0.2f, 1000));
  }
  return out;
}

// ---- 操盘精灵监控 ----

CJLPoolView* JLTool() {
  // The tool is opened once for the process. The wait lets its first calculation finish, so that
  // this background work does not run into the timed rounds.
  static CJLPoolView* tool = [] {
    CJLPoolView* t = OpenTool<CJLPoolView>();
    PumpUntil([t] { return t->Calculations() >= 1 && !t->IsRunning(); });
    return t;
  }();
  return tool;
}

void BM_JLPositions(benchmark::State& state) {
  CJLPoolView* tool = JLTool();
  const uint32_t today = Market().dates.back();
  std::vector<SWav2ZnData> records(kStocks);
  for (int i = 0; i < kStocks; ++i) {
    records[size_t(i)] = {};
    records[size_t(i)].m_dwStockId = Market().stocks[size_t(i)]->GetStkID();
    records[size_t(i)].m_dwDate = today;
    records[size_t(i)].m_dwBits = (i % 2 ? 0b00101u : 0b00001u) << 5;
  }
  Send(tool, 35, records);
  // Round r flips one bit for stocks r % 20, r % 20 + 20 and so on, 250 of the 5,000. The records
  // keep the change, so a stock turns back 20 rounds later: 0b00101 becomes 0b00001 and then
  // 0b00101 again.
  int round = 0;
  for (auto _ : state) {
    // One stock in twenty turns.
    for (int i = round % 20; i < kStocks; i += 20) records[size_t(i)].m_dwBits ^= 0b00100u << 5;
    ++round;
    Send(tool, 35, records);
  }
  state.counters["rows"] = double(tool->PoolWnd()->List(1)->RowCount());
}
BENCHMARK(BM_JLPositions)->Unit(benchmark::kMillisecond);

void BM_JLRecords(benchmark::State& state) {
  CJLPoolView* tool = JLTool();
  const auto flows = FundFlows();
  const auto actions = FundActions();
  int round = 0;
  for (auto _ : state) {
    switch (state.range(0)) {
      // The offset grows by one per round, so every stock's value differs from the round before,
      // while kinds 48 and 32 send the same records again.
      case 24: Send(tool, 24, Rankings(127, ++round)); break;
      case 48: Send(tool, 48, actions); break;
      default: Send(tool, 32, flows); break;
    }
  }
}
BENCHMARK(BM_JLRecords)->Arg(24)->Arg(48)->Arg(32)->Unit(benchmark::kMillisecond);

// ---- 行业龙头 ----

CDragonPoolView* DragonTool() {
  static CDragonPoolView* tool = [] {
    CDragonPoolView* t = OpenTool<CDragonPoolView>();
    PumpUntil([t] { return t->Calculations() >= 1 && !t->IsRunning(); });
    return t;
  }();
  return tool;
}

void BM_DragonLeaderPush(benchmark::State& state) {
  CDragonPoolView* tool = DragonTool();
  std::vector<std::vector<ServerSortRecord>> pushes;
  for (int i = 0; i < 4; ++i) pushes.push_back(Rankings(164, i * 101));
  size_t round = 0;
  // The tool's count before the loop is the base for the check after it: the total must have grown
  // by one per push, or the benchmark reports an error.
  const int rebuilds = tool->Rebuilds();
  for (auto _ : state) Send(tool, 24, pushes[round++ % pushes.size()]);
  if (tool->Rebuilds() - rebuilds != int(state.iterations())) state.SkipWithError("a push did not rebuild");
}
BENCHMARK(BM_DragonLeaderPush)->Unit(benchmark::kMillisecond);

void BM_DragonRecords(benchmark::State& state) {
  CDragonPoolView* tool = DragonTool();
  const auto flows = FundFlows();
  const auto actions = FundActions();
  // The two sets differ by 0.05 in every price, and alternating them gives each round changed
  // prices. Within a set the prices run from 10.0 to 19.9 over 100 stocks and repeat.
  const std::vector<report_t> reports[2] = {Reports(0), Reports(0.05f)};
  int round = 0;
  for (auto _ : state) {
    switch (state.range(0)) {
      case 7: Send(tool, 7, reports[++round % 2]); break;
      case 48: Send(tool, 48, actions); break;
      default: Send(tool, 32, flows); break;
    }
  }
}
BENCHMARK(BM_DragonRecords)->Arg(7)->Arg(48)->Arg(32)->Unit(benchmark::kMillisecond);

// ---- 化龙池 ----

void BM_FVRecords(benchmark::State& state) {
  static CFVFullView* tool = OpenTool<CFVFullView>();
  const auto flows = FundFlows();
  const auto actions = FundActions();
  for (auto _ : state) {
    if (state.range(0) == 48)
      Send(tool, 48, actions);
    else
      Send(tool, 32, flows);
  }
}
BENCHMARK(BM_FVRecords)->Arg(32)->Arg(48)->Unit(benchmark::kMillisecond);

// ---- the workers ----

IKDataObject* DayK(IStockObject* s) { return static_cast<PoolStock*>(s)->GetKData(6); }
const float kWeights[6] = {1, 1, 1, 1, 1, 1};

void FillHistoryOnce() {
  // The static's initialiser runs once, whichever worker benchmark comes first, so the records are
  // not added to the market a second time.
  static const bool filled = [] {
    Market().FillHistory();
    return true;
  }();
  (void)filled;
}

void BM_OversoldPass(benchmark::State& state) {
  FillHistoryOnce();
  LeaderScanHost host;
  host.board = &Market().boards;
  host.receiver = &Market().market;
  host.dayK = DayK;
  host.weights = kWeights;
  std::vector<LeaderRecord> out;
  for (auto _ : state) {
    CalcOversoldLeaders(host, Market().dates.back(), &out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["listed"] = double(out.size());
}
BENCHMARK(BM_OversoldPass)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_JLPastDayScan(benchmark::State& state) {
  FillHistoryOnce();
  std::unordered_set<IStockObject*> favourites;
  JLScanHost host;
  host.stocks.assign(Market().stocks.begin(), Market().stocks.end());
  host.indices.assign(Market().indices.begin(), Market().indices.end());
  host.favourites = &favourites;
  host.dayK = DayK;
  host.weights = kWeights;
  // One more than the last date puts the scanned day, dates[498], before the trade date: 20231130
  // is scanned with a trade date of 20231202.
  host.tradeDate = Market().dates.back() + 1;
  std::vector<InfoSignalRecord> out;
  for (auto _ : state) {
    // A new cache per round, so no round profits from board data gathered in the one before.
    // host.boards points at this local and has to be set again each time before ScanSignals.
    CBoardInfoCache boards(&Market().boards, &Market().market, DayK);
    host.boards = &boards;
    ScanSignals(host, Market().dates[kDays - 2], &out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["records"] = double(out.size());
}
BENCHMARK(BM_JLPastDayScan)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

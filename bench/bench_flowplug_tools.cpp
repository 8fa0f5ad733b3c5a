// The plug-in's lists and decision tools on the hot paths their users feel.
// Lists: UpdateQuotes of 5,000 fund-flow rows from a map of 5,000 with the
// re-sort (target 2 ms), of 5,000 leader records (5 ms), and one repaint
// of a full-screen page (5 ms). Tools: 5,000 server-sort items of one
// field through the data handler into the quote map plus UpdateQuotes of
// 300 rows (0.5 ms), 5,000 fund-behaviour records (0.5 ms), a today
// rebuild from 5,000 entries into the list (1 ms), and the 技术决策 and
// 资金决策 scans of 5,000 stocks with 500 day bars each (3 s; the 技术决策
// scan again with its series cached, 100 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "decision_doubles.h"
#include "dragon_top_list.h"
#include "flow_tool_wnd.h"
#include "fund_flow_plugin.h"
#include "messages.h"
#include "pool_list_owners.h"
#include "qb_pool_view.h"
#include "qt_bench_main.h"
#include "result_lists.h"
#include "zj_pool_view.h"
#include "zj_stock_list.h"

namespace {

// Item i of every table below stands for the same stock: Stocks(false)[i], with Code(i) as its
// code and i + 1 as its id in the pushed packets.
constexpr int kStocks = 5000;

// Three rounds over both queues, so that work which one queue posts to the other still gets its
// turn before the caller goes on.
void Pump() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    wp::PumpMessages();
  }
}

// Odd numbers go to SZHQ and even ones to SHHQ: 7 gives SZHQ000007. Ten characters and the end
// mark fit the 16 bytes.
std::string Code(int i) {
  char code[16];
  std::snprintf(code, sizeof code, "%s%06d", i % 2 ? "SZHQ" : "SHHQ", i);
  return code;
}

// 5,000 stocks; with bars (and fund records) only when asked, once.
std::vector<std::unique_ptr<FlowStock>>& Stocks(bool withBars) {
  // Kept for the whole process and held by pointer, since the market and the list rows keep raw
  // FlowStock pointers. Emptying or rebuilding this vector between benchmarks would leave them
  // dangling.
  static std::vector<std::unique_ptr<FlowStock>> stocks;
  static bool barsMade = false;
  if (stocks.empty())
    for (int i = 0; i < kStocks; ++i) stocks.push_back(std::make_unique<FlowStock>(Code(i), uint32_t(i + 1)));
  // A flag of its own, because the stocks may already exist without bars from an earlier
  // benchmark. The bars are then added to the same objects, so pointers handed out before stay
  // good.
  if (withBars && !barsMade) {
    barsMade = true;
    for (int s = 0; s < kStocks; ++s) {
      std::vector<Bar> bars;
      float c = 20 + float(s % 13);
      for (int i = 0; i < 500; ++i) {
        // A repeatable walk: a step of -0.4 to 0.4, plus a drift that turns every 60 bars. For
        // stock 0, bar 0 moves 20 by -0.4 + 0.04 to 19.64, and bar 1 by 0.4 + 0.04 to 20.08.
        c += 0.2f * float(int((i * 7919 + s) % 5) - 2) + (i % 120 < 60 ? 0.04f : -0.04f);
        // The floor keeps the low, c - 0.4, above zero.
        if (c < 1) c = 1;
        // The dates are just rising numbers, not calendar days: bar 31 is 20200132 and the last
        // one 20200600.
        bars.push_back({20200101 + uint32_t(i), c, c + 0.4f, c - 0.4f, c, 100000, 5e6f});
      }
      stocks[size_t(s)]->SetBars(bars);
      std::string records;
      // Only the last 100 bars get a fund record, each under its bar's date. The first value
      // differs by day and stock: day 400 of stock 0 gives 12400 % 900 = 700.
      for (int i = 400; i < 500; ++i) records += QuillCj(20200101 + uint32_t(i), {(i * 31 + s) % 900, 300, 0, 100, 0, 0});
      stocks[size_t(s)]->records[49] = records;
    }
  }
  return stocks;
}

// The market the tools look stocks up in.
struct Market {
  Market() {
    for (auto& s : Stocks(false)) receiver.Add(s.get());
    for (int i = 0; i < kStocks; ++i) board.codes.push_back(Code(i));
    // Flow() keeps addresses of this object's members, so a Market has to outlive every tool and
    // list; TheMarket's static does.
    Flow().receiver = &receiver;
    Flow().board = &board;
    if (!Flow().plugin) Flow().plugin = static_cast<CFundFlowPlugin*>(static_cast<IPlugin*>(new CFundFlowPlugin));
  }
  MarketDouble receiver;
  CodeListBoard board;
};
// Built at the first call. Each benchmark asks for it itself, so any one of them can be run alone
// by a filter.
Market& TheMarket() {
  static Market market;
  return market;
}

struct Owner final : CWnd, DragonListOwner {
  Owner() { CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1920, 1080), nullptr, 0); }
  void ShowItem(IStockObject*, int, int) override {}
};

// ---- lists ----

void BM_FundFlowListUpdateQuotes(benchmark::State& state) {
  TheMarket();
  Owner owner;
  CZJStockList list(&owner, 1);
  list.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1920, 1080), &owner, 100);
  std::vector<FundFlowRow> rows(kStocks);
  StockMap<FundFlowQuote> quotes;
  for (int i = 0; i < kStocks; ++i) {
    rows[size_t(i)].stock = Stocks(false)[size_t(i)].get();
    rows[size_t(i)].price = float(i % 97);
    // 7919 shares no factor with 5,000, so each stock gets a price of its own between 5.00 and
    // 54.99, in an order unlike that of the rows: stock 1 has 34.19, stock 2 has 13.38.
    quotes[rows[size_t(i)].stock].price = 5 + float((i * 7919) % kStocks) * 0.01f;
  }
  list.SetRows(3, 3, 0, rows.data(), kStocks);
  list.SortByColumn(3, FALSE);
  // Every round moves every price, as a market-wide push does.
  int round = 0;
  for (auto _ : state) {
    ++round;
    // Up 0.004, then down 0.003: prices stay near their start yet do not fall back to the value of
    // two rounds before. This walk over the map is inside the timed loop and counts in the figure.
    for (auto& [stock, q] : quotes) q.price += round % 2 ? 0.004f : -0.003f;
    list.UpdateQuotes(quotes);
  }
  list.DestroyWindow();
  owner.DestroyWindow();
}
BENCHMARK(BM_FundFlowListUpdateQuotes)->Unit(benchmark::kMillisecond);

void BM_LeaderListUpdateQuotes(benchmark::State& state) {
  TheMarket();
  Owner owner;
  CDragonTopList list(&owner, 1, 1, 0);
  list.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1920, 1080), &owner, 100);
  std::vector<LeaderRecord> rows(kStocks);
  StockMap<LeaderRecord> table;
  for (int i = 0; i < kStocks; ++i) {
    rows[size_t(i)].stock = Stocks(false)[size_t(i)].get();
    rows[size_t(i)].price = float(i % 97);
    LeaderRecord& t = table[rows[size_t(i)].stock];
    t = rows[size_t(i)];
    // Spread from -25 to 24.99, so gains and losses are mixed: stock 1 gets 29.19 - 25 = 4.19.
    t.changePercent = float((i * 7919) % kStocks) * 0.01f - 25;
    t.price = 5 + float((i * 31) % kStocks) * 0.01f;
  }
  list.SetRows(rows.data(), kStocks);
  list.SortByColumn(6, FALSE);
  int round = 0;
  for (auto _ : state) {
    ++round;
    for (auto& [stock, r] : table) {
      r.price += round % 2 ? 0.004f : -0.003f;
      r.changePercent += round % 2 ? 0.01f : -0.008f;
    }
    list.UpdateQuotes(table);
  }
  list.DestroyWindow();
  owner.DestroyWindow();
}
BENCHMARK(BM_LeaderListUpdateQuotes)->Unit(benchmark::kMillisecond);

void BM_FullScreenListRepaint(benchmark::State& state) {
  TheMarket();
  Owner owner;
  CZJStockList list(&owner, 1);
  list.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1920, 1080), &owner, 100);
  std::vector<FundFlowRow> rows(kStocks);
  for (int i = 0; i < kStocks; ++i) {
    rows[size_t(i)].stock = Stocks(false)[size_t(i)].get();
    rows[size_t(i)].price = float(i % 97) + 0.25f;
    rows[size_t(i)].fund1[0] = float(i * 1000);
  }
  list.SetRows(3, 3, 0, rows.data(), kStocks);
  // Drains what creating and filling the list left in the queues, so that it does not land in the
  // first timed round.
  Pump();
  for (auto _ : state) {
    // Both calls are needed: UpdateWindow paints at once, but only what is marked invalid, and
    // Invalidate alone would wait for a message loop that does not run here.
    list.Grid().Invalidate(FALSE);
    list.Grid().UpdateWindow();
  }
  list.DestroyWindow();
  owner.DestroyWindow();
}
BENCHMARK(BM_FullScreenListRepaint)->Unit(benchmark::kMillisecond);

// ---- tools ----

// A 技术决策 window in today mode (no trade date) with 300 rows.
struct ToolWindow {
  ToolWindow() {
    TheMarket();
    parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1000, 700), nullptr, 0);
    tool = static_cast<CQBPoolView*>(FlowToolMakersOf<CQBPoolView>().makeHidden(&parent));
    tool->MoveWindow(0, 0, 1000, 700);
    std::vector<DecisionResultRecord> rows(300);
    // Every seventh stock, 0 to 2093, so most entries of a 5,000-item push belong to stocks
    // without a row.
    for (int i = 0; i < 300; ++i) rows[size_t(i)].stock = Stocks(false)[size_t(i * 7)].get();
    tool->List()->SetRows(rows.data(), 300);
  }
  ~ToolWindow() {
    static_cast<IPluginWindow*>(tool)->Release();
    parent.DestroyWindow();
  }
  // Sent, not posted: the handler has finished when this returns, so the timed loops measure its
  // work. The same packet is sent again each round.
  void Push(TestPacket& p) {
    ::SendMessage(tool->m_hWnd, FlowMessages().receiverData, p.Get()->m_nKind, LPARAM(p.Get()));
  }
  CWnd parent;
  CQBPoolView* tool = nullptr;
};

void BM_ServerSortPush(benchmark::State& state) {
  ToolWindow w;
  std::vector<ServerSortRecord> items;
  for (int i = 0; i < kStocks; ++i) items.push_back(SortItem(185, uint32_t(i + 1), 1000 + i, 2));
  TestPacket packet(DATAKIND_SERVERSORT, items);
  // The first push is left untimed, so the timed rounds repeat a push the tool has already taken.
  w.Push(packet);
  for (auto _ : state) w.Push(packet);
}
BENCHMARK(BM_ServerSortPush)->Unit(benchmark::kMicrosecond);

void BM_FundActionPush(benchmark::State& state) {
  ToolWindow w;
  std::vector<SQuillCjData> records(kStocks);
  for (int i = 0; i < kStocks; ++i) {
    records[size_t(i)].m_dwStockId = uint32_t(i + 1);
    records[size_t(i)].m_nValues[0] = i;
  }
  TestPacket packet(DATAKIND_FUNDACTION, records);
  w.Push(packet);
  for (auto _ : state) w.Push(packet);
}
BENCHMARK(BM_FundActionPush)->Unit(benchmark::kMicrosecond);

void BM_TodayRebuild(benchmark::State& state) {
  ToolWindow w;
  std::vector<ServerSortRecord> items;
  for (int i = 0; i < kStocks; ++i) {
    items.push_back(SortItem(230, uint32_t(i + 1), 100 + i, 2));
    items.push_back(SortItem(127, uint32_t(i + 1), (i * 7919) % kStocks - kStocks / 2, 4));
    items.push_back(SortItem(123, uint32_t(i + 1), 500 + (i * 31) % 4000, 4));
  }
  TestPacket packet(DATAKIND_SERVERSORT, items);
  // Gives the tool its 15,000 items, three a stock, once; the timed loop then sends only the
  // message that starts the rebuild.
  w.Push(packet);
  for (auto _ : state) ::SendMessage(w.tool->m_hWnd, FlowMessages().calcDone, 0, 0);
}
BENCHMARK(BM_TodayRebuild)->Unit(benchmark::kMicrosecond);

// One 计算 of a tool over the 5,000 stocks, waited for.
template <class Tool>
void Scan(Tool* tool) {
  ::SendMessage(tool->m_hWnd, WM_COMMAND, MAKEWPARAM(CDecisionToolView::kCalcButton, BN_CLICKED),
                LPARAM(tool->Button(CDecisionToolView::kCalcButton).m_hWnd));
  // The wait has to pump, because messages to the tool's window are handled on this very thread.
  // The check after pumping skips the last sleep, which would otherwise add up to the scan's time.
  while (tool->IsRunning() || tool->HasWorker()) {
    wp::PumpMessages();
    if (!tool->IsRunning()) break;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  Pump();
}

// With cachedAfterFirst, one untimed scan runs and the timed ones repeat it in the same window.
// Without it, each round gets a new window, made while the clock is stopped, so nothing a window
// kept from an earlier scan helps.
template <class Tool>
void ScanBench(benchmark::State& state, bool cachedAfterFirst) {
  Stocks(true);
  TheMarket();
  CWnd parent;
  parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1000, 700), nullptr, 0);
  Tool* tool = nullptr;
  auto fresh = [&] {
    if (tool) static_cast<IPluginWindow*>(tool)->Release();
    tool = static_cast<Tool*>(FlowToolMakersOf<Tool>().makeHidden(&parent));
    // A fixed date later than every made bar, so the scan does not depend on the day it is run.
    tool->SetPickerDate(20210301);
  };
  fresh();
  if (cachedAfterFirst) Scan(tool);
  for (auto _ : state) {
    if (!cachedAfterFirst) {
      state.PauseTiming();
      fresh();
      state.ResumeTiming();
    }
    Scan(tool);
  }
  static_cast<IPluginWindow*>(tool)->Release();
  parent.DestroyWindow();
}

void BM_TechScanFirst(benchmark::State& state) { ScanBench<CQBPoolView>(state, false); }
// The count is fixed because one scan can take seconds. Real time is used because this thread
// mostly sleeps while the worker computes, and its own CPU time would miss that.
BENCHMARK(BM_TechScanFirst)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_TechScanCached(benchmark::State& state) { ScanBench<CQBPoolView>(state, true); }
BENCHMARK(BM_TechScanCached)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_FundScan(benchmark::State& state) { ScanBench<CZJPoolView>(state, false); }
BENCHMARK(BM_FundScan)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

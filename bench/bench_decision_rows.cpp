// 资金流速计 and 信息决策 over a market of 5,000 stocks: a packet of 5,000
// items or records through the chart's live rows into its list (field 161
// on 资金流速 and on 涨停预报, kinds 48, 32 and 35), the 资金流速 list
// rebuilt under five filters, one gauge paint, the worker's recomputation
// of every row for a past day, and 信息决策's selection over 2,000 events.
// Targets: field 161 3 ms; kinds 48/32/35 2 ms each; the rebuild 2 ms; a
// paint 2 ms; the recomputation 1.5 s; the selection 1 s. 板块轮值表's
// first calculation for a family of 80 boards of 1,000 bars each (series,
// groups and counts): 1 s; a re-run of the trade date: 100 ms. 资金流向's
// rows for 5,300 entries of 250 daily records each: 1 s. 5,000 kind-24
// items of one field into 板块轮值表's quote map and the five lists: 1 ms.
// 资金流向 showing 全部股票: a 5,000-item packet through its map and its two
// lists (5,000 stock rows), sorted by another column or by the pushed one
// (one re-sort): 3 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <unordered_map>

#include "canvas.h"
#include "fund_flow_plugin.h"
#include "fund_flow_quotes.h"
#include "fund_flow_rows.h"
#include "info_decision.h"
#include "plate_duty.h"
#include "row_doubles.h"
#include "zjls_chart_wnd.h"
#include "zjls_gauge.h"
#include "zj_stock_list.h"
#include "zjls_pool_list.h"

#include "qt_bench_main.h"

namespace {

constexpr int kStocks = 5000;

class HashedReceiver final : public qn_test::ReceiverDouble {
 public:
  // The vector owns the stocks, and both maps hold plain pointers to them. Each stock is allocated
  // by itself, so these pointers stay valid when the vector grows; removing a stock would have to
  // clear its map entries too.
  std::vector<std::unique_ptr<RowStock>> stocks;
  std::unordered_map<uint32_t, RowStock*> byId;
  std::unordered_map<std::string, RowStock*> byCode;
  RowStock* Add(const std::string& code, uint32_t id) {
    stocks.push_back(std::make_unique<RowStock>(code, id));
    byId[id] = byCode[code] = stocks.back().get();
    return stocks.back().get();
  }
  IStockObject* GetStockByMarketCode(const char* code) override {
    const auto it = byCode.find(code);
    return it == byCode.end() ? nullptr : Held(it->second);
  }
  IStockObject* GetStockById(uint32_t id) override {
    const auto it = byId.find(id);
    return it == byId.end() ? nullptr : Held(it->second);
  }

 private:
  // Adds a reference for the caller, who gets one to release after each successful lookup. An
  // unknown code or id gives a null pointer and no reference.
  static IStockObject* Held(RowStock* s) {
    s->AddRef();
    return s;
  }
};

std::vector<Bar> Days(int n, uint32_t first = 20230102) {
  std::vector<Bar> bars;
  // Dates are counted up as plain integers, not calendar days: bar 30 from 20230102 has the date
  // 20230132. Code below relies on this to work out the date of a given bar. The close cycles from
  // 10 to 10.49 every 50 bars.
  for (int i = 0; i < n; ++i) bars.push_back({first + uint32_t(i), 10, 10.6f, 9.5f, 10 + 0.01f * float(i % 50), 1e5f});
  return bars;
}

struct Market {
  HashedReceiver receiver;
  BoardDouble board;
  Market() {
    receiver.tradeDate = 20240108;
    // The index goes in first, so receiver.stocks[0] is the index and stocks[i + 1] is stock i.
    // Stock i has the id 100 + i and the code SHHQ plus 600000 + i, which is how the packets and
    // files built below refer to it.
    receiver.Add("SHHQ000001", 1)->SetBars(Days(300));
    for (int i = 0; i < kStocks; ++i) {
      char code[16];
      std::snprintf(code, sizeof code, "SHHQ%06d", 600000 + i);
      RowStock* s = receiver.Add(code, uint32_t(100 + i));
      s->previousClose = 10;
      board.codes.push_back(code);
    }
  }
};

Market& TheMarket() {
  // Built on the first call and never deleted, so pointers to its stocks stay good in the chart
  // and the lists until the process ends. Changes one benchmark makes to it are seen by the next.
  static Market* m = new Market;
  return *m;
}

// The chart over the market, shown at a usual size.
struct Chart {
  CWnd parent;
  std::unique_ptr<CZJLSChartWnd> chart;
  Chart() {
    Flow().receiver = &TheMarket().receiver;
    Flow().board = &TheMarket().board;
    RegisterFlowResources();
    parent.CreateEx(0, nullptr, "bench", WS_OVERLAPPEDWINDOW, CRect(0, 0, 1400, 800), nullptr, 0);
    chart = std::make_unique<CZJLSChartWnd>(nullptr);
    chart->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1400, 800), &parent, 1);
  }
};

Chart& TheChart() {
  static Chart* c = new Chart;
  return *c;
}

std::string SortItems(uint16_t field, int round) {
  std::string items;
  items.reserve(size_t(kStocks) * 19);
  // With field 161 and round 0, stock 0 gets 150 and stock 1 gets 13 - 20 = -7; in round 1 stock 0
  // gets -19 and stock 49 gets 150. Field 123 gives values from 10000 to 10999 instead.
  for (int i = 0; i < kStocks; ++i)
    // Forecasts mostly small; one stock in fifty heads for its limit, a
    // different set each round.
    items += SortItem(field, uint32_t(100 + i), field == 123 ? 5 : 2,
                      field == 123 ? 10000 + (i * 7 + round) % 1000
                                   : ((i + round) % 50 == 0 ? 150 : (i * 13 + round) % 40 - 20));
  return items;
}

void Merge(CZJLSChartWnd& chart, uint32_t kind, const std::string& records, size_t size) {
  TestPacket p(kind, records, size);
  chart.OnReceiverData(int(kind), &p.header);
}

void BM_Field161(benchmark::State& state) {
  CZJLSChartWnd& chart = *TheChart().chart;
  chart.SetPool(int(state.range(0)));
  // Field 123 is merged and the list rebuilt before the loop, so that work stays out of the
  // measurement. Packets a and b then alternate, b first, which changes the values from one round
  // to the next instead of sending equal ones.
  Merge(chart, DATAKIND_SERVERSORT, SortItems(123, 0), 19);
  chart.RebuildList();
  const std::string a = SortItems(161, 0), b = SortItems(161, 1);
  bool flip = false;
  for (auto _ : state) {
    Merge(chart, DATAKIND_SERVERSORT, flip ? a : b, 19);
    flip = !flip;
  }
  state.counters["listed"] = double(chart.List()->RowCount());
}
BENCHMARK(BM_Field161)->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MarketWideKind(benchmark::State& state) {
  CZJLSChartWnd& chart = *TheChart().chart;
  chart.SetPool(3);
  const uint32_t kind = uint32_t(state.range(0));
  // The record length depends on the kind and is the stride of the loop below, so the two have to
  // agree. Stock 2's record holds the id 102 at offset 0, 74 at offset 12 and 22 at offset 24.
  const size_t size = kind == DATAKIND_FUNDFLOW_MIN ? 292 : kind == DATAKIND_WAV2ZN ? 76 : 52;
  std::string records(size * kStocks, '\0');
  for (int i = 0; i < kStocks; ++i) {
    auto* r = reinterpret_cast<uint8_t*>(records.data()) + size_t(i) * size;
    quill::StoreU32LE(r, uint32_t(100 + i));
    quill::StoreU32LE(r + 12, uint32_t(i * 37));
    quill::StoreU32LE(r + 24, uint32_t(i * 11));
  }
  for (auto _ : state) Merge(chart, kind, records, size);
}
BENCHMARK(BM_MarketWideKind)->Arg(DATAKIND_FUNDACTION)->Arg(DATAKIND_FUNDFLOW_MIN)->Arg(DATAKIND_WAV2ZN)
    ->Unit(benchmark::kMillisecond);

void BM_RebuildPoolThreeWithFilters(benchmark::State& state) {
  CZJLSChartWnd& chart = *TheChart().chart;
  chart.SetPool(3);
  Merge(chart, DATAKIND_SERVERSORT, SortItems(123, 3), 19);
  // f refers to the chart's own filters, not to a copy. The chart is shared, so the benchmark puts
  // default filters back at the end; left in place, the five conditions would also apply to the
  // rebuilds of later benchmarks.
  ZJLSParams& f = chart.Filters();
  f.conditions[0] = {1, -1e12f, 1e12f};
  f.conditions[1] = {1, -1e12f, 1e12f};
  f.conditions[2] = {1, -100, 100};
  f.conditions[3] = {1, 0, 1000};
  f.conditions[4] = {1, -20, 20};
  for (auto _ : state) chart.RebuildList();
  state.counters["listed"] = double(chart.List()->RowCount());
  f = ZJLSParams{};
}
BENCHMARK(BM_RebuildPoolThreeWithFilters)->Unit(benchmark::kMillisecond);

void BM_GaugePaint(benchmark::State& state) {
  Canvas canvas(300, 400);
  CFont font;
  font.CreateFont(14, 0, 0, 0, 700, 0, 0, 0, GB2312_CHARSET, 0, 0, PROOF_QUALITY, 0, "黑体");
  ZJLSGaugeValues v{35, 50, 24, 100, 0};
  for (auto _ : state) CZJLSGaugePainter(&canvas.dc, RECT{0, 24, 295, 330}, v, RGB(0, 0, 0), &font);
}
BENCHMARK(BM_GaugePaint)->Unit(benchmark::kMillisecond);

// Every stock with 250 day bars and 250 records of each daily kind.
void FillHistory() {
  // Two benchmarks call this, and the flag lets only the first call do the work. The data goes
  // onto the shared market, index included, and replaces the bars set when the market was built.
  static bool filled = false;
  if (filled) return;
  filled = true;
  for (auto& s : TheMarket().receiver.stocks) {
    s->SetBars(Days(250));
    for (int kind : {DATAKIND_FUNDFORECAST_B, DATAKIND_QUILLLT_B, DATAKIND_WAV2ZN_B, DATAKIND_FUNDACTION_DAY,
                     DATAKIND_FUNDFLOW_DAY}) {
      const size_t size = kind == DATAKIND_FUNDFORECAST_B ? 40 : kind == DATAKIND_WAV2ZN_B ? 76
                          : kind == DATAKIND_FUNDFLOW_DAY ? 292 : 52;
      std::string records(size * 250, '\0');
      for (int i = 0; i < 250; ++i) {
        auto* r = reinterpret_cast<uint8_t*>(records.data()) + size_t(i) * size;
        // Record i has the same date as bar i of Days(250), so a date picks out a matching pair.
        // The numbers at 12, 16 and 20 vary with i; record 45 has 135, 5 and 15.
        quill::StoreU32LE(r + 4, 20230102 + uint32_t(i));
        quill::StoreU32LE(r + 12, uint32_t(i * 3));
        quill::StoreU32LE(r + 16, uint32_t(i % 40));
        quill::StoreU32LE(r + 20, uint32_t(i % 30));
      }
      s->records[kind] = records;
    }
  }
}

void BM_RecomputeRows(benchmark::State& state) {
  FillHistory();
  CZJLSChartWnd& chart = *TheChart().chart;
  std::vector<PoolRow> rows;
  // The rows are copied out, so recomputing them works on the copies and not on the chart's live
  // rows. No packet is merged here: the rows are those the shared chart already holds, and the
  // counter tells how many.
  for (const auto& [id, row] : chart.Rows().live) rows.push_back(row);
  for (auto _ : state)
    for (PoolRow& r : rows) chart.Rows().RecomputeRow(r, 20230601, static_cast<RowStock*>(r.stock)->GetKData(6));
  state.counters["rows"] = double(rows.size());
}
BENCHMARK(BM_RecomputeRows)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_InfoSelection(benchmark::State& state) {
  FillHistory();
  const auto folder = std::filesystem::temp_directory_path() / ("bench_info_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "2");
  std::filesystem::create_directories(folder / "3");
  for (int kind : {2, 3}) {
    const size_t size = kind == 2 ? kInfoYearRecordSize : kInfoQuarterRecordSize;
    std::string bytes(kInfoFileHeaderSize + size * 1000, '\0');
    auto* p = reinterpret_cast<uint8_t*>(bytes.data());
    quill::StoreU32LE(p, kInfoFileMagic);
    quill::StoreU32LE(p + 12, 1000);
    for (int i = 0; i < 1000; ++i) {
      char code[16];
      // The step of 5 gives 1,000 different stocks per kind, and the offset by kind keeps the two
      // sets apart: kind 2 takes 600002, 600007 and so on, kind 3 takes 600003, 600008.
      std::snprintf(code, sizeof code, "SHHQ%06d", 600000 + (i * 5 + kind) % kStocks);
      // The code is exactly 10 characters, copied without its terminator; the zero bytes already
      // in the record end it.
      std::memcpy(p + kInfoFileHeaderSize + size_t(i) * size, code, 10);
      quill::StoreU32LE(p + kInfoFileHeaderSize + size_t(i) * size + 16, 20230203 - uint32_t(i % 3));
    }
    const std::string name = kind == 2 ? "20202300.dat" : "30202301.dat";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Compute reads the folder.
    std::ofstream(folder / std::to_string(kind) / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  }
  CInfoDecision decision;
  decision.store.SetFolder(folder.string() + "/");
  decision.infoDays = 5;
  size_t found = 0;
  for (auto _ : state) {
    const auto results = decision.Compute(20230203, 20240108, &TheMarket().receiver,
                                          [](IStockObject* s) { return static_cast<RowStock*>(s)->GetKData(6); },
                                          nullptr, nullptr);
    found = results.size();
  }
  state.counters["chosen"] = double(found);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_InfoSelection)->Unit(benchmark::kMillisecond)->Iterations(3);

struct DutyFamily {
  DutyFamily() {
    index = receiver.Add("SHHQ000001", 1);
    index->SetBars(Days(1000));
    for (int b = 0; b < 80; ++b) {
      RowStock* s = receiver.Add("BARD88" + std::to_string(1000 + b), uint32_t(100 + b));
      std::vector<Bar> bars = Days(1000);
      for (size_t i = 0; i < bars.size(); ++i) bars[i].close = 10 + 0.02f * float((i * (b + 3)) % 40);
      s->SetBars(bars);
      boards.push_back(s);
    }
  }
  // The first calculation: series, groups and counts.
  size_t FirstRun(CPlateDutySeries& duty, DutyDistributionMap& map) {
    // The order matters: the index is set first and every series, the index's own included, is
    // loaded next. The boards are classified only once all series are in, and the distribution
    // comes last, over classified boards.
    duty.SetIndex(index);
    for (IStockObject* b : boards) duty.LoadSeries(b, static_cast<RowStock*>(b)->kdata.get());
    duty.LoadSeries(index, index->kdata.get());
    for (IStockObject* b : boards) duty.ClassifyBoard(b);
    duty.BuildDistribution(boards, map, nullptr, [] {});
    return map.size();
  }
  HashedReceiver receiver;
  RowStock* index;
  std::vector<IStockObject*> boards;
};

void BM_PlateDutyFirstRun(benchmark::State& state) {
  DutyFamily f;
  size_t days = 0;
  for (auto _ : state) {
    CPlateDutySeries duty;
    DutyDistributionMap map;
    days = f.FirstRun(duty, map);
  }
  state.counters["days"] = double(days);
}
BENCHMARK(BM_PlateDutyFirstRun)->Unit(benchmark::kMillisecond);

void BM_PlateDutyTradeDateRerun(benchmark::State& state) {
  DutyFamily f;
  CPlateDutySeries duty;
  DutyDistributionMap map;
  f.FirstRun(duty, map);
  // This is 20231101, the date of the last of the 1,000 bars, so the day being merged already
  // exists in each series.
  const uint32_t today = 20230102 + 999;
  StockMap<float> live;
  for (IStockObject* b : f.boards) live[b] = 1.5f;
  for (auto _ : state) {
    // Live changes go into the series first, the boards are then reclassified for that day, and
    // only then is the day's distribution refreshed; another order would count groups from before
    // the change.
    duty.MergeLiveChanges(live, today);
    for (IStockObject* b : f.boards) duty.ReclassifyDay(b, today);
    duty.RefreshDistributionDay(f.boards, map, today);
  }
}
BENCHMARK(BM_PlateDutyTradeDateRerun)->Unit(benchmark::kMillisecond);

void BM_FundFlowRows(benchmark::State& state) {
  HashedReceiver receiver;
  std::vector<RowStock*> stocks;
  std::string behaviour, flow;
  for (uint32_t i = 0; i < 250; ++i) {
    behaviour += BehaviourRecord(1, 20230102 + i, {int32_t(i % 7) * 10, 5, 3, int32_t(i % 5) * 10, 4, 2});
    std::string r(292, '\0');
    quill::StoreU32LE(reinterpret_cast<uint8_t*>(r.data()) + 4, 20230102 + i);
    // The cast to a signed 64-bit type comes before the subtraction because i is unsigned: for i =
    // 0 the value is -1000, where unsigned arithmetic would wrap. The values run -1000, 0, 1000
    // and repeat.
    quill::StoreU64LE(reinterpret_cast<uint8_t*>(r.data()) + 24, uint64_t(int64_t(i % 3) - 1) * 1000);
    flow += r;
  }
  for (int i = 0; i < 5300; ++i) {
    RowStock* s = receiver.Add("SHHQ" + std::to_string(600000 + i), uint32_t(10 + i));
    s->records[DATAKIND_FUNDACTION_DAY] = behaviour;
    s->records[DATAKIND_FUNDFLOW_DAY] = flow;
    s->SetBars(Days(250));
    stocks.push_back(s);
  }
  FundFlowInputs in;
  // The end date is 20230342, the date of record 240, so nine later records and bars lie beyond
  // it. The trade date is later than all of them.
  in.endDate = 20230102 + 240, in.days = 5, in.turnRedA = in.turnRedB = 20, in.tradeDate = 20300101;
  std::vector<FundFlowRow> rows(stocks.size());
  for (auto _ : state)
    for (size_t i = 0; i < stocks.size(); ++i) ComputeFundFlowRow(stocks[i], stocks[i]->kdata.get(), in, &rows[i]);
  state.counters["red"] = rows[0].turnRedDays[0];
}
BENCHMARK(BM_FundFlowRows)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FundFlowQuotePacket(benchmark::State& state) {
  Market& m = TheMarket();
  CWnd parent;
  parent.CreateEx(0, nullptr, "bench", WS_OVERLAPPEDWINDOW, CRect(0, 0, 1000, 700), nullptr, 0);
  // The index list, the three group lists of 80 boards and the members.
  const int kinds[5] = {CZJStockList::kIndexList, CZJStockList::kOnDutyList, CZJStockList::kOvertimeList,
                        CZJStockList::kRestList, CZJStockList::kMemberList};
  const int sizes[5] = {20, 30, 20, 30, 120};
  std::vector<std::unique_ptr<CZJStockList>> lists;
  int next = 0;
  for (int l = 0; l < 5; ++l) {
    auto list = std::make_unique<CZJStockList>(&parent, kinds[l]);
    list->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 500, 300), &parent, 100 + l);
    std::vector<FundFlowRow> rows(size_t(sizes[l]));
    // next runs on across the lists, so they show 220 different stocks. The first one is the
    // index, whose id 1 is not among the packet's ids 100 to 5099.
    for (FundFlowRow& r : rows) r.stock = m.receiver.stocks[size_t(next++)].get();
    list->SetRows(20, 20, 0, rows.data(), int(rows.size()));
    lists.push_back(std::move(list));
  }
  std::string items;
  for (int i = 0; i < kStocks; ++i) items += SortItem(185, uint32_t(100 + i), 2, 1000 + i);
  const TestPacket packet(DATAKIND_SERVERSORT, items, 19);
  StockMap<FundFlowQuote> quotes;
  LiveChanges live;
  for (auto _ : state) {
    if (MergeFundFlowPacket(FundFlowTool::kPlateDuty, DATAKIND_SERVERSORT, packet.get(), &m.receiver, quotes, &live))
      for (auto& list : lists) list->UpdateQuotes(quotes);
  }
  state.counters["quotes"] = double(quotes.size());
}
BENCHMARK(BM_FundFlowQuotePacket)->Unit(benchmark::kMillisecond);

void BM_FundFlowAllStocks(benchmark::State& state) {
  Market& m = TheMarket();
  CWnd parent;
  parent.CreateEx(0, nullptr, "bench", WS_OVERLAPPEDWINDOW, CRect(0, 0, 1000, 700), nullptr, 0);
  CZJStockList stocks(&parent, CZJStockList::kFlowStockList), boards(&parent, CZJStockList::kFlowBoardList);
  stocks.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1000, 400), &parent, 100);
  boards.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 400, 1000, 700), &parent, 101);
  std::vector<FundFlowRow> rows(kStocks);
  // i + 1 passes over the index at position 0, so row i is the stock with id 100 + i, which the
  // packet also names.
  for (int i = 0; i < kStocks; ++i) rows[size_t(i)].stock = m.receiver.stocks[size_t(i + 1)].get();
  stocks.SetRows(20, 20, 0, rows.data(), int(rows.size()));
  boards.SetRows(20, 20, 0, rows.data(), 80);
  // Sorted by 涨幅 (arg 0: the pushed 主力资金 leaves the order) or by 主力资金 (arg 1).
  const uint32_t sortId = state.range(0) ? 32776 : 3;
  stocks.SortByColumn(stocks.ColumnIndexOf(sortId), TRUE);
  std::string items;
  // 7919 shares no factor with 5,000, so each stock gets a different value from 1000 to 5999 and
  // their order is unlike the row order: stock 1 gets 3919, stock 2 gets 1838.
  for (int i = 0; i < kStocks; ++i) items += SortItem(185, uint32_t(100 + i), 2, 1000 + (i * 7919) % 5000);
  StockMap<FundFlowQuote> quotes;
  int round = 0;
  for (auto _ : state) {
    // Each round pushes other values, as the market moves.
    std::string moved = items;
    for (int i = 0; i < kStocks; ++i) moved[size_t(i) * 19 + 11] = char(round + i);
    ++round;
    const TestPacket packet(DATAKIND_SERVERSORT, moved, 19);
    if (MergeFundFlowPacket(FundFlowTool::kFundFlow, DATAKIND_SERVERSORT, packet.get(), &m.receiver, quotes, nullptr)) {
      boards.UpdateQuotes(quotes);
      stocks.UpdateQuotes(quotes);
    }
  }
}
BENCHMARK(BM_FundFlowAllStocks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

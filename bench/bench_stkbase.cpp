// The stock store's hot paths: a pushed packet of 5,000 quote reports
// merged into the security list, the quote list of 5,000 securities
// sorted by a column, and a day of 10^5 ticks arriving in order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "market_time.h"
#include "series.h"
#include "stock_container.h"

namespace {

constexpr int kStocks = 5000;
constexpr int kTicks = 100000;

std::vector<CStockInfo> Securities() {
  std::vector<CStockInfo> list;
  list.reserve(kStocks);
  for (int i = 0; i < kStocks; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, i % 2 ? "SZHQ%06d" : "SHHQ%06d", i % 2 ? i : 600000 + i);
    CStockInfo s;
    s.SetMarketStkCode(code);
    s.ResolveTypeAndMarket();
    s.SetStkID(DWORD(i + 1));
    s.m_fLast = 10.0f + float(i % 100) * 0.1f;
    list.push_back(s);
  }
  return list;
}

// One push of the whole market: a report for every security, in an order
// of its own (servers send them by their internal ids, not by list order).
std::vector<report_t> ReportPacket(const std::vector<CStockInfo>& list, int round) {
  std::mt19937 rng{unsigned(round)};
  std::uniform_real_distribution<float> move(-0.05f, 0.05f);
  std::vector<report_t> reps(list.size());
  const int32_t t = int32_t(quill::mkt::TimeFromCstDateHms(20240605, 100000)) + round * 3;
  for (size_t i = 0; i < list.size(); ++i) {
    const CStockInfo& s = list[(i * 7919) % list.size()];
    report_t& r = reps[i];
    SetStockKey(r.m_szCode, s.GetStockMarketCode());
    r.m_time = t;
    const float last = s.m_fLast, price = last * (1 + move(rng));
    r.m_fOpen = last;
    r.m_fHigh = std::max(last, price);
    r.m_fLow = std::min(last, price);
    r.m_fNew = price;
    r.m_fVolume = 1e6f + float(round) * 1000 + float(i);
    r.m_fAmount = r.m_fVolume * price;
    for (int k = 0; k < 10; ++k) {
      r.m_fBuyPrice[k] = price - 0.01f * float(k + 1);
      r.m_fSellPrice[k] = price + 0.01f * float(k + 1);
      r.m_fBuyVolume[k] = r.m_fSellVolume[k] = 100.0f * float(k + 1);
    }
  }
  return reps;
}

void BM_MergeReportPacket(benchmark::State& state) {
  CStockContainer container;
  for (const CStockInfo& s : Securities()) container.SetStock(s);
  std::vector<CStockInfo> list = Securities();
  // Two pushes taken in turn, so every merge changes each quote.
  const std::vector<report_t> packets[2] = {ReportPacket(list, 1), ReportPacket(list, 2)};
  int turn = 0;
  for (auto _ : state) {
    for (const report_t& r : packets[turn]) UpdateStockContainerByREPORT(container, &r, FALSE);
    turn ^= 1;
  }
  benchmark::DoNotOptimize(container.ElementAt(0).m_fClose);
  state.counters["reports/s"] =
      benchmark::Counter(double(state.iterations()) * kStocks, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MergeReportPacket)->Unit(benchmark::kMicrosecond);

void BM_SortByVariant(benchmark::State& state) {
  CStockContainer container;
  for (const CStockInfo& s : Securities()) container.SetStock(s);
  std::vector<CStockInfo> list = Securities();
  for (const report_t& r : ReportPacket(list, 1)) UpdateStockContainerByREPORT(container, &r, FALSE);
  const DWORD variant = DWORD(state.range(0));
  int ascending = 0;
  for (auto _ : state) {
    // Each round reverses the order of the one before, the costly case
    // for a sort that keeps equal keys in place.
    container.Sort(variant, ascending);
    ascending ^= 1;
  }
  benchmark::DoNotOptimize(container.ElementAt(0).m_fClose);
}
// 3 涨幅%, 1 代码, 30 量比.
BENCHMARK(BM_SortByVariant)->Arg(3)->Arg(1)->Arg(30)->Unit(benchmark::kMicrosecond);

template <class Series, class Record>
void InsertInOrder(benchmark::State& state, const std::vector<Record>& day) {
  for (auto _ : state) {
    Series series;
    for (const Record& r : day) benchmark::DoNotOptimize(series.InsertSort(r));
  }
  state.counters["ticks/s"] =
      benchmark::Counter(double(state.iterations()) * kTicks, benchmark::Counter::kIsRate);
}

// Tick-by-tick trades: several in one second, told apart by sequence.
void BM_InsertTicksInOrder(benchmark::State& state) {
  std::vector<bsdetail_t> day(kTicks);
  const int32_t open = int32_t(quill::mkt::TimeFromCstDateHms(20240605, 93000));
  for (int i = 0; i < kTicks; ++i) {
    bsdetail_t& t = day[size_t(i)];
    t.m_nSeq = uint32_t(i + 1);
    t.m_time = open + i / 7;
    t.m_nDirection = uint8_t(i % 3);
    t.m_fVolume = 100.0f;
    t.m_fPrice = 10.0f;
  }
  InsertInOrder<CBSDetail>(state, day);
}
BENCHMARK(BM_InsertTicksInOrder)->Unit(benchmark::kMicrosecond);

// Trade snapshots (分笔): one per time.
void BM_InsertTradesInOrder(benchmark::State& state) {
  std::vector<trade_t> day(kTicks);
  const int32_t open = int32_t(quill::mkt::TimeFromCstDateHms(20240605, 93000));
  for (int i = 0; i < kTicks; ++i) {
    trade_t& t = day[size_t(i)];
    SetStockKey(t.m_szCode, "SHHQ600000");
    t.m_time = open + i;
    t.m_fPrice = 10.0f;
    t.m_fVolume = float(i) * 100.0f;
  }
  InsertInOrder<CTrade>(state, day);
}
BENCHMARK(BM_InsertTradesInOrder)->Unit(benchmark::kMicrosecond);

}  // namespace

// The decision tools' workers over one stock of 1,000 day bars: the trend
// series, the fund decision and the stochastic series; and the day K-line
// cache hit that every worker makes per stock. Targets: the trend series
// and the fund decision 1 ms each (5,000 stocks in 5 s), the stochastic
// series 0.3 ms, a cache hit from 8 threads 100 ns.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>

#include "byte_io.h"
#include "flow_analysis.h"
#include "flow_stock_doubles.h"
#include "fund_flow_plugin.h"

namespace {

std::vector<Bar> Bars(int n) {
  std::vector<Bar> bars;
  float c = 20;
  uint32_t date = 20200101;
  for (int i = 0; i < n; ++i) {
    c += 0.25f * float(int((i * 7919) % 5) - 2) + (i % 200 < 100 ? 0.05f : -0.05f);
    if (c < 1) c = 1;
    bars.push_back({date++, c, c + 0.5f, c - 0.5f, c, 100000, 5e6f});
  }
  return bars;
}

FlowStock& Stock() {
  static FlowStock& stock = *[] {
    auto* made = new FlowStock;
    FlowStock& s = *made;
    s.SetBars(Bars(1000));
    std::string records;
    for (int i = 0; i < 1000; ++i) {
      std::string r(kQuillCjSize, '\0');
      auto* p = reinterpret_cast<uint8_t*>(r.data());
      quill::StoreU32LE(p + 4, 20200101 + uint32_t(i));
      for (int v = 0; v < 6; ++v) quill::StoreU32LE(p + 12 + 4 * v, uint32_t((i * 31 + v * 17) % 900));
      records += r;
    }
    s.records[49] = records;
    return made;
  }();
  return stock;
}

void BM_BuildTrendSeries(benchmark::State& state) {
  std::vector<float> out;
  for (auto _ : state) {
    BuildTrendSeries(Stock().kdata.get(), 5, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_BuildTrendSeries)->Unit(benchmark::kMicrosecond);

void BM_AnalyzeStock(benchmark::State& state) {
  CFundAnalyzer analyzer;
  DecisionResultRecord r;
  for (auto _ : state) {
    benchmark::DoNotOptimize(analyzer.AnalyzeStock(20220101, &Stock(), r, 20220101, Stock().kdata.get()));
  }
}
BENCHMARK(BM_AnalyzeStock)->Unit(benchmark::kMicrosecond);

void BM_BuildIndexRelativeSeries(benchmark::State& state) {
  std::vector<TechSignalRecord> out;
  CTechAnalyzer analyzer;
  for (auto _ : state) {
    analyzer.BuildIndexRelativeSeries(&Stock(), out, nullptr, Stock().kdata.get());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_BuildIndexRelativeSeries)->Unit(benchmark::kMicrosecond);

CFundFlowPlugin* Plugin() {
  static CFundFlowPlugin* plugin = [] {
    auto* p = static_cast<CFundFlowPlugin*>(static_cast<IPlugin*>(new CFundFlowPlugin));
    p->GetDayKData(&Stock());
    return p;
  }();
  return plugin;
}

void BM_DayKDataHit(benchmark::State& state) {
  CFundFlowPlugin* plugin = Plugin();
  for (auto _ : state) benchmark::DoNotOptimize(plugin->GetDayKData(&Stock()));
}
BENCHMARK(BM_DayKDataHit)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

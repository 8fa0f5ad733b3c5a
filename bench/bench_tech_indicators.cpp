// The indicators over 10^6 daily bars on one core, as bars per second:
// the kernels and indicator formulas over plain columns, and one whole
// round from a K-line series (columns filled, lines computed) for MACD.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <random>

#include "tech_parameters.h"

using namespace quill::tech;

namespace {

constexpr int kBars = 1000000;

// The formulas allocate their 8 MB series on every round; keep freed
// memory in the process so that the figures measure the computation, not
// the kernel handing out and zeroing fresh pages each time.
const bool kKeepHeap = [] {
  mallopt(M_MMAP_THRESHOLD, 512 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  return true;
}();

const TechBars& Bars() {
  static TechBars bars = [] {
    TechBars b;
    b.Resize(kBars);
    std::mt19937_64 rng(7);
    std::normal_distribution<double> step(0.0003, 0.02), wick(0, 0.008);
    double close = 12;
    for (int i = 0; i < kBars; ++i) {
      size_t k = size_t(i);
      double open = close * (1 + wick(rng) / 2);
      close = std::max(1.0, close * std::exp(step(rng)));
      b.date[k] = DWORD(i + 1);
      b.open[k] = open;
      b.close[k] = close;
      b.high[k] = std::max(open, close) * (1 + std::fabs(wick(rng)));
      b.low[k] = std::min(open, close) * (1 - std::fabs(wick(rng)));
      b.volume[k] = 4e6 * std::exp(wick(rng) * 40);
      b.amount[k] = b.volume[k] * close;
      b.shares[k] = 3e8;
    }
    return b;
  }();
  return bars;
}

void Rate(benchmark::State& state) {
  state.counters["bars/s"] =
      benchmark::Counter(double(state.iterations()) * kBars, benchmark::Counter::kIsRate);
}

void BM_MA(benchmark::State& state) {
  const Series& c = Bars().close;
  Series out(c.size());
  for (auto _ : state) {
    MovingAverage(c.data(), kBars, int(state.range(0)), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  Rate(state);
}
BENCHMARK(BM_MA)->Arg(5)->Arg(60);

void BM_EMA(benchmark::State& state) {
  const Series& c = Bars().close;
  Series out(c.size());
  for (auto _ : state) {
    ExpMovingAverage(c.data(), kBars, int(state.range(0)), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  Rate(state);
}
BENCHMARK(BM_EMA)->Arg(12);

template <class T>
void Lines(benchmark::State& state, const T& indicator) {
  std::vector<Series> lines;
  for (auto _ : state) {
    lines.clear();
    indicator.ComputeLinesOf(Bars(), lines);
    benchmark::DoNotOptimize(lines.data());
  }
  Rate(state);
}

void BM_MACD(benchmark::State& state) { Lines(state, CMACD()); }
BENCHMARK(BM_MACD);

void BM_RSI(benchmark::State& state) {
  CRSI rsi;
  rsi.m_adwDays.RemoveAll();
  rsi.m_adwDays.Add(6);
  Lines(state, rsi);
}
BENCHMARK(BM_RSI);

void BM_BOLL(benchmark::State& state) { Lines(state, CBOLL()); }
BENCHMARK(BM_BOLL);

void BM_KDJ(benchmark::State& state) { Lines(state, CKDJ()); }
BENCHMARK(BM_KDJ);

// From the K-line records: the columns are filled from the 55-byte bars
// and the lines computed, as a chart does when the data change.
void BM_MACD_FromKData(benchmark::State& state) {
  static CKData kdata = [] {
    CKData k(CKData::ktypeDay);
    const TechBars& b = Bars();
    k.SetSize(kBars);
    for (int i = 0; i < kBars; ++i) {
      kdata_t& r = k.ElementAt(i);
      size_t x = size_t(i);
      r.m_date = 19900101 + DWORD(i);
      r.m_fOpen = float(b.open[x]);
      r.m_fHigh = float(b.high[x]);
      r.m_fLow = float(b.low[x]);
      r.m_fClose = float(b.close[x]);
      r.m_fVolume = float(b.volume[x]);
      r.m_fAmount = float(b.amount[x]);
    }
    return k;
  }();
  CMACD macd;
  double v;
  // The first round takes the columns' 64 MB of pages from the kernel,
  // which costs more than the computation on some machines; the figure is
  // the steady state of a chart recomputing on new data.
  macd.SetKData(&kdata);
  benchmark::DoNotOptimize(macd.Calculate(&v, kBars - 1, FALSE));
  for (auto _ : state) {
    macd.SetKData(&kdata);  // forgets the computed lines
    benchmark::DoNotOptimize(macd.Calculate(&v, kBars - 1, FALSE));
  }
  Rate(state);
}
BENCHMARK(BM_MACD_FromKData);

}  // namespace

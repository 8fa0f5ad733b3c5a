// The system's own indicators on the paths a chart repaints: a pane of
// 1,000 visible bars, 1000 x 200 px, drawn whole (targets 1 ms, CYQK and
// CYD 2 ms), and the chip-cost builders over 4,000 days (0.5 ms) and ten
// days of 1-minute bars (2 ms), and a paint of the chip window (0.5 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "chip_indicators.h"
#include "chip_series.h"
#include "indicator_chart.h"
#include "ostrel_cyq_wnd.h"
#include "price_overlays.h"
#include "profile.h"
#include "qt_bench_main.h"

namespace {

void Fill(FakeKData& k, int bars) {
  k = FakeKData();
  CostDistribution chips{};
  for (int i = 0; i < bars; ++i) {
    const float c = 12 + 3 * std::sin(i * 0.05f) + 0.3f * std::sin(i * 0.7f);
    k.Add(20000101 + i, c - 0.1f, c + 0.3f, c - 0.3f, c, 2e6f + 1e6f * std::sin(i * 0.3f), 3e8f);
    chips.low = c - 4;
    chips.high = c + 4;
    for (int b = 0; b < 100; ++b) chips.bands[b] = (b < 50 ? b + 1 : 100 - b) / 2550.0f;
    k.chips.push_back(chips);
    k.hasChips.push_back(true);
  }
}

template <class T>
void DrawPane(benchmark::State& state, int id) {
  AfxGetProfile().SetDefaults();
  indtest::Chart chart;
  Fill(chart.data, 2000);
  chart.Show(1000, 1999);
  chart.graph.left = -1000;
  chart.graph.pitch = 1;
  chart.view.bodyWidth = 1;
  chart.graph.low = 5;
  chart.graph.high = 20;
  T pane(nullptr, &chart.holder, &chart.context, id);
  pane.SetRect(0, 0, 1000, 200);
  Canvas canvas(1000, 200);
  pane.DrawLegendBar(&canvas.dc);  // the series once, as a chart's first paint
  for (auto _ : state) {
    pane.DrawLegendBar(&canvas.dc);
    benchmark::ClobberMemory();
  }
}

void CostLines(benchmark::State& s) { DrawPane<CCostMAIndicator>(s, 7); }
void LongShort(benchmark::State& s) { DrawPane<CLongShortIndicator>(s, 8); }
void Cyqk(benchmark::State& s) { DrawPane<CCyqIndicator>(s, 71); }
void Cys(benchmark::State& s) { DrawPane<CCyfIndicator>(s, 73); }
void Cyf(benchmark::State& s) { DrawPane<CCyfIndicator>(s, 78); }
void Cyw(benchmark::State& s) { DrawPane<CCywIndicator>(s, 76); }
void Cyd(benchmark::State& s) { DrawPane<CCydIndicator>(s, 80); }
BENCHMARK(CostLines)->Unit(benchmark::kMillisecond);
BENCHMARK(LongShort)->Unit(benchmark::kMillisecond);
BENCHMARK(Cyqk)->Unit(benchmark::kMillisecond);
BENCHMARK(Cys)->Unit(benchmark::kMillisecond);
BENCHMARK(Cyf)->Unit(benchmark::kMillisecond);
BENCHMARK(Cyw)->Unit(benchmark::kMillisecond);
BENCHMARK(Cyd)->Unit(benchmark::kMillisecond);

void DailyChipCost4000(benchmark::State& state) {
  FakeKData days;
  Fill(days, 4000);
  std::vector<ChipCostPoint> out;
  for (auto _ : state) {
    BuildDailyChipCost(&days, "SHHQ600000", 13, {}, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(DailyChipCost4000)->Unit(benchmark::kMillisecond);

void MinuteChipCostTenDays(benchmark::State& state) {
  FakeKData days;
  Fill(days, 250);
  FakeKData minutes;
  minutes.ktype = 1;
  for (int d = 240; d < 250; ++d)
    for (int m = 0; m < 240; ++m) {
      const float c = days.bars[size_t(d)].m_fClose + 0.01f * std::sin(m * 0.1f);
      minutes.Add(days.bars[size_t(d)].m_date * 10000 + uint32_t(m), c, c + 0.01f, c - 0.01f, c, 8000);
      minutes.days.push_back(days.bars[size_t(d)].m_date);
    }
  std::vector<ChipCostPoint> out;
  for (auto _ : state) {
    BuildIntradayChipCost(&minutes, &days, "SHHQ600000", 13, {}, 0, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(MinuteChipCostTenDays)->Unit(benchmark::kMillisecond);

void ChipWindowPaint(benchmark::State& state) {
  AfxGetProfile().SetDefaults();
  indtest::Chart chart;
  Fill(chart.data, 2000);
  chart.Show(1000, 1999);
  chart.view.priceMin = 5;
  chart.view.priceMax = 20;
  chart.graph.low = 5;
  chart.graph.high = 20;
  chart.graph.pane = RECT{0, 0, 1000, 600};
  COstrelCyqWnd wnd(&chart.holder, &chart.context);
  wnd.OnStockChanged(TRUE);
  Canvas canvas(200, 600);
  for (auto _ : state) {
    wnd.DrawChips(&canvas.dc, RECT{0, 0, 200, 600}, POINT{50, 300});
    benchmark::ClobberMemory();
  }
}
BENCHMARK(ChipWindowPaint)->Unit(benchmark::kMillisecond);

}  // namespace

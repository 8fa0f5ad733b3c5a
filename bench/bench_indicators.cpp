// The system's own indicators on the paths a chart repaints: a pane of
// 1,000 visible bars, 1000 x 200 px, drawn whole (targets 1 ms, CYQK and
// CYD 2 ms), and the chip-cost builders over 4,000 days (0.5 ms) and ten
// days of 1-minute bars (2 ms), and a paint of the chip window (0.5 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <type_traits>
#include <memory>

#include "chip_indicators.h"
#include "chip_series.h"
#include "indicator_chart.h"
#include "leader_indicator.h"
#include "ostrel_cyq_wnd.h"
#include "price_overlays.h"
#include "store_doubles.h"
#include "valuation_indicator.h"
#include "profile.h"
#include "qt_bench_main.h"

namespace {

// Closes follow two sine waves about 12, so they stay between 8.7 and 15.3. The dates are plain
// integers counting up from 20000101: they rise by one a bar but are not calendar days.
void Fill(FakeKData& k, int bars) {
  k = FakeKData();
  CostDistribution chips{};
  for (int i = 0; i < bars; ++i) {
    const float c = 12 + 3 * std::sin(i * 0.05f) + 0.3f * std::sin(i * 0.7f);
    k.Add(20000101 + i, c - 0.1f, c + 0.3f, c - 0.3f, c, 2e6f + 1e6f * std::sin(i * 0.3f), 3e8f);
    chips.low = c - 4;
    chips.high = c + 4;
    // A triangle of 100 bands: the weights run from 1 to 50 and back from 50 to 1, twice 1,275, so
    // dividing by 2,550 makes the bands add up to 1.
    for (int b = 0; b < 100; ++b) chips.bands[b] = (b < 50 ? b + 1 : 100 - b) / 2550.0f;
    k.chips.push_back(chips);
    k.hasChips.push_back(true);
  }
}

// The store the valuation and leader panes read: the chart's stock with a
// valuation record a week and a leader record a day, its board and the
// Shanghai index with the same.
struct Store {
  indtest::PeriodStock board{90, "BARDZ0101", "银行"};
  indtest::PeriodStock index{1, "SHHQ000001", "上证指数"};
  FakeKData boardDays, indexDays;
  indtest::Receiver receiver;
  indtest::Boards boards;
  indtest::Collector collector;

  // Call this after the chart's bars are filled, since the records take their dates from them. The
  // store then holds pointers to the chart's stock and to its own members, so the chart must
  // outlive it and the store must not be copied or moved afterwards.
  void Fill(indtest::Chart& chart) {
    std::vector<uint8_t> valuation, leader;
    for (int i = 0; i < chart.data.GetSize(); ++i) {
      const uint32_t date = chart.data.bars[size_t(i)].m_date;
      if (i % 5 == 0) {
        uint8_t r[24] = {};
        const float risk = 18, safety = 8;
        // The record is laid out by hand: the date at byte 4, the two floats at 16 and 20, the
        // other bytes left zero.
        std::memcpy(r + 4, &date, 4);
        std::memcpy(r + 16, &risk, 4);
        std::memcpy(r + 20, &safety, 4);
        valuation.insert(valuation.end(), r, r + 24);
      }
      SQuillLtData lt{};
      lt.m_dwDate = date;
      lt.m_dwTime = 235959;
      lt.m_nValues[0] = 3000 + (i * 37) % 4000;
      lt.m_nValues[1] = 2000 + (i * 53) % 6000;
      const auto* bytes = reinterpret_cast<const uint8_t*>(&lt);
      leader.insert(leader.end(), bytes, bytes + sizeof lt);
    }
    boardDays = chart.data;
    indexDays = chart.data;
    for (indtest::PeriodStock* s : {&chart.stock, &board, &index}) {
      s->records[34] = valuation;
      s->recordSizes[34] = 24;
      s->records[56] = leader;
      // The size has to match sizeof(SQuillLtData), the step in which the leader bytes were
      // appended.
      s->recordSizes[56] = 52;
    }
    board.periods[6] = &boardDays;
    index.periods[6] = &indexDays;
    receiver.stocks = {{"SHHQ600000", &chart.stock}, {"BARDZ0101", &board}, {"SHHQ000001", &index}};
    // The board is reached in two steps: boards gives SHHQ600000 the code BARDZ0101, and the
    // receiver holds the board's stock under that code.
    boards.boardOf["SHHQ600000"] = "BARDZ0101";
  }
  ChartSources Sources() { return ChartSources{&receiver, &boards, &collector, nullptr}; }
};

template <class T>
void DrawPane(benchmark::State& state, int id) {
  // The profile is global, so the defaults are set again here to keep one benchmark from
  // inheriting another's settings.
  AfxGetProfile().SetDefaults();
  indtest::Chart chart;
  Store store;
  Fill(chart.data, 2000);
  chart.Show(1000, 1999);
  // With one pixel a bar, bar 1000 lands on x 0 (-1000 + 1000 * 1) and bar 1999 on x 999, which
  // fills the 1,000 px canvas.
  chart.graph.left = -1000;
  chart.graph.pitch = 1;
  chart.view.bodyWidth = 1;
  chart.graph.low = 5;
  chart.graph.high = 20;
  T pane(nullptr, &chart.holder, &chart.context, id);
  // For the other panes this branch is dropped at compile time, so they need not have UseSources.
  // The sources go in before OnStockChanged so that they are in place when the pane handles it.
  if constexpr (std::is_same_v<T, CValuationIndicator> || std::is_same_v<T, CLtzbIndicator>) {
    store.Fill(chart);
    pane.UseSources(store.Sources());
    pane.OnStockChanged();
  }
  pane.SetRect(0, 0, 1000, 200);
  Canvas canvas(1000, 200);
  pane.DrawLegendBar(&canvas.dc);  // the series once, as a chart's first paint
  for (auto _ : state) {
    pane.DrawLegendBar(&canvas.dc);
    // Makes the compiler treat the drawn memory as read, so the writes cannot be optimised away.
    benchmark::ClobberMemory();
  }
}

void CostLines(benchmark::State& s) { DrawPane<CCostMAIndicator>(s, 7); }
void LongShort(benchmark::State& s) { DrawPane<CLongShortIndicator>(s, 8); }
void Cyqk(benchmark::State& s) { DrawPane<CCyqIndicator>(s, 71); }
// Cys and Cyf measure the same class; only the id, 73 or 78, differs.
void Cys(benchmark::State& s) { DrawPane<CCyfIndicator>(s, 73); }
void Cyf(benchmark::State& s) { DrawPane<CCyfIndicator>(s, 78); }
void Cyw(benchmark::State& s) { DrawPane<CCywIndicator>(s, 76); }
void Cyd(benchmark::State& s) { DrawPane<CCydIndicator>(s, 80); }
void Valuation(benchmark::State& s) { DrawPane<CValuationIndicator>(s, 60); }
void Leader57(benchmark::State& s) { DrawPane<CLtzbIndicator>(s, 57); }
void Leader58(benchmark::State& s) { DrawPane<CLtzbIndicator>(s, 58); }
BENCHMARK(Valuation)->Unit(benchmark::kMillisecond);
BENCHMARK(Leader57)->Unit(benchmark::kMillisecond);
BENCHMARK(Leader58)->Unit(benchmark::kMillisecond);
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
  // The minutes cover the last ten of the 250 days, 2,400 bars in all, so 240 daily bars lie
  // before the first of them.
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
    // The window is never created here: it draws straight onto the canvas, in a strip as high as
    // the chart's pane, with the point at half its height.
    wnd.DrawChips(&canvas.dc, RECT{0, 0, 200, 600}, POINT{50, 300});
    benchmark::ClobberMemory();
  }
}
BENCHMARK(ChipWindowPaint)->Unit(benchmark::kMillisecond);

}  // namespace

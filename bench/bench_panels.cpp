// A full-screen grid of 5,000 rows by 20 columns repainted offscreen: every
// cell of the page filled, and with the second argument labelled as a quote
// list draws it; at the top of the list and (first argument) after a thumb
// jump into its middle.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "grid_fixture.h"
#include "qt_bench_main.h"

namespace {

void RepaintFullScreenGrid(benchmark::State& state) {
  gridtest::GridWindow w(1920, 1080, 5000, 20);
  w.rec.labelCells = state.range(1) != 0;
  if (state.range(0)) w.grid.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 60000), 0);
  w.Paint();
  size_t cells = 0;
  for (auto _ : state) {
    w.rec.painted.clear();
    w.grid.Invalidate(FALSE);
    w.grid.UpdateWindow();
    cells = w.rec.painted.size();
  }
  state.counters["cells"] = double(cells);
}
BENCHMARK(RepaintFullScreenGrid)
    ->ArgNames({"scrolled", "labelled"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

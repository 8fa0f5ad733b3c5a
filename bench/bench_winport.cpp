// The paths every packet takes: code-page conversion of record texts, and
// the delivery of a registered message to a window.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <string>

#include "messages.h"
#include "text_codec.h"

namespace {

void BM_ToCodePage(benchmark::State& state) {
  // The text mixes two-byte Chinese characters with ASCII, so both kinds of character are
  // converted on each pass.
  std::string text = "浦发银行SH600000中国平安";
  for (auto _ : state) benchmark::DoNotOptimize(wp::ToCodePage(text));
}
BENCHMARK(BM_ToCodePage);

void BM_FromCodePage(benchmark::State& state) {
  // Encoded once outside the loop, so that only the way back is timed.
  std::string bytes = wp::ToCodePage("浦发银行SH600000中国平安");
  for (auto _ : state) benchmark::DoNotOptimize(wp::FromCodePage(bytes));
}
BENCHMARK(BM_FromCodePage);

class Sink : public CMessageWindow {
 public:
  // Answers at once without the base class, so the figures hold the delivery and next to no
  // handling.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override { return LRESULT(message + wParam); }
};

void BM_SendMessageSameThread(benchmark::State& state) {
  Sink sink;
  sink.CreateMessageWindow();
  // Registered before the loop, which keeps the look-up of the name out of the time for each send.
  UINT data = RegisterWindowMessage("_QUILL_WM_APP_STKRECEIVER_DATA");
  HWND h = sink.GetSafeHwnd();
  for (auto _ : state) benchmark::DoNotOptimize(SendMessage(h, data, 7, 0));
}
BENCHMARK(BM_SendMessageSameThread);

void BM_PostAndPump(benchmark::State& state) {
  Sink sink;
  sink.CreateMessageWindow();
  HWND h = sink.GetSafeHwnd();
  for (auto _ : state) {
    // One iteration is 64 posts and the pump that follows, so the item count below is multiplied
    // by 64 to give a rate for each message.
    for (int i = 0; i < 64; ++i) PostMessage(h, WM_USER, WPARAM(i), 0);
    wp::PumpMessages();
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_PostAndPump);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}

// The whole terminal against the loopback peers with a full market of
// 5,000 shares: how long from the program's start to the sign-on dialog
// and from the sign-on to the signed-on main frame with the market's
// static data, and how much processor time the main frame takes while it
// waits with pushes arriving 10 times a second, over its first view and
// over a quote list. One run: each figure is a counter of the one
// iteration.
#include <sys/resource.h>

#include <chrono>
#include <string>

#include <benchmark/benchmark.h>

#include <QApplication>

#include "headless_web.h"
#include "main_frame.h"
#include "peer_process.h"
#include "sign_on_dlg.h"
#include "stock_container.h"
#include "temp_folder.h"
#include "terminal_script.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Processor seconds of this process, all its threads.
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

constexpr int kStocks = 5000;
constexpr int kIdleSeconds = 10;

void TerminalStartAndIdle(benchmark::State& state) {
  TempFolder work;
  CTerminalPeers peers;
  if (!PrepareTerminalWork(work.path()) ||
      !peers.Start(work.path(), {"--stocks", std::to_string(kStocks), "--push-rate", "10"}, "demo:demo")) {
    state.SkipWithError(peers.Error().empty() ? "the work folder could not be made" : peers.Error().c_str());
    return;
  }

  Clock::time_point started, dialogShown, clicked, frameShown;
  double cpuFirstView = 0, cpuList = 0;
  double cpuMark = 0;
  Clock::time_point idleFrom;
  Script script;
  script.Then([&] {
    CSignOnDlg* dlg = CSignOnDlg::Showing();
    if (!dlg || !dlg->IsWindowVisible()) return false;
    dialogShown = Clock::now();
    TypeInto(dlg, CSignOnDlg::IDC_USER, "demo");
    TypeInto(dlg, CSignOnDlg::IDC_PASSWORD, "demo");
    clicked = Clock::now();
    QTest::mouseClick(Control(dlg, IDOK), Qt::LeftButton);
    return true;
  });
  script.Then([&] {
    CMainFrame* frame = GetMainFrame();
    if (!frame || !frame->IsWindowVisible() || AfxGetProfile().GetSignedOn() != 1 ||
        AfxGetStockContainer().GetSize() < kStocks)
      return false;
    frameShown = Clock::now();
    idleFrom = frameShown + std::chrono::seconds(2);  // the start-up's own work settles first
    return true;
  });
  auto idleOver = [&](double& share, std::function<void()> next) {
    script.Then([&] {
      if (Clock::now() < idleFrom) return false;
      cpuMark = CpuSeconds();
      return true;
    });
    script.Then([&, next] {
      const auto over = Clock::now() - idleFrom;
      if (over < std::chrono::seconds(2 + kIdleSeconds)) return false;
      share = 100.0 * (CpuSeconds() - cpuMark) / (Ms(over) / 1000.0 - 2.0);
      next();
      idleFrom = Clock::now() + std::chrono::seconds(2);
      return true;
    });
  };
  // The first view, then the list of Shanghai A shares with its pushes.
  idleOver(cpuFirstView, [] { GetMainFrame()->PostMessage(WM_COMMAND, 32937); });
  idleOver(cpuList, [] {
    GetTerminalApp()->m_bAskBeforeExit = FALSE;
    GetMainFrame()->PostMessage(WM_CLOSE);
  });

  for (auto _ : state) {
    CTerminalApp app;
    script.Start();
    char program[] = "termmain";
    char* argv[] = {program, nullptr};
    started = Clock::now();
    AfxWinMain(1, argv);
    state.SetIterationTime(Ms(frameShown - started) / 1000.0);
  }
  ForgetTerminalWork();
  if (!script.Done()) {
    state.SkipWithError("the terminal did not come through every step");
    return;
  }
  state.counters["to_dialog_ms"] = Ms(dialogShown - started);
  state.counters["signon_to_frame_ms"] = Ms(frameShown - clicked);
  state.counters["start_ms"] = Ms(dialogShown - started) + Ms(frameShown - clicked);
  state.counters["idle_cpu_first_view_pct"] = cpuFirstView;
  state.counters["idle_cpu_quote_list_pct"] = cpuList;
}
BENCHMARK(TerminalStartAndIdle)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  PrepareHeadlessWebEngine();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// The whole terminal on a real X display (Xvfb with a window manager, Qt's
// xcb platform, Mesa's software OpenGL) against the loopback peers, signed
// on with the list of Shanghai A shares open, while the quote server
// pushes 0, 20, 100 and 1,000 times a second: the processor time of the
// whole process (every thread), of its main thread and of the other
// threads, read from /proc, with the X server's own time, the pushes the
// server made and dropped, the most bytes that waited unread on the
// terminal's quote connection (a main thread that keeps up leaves next to
// nothing there), and the main thread's time for each push above the
// time without pushes. One run; each figure is a counter of the one
// iteration, named by the rate.
//
//   bench_terminal_x11 [--seconds N] [--view kline|intraday]
//
// measures N seconds at each rate (30 by default; CI runs 8). With --view
// the list stays open behind the K-line or intraday view of 600000, which
// then fills the screen. Exits with 77 (a skip to CTest) when the programs
// of a display are not installed.
#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>

#include "graph_view.h"
#include "headless_web.h"
#include "main_frame.h"
#include "peer_process.h"
#include "profile.h"
#include "sign_on_dlg.h"
#include "slist_view.h"
#include "static_doc.h"
#include "stock_container.h"
#include "temp_folder.h"
#include "terminal_script.h"
#include "web_query.h"
#include "x11_display.h"

namespace {

using Clock = std::chrono::steady_clock;

int g_seconds = 30;
// The view opened over the list (its command), or 0 for the list alone.
UINT g_viewCommand = 0;
int g_xServerPid = -1;
bool g_failed = false;

// No pushes first: what the rates cost above it is the cost of the pushes.
constexpr int kRates[] = {0, 20, 100, 1000};
// After a change of rate the list and the server settle before the window.
constexpr auto kSettle = std::chrono::seconds(3);

// Processor seconds (user and system) of a /proc stat file; the fields
// after the command name, whose parentheses may hold spaces.
double CpuSecondsOf(const std::string& statPath) {
  std::ifstream in(statPath);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string skip;
  for (int i = 3; i < 14; ++i) fields >> skip;
  double user = 0, system = 0;
  fields >> user >> system;
  return (user + system) / double(sysconf(_SC_CLK_TCK));
}

struct CpuMark {
  double process = 0, main = 0, xServer = 0;
  Clock::time_point at;
  static CpuMark Now() {
    CpuMark m;
    m.process = CpuSecondsOf("/proc/self/stat");
    m.main = CpuSecondsOf("/proc/self/task/" + std::to_string(getpid()) + "/stat");
    if (g_xServerPid > 0) m.xServer = CpuSecondsOf("/proc/" + std::to_string(g_xServerPid) + "/stat");
    m.at = Clock::now();
    return m;
  }
};

// The terminal's socket to the quote server's port (-1 when none).
int QuoteConnection(uint16_t port) {
  DIR* fds = opendir("/proc/self/fd");
  if (!fds) return -1;
  int found = -1;
  while (dirent* e = readdir(fds)) {
    const int fd = std::atoi(e->d_name);
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (fd <= 2 || fd == dirfd(fds) ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET ||
        ntohs(peer.sin_port) != port)
      continue;
    found = fd;
    break;
  }
  closedir(fds);
  return found;
}

// The quote server's counts of pushes made and dropped, as its last rate
// change logged them; false until a line newer than `after` lines is there.
struct Tally {
  long long made = 0, dropped = 0;
};
bool ReadTally(const std::string& log, size_t after, size_t* lines, Tally* tally) {
  std::ifstream in(log);
  std::string line;
  size_t seen = 0;
  bool found = false;
  while (std::getline(in, line)) {
    const size_t at = line.find("a second; so far ");
    if (at == std::string::npos) continue;
    if (++seen <= after) continue;
    found = std::sscanf(line.c_str() + at, "a second; so far %lld pushes made, %lld dropped", &tally->made,
                        &tally->dropped) == 2;
  }
  if (found) *lines = seen;
  return found;
}

struct RateFigures {
  double processPct = 0, mainPct = 0, otherPct = 0, xServerPct = 0;
  long long made = 0, dropped = 0;
  int unreadMax = 0;
};

void TerminalOnDisplay(benchmark::State& state) {
  TempFolder work;
  CTerminalPeers peers;
  quill::tools::CPeerProcess web;
  uint16_t webPort = 0;
  const char* failed = !PrepareTerminalWork(work.path()) ? "the work folder could not be made"
                       : !peers.Start(work.path(), {"--push-rate", std::to_string(kRates[0])}, "demo:demo")
                           ? peers.Error().c_str()
                       : !web.StartServer({QUILL_BIN_DIR "/webservice", "--address", "127.0.0.1", "--port", "0"},
                                          work.path() + "/webservice.log", &webPort)
                           ? "the web service did not start"
                           : nullptr;
  if (failed) {
    g_failed = true;
    state.SkipWithError(failed);
    return;
  }
  const std::string& quoteLog = peers.QuoteLog();
  const uint16_t quotePort = peers.QuotePort();
  // The information view shows the web service's cover page, as it would
  // show the product's.
  SetWebServiceBase("http://127.0.0.1:" + std::to_string(webPort));

  // The rate is changed through the server's signal, which also logs the
  // counts so far: each rate's counts are the difference to the next line.
  auto setRate = [&](int rate) {
    sigval value{};
    value.sival_int = rate;
    sigqueue(peers.QuotePid(), SIGRTMIN, value);
  };
  std::vector<RateFigures> figures(std::size(kRates));
  std::vector<Tally> tallies;
  size_t tallyLines = 0;
  CpuMark mark;
  Clock::time_point phaseFrom;
  int connection = -1;
  int unreadMax = 0;

  Script script;
  script.Then([&] {
    CSignOnDlg* dlg = CSignOnDlg::Showing();
    if (!dlg || !dlg->IsWindowVisible()) return false;
    TypeInto(dlg, CSignOnDlg::IDC_USER, "demo");
    TypeInto(dlg, CSignOnDlg::IDC_PASSWORD, "demo");
    QTest::mouseClick(Control(dlg, IDOK), Qt::LeftButton);
    return true;
  });
  CSListView* list = nullptr;
  script.Then([&] {
    CMainFrame* frame = GetMainFrame();
    if (!frame || !frame->IsWindowVisible() || AfxGetProfile().GetSignedOn() != 1 ||
        AfxGetStockContainer().GetSize() == 0)
      return false;
    frame->SendMessage(WM_COMMAND, 32937);  // 上证A股
    list = FindViewOf<CSListView>(RUNTIME_CLASS(CSListView));
    return list != nullptr;
  });
  script.Then([&] {
    if (GetStaticDoc()->GetActiveView() != list || list->GetLoadedListType() != 9 ||
        AfxGetSListStockContainer().GetSize() < 100)
      return false;
    // A full screen of quotes, as a user at the market keeps it.
    CMainFrame* frame = GetMainFrame();
    frame->ShowWindow(SW_SHOWMAXIMIZED);
    if (CMDIChildWnd* child = frame->MDIGetActive()) frame->MDIMaximize(child);
    return true;
  });
  if (g_viewCommand != 0) {
    script.Then([&] {
      if (!AfxGetProfile().SetCurrentStockByMarketStkCode("SHHQ600000")) return false;
      GetMainFrame()->SendMessage(WM_COMMAND, g_viewCommand);
      return true;
    });
    script.Then([&] {
      CView* active = GetStaticDoc()->GetActiveView();
      if (!active || active == list) return false;
      CMainFrame* frame = GetMainFrame();
      if (CMDIChildWnd* child = frame->MDIGetActive()) frame->MDIMaximize(child);
      std::printf("view: %s\n", active->GetRuntimeClass()->m_lpszClassName);
      return true;
    });
    // A chart is measured once its history has come.
    script.Then([&] {
      auto* graph = dynamic_cast<CGraphView*>(GetStaticDoc()->GetActiveView());
      return !graph || graph->PendingRequests().empty();
    });
  }
  for (size_t i = 0; i < std::size(kRates); ++i) {
    script.Then([&, i] {
      setRate(kRates[i]);
      phaseFrom = Clock::now();
      return true;
    });
    script.Then([&] {
      Tally t;
      if (!ReadTally(quoteLog, tallyLines, &tallyLines, &t)) return false;
      tallies.push_back(t);
      return true;
    });
    script.Then([&] {
      if (Clock::now() - phaseFrom < kSettle) return false;
      connection = QuoteConnection(quotePort);
      unreadMax = 0;
      mark = CpuMark::Now();
      return true;
    });
    script.Then([&, i] {
      int unread = 0;
      if (connection >= 0 && ioctl(connection, FIONREAD, &unread) == 0) unreadMax = std::max(unreadMax, unread);
      if (Clock::now() - mark.at < std::chrono::seconds(g_seconds)) return false;
      const CpuMark now = CpuMark::Now();
      const double seconds = std::chrono::duration<double>(now.at - mark.at).count();
      RateFigures& f = figures[i];
      f.processPct = 100.0 * (now.process - mark.process) / seconds;
      f.mainPct = 100.0 * (now.main - mark.main) / seconds;
      f.otherPct = f.processPct - f.mainPct;
      f.xServerPct = 100.0 * (now.xServer - mark.xServer) / seconds;
      f.unreadMax = unreadMax;
      return true;
    });
  }
  script.Then([&] {
    setRate(0);
    return true;
  });
  script.Then([&] {
    Tally t;
    if (!ReadTally(quoteLog, tallyLines, &tallyLines, &t)) return false;
    tallies.push_back(t);
    GetTerminalApp()->m_bAskBeforeExit = FALSE;
    GetMainFrame()->PostMessage(WM_CLOSE);
    return true;
  });

  // A terminal that stops at a step ends the run, not the test's time.
  const auto deadline = std::chrono::seconds(90) + std::size(kRates) * (kSettle + std::chrono::seconds(g_seconds + 5));
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    if (!script.Done()) ::PostQuitMessage(1);
  });
  for (auto _ : state) {
    CTerminalApp app;
    script.Start();
    watchdog.start(std::chrono::duration_cast<std::chrono::milliseconds>(deadline));
    char program[] = "termmain";
    char* argv[] = {program, nullptr};
    AfxWinMain(1, argv);
  }
  ForgetTerminalWork();
  SetWebServiceBase("");
  if (!script.Done()) {
    g_failed = true;
    state.SkipWithError(("the terminal stopped at step " + std::to_string(script.Reached())).c_str());
    return;
  }
  std::printf("%-10s %9s %9s %9s %9s %8s %8s %8s %10s\n", "pushes/s", "process%", "main%", "others%", "Xvfb%",
              "made", "dropped", "unread", "us/push");
  const double quietMainPct = figures[0].mainPct;
  for (size_t i = 0; i < std::size(kRates); ++i) {
    RateFigures& f = figures[i];
    f.made = tallies[i + 1].made - tallies[i].made;
    f.dropped = tallies[i + 1].dropped - tallies[i].dropped;
    const std::string name = "r" + std::to_string(kRates[i]) + "_";
    state.counters[name + "process_pct"] = f.processPct;
    state.counters[name + "main_pct"] = f.mainPct;
    state.counters[name + "other_threads_pct"] = f.otherPct;
    state.counters[name + "x_server_pct"] = f.xServerPct;
    state.counters[name + "pushes_made"] = double(f.made);
    state.counters[name + "pushes_dropped"] = double(f.dropped);
    state.counters[name + "unread_max_bytes"] = f.unreadMax;
    // The main thread's time for each push: what it spends above the time
    // without pushes, shared among the rate's pushes.
    const double us = kRates[i] > 0 ? (f.mainPct - quietMainPct) / 100.0 * 1e6 / kRates[i] : 0;
    if (kRates[i] > 0) state.counters[name + "main_us_per_push"] = us;
    std::printf("%-10d %9.1f %9.1f %9.1f %9.1f %8lld %8lld %8d %10.0f\n", kRates[i], f.processPct, f.mainPct,
                f.otherPct, f.xServerPct, f.made, f.dropped, f.unreadMax, us);
  }
  state.counters["seconds_per_rate"] = g_seconds;
}
BENCHMARK(TerminalOnDisplay)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      g_seconds = std::max(1, std::atoi(argv[++i]));
      continue;
    }
    if (std::strcmp(argv[i], "--view") == 0 && i + 1 < argc) {
      const std::string view = argv[++i];
      if (view == "kline") g_viewCommand = 32786;  // 技术分析图
      else if (view == "intraday") g_viewCommand = 32784;  // 分时行情图
      else {
        std::printf("unknown view: %s (kline or intraday)\n", view.c_str());
        return 2;
      }
      continue;
    }
    args.push_back(argv[i]);
  }
  int count = int(args.size());
  args.push_back(nullptr);
  if (const std::string missing = quill::tools::MissingX11Program(); !missing.empty()) {
    std::printf("skipped: %s is not installed\n", missing.c_str());
    return 77;
  }
  TempFolder logs;
  quill::tools::CX11Display display;
  if (!display.Start(logs.path())) {
    std::printf("no display: %s\n", display.Error().c_str());
    return 1;
  }
  g_xServerPid = display.ServerPid();
  // The display's platform, whatever the test run asked for the others.
  qputenv("QT_QPA_PLATFORM", "xcb");
  PrepareHeadlessWebEngine();
  QApplication app(count, args.data());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return g_failed ? 1 : 0;
}

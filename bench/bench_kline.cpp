// The K-line chart at full screen (1920 x 1080 offscreen) on 5,000 day
// bars, 1,000 of them visible: candles with the moving averages, the
// volume band, the MACD, KDJ and RSI panes and the cursor cross shown.
//   RepaintUnchanged: a repaint with nothing changed.
//   PushMergedAndPainted: one pushed quote of the stock merged into the
//     last bar and painted at once (its indicators computed again once),
//     the pushes a frame apart (the chart paints once a frame at most).
//   CursorMovedOneBar: the cursor one bar on, painted at once.
// The K-line view at the same size, its chart 70 % of the width beside the
// corner page, the indicator tabs under it:
//   ViewRepaintWhole: the chart, the corner page and the tab bar painted.
//   ViewMouseMove: the mouse one bar on over the chart: the chart paints
//     itself with the cursor at once, the tab bar not at all (its paints
//     are counted).
//   ViewPushMergedAndPainted: a pushed quote through the view: merged once
//     and painted once (the chart's paints per push are counted).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "database.h"
#include "dc.h"
#include "graph_corner_page.h"
#include "graph_view.h"
#include "tech_tab_bar.h"
#include "kline_graph_base.h"
#include "profile.h"
#include "qt_bench_main.h"
#include "quotenet_api.h"
#include "sp_time.h"
#include "stock_container.h"
#include "wnd.h"

namespace {

constexpr const char* kCode = "SHHQ600000";
constexpr int kBars = 5000;

// The chart with a pitch of the benchmark's choice: 1,000 bars over the
// price area, which no whole-pixel pitch gives at this width.
class BenchGraph : public CKLineGraph {
 public:
  void FitBars(int first, int last) {
    SetRange(first, last, -1);
    m_fBarPitch = float(m_rcPrice.right - m_rcPrice.left) / float(last - first + 1) * 0.99999f;
    SyncViewState();
  }
};

class ChartWindow : public CWnd {
 public:
  BenchGraph graph;

 protected:
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnPaint() override {
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    graph.DrawTo(&dc, client);
  }
};

template <class Record>
void Store(unsigned kind, const std::vector<Record>& records) {
  CPacketBuffer buffer;
  RcvDataPacket* p = buffer.MakePacket(kind, unsigned(records.size()));
  p->m_nFlag = 1;
  std::memcpy(p->m_pRecords, records.data(), records.size() * sizeof(Record));
  AfxGetDB()->StoreRcvDataPacket(p);
}

// A work folder with the database of one stock's 5,000 day bars.
class Market {
 public:
  Market() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench-kline-XXXXXX").string();
    folder_ = mkdtemp(pattern.data()) ? pattern : std::string("/tmp");
    AfxGetProfile().SetWorkDirectory((folder_ + "/").c_str());
    AfxGetProfile().SetDefaults();
    char error[256] = {};
    AfxInitializeDBAt((folder_ + "/kline.db").c_str(), error, sizeof error);
    CStockInfo info;
    info.SetMarketStkCode(kCode);
    info.ResolveTypeAndMarket();
    info.SetStkID(600000);
    AfxGetStockContainer().SetStock(info);
    std::vector<kdata_t> bars;
    DWORD date = 20040102;
    double price = 10;
    for (int i = 0; i < kBars; ++i) {
      const double next = price * (1 + 0.02 * std::sin(i * 0.37) + 0.004 * std::cos(i * 1.7));
      kdata_t b{};
      SetStockKey(b.m_szCode, kCode);
      b.m_date = date;
      b.m_fOpen = float(price);
      b.m_fClose = float(next);
      b.m_fHigh = float(std::max(price, next) * 1.01);
      b.m_fLow = float(std::min(price, next) * 0.99);
      b.m_fVolume = float(1e6 * (2 + std::sin(i * 0.11)));
      b.m_fAmount = b.m_fVolume * b.m_fClose;
      bars.push_back(b);
      price = next;
      date = CSPTime::GetStockTimeNext(date, CKData::ktypeDay);
    }
    lastDate_ = date;
    Store(DATAKIND_KDATA, bars);
    drdata_t shares{};
    SetStockKey(shares.m_szCode, kCode);
    shares.m_date = 20040102;
    shares.m_fRatio1 = 500000;
    shares.m_fRatio2 = 1;
    Store(DATAKIND_EXRIGHTS, std::vector<drdata_t>{shares});
    CStProfile& p = AfxGetProfile();
    p.GetGraphTechsKLine("MainKline").RemoveAll();
    p.GetGraphTechsKLine("MainKline").Add(1);
    CSPDWordArray& panes = p.GetGraphTechsShow("MainKline");
    panes.RemoveAll();
    for (DWORD id : {9u, 24u, 26u}) panes.Add(id);
  }
  ~Market() {
    AfxReleaseDB();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  // The day after the last stored bar: the pushes' trading day.
  DWORD TradeDate() const { return lastDate_; }

 private:
  std::string folder_;
  DWORD lastDate_ = 0;
};

// Pushed quotes of the stock on its trading day, each 3 seconds and a cent
// on from the one before.
class QuotePusher {
 public:
  explicit QuotePusher(DWORD day) {
    SetStockKey(r_.m_szCode, kCode);
    const CSPTime open(int(day / 10000), int(day / 100 % 100), int(day % 100), 9, 30, 0);
    r_.m_time = int32_t(open.GetTime());
    r_.m_fOpen = r_.m_fHigh = r_.m_fLow = r_.m_fNew = 20.0f;
    r_.m_fVolume = 1000;
    r_.m_fAmount = 20000;
    packet_ = buffer_.MakePacket(DATAKIND_REPORT, 1);
  }
  RcvDataPacket* Next() {
    r_.m_time += 3;
    r_.m_fNew += 0.01f;
    r_.m_fHigh = std::max(r_.m_fHigh, r_.m_fNew);
    r_.m_fVolume += 100;
    r_.m_fAmount += 100 * r_.m_fNew;
    std::memcpy(packet_->m_pRecords, &r_, sizeof r_);
    return packet_;
  }

 private:
  report_t r_{};
  CPacketBuffer buffer_;
  RcvDataPacket* packet_ = nullptr;
};

// The chart window shown full screen on the stock, 1,000 bars visible and
// the cursor cross at the 900th of them.
struct Chart {
  Market market;
  ChartWindow window;
  Chart() {
    window.CreateEx(0, AfxRegisterWndClass(0), "kline", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1920, 1080}, nullptr, 0);
    BenchGraph& g = window.graph;
    g.Attach(&window);
    g.SetStockByCode(kCode);
    g.PrepareData(1, 0);
    g.Layout(RECT{0, 0, 1920, 1080}, 0);
    g.FitBars(kBars - 1000, kBars - 1);
    Repaint();
    const RECT price = *g.GetPricePaneRect();
    POINT p{g.IndexToX(kBars - 100) + 1, (price.top + price.bottom) / 2};
    g.SetPointer(p);
    g.MoveCursorTo(kBars - 100, 0, 0);
    POINT screen = p;
    window.ClientToScreen(&screen);
    SetCursorPos(screen.x, screen.y);
    Repaint();
  }
  ~Chart() { window.DestroyWindow(); }
  void Repaint() {
    window.InvalidateRect(nullptr, FALSE);
    window.UpdateWindow();
  }
};

// The chart paints pushes once a frame at most: the measured pushes come a
// frame apart, each painted, as a stock's quotes do.
void FrameApart(benchmark::State& state) {
  state.PauseTiming();
  usleep(17000);
  state.ResumeTiming();
}

// Out of line so that a profiler can take the measured paints alone.
[[gnu::noinline]] void RepaintOnce(Chart& chart) { chart.Repaint(); }

void RepaintUnchanged(benchmark::State& state) {
  Chart chart;
  for (auto _ : state) RepaintOnce(chart);
  state.counters["visible"] = double(chart.window.graph.GetLastBar() - chart.window.graph.GetFirstBar() + 1);
  state.counters["attaches"] = double(chart.window.graph.GetParameterAttachCount());
}
BENCHMARK(RepaintUnchanged)->Unit(benchmark::kMillisecond);

void PushMergedAndPainted(benchmark::State& state) {
  Chart chart;
  CKLineGraph& g = chart.window.graph;
  // Today's bar is there once the first push came; the later ones move it.
  QuotePusher pusher(chart.market.TradeDate());
  auto push = [&] { g.OnData(DATAKIND_REPORT, pusher.Next()); };
  push();
  for (auto _ : state) {
    FrameApart(state);
    push();
  }
  state.counters["bars"] = double(g.GetStock()->GetKData(CKData::ktypeDay).GetSize());
}
BENCHMARK(PushMergedAndPainted)->Unit(benchmark::kMillisecond);

void CursorMovedOneBar(benchmark::State& state) {
  Chart chart;
  CKLineGraph& g = chart.window.graph;
  bool left = true;
  for (auto _ : state) {
    if (left)
      g.CursorLeft(0);
    else
      g.CursorRight(0);
    left = !left;
  }
  state.counters["cursor"] = double(g.GetCursor());
}
BENCHMARK(CursorMovedOneBar)->Unit(benchmark::kMillisecond);

// ---- the view ----

struct ViewOnScreen {
  Market market;
  CWnd holder;
  CGraphView* view = nullptr;
  ViewOnScreen() {
    AfxGetProfile().SetCurrentStockByMarketStkCode(kCode, 0);
    holder.CreateEx(0, AfxRegisterWndClass(0), "frame", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1920, 1080}, nullptr, 0);
    view = new CGraphView;
    KLineShell().activeView = [this]() -> CView* { return view; };
    view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 1920, 1080}, &holder, 1);
    view->OnInitialUpdate();
    CKLineGraph& g = view->Engine();
    g.SetRange(kBars - 1000, kBars - 1, -1);
    PaintAll();
  }
  ~ViewOnScreen() {
    holder.DestroyWindow();
    KLineShell() = KLineViewShell();
  }
  void PaintAll() {
    for (CWnd* w : {static_cast<CWnd*>(view), static_cast<CWnd*>(view->TabBar()),
                    static_cast<CWnd*>(view->CornerPage())}) {
      w->InvalidateRect(nullptr, FALSE);
      w->UpdateWindow();
    }
    view->CornerPage()->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }
};

void ViewRepaintWhole(benchmark::State& state) {
  ViewOnScreen screen;
  for (auto _ : state) screen.PaintAll();
  state.counters["visible"] =
      double(screen.view->Engine().GetLastBar() - screen.view->Engine().GetFirstBar() + 1);
}
BENCHMARK(ViewRepaintWhole)->Unit(benchmark::kMillisecond);

void ViewMouseMove(benchmark::State& state) {
  ViewOnScreen screen;
  CKLineGraph& g = screen.view->Engine();
  const RECT price = *g.GetPricePaneRect();
  const int y = (price.top + price.bottom) / 2;
  const int a = g.IndexToX(kBars - 100) + 1, b = g.IndexToX(kBars - 99) + 1;
  bool left = true;
  const int tabs = screen.view->TabBar()->PaintCount();
  for (auto _ : state) {
    screen.view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(left ? a : b, y));
    screen.view->UpdateWindow();
    screen.view->TabBar()->UpdateWindow();
    left = !left;
  }
  state.counters["cursor"] = double(g.GetCursor());
  state.counters["tab_paints"] = double(screen.view->TabBar()->PaintCount() - tabs);
}
BENCHMARK(ViewMouseMove)->Unit(benchmark::kMillisecond);

void ViewPushMergedAndPainted(benchmark::State& state) {
  ViewOnScreen screen;
  QuotePusher pusher(screen.market.TradeDate());
  const UINT data = RegisterWindowMessage(kStkReceiverDataMessage);
  auto push = [&] {
    screen.view->SendMessage(data, DATAKIND_REPORT, LPARAM(pusher.Next()));
    screen.view->UpdateWindow();
  };
  push();
  const int draws = screen.view->DrawCount();
  for (auto _ : state) {
    FrameApart(state);
    push();
  }
  state.counters["chart_paints_per_push"] =
      double(screen.view->DrawCount() - draws) / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(ViewPushMergedAndPainted)->Unit(benchmark::kMillisecond);

}  // namespace

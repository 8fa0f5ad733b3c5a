// The intraday charts offscreen over a day of 240 minutes: the minute line
// window at 1280 x 720 with its volume and two panes repainted, the line
// control repainted for a mouse move, a quote and a minute push from the
// registered message to the repainted control in one chart, and a push to
// one and to all of nine charts.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstring>
#include <vector>

#include "quotenet_api.h"
#include "minute_char_wnd.h"
#include "minute_line_wnd.h"
#include "profile.h"
#include "qt_bench_main.h"
#include "realtime_view.h"
#include "rline_view_state.h"
#include "sp_time.h"
#include "stock.h"
#include "stock_holder.h"
#include "tech_line_wnd.h"

namespace {

const int32_t kOpen = int32_t(CSPTime(2024, 3, 15, 9, 30, 0).GetTime());

CStockInfo InfoOf(const char* marketCode) {
  CStockInfo info;
  info.SetMarketStkCode(marketCode);
  info.ResolveTypeAndMarket();
  info.m_fLast = 10.0f;
  info.m_fOpen = 10.0f;
  return info;
}

// Minute i is stamped with its end and skips the lunch break: i 0 is 9:31, i 119 is 11:30, i 120
// is 13:01 (120 + 91 = 211 minutes after the open) and i 239 is 15:00.
minute_t MinuteOf(const char* marketCode, int i, float cumulative) {
  minute_t m{};
  m.m_dwType = 1;
  SetStockKey(m.m_szCode, marketCode);
  m.m_time = kOpen + 60 * (i < 120 ? i + 1 : i + 91);
  m.m_fNew = m.m_fHigh = m.m_fLow = 10.0f + 0.01f * float((i * 7) % 50 - 25);
  m.m_fVolume = cumulative;
  m.m_fAmount = cumulative * 10;
  return m;
}

// Each minute carries the day's running volume, not its own: every step adds 10,000 to 13,000 and
// the day ends at 2,750,800. The stock needs its info set first, because the code is read back
// from it.
void FillDay(CStock& stock) {
  float cumulative = 0;
  for (int i = 0; i < 240; ++i) {
    cumulative += float(10000 + 100 * (i % 31));
    stock.GetMinute().Add(MinuteOf(stock.GetStockMarketCode(), i, cumulative));
  }
}

class DayHolder : public IStockHolder {
 public:
  DayHolder() {
    CStockInfo info = InfoOf("SHHQ600000");
    stock.SetStockInfo(&info);
    FillDay(stock);
  }
  // The stock is a member, so the holder has to outlive the windows built on it; the benchmarks
  // declare it before them.
  CStock* GetStock() override { return &stock; }
  const char* GetChartName() override { return "bench"; }
  BOOL IsHistoryMode() override { return FALSE; }
  CStock stock;
};

struct Top {
  CWnd wnd;
  Top(int w, int h) {
    wnd.CreateEx(0, AfxRegisterWndClass(0), "bench", WS_POPUP | WS_VISIBLE, RECT{0, 0, w, h}, nullptr, 0);
  }
};

void RepaintMinuteLineWindow(benchmark::State& state) {
  Top top(1280, 720);
  DayHolder holder;
  CMinuteLineWnd window(&holder, TRUE);
  window.AddTechPane("量比指标", new CTechWndLBDK(&holder, "量比指标"));
  window.AddTechPane("量比二", new CTechWndLBDK(&holder, "量比二"));
  window.CreateChild(RECT{0, 0, 1280, 720}, &top.wnd, NextPanelId(), TRUE);
  window.SetShownPanes({1, 2});
  window.Invalidate(FALSE);
  // The first paint happens here, so the loop times repeats only.
  window.UpdateWindow();
  for (auto _ : state) window.RedrawNow(0);
  state.counters["panes"] = double(window.ShownPanes().size());
}
BENCHMARK(RepaintMinuteLineWindow)->Unit(benchmark::kMillisecond);

void LineControlMouseMove(benchmark::State& state) {
  Top top(1280, 720);
  DayHolder holder;
  CMinuteLineCtrl line(&holder);
  line.CreateChild(RECT{0, 0, 1280, 560}, &top.wnd, NextPanelId(), TRUE);
  line.UpdateWindow();
  int x = 100;
  for (auto _ : state) {
    // x goes from 100 to 1206 in steps of 7 and starts again, inside the 1,280 px control, so no
    // two moves in a row have the same position.
    x = x >= 1200 ? 100 : x + 7;
    line.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(x, 200));
    // Paints at once whatever the move has invalidated, so the paint falls into the same
    // iteration.
    line.UpdateWindow();
  }
}
BENCHMARK(LineControlMouseMove)->Unit(benchmark::kMillisecond);

// A packet of one record in a buffer of its own.
template <class Record>
std::vector<uint8_t> PacketOf(int kind, const char* marketCode, const Record& r) {
  std::vector<uint8_t> bytes(kPacketHeaderSize + sizeof r, 0);
  auto* p = reinterpret_cast<RcvDataPacket*>(bytes.data());
  std::memcpy(p->m_magic, "RVPK", 4);
  p->m_nKind = uint32_t(kind);
  p->m_nCount = 1;
  SetStockKey(p->m_szKey, marketCode);
  std::memcpy(bytes.data() + kPacketHeaderSize, &r, sizeof r);
  // The packet points into its own buffer. Returning the vector keeps its heap block and so the
  // pointer; a copy of the vector would still point at the records of the first one.
  p->m_pRecords = bytes.data() + kPacketHeaderSize;
  return bytes;
}

// The view with count charts, chart i on stock i of the codes, each with
// its day of minutes.
struct ViewOnDay {
  Top top{1280, 720};
  CRealTimeView* view = new CRealTimeView;
  std::vector<std::string> codes;
  // The same string gives the same message number throughout the session, so sender and receiver
  // need to share only the name.
  UINT message = RegisterWindowMessage(kStkReceiverDataMessage);

  explicit ViewOnDay(int count) {
    view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 1280, 720}, &top.wnd, 100, nullptr);
    view->SetChartCount(count);
    for (int i = 0; i < count; ++i) {
      char code[16];
      std::snprintf(code, sizeof code, "SHHQ%06d", 600000 + i);
      codes.push_back(code);
      CStockInfo info = InfoOf(code);
      view->Chart(i).SetStock(&info);
      FillDay(*view->Chart(i).GetStock());
    }
    view->Invalidate(FALSE);
    view->UpdateWindow();
    Pump();
  }
  ~ViewOnDay() {
    if (::IsWindow(view->m_hWnd)) view->DestroyWindow();
  }
  static void Pump() {
    // Several rounds, because handling one event can post another; what is left over would
    // otherwise run inside the timed loop.
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
  }
  CMinuteLineCtrl& Line(int i) { return view->Chart(i).Window()->LineWnd()->Line(); }
  // A quote and the minute it makes for chart i's stock, then the paints.
  void Push(int i, int n, const std::vector<int>& repainted) {
    const char* code = codes[size_t(i)].c_str();
    report_t r{};
    SetStockKey(r.m_szCode, code);
    // 9:30 plus 19,800 seconds less 30 is 14:59:30, within the minute stamped 15:00, which is
    // index 239 below.
    r.m_time = kOpen + 14400 + 5400 - 30;
    r.m_fNew = r.m_fHigh = 10.0f + 0.01f * float(n % 20);
    r.m_fLow = 9.9f;
    // 3,000,000 lies above the 2,750,800 that the filled day ends at, so the running total still
    // rises, and n makes each push differ from the last.
    r.m_fVolume = 3e6f + float(n);
    r.m_fAmount = r.m_fVolume * 10;
    std::vector<uint8_t> quote = PacketOf(DATAKIND_REPORT, code, r);
    minute_t m = MinuteOf(code, 239, 3e6f + float(n));
    std::vector<uint8_t> minute = PacketOf(DATAKIND_MINUTE, code, m);
    // SendMessage returns only once the message is handled, so the local buffers live long enough.
    view->SendMessage(message, DATAKIND_REPORT, LPARAM(quote.data()));
    view->SendMessage(message, DATAKIND_MINUTE, LPARAM(minute.data()));
    for (int k : repainted) Line(k).UpdateWindow();
  }
};

void PushToOneChart(benchmark::State& state) {
  ViewOnDay day(1);
  int n = 0;
  for (auto _ : state) day.Push(0, ++n, {0});
}
BENCHMARK(PushToOneChart)->Unit(benchmark::kMillisecond);

void PushToOneOfNineCharts(benchmark::State& state) {
  ViewOnDay day(9);
  int n = 0;
  // Only the line of the pushed chart is updated at once; the other eight get no UpdateWindow call
  // here.
  for (auto _ : state) day.Push(5, ++n, {5});
}
BENCHMARK(PushToOneOfNineCharts)->Unit(benchmark::kMillisecond);

void PushToAllNineCharts(benchmark::State& state) {
  ViewOnDay day(9);
  int n = 0;
  const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  for (auto _ : state) {
    ++n;
    // The empty list holds the updates back until all nine stocks have their data. One iteration
    // is thus 18 messages and nine updates, and the reported time covers them together.
    for (int i = 0; i < 9; ++i) day.Push(i, n, {});
    for (int i : all) day.Line(i).UpdateWindow();
  }
}
BENCHMARK(PushToAllNineCharts)->Unit(benchmark::kMillisecond);

}  // namespace

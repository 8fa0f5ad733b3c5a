// The quote panels at 400 x 600 over a full trading day offscreen: the
// tick-by-tick list (5,000 trades) and the snapshot panel (4,800 snapshots)
// repainted, a tick-by-tick push merged and the list repainted, the same on
// the 逐笔 page with its quote board, and the price-volume table over 240
// minutes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstring>
#include <vector>

#include "container_wnd.h"
#include "dc.h"
#include "fenbi_wnd.h"
#include "order_wnd.h"
#include "qt_bench_main.h"
#include "quote_board_wnd.h"
#include "rect_holder.h"
#include "sp_time.h"
#include "split_layout.h"
#include "stock.h"
#include "stock_holder.h"

namespace {

// Times quote panels on a made-up trading day that needs no server. DayHolder owns the stock and
// lends it to the panels through IStockHolder, and its Fill methods write one series each from
// plain formulas, so each run works on the same data. A window benchmark fills the holder, creates
// the panel as a child of the popup in Top, and only then enters the timed loop. The push
// benchmarks carry on from the filled series with packets of one new trade. The price-volume table
// takes the stock directly and draws into a bitmap without a window.
class DayHolder : public IStockHolder {
 public:
  DayHolder() {
    CStockInfo& info = stock.GetStockInfo();
    info.SetMarketStkCode("SHHQ600000");
    info.ResolveTypeAndMarket();
    info.m_fLast = 10.0f;
    info.m_fClose = 10.3f;
    info.m_fOpen = info.m_fLow = 9.9f;
    info.m_fHigh = 10.5f;
    info.m_fVolume = 5000 * 1000;
    info.m_fAmount = info.m_fVolume * 10.2f;
    for (int i = 0; i < 10; ++i) {
      info.m_fSellPrice[i] = 10.31f + 0.01f * i;
      info.m_fBuyPrice[i] = 10.29f - 0.01f * i;
      info.m_fSellVolume[i] = info.m_fBuyVolume[i] = 1000.0f * (i + 1);
    }
  }
  CStock* GetStock() override { return &stock; }
  const char* GetChartName() override { return "bench"; }
  BOOL IsHistoryMode() override { return FALSE; }

  // The day's trades from 09:30, a few seconds apart.
  int32_t TimeAt(int i, int count) const {
    // Spreads count records evenly over the 14,400 trading seconds. With count 5000, record 2499
    // falls on second 7197, or 11:29:57; record 2500 falls on 7200, gets the 5,400 seconds of the
    // break added and lands on 13:00:00.
    const int second = int(int64_t(i) * 14400 / count);
    return open + second + (second >= 7200 ? 5400 : 0);  // over the midday break
  }
  void FillTicks(int count) {
    for (int i = 0; i < count; ++i) stock.GetBSDetail().Add(Tick(i, count));
  }
  // Depends on i and count alone, so NextTick can call it again for a trade beyond the filled
  // ones. Sequence numbers start at 1, and prices run from 9.80 to 10.19 and start over every 40
  // trades.
  bsdetail_t Tick(int i, int count) const {
    bsdetail_t d{};
    d.m_nSeq = uint32_t(i + 1);
    d.m_time = TimeAt(i, count);
    d.m_nDirection = uint8_t(i % 3);
    d.m_fVolume = float(100 * (1 + i % 17));
    d.m_fPrice = 10.0f + 0.01f * float(i % 40 - 20);
    return d;
  }
  void FillSnapshots(int count) {
    float cumulative = 0;
    for (int i = 0; i < count; ++i) {
      trade_t t{};
      SetStockKey(t.m_szCode, "SHHQ600000");
      t.m_time = TimeAt(i, count);
      t.m_fPrice = 10.0f + 0.01f * float(i % 40 - 20);
      // Each snapshot carries the day's volume so far, not its own trade's. Over 4,800 snapshots
      // the sum stays near 3.4 million, below 2^24, so the float holds every step exactly.
      cumulative += float(100 * (1 + i % 13));
      t.m_fVolume = cumulative;
      t.m_nDirection = uint8_t(i % 3);
      stock.GetTrade().Add(t);
    }
  }
  void FillMinutes() {
    float cumulative = 0;
    for (int i = 0; i < 240; ++i) {
      minute_t m{};
      m.m_dwType = 1;
      SetStockKey(m.m_szCode, "SHHQ600000");
      // Minute 119 is 11:29 and minute 120 skips the 90 minutes of the break to 13:00; the last,
      // 239, is 14:59.
      m.m_time = open + 60 * (i < 120 ? i : i + 90);
      m.m_fNew = m.m_fHigh = m.m_fLow = 10.0f + 0.01f * float((i * 7) % 50 - 25);
      cumulative += float(10000 + 100 * (i % 31));
      m.m_fVolume = cumulative;
      m.m_fAmount = cumulative * 10;
      stock.GetMinute().Add(m);
    }
  }

  CStock stock;
  // Seconds at 09:30, the base of every time in the day. The initializer runs before the
  // constructor body, and the Fill methods are called later still.
  const int32_t open = int32_t(CSPTime(2024, 3, 15, 9, 30, 0).GetTime());
};

// Declared first in each benchmark, so it is destroyed last and the parent window outlives the
// panel made in it.
struct Top {
  CWnd wnd;
  Top() { wnd.CreateEx(0, AfxRegisterWndClass(0), "bench", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 600}, nullptr, 0); }
};

// The panel over the day's series of count records, repainted.
template <class Panel>
void RepaintOverTheDay(benchmark::State& state, void (DayHolder::*fill)(int), int count) {
  Top top;
  DayHolder holder;
  (holder.*fill)(count);
  // The panel keeps company with a raw pointer to the holder, so the holder must be declared
  // before it: locals go in reverse order.
  Panel panel(&holder);
  panel.CreateChild(RECT{0, 0, 400, 600}, &top.wnd, NextPanelId(), TRUE);
  for (auto _ : state) panel.RedrawNow(0);
}

void RepaintTickList(benchmark::State& state) { RepaintOverTheDay<COrderWnd>(state, &DayHolder::FillTicks, 5000); }
BENCHMARK(RepaintTickList)->Unit(benchmark::kMicrosecond);

void RepaintSnapshotPanel(benchmark::State& state) {
  RepaintOverTheDay<CFenbiWnd>(state, &DayHolder::FillSnapshots, 4800);
}
BENCHMARK(RepaintSnapshotPanel)->Unit(benchmark::kMicrosecond);

// One record appended by a push, merged, and what it invalidated painted.
std::vector<uint8_t> TickPacket(const bsdetail_t& d) {
  std::vector<uint8_t> bytes(kPacketHeaderSize + sizeof d, 0);
  auto* p = reinterpret_cast<RcvDataPacket*>(bytes.data());
  std::memcpy(p->m_magic, "RVPK", 4);
  p->m_nKind = DATAKIND_TICKS;
  p->m_nCount = 1;
  SetStockKey(p->m_szKey, "SHHQ600000");
  std::memcpy(bytes.data() + kPacketHeaderSize, &d, sizeof d);
  // Points into the vector's own heap buffer. Returning the vector moves or elides it and the
  // pointer stays good; a copy would still point at the records of the original.
  p->m_pRecords = bytes.data() + kPacketHeaderSize;
  return bytes;
}

// The next trade of the stream, after every one held.
std::vector<uint8_t> NextTick(const DayHolder& holder, int& next) {
  // The modulo only reuses the price and volume pattern; the sequence number and time are replaced
  // below. With next at 5000 this takes trade 0 and makes it number 5001.
  bsdetail_t d = holder.Tick(next % 5000, 5000);
  d.m_nSeq = uint32_t(++next);
  // The two spans add up to 15:00, and next adds one second per push, so the time is later than
  // every filled trade and keeps rising.
  d.m_time = holder.open + 14400 + 5400 + next;
  return TickPacket(d);
}

void TickPushOnTheList(benchmark::State& state) {
  Top top;
  DayHolder holder;
  holder.FillTicks(5000);
  CItemizedOrderWnd panel(&holder);
  panel.CreateChild(RECT{0, 0, 400, 600}, &top.wnd, NextPanelId(), TRUE);
  // Must equal the number of trades filled above, whose sequence numbers end at 5000.
  int next = 5000;
  for (auto _ : state) {
    std::vector<uint8_t> packet = NextTick(holder, next);
    panel.OnData(DATAKIND_TICKS, reinterpret_cast<RcvDataPacket*>(packet.data()));
    // Paints at once what the push left invalid. No message loop runs here, so without this call
    // the painting would not be part of the measured time.
    panel.UpdateWindow();
  }
}
BENCHMARK(TickPushOnTheList)->Unit(benchmark::kMicrosecond);

void TickPushOnTheItemizedPage(benchmark::State& state) {
  Top top;
  DayHolder holder;
  holder.FillTicks(5000);
  CBaseWndPlate page;
  auto* board = new CQuoteBoardWnd(&holder);
  auto* list = new CItemizedOrderWnd(&holder);
  page.AddChild(board);
  page.AddChild(list);
  page.SetLayout(
      new CSplitLayout(CSplitLayout::kTopBottom, CSplitLayout::kFirstPixels, 120.0f, nullptr, nullptr, TRUE));
  page.CreateChild(RECT{0, 0, 400, 600}, &top.wnd, NextPanelId(), TRUE);
  int next = 5000;
  for (auto _ : state) {
    std::vector<uint8_t> packet = NextTick(holder, next);
    page.OnData(DATAKIND_TICKS, reinterpret_cast<RcvDataPacket*>(packet.data()));
    // The board shows the last trade too: both are painted.
    board->Invalidate(FALSE);
    board->UpdateWindow();
    // Nothing here invalidates the list, so it paints only what OnData marked, while the board
    // above is repainted whole.
    list->UpdateWindow();
  }
}
BENCHMARK(TickPushOnTheItemizedPage)->Unit(benchmark::kMicrosecond);

void PriceVolumeTable(benchmark::State& state) {
  DayHolder holder;
  holder.FillMinutes();
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&dc, 400, 600);
  CGdiObject* old = dc.SelectObject(&bitmap);
  CRectHolder painter;
  const RECT area{0, 0, 400, 600};
  for (auto _ : state) painter.DrawQuoteAndPriceVolume(&dc, &holder.stock, &area, 0, 0);
  // The bitmap must be out of the DC before both are destroyed at the end of the function.
  dc.SelectObject(old);
}
BENCHMARK(PriceVolumeTable)->Unit(benchmark::kMicrosecond);

}  // namespace

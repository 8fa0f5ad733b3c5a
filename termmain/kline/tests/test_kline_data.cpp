// The engine's data on its own: packets of the stock merged by kind, those
// of another period or stock left alone, the day bar and the minute bars
// built from quotes, the settings that move the period or the format, and
// a stock set twice.
#include <gtest/gtest.h>

#include <cstring>

#include "clock.h"
#include "draw_tool_stub.h"
#include "kline_fixture.h"
#include "kline_helpers.h"
#include "market_time.h"
#include "quotenet_api.h"
#include "sp_time.h"
#include "ui_qt.h"

using namespace klinetest;

namespace {

constexpr const char* kCode = "SHHQ600000";

// The result is narrowed to 32 bits to fit the time field of the quote and trade records.
int32_t At(int yyyymmdd, int hhmmss) { return int32_t(quill::mkt::TimeFromCstDateHms(yyyymmdd, hhmmss)); }

// High and low come from the open and the last price alone, so a quote knows nothing of earlier
// ones. The volume is the day's running total, not the size of one deal. Passing 0 as the open
// makes a quote that the engine must drop.
report_t Quote(int hhmmss, float last, float volume, float open = 10.0f) {
  report_t r{};
  SetStockKey(r.m_szCode, kCode);
  r.m_time = At(20240105, hhmmss);
  r.m_fOpen = open;
  r.m_fHigh = std::max(open, last);
  r.m_fLow = std::min(open, last);
  r.m_fNew = last;
  r.m_fVolume = volume;
  r.m_fAmount = volume * last;
  return r;
}

// The records are copied as raw bytes, so Record must be trivially copyable and be the type that
// the kind stands for; the compiler checks neither. An empty vector skips the copy, since its data
// pointer may be null.
template <class Record>
RcvDataPacket* Packet(CPacketBuffer& buffer, unsigned kind, const std::vector<Record>& records) {
  RcvDataPacket* p = buffer.MakePacket(kind, unsigned(records.size()));
  if (!records.empty()) std::memcpy(p->m_pRecords, records.data(), records.size() * sizeof(Record));
  return p;
}

// Each test starts with stored day bars for 2 to 4 January 2024. Quotes are dated 5 January, so
// the first one accepted adds a fourth day bar at index 3 instead of changing a stored one.
class KLineData : public KLineTest {
 protected:
  void SetUp() override {
    KLineTest::SetUp();
    AddStock(kCode, 600000);
    std::vector<kdata_t> days;
    for (DWORD d : {20240102u, 20240103u, 20240104u}) days.push_back(Bar(kCode, d, 10, 10.5f, 9.5f, 10.2f));
    StoreBars(days);
  }
};

TEST_F(KLineData, ABurstOfPushesPaintsOnceAFrameAndEndsOnWhatAWholePaintShows) {
  // The clock is replaced before the window is shown, so frame timing moves only through Advance
  // and the paint counts do not depend on the machine's speed.
  wp::ScopedVirtualClock clock;
  KLineWindow& w = Show(kCode);
  const UINT data = RegisterWindowMessage(kStkReceiverDataMessage);
  CPacketBuffer buffer;
  // The second is added straight to the hhmmss number, so it must stay below 60. Volume grows with
  // it, which keeps the day's total rising from push to push.
  auto push = [&](int second, float last) {
    const report_t r = Quote(100000 + second, last, 5000 + 100 * float(second));
    w.SendMessage(data, DATAKIND_REPORT, LPARAM(Packet(buffer, DATAKIND_REPORT, std::vector<report_t>{r})));
  };
  // This moves well past the paint done by Show, so that the next push falls outside its frame and
  // can paint at once.
  clock->Advance(1000);
  const int paints = w.paints;
  push(0, 10.4f);
  EXPECT_EQ(w.paints, paints + 1) << "the first push paints at once";
  // Rising to a new high, which moves the price scale too.
  for (int i = 1; i <= 6; ++i) push(3 * i, 10.4f + 0.2f * float(i));
  EXPECT_EQ(w.paints, paints + 1) << "the pushes within the frame wait for its end";
  clock->Advance(16);
  EXPECT_EQ(w.paints, paints + 2) << "the frame's end paints them once";
  CKData& day = w.graph.GetStock()->GetKData(CKData::ktypeDay);
  ASSERT_EQ(day.GetSize(), 4);
  // The sixth push of the loop has the price 10.4 + 0.2 * 6 = 11.6, so the merged bar ends on the
  // newest quote of the burst.
  EXPECT_FLOAT_EQ(day.ElementAt(3).m_fClose, 11.6f);
  const QImage shown = wp::ui::GrabWindow(w.GetSafeHwnd());
  // The picture after the burst is compared with one drawn from scratch. The forced repaint is
  // itself counted, hence paints + 3 below.
  w.graph.MarkLayersStale();
  w.Invalidate(FALSE);
  w.UpdateWindow();
  EXPECT_EQ(w.paints, paints + 3);
  EXPECT_TRUE(shown == wp::ui::GrabWindow(w.GetSafeHwnd())) << "the last push's paint shows all of the burst";
  clock->Advance(16);
  EXPECT_EQ(w.paints, paints + 3) << "no paint is left waiting";
  push(30, 11.5f);
  EXPECT_EQ(w.paints, paints + 4) << "a push after a frame without one paints at once";
}

TEST_F(KLineData, AWindowUncoveredWithinAFrameOfPushesShowsThemAndLaterPutsBackTheLayers) {
  wp::ScopedVirtualClock clock;
  KLineWindow& w = Show(kCode);
  CKLineGraph& g = w.graph;
  const UINT data = RegisterWindowMessage(kStkReceiverDataMessage);
  CPacketBuffer buffer;
  auto push = [&](int second, float last) {
    const report_t r = Quote(100000 + second, last, 5000 + 100 * float(second));
    w.SendMessage(data, DATAKIND_REPORT, LPARAM(Packet(buffer, DATAKIND_REPORT, std::vector<report_t>{r})));
  };
  // Repaints the window at once with no new data, as when another window moves off it, and returns
  // the picture. Unlike the helper below it leaves the layers as they are, so the engine decides
  // whether they can be reused.
  auto uncover = [&] {
    w.Invalidate(FALSE);
    w.UpdateWindow();
    return wp::ui::GrabWindow(w.GetSafeHwnd());
  };
  auto whole = [&] {
    g.MarkLayersStale();
    return uncover();
  };
  clock->Advance(1000);
  push(0, 10.4f);
  const int layers = g.LayerPaintCount();
  const QImage kept = uncover();
  EXPECT_TRUE(kept == whole()) << "nothing changed";
  // Of the two repaints just made, only the one after MarkLayersStale has to draw the layers; the
  // plain one reuses them.
  EXPECT_EQ(g.LayerPaintCount(), layers + 1) << "the first of them puts back the layers";
  // Within the frame: the push waits for the frame's end, a new high and a
  // new close on the last bar alone.
  struct Case {
    const char* what;
    float last;
  };
  // The virtual time stands still between the checks, so each push lands within the frame of the
  // paint before it. The first case raises the day's high from 10.4 to 10.9; the second, at 10.5,
  // moves only the close.
  for (const Case& c : {Case{"a new high", 10.9f}, Case{"a close within the range", 10.5f}}) {
    push(3, c.last);
    ASSERT_EQ(g.GetStock()->GetKData(CKData::ktypeDay).GetSize(), 4);
    // The count is read after the push and before the uncovering, so the one extra layer paint can
    // come only from the repaint that finds the bar changed.
    const int before = g.LayerPaintCount();
    const QImage shown = uncover();
    EXPECT_EQ(g.LayerPaintCount(), before + 1) << c.what << ": drawn again";
    EXPECT_TRUE(shown == whole()) << c.what;
    const int after = g.LayerPaintCount();
    clock->Advance(16);
    const QImage framed = uncover();
    EXPECT_TRUE(framed == whole()) << c.what << ": after the frame's paint";
    // Three paints happen after the count was read, but only two draw layers: the frame's own and
    // the forced one. The uncovering between them reuses what the frame drew.
    EXPECT_EQ(g.LayerPaintCount(), after + 2) << c.what << ": the frame's paint and the whole one";
  }
}

TEST_F(KLineData, AQuoteBuildsTheDayBarAndAnEmptyOpenChangesNothing) {
  KLineWindow& w = Show(kCode);
  CKLineGraph& g = w.graph;
  CKData& day = g.GetStock()->GetKData(CKData::ktypeDay);
  ASSERT_EQ(day.GetSize(), 3);
  CPacketBuffer buffer;
  // The last argument is the open, here 0. Such a quote must reach neither the day bars nor the
  // list of quotes.
  g.OnData(DATAKIND_REPORT, Packet(buffer, DATAKIND_REPORT, std::vector<report_t>{Quote(100000, 10.4f, 5000, 0)}));
  EXPECT_EQ(day.GetSize(), 3) << "an open below 0.0001";
  EXPECT_EQ(g.GetStock()->GetReport().GetSize(), 0);
  const int paints = w.paints;
  g.OnData(DATAKIND_REPORT, Packet(buffer, DATAKIND_REPORT, std::vector<report_t>{Quote(100000, 10.4f, 5000),
                                                                                  Quote(100100, 10.6f, 6000)}));
  ASSERT_EQ(day.GetSize(), 4);
  EXPECT_EQ(day.GetDate(3), 20240105u);
  EXPECT_FLOAT_EQ(day.ElementAt(3).m_fClose, 10.6f);
  // Both quotes of the packet go into one bar. Their volumes are running totals, so the later 6000
  // replaces the 5000 and the two are not summed to 11000.
  EXPECT_FLOAT_EQ(day.ElementAt(3).m_fVolume, 6000);
  EXPECT_EQ(g.GetStock()->GetReport().GetSize(), 2);
  EXPECT_EQ(g.GetStock()->GetMinute().GetSize(), 2);
  EXPECT_GT(w.paints, paints) << "repainted at once";
  // Another stock's quote changes nothing.
  report_t other = Quote(100200, 11, 7000);
  // Only the code differs from an acceptable quote; had it been merged, the close would have
  // become 11.
  SetStockKey(other.m_szCode, "SHHQ600004");
  g.OnData(DATAKIND_REPORT, Packet(buffer, DATAKIND_REPORT, std::vector<report_t>{other}));
  EXPECT_FLOAT_EQ(day.ElementAt(3).m_fClose, 10.6f);
  // A packet whose own kind is not the message's is not read as one.
  g.OnData(DATAKIND_REPORT, Packet(buffer, DATAKIND_TRADE, std::vector<trade_t>{}));
  EXPECT_FLOAT_EQ(day.ElementAt(3).m_fClose, 10.6f);
}

TEST_F(KLineData, MinuteBarsFromQuotesKeepTheHistorysBarOfTheFirstQuote) {
  std::vector<kdata_t> minutes;
  // Four one-minute bars of volume 100 fall into the same five-minute bar, which is why the series
  // below starts with a single bar of 400.
  for (int hhmm : {1001, 1002, 1003, 1004}) {
    kdata_t b = Bar(kCode, sptime::PackMinute(20240105, hhmm), 10, 10.1f, 9.9f, 10.0f, 100);
    minutes.push_back(b);
  }
  StoreBars(minutes, DATAKIND_KDATA_MIN_SHORT);
  KLineWindow& w = Show(kCode);
  CKLineGraph& g = w.graph;
  g.SetPeriod(CKData::ktypeMin5);
  CKData& bars = g.GetStock()->GetKData(CKData::ktypeMin5);
  ASSERT_EQ(bars.GetSize(), 1);
  ASSERT_FLOAT_EQ(bars.ElementAt(0).m_fVolume, 400);
  // The first quote carries the day's volume so far, 50,000.
  CPacketBuffer buffer;
  // A bar's volume is the growth of the running total. The quote at 10:04 belongs to the bar the
  // history already has and serves as the base; those at 10:07 and 10:08 build the next bar, with
  // 50500 - 50000 = 500. Without that base the day's whole 50,000 would land in one bar.
  g.OnData(DATAKIND_REPORT,
           Packet(buffer, DATAKIND_REPORT,
                  std::vector<report_t>{Quote(100400, 10.2f, 50000), Quote(100700, 10.3f, 50300),
                                        Quote(100800, 10.4f, 50500)}));
  ASSERT_EQ(bars.GetSize(), 2);
  EXPECT_FLOAT_EQ(bars.ElementAt(0).m_fVolume, 400) << "the history's bar stands";
  EXPECT_FLOAT_EQ(bars.ElementAt(1).m_fVolume, 500) << "the next bar from the quotes";
  EXPECT_FLOAT_EQ(bars.ElementAt(1).m_fClose, 10.4f);
  int date = 0, hhmm = 0;
  SplitPackedDateTime(bars.GetDate(1), &date, &hhmm);
  // A five-minute bar is stamped with the end of its span, so quotes at 10:07 and 10:08 carry
  // 10:10.
  EXPECT_EQ(hhmm, 1010);
  // No day bar went into the minute series.
  for (int i = 0; i < bars.GetSize(); ++i) EXPECT_GE(bars.GetDate(i), 100000000u);
}

TEST_F(KLineData, KLinesOfAnotherPeriodAreIgnored) {
  KLineWindow& w = Show(kCode);
  CKLineGraph& g = w.graph;
  CPacketBuffer buffer;
  kdata_t minute = Bar(kCode, sptime::PackMinute(20240105, 1001), 10, 11, 9, 10);
  g.OnData(DATAKIND_KDATA_MIN_SHORT, Packet(buffer, DATAKIND_KDATA_MIN_SHORT, std::vector<kdata_t>{minute}));
  EXPECT_EQ(g.GetStock()->GetKData(CKData::ktypeDay).GetSize(), 3) << "kind 66 on a day chart";
  EXPECT_EQ(g.GetStock()->GetKData(CKData::ktypeMin1).GetSize(), 0);
  // The change of period turns the rule round: the day packet is now the one to ignore, and the
  // same minute packet is taken and built into a five-minute bar.
  g.SetPeriod(CKData::ktypeMin5);
  const kdata_t day = Bar(kCode, 20240105, 10, 11, 9, 10);
  g.OnData(DATAKIND_KDATA, Packet(buffer, DATAKIND_KDATA, std::vector<kdata_t>{day}));
  EXPECT_EQ(g.GetStock()->GetKData(CKData::ktypeDay).GetSize(), 3) << "kind 2 on a five-minute chart";
  // The one-minute reply of this stock, not stored: shown all the same.
  g.OnData(DATAKIND_KDATA_MIN_SHORT, Packet(buffer, DATAKIND_KDATA_MIN_SHORT, std::vector<kdata_t>{minute}));
  EXPECT_EQ(g.GetStock()->GetKData(CKData::ktypeMin5).GetSize(), 1);
}

TEST_F(KLineData, TradesSignalsAndTheResetOfTheDay) {
  KLineWindow& w = Show(kCode);
  CKLineGraph& g = w.graph;
  CPacketBuffer buffer;
  trade_t t{};
  SetStockKey(t.m_szCode, kCode);
  t.m_time = At(20240105, 100000);
  t.m_fPrice = 10;
  g.OnData(DATAKIND_TRADE, Packet(buffer, DATAKIND_TRADE, std::vector<trade_t>{t}));
  EXPECT_EQ(g.GetStock()->GetTrade().GetSize(), 1);
  SWav2ZnData live{};
  live.m_dwStockId = 600000;
  live.m_dwDate = 20240105;
  // A record of the day before is put in first, so the live one of 5 January has to be appended
  // after it, giving two.
  g.GetSpriteRecords().push_back(SWav2ZnData{600000, 20240104, 0, 0, {}, 0, 0, {}});
  g.OnData(DATAKIND_WAV2ZN, Packet(buffer, DATAKIND_WAV2ZN, std::vector<SWav2ZnData>{live}));
  EXPECT_EQ(g.GetStock()->GetDataWav2ZnFenshi().m_dwDate, 20240105u);
  EXPECT_EQ(g.GetSpriteRecords().size(), 2u) << "a later day appended";
  g.OnData(DATAKIND_REPORT, Packet(buffer, DATAKIND_REPORT, std::vector<report_t>{Quote(100000, 10.4f, 5000)}));
  ASSERT_GT(g.GetStock()->GetReport().GetSize(), 0);
  // The reset comes with a null packet, so OnData must handle this kind before it looks at any
  // packet field. It clears the day's quotes, trades and live signal but keeps the day bars.
  g.OnData(DATAKIND_RESET, nullptr);
  EXPECT_EQ(g.GetStock()->GetReport().GetSize(), 0);
  EXPECT_EQ(g.GetStock()->GetTrade().GetSize(), 0);
  EXPECT_EQ(g.GetStock()->GetDataWav2ZnFenshi().m_dwDate, 0u);
  EXPECT_GT(g.GetStock()->GetKData(CKData::ktypeDay).GetSize(), 0);
}

TEST_F(KLineData, SettingsThatMoveThePeriodOrTheFormat) {
  KLineWindow& w = Show(kCode);
  CKLineGraph& g = w.graph;
  g.SetPeriod(CKData::ktypeWeek);
  // Shape 5 needs day data, so choosing it on a weekly chart also moves the period; the caller
  // does not have to do that first.
  g.SetShape(5);
  EXPECT_EQ(g.GetPeriod(), CKData::ktypeDay) << "the sprites are daily";
  EXPECT_EQ(g.GetShape(), 5);
  g.SetShape(1);
  g.SetKFormat(CKData::formatOriginal);
  EXPECT_EQ(AfxGetProfile().GetGraphKFormat(), CKData::formatOriginal);
  EXPECT_FALSE(g.GetViewState().format3);
  // Compact mode overrides the format chosen above: after PrepareData the engine reports
  // formatXDRdown although formatOriginal was set.
  g.SetCompact(TRUE);
  g.PrepareData(1, 0);
  EXPECT_EQ(g.GetKFormat(), CKData::formatXDRdown) << "compact charts show 向下复权";
  EXPECT_TRUE(g.GetViewState().format3);
  DrawToolStub tool, other;
  // Toggling an unarmed tool arms it in place of the current one, and toggling the armed tool
  // again leaves none armed.
  g.ToggleToolMode(&tool);
  EXPECT_EQ(g.GetViewState().armedTool, &tool);
  g.ToggleToolMode(&other);
  EXPECT_EQ(g.GetViewState().armedTool, &other);
  g.ToggleToolMode(&other);
  EXPECT_EQ(g.GetViewState().armedTool, nullptr);
}

TEST_F(KLineData, TheStockShownAlreadyIsLeftAsItIs) {
  KLineWindow& w = Show(kCode);
  CKLineGraph& g = w.graph;
  // First bar 0 and cursor 1 act as markers: loading the stock afresh would reset the range, so
  // finding them unchanged shows that SetStock returned early, still reporting success.
  g.SetRange(0, 2, 1);
  CStockInfo info;
  ASSERT_TRUE(AfxGetStockContainer().GetStockInfoByMarketStkCode(kCode, &info));
  EXPECT_TRUE(g.SetStock(&info));
  EXPECT_EQ(g.GetFirstBar(), 0) << "no range reset";
  EXPECT_EQ(g.GetCursor(), 1);
  EXPECT_EQ(g.GetStock()->GetKData(CKData::ktypeDay).GetSize(), 3);
  // The engine answers for itself and its interfaces.
  void* out = nullptr;
  EXPECT_EQ(g.QueryInterface(IID_IKLineGraph, &out), S_OK);
  EXPECT_EQ(out, static_cast<IKLineGraph*>(&g));
  EXPECT_EQ(g.QueryInterface(IID_IPersistState, &out), E_NOINTERFACE);
  // This gives back the reference taken by the successful QueryInterface. The refused one took
  // none, so a single Release balances the count.
  g.Release();
  EXPECT_STREQ(g.GetChartName(), "MainKline");
  EXPECT_EQ(g.IsHistoryMode(), 0);
  EXPECT_EQ(g.GetLineColor(), 0xFFFFFFu);
  EXPECT_EQ(g.GetHost(), static_cast<IKLineGraph*>(&g));
  EXPECT_EQ(g.GetDrawContext()->view->graph, static_cast<IKLineGraph*>(&g));
}

}  // namespace

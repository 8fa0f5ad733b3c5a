// The chart on the road of its data, against the loopback sign centre and
// quote server: the host loads the real libraries and signs on, the chart
// asks for the 60 newest bars and then the whole history, pushed quotes
// move the last day bar and pushed trades are merged (each repainting the
// chart), a 5-minute chart takes the minute K-lines and the quotes' bars,
// the server's next trading day clears the day's data, and the sprite
// shapes colour the days by the server's signal records.
#include <gtest/gtest.h>

#include <signal.h>

#include <functional>
#include <vector>

#include "messages.h"
#include "quotenet_api.h"
#include "recording_request.h"
#include "road_fixture.h"
#include "series_objects.h"
#include "stock_objects.h"

using namespace klinetest;

namespace {

// The chart's window that notes the bar count after each K-line packet.
class RoadWindow : public KLineWindow {
 public:
  std::vector<int> barsAfterKLines;
  // Day-dated bars seen in the store's series of a minute chart after a
  // quote was merged.
  int dayBarsInMinuteSeries = 0;
  // What the day's series held right after the reset notice.
  int reportsAfterReset = -1, tradesAfterReset = -1, minutesAfterReset = -1;
  float closeAfterReset = -1;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    const LRESULT r = KLineWindow::WindowProc(message, wParam, lParam);
    static const UINT data = RegisterWindowMessage(kStkReceiverDataMessage);
    if (message == data && (wParam == DATAKIND_KDATA || wParam == DATAKIND_KDATA_MIN_SHORT)) {
      barsAfterKLines.push_back(graph.GetStock()->GetKData(graph.GetPeriod()).GetSize());
    }
    if (message == data && wParam == DATAKIND_REPORT && !CKData::IsDayOrMin(graph.GetPeriod()))
      if (auto* series = dynamic_cast<CKDataObject*>(graph.GetDrawContext()->kdata))
        for (int i = 0; i < series->GetCKData()->GetSize(); ++i)
          if (series->GetCKData()->GetDate(i) < 100000000u) ++dayBarsInMinuteSeries;
    if (message == data && wParam == DATAKIND_RESET) {
      CStock& s = *graph.GetStock();
      reportsAfterReset = s.GetReport().GetSize();
      tradesAfterReset = s.GetTrade().GetSize();
      minutesAfterReset = s.GetMinute().GetSize();
      closeAfterReset = s.GetStockInfo().m_fClose;
    }
    return r;
  }
};

// The requests for sprite records the chart makes, passed on.
class SpriteRequests : public RecordingRequest {
 public:
  using RecordingRequest::RecordingRequest;
  struct Asked {
    int from, to, count;
  };
  std::vector<Asked> sprites;
  int RequestData(const char* code, int kind, int from, int to, int count, int flag, int expected) override {
    if (kind == DATAKIND_WAV2ZN_B) sprites.push_back({from, to, count});
    return RecordingRequest::RequestData(code, kind, from, to, count, flag, expected);
  }
};

class KLineRoad : public KLinePeersTest<RoadWindow> {
 protected:
  void SetUp() override {
    WorkFolderTest::SetUp();
    StartPeers({}, {});
  }
  RoadWindow& Open() {
    window = std::make_unique<RoadWindow>();
    EXPECT_TRUE(window->Open(800, 600));
    Listen();
    return *window;
  }
  // The store's own series of a period (the one the chart's context holds).
  CKData* StoreSeries(int period) {
    IStockObject* object = host.Receiver().GetStockByMarketCode("SHHQ600000");
    if (!object) return nullptr;
    IKDataObject* k = object->GetKData(period);
    object->Release();
    if (!k) return nullptr;
    CKData* series = dynamic_cast<CKDataObject*>(k)->GetCKData();
    k->Release();
    return series;
  }
};

TEST_F(KLineRoad, TheNewestBarsThenTheHistoryThenPushesMoveTheLastBar) {
  ASSERT_TRUE(AfxGetStockContainer().GetStockInfoByMarketStkCode("SHHQ600000")) << "the market has 浦发银行's code";
  RoadWindow& w = Open();
  CKLineGraph& g = w.graph;
  ASSERT_TRUE(g.SetStockByCode("SHHQ600000"));
  EXPECT_FALSE(g.SetStockByCode(""));
  EXPECT_FALSE(g.SetStockByCode("SHHQ699999"));
  ASSERT_TRUE(g.PrepareData(0, 1));
  EXPECT_EQ(g.GetPendingRequestCount(), 1);
  ASSERT_TRUE(RunUntil([&] { return w.barsAfterKLines.size() >= 2; })) << "the two K-line replies";
  EXPECT_EQ(w.barsAfterKLines[0], 60) << "the 60 newest bars first";
  EXPECT_GT(w.barsAfterKLines[1], 60) << "then the whole history";
  CKData& day = g.GetStock()->GetKData(CKData::ktypeDay);
  ASSERT_GT(day.GetSize(), 60);
  for (int i = 1; i < day.GetSize(); ++i) ASSERT_LT(day.GetDate(i - 1), day.GetDate(i)) << i;
  EXPECT_TRUE(RunUntil([&] { return g.GetPendingRequestCount() == 0; }, 5000)) << "both replies taken";

  // Pushed quotes move the last day bar to the latest price, and trades
  // are merged; each repaints the chart at once.
  Subscribe();
  const int paintsBefore = w.paints;
  const DWORD trade = host.Receiver().GetTradeDate();
  ASSERT_TRUE(RunUntil([&] {
    const CReport& reports = g.GetStock()->GetReport();
    return reports.GetSize() >= 3 && g.GetStock()->GetTrade().GetSize() > 0 &&
           day.GetDate(day.GetSize() - 1) == trade &&
           day.ElementAt(day.GetSize() - 1).m_fClose == reports.ElementAt(reports.GetSize() - 1).m_fNew;
  })) << "reports " << g.GetStock()->GetReport().GetSize() << ", trades " << g.GetStock()->GetTrade().GetSize();
  EXPECT_GT(w.paints, paintsBefore);
  EXPECT_GT(w.packets[DATAKIND_REPORT], 0);
  EXPECT_GT(w.packets[DATAKIND_TRADE], 0);
  // Later pushes keep the bar on the latest quote.
  const int reports = g.GetStock()->GetReport().GetSize();
  ASSERT_TRUE(RunUntil([&] { return g.GetStock()->GetReport().GetSize() >= reports + 2; })) << "later pushes";
  const report_t& latest = g.GetStock()->GetReport().ElementAt(g.GetStock()->GetReport().GetSize() - 1);
  EXPECT_EQ(day.ElementAt(day.GetSize() - 1).m_fClose, latest.m_fNew);
  EXPECT_EQ(day.ElementAt(day.GetSize() - 1).m_fVolume, latest.m_fVolume);
  // While the day is shown, the store's day series has today's bar too.
  CKData* storeDay = StoreSeries(CKData::ktypeDay);
  ASSERT_NE(storeDay, nullptr);
  EXPECT_EQ(storeDay->GetDate(storeDay->GetSize() - 1), trade);

  // The highest high and the lowest low of the visible bars are marked
  // with their prices, from the store's series.
  const RECT chart{0, 0, 800, 600};
  g.SetShowHighLow(0);
  const QImage plain = PaintChart(g, chart);
  g.SetShowHighLow(1);
  const QImage marked = PaintChart(g, chart);
  int highest = g.GetFirstBar();
  for (int i = g.GetFirstBar(); i <= g.GetLastBar(); ++i)
    if (storeDay->ElementAt(i).m_fHigh > storeDay->ElementAt(highest).m_fHigh) highest = i;
  const int x = g.IndexToX(highest), y = g.PriceToY(storeDay->ElementAt(highest).m_fHigh);
  int changed = 0;
  for (int dy = -40; dy <= 40; ++dy)
    for (int dx = -80; dx <= 80; ++dx) {
      const int px = x + dx, py = y + dy;
      if (px >= 0 && py >= 0 && px < 800 && py < 600 && PixelAt(plain, px, py) != PixelAt(marked, px, py)) ++changed;
    }
  EXPECT_GT(changed, 20) << "the mark and its price beside the highest bar " << highest;
}

TEST_F(KLineRoad, AFiveMinuteChartTakesMinuteKLinesAndTheQuotesBars) {
  RoadWindow& w = Open();
  CKLineGraph& g = w.graph;
  ASSERT_TRUE(g.SetStockByCode("SHHQ600000"));
  g.SetPeriod(CKData::ktypeMin5);
  ASSERT_TRUE(RunUntil([&] { return w.packets[DATAKIND_KDATA_MIN_SHORT] > 0; })) << "kind 66";
  EXPECT_EQ(w.packets[DATAKIND_KDATA], 0) << "no day K-lines for a minute chart";
  Subscribe();
  CKData& bars = g.GetStock()->GetKData(CKData::ktypeMin5);
  const DWORD trade = host.Receiver().GetTradeDate();
  ASSERT_TRUE(RunUntil([&] {
    return g.GetStock()->GetReport().GetSize() >= 2 && bars.GetSize() > 0 &&
           CKData::DayOfDate(bars.GetDate(bars.GetSize() - 1), CKData::ktypeMin5) == trade;
  })) << "the quotes' bars of today";
  for (int i = 0; i < bars.GetSize(); ++i) ASSERT_GE(bars.GetDate(i), 100000000u) << "minute dates only";
  // No day bar went into the store's 5-minute series.
  EXPECT_EQ(w.dayBarsInMinuteSeries, 0);
  CKData* store = StoreSeries(CKData::ktypeMin5);
  ASSERT_NE(store, nullptr);
  for (int i = 0; i < store->GetSize(); ++i) ASSERT_GE(store->GetDate(i), 100000000u) << i;
}

TEST_F(KLineRoad, TheNextTradingDayClearsTheDaysData) {
  RoadWindow& w = Open();
  CKLineGraph& g = w.graph;
  ASSERT_TRUE(g.SetStockByCode("SHHQ600000"));
  g.PrepareData(0, 1);
  Subscribe();
  ASSERT_TRUE(RunUntil([&] { return g.GetStock()->GetReport().GetSize() > 0 && g.GetStock()->GetTrade().GetSize() > 0; }));
  ASSERT_EQ(kill(peers.quote.pid(), SIGUSR1), 0);
  ASSERT_TRUE(RunUntil([&] { return w.packets[DATAKIND_RESET] > 0; })) << "the reset notice";
  EXPECT_EQ(w.reportsAfterReset, 0);
  EXPECT_EQ(w.tradesAfterReset, 0);
  EXPECT_EQ(w.minutesAfterReset, 0);
  EXPECT_EQ(w.closeAfterReset, 0.0f) << "the day's quote cleared";
  EXPECT_GT(g.GetStock()->GetKData(CKData::ktypeDay).GetSize(), 0) << "the history stays";
}

// Shapes 4-6 show the day period, ask for the records after the last one
// held, colour each bar by its day's state (4 and 5 a signal, in the
// rising colour; 6 and 7 none, in the falling one), and take today's
// pushed record in place of the stored one of its day.
TEST_F(KLineRoad, TheSpriteShapesColourTheDaysByTheServersSignals) {
  SpriteRequests asking(request);
  SetNetRequest(&asking);
  struct Restore {
    INetAsyncRequest* real;
    ~Restore() { SetNetRequest(real); }
  } restore{request};
  RoadWindow& w = Open();
  CKLineGraph& g = w.graph;
  g.SetPeriod(CKData::ktypeWeek);
  ASSERT_TRUE(g.SetStockByCode("SHHQ600000"));
  g.PrepareData(0, 1);
  ASSERT_TRUE(RunUntil([&] { return g.GetPendingRequestCount() == 0 && w.barsAfterKLines.size() >= 2; }));
  const DWORD trade = host.Receiver().GetTradeDate();

  g.SetShape(4);
  EXPECT_EQ(g.GetPeriod(), CKData::ktypeDay) << "the signals are daily";
  ASSERT_EQ(asking.sprites.size(), 1u);
  EXPECT_EQ(asking.sprites[0].from, 0) << "nothing held yet";
  EXPECT_EQ(asking.sprites[0].to, int(trade));
  ASSERT_TRUE(RunUntil([&] { return g.GetPendingRequestCount() == 0 && g.GetSpriteRecords().size() > 60; }))
      << g.GetSpriteRecords().size() << " records";
  const std::vector<SWav2ZnData>& records = g.GetSpriteRecords();
  for (size_t i = 1; i < records.size(); ++i) ASSERT_LT(records[i - 1].m_dwDate, records[i].m_dwDate) << i;
  EXPECT_EQ(records.back().m_dwDate, trade);

  // The visible bars in the colour of their state.
  ASSERT_TRUE(RunUntil([&] { return g.GetPendingRequestCount() == 0 && g.GetStock()->GetKData(CKData::ktypeDay).GetSize() > 60; }));
  g.SetRange(-1, -1, -1);
  const RECT chart{0, 0, 800, 600};
  const QImage img = PaintChart(g, chart);
  const COLORREF up = AfxGetProfile().GetColor(17), down = AfxGetProfile().GetColor(19);
  CKData& day = g.GetStock()->GetKData(CKData::ktypeDay);
  int withSignal = 0, without = 0;
  for (int i = g.GetFirstBar(); i <= g.GetLastBar(); ++i) {
    SWav2ZnData r{};
    if (!g.FindSpriteRecord(day.GetDate(i), &r)) continue;
    const bool signal = g.IsSpriteSignal(&r, FALSE);
    RECT slot{};
    int L = 0, R = 0, C = 0;
    if (!g.GetBarRect(i, &slot, &L, &R, &C)) continue;
    const int top = g.PriceToY(day.ElementAt(i).m_fHigh), bottom = g.PriceToY(day.ElementAt(i).m_fLow);
    bool wanted = false, other = false;
    for (int y = top; y <= bottom; ++y) {
      wanted = wanted || PixelAt(img, C, y) == (signal ? up : down);
      other = other || PixelAt(img, C, y) == (signal ? down : up);
    }
    EXPECT_TRUE(wanted && !other) << "bar " << i << (signal ? " with" : " without") << " a signal";
    ++(signal ? withSignal : without);
  }
  EXPECT_GT(withSignal, 3);
  EXPECT_GT(without, 3);

  // Back in the shape: the request starts from the last record held.
  g.SetShape(1);
  g.SetShape(5);
  ASSERT_EQ(asking.sprites.size(), 2u);
  EXPECT_EQ(asking.sprites[1].from, int(g.GetSpriteRecords().back().m_dwDate));

  // Today's pushed record takes the place of today's stored one.
  ASSERT_TRUE(RunUntil([&] { return g.GetPendingRequestCount() == 0; }));
  Subscribe();
  ASSERT_TRUE(RunUntil([&] { return g.GetStock()->GetDataWav2ZnFenshi().m_dwDate == trade; })) << "kind 35 pushed";
  EXPECT_GT(w.packets[DATAKIND_WAV2ZN], 0);
  EXPECT_EQ(g.GetSpriteRecords().back().m_dwDate, trade);
  EXPECT_EQ(g.GetSpriteRecords().back().m_dwBits, g.GetStock()->GetDataWav2ZnFenshi().m_dwBits);
  const size_t held = g.GetSpriteRecords().size();
  g.LoadSpriteRecords();
  EXPECT_EQ(g.GetSpriteRecords().size(), held) << "the stored record and the live one of a day are one";
  EXPECT_EQ(g.GetSpriteRecords().back().m_dwBits, g.GetStock()->GetDataWav2ZnFenshi().m_dwBits);
}

}  // namespace

// The system's own indicators in the chart on a loopback stock: the CYQK
// pane of the shown list and the cost lines over the price pane, drawn
// from the history the chart asks for; the same two added from the K-line
// view's sheets, kept in its saved state and brought back by a load.
#include <gtest/gtest.h>

#include <QThread>

#include <algorithm>
#include <functional>

#include "graph_view.h"
#include "kline_dialogs.h"
#include "price_overlays.h"
#include "road_fixture.h"
#include "stock_objects.h"
#include "tech_indicator.h"

using namespace klinetest;

namespace {

bool Wait(const std::function<bool()>& done, int ms = 20000) {
  for (int waited = 0; waited < ms && !done(); waited += 20) {
    Pump(1);
    QThread::msleep(20);
  }
  return done();
}

int Count(const QImage& img, const RECT& r, const std::function<bool(COLORREF)>& match) {
  int n = 0;
  for (int y = std::max(0, int(r.top)); y < std::min(img.height(), int(r.bottom)); ++y)
    for (int x = std::max(0, int(r.left)); x < std::min(img.width(), int(r.right)); ++x) n += match(PixelAt(img, x, y));
  return n;
}

class KLineSpecialRoad : public KLinePeersTest<KLineWindow> {
 protected:
  void SetUp() override {
    WorkFolderTest::SetUp();
    StartPeers({7}, {71});
  }
};

// The CYQK candles in the pane's body and the first cost line (yellow)
// over the price pane below its legend.
void ExpectCyqkAndCostLines(CKLineGraph& g, const RECT& chart, const char* when) {
  SCOPED_TRACE(when);
  const TechPane* cyqk = nullptr;
  for (const TechPane& p : g.GetTechPanes())
    if (p.id == 71) cyqk = &p;
  ASSERT_NE(cyqk, nullptr) << "the CYQK pane";
  ASSERT_NE(cyqk->special, nullptr) << "CYQK has its object";
  const QImage img = PaintChart(g, chart);
  const CStProfile& p = AfxGetProfile();
  RECT body = cyqk->rect;
  body.top += 21;
  EXPECT_GT(Count(img, body, [&](COLORREF c) { return c == p.GetColor(17) || c == p.GetColor(19); }), 200)
      << "the CYQK pane's candles";
  RECT main = g.GetMainRect();
  main.top += 22;  // below the legend
  EXPECT_GT(Count(img, main, [](COLORREF c) { return c == RGB(255, 255, 0); }), 60)
      << "the first cost line over the price pane";
}

// Opens the chart on the loopback share and waits for its whole history.
int OpenOnTheShare(KLineWindow& window) {
  CKLineGraph& g = window.graph;
  if (!g.SetStockByCode("SHHQ600000") || !g.PrepareData(0, 1)) return 0;
  if (!Wait([&] { return g.GetPendingRequestCount() == 0 && g.GetStock()->GetKData(CKData::ktypeDay).GetSize() > 60; }))
    return 0;
  return g.GetDrawContext()->kdata ? g.GetDrawContext()->kdata->GetSize() : 0;
}

bool Lists(CSPDWordArray& list, DWORD id) {
  for (int i = 0; i < list.GetSize(); ++i)
    if (list[i] == id) return true;
  return false;
}

TEST_F(KLineSpecialRoad, CyqkAndTheCostLinesAreDrawnFromTheLoopbackHistory) {
  window = std::make_unique<KLineWindow>();
  ASSERT_TRUE(window->Open(800, 600));
  Listen();
  const int n = OpenOnTheShare(*window);
  ASSERT_GT(n, 60);
  window->graph.SetRange(n - 60, n - 1, -1);
  ASSERT_EQ(window->graph.GetTechPanes().size(), 1u);
  ExpectCyqkAndCostLines(window->graph, RECT{0, 0, 800, 600}, "from the profile's lists");
}

// The K-line view starts with neither on the loopback share: the user ticks
// 成本均线 on the quick settings sheet and 博弈K线（CYQK） on the indicator
// sheet; the view's saved state brings both back.
class KLineSheetRoad : public KLinePeersTest<Holder> {
 protected:
  void SetUp() override {
    WorkFolderTest::SetUp();
    StartPeers({}, {});
    AfxGetProfile().SetCurrentStockByMarketStkCode("SHHQ600000", 0);
  }
  void TearDown() override {
    if (view && ::IsWindow(view->m_hWnd)) view->DestroyWindow();
    view = nullptr;
    KLineShell() = KLineViewShell();
    ResetKLineChartDialogs();
    KLinePeersTest<Holder>::TearDown();
  }
  CGraphView* view = nullptr;
};

TEST_F(KLineSheetRoad, TheCostLinesAndCyqkTickedOnTheSheetsAreDrawnAndComeBackWithTheViewsState) {
  window = std::make_unique<Holder>();
  ASSERT_TRUE(window->Open(1000, 600));
  view = new CGraphView;
  KLineShell().activeView = [this]() -> CView* { return view; };
  ASSERT_TRUE(view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 1000, 600}, window.get(), 1));
  view->OnInitialUpdate();
  CKLineGraph& g = view->Engine();
  ASSERT_STREQ(g.GetStock()->GetStockMarketCode(), "SHHQ600000");
  ASSERT_TRUE(Wait([&] { return g.GetPendingRequestCount() == 0 && g.GetStock()->GetKData(CKData::ktypeDay).GetSize() > 60; }));
  const int n = g.GetDrawContext()->kdata ? g.GetDrawContext()->kdata->GetSize() : 0;
  ASSERT_GT(n, 60);
  g.SetRange(n - 60, n - 1, -1);
  ASSERT_TRUE(g.GetTechPanes().empty());

  KLineDialogs().klineSettingsSheet = [](CWnd*, KLineSettingsSheetState& sheet) -> INT_PTR {
    EXPECT_TRUE(sheet.overlays.Offers(7));
    EXPECT_FALSE(sheet.overlays.IsChecked(7));
    sheet.overlays.SetChecked(7, TRUE);
    return IDOK;
  };
  g.ShowKLineSettingsSheet();
  KLineDialogs().techSelectSheet = [](CWnd*, TechSelectSheetState& sheet) -> INT_PTR {
    TechChoicePage& ostrel = sheet.pages[TechSelectSheetState::kOstrel];
    EXPECT_TRUE(ostrel.Offers(71)) << "CYQK is on the Ostrel page";
    ostrel.SetChecked(71, TRUE);
    return IDOK;
  };
  g.ShowTechSelectSheet();
  CStProfile& profile = AfxGetProfile();
  CSPDWordArray& overlays = profile.GetGraphTechsKLine("MainKline");
  CSPDWordArray& panes = profile.GetGraphTechsShow("MainKline");
  EXPECT_TRUE(Lists(overlays, 7));
  EXPECT_TRUE(Lists(panes, 71));
  ASSERT_EQ(g.GetMainTechs().size(), 1u);
  EXPECT_NE(dynamic_cast<CCostMAIndicator*>(g.GetMainTechs()[0].special), nullptr);
  RECT chart{};
  g.GetChartRect(&chart);
  ExpectCyqkAndCostLines(g, chart, "ticked on the sheets");

  // The view's state carries both with the cost periods of the moment.
  CCYCPara& cyc = profile.GetTechParameters().m_cyc;
  const CCYCPara before = cyc;
  cyc.m_nDays1 = 8;
  g.GetMainTechs()[0].special->SyncParameters();
  std::vector<BYTE> state(1 << 20);
  const int size = view->SaveState(state.data(), int(state.size()));
  ASSERT_GT(size, 0);
  state.resize(size_t(size));

  // Both taken off and the periods changed, then the state loaded.
  overlays.RemoveAll();
  panes.RemoveAll();
  cyc.m_nDays1 = 30;
  g.RebuildMainTechs();
  g.RebuildTechPanes();
  ASSERT_TRUE(g.GetMainTechs().empty());
  ASSERT_TRUE(g.GetTechPanes().empty());
  ASSERT_TRUE(view->LoadState(state.data(), size, TRUE));
  EXPECT_TRUE(Lists(overlays, 7));
  EXPECT_TRUE(Lists(panes, 71));
  EXPECT_EQ(cyc.m_nDays1, 8u) << "the saved period comes back";
  ASSERT_EQ(g.GetMainTechs().size(), 1u);
  auto* cost = dynamic_cast<CCostMAIndicator*>(g.GetMainTechs()[0].special);
  ASSERT_NE(cost, nullptr);
  EXPECT_EQ(cost->Periods()[0], 8);
  // The shell lays the view out again after a load, and the load asks the
  // bars of the loaded period again.
  g.Layout(*g.GetChartRect(&chart), 0);
  ASSERT_TRUE(Wait([&] { return g.GetPendingRequestCount() == 0; }));
  g.SetRange(n - 60, n - 1, -1);
  ExpectCyqkAndCostLines(g, chart, "after the load");
  cyc = before;
}

}  // namespace

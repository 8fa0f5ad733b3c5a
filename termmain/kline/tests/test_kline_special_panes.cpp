// The system's own indicators in the chart on a loopback stock: the CYQK
// pane of the shown list and the cost lines over the price pane, drawn
// from the history the chart asks for.
#include <gtest/gtest.h>

#include <QThread>

#include <functional>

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

TEST_F(KLineSpecialRoad, CyqkAndTheCostLinesAreDrawnFromTheLoopbackHistory) {
  window = std::make_unique<KLineWindow>();
  ASSERT_TRUE(window->Open(800, 600));
  Listen();
  CKLineGraph& g = window->graph;
  ASSERT_TRUE(g.SetStockByCode("SHHQ600000"));
  ASSERT_TRUE(g.PrepareData(0, 1));
  ASSERT_TRUE(Wait([&] { return g.GetPendingRequestCount() == 0 && g.GetStock()->GetKData(CKData::ktypeDay).GetSize() > 60; }));
  const int n = g.GetDrawContext()->kdata ? g.GetDrawContext()->kdata->GetSize() : 0;
  ASSERT_GT(n, 60);
  g.SetRange(n - 60, n - 1, -1);
  ASSERT_EQ(g.GetTechPanes().size(), 1u);
  const TechPane& pane = g.GetTechPanes()[0];
  ASSERT_NE(pane.special, nullptr) << "CYQK has its object";
  const QImage img = PaintChart(g, RECT{0, 0, 800, 600});
  const CStProfile& p = AfxGetProfile();
  RECT body = pane.rect;
  body.top += 21;
  EXPECT_GT(Count(img, body, [&](COLORREF c) { return c == p.GetColor(17) || c == p.GetColor(19); }), 200)
      << "the CYQK pane's candles";
  RECT main = g.GetMainRect();
  main.top += 22;  // below the legend
  EXPECT_GT(Count(img, main, [](COLORREF c) { return c == RGB(255, 255, 0); }), 60)
      << "the first cost line over the price pane";
}

}  // namespace

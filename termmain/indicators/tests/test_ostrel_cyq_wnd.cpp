// The chip window: bands on the chart's price axis in the profit and the
// trapped colour around the close, the colour rule of the lowest and
// highest 30 bands, the ratio bar, and the cases without chips or without
// a price span.
#include <gtest/gtest.h>

#include "indicator_chart.h"
#include "ostrel_cyq_wnd.h"
#include "profile.h"

namespace {

using indtest::Chart;
using indtest::PixelAt;

constexpr COLORREF kBlueGreen = RGB(0, 160, 192), kOlive = RGB(192, 192, 0), kMagenta = RGB(255, 0, 255);

// One bar and one distribution of 100 bands serve all the tests. Chips from 10 to 20 make a band
// 0.1 wide, and the pane shows 20 price units on 200 pixels, so a band is about one pixel high.
class OstrelCyqWnd : public ::testing::Test {
 protected:
  void SetUp() override {
    AfxGetProfile().SetDefaults();
    chart.data.Add(20240105, 15, 16, 14, 15, 1000, 100000);
    chart.data.chips.resize(1);
    chart.data.hasChips = {true};
    Spread(10, 20, [](int) { return 0.01f; });
    chart.Show(0, 0);
    chart.view.locked = -1;
    chart.view.priceMin = 5;
    chart.view.priceMax = 25;
    chart.graph.low = 5;
    chart.graph.high = 25;
    chart.graph.pane = RECT{0, 0, 160, 200};
  }
  // Overwrites the only distribution, bands included, so a test may call it again for a new shape
  // without remains of the last one.
  template <class Share>
  void Spread(float low, float high, Share share) {
    CostDistribution& d = chart.data.chips[0];
    d.low = low;
    d.high = high;
    for (int k = 0; k < 100; ++k) d.bands[k] = share(k);
  }
  // A new window is made for each picture, so nothing kept from an earlier paint can reach it. The
  // default mouse point lies outside the pane; a test that wants the readout passes a point
  // inside.
  QImage Paint(POINT mouse = POINT{-1, -1000}) {
    COstrelCyqWnd wnd(&chart.holder, &chart.context);
    wnd.OnStockChanged(TRUE);
    Canvas canvas(160, 200, RGB(1, 2, 3));
    wnd.DrawChips(&canvas.dc, RECT{0, 0, 160, 200}, mouse);
    return canvas.Image();
  }
  // The row of the middle of band k. For chips from 10 to 20, band 49 lies at 14.95 and band 50 at
  // 15.05, on either side of a close of 15.
  int BandY(int k) {
    const CostDistribution& d = chart.data.chips[0];
    return chart.graph.PriceToY(d.low + (d.high - d.low) * (k + 0.5) * 0.01);
  }
  Chart chart;
};

TEST_F(OstrelCyqWnd, BandsAtOrBelowTheCloseAreProfitTheOthersTrapped) {
  // A close below all the chips still leaves band 0 in the profit colour, hence 0 and not -1 in
  // the last case.
  struct Case {
    const char* name;
    float close;
    int lastProfitBand;
  } cases[] = {{"close in the middle", 15, 49}, {"close above the top", 22, 99}, {"close below the bottom", 8, 0}};
  for (const Case& c : cases) {
    chart.data.bars[0].m_fClose = c.close;
    const QImage image = Paint();
    for (int k : {0, 1, 30, 49, 50, 80, 99}) {
      const COLORREF expected = k <= c.lastProfitBand ? kOlive : kBlueGreen;
      EXPECT_EQ(PixelAt(image, 150, BandY(k)), expected) << c.name << ", band " << k;
    }
  }
}

TEST_F(OstrelCyqWnd, ChipsPiledLowOrHighChangeTheColours) {
  COLORREF profit = 0, trapped = 0;
  CostDistribution d{};
  // The lowest 30 bands hold 0.6 of the chips and the other 70 share 0.4. That changes the profit
  // colour alone; the mirrored pile below changes the trapped colour alone.
  for (int k = 0; k < 100; ++k) d.bands[k] = k < 30 ? 0.6f / 30 : 0.4f / 70;
  COstrelCyqWnd::BandColours(d, &profit, &trapped);
  EXPECT_EQ(profit, kMagenta);
  EXPECT_EQ(trapped, kBlueGreen);
  for (int k = 0; k < 100; ++k) d.bands[k] = k >= 70 ? 0.6f / 30 : 0.4f / 70;
  COstrelCyqWnd::BandColours(d, &profit, &trapped);
  EXPECT_EQ(profit, kOlive);
  EXPECT_EQ(trapped, RGB(255, 0, 0));
}

TEST_F(OstrelCyqWnd, TheRatioBarSplitsAtTheTrappedShare) {
  chart.data.bars[0].m_fClose = 12.5f;  // 25 % below: 75 % trapped
  const QImage image = Paint();
  // The inner width is 156 - 3 = 153, and 153 * 0.75 = 114.75 rounds to 115, so the split is at
  // 118. The probes at 116 and 120 leave room for the edge itself.
  const int inner = (160 - 4) - (2 + 1);
  const int split = 3 + int(std::lround(inner * 0.75));
  EXPECT_EQ(PixelAt(image, split - 2, 200 - 6), kBlueGreen);
  EXPECT_EQ(PixelAt(image, split + 2, 200 - 6), kOlive);
  EXPECT_EQ(PixelAt(image, 2, 200 - 11), AfxGetProfile().GetColor(25)) << "its frame";
  EXPECT_EQ(PixelAt(image, 158, 100), AfxGetProfile().GetColor(15)) << "the right strip";
}

TEST_F(OstrelCyqWnd, WithoutChipsOrPriceSpanOnlyTheBackgroundOrNoReadout) {
  const COLORREF background = AfxGetProfile().GetColor(15);
  chart.data.hasChips = {false};
  QImage image = Paint();
  for (int y : {10, 100, 195}) EXPECT_EQ(PixelAt(image, 150, y), background) << y;

  chart.data.hasChips = {true};
  Spread(10, 20, [](int) { return 0.005f; });  // every share below 0.0099
  image = Paint();
  EXPECT_EQ(PixelAt(image, 150, BandY(50)), background);

  // Chips at one price: no readout to divide by the span, no fault.
  Spread(15, 15, [](int k) { return k == 0 ? 1.0f : 0.0f; });
  // The mouse is inside the pane here, so the readout is asked for while high minus low is zero.
  image = Paint(POINT{50, 100});
  EXPECT_EQ(PixelAt(image, 150, BandY(0)), kMagenta) << "one band, all below the close's band";
}

}  // namespace

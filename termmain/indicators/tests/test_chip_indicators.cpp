// The chip panes and the price-pane overlays drawn on a test chart: their
// state blocks, the pixels of their panes at computed coordinates, and the
// cases that catch faults (the ∞ window, a flat range, the first CYQK bar).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "chip_indicators.h"
#include "leader_indicator.h"
#include "valuation_indicator.h"
#include "chip_series.h"
#include "indicator_chart.h"
#include "price_overlays.h"
#include "profile.h"
#include "tech_parameters.h"

namespace {

using indtest::PixelAt;
using indtest::Chart;

// 60 bars turning over a tenth a day: closes at the highs for 30 bars, then
// at the lows, so CYW runs up and then below zero; even chips 10..20.
void FillBars(Chart& chart, int bars = 60) {
  // Assigned in place, so the context and the stock's period 6, which hold the address of this
  // object, see the new bars without being set again.
  chart.data = FakeKData();
  for (int i = 0; i < bars; ++i) {
    const bool up = i < 30;
    // Opens cycle through 14.0 to 14.8, so bars span 13.0 to 15.8 and stay inside the chips' 10 to
    // 20.
    const float open = 14 + (i % 5) * 0.2f;
    // 37 and 100 share no factor, so the sequence does not repeat within 60 bars: 0, 0.37, 0.74,
    // 0.11 and so on.
    const float at = float((i * 37) % 100) / 100;  // where in the bar's range it closes
    // The close stays within half a unit of one end of a range two units high. Bar 1 opens at
    // 14.2, has its high at 15.2 and closes at 15.2 - 0.37 * 0.5 = 15.015.
    chart.data.Add(20240101 + i, open, open + 1, open - 1, up ? open + 1 - at * 0.5f : open - 1 + at * 0.5f, 100000,
                   1000000);
  }
  CostDistribution chips{};
  chips.low = 10;
  chips.high = 20;
  // A hundred bands of 0.01 add up to 1, each band 0.1 wide in price.
  for (float& b : chips.bands) b = 0.01f;
  chart.data.chips.assign(size_t(bars), chips);
  chart.data.hasChips.assign(size_t(bars), true);
}

class ChipIndicators : public ::testing::Test {
 protected:
  void SetUp() override {
    // The profile is shared by the whole process, so it is reset here in case an earlier test
    // stopped before restoring it.
    AfxGetProfile().SetDefaults();
    FillBars(chart);
    chart.Show(0, 59);
  }
  Chart chart;
};

using Make = std::function<std::unique_ptr<CTechIndicator>(Chart&)>;

template <class T>
Make Maker(int id) {
  // The indicator gets pointers into the chart, so the chart must outlive it. The id is captured
  // by value, which lets one class appear under several ids.
  return [id](Chart& c) { return std::make_unique<T>(nullptr, &c.holder, &c.context, id); };
}

// Runs one contract over the indicator classes: a block saved after drawing must load, be refused
// when cut short or miscounted, and come out byte for byte the same from a second indicator that
// has applied it.
TEST_F(ChipIndicators, EveryClassSavesAndLoadsItsStateBlock) {
  struct Case {
    const char* name;
    Make make;
    bool series;  // saves computed series
  } cases[] = {
      {"cost lines", Maker<CCostMAIndicator>(7), false}, {"long/short", Maker<CLongShortIndicator>(8), false},
      {"CYQK", Maker<CCyqIndicator>(71), false},         {"CYS 5", Maker<CCyfIndicator>(72), false},
      {"CYF 34", Maker<CCyfIndicator>(79), false},       {"CYW", Maker<CCywIndicator>(76), true},
      {"CYD", Maker<CCydIndicator>(80), true},
      {"valuation", Maker<CValuationIndicator>(59), false}, {"leader 57", Maker<CLtzbIndicator>(57), false},
      {"leader 58", Maker<CLtzbIndicator>(58), false},
  };
  for (const Case& c : cases) {
    auto t = c.make(chart);
    // Series panes save what they computed.
    Canvas canvas(420, 260, RGB(1, 2, 3));
    // The pane needs its rectangle and a drawing pass before SaveState, because the series cases
    // below expect computed values in the block.
    t->SetRect(110, 10, 410, 250);
    t->DrawLegendBar(&canvas.dc);
    BYTE buffer[4096];
    const int size = t->SaveState(buffer, sizeof buffer);
    ASSERT_GT(size, 0) << c.name;
    // One float for each of the 60 bars is 240 bytes, so a larger block must hold at least one
    // whole series.
    if (c.series) EXPECT_GT(size, 60 * 4) << c.name << ": the series are in the block";
    BYTE tight[4096];
    // One byte less than the block needs is the tightest failing case. Series panes still write a
    // shorter block, while the others give -1.
    const int short_ = t->SaveState(tight, size - 1);
    if (c.series)
      EXPECT_TRUE(short_ > 0 && short_ < size) << c.name << ": too little room writes the series empty, " << short_;
    else
      EXPECT_EQ(short_, -1) << c.name << ": too little room";
    EXPECT_TRUE(t->LoadState(buffer, size, FALSE)) << c.name;
    // A size of 0 is accepted even with the apply flag set, unlike a block that is cut short.
    EXPECT_TRUE(t->LoadState(buffer, 0, TRUE)) << c.name << ": size 0";
    EXPECT_FALSE(t->LoadState(buffer, size - 1, FALSE)) << c.name << ": a missing field";
    BYTE wrong[4096];
    std::memcpy(wrong, buffer, size_t(size));
    // Flipping the low three bits always changes the byte, whatever count the class has written
    // there.
    wrong[3] ^= 0x07;  // the count
    EXPECT_FALSE(t->LoadState(wrong, size, FALSE)) << c.name << ": wrong count";
    // The second indicator is never drawn, and it saves after applying the block, so a field lost
    // on loading shows up in the byte comparison.
    auto other = c.make(chart);
    EXPECT_TRUE(other->LoadState(buffer, size, TRUE)) << c.name << ": apply";
    BYTE again[4096];
    ASSERT_EQ(other->SaveState(again, sizeof again), size) << c.name;
    EXPECT_EQ(std::memcmp(again, buffer, size_t(size)), 0) << c.name << ": applied as saved";
  }
}

TEST_F(ChipIndicators, ALoadedLeaderWindowGoesIntoTheProfile) {
  CLTZSPara& p = AfxGetProfile().GetTechParameters().m_ltzs;
  const CLTZSPara before = p;
  // The source saves 7 and the profile is then moved to 2, so a 7 found there later can have come
  // from the block alone. The block also passes from id 57 to id 58, which share one window
  // setting.
  p.m_nDays = 7;
  CLtzbIndicator source(nullptr, &chart.holder, &chart.context, 57);
  BYTE buffer[32];
  const int size = source.SaveState(buffer, sizeof buffer);
  p.m_nDays = 2;
  CLtzbIndicator t(nullptr, &chart.holder, &chart.context, 58);
  ASSERT_TRUE(t.LoadState(buffer, size, FALSE));
  // With the last argument FALSE the block is read and checked, but the profile keeps its value.
  EXPECT_EQ(p.m_nDays, 2) << "not applied";
  ASSERT_TRUE(t.LoadState(buffer, size, TRUE));
  EXPECT_EQ(p.m_nDays, 7);
  // Put back by hand, since the reference points into the shared profile.
  p = before;
}

TEST_F(ChipIndicators, LoadedCostPeriodsGoIntoTheProfile) {
  CCostMAIndicator t(nullptr, &chart.holder, &chart.context, 7);
  const int periods[4] = {3, 8, 21, 0};
  CCostMAIndicator source(nullptr, &chart.holder, &chart.context, 7);
  BYTE buffer[64];
  CCYCPara& p = AfxGetProfile().GetTechParameters().m_cyc;
  const CCYCPara before = p;
  p.m_nDays1 = 3, p.m_nDays2 = 8, p.m_nDays3 = 21, p.m_nDays4 = 0;
  // The source was constructed under the old periods, so it has to take over the ones just written
  // before it is saved.
  source.SyncParameters();
  const int size = source.SaveState(buffer, sizeof buffer);
  // Restoring the profile before the load makes sure that the 21 checked below was written by
  // LoadState and is not left over from the setup.
  p = before;
  ASSERT_TRUE(t.LoadState(buffer, size, TRUE));
  EXPECT_EQ(std::vector<int>(t.Periods(), t.Periods() + 4), std::vector<int>(periods, periods + 4));
  EXPECT_EQ(p.m_nDays3, 21u);
  p = before;
}

TEST_F(ChipIndicators, CywPaneDrawsItsTitleGridAndBarsInTheirColours) {
  CCywIndicator t(nullptr, &chart.holder, &chart.context, 76);
  // Puts bar 0 at the left edge of the rectangle set below. With a pitch of 4 and bodies 3 wide,
  // bar i is probed at 110 + i * 4 + 1, so bar 10 is at x 151.
  chart.graph.left = 110;
  t.SetRect(110, 10, 410, 250);
  Canvas canvas(420, 260, RGB(1, 2, 3));
  t.DrawLegendBar(&canvas.dc);
  const QImage image = canvas.Image();
  const CStProfile& p = AfxGetProfile();
  EXPECT_EQ(PixelAt(image, 250, 12), p.GetColor(40)) << "the title strip";
  const RECT body = t.GetBodyRect();
  for (int k = 1; k <= 3; ++k) {
    const int y = body.top + (body.bottom - body.top) * k / 4;
    int grid = 0;
    // Bar 59 starts at x 346, so columns 360 to 399 are clear of bars. The line is dotted, so 10
    // hits out of 40 are enough.
    for (int x = 360; x < 400; ++x) grid += PixelAt(image, x, y) == p.GetColor(16);
    EXPECT_GE(grid, 10) << "a dotted grid line at quarter " << k;
    EXPECT_EQ(PixelAt(image, 380, y + 3), p.GetColor(15)) << "background between";
  }
  const std::vector<float>& s = t.Series();
  const int high = int(std::max_element(s.begin(), s.end()) - s.begin());
  const int low = int(std::min_element(s.begin(), s.end()) - s.begin());
  // Both extremes must be well away from zero, or the point half way between the bar's end and the
  // zero line might not fall inside the bar.
  ASSERT_GT(s[size_t(high)], 0.2f);
  ASSERT_LT(s[size_t(low)], -0.2f);
  const int zero = t.ValueToY(0);
  EXPECT_EQ(PixelAt(image, 110 + high * 4 + 1, (t.ValueToY(s[size_t(high)]) + zero) / 2), p.GetColor(17))
      << "a bar above 0";
  EXPECT_EQ(PixelAt(image, 110 + low * 4 + 1, (t.ValueToY(s[size_t(low)]) + zero) / 2), p.GetColor(19))
      << "a bar below 0";
}

TEST_F(ChipIndicators, CyqkCandlesStartAtTheSecondBarAndAFlatRangeSitsInTheMiddle) {
  CCyqIndicator t(nullptr, &chart.holder, &chart.context, 71);
  chart.graph.left = 110;
  t.SetRect(110, 10, 410, 250);
  // A candle needs the chips of the bar before it, which bar 0 does not have.
  EXPECT_EQ(t.Record(0), nullptr) << "no chips before the first bar";
  ASSERT_NE(t.Record(1), nullptr);
  Canvas canvas(420, 260, RGB(1, 2, 3));
  t.DrawLegendBar(&canvas.dc);
  const QImage image = canvas.Image();
  const CStProfile& p = AfxGetProfile();
  const CyqRecord* r = t.Record(10);
  ASSERT_NE(r, nullptr);
  // The middle of the body is probed, away from its edges and the wicks.
  const int y = (t.ValueToY(r->open) + t.ValueToY(r->close)) / 2;
  EXPECT_EQ(PixelAt(image, 110 + 10 * 4 + 1, y), p.GetColor(17)) << "a rising candle";
  const int y0 = (t.ValueToY(t.Record(1)->open) + t.ValueToY(t.Record(1)->close)) / 2;
  EXPECT_NE(PixelAt(image, 110 + 0 * 4 + 1, y0), p.GetColor(17)) << "the first bar has no candle";

  // Every price above the chips: all at 100 %, a range of no height.
  FillBars(chart);
  // Chips between 1 and 5 lie below the lowest price of 13, so open, high, low and close all come
  // to 100 %.
  for (auto& c : chart.data.chips) c.high = 5, c.low = 1;
  CCyqIndicator flat(nullptr, &chart.holder, &chart.context, 71);
  flat.SetRect(110, 10, 410, 250);
  Canvas second(420, 260, RGB(1, 2, 3));
  flat.DrawLegendBar(&second.dc);
  float lo = 0, hi = 0;
  ASSERT_TRUE(flat.GetRange(0, &lo, &hi));
  // A flat range still counts as a range: GetRange returns TRUE with both ends equal, and ValueToY
  // has to place the value without dividing by their difference.
  EXPECT_EQ(lo, hi);
  const RECT body = flat.GetBodyRect();
  EXPECT_EQ(flat.ValueToY(100), (body.top + body.bottom) / 2);
}

TEST_F(ChipIndicators, APaneWithoutARangeDrawsBackgroundAndGridButNoLabels) {
  for (auto& bar : chart.data.bars) bar.m_fVolume = 0;  // nothing turns over: CYW stays 0
  CCywIndicator t(nullptr, &chart.holder, &chart.context, 76);
  t.SetRect(110, 10, 410, 250);
  Canvas canvas(420, 260, RGB(1, 2, 3));
  t.DrawLegendBar(&canvas.dc);
  float lo = 0, hi = 0;
  EXPECT_FALSE(t.GetRange(0, &lo, &hi));
  const QImage image = canvas.Image();
  EXPECT_EQ(PixelAt(image, 380, 100), AfxGetProfile().GetColor(15)) << "the background";
  const RECT axis = t.GetAxisRect();
  // The axis must still show the canvas's own fill colour, which proves that nothing at all was
  // drawn there, not even a background.
  for (int y = axis.top; y < axis.bottom; ++y)
    for (int x = axis.left; x < axis.right; ++x) ASSERT_EQ(PixelAt(image, x, y), RGB(1, 2, 3)) << x << "," << y;
}

TEST_F(ChipIndicators, CostLinesOnBlackAndOnWhite) {
  struct Case {
    const char* scheme;
    COLORREF first;
  } cases[] = {{CColorClass::BlackSchemeName(), RGB(255, 255, 0)}, {CColorClass::LightSchemeName(), RGB(0, 128, 255)}};
  for (const Case& c : cases) {
    // Selecting a scheme changes the shared profile, so the defaults are put back after the loop.
    ASSERT_TRUE(AfxGetProfile().GetColorClassContainer().SelectColorClass(c.scheme));
    CCostMAIndicator t(nullptr, &chart.holder, &chart.context, 7);
    t.SetRect(0, 0, 400, 200);
    // A scale of 10 to 20 over 200 pixels gives 20 pixels a unit, so a price of 15 lands at y 100.
    chart.graph.low = 10;
    chart.graph.high = 20;
    const auto& s = t.Series();
    ASSERT_EQ(s.size(), 60u);
    Canvas canvas(400, 200, RGB(128, 128, 128));
    t.DrawLegendBar(&canvas.dc);
    const QImage image = canvas.Image();
    // Line 1 at bar 40: between the points of bars 40 and 41.
    const int x = 40 * 4 + 1;
    const int y = chart.graph.PriceToY(s[40][0]);
    bool found = false;
    // The line slopes from bar 40 to bar 41 and x is one pixel past bar 40, so two pixels either
    // way are allowed.
    for (int dy = -2; dy <= 2 && !found; ++dy) found = PixelAt(image, x, y + dy) == c.first;
    EXPECT_TRUE(found) << c.scheme;
  }
  AfxGetProfile().SetDefaults();
}

TEST_F(ChipIndicators, TheInfiniteWindowIsTheAllDaysSeries) {
  // A period of 0 stands for the window without an end, the same value that is passed to
  // BuildDailyChipCost below.
  AfxGetProfile().GetTechParameters().m_cyc.m_nDays4 = 0;
  CCostMAIndicator t(nullptr, &chart.holder, &chart.context, 7);
  std::vector<ChipCostPoint> all;
  BuildDailyChipCost(&chart.data, "SHHQ600000", 0, {}, all);
  const auto& s = t.Series();
  ASSERT_EQ(s.size(), all.size());
  EXPECT_EQ(t.Periods()[3], 0);
  // Compared exactly, because both sides should come from the same computation over the same bars.
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(s[i][3], all[i].cost) << i;
  AfxGetProfile().SetDefaults();
}

TEST_F(ChipIndicators, OtherPeriodsThanDaysHaveNoCostsAndDoNotWidenThePriceScale) {
  chart.data.ktype = 7;  // weekly bars over the same data as the days
  // The days are copied to an object of their own and registered as period 6, so the builder can
  // tell the weekly bars on show from the daily bars they derive from.
  FakeKData days = chart.data;
  days.ktype = 6;
  chart.stock.periods[6] = &days;
  CCostMAIndicator t(nullptr, &chart.holder, &chart.context, 7);
  float lo = 0, hi = 0;
  EXPECT_FALSE(t.GetRange(0, &lo, &hi));
  CCyfIndicator cys(nullptr, &chart.holder, &chart.context, 73);
  float v = 0;
  ASSERT_TRUE(cys.Value(10, &v)) << "the profit comes over from the days";
  EXPECT_NE(v, 0.0f);
}

TEST_F(ChipIndicators, EachPeriodTakesItsSeriesFromThePeriodItDerivesFrom) {
  // Two days of 1-minute bars, their 5-minute bars (keys of each fifth
  // minute), and the same keys as 15- and 30-minute data.
  FakeKData minutes, fives;
  for (uint32_t day : {20240301u, 20240304u}) {
    chart.data.Add(day, 10, 11, 9, 10.5f, 1e5f, 1e6f);
    for (int m = 0; m < 20; ++m) {
      minutes.Add(day * 10000 + uint32_t(m), 10, 10.2f, 9.9f, 10 + m * 0.01f, 5000);
      minutes.days.push_back(day);
      // Minutes 4, 9, 14 and 19 close a five-minute bar, which makes four bars a day and eight in
      // all, each with the key of its last minute.
      if (m % 5 == 4) fives.Add(day * 10000 + uint32_t(m), 10, 10.2f, 9.9f, 10 + m * 0.01f, 25000);
    }
  }
  // Drops the 60 bars from SetUp and keeps the two days just added. The hctq list is cut the same
  // way so that it stays in step with the bars.
  chart.data.bars.erase(chart.data.bars.begin(), chart.data.bars.end() - 2);
  chart.data.hctq.erase(chart.data.hctq.begin(), chart.data.hctq.end() - 2);
  minutes.ktype = 1;
  chart.stock.periods[1] = &minutes;
  FakeKData quarters = minutes;
  quarters.ktype = 3;
  // The copy has the same bars as the minutes, so one direct series serves as the expected result
  // for both sources.
  chart.stock.periods[3] = &quarters;
  std::vector<ChipCostPoint> direct;
  BuildIntradayChipCost(&minutes, &chart.data, "SHHQ600000", 13, {}, 0, direct);
  ASSERT_EQ(direct.size(), 40u);
  // A zero here would let the comparisons below pass on empty results.
  ASSERT_GT(direct[24].energy, 0.0f);
  struct Case {
    const char* name;
    int period;
    FakeKData* shown;
    size_t points;
  } cases[] = {{"1 minute: its own bars", 1, &minutes, 40}, {"5 minutes: from the 1-minute bars", 2, &fives, 8},
               {"15 minutes: its own bars", 3, &quarters, 40}, {"30 minutes: from the 15-minute bars", 4, &fives, 8},
               {"a period without a source", 13, &fives, 0}};
  for (const Case& c : cases) {
    // The kind is set anew for each case because the same five-minute object is shown as periods
    // 2, 4 and 13 in turn.
    c.shown->ktype = c.period;
    std::vector<ChipCostPoint> out;
    BuildChipCostSeries(&chart.stock, c.shown, 0, nullptr, 13, out);
    ASSERT_EQ(out.size(), c.points) << c.name;
    if (c.points == 8) {
      // Bar 4 is the first five-minute bar of the second day and ends at its minute 4, which is
      // minute bar 20 + 4 = 24.
      EXPECT_EQ(out[4].energy, direct[24].energy) << c.name << ": the point of the bar's own minute";
      EXPECT_EQ(out[4].profit, direct[24].profit) << c.name;
    } else if (c.points) {
      EXPECT_EQ(out[24].energy, direct[24].energy) << c.name;
    }
  }
}

TEST_F(ChipIndicators, LongShortDrawsDUnderABuyBar) {
  // Flat, then a rise: the first kind-1 buy comes at bar 18 or after.
  chart.data = FakeKData();
  for (int i = 0; i < 40; ++i) {
    const float c = i < 18 ? 10.0f : 10.0f + (i - 17) * 0.4f;
    chart.data.Add(20240101 + i, c - 0.1f, c + 0.1f, c - 0.2f, c, 1000, 100000);
  }
  chart.Show(0, 39);
  // A scale of 5 to 30 over 200 pixels leaves room under the bars for the letter. A low of 10.2
  // lands at y 159, 41 pixels above the pane's bottom.
  chart.graph.low = 5;
  chart.graph.high = 30;
  chart.graph.pitch = 8;
  chart.view.bodyWidth = 6;
  CLongShortIndicator t(nullptr, &chart.holder, &chart.context, 8);
  t.SetRect(0, 0, 400, 200);
  Canvas canvas(400, 200, RGB(0, 0, 0));
  t.DrawLegendBar(&canvas.dc);
  const LongShortSeries& s = t.Series();
  int buy = -1;
  for (int i = 0; i < s.Size() && buy < 0; ++i)
    if (s.signal[size_t(i)].buy) buy = i;
  // The first 18 closes are equal, so a buy before the rise would be a false mark. This also stops
  // the test when no buy is found and the index is still -1.
  ASSERT_GE(buy, 18);
  const QImage image = canvas.Image();
  const int x = chart.graph.IndexToX(buy);
  const int y = chart.graph.PriceToY(s.low[size_t(buy)]);
  // Glyphs are smoothed: count the pixels of a yellow hue.
  auto yellowish = [&](int px, int py) {
    const COLORREF c = PixelAt(image, px, py);
    return GetRValue(c) > 120 && GetGValue(c) > 120 && GetBValue(c) < 60;
  };
  int yellow = 0;
  for (int dx = -4; dx < 12; ++dx)
    for (int dy = 0; dy < 16; ++dy) yellow += yellowish(x + dx, y + dy);
  EXPECT_GT(yellow, 5) << "a yellow D below the buy bar's low";
  // Searches a box of the same width above the low, starting three pixels up so that smoothing at
  // the low itself is not counted.
  int above = 0;
  for (int dx = -4; dx < 12; ++dx)
    for (int dy = 1; dy < 16; ++dy) above += yellowish(x + dx, y - dy - 2);
  EXPECT_EQ(above, 0);
}

}  // namespace

// The engine's layout, mappings, visible range, cursor with marking,
// paging, zoom and what-if bars, on a chart of known bars: the examples of
// the layout and scrolling rules, and the flat-range and many-bars cases
// that would otherwise divide by zero or stop zooming.
#include <gtest/gtest.h>

#include <QTest>

#include "kline_fixture.h"
#include "sp_time.h"
#include "ui_qt.h"

using namespace klinetest;

namespace {

int Height(const RECT& r) { return r.bottom - r.top; }

// A key with Shift held down until the window has taken it.
void ShiftClick(QWidget* widget, Qt::Key key) {
  QTest::keyPress(widget, Qt::Key_Shift);
  QTest::keyPress(widget, key, Qt::ShiftModifier);
  // The queue is emptied before the keys are released, so a waiting key message is handled while
  // Shift is still down. Released earlier, the key could arrive as a plain arrow, which moves by
  // one bar instead of a page.
  Pump();
  QTest::keyRelease(widget, key, Qt::ShiftModifier);
  QTest::keyRelease(widget, Qt::Key_Shift);
  Pump();
}
int Width(const RECT& r) { return r.right - r.left; }

// Bars and Panes fill the data store and the profile but do not touch an open chart. Bars stored
// after Show need PrepareData, and changed panes need RebuildTechPanes followed by Layout, before
// the rectangles or ranges are read.
class KLineLayout : public KLineTest {
 protected:
  // count rising day bars from 2024-01-02 on, one a weekday.
  void Bars(int count, float start = 10.0f) {
    AddStock("SHHQ600000", 600000, "浦发银行");
    std::vector<kdata_t> bars;
    DWORD date = 20240102;
    for (int i = 0; i < count; ++i) {
      // The closes rise by 0.01 and start again after 50 bars, so bar 49 closes at 10.49 and bar
      // 50 at 10.00. The volume grows by one a bar and tells the bars apart.
      const float c = start + 0.01f * float(i % 50);
      bars.push_back(Bar("SHHQ600000", date, c - 0.05f, c + 0.2f, c - 0.2f, c, 1000.0f + float(i)));
      date = CSPTime::GetStockTimeNext(date, CKData::ktypeDay);
    }
    StoreBars(bars);
  }
  void Panes(std::initializer_list<DWORD> ids) {
    // The list is held by reference, so the changes below go straight into the profile that the
    // chart reads.
    CSPDWordArray& list = AfxGetProfile().GetGraphTechsShow("MainKline");
    list.RemoveAll();
    for (DWORD id : ids) list.Add(id);
  }
};

TEST_F(KLineLayout, BandsWithAndWithoutIndicatorPanes) {
  Bars(20);
  KLineWindow& w = Show("SHHQ600000", 800, 638);
  CKLineGraph& g = w.graph;
  // Without panes: 7/10 and 3/10 of the height less the margins.
  g.Layout(RECT{0, 0, 800, 638}, 0);
  // The height of 638 less a margin of 19 above and 19 below leaves 600, of which the price band
  // takes 420 and the volume band 180.
  EXPECT_EQ(Height(g.GetMainRect()), (7 * 600) / 10);
  EXPECT_EQ(Height(g.GetVolumeRect()), 600 - (7 * 600) / 10);
  EXPECT_TRUE(RectIsEmpty(g.GetPanesRect()));

  Panes({24});
  g.RebuildTechPanes();
  g.Layout(RECT{0, 0, 800, 638}, 0);
  // With a pane shown, the 600 pixels are halved first. The upper 300 are split 7 to 3 into 210
  // and 90, and the panes get the other 300. The price area itself is 22 pixels lower than its
  // band.
  EXPECT_EQ(Height(g.GetMainRect()), 210);
  EXPECT_EQ(Height(*g.GetPricePaneRect()), 188);
  EXPECT_EQ(Height(g.GetVolumeRect()), 90);
  EXPECT_EQ(g.GetPanesRect().top, g.GetVolumeRect().bottom);
  EXPECT_EQ(g.GetPanesRect().bottom, 638 - 19);
  EXPECT_EQ(g.GetMainRect().left, 62);
  EXPECT_EQ(g.GetMainRect().top, 19);
  const RECT side = g.GetSideBlockRect();
  EXPECT_EQ(side.left, 1);
  EXPECT_EQ(side.top, 38);
  EXPECT_EQ(Width(side), 60);
  EXPECT_EQ(Height(side), 377);
  EXPECT_EQ(g.GetBarsRect().bottom, 638);
}

// A height of 238 less the margins of 38 leaves 200, so the panes share 100. Three panes of 33 use
// 99 of them, and the remainder is not handed to any pane.
TEST_F(KLineLayout, PanesShareTheColumnAndAnEnlargedOneTakesWhatTheTitlesLeave) {
  Bars(20);
  KLineWindow& w = Show("SHHQ600000", 800, 238);
  CKLineGraph& g = w.graph;
  Panes({24, 26, 9});
  g.RebuildTechPanes();
  g.Layout(RECT{0, 0, 800, 238}, 0);
  ASSERT_EQ(Height(g.GetPanesRect()), 100);
  ASSERT_EQ(g.GetTechPanes().size(), 3u);
  int y = g.GetPanesRect().top;
  for (const TechPane& p : g.GetTechPanes()) {
    EXPECT_EQ(p.rect.top, y);
    EXPECT_EQ(Height(p.rect), 33);
    // Carrying the bottom on to the next top means that a gap or an overlap between two panes
    // fails the test.
    y = p.rect.bottom;
  }
  EXPECT_EQ(g.GetPanesRect().bottom - y, 1) << "the last pixel row stays empty";

  Panes({24, 26, 9, 13});
  g.RebuildTechPanes();
  g.Layout(RECT{0, 0, 800, 438}, 0);
  ASSERT_EQ(Height(g.GetPanesRect()), 200);
  // The argument is an indicator id, not a position; id 9 is the third pane. The new heights are
  // in place without another Layout call: the other three shrink to 20 and leave 200 - 60 = 140.
  g.ToggleEnlarge(9);
  std::vector<int> heights;
  for (const TechPane& p : g.GetTechPanes()) heights.push_back(Height(p.rect));
  EXPECT_EQ(heights, (std::vector<int>{20, 20, 140, 20}));
  g.ToggleEnlarge(9);  // the enlarged one again: equal heights
  heights.clear();
  for (const TechPane& p : g.GetTechPanes()) heights.push_back(Height(p.rect));
  EXPECT_EQ(heights, (std::vector<int>{50, 50, 50, 50}));
}

// The pitches lie just below and on the thresholds 3.5, 4.5, 7.5 and 9.5, so a comparison changed
// from "at least" to "above" shows up at once. The width does not grow evenly: it jumps from 1 to
// 3 and from 5 to 7.
TEST_F(KLineLayout, BodyWidthsByPitch) {
  struct Case {
    float pitch;
    int width;
  };
  const Case cases[] = {{3.4f, 1}, {3.5f, 3}, {4.49f, 3}, {4.5f, 4}, {7.49f, 4},
                        {7.5f, 5}, {9.49f, 5}, {9.5f, 7}, {1.0f, 1}, {20.0f, 17}};
  for (const Case& c : cases) EXPECT_EQ(BodyWidthOf(c.pitch), c.width) << c.pitch;
}

TEST_F(KLineLayout, SetRangeFitsThePitchAndKeepsItForAnEmptyRange) {
  Bars(20);
  KLineWindow& w = Show("SHHQ600000", 466, 400);
  CKLineGraph& g = w.graph;
  ASSERT_EQ(Width(*g.GetPricePaneRect()), 400);
  // The window of 466 has a price area of 400, so bars 0 to 9 get 40 pixels apiece.
  g.SetRange(0, 9, -1);
  EXPECT_FLOAT_EQ(g.GetBarPitch(), 40.0f);
  EXPECT_EQ(g.GetViewState().bodyWidth, BodyWidthOf(40));
  // A last bar before the first means a count of 0. The pitch of 40 is kept, because dividing the
  // width by that count has no result.
  g.SetRange(10, 9, -1);
  EXPECT_FLOAT_EQ(g.GetBarPitch(), 40.0f);
  // More bars than pixels: the pitch is the fraction, not 0, and zooming in
  // brings the bars back.
  g.SetRange(0, 799, -1);
  EXPECT_FLOAT_EQ(g.GetBarPitch(), 0.5f);
  g.ZoomIn(0);
  EXPECT_FLOAT_EQ(g.GetBarPitch(), 0.75f);
}

// XToIndex goes to the nearest slot edge, not to the slot under the pixel: 139 / 40 is 3.475 and
// gives 3, while 141 / 40 is 3.525 and gives 4, although both pixels lie in slot 3.
TEST_F(KLineLayout, MappingsBetweenBarsPricesAndPixels) {
  Bars(20);
  KLineWindow& w = Show("SHHQ600000", 466, 400);
  CKLineGraph& g = w.graph;
  g.SetRange(0, 9, -1);
  ASSERT_TRUE(g.FixVisibleRange());
  const RECT price = *g.GetPricePaneRect();
  EXPECT_EQ(g.IndexToX(0), price.left);
  EXPECT_EQ(g.IndexToX(3), price.left + 120);
  EXPECT_EQ(g.XToIndex(price.left + 120), 3);
  EXPECT_EQ(g.XToIndex(price.left + 139), 3);
  EXPECT_EQ(g.XToIndex(price.left + 141), 4);
  double min = 0, max = 0;
  ASSERT_TRUE(g.GetMainRange(0, 9, &min, &max));
  EXPECT_EQ(g.PriceToY(max), price.top);
  EXPECT_EQ(g.PriceToY(min), price.bottom);
  EXPECT_NEAR(g.YToPrice(price.top), max, 1e-6);
  EXPECT_NEAR(g.YToPrice(price.bottom), min, 1e-6);
  EXPECT_FLOAT_EQ(g.GetViewState().priceMin, float(min));
  EXPECT_FLOAT_EQ(g.GetViewState().priceMax, float(max));

  RECT slot;
  int left = 0, right = 0, centre = 0;
  ASSERT_TRUE(g.GetBarRect(3, &slot, &left, &right, &centre));
  EXPECT_EQ(slot.left, price.left + 120);
  EXPECT_EQ(slot.right, price.left + 160);
  EXPECT_EQ(right - left, BodyWidthOf(40));
  EXPECT_EQ(centre, left + BodyWidthOf(40) / 2);
  // Bar 10 exists in the data, which has 20 bars, but lies just past the visible range, so it has
  // no rectangle.
  EXPECT_FALSE(g.GetBarRect(10, &slot, nullptr, nullptr, nullptr));
  EXPECT_FALSE(g.GetBarRect(-1, &slot, nullptr, nullptr, nullptr));
  EXPECT_EQ(g.BarAtPoint(price.left + 125, price.top + 10), 3);
  EXPECT_EQ(g.BarAtPoint(price.left, price.top + 10), 0);
  // Inside the bar column, points beside the slots are pulled to the first or last visible bar. An
  // x of 10 is in the block left of the column and gives -1 instead.
  EXPECT_EQ(g.BarAtPoint(price.left - 1, price.top + 10), 0) << "left of the first slot";
  EXPECT_EQ(g.BarAtPoint(price.right + 1, price.top + 10), 9) << "right of the last slot";
  EXPECT_EQ(g.BarAtPoint(10, price.top + 10), -1) << "outside the bar column";

  // PaneAtPoint also records the band under the point as the current indicator: 12 for the volume
  // band and -1 for the price area.
  g.PaneAtPoint(price.left + 5, g.GetVolumeRect().top + 5);
  EXPECT_EQ(g.GetCurTech(), 12);
  g.PaneAtPoint(price.left + 5, price.top + 5);
  EXPECT_EQ(g.GetCurTech(), -1);
}

// With open, high, low and close at 5 the range has no height, and scaling by it would divide by
// zero. So a price maps to the middle row whatever its value, and a row maps back to 5.
TEST_F(KLineLayout, AFlatRangeMapsToTheMiddleAndAnEmptyPriceAreaToTheMinimum) {
  AddStock("SHHQ600000", 600000);
  std::vector<kdata_t> bars;
  for (DWORD d : {20240102u, 20240103u, 20240104u}) bars.push_back(Bar("SHHQ600000", d, 5, 5, 5, 5, 0));
  StoreBars(bars);
  KLineWindow& w = Show("SHHQ600000", 466, 400);
  CKLineGraph& g = w.graph;
  ASSERT_TRUE(g.FixVisibleRange());
  const RECT price = *g.GetPricePaneRect();
  EXPECT_EQ(g.PriceToY(5.0), (price.top + price.bottom) / 2);
  EXPECT_EQ(g.PriceToY(7.0), (price.top + price.bottom) / 2);
  EXPECT_DOUBLE_EQ(g.YToPrice(price.top), 5.0);
  // A chart too low for a price area.
  g.Layout(RECT{0, 0, 466, 60}, 0);
  ASSERT_LE(Height(*g.GetPricePaneRect()), 0);
  EXPECT_DOUBLE_EQ(g.YToPrice(30), 5.0);
  // And the paint of a suspended stock draws its frame and no bodies.
  g.Layout(RECT{0, 0, 466, 400}, 0);
  // The point is that painting a range without height runs to its end; what the picture shows is
  // not compared.
  const QImage picture = PaintChart(g, RECT{0, 0, 466, 400});
  EXPECT_FALSE(picture.isNull());
}

TEST_F(KLineLayout, FixVisibleRangeFitsThePitchAndKeepsTheCursorWhileZooming) {
  Bars(10);
  KLineWindow& w = Show("SHHQ600000", 166, 400);  // a price area of 100 pixels
  CKLineGraph& g = w.graph;
  ASSERT_EQ(Width(*g.GetPricePaneRect()), 100);
  ASSERT_FLOAT_EQ(g.GetBarPitch(), 6.0f);
  ASSERT_TRUE(g.FixVisibleRange());
  // 100 pixels at a pitch of 6 have room for 16 bars, more than the data holds, so the range stops
  // at the last real bar.
  EXPECT_EQ(g.GetFirstBar(), 0);
  EXPECT_EQ(g.GetLastBar(), 9) << "16 bars fit; the data has 10";
  EXPECT_EQ(g.GetViewState().last, 9);

  Bars(120);
  // The stock now has more bars, and the chart must load them before the range is worked out. A
  // range of -1 asks for a fresh one: 16 bars ending at 119 start at 104.
  g.PrepareData(1, 0);
  g.SetRange(-1, -1, -1);
  ASSERT_TRUE(g.FixVisibleRange());
  EXPECT_EQ(g.GetLastBar(), 119) << "the first range ends at the last bar";
  EXPECT_EQ(g.GetFirstBar(), 104);

  g.Layout(RECT{0, 0, 466, 400}, 0);  // 400 pixels: 40 bars of 10
  g.SetRange(60, 99, 90);
  ASSERT_FLOAT_EQ(g.GetBarPitch(), 10.0f);
  g.Layout(RECT{0, 0, 266, 400}, 0);  // 200 pixels at the same pitch: 20 bars
  ASSERT_TRUE(g.FixVisibleRange());
  // The cursor keeps its relative place as the range shrinks from 40 bars to 20: it had 30 bars to
  // its left and 9 to its right, and now has 14 and 5.
  EXPECT_EQ(g.GetLastBar(), 95);
  EXPECT_EQ(g.GetFirstBar(), 76);
  EXPECT_EQ(g.GetCursor(), 90);
}

// Zooming in multiplies the pitch by 1.5 and zooming out by 0.66. A step from 45 is refused at the
// upper end. At the lower end 1000 bars in 80% of 800 pixels give 0.64; a pitch already below
// that, such as 0.09, is left as it is and not raised.
TEST_F(KLineLayout, ZoomStepsAndTheirLimits) {
  Bars(1000);
  KLineWindow& w = Show("SHHQ600000", 862, 400);
  CKLineGraph& g = w.graph;
  ASSERT_EQ(Width(g.GetBarsRect()), 800);
  EXPECT_FLOAT_EQ(g.ZoomStep(30, TRUE), 45);
  EXPECT_FLOAT_EQ(g.ZoomStep(45, TRUE), 45);
  EXPECT_FLOAT_EQ(g.ZoomStep(0.09f, FALSE), 0.09f);
  EXPECT_FLOAT_EQ(g.ZoomStep(10, FALSE), 6.6f);
  float pitch = 6;
  for (int i = 0; i < 20; ++i) pitch = g.ZoomStep(pitch, FALSE);
  EXPECT_FLOAT_EQ(pitch, 0.64f) << "all bars in 80% of the width";
  for (int i = 0; i < 20; ++i) g.ZoomOut(0);
  EXPECT_FLOAT_EQ(g.GetBarPitch(), 0.64f);
  EXPECT_FLOAT_EQ(g.GetViewState().pitch, 0.64f);
}

TEST_F(KLineLayout, CursorPagingAndMarking) {
  Bars(100);
  KLineWindow& w = Show("SHHQ600000", 266, 400);  // 200 pixels
  CKLineGraph& g = w.graph;
  g.SetRange(80, 99, -1);  // 20 bars of 10
  ASSERT_TRUE(g.FixVisibleRange());
  g.CursorHome(0);
  g.CursorEnd(0);
  EXPECT_EQ(g.GetCursor(), -1) << "Home and End need a cursor";
  g.MoveCursorBy(-1, 0, 0);
  // Without a cursor, a step to the left enters at the right end of the range and a step to the
  // right at the left end.
  EXPECT_EQ(g.GetCursor(), 99) << "the last visible bar";
  g.SetCursor(-1);
  g.MoveCursorBy(1, 0, 0);
  EXPECT_EQ(g.GetCursor(), 80) << "the first visible bar";
  EXPECT_EQ(g.GetViewState().cursor, 80);

  g.MoveCursorTo(95, 0, 0);
  g.PageLeft(0);
  EXPECT_EQ(g.GetCursor(), 81) << "14 bars left with 20 visible";
  g.PageLeft(0);
  // 81 - 14 = 67 is left of the first visible bar 80, so the range moves until the cursor is its
  // first bar and still shows 20 bars.
  EXPECT_EQ(g.GetCursor(), 67);
  EXPECT_EQ(g.GetFirstBar(), 67) << "the range followed, keeping its length";
  EXPECT_EQ(g.GetLastBar(), 86);
  g.PageRight(0);
  EXPECT_EQ(g.GetCursor(), 81);

  // 5 visible bars page by one.
  g.SetRange(10, 14, 12);
  g.PageLeft(0);
  EXPECT_EQ(g.GetCursor(), 11);

  g.SetRange(80, 99, -1);
  g.MoveCursorTo(5, 0, 0);
  EXPECT_EQ(g.GetFirstBar(), 5);
  EXPECT_EQ(g.GetLastBar(), 24);
  // A second argument other than 0 marks the bars from the old cursor to the new one, both
  // included. The plain move that follows clears the marks.
  g.MoveCursorTo(9, 1, 0);
  std::vector<DWORD> marked(g.GetSelBars().begin(), g.GetSelBars().end());
  EXPECT_EQ(marked, (std::vector<DWORD>{5, 6, 7, 8, 9}));
  g.MoveCursorTo(10, 0, 0);
  EXPECT_TRUE(g.GetSelBars().IsEmpty());

  g.MoveCursorTo(0, 0, 0);
  g.CursorLeft(0);
  EXPECT_EQ(g.GetCursor(), 0);
  g.MoveCursorTo(99, 0, 0);
  g.CursorRight(0);
  EXPECT_EQ(g.GetCursor(), 99) << "no what-if bar without the flag";
  // The range stood at 80 to 99 after the cursor went to the last bar, so 30 bars back start at
  // 50.
  g.ScrollBy(-30);
  EXPECT_EQ(g.GetFirstBar(), 50);
  g.ScrollBy(0);
  EXPECT_EQ(g.GetFirstBar(), 50);
}

TEST_F(KLineLayout, WhatIfBarsFollowTheLastCloseAndTheZoomKeysEditThem) {
  Bars(30);
  KLineWindow& w = Show("SHHQ600000", 466, 400, KLineWindow::Keys::kEmbedded);
  CKLineGraph& g = w.graph;
  ASSERT_TRUE(g.FixVisibleRange());
  CKData& k = g.GetStock()->GetKData(CKData::ktypeDay);
  // A copy is taken, because the list grows below and the bar's old values are still needed for
  // the comparisons.
  const kdata_t last = k.ElementAt(29);
  g.MoveCursorTo(29, 0, 0);
  // The argument 1 lets the cursor step past the last bar, and a what-if bar is then appended to
  // the stock's own day list.
  g.CursorRight(1);
  ASSERT_EQ(k.GetSize(), 31);
  EXPECT_EQ(g.GetCursor(), 30);
  EXPECT_EQ(g.GetSimBaseDate(), int(last.m_date));
  const kdata_t sim = k.ElementAt(30);
  EXPECT_EQ(sim.m_date, CSPTime::GetStockTimeNext(last.m_date, CKData::ktypeDay));
  for (float p : {sim.m_fOpen, sim.m_fHigh, sim.m_fLow, sim.m_fClose}) EXPECT_FLOAT_EQ(p, last.m_fClose);
  EXPECT_FLOAT_EQ(sim.m_fVolume, last.m_fVolume);

  g.ZoomIn(0);
  // The last close is 10.29, so the step is 10.29 * 0.002, about 0.0206; the floor of 0.001
  // matters just for prices below 0.5.
  const float step = std::max(last.m_fClose * 0.002f, 0.001f);
  EXPECT_FLOAT_EQ(k.ElementAt(30).m_fClose, last.m_fClose + step);
  EXPECT_FLOAT_EQ(k.ElementAt(30).m_fLow, last.m_fClose + step);
  EXPECT_FLOAT_EQ(g.GetBarPitch(), 6.0f) << "no zoom on a what-if bar";
  g.ZoomIn(1);
  // A tenth of the volume of 1029 is far below the floor of 100000, so the floor is the step and
  // the volume becomes 101029. Two steps down then take off 100000 once, and the second is
  // refused.
  const float volume = last.m_fVolume + std::max(last.m_fVolume * 0.1f, 100000.0f);
  EXPECT_FLOAT_EQ(k.ElementAt(30).m_fVolume, volume);
  EXPECT_FLOAT_EQ(k.ElementAt(30).m_fAmount, volume * (k.ElementAt(30).m_fClose + k.ElementAt(30).m_fOpen) * 0.5f);
  g.ZoomOut(1);
  g.ZoomOut(1);  // not below the step: the volume stays
  EXPECT_FLOAT_EQ(k.ElementAt(30).m_fVolume, last.m_fVolume);
  // Shift+Right from the embeddable chart's keys appends another.
  w.SetFocus();
  ShiftClick(wp::ui::WidgetOf(w.m_hWnd), Qt::Key_Right);
  EXPECT_EQ(k.GetSize(), 32);
  EXPECT_EQ(g.GetCursor(), 31);
}

// The price step is at least 0.001, twice the low of 0.0005. Taking it off would give a negative
// price, so the bar is left unchanged.
TEST_F(KLineLayout, APriceStepLargerThanTheLowLeavesTheWhatIfBar) {
  AddStock("SHHQ600000", 600000);
  StoreBars({Bar("SHHQ600000", 20240102, 0.0005f, 0.0005f, 0.0005f, 0.0005f)});
  KLineWindow& w = Show("SHHQ600000", 466, 400);
  CKLineGraph& g = w.graph;
  ASSERT_TRUE(g.FixVisibleRange());
  g.MoveCursorTo(0, 0, 0);
  g.CursorRight(1);
  CKData& k = g.GetStock()->GetKData(CKData::ktypeDay);
  ASSERT_EQ(k.GetSize(), 2);
  g.ZoomOut(0);
  EXPECT_FLOAT_EQ(k.ElementAt(1).m_fLow, 0.0005f);
}

TEST_F(KLineLayout, TheViewsKeysPageWithShiftAndZoomWithThePadKeys) {
  Bars(100);
  KLineWindow& w = Show("SHHQ600000", 266, 400);
  CKLineGraph& g = w.graph;
  g.SetRange(80, 99, 95);
  ASSERT_TRUE(g.FixVisibleRange());
  w.SetFocus();
  QWidget* widget = wp::ui::WidgetOf(w.m_hWnd);
  ShiftClick(widget, Qt::Key_Left);
  // The cursor goes from 95 to 81, a page of 14, where a plain arrow moves it by one. Home and End
  // further down go to the ends of the visible range, not of the data.
  EXPECT_EQ(g.GetCursor(), 81);
  QTest::keyClick(widget, Qt::Key_Right);
  Pump();
  EXPECT_EQ(g.GetCursor(), 82);
  QTest::keyClick(widget, Qt::Key_End);
  Pump();
  EXPECT_EQ(g.GetCursor(), g.GetLastBar());
  QTest::keyClick(widget, Qt::Key_Home);
  Pump();
  EXPECT_EQ(g.GetCursor(), g.GetFirstBar());
  const float pitch = g.GetBarPitch();
  // The cursor stands on a real bar here, so the key changes the pitch; on a what-if bar it would
  // change the price.
  QTest::keyClick(widget, Qt::Key_Plus, Qt::KeypadModifier);
  Pump();
  EXPECT_FLOAT_EQ(g.GetBarPitch(), pitch * 1.5f);
  QTest::keyClick(widget, Qt::Key_Down);
  Pump();
  EXPECT_LT(g.GetBarPitch(), pitch * 1.5f);
}

}  // namespace

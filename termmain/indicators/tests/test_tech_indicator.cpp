// The base of the system's own indicators: the pane's rectangles, the
// title-bar buttons and their codes, the kept range that follows the
// chart's visible bars, the pane it draws, and the chart's map of them.
#include "tech_indicator.h"

#include <gtest/gtest.h>

#include <QImage>

#include "dc.h"
#include "profile.h"
#include "ui_qt.h"

namespace {

// An indicator whose range is the visible range's bounds, counting how
// often it was computed.
class RangeIndicator : public CTechIndicator {
 public:
  using CTechIndicator::CTechIndicator;
  int computed = 0;
  // Reports failure while no bar is visible, which GetRange passes on. Otherwise the range equals
  // the bar numbers, so a moved view shows at once in min and max, and the counter tells a kept
  // range from one computed again.
  BOOL CalcRange() override {
    ++computed;
    if (!context_ || !context_->view || context_->view->first < 0) return 0;
    min_ = float(context_->view->first);
    max_ = float(context_->view->last);
    return 1;
  }
};

// The context points at the view beside it, so a test moves the visible bars by writing to view. A
// copy would still point at the view of the original.
struct Chart {
  ChartViewState view;
  DrawContext context;
  Chart() { context.view = &view; }
};

// The title strip takes 21 pixels (100 + 21 = 121) and the axis lies 102 pixels wide to the left
// of the pane (200 - 102 = 98). A pane 20 pixels high has no room below the strip, so both
// rectangles are empty.
TEST(TechIndicator, ThePaneSplitsIntoTitleBodyAndAxis) {
  Chart chart;
  CTechIndicator t(nullptr, nullptr, &chart.context, 71, FALSE);
  t.SetRect(200, 100, 600, 300);
  EXPECT_TRUE(RectEquals(t.GetPaneRect(), RECT{200, 100, 600, 300}));
  EXPECT_TRUE(RectEquals(t.GetBodyRect(), RECT{200, 121, 600, 300}));
  EXPECT_TRUE(RectEquals(t.GetAxisRect(), RECT{98, 121, 200, 300}));
  t.SetRect(200, 100, 600, 120);  // too low for a body
  EXPECT_TRUE(RectIsEmpty(t.GetBodyRect()));
  EXPECT_TRUE(RectIsEmpty(t.GetAxisRect()));
}

TEST(TechIndicator, TitleButtonsAnswerTheirCodesAndCompactOnlyTheSelectBox) {
  Chart chart;
  CTechIndicator t(nullptr, nullptr, &chart.context, 71, FALSE);
  // The codes run from the right edge: the select box covers 400 to 500 and answers 3, and the
  // buttons to its left answer 2, 1 and 0. The compact pane answers -1 where button 2 would be.
  t.SetRect(0, 100, 500, 300);
  // The select box is 100 wide before it is first drawn.
  EXPECT_EQ(t.HitTest(401, 101), 3);
  EXPECT_EQ(t.HitTest(381, 102), 2);
  EXPECT_EQ(t.HitTest(362, 102), 1);
  EXPECT_EQ(t.HitTest(343, 102), 0);
  EXPECT_EQ(t.HitTest(100, 150), -1);
  CTechIndicator compact(nullptr, nullptr, &chart.context, 7, TRUE);
  compact.SetRect(0, 100, 500, 300);
  EXPECT_EQ(compact.HitTest(401, 101), 3);
  EXPECT_EQ(compact.HitTest(381, 102), -1);
}

TEST(TechIndicator, TheRangeIsComputedAgainWhenTheVisibleBarsMove) {
  Chart chart;
  RangeIndicator t(nullptr, nullptr, &chart.context, 72, FALSE);
  float min = 0, max = 0;
  EXPECT_FALSE(t.GetRange(0, &min, &max)) << "nothing visible";
  chart.view.first = 10;
  chart.view.last = 40;
  ASSERT_TRUE(t.GetRange(0, &min, &max));
  EXPECT_EQ(min, 10);
  EXPECT_EQ(max, 40);
  // The count is taken after the first computation. The same bars must leave it alone, the moved
  // first bar adds one, and the new stock must add at least one more, hence the computed + 1
  // below.
  const int computed = t.computed;
  ASSERT_TRUE(t.GetRange(0, &min, &max));
  EXPECT_EQ(t.computed, computed) << "kept while the bars stay";
  chart.view.first = 20;
  ASSERT_TRUE(t.GetRange(0, &min, &max));
  EXPECT_EQ(min, 20);
  t.OnStockChanged();
  ASSERT_TRUE(t.GetRange(0, &min, &max));
  EXPECT_GT(t.computed, computed + 1) << "a new stock forgets the range";
  // The body runs from 21 to 121, so the values 20 to 40 share 100 pixels, 5 to a unit. The larger
  // value is at the top, and row 71 in the middle reads 30.
  t.SetRect(0, 0, 100, 121);
  EXPECT_EQ(t.ValueToY(20), 121);
  EXPECT_EQ(t.ValueToY(40), 21);
  EXPECT_FLOAT_EQ(t.YToValue(71), 30);
}

TEST(TechIndicator, ThePaneIsDrawnWithItsTitleStripAndButtons) {
  AfxGetProfile().SetDefaults();
  Chart chart;
  RangeIndicator t(nullptr, nullptr, &chart.context, 72, FALSE);
  chart.view.first = 0;
  chart.view.last = 9;
  // The left edge at 110 leaves room in the bitmap for the axis, which reaches 102 pixels to the
  // left of the pane.
  t.SetRect(110, 10, 400, 200);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&dc, 420, 220);
  CGdiObject* old = dc.SelectObject(&bitmap);
  t.DrawLegendBar(&dc);
  // The bitmap is taken out of the device context before its pixels are read.
  dc.SelectObject(old);
  const QImage img = wp::ui::ImageOfBitmap(bitmap);
  // Turns a pixel into a COLORREF so that it compares directly with the profile's colours.
  auto at = [&](int x, int y) {
    const QColor c = img.pixelColor(x, y);
    return RGB(c.red(), c.green(), c.blue());
  };
  const CStProfile& p = AfxGetProfile();
  EXPECT_EQ(at(120, 15), p.GetColor(40)) << "the title strip";
  EXPECT_EQ(at(120, 100), p.GetColor(15)) << "the body";
  EXPECT_EQ(at(110, 100), p.GetColor(16)) << "the pane's left edge";
  EXPECT_EQ(t.HitTest(399, 11), 3);
  // Drawn, the select box is as wide as its text.
  EXPECT_EQ(t.HitTest(400 - 101, 11), -1);
}

TEST(TechIndicatorMap, MakesAnObjectPerClassIdAndFindsByIdAfterwards) {
  Chart chart;
  CTechIndicatorMap map(nullptr, nullptr, &chart.context);
  map.CreateAll();
  for (int id : {7, 8, 57, 58, 59, 60, 61, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80}) {
    ASSERT_NE(map.Find(id), nullptr) << id;
    EXPECT_EQ(map.Find(id)->GetId(), id);
  }
  // These ids lie among the known ones but get no object, so a caller of Find has to expect null.
  for (int id : {62, 66, 67, 68, 69, 81, 82, 83, 84, 85}) EXPECT_EQ(map.Find(id), nullptr) << id;
  map.CreateAll();
  EXPECT_EQ(map.GetCount(), 17) << "made again, not twice";
  // The map takes ownership of an object made outside CreateAll, here under an id it already
  // knows.
  map.Insert(71, std::make_unique<RangeIndicator>(nullptr, nullptr, &chart.context, 71, FALSE));
  ASSERT_NE(map.Find(71), nullptr);
  EXPECT_EQ(map.Find(71)->GetId(), 71);
  map.DeleteAll();
  EXPECT_EQ(map.Find(71), nullptr);
}

}  // namespace

// The chart drawing helpers on a memory context: dashes, grid rows, scale
// labels and their placement, clipped texts, framed texts and the arrow.
#include "chart_draw.h"

#include <gtest/gtest.h>

#include <QImage>

#include <set>
#include <vector>

#include "app_fonts.h"
#include "canvas.h"
#include "ui_qt.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kInk = RGB(200, 0, 0);


bool Inked(const QImage& img, int x, int y) { return img.pixelColor(x, y) != QColor(255, 255, 255); }

// Rows that hold any ink between the columns.
std::set<int> InkedRows(const QImage& img, int x0, int x1) {
  std::set<int> rows;
  for (int y = 0; y < img.height(); ++y)
    for (int x = x0; x < x1; ++x)
      if (Inked(img, x, y)) {
        rows.insert(y);
        break;
      }
  return rows;
}

TEST(ChartDraw, StepLinesAreThreePixelDashesWithThreePixelGaps) {
  Canvas c(40, 10);
  DrawStepLine(&c.dc, 1, kInk, 0, 5, 30, 5);
  const QImage img = c.Image();
  for (int x = 0; x < 30; ++x) EXPECT_EQ(Inked(img, x, 5), x % 6 < 3) << x;
  EXPECT_FALSE(Inked(img, 31, 5));
  Canvas v(10, 40);
  DrawStepLine(&v.dc, 1, kInk, 5, 0, 5, 12);
  const QImage vi = v.Image();
  for (int y = 0; y < 12; ++y) EXPECT_EQ(Inked(vi, 5, y), y % 6 < 3) << y;
}

TEST(ChartDraw, GridRowsStartAtTheTopAndLeaveTheBottom) {
  Canvas c(40, 120);
  DrawHGridLines(&c.dc, 1, kInk, 4, 0, 10, 30, 110);
  EXPECT_EQ(InkedRows(c.Image(), 0, 30), (std::set<int>{10, 35, 60, 85}));
  Canvas none(40, 40);
  DrawHGridLines(&none.dc, 1, kInk, 4, 0, 10, 30, 10);
  DrawHGridLines(&none.dc, 1, kInk, 0, 0, 10, 30, 30);
  EXPECT_TRUE(InkedRows(none.Image(), 0, 40).empty());
}

TEST(ChartDraw, ScaleLabelsEndLeftOfTheirColumnAboveTheirLines) {
  Canvas c(200, 140);
  CFont* font = SelectSimSunFont(&c.dc, 12);
  // Labels of 0, 50, 100 over (20, 120): the middle one only, with neither end.
  DrawScaleLabels(&c.dc, kInk, 2, 100, 20, 0, 120, 0, 100, FALSE, FALSE, 2, 0);
  c.dc.SelectObject(font);
  QImage img = c.Image();
  const std::set<int> rows = InkedRows(img, 0, 200);
  ASSERT_FALSE(rows.empty());
  // The text's top is 7 pixels above its line at 70 and it is one line high.
  EXPECT_GE(*rows.begin(), 63);
  EXPECT_LT(*rows.rbegin(), 63 + 14);
  int right = -1;
  for (int x = 0; x < 200; ++x)
    for (int y : rows)
      if (Inked(img, x, y)) right = std::max(right, x);
  EXPECT_LT(right, 99);   // ends at x - 1 at the most
  EXPECT_GE(right, 94);   // and not far before it
  // Both ends asked for: three labels, the max at the top line.
  Canvas all(200, 140);
  font = SelectSimSunFont(&all.dc, 12);
  DrawScaleLabels(&all.dc, kInk, 2, 100, 20, 0, 120, 0, 100, TRUE, TRUE, 2, 0);
  all.dc.SelectObject(font);
  const std::set<int> allRows = InkedRows(all.Image(), 0, 200);
  EXPECT_LT(*allRows.begin(), 20);
  EXPECT_GT(*allRows.rbegin(), 113);
}

// In a pane lower than its labels need the labels never overlap: every
// drawn one is a band of ink as tall as a lone label's, apart from the
// next, and the bottom one stays; with room enough all of them show.
TEST(ChartDraw, ScaleLabelsOfALowPaneLeaveOutWhatWouldOverlap) {
  auto runsOf = [](int count, int top, int bottom) {
    Canvas c(200, 140);
    CFont* font = SelectSimSunFont(&c.dc, 12);
    DrawScaleLabels(&c.dc, kInk, count, 100, top, 0, bottom, 0, 100, TRUE, FALSE, 2, 0);
    c.dc.SelectObject(font);
    // Runs of inked rows.
    std::vector<std::pair<int, int>> runs;
    for (int y : InkedRows(c.Image(), 0, 200))
      if (runs.empty() || y != runs.back().second + 1)
        runs.push_back({y, y});
      else
        runs.back().second = y;
    return runs;
  };
  const auto lone = runsOf(1, 20, 100);
  ASSERT_EQ(lone.size(), 1u);
  const int ink = lone[0].second - lone[0].first + 1;
  const struct {
    int count, top, bottom;
    bool all;
  } cases[] = {{5, 20, 40, false}, {4, 20, 32, false}, {3, 20, 110, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.bottom - k.top);
    const auto runs = runsOf(k.count, k.top, k.bottom);
    ASSERT_FALSE(runs.empty());
    for (const auto& [from, to] : runs) EXPECT_EQ(to - from + 1, ink) << "one label's ink at " << from;
    EXPECT_EQ(runs.back().second, lone[0].second - 100 + k.bottom) << "the lowest value is drawn where it belongs";
    if (k.all) EXPECT_EQ(int(runs.size()), k.count) << "room for all of them";
  }
}

TEST(ChartDraw, TextHelpersRestoreTheContextAndClipByWidth) {
  Canvas c(200, 40);
  c.dc.SetTextColor(RGB(1, 2, 3));
  c.dc.SetBkMode(OPAQUE);
  c.dc.SetTextAlign(TA_BASELINE);
  CFont* before = c.dc.GetCurrentFont();
  const int width = DrawTextMeasure(&c.dc, 10, 10, "MACD", TA_LEFT | TA_TOP, 14, 0, kInk);
  EXPECT_GT(width, 10);
  EXPECT_EQ(c.dc.GetTextColor(), RGB(1, 2, 3));
  EXPECT_EQ(c.dc.GetBkMode(), OPAQUE);
  EXPECT_EQ(c.dc.GetTextAlign(), UINT(TA_BASELINE));
  EXPECT_EQ(c.dc.GetCurrentFont(), before);

  Canvas clip(200, 40);
  const int w = clip.dc.GetTextExtent("VOL", -1).cx;
  EXPECT_EQ(DrawTextClipped(&clip.dc, 10, 10, "VOL", kInk, 10 + w - 1), w);
  EXPECT_TRUE(InkedRows(clip.Image(), 0, 200).empty()) << "one pixel short of room: not drawn";
  EXPECT_EQ(DrawTextClipped(&clip.dc, 10, 10, "VOL", kInk, 10 + w), w);
  EXPECT_FALSE(InkedRows(clip.Image(), 0, 200).empty());
}

TEST(ChartDraw, FramedTextsAreClippedToTheirClip) {
  RECT r{0, 0, 50, 50};
  EXPECT_FALSE(IntersectRectInPlace(&r, nullptr));
  const RECT clip{10, -5, 40, 30};
  EXPECT_TRUE(IntersectRectInPlace(&r, &clip));
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 40);
  EXPECT_EQ(r.bottom, 30);

  Canvas c(100, 60);
  const RECT pane{0, 0, 60, 60};
  DrawFramedText(&c.dc, 40, 10, 90, 30, "1.00", RGB(0, 0, 200), kInk, 0, &pane);
  const QImage img = c.Image();
  // The edges on a row above the text, which is wider than the clipped box
  // and runs over them in the middle rows.
  EXPECT_EQ(img.pixelColor(40, 12), QColor(0, 0, 200));  // the left edge
  EXPECT_EQ(img.pixelColor(59, 12), QColor(0, 0, 200));  // the right edge moved to the clip
  EXPECT_FALSE(Inked(img, 70, 20));
}

TEST(ChartDraw, ArrowHeadsPointAtTheirHead) {
  POINT p1, p2;
  ArrowHeadPoints(100, 50, 60, 50, &p1, &p2);  // head right of the tail
  EXPECT_LT(p1.x, 100);
  EXPECT_LT(p2.x, 100);
  EXPECT_NE(p1.y, p2.y);
  ArrowHeadPoints(60, 50, 100, 50, &p1, &p2);  // head left of the tail
  EXPECT_GT(p1.x, 60);
  EXPECT_GT(p2.x, 60);
  Canvas c(120, 100);
  CPen pen(PS_SOLID, 1, kInk);
  CPen* old = c.dc.SelectObject(&pen);
  DrawArrow(&c.dc, 100, 50, 60, 50);
  c.dc.SelectObject(old);
  const QImage img = c.Image();
  EXPECT_TRUE(Inked(img, 80, 50));
  EXPECT_TRUE(Inked(img, 97, 48) || Inked(img, 97, 52));
}

}  // namespace

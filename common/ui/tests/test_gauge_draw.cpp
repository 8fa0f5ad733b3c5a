/*
 * Draws pie charts, arrows and a label box on small canvases and checks the result by single
 * pixels. Each test passes its own canvas's dc to the drawing calls and takes the image
 * afterwards, because the checks read that image. An untouched canvas is white, so a white pixel
 * shows that nothing was painted there. Pie samples are addressed by angle and radius around the
 * centre.
 */
#include "gauge_draw.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

#include "canvas.h"
#include "ui_qt.h"

namespace {


QColor Q(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

const COLORREF kColours[] = {RGB(255, 0, 0), RGB(0, 160, 0), RGB(0, 0, 255), RGB(200, 200, 0), RGB(0, 200, 200)};
const COLORREF kOutline = RGB(1, 1, 1);
const COLORREF kCentre = RGB(250, 240, 230);

// Angles run counterclockwise from the right, so the sine is subtracted because image y grows
// downwards. Around (100, 100), radius 60 at 60 degrees is pixel (130, 48).
QColor AtAngle(const QImage& img, int cx, int cy, int radius, double degrees) {
  const double a = degrees * 3.14159265358979323846 / 180.0;
  return img.pixelColor(int(std::lround(cx + radius * std::cos(a))), int(std::lround(cy - radius * std::sin(a))));
}

TEST(PieChart, LinearSlicesRunFromTheBottomToTheTop) {
  Canvas c(200, 200);
  DrawPieChart(&c.dc, 100, 100, 80, 40, kColours, 3, kOutline, kOutline, kCentre, FALSE);
  QImage img = c.Image();
  // Slice k spans 60 degrees from straight down, counterclockwise.
  EXPECT_EQ(AtAngle(img, 100, 100, 60, -60), Q(kColours[0]));
  // Radius 60 lies between the radii 40 and 80, and 0 degrees is the middle of slice 1, which runs
  // from -30 to 30, so edge pixels cannot disturb the check.
  EXPECT_EQ(AtAngle(img, 100, 100, 60, 0), Q(kColours[1]));
  EXPECT_EQ(AtAngle(img, 100, 100, 60, 60), Q(kColours[2]));
  EXPECT_EQ(AtAngle(img, 100, 100, 20, 0), Q(kCentre));                // the centre painted back
  EXPECT_EQ(AtAngle(img, 100, 100, 60, 180), QColor(255, 255, 255));  // the left half stays
}

TEST(PieChart, NoSlicesDrawOnlyTheOutline) {
  Canvas c(200, 200);
  DrawPieChart(&c.dc, 100, 100, 80, 40, kColours, 0, kOutline, kOutline, kCentre, FALSE);
  QImage img = c.Image();
  EXPECT_EQ(AtAngle(img, 100, 100, 60, 0), QColor(255, 255, 255));
  EXPECT_EQ(img.pixelColor(100, 100), Q(kOutline));  // the vertical line
}

TEST(PieChart, LogarithmicOddCountReachesPastTheVertical) {
  Canvas c(200, 200);
  DrawPieChart(&c.dc, 100, 100, 80, 40, kColours, 5, kOutline, kOutline, kCentre, TRUE);
  QImage img = c.Image();
  // h = 2: the upper quarter has three slices in colours 2, 3, 4, the last
  // ending at log10(1 + 13.5) * 90, about 104.6 degrees.
  EXPECT_NEAR(LogSliceEndDegrees(3, 2), 104.6, 0.1);
  EXPECT_EQ(AtAngle(img, 100, 100, 60, 5), Q(kColours[2]));
  // The second upper slice ends at 90 degrees, so 100 can only hit the third, which leans into the
  // left half.
  EXPECT_EQ(AtAngle(img, 100, 100, 60, 100), Q(kColours[4]));
  EXPECT_EQ(AtAngle(img, 100, 100, 60, -5), Q(kColours[1]));   // next to the horizontal below
  EXPECT_EQ(AtAngle(img, 100, 100, 60, -85), Q(kColours[0]));  // at the bottom
}

TEST(PieChart, SingleLogarithmicSliceDoesNotDivideByZero) {
  Canvas c(200, 200);
  DrawPieChart(&c.dc, 100, 100, 80, 40, kColours, 1, kOutline, kOutline, kCentre, TRUE);
  QImage img = c.Image();
  // One slice gives h = 0, which must not become a divisor; the slice takes the whole upper
  // quarter and the lower one stays white.
  EXPECT_EQ(LogSliceEndDegrees(1, 0), 90.0);
  EXPECT_EQ(AtAngle(img, 100, 100, 60, 45), Q(kColours[0]));
  EXPECT_EQ(AtAngle(img, 100, 100, 60, -45), QColor(255, 255, 255));
}

TEST(Arrow, PointsFromTheCentreToItsTip) {
  Canvas c(120, 120);
  const POINT tip = DrawPolarLabel(&c.dc, 60, 60, 3.14159265358979323846 / 2, 40, 2, 10, 6, 0, RGB(200, 0, 0), FALSE);
  // The tip lies 40 from the centre at a quarter turn: x stays 60 and y is 60 - 40 = 20.
  EXPECT_EQ(tip.x, 60);
  EXPECT_EQ(tip.y, 20);
  QImage img = c.Image();
  EXPECT_EQ(img.pixelColor(60, 45), QColor(200, 0, 0));  // the shaft
  EXPECT_EQ(img.pixelColor(63, 25), QColor(200, 0, 0));  // the head is wider
  EXPECT_EQ(img.pixelColor(64, 45), QColor(255, 255, 255));
}

TEST(Arrow, DegenerateOrHeadlessArrows) {
  Canvas c(60, 60);
  DrawArrow(&c.dc, 30, 30, 30, 30, 2, 10, 6, 0, RGB(0, 0, 200), FALSE);  // length taken as 1
  DrawArrow(&c.dc, 5, 5, 50, 5, 2, 10, 0, 3, RGB(0, 200, 0), FALSE);     // no head width: nothing
  DrawArrow(&c.dc, 5, 50, 50, 50, 2, 10, 6, 0, RGB(0, 200, 0), TRUE);    // asked for nothing
  QImage img = c.Image();
  EXPECT_EQ(img.pixelColor(20, 5), QColor(255, 255, 255));
  EXPECT_EQ(img.pixelColor(20, 50), QColor(255, 255, 255));
  // The degenerate arrow stays at its point.
  int stray = 0;
  // Counts pixels of the degenerate arrow's colour outside the 5 x 5 square around (30, 30).
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x)
      if (std::abs(x - 30) > 2 || std::abs(y - 30) > 2) stray += img.pixelColor(x, y) == QColor(0, 0, 200);
  EXPECT_EQ(stray, 0);
}

TEST(LabelBox, FramesFillsAndMeasures) {
  Canvas c(120, 60);
  CFont font;
  LOGFONT lf{};
  lf.lfHeight = 14;
  font.CreateFontIndirect(&lf);
  SIZE size{};
  EXPECT_TRUE(MeasureText(&c.dc, &font, "量比", -1, &size));
  EXPECT_GT(size.cx, 0);
  EXPECT_GT(size.cy, 0);
  const RECT box{10, 10, 100, 40};
  DrawLabelBox(&c.dc, &box, RGB(0, 0, 80), RGB(255, 255, 0), RGB(255, 255, 255), &font, "量比", 3);
  QImage img = c.Image();
  // x = 10 is the box's left edge and shows the frame colour; (90, 35) lies inside, clear of the
  // short text, and shows the fill.
  EXPECT_EQ(img.pixelColor(10, 20), QColor(255, 255, 0));
  EXPECT_EQ(img.pixelColor(90, 35), QColor(0, 0, 80));
  EXPECT_EQ(c.dc.GetBkMode(), OPAQUE);  // restored
}

}  // namespace

// The 资金流速计 gauge: its needles at the points their angles give, the
// grade box text, the value box, and a repaint only for new values.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

#include "canvas.h"
#include "gdi.h"
#include "zjls_gauge.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
const RECT kDial{0, 20, 300, 340};

// COLORREF keeps red in its low byte, so the hex colours in these tests read blue, green, red:
// 0xE64CFA is red FA, green 4C, blue E6.
QColor Q(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

struct Painted {
  QImage image;
  CZJLSGaugePainter::Geometry g;
};

// The geometry comes from the same rectangle the gauge is painted in, so probes follow the
// painter's own centre and radii instead of repeating them here.
Painted Paint(const ZJLSGaugeValues& v) {
  Canvas c(320, 360, RGB(0, 0, 0));
  CFont font;
  font.CreateFont(14, 0, 0, 0, 700, 0, 0, 0, GB2312_CHARSET, 0, 0, PROOF_QUALITY, 0, "黑体");
  CZJLSGaugePainter(&c.dc, kDial, v, RGB(0, 0, 0), &font);
  return {c.Image(), CZJLSGaugePainter::GeometryOf(kDial)};
}

// Angle 0 points right and positive angles point up; the sine is subtracted because y grows
// downwards in the image.
QColor Along(const Painted& p, double radians, int radius) {
  return p.image.pixelColor(int(std::lround(p.g.cx + radius * std::cos(radians))),
                            int(std::lround(p.g.cy - radius * std::sin(radians))));
}

// Counts exact matches only, so a pixel blended at an edge adds nothing. The tests therefore ask
// for more than 50 pixels, not an exact area.
int CountOf(const QImage& img, COLORREF colour) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) == Q(colour);
  return n;
}

// A grade of 35 in a range of 50 turns the needle 35 / 50 of a quarter circle: 0.7 * 90 = 63
// degrees.
TEST(Gauge, TheGradeNeedlePointsAtItsShareOfTheRange) {
  ZJLSGaugeValues v;
  v.grade5 = 35;
  v.range = 50;
  const Painted p = Paint(v);
  EXPECT_NEAR(CZJLSGaugePainter::GradeAngle(v) * 180 / kPi, 63.0, 1e-9);
  EXPECT_EQ(Along(p, 63 * kPi / 180, (p.g.outer - 8) / 2), Q(0xE64CFA));
  EXPECT_EQ(CZJLSGaugePainter::GradeBoxText(35), "卖四");
  EXPECT_EQ(CZJLSGaugePainter::GradeBoxText(-20), "买二");
  EXPECT_EQ(CZJLSGaugePainter::GradeBoxText(-100), "买十");
  EXPECT_GT(CountOf(p.image, 0x490253), 50) << "the grade box";
  // This is the other grade box colour, which must not appear for a positive grade.
  EXPECT_EQ(CountOf(p.image, 0x8F8000), 0);
  v.grade5 = -500;  // clamped to the range
  EXPECT_NEAR(CZJLSGaugePainter::GradeAngle(v), -kPi / 2, 1e-12);
}

TEST(Gauge, TheForecastNeedleFollowsTheLogarithmicScale) {
  ZJLSGaugeValues v;
  v.forecast15 = 100;
  v.limit = 100;
  v.state = 1;
  Painted p = Paint(v);
  EXPECT_EQ(Along(p, kPi / 2, (p.g.inner - 8) / 2), Q(0x0000FF)) << "straight up";
  v.state = 0;
  v.forecast15 = 500;  // beyond the limit: clamped
  EXPECT_NEAR(CZJLSGaugePainter::ForecastAngle(v), kPi / 2, 1e-12);
  v.forecast15 = 10;
  // 25.09 equals 90 * log10(1.9), with 1.9 = 1 + 9 * 10 / 100. A linear scale would give 9
  // degrees.
  EXPECT_NEAR(CZJLSGaugePainter::ForecastAngle(v) * 180 / kPi, 25.09, 0.01);
  p = Paint(v);
  EXPECT_EQ(Along(p, CZJLSGaugePainter::ForecastAngle(v), (p.g.inner - 8) / 2), Q(0x0000FF));
  EXPECT_GT(CountOf(p.image, 0x0F0080), 50) << "the value box";
  v.forecast15 = -10;
  v.limit = 0;  // unknown: counts as 10 %
  EXPECT_NEAR(CZJLSGaugePainter::ForecastAngle(v) * 180 / kPi, -25.09, 0.01);
  // State 2 overrides the forecast: -10 alone gave -25.09 degrees just above, yet the needle now
  // points straight down.
  v.state = 2;
  EXPECT_NEAR(CZJLSGaugePainter::ForecastAngle(v), -kPi / 2, 1e-12);
}

TEST(Gauge, AZeroForecastLiesOnTheZeroLineWithoutABox) {
  ZJLSGaugeValues v;
  const Painted p = Paint(v);
  // Both needles lie along angle 0 here, so they are told apart by colour at two different
  // distances from the hub.
  EXPECT_EQ(Along(p, 0, (p.g.inner - 8) / 2), Q(0x0080FD));
  EXPECT_EQ(Along(p, 0, (p.g.outer - 8) * 3 / 4), Q(0x06CBEB)) << "a zero grade";
  EXPECT_EQ(CountOf(p.image, 0x0F0080) + CountOf(p.image, 0x0F8000), 0);
  EXPECT_EQ(CountOf(p.image, 0x490253) + CountOf(p.image, 0x8F8000), 0);
  EXPECT_EQ(p.image.pixelColor(p.g.cx, p.g.cy), Q(0x00FFFF)) << "the hub";
}

TEST(Gauge, StoredValuesRepaintNothing) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "gauge", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 400), nullptr, 0));
  CZJLSGaugeWnd gauge(nullptr);
  ASSERT_TRUE(gauge.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 300), &parent, 1004));
  gauge.UpdateWindow();
  // Clears what creation and the first paint left pending, so that an update region found later
  // can come only from SetValues.
  gauge.ValidateRect(nullptr);
  RECT r{};
  gauge.SetValues(0, 100, 0, 100, 0);
  EXPECT_FALSE(gauge.GetUpdateRect(&r)) << "the values it holds from its start";
  gauge.SetValues(35, 50, 10, 100, 0);
  EXPECT_TRUE(gauge.GetUpdateRect(&r));
  gauge.ValidateRect(nullptr);
  gauge.SetValues(35, 50, 10, 100, 0);
  EXPECT_FALSE(gauge.GetUpdateRect(&r));
  EXPECT_EQ(gauge.Values().grade5, 35);
  gauge.DestroyWindow();
  parent.DestroyWindow();
}

}  // namespace

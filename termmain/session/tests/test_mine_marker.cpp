// The information-mine marker: a star in the highlight or normal colour of
// the profile at the centre of its anchor, and the rectangle it takes.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>

#include "mine_marker.h"
#include "profile.h"
#include "ui_qt.h"

namespace {

constexpr COLORREF kBack = RGB(0, 0, 0);
// Each colour has one strong channel, red here and blue in the normal one, so InkOf cannot take
// one for the other: a full blue pixel tested for red has 40 where 255 is wanted, far past the
// tolerance of 24.
constexpr COLORREF kHighlight = RGB(255, 40, 40);
constexpr COLORREF kNormal = RGB(40, 40, 255);

class MineMarker : public ::testing::Test {
 protected:
  void SetUp() override {
    CColorClass scheme;
    scheme.SetColorDefault();
    scheme.SetName("marker test");
    scheme.SetColor(24, kHighlight);
    scheme.SetColor(25, kNormal);
    CColorClassContainer& schemes = AfxGetProfile().GetColorClassContainer();
    schemes.SetColorClass(scheme);
    ASSERT_TRUE(schemes.SelectColorClass("marker test"));
  }
  // The scheme sits in the global profile and would outlive the fixture if nothing undid it here.
  void TearDown() override { AfxGetProfile().GetColorClassContainer().Reset(); }
};

// A black canvas with one marker on it.
struct Drawn {
  QImage image;
  CRect taken;
  UINT align = 0;
  int mode = 0;
};

Drawn Draw(const CRect& anchor, BOOL highlighted) {
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&dc, 60, 40);
  CGdiObject* old = dc.SelectObject(&bitmap);
  dc.FillSolidRect(0, 0, 60, 40, kBack);
  // Known settings go in before the marker is drawn. SetTextAlign and SetBkMode return the
  // previous value, so the calls after the drawing read what DrawMineMarker left behind.
  dc.SetTextAlign(TA_LEFT | TA_BASELINE);
  dc.SetBkMode(OPAQUE);
  Drawn d;
  d.taken = DrawMineMarker(&dc, anchor, highlighted);
  d.align = dc.SetTextAlign(TA_LEFT);
  d.mode = dc.SetBkMode(OPAQUE);
  // GDI cannot delete a bitmap that is still selected, and bitmap is destroyed before dc, so the
  // old object goes back first.
  dc.SelectObject(old);
  d.image = wp::ui::ImageOfBitmap(bitmap);
  return d;
}

// Pixels of the colour (at least half its strength, smoothed edges over the
// black ground included), their horizontal centre and the topmost.
struct Ink {
  int count = 0;
  double centreX = 0;
  // Larger than any row of the canvas: the first hit lowers it, and without ink it fails the upper
  // bound on top.
  int top = 1000;
};
Ink InkOf(const QImage& image, COLORREF colour) {
  const int want[3] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
  const int strongest = std::max({want[0], want[1], want[2]});
  Ink ink;
  long sumX = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      const int got[3] = {c.red(), c.green(), c.blue()};
      // The pixel's strength is its brightest channel over the colour's. A half-covered highlight
      // pixel of 128, 20, 20 gives t = 0.502, and t times 255, 40, 40 is 128, 20, 20 again, so it
      // counts; 100, 16, 16 gives 0.39 and does not.
      const double t = double(std::max({got[0], got[1], got[2]})) / strongest;
      bool of = t >= 0.5;
      for (int i = 0; i < 3 && of; ++i) of = std::abs(got[i] - t * want[i]) <= 24;
      if (!of) continue;
      ++ink.count;
      sumX += x;
      ink.top = std::min(ink.top, y);
    }
  if (ink.count) ink.centreX = double(sumX) / ink.count;
  return ink;
}

TEST_F(MineMarker, TheStarStandsAtTheAnchorsCentreInItsColour) {
  struct Case {
    const char* name;
    CRect anchor;
    BOOL highlighted;
    COLORREF colour, other;
  };
  const Case cases[] = {
      {"highlighted, a wide anchor", CRect(10, 8, 30, 30), TRUE, kHighlight, kNormal},
      {"plain, a wide anchor", CRect(10, 8, 30, 30), FALSE, kNormal, kHighlight},
      {"plain, a narrow anchor", CRect(30, 4, 37, 20), FALSE, kNormal, kHighlight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Drawn d = Draw(c.anchor, c.highlighted);
    const Ink ink = InkOf(d.image, c.colour);
    EXPECT_GE(ink.count, 4) << "a star of a few pixels";
    EXPECT_EQ(InkOf(d.image, c.other).count, 0);
    EXPECT_NEAR(ink.centreX, c.anchor.left + c.anchor.Width() / 2.0, 2.0);
    EXPECT_GE(ink.top, c.anchor.top + 1) << "drawn below the anchor's top";
    EXPECT_LE(ink.top, c.anchor.top + 8);
    EXPECT_EQ(d.align, UINT(TA_LEFT | TA_BASELINE)) << "the alignment is put back";
    EXPECT_EQ(d.mode, OPAQUE) << "the background mode is put back";
  }
}

TEST_F(MineMarker, TheMarkerTakesSixteenPixelsAndAtLeastSevenAcross) {
  struct Case {
    CRect anchor, taken;
  };
  // Left and top are the anchor's, the width is the larger of 7 and its own, and the height is 16
  // whatever its height: the last anchor is 4 high and still ends at 8 + 16 = 24.
  const Case cases[] = {
      {CRect(10, 8, 17, 30), CRect(10, 8, 17, 24)},   // 7 wide: 7 across
      {CRect(10, 8, 13, 30), CRect(10, 8, 17, 24)},   // narrower still: 7 across
      {CRect(10, 8, 18, 30), CRect(10, 8, 18, 24)},   // 8 wide: its own width
      {CRect(10, 8, 30, 12), CRect(10, 8, 30, 24)},   // 20 wide
  };
  for (const Case& c : cases) EXPECT_EQ(Draw(c.anchor, FALSE).taken, c.taken) << c.anchor.Width();
}

}  // namespace

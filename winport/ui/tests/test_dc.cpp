// The drawing context over QPainter: the pixel rules of lines and shapes,
// raster operations that undo themselves, origins, clipping, text placement
// and the face-name mapping.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dc.h"
#include "ui_qt.h"
#include "text_codec.h"

namespace {

COLORREF ColorAt(const QImage& img, int x, int y) {
  QRgb p = img.pixel(x, y);
  return RGB(qRed(p), qGreen(p), qBlue(p));
}

LOGFONT SongFont(int height) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "宋体");
  return lf;
}

// A memory context on a bitmap of its own, cleared to a colour.
struct Canvas {
  CDC dc;
  CBitmap bmp;
  CBitmap* old = nullptr;
  Canvas(int w, int h, COLORREF fill = RGB(255, 255, 255)) {
    dc.CreateCompatibleDC(nullptr);
    bmp.CreateCompatibleBitmap(&dc, w, h);
    old = dc.SelectObject(&bmp);
    dc.FillSolidRect(0, 0, w, h, fill);
  }
  ~Canvas() { dc.SelectObject(old); }
  void Select(CPen* pen, CBrush* brush) {
    dc.SelectObject(pen);
    dc.SelectObject(brush);
  }
  QImage Image() { return wp::ui::ImageOfBitmap(bmp); }
  // The device pixel, whatever the context's origins and clip.
  COLORREF At(int x, int y) { return ColorAt(Image(), x, y); }
  // Pixels of the colour in a row (or column) between two coordinates.
  std::vector<int> RowRun(int y, COLORREF c) {
    std::vector<int> xs;
    QImage img = Image();
    for (int x = 0; x < img.width(); ++x)
      if (ColorAt(img, x, y) == c) xs.push_back(x);
    return xs;
  }
  // The bounding box of pixels that differ from the background.
  QRect Ink(COLORREF background) {
    QImage img = Image();
    QRect box;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (ColorAt(img, x, y) != background) box |= QRect(x, y, 1, 1);
    return box;
  }
};

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

void DrawScene(CDC& dc) {
  dc.FillSolidRect(0, 0, 120, 80, RGB(30, 60, 90));
  dc.FillSolidRect(10, 10, 40, 30, RGB(200, 180, 20));
  CPen pen(PS_SOLID, 1, RGB(240, 10, 10));
  CPen* old = dc.SelectObject(&pen);
  dc.MoveTo(0, 79);
  dc.LineTo(119, 0);
  dc.SelectObject(old);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(RGB(250, 250, 250));
  dc.TextOut(60, 40, "行情 600000");
}

}  // namespace

TEST(DrawingContext, LinesStopBeforeTheirEndPoint) {
  Canvas c(20, 20);
  CPen pen(PS_SOLID, 1, kBlack);
  c.dc.SelectObject(&pen);
  c.dc.MoveTo(2, 5);
  c.dc.LineTo(8, 5);
  EXPECT_EQ(c.RowRun(5, kBlack), (std::vector<int>{2, 3, 4, 5, 6, 7}));
  c.dc.MoveTo(10, 2);
  c.dc.LineTo(10, 6);
  EXPECT_EQ(c.At(10, 2), kBlack);
  EXPECT_EQ(c.At(10, 5), kBlack);
  EXPECT_EQ(c.At(10, 6), kWhite);
  // The current position moves to the end point.
  EXPECT_EQ(c.dc.GetCurrentPosition(), CPoint(10, 6));
  c.dc.MoveTo(12, 12);
  c.dc.LineTo(16, 16);
  EXPECT_EQ(c.At(15, 15), kBlack);
  EXPECT_EQ(c.At(16, 16), kWhite);
}

TEST(DrawingContext, PolyPolylineDrawsEachSegmentAsLineToWould) {
  // Random segments short and long, in both directions, under a moved
  // origin and a clip that cuts some of them, and in a raster operation.
  std::srand(7);
  struct Case {
    int rop;
    bool clip;
  };
  for (const Case c : {Case{R2_COPYPEN, false}, Case{R2_COPYPEN, true}, Case{R2_XORPEN, false}}) {
    Canvas a(300, 240, RGB(10, 20, 30)), b(300, 240, RGB(10, 20, 30));
    std::vector<POINT> points;
    for (int i = 0; i < 600; ++i) {
      const int len = i % 3 == 0 ? 80 : 5;
      const int x = std::rand() % 300 - 10, y = std::rand() % 240 - 10;
      points.push_back(POINT{x, y});
      points.push_back(POINT{x + std::rand() % (2 * len + 1) - len, y + std::rand() % (2 * len + 1) - len});
    }
    const std::vector<DWORD> counts(points.size() / 2, 2);
    for (Canvas* canvas : {&a, &b}) {
      CPen pen(PS_SOLID, 1, RGB(250, 200, 0));
      canvas->dc.SelectObject(&pen);
      canvas->dc.SetROP2(c.rop);
      canvas->dc.SetWindowOrg(-7, 5);
      if (c.clip) canvas->dc.IntersectClipRect(20, 10, 250, 200);
      if (canvas == &a) {
        canvas->dc.PolyPolyline(points.data(), counts.data(), int(counts.size()));
      } else {
        for (size_t k = 0; k < points.size(); k += 2) {
          canvas->dc.MoveTo(points[k].x, points[k].y);
          canvas->dc.LineTo(points[k + 1].x, points[k + 1].y);
        }
      }
      canvas->dc.SelectStockObject(BLACK_PEN);
    }
    const QImage ia = a.Image(), ib = b.Image();
    int differ = 0;
    QString first;
    for (int y = 0; y < ia.height(); ++y)
      for (int x = 0; x < ia.width(); ++x)
        if (ia.pixel(x, y) != ib.pixel(x, y)) {
          if (!differ) first = QString("%1,%2: %3 vs %4").arg(x).arg(y).arg(ia.pixel(x, y), 0, 16).arg(ib.pixel(x, y), 0, 16);
          ++differ;
        }
    EXPECT_EQ(differ, 0) << "rop " << c.rop << " clip " << c.clip << " first " << first.toStdString();
  }
}

TEST(DrawingContext, StyledAndXorLinesGiveThePaintersPixels) {
  // Each LineTo against the painter drawing the same one-pixel cosmetic
  // line: dotted and dashed cross-hairs and grids in both directions, and
  // solid lines of a raster operation in every direction; with a clip that
  // cuts lines along both axes and across.
  struct Case {
    int style, rop;
    bool axisOnly;
    std::vector<qreal> dashes;
    bool clip = false;
  };
  const Case cases[] = {
      {PS_DOT, R2_XORPEN, true, {1, 1}},          {PS_DOT, R2_COPYPEN, true, {1, 1}},
      {PS_DASH, R2_XORPEN, true, {6, 2}},         {PS_DASHDOT, R2_COPYPEN, true, {6, 2, 1, 2}},
      {PS_SOLID, R2_XORPEN, false, {}},           {PS_DOT, R2_XORPEN, true, {1, 1}, true},
      {PS_DASHDOT, R2_COPYPEN, true, {6, 2, 1, 2}, true}, {PS_SOLID, R2_COPYPEN, false, {}, true},
  };
  std::srand(11);
  for (const Case& c : cases) {
    const QColor colour(250, 200, 7);
    Canvas a(300, 240, RGB(10, 20, 30));
    QImage b = a.Image().copy();
    QPainter p(&b);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setCompositionMode(c.rop == R2_XORPEN ? QPainter::RasterOp_SourceXorDestination
                                            : QPainter::CompositionMode_SourceOver);
    QPen qpen(colour);
    qpen.setWidth(1);
    qpen.setCosmetic(true);
    qpen.setCapStyle(Qt::FlatCap);
    qpen.setJoinStyle(Qt::MiterJoin);
    if (!c.dashes.empty()) qpen.setDashPattern(QVector<qreal>(c.dashes.begin(), c.dashes.end()));
    p.setPen(qpen);
    if (c.clip) {
      p.setClipRect(QRect(40, 30, 200, 150));
      a.dc.IntersectClipRect(40, 30, 240, 180);
    }
    CPen pen(c.style, 1, RGB(colour.red(), colour.green(), colour.blue()));
    a.dc.SelectObject(&pen);
    a.dc.SetROP2(c.rop);
    a.dc.SetBkMode(TRANSPARENT);
    for (int i = 0; i < 400; ++i) {
      const int len = i % 3 == 0 ? 200 : 9;
      const int x = std::rand() % 280 + 10, y = std::rand() % 220 + 10;
      int dx = std::rand() % (2 * len + 1) - len, dy = std::rand() % (2 * len + 1) - len;
      if (c.axisOnly) (i % 2 ? dx : dy) = 0;
      const QPoint from(x, y), to(std::clamp(x + dx, 0, 299), std::clamp(y + dy, 0, 239));
      a.dc.MoveTo(from.x(), from.y());
      a.dc.LineTo(to.x(), to.y());
      if (from != to) p.drawLine(from, to);
    }
    p.end();
    a.dc.SelectStockObject(BLACK_PEN);
    const QImage ia = a.Image();
    int differ = 0;
    QString first;
    for (int y = 0; y < ia.height(); ++y)
      for (int x = 0; x < ia.width(); ++x)
        if ((ia.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) {
          if (!differ) first = QString("%1,%2: %3 vs %4").arg(x).arg(y).arg(ia.pixel(x, y), 0, 16).arg(b.pixel(x, y), 0, 16);
          ++differ;
        }
    EXPECT_EQ(differ, 0) << "style " << c.style << " rop " << c.rop << " clip " << c.clip << " first "
                         << first.toStdString();
  }
}

TEST(DrawingContext, RectanglesCoverTheirBoxWithoutRightAndBottomEdges) {
  Canvas c(30, 20);
  CPen pen(PS_SOLID, 1, kBlack);
  CBrush brush(kRed);
  c.Select(&pen, &brush);
  c.dc.Rectangle(2, 2, 8, 6);
  EXPECT_EQ(c.RowRun(2, kBlack), (std::vector<int>{2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(c.At(2, 5), kBlack);
  EXPECT_EQ(c.At(2, 6), kWhite);
  EXPECT_EQ(c.At(4, 3), kRed);
  // Without a pen the filled box is one pixel smaller on the right and the
  // bottom, which the gradient band painters rely on.
  c.dc.SelectStockObject(NULL_PEN);
  c.dc.Rectangle(12, 2, 18, 6);
  EXPECT_EQ(c.RowRun(2, kRed).back(), 16);
  EXPECT_EQ(c.At(12, 4), kRed);
  EXPECT_EQ(c.At(12, 5), kWhite);
}

TEST(DrawingContext, SolidFillsAreExactAndBecomeTheBackgroundColour) {
  Canvas c(20, 20);
  c.dc.SetBkColor(kWhite);
  c.dc.FillSolidRect(3, 4, 5, 2, kBlue);
  EXPECT_EQ(c.dc.GetBkColor(), kBlue);
  EXPECT_EQ(c.Ink(kWhite), QRect(3, 4, 5, 2));
  // A rectangle given right-to-left is the same rectangle.
  RECT back{10, 10, 6, 8};
  c.dc.FillSolidRect(&back, kRed);
  EXPECT_EQ(c.At(6, 8), kRed);
  EXPECT_EQ(c.At(9, 9), kRed);
  EXPECT_EQ(c.At(10, 10), kWhite);
}

TEST(DrawingContext, SolidFillsKeepToTheClipUnderAMovedOrigin) {
  // Boxes inside, across the clip's edges and past the bitmap's, each
  // filling exactly its part inside both.
  Canvas c(60, 50);
  c.dc.SetWindowOrg(-7, 5);
  c.dc.IntersectClipRect(3, 2, 40, 40);  // device (10,-3)-(47,35)
  const QRect clip(10, 0, 37, 35);
  std::srand(11);
  for (int i = 0; i < 200; ++i) {
    const int x = std::rand() % 80 - 20, y = std::rand() % 70 - 20, w = std::rand() % 30, h = std::rand() % 30;
    const COLORREF colour = RGB(std::rand() % 256, std::rand() % 256, 7);
    const QImage before = c.Image();
    c.dc.FillSolidRect(x, y, w, h, colour);
    const QImage after = c.Image();
    const QRect box = QRect(x + 7, y - 5, w, h) & clip;
    for (int py = 0; py < after.height(); ++py)
      for (int px = 0; px < after.width(); ++px) {
        const COLORREF want = box.contains(px, py) ? colour : ColorAt(before, px, py);
        ASSERT_EQ(ColorAt(after, px, py), want) << "box " << i << " at " << px << "," << py;
      }
  }
}

TEST(DrawingContext, Draw3dRectPutsEachColourOnItsTwoSides) {
  Canvas c(20, 20);
  CRect r(2, 2, 10, 8);
  c.dc.Draw3dRect(&r, kRed, kBlue);
  EXPECT_EQ(c.At(2, 2), kRed);    // top-left corner
  EXPECT_EQ(c.At(8, 2), kRed);    // top row up to the last column but one
  EXPECT_EQ(c.At(9, 2), kBlue);   // top-right corner belongs to the right side
  EXPECT_EQ(c.At(2, 7), kBlue);   // bottom-left corner belongs to the bottom
  EXPECT_EQ(c.At(9, 7), kBlue);
  EXPECT_EQ(c.At(5, 5), kWhite);  // the inside stays
}

TEST(DrawingContext, DottedPensAlternateAndWidePensAreSolid) {
  Canvas c(40, 10);
  CPen dot(PS_DOT, 1, kBlack);
  c.dc.SelectObject(&dot);
  c.dc.SetBkMode(TRANSPARENT);
  c.dc.MoveTo(0, 2);
  c.dc.LineTo(10, 2);
  EXPECT_EQ(c.RowRun(2, kBlack), (std::vector<int>{0, 2, 4, 6, 8}));
  // In OPAQUE mode the gaps take the background colour.
  c.dc.SetBkMode(OPAQUE);
  c.dc.SetBkColor(kRed);
  c.dc.MoveTo(0, 4);
  c.dc.LineTo(10, 4);
  EXPECT_EQ(c.RowRun(4, kRed), (std::vector<int>{1, 3, 5, 7, 9}));
  CPen wide(PS_DOT, 3, kBlue);
  c.dc.SelectObject(&wide);
  c.dc.MoveTo(15, 7);
  c.dc.LineTo(35, 7);
  std::vector<int> run = c.RowRun(7, kBlue);
  ASSERT_FALSE(run.empty());
  EXPECT_EQ(int(run.size()), run.back() - run.front() + 1);
}

struct RopCase {
  const char* name;
  int rop;
};

class SelfUndoingRop : public ::testing::TestWithParam<RopCase> {};

// The moving cursor of the charts: drawn twice, the picture is back.
TEST_P(SelfUndoingRop, DrawingTwiceRestoresThePicture) {
  Canvas c(120, 80);
  DrawScene(c.dc);
  QImage before = c.Image();
  CPen pen(PS_DOT, 1, RGB(200, 100, 50));
  CBrush brush(RGB(10, 200, 100));
  c.dc.SelectObject(&pen);
  c.dc.SelectObject(&brush);
  c.dc.SetROP2(GetParam().rop);
  c.dc.SetBkMode(TRANSPARENT);
  auto cursor = [&] {
    c.dc.MoveTo(0, 37);
    c.dc.LineTo(120, 37);
    c.dc.MoveTo(61, 0);
    c.dc.LineTo(61, 80);
    c.dc.Rectangle(20, 20, 70, 60);
    POINT tri[3] = {{5, 5}, {40, 70}, {100, 12}};
    c.dc.Polygon(tri, 3);
  };
  cursor();
  EXPECT_NE(c.Image(), before);
  cursor();
  EXPECT_EQ(c.Image(), before);
}

INSTANTIATE_TEST_SUITE_P(DrawingContext, SelfUndoingRop,
                         ::testing::Values(RopCase{"xor", R2_XORPEN}, RopCase{"not", R2_NOT},
                                           RopCase{"notxor", R2_NOTXORPEN}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DrawingContext, FocusRectanglesAndInversionsUndoThemselves) {
  Canvas c(120, 80);
  DrawScene(c.dc);
  QImage before = c.Image();
  CRect r(8, 8, 90, 50);
  c.dc.DrawFocusRect(&r);
  c.dc.InvertRect(&r);
  EXPECT_NE(c.Image(), before);
  c.dc.InvertRect(&r);
  c.dc.DrawFocusRect(&r);
  EXPECT_EQ(c.Image(), before);
}

TEST(DrawingContext, NopDrawsNothingAndCopyPenIsTheDefault) {
  Canvas c(20, 20);
  EXPECT_EQ(c.dc.GetROP2(), R2_COPYPEN);
  CPen pen(PS_SOLID, 1, kBlack);
  c.dc.SelectObject(&pen);
  c.dc.SetROP2(R2_NOP);
  c.dc.MoveTo(0, 5);
  c.dc.LineTo(20, 5);
  EXPECT_TRUE(c.Ink(kWhite).isEmpty());
}

TEST(DrawingContext, WindowAndViewportOriginsMoveTheDrawing) {
  Canvas c(40, 40);
  c.dc.SetWindowOrg(10, 10);
  c.dc.FillSolidRect(10, 10, 2, 2, kRed);
  EXPECT_EQ(c.At(0, 0), kRed);  // logical (10,10) is device (0,0)
  EXPECT_EQ(c.dc.GetPixel(10, 10), kRed);
  c.dc.SetWindowOrg(0, 0);
  c.dc.SetViewportOrg(20, 5);
  c.dc.FillSolidRect(0, 0, 2, 2, kBlue);
  c.dc.SetViewportOrg(0, 0);
  EXPECT_EQ(c.At(20, 5), kBlue);
  EXPECT_EQ(c.At(0, 0), kRed);
  POINT p{3, 4};
  c.dc.SetViewportOrg(7, 9);
  c.dc.LPtoDP(&p);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 13);
  c.dc.DPtoLP(&p);
  EXPECT_EQ(p.x, 3);
}

TEST(DrawingContext, ScalingMappingModesStretchTheLogicalPlane) {
  Canvas c(220, 420);
  // The text mode keeps one-to-one and ignores extents.
  c.dc.SetWindowExt(100, 100);
  EXPECT_EQ(c.dc.GetWindowExt(), CSize(1, 1));
  int saved = c.dc.SaveDC();

  EXPECT_EQ(c.dc.SetMapMode(MM_ISOTROPIC), MM_TEXT);
  c.dc.SetWindowExt(100, 100);
  c.dc.SetViewportExt(200, 400);
  EXPECT_EQ(c.dc.GetViewportExt(), CSize(200, 200));  // one scale on both axes
  c.dc.FillSolidRect(0, 0, 100, 100, kRed);
  EXPECT_EQ(c.Ink(kWhite), QRect(0, 0, 200, 200));
  CRect box;
  c.dc.GetClipBox(&box);
  EXPECT_EQ(box, CRect(0, 0, 110, 210));
  POINT p{30, 40};
  c.dc.LPtoDP(&p);
  EXPECT_EQ(CPoint(p), CPoint(60, 80));
  c.dc.DPtoLP(&p);
  EXPECT_EQ(CPoint(p), CPoint(30, 40));

  // Zero extents are refused rather than dividing by them.
  c.dc.SetWindowExt(0, 50);
  c.dc.SetViewportExt(10, 0);
  EXPECT_EQ(c.dc.GetWindowExt(), CSize(100, 100));
  EXPECT_EQ(c.dc.GetViewportExt(), CSize(200, 200));

  // Anisotropic scales each axis apart; a negative extent turns y upwards.
  c.dc.SetMapMode(MM_ANISOTROPIC);
  c.dc.SetViewportExt(200, -400);
  c.dc.SetViewportOrg(0, 400);
  c.dc.FillSolidRect(0, 0, 10, 10, kBlue);
  EXPECT_EQ(c.At(5, 399), kBlue);
  EXPECT_EQ(c.At(5, 361), kBlue);
  EXPECT_EQ(c.At(5, 358), kWhite);
  EXPECT_EQ(c.At(21, 399), kWhite);

  // Pens of width one scale with the drawing; width zero stays a pixel.
  c.dc.FillSolidRect(0, 0, 220, 420, kWhite);  // logical: covers the device
  c.dc.SetMapMode(MM_ISOTROPIC);
  c.dc.SetViewportOrg(0, 0);
  c.dc.SetWindowExt(10, 10);
  c.dc.SetViewportExt(40, 40);
  CPen one(PS_SOLID, 1, kBlack), zero(PS_SOLID, 0, kRed);
  CPen* old = c.dc.SelectObject(&one);
  c.dc.MoveTo(0, 10);
  c.dc.LineTo(50, 10);
  c.dc.SelectObject(&zero);
  c.dc.MoveTo(0, 30);
  c.dc.LineTo(50, 30);
  c.dc.SelectObject(old);
  auto thickness = [&](int x, COLORREF colour) {
    QImage img = c.Image();
    int n = 0;
    for (int y = 0; y < img.height(); ++y) n += ColorAt(img, x, y) == colour;
    return n;
  };
  EXPECT_GE(thickness(100, kBlack), 3);
  EXPECT_EQ(thickness(100, kRed), 1);

  EXPECT_TRUE(c.dc.RestoreDC(saved));
  EXPECT_EQ(c.dc.GetMapMode(), MM_TEXT);
  EXPECT_EQ(c.dc.GetViewportExt(), CSize(1, 1));
}

TEST(DrawingContext, ClipRegionsLimitDrawingAndSaveRestoreBringsThemBack) {
  Canvas c(40, 40);
  int saved = c.dc.SaveDC();
  CRgn rgn;
  rgn.CreateRectRgn(10, 10, 20, 20);
  EXPECT_EQ(c.dc.SelectClipRgn(&rgn), SIMPLEREGION);
  c.dc.ExcludeClipRect(12, 12, 14, 14);
  CRect box;
  c.dc.GetClipBox(&box);
  EXPECT_EQ(box, CRect(10, 10, 20, 20));
  c.dc.FillSolidRect(0, 0, 40, 40, kRed);
  EXPECT_EQ(c.Ink(kWhite), QRect(10, 10, 10, 10));
  EXPECT_EQ(c.At(12, 12), kWhite);
  EXPECT_EQ(c.At(12, 12 - 2), kRed);
  EXPECT_TRUE(c.dc.RestoreDC(saved));
  c.dc.FillSolidRect(0, 0, 2, 2, kBlue);
  EXPECT_EQ(c.At(0, 0), kBlue);
  // Clip regions stay on the device when the origin moves.
  CRgn small;
  small.CreateRectRgn(0, 0, 5, 5);
  c.dc.SelectClipRgn(&small);
  c.dc.SetWindowOrg(-20, -20);
  c.dc.FillSolidRect(0, 0, 5, 5, kBlack);  // device (20,20): outside the clip
  EXPECT_EQ(c.At(20, 20), kWhite);
  EXPECT_EQ(c.dc.GetPixel(0, 0), CLR_INVALID);  // clipped away
  c.dc.FillSolidRect(-20, -20, 5, 5, kBlack);   // device (0,0): inside
  EXPECT_EQ(c.At(0, 0), kBlack);
}

// What RectVisible and PtVisible answer: the clip region (holes too), the
// context's bounds, and logical coordinates under a moved origin.
TEST(DrawingContext, VisibilityFollowsTheClipRegionTheBoundsAndTheOrigin) {
  Canvas c(40, 40);
  struct Case {
    CRect rect;
    bool visible;
  };
  auto check = [&](const char* what, std::initializer_list<Case> cases) {
    SCOPED_TRACE(what);
    for (const Case& k : cases) {
      EXPECT_EQ(c.dc.RectVisible(&k.rect) != FALSE, k.visible)
          << k.rect.left << "," << k.rect.top << "," << k.rect.right << "," << k.rect.bottom;
      // A one-pixel rectangle and its point agree.
      if (k.rect.Width() == 1 && k.rect.Height() == 1)
        EXPECT_EQ(c.dc.PtVisible(k.rect.left, k.rect.top) != FALSE, k.visible);
    }
  };
  check("bounds", {{CRect(-5, -5, 0, 0), false}, {CRect(-5, -5, 1, 1), true}, {CRect(39, 39, 50, 50), true},
                   {CRect(40, 0, 45, 5), false}, {CRect(0, 0, 1, 1), true}, {CRect(39, 39, 40, 40), true},
                   {CRect(40, 39, 41, 40), false}, {CRect(-1, 5, 0, 6), false}, {CRect(5, 5, 5, 9), false}});
  CRgn rgn;
  rgn.CreateRectRgn(10, 10, 20, 20);
  c.dc.SelectClipRgn(&rgn);
  c.dc.ExcludeClipRect(12, 12, 14, 14);
  check("a region with a hole", {{CRect(12, 12, 14, 14), false}, {CRect(12, 12, 15, 15), true},
                                 {CRect(0, 0, 10, 10), false}, {CRect(19, 19, 25, 25), true},
                                 {CRect(13, 13, 14, 14), false}, {CRect(15, 15, 16, 16), true},
                                 {CRect(20, 20, 21, 21), false}, {CRect(10, 10, 11, 11), true}});
  CRgn small;
  small.CreateRectRgn(0, 0, 5, 5);
  c.dc.SelectClipRgn(&small);
  c.dc.SetWindowOrg(-20, -20);
  check("a moved origin", {{CRect(-20, -20, -19, -19), true}, {CRect(0, 0, 1, 1), false},
                           {CRect(-16, -16, -15, -15), true}, {CRect(-15, -15, -14, -14), false},
                           {CRect(-30, -30, -19, -19), true}});
}

TEST(DrawingContext, ShapesFillWithTheBrushAndOutlineWithThePen) {
  Canvas c(60, 60);
  CPen pen(PS_SOLID, 1, kBlack);
  CBrush brush(kRed);
  c.Select(&pen, &brush);
  c.dc.Ellipse(0, 0, 40, 40);
  EXPECT_EQ(c.At(20, 20), kRed);
  EXPECT_EQ(c.At(1, 1), kWhite);
  // A pie from the bottom radial counter-clockwise to the top one: the
  // right half.
  Canvas p(60, 60);
  p.Select(&pen, &brush);
  p.dc.Pie(10, 10, 50, 50, 30, 50, 30, 10);
  EXPECT_EQ(p.At(40, 30), kRed);
  EXPECT_EQ(p.At(20, 30), kWhite);
  c.dc.SelectStockObject(NULL_BRUSH);
  POINT tri[3] = {{45, 45}, {59, 45}, {52, 58}};
  c.dc.Polygon(tri, 3);
  EXPECT_EQ(c.At(45, 45), kBlack);
  EXPECT_EQ(c.At(52, 50), kWhite);  // hollow inside
}

TEST(DrawingContext, ArcsDrawOnlyTheirStretchOfTheOutline) {
  Canvas c(60, 60);
  CPen pen(PS_SOLID, 1, kBlack);
  CBrush brush(kRed);
  c.Select(&pen, &brush);
  // From the bottom radial counter-clockwise to the top one: the right half.
  c.dc.Arc(10, 10, 50, 50, 30, 50, 30, 10);
  const QRect ink = c.Ink(kWhite);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_GE(ink.left(), 29);
  EXPECT_GE(ink.right(), 47);
  EXPECT_LE(ink.right(), 49);
  EXPECT_LE(ink.top(), 11);
  EXPECT_GE(ink.bottom(), 47);
  EXPECT_FALSE(c.RowRun(30, kBlack).empty());
  EXPECT_TRUE(c.RowRun(30, kRed).empty());  // an arc fills nothing
}

TEST(DrawingContext, EdgesPutTheirShadesOnTheirSidesAndAdjustTheRectangle) {
  const COLORREF ground = RGB(1, 2, 3);
  struct Case {
    const char* name;
    UINT edge;
    COLORREF outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
  } cases[] = {
      {"raised", EDGE_RAISED, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW),
       GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW)},
      {"sunken", EDGE_SUNKEN, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT),
       GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Canvas c(40, 40, ground);
    CRect r(5, 5, 35, 35);
    ASSERT_TRUE(c.dc.DrawEdge(&r, k.edge, BF_RECT | BF_ADJUST));
    EXPECT_EQ(r, CRect(7, 7, 33, 33));
    EXPECT_EQ(c.At(20, 5), k.outerTopLeft);
    EXPECT_EQ(c.At(5, 20), k.outerTopLeft);
    EXPECT_EQ(c.At(20, 34), k.outerBottomRight);
    EXPECT_EQ(c.At(34, 20), k.outerBottomRight);
    EXPECT_EQ(c.At(20, 6), k.innerTopLeft);
    EXPECT_EQ(c.At(33, 20), k.innerBottomRight);
    EXPECT_EQ(c.At(20, 20), ground);  // no BF_MIDDLE: the inside stays
  }
  // Only the sides asked for, and the middle when asked.
  Canvas c(40, 40, ground);
  CRect r(5, 5, 35, 35);
  c.dc.DrawEdge(&r, EDGE_SUNKEN, BF_LEFT | BF_TOP | BF_MIDDLE);
  EXPECT_EQ(c.At(20, 5), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(c.At(34, 20), GetSysColor(COLOR_BTNFACE));  // the middle reaches the untouched right side
  EXPECT_EQ(r, CRect(5, 5, 35, 35));                    // without BF_ADJUST
  EXPECT_EQ(c.At(36, 20), ground);
}

TEST(DrawingContext, EachRunIsDrawnInTheFontSelectedAtThatMoment) {
  CFont small, large;
  LOGFONT ls = SongFont(-12), ll = SongFont(-30);
  small.CreateFontIndirect(&ls);
  large.CreateFontIndirect(&ll);
  Canvas c(400, 100);
  c.dc.SetBkMode(TRANSPARENT);
  const QImage blank = c.Image();
  // The height of the ink in a band of columns.
  auto inkHeight = [&](int from, int to) {
    QImage img = c.Image();
    int top = -1, bottom = -1;
    for (int y = 0; y < img.height(); ++y)
      for (int x = from; x < to; ++x)
        if (img.pixel(x, y) != blank.pixel(x, y)) {
          if (top < 0) top = y;
          bottom = y;
        }
    return top < 0 ? 0 : bottom - top + 1;
  };
  c.dc.SelectObject(&small);
  c.dc.TextOut(10, 10, "股");
  c.dc.SelectObject(&large);
  c.dc.TextOut(100, 10, "股");
  const int saved = c.dc.SaveDC();
  c.dc.SelectObject(&small);
  c.dc.TextOut(200, 10, "股");
  c.dc.RestoreDC(saved);
  c.dc.TextOut(300, 10, "股");
  const int smallInk = inkHeight(0, 90), largeInk = inkHeight(100, 190);
  ASSERT_GT(smallInk, 0);
  EXPECT_GT(largeInk, smallInk + 8);
  EXPECT_EQ(inkHeight(200, 290), smallInk);
  EXPECT_EQ(inkHeight(300, 390), largeInk);  // the restored font
}

TEST(DrawingContext, TextSitsWhereItsAlignmentSays) {
  CFont font;
  LOGFONT lf = SongFont(-16);
  font.CreateFontIndirect(&lf);
  struct Case {
    UINT align;
    const char* name;
  };
  for (Case k : {Case{TA_LEFT | TA_TOP, "left top"}, Case{TA_RIGHT | TA_TOP, "right top"},
                 Case{TA_CENTER | TA_TOP, "centre top"}, Case{TA_LEFT | TA_BOTTOM, "left bottom"},
                 Case{TA_LEFT | TA_BASELINE, "left baseline"}}) {
    SCOPED_TRACE(k.name);
    Canvas c(200, 100);
    c.dc.SelectObject(&font);
    c.dc.SetBkMode(TRANSPARENT);
    c.dc.SetTextAlign(k.align);
    c.dc.TextOut(100, 50, "Mgy股");
    QRect ink = c.Ink(kWhite);
    ASSERT_FALSE(ink.isEmpty());
    CSize ext = c.dc.GetTextExtent("Mgy股", -1);
    UINT h = k.align & (TA_CENTER | TA_RIGHT);
    if (h == TA_LEFT) { EXPECT_GE(ink.left(), 100); }
    if (h == TA_RIGHT) { EXPECT_LE(ink.right(), 100); }
    if (h == TA_CENTER) { EXPECT_NEAR(ink.center().x(), 100, ext.cx / 4 + 1); }
    UINT v = k.align & TA_BASELINE;
    if (v == TA_TOP) { EXPECT_GE(ink.top(), 50); }
    if (v == TA_BOTTOM) { EXPECT_LE(ink.bottom(), 50); }
    if (v == TA_BASELINE) {
      EXPECT_LT(ink.top(), 50);   // ascenders above the base line
      EXPECT_GT(ink.bottom(), 50);  // the descender of g and y below it
    }
  }
}

TEST(DrawingContext, OpaqueTextFillsItsCellAndTransparentTextDoesNot) {
  Canvas c(200, 60);
  c.dc.SetBkColor(kBlue);
  c.dc.SetBkMode(OPAQUE);
  c.dc.TextOut(10, 10, "abc", 3);
  CSize ext = c.dc.GetTextExtent("abc", 3);
  EXPECT_EQ(c.At(10, 10), kBlue);
  EXPECT_EQ(c.At(10 + ext.cx - 1, 10 + ext.cy - 1), kBlue);
  EXPECT_EQ(c.At(10 + ext.cx + 1, 10), kWhite);
  c.dc.SetBkMode(TRANSPARENT);
  c.dc.TextOut(10, 40, "abc", 3);
  EXPECT_EQ(c.At(10, 40), kWhite);
}

TEST(DrawingContext, UpdatingTheCurrentPositionChainsTextRuns) {
  Canvas c(200, 40);
  c.dc.SetTextAlign(TA_UPDATECP);
  c.dc.MoveTo(5, 5);
  c.dc.TextOut(0, 0, "ab", 2);
  CSize ext = c.dc.GetTextExtent("ab", 2);
  EXPECT_EQ(c.dc.GetCurrentPosition(), CPoint(5 + ext.cx, 5));
}

// Widths are remembered per font: a run measured in one font and then in
// another, or with a character extra, is measured in the font now chosen.
TEST(DrawingContext, ARunMeasuresInTheFontAndSpacingChosenNow) {
  Canvas c(300, 60);
  CFont small, large;
  small.CreatePointFont(90, "Sans");
  large.CreatePointFont(240, "Sans");
  c.dc.SelectObject(&small);
  const CSize inSmall = c.dc.GetTextExtent("10.25", 5);
  c.dc.SelectObject(&large);
  const CSize inLarge = c.dc.GetTextExtent("10.25", 5);
  EXPECT_GT(inLarge.cx, inSmall.cx);
  CRect calc(0, 0, 0, 0);
  c.dc.DrawText("10.25", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(calc.Width(), inLarge.cx);
  c.dc.SetTextCharacterExtra(3);
  EXPECT_GE(c.dc.GetTextExtent("10.25", 5).cx, inLarge.cx + 4 * 3);
  c.dc.SetTextCharacterExtra(0);
  EXPECT_EQ(c.dc.GetTextExtent("10.25", 5).cx, inLarge.cx);
  c.dc.SelectObject(&small);
  EXPECT_EQ(c.dc.GetTextExtent("10.25", 5).cx, inSmall.cx);
  // Right-aligned text ends at the cell's edge in either font.
  for (CFont* f : {&small, &large}) {
    Canvas cell(300, 60);
    cell.dc.SelectObject(f);
    cell.dc.SetBkMode(TRANSPARENT);
    CRect r(0, 0, 200, 60);
    cell.dc.DrawText("88", -1, &r, DT_RIGHT | DT_SINGLELINE);
    const QRect ink = cell.Ink(kWhite);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_LE(ink.right(), 200);
    EXPECT_GE(ink.right(), 200 - 4);
  }
}

// Wrapped Chinese text keeps its punctuation where a reader expects it: a
// line never starts with a closing mark nor ends with an opening one, the
// character before moving down with the mark instead.
TEST(DrawingContext, WrappedTextStartsNoLineWithClosingPunctuation) {
  struct Case {
    const char* text;
    std::vector<const char*> lines;
  } cases[] = {
      {"一二三：四五六", {"一二", "三：四", "五六"}},
      {"一二三，四五六。", {"一二", "三，四", "五六。"}},
      {"一二三（四五）", {"一二三", "（四", "五）"}},
      {"一二（三四五", {"一二", "（三四", "五"}},
      {"一二三四五六", {"一二三", "四五六"}},
  };
  for (const Case& c : cases) {
    Canvas wrapped(200, 120);
    const int cw = wrapped.dc.GetTextExtent("中", -1).cx;
    const int lineHeight = wrapped.dc.GetTextExtent("中", -1).cy;
    ASSERT_GT(cw, 0);
    CRect box(10, 10, 10 + 3 * cw, 110);
    wrapped.dc.SetBkMode(TRANSPARENT);
    CRect calc = box;
    EXPECT_EQ(wrapped.dc.DrawText(c.text, -1, &calc, DT_CALCRECT | DT_WORDBREAK), lineHeight * int(c.lines.size()))
        << c.text;
    wrapped.dc.DrawText(c.text, -1, &box, DT_WORDBREAK);
    Canvas byLines(200, 120);
    byLines.dc.SetBkMode(TRANSPARENT);
    for (size_t i = 0; i < c.lines.size(); ++i) {
      CRect line(10, 10 + int(i) * lineHeight, 190, 10 + int(i + 1) * lineHeight);
      byLines.dc.DrawText(c.lines[i], -1, &line, DT_SINGLELINE);
    }
    EXPECT_TRUE(wrapped.Image() == byLines.Image()) << c.text;
    EXPECT_FALSE(byLines.Ink(kWhite).isEmpty()) << c.text;
  }
}

TEST(DrawingContext, DrawTextFlagsPlaceMeasureWrapAndElide) {
  Canvas c(300, 200);
  CSize one = c.dc.GetTextExtent("Quote", 5);
  CRect calc(0, 0, 0, 0);
  int h = c.dc.DrawText("Quote", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(calc.Width(), one.cx);
  EXPECT_EQ(h, one.cy);
  // Prefixes are removed (and && stands for one &) unless DT_NOPREFIX.
  CRect pre(0, 0, 0, 0);
  c.dc.DrawText("&Quote", -1, &pre, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(pre.Width(), one.cx);
  CRect raw(0, 0, 0, 0);
  c.dc.DrawText("&Quote", -1, &raw, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_GT(raw.Width(), one.cx);
  // Word breaking grows the height, for Latin and for CJK text.
  for (const char* text : {"one two three four five six seven", "沪深两市成交金额连续放大个股普涨"}) {
    CRect narrow(0, 0, 60, 0);
    int wrapped = c.dc.DrawText(text, -1, &narrow, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_GT(wrapped, 2 * one.cy) << text;
    EXPECT_LE(narrow.Width(), 60) << text;
  }
  // Right and centred single lines, vertically centred.
  CRect box(20, 20, 220, 80);
  c.dc.SetBkMode(TRANSPARENT);
  c.dc.DrawText("Quote", -1, &box, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  QRect ink = c.Ink(kWhite);
  EXPECT_LE(ink.right(), 219);
  EXPECT_GT(ink.left(), 220 - one.cx - 2);
  EXPECT_GT(ink.top(), 20 + (60 - one.cy) / 2 - 2);
  EXPECT_LT(ink.bottom(), 80 - (60 - one.cy) / 2 + 2);
  // Clipped to the rectangle unless DT_NOCLIP; elided to fit with the
  // ellipsis flag.
  Canvas d(300, 60);
  CRect tight(10, 10, 30, 30);
  d.dc.DrawText("a long, long caption", -1, &tight, DT_SINGLELINE);
  EXPECT_LE(d.Ink(kWhite).right(), 29);
  CRect loose(10, 30, 30, 50);
  d.dc.DrawText("a long, long caption", -1, &loose, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_GT(d.Ink(kWhite).right(), 40);
  CRect elide(0, 0, 50, 20);
  c.dc.DrawText("a long, long caption", -1, &elide, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_LE(elide.Width(), 50);
}

TEST(DrawingContext, BlitsCopyInvertStretchAndSkipTheMaskColour) {
  Canvas src(20, 20, kRed);
  src.dc.FillSolidRect(0, 0, 10, 10, kBlue);
  Canvas dst(60, 60);
  dst.dc.BitBlt(5, 5, 20, 20, &src.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(dst.At(5, 5), kBlue);
  EXPECT_EQ(dst.At(24, 24), kRed);
  EXPECT_EQ(dst.At(25, 25), kWhite);
  QImage before = dst.Image();
  dst.dc.BitBlt(0, 0, 20, 20, &src.dc, 0, 0, SRCINVERT);
  dst.dc.BitBlt(0, 0, 20, 20, &src.dc, 0, 0, SRCINVERT);
  EXPECT_EQ(dst.Image(), before);
  Canvas big(60, 60);
  big.dc.StretchBlt(0, 0, 40, 40, &src.dc, 0, 0, 20, 20, SRCCOPY);
  EXPECT_EQ(big.At(19, 19), kBlue);
  EXPECT_EQ(big.At(21, 21), kRed);
  // A negative width mirrors.
  Canvas mirror(20, 20);
  mirror.dc.StretchBlt(19, 0, -20, 20, &src.dc, 0, 0, 20, 20, SRCCOPY);
  EXPECT_EQ(mirror.At(19, 0), kBlue);
  EXPECT_EQ(mirror.At(0, 0), kRed);
  Canvas masked(20, 20, kBlack);
  masked.dc.TransparentBlt(0, 0, 20, 20, &src.dc, 0, 0, 20, 20, kRed);
  EXPECT_EQ(masked.At(2, 2), kBlue);
  EXPECT_EQ(masked.At(15, 15), kBlack);
  // A blit inside one context, as scrolling does.
  src.dc.BitBlt(5, 5, 10, 10, &src.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(src.At(14, 14), kBlue);
}

TEST(DrawingContext, FaceNamesMapToInstalledFonts) {
  struct Case {
    const char* requested;
    const char* family;
  };
  std::string gbkSong = wp::ToCodePage("宋体", CP_GBK);
  for (Case k : {Case{"宋体", "AR PL UMing CN"}, Case{"新宋体", "AR PL UMing CN"}, Case{"SimSun", "AR PL UMing CN"},
                 Case{"黑体", "WenQuanYi Zen Hei"}, Case{"Fixedsys", "DejaVu Sans Mono"},
                 Case{"System", "Liberation Sans Narrow"}, Case{"Tahoma", "DejaVu Sans"}, Case{"", "AR PL UMing CN"}, Case{gbkSong.c_str(), "AR PL UMing CN"},
                 Case{"Liberation Sans", "Liberation Sans"}}) {
    SCOPED_TRACE(k.requested);
    EXPECT_STREQ(wp::ui::MappedFaceName(k.requested), k.family);
  }
  // The mapped faces are the ones drawn with.
  for (const char* face : {"宋体", "黑体", "Fixedsys", "System"}) {
    LOGFONT lf = SongFont(-14);
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face);
    CFont f;
    f.CreateFontIndirect(&lf);
    QFontInfo info(wp::ui::QtFontOf(f));
    EXPECT_EQ(info.family().toStdString(), std::string(wp::ui::MappedFaceName(face))) << face;
    EXPECT_EQ(info.pixelSize(), 14) << face;
  }
}

// The Song face's small sizes are drawn as the original's Song face draws
// them, from the face's hand-drawn bitmap glyphs: every stroke in the full
// text colour. Smoothed outlines of this thin face come out as a dim grey.
// Larger sizes keep smoothed outlines.
TEST(DrawingContext, SongTextOfTheSmallSizesIsDrawnInTheFullTextColour) {
  const COLORREF ink = RGB(240, 240, 240);
  auto look = [&](int px, int* full, int* between) {
    Canvas c(260, 40, kBlack);
    CFont f;
    LOGFONT lf = SongFont(-px);
    f.CreateFontIndirect(&lf);
    CFont* old = c.dc.SelectObject(&f);
    c.dc.SetBkMode(TRANSPARENT);
    c.dc.SetTextColor(ink);
    c.dc.TextOut(2, 2, "26 12 9 慢速天数");
    c.dc.SelectObject(old);
    const QImage img = c.Image();
    *full = *between = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const COLORREF p = ColorAt(img, x, y);
        if (p == ink) ++*full;
        else if (p != kBlack) ++*between;
      }
  };
  for (int px = 11; px <= 16; ++px) {
    SCOPED_TRACE(px);
    int full = 0, between = 0;
    look(px, &full, &between);
    EXPECT_GT(full, 100);
    EXPECT_EQ(between, 0) << "pixels neither of the text nor of the ground";
  }
  int full = 0, between = 0;
  look(24, &full, &between);
  EXPECT_GT(between, 0) << "24 pixels: smoothed";
}

TEST(DrawingContext, StaleAndStockHandlesAreRefusedWithoutHarm) {
  int baseline = wp::ui::LiveGdiObjectCount();
  HGDIOBJ pen = CreatePen(PS_SOLID, 1, kRed);
  EXPECT_EQ(wp::ui::LiveGdiObjectCount(), baseline + 1);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(GetStockObject(BLACK_PEN)));
  Canvas c(10, 10);
  EXPECT_EQ(c.dc.SelectObject(pen), nullptr);
  EXPECT_EQ(CPen::FromHandle(pen), nullptr);
  {
    CPen a(PS_SOLID, 1, kBlack);
    CBrush b(kBlue);
    CFont f;
    f.CreatePointFont(90, "宋体");
    CPen* oldPen = c.dc.SelectObject(&a);
    CBrush* oldBrush = c.dc.SelectObject(&b);
    c.dc.Rectangle(0, 0, 5, 5);
    c.dc.SelectObject(oldPen);
    c.dc.SelectObject(oldBrush);
    EXPECT_EQ(oldPen, CPen::FromHandle(GetStockObject(BLACK_PEN)));
  }
  // The canvas' own bitmap is the only object still alive.
  EXPECT_EQ(wp::ui::LiveGdiObjectCount(), baseline + 2);
}

// Runs are drawn from the glyphs their font shaped them into the first
// time: the pixels are those of the painter's own drawText at the same base
// line, for Latin, CJK and mixed runs, in the lists' faces and sizes, on the
// first draw and on the later ones, and for fonts and runs drawn the long way.
TEST(DrawingContext, RunsDrawnFromTheirShapedGlyphsGiveThePaintersOwnPixels) {
  struct Face {
    const char* name;
    int height, weight;
    bool italic, underline;
  };
  const Face faces[] = {{"宋体", -12, FW_NORMAL, false, false}, {"宋体", -16, FW_BOLD, false, false},
                        {"System", 14, FW_NORMAL, false, false}, {"黑体", -13, FW_NORMAL, true, false},
                        {"Fixedsys", -12, FW_NORMAL, false, false}, {"宋体", -12, FW_NORMAL, false, true}};
  const char* const texts[] = {"600000", "上证指数", "12.34", "-0.56", "3123.45↑", "浦发银行 ST",
                               "1.23亿", "Mgy股", "…", "ÄÖÜ ß", "  12  ", "\t1\t2", "שלום 12"};
  for (const Face& face : faces) {
    SCOPED_TRACE(face.name + std::string(" ") + std::to_string(face.height));
    LOGFONT lf{};
    lf.lfHeight = face.height;
    lf.lfWeight = face.weight;
    lf.lfItalic = face.italic;
    lf.lfUnderline = face.underline;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face.name);
    CFont font;
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    const QFont qfont = wp::ui::QtFontOf(HFONT(font.m_hObject));
    const QFontMetrics fm(qfont);
    for (int pass = 0; pass < 2; ++pass) {
      Canvas c(420, 40 * int(std::size(texts)));
      QImage expected = c.Image();
      {
        QPainter p(&expected);
        p.setFont(qfont);
        p.setPen(QColor(20, 90, 200));
        for (size_t i = 0; i < std::size(texts); ++i) {
          const QString s = QString::fromUtf8(texts[i]);
          p.drawText(QPointF(7, 40 * int(i) + 5 + fm.ascent()), s);
          p.drawText(QPointF(400 - fm.horizontalAdvance(s), 40 * int(i) + 20 + fm.ascent()), s);
        }
      }
      c.dc.SelectObject(&font);
      c.dc.SetBkMode(TRANSPARENT);
      c.dc.SetTextColor(RGB(20, 90, 200));
      for (size_t i = 0; i < std::size(texts); ++i) {
        c.dc.TextOut(7, 40 * int(i) + 5, texts[i], int(std::strlen(texts[i])));
        CRect cell(0, 40 * int(i) + 20, 400, 40 * int(i) + 20 + fm.height());
        c.dc.DrawText(texts[i], -1, &cell, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
      }
      const QImage drawn = c.Image();
      for (size_t i = 0; i < std::size(texts); ++i) {
        const QRect band(0, 40 * int(i), drawn.width(), 40);
        EXPECT_EQ(drawn.copy(band), expected.copy(band)) << "pass " << pass << ": " << texts[i];
      }
    }
  }
}

TEST(DrawingContext, PointFontsAreSizedAtTheScreenResolution) {
  CFont f;
  ASSERT_TRUE(f.CreatePointFont(90, "宋体"));
  LOGFONT lf;
  f.GetLogFont(&lf);
  EXPECT_EQ(lf.lfHeight, -12);
  EXPECT_STREQ(lf.lfFaceName, "宋体");
}

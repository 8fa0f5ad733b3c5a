// What the quote panel tests share: a memory canvas, a colour scheme whose
// colours tell each role apart, the ink a cell of a picture shows, a
// reference rendering of an expected text, and a holder of one stock.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <functional>
#include <optional>
#include <string>

#include "app_fonts.h"
#include "dc.h"
#include "gdi.h"
#include "messages.h"
#include "profile.h"
#include "stock.h"
#include "stock_holder.h"
#include "ui_qt.h"
#include "wnd.h"

namespace quotetest {

inline void Pump(int rounds = 6) {
  for (int i = 0; i < rounds; ++i) {
    QApplication::processEvents();
    wp::PumpMessages();
  }
}

inline bool RunUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) {
    Pump(1);
    QTest::qWait(2);
  }
  return done();
}

inline QColor Q(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// A memory context over a bitmap of the size, filled with a colour.
struct Canvas {
  CDC dc;
  CBitmap bitmap;
  CGdiObject* old = nullptr;
  Canvas(int width, int height, COLORREF fill = RGB(0, 0, 0)) {
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(&dc, width, height);
    old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, width, height, fill);
  }
  ~Canvas() { dc.SelectObject(old); }
  QImage Image() { return wp::ui::ImageOfBitmap(bitmap); }
};

// The scheme of the tests: each role its own colour, far from the others.
namespace colour {
constexpr COLORREF kTitle = RGB(255, 255, 0);  // 1
constexpr COLORREF kBack = RGB(0, 0, 0);       // 15
constexpr COLORREF kFrame = RGB(120, 0, 120);  // 16
constexpr COLORREF kUp = RGB(255, 0, 0);       // 17
constexpr COLORREF kDown = RGB(0, 255, 0);     // 18
constexpr COLORREF kSame = RGB(0, 0, 255);     // 20
constexpr COLORREF kValue = RGB(255, 128, 0);  // 24
constexpr COLORREF kLabel = RGB(0, 200, 200);  // 25
constexpr COLORREF kReplay = RGB(40, 40, 0);   // 47
constexpr COLORREF kHistory = RGB(0, 0, 60);   // 48
}  // namespace colour

// Puts the scheme in force (on a dark background, or on white); the
// default schemes come back when it goes.
class TestScheme {
 public:
  explicit TestScheme(COLORREF background = colour::kBack) { Install(background); }
  ~TestScheme() { AfxGetProfile().GetColorClassContainer().Reset(); }
  static void Install(COLORREF background) {
    CColorClass c;
    c.SetName("测试");
    const std::pair<int, COLORREF> roles[] = {
        {1, colour::kTitle}, {15, background},     {16, colour::kFrame}, {17, colour::kUp},     {18, colour::kDown},
        {20, colour::kSame}, {24, colour::kValue}, {25, colour::kLabel}, {47, colour::kReplay}, {48, colour::kHistory}};
    for (auto [i, col] : roles) c.SetColor(i, col);
    CColorClassContainer& all = AfxGetProfile().GetColorClassContainer();
    all.SetColorClass(c);
    all.SelectColorClass("测试");
  }
};

// The strongest ink of a cell: the pixel farthest from the background,
// none when every pixel is the background.
inline std::optional<QColor> InkIn(const QImage& image, const QRect& cell, QColor background) {
  std::optional<QColor> best;
  int bestDistance = 0;
  const QRect r = cell.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      const int d = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                    std::abs(c.blue() - background.blue());
      if (d > bestDistance) {
        bestDistance = d;
        best = c;
      }
    }
  return best;
}

// Whether the cell's ink is the colour: text is smoothed, so its strongest
// pixel lies on the way from the background to the colour, most of the way.
inline bool InkIs(const QImage& image, const QRect& cell, COLORREF background, COLORREF expected) {
  const std::optional<QColor> ink = InkIn(image, cell, Q(background));
  if (!ink) return false;
  const QColor b = Q(background), e = Q(expected);
  const double d[3] = {double(e.red() - b.red()), double(e.green() - b.green()), double(e.blue() - b.blue())};
  const double v[3] = {double(ink->red() - b.red()), double(ink->green() - b.green()), double(ink->blue() - b.blue())};
  const double length = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  if (length == 0) return false;
  const double share = (v[0] * d[0] + v[1] * d[1] + v[2] * d[2]) / length;
  double off = 0;
  for (int i = 0; i < 3; ++i) off += std::abs(v[i] - share * d[i]);
  return share > 0.35 && share < 1.05 && off < 40;
}

inline bool Blank(const QImage& image, const QRect& cell, COLORREF background) {
  return !InkIn(image, cell, Q(background)).has_value();
}

// How an expected text is written in a reference picture.
enum class Face { Chart, Fixed14, SimSun12, SimSun13, SimSun14, Song18 };

// The picture the text alone makes on the background, written as the
// painters write it: aligned at (x, y) with the font of the face.
inline QImage Reference(QSize size, COLORREF background, Face face, UINT align, int x, int y, const char* text,
                        COLORREF ink) {
  Canvas c(size.width(), size.height(), background);
  CFont chart;
  CFont* old = nullptr;
  switch (face) {
    case Face::Chart: {
      LOGFONT lf{};
      AfxGetProfile().GetFontKLineR(&lf);
      chart.CreateFontIndirect(&lf);
      old = c.dc.SelectObject(&chart);
      break;
    }
    case Face::Fixed14:
      old = SelectFaceFont(&c.dc, 14, "Fixedsys");
      break;
    case Face::SimSun12:
      old = SelectSimSunFont(&c.dc, 12);
      break;
    case Face::SimSun13:
      old = SelectSimSunFont(&c.dc, 13);
      break;
    case Face::SimSun14:
      old = SelectSimSunFont(&c.dc, 14);
      break;
    case Face::Song18:
      old = SelectFaceFont(&c.dc, 18, "宋体");
      break;
  }
  c.dc.SetBkMode(TRANSPARENT);
  c.dc.SetTextAlign(align);
  c.dc.SetTextColor(ink);
  c.dc.TextOut(x, y, text, int(std::strlen(text)));
  c.dc.SelectObject(old);
  return c.Image();
}

// Whether the cell of the picture shows exactly what the reference shows.
inline bool SameCell(const QImage& picture, const QImage& reference, const QRect& cell) {
  const QRect r = cell.intersected(picture.rect()).intersected(reference.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (picture.pixel(x, y) != reference.pixel(x, y)) return false;
  return !r.isEmpty();
}

// A top-level window to put panels in.
struct TopWindow {
  CWnd wnd;
  explicit TopWindow(int width = 500, int height = 700) {
    wnd.CreateEx(0, AfxRegisterWndClass(0), "panels", WS_POPUP | WS_VISIBLE, RECT{0, 0, width, height}, nullptr, 0);
  }
};

// A panel that counts its paints.
template <class Panel>
class Counted : public Panel {
 public:
  using Panel::Panel;
  void Draw(CDC* dc) override {
    ++draws;
    Panel::Draw(dc);
  }
  int draws = 0;
};

// The owner of one stock, as a chart is.
class TestHolder : public IStockHolder {
 public:
  CStock* GetStock() override { return &stock; }
  const char* GetChartName() override { return "test"; }
  BOOL IsHistoryMode() override { return FALSE; }
  CStock stock;
};

// The chart font's row pitch of the stock table (one less for the index).
inline int ChartFontHeight() {
  LOGFONT lf{};
  AfxGetProfile().GetFontKLineR(&lf);
  return std::abs(int(lf.lfHeight));
}

}  // namespace quotetest

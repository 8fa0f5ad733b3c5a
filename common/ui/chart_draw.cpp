/*
 * Draws the lines, grids, scale labels, framed texts and arrows of the charts straight into a
 * caller's context. DrawScaleGrid joins the pieces: it lays the dashed lines, selects the label
 * font and has DrawScaleLabels write the values with it. Colours given by index come through one
 * global source function, which has to be set before real colours appear. The text helpers save
 * and restore the context's text settings through a small scope object.
 */
#include "chart_draw.h"

#include <climits>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app_fonts.h"
#include "back_buffer_dc.h"
#include "chart_labels.h"
#include "resources.h"

namespace {

ChartColourSource g_colours = nullptr;

// Puts the context's text state back when the helper is done.
class TextState {
 public:
  // Reads from the context at once, so callers test dc for null before making one.
  explicit TextState(CDC* dc)
      : dc_(dc), mode_(dc->GetBkMode()), colour_(dc->GetTextColor()), align_(dc->GetTextAlign()) {}
  ~TextState() {
    dc_->SetBkMode(mode_);
    dc_->SetTextColor(colour_);
    dc_->SetTextAlign(align_);
  }
  TextState(const TextState&) = delete;
  TextState& operator=(const TextState&) = delete;

 private:
  CDC* dc_;
  int mode_;
  COLORREF colour_;
  UINT align_;
};

}  // namespace

void SetChartColourSource(ChartColourSource source) { g_colours = source; }

COLORREF ChartColour(int index) { return g_colours ? g_colours(index) : RGB(128, 128, 128); }

void DrawSolidLine(CDC* dc, int width, COLORREF colour, int x1, int y1, int x2, int y2) {
  DrawLine(dc, x1, y1, x2, y2, colour, width, PS_SOLID);
}

void DrawDotLine(CDC* dc, int width, COLORREF colour, int x1, int y1, int x2, int y2) {
  DrawLine(dc, x1, y1, x2, y2, colour, width, PS_DOT);
}

void DrawStepLine(CDC* dc, int width, COLORREF colour, int x1, int y1, int x2, int y2) {
  if (!dc) return;
  CPen pen(PS_SOLID, width, colour);
  CPen* old = dc->SelectObject(&pen);
  // The dashes go to the context in one call; each is the segment a
  // MoveTo/LineTo pair would draw.
  std::vector<POINT> points;
  int x = x1, y = y1;
  // Each pass adds one dash and skips one gap. From x 0 to 14 on a level line the dashes are 0-3,
  // 6-9 and 12-14, the last cut at the end. The clamping also holds an axis that has reached its
  // end, so y does not drift while x goes on.
  while (x < x2 || y < y2) {
    x = std::min(x, x2);
    y = std::min(y, y2);
    points.push_back(POINT{x, y});
    x = std::min(x + 3, x2);
    y = std::min(y + 3, y2);
    points.push_back(POINT{x, y});
    x += 3;
    y += 3;
  }
  if (!points.empty()) {
    // Every dash is a polyline of its own with two points, so the gaps are not joined.
    const std::vector<DWORD> counts(points.size() / 2, 2);
    dc->PolyPolyline(points.data(), counts.data(), int(counts.size()));
    // PolyPolyline does not move the current position, so it is set to where the last LineTo would
    // have left it.
    dc->MoveTo(points.back().x, points.back().y);
  }
  dc->SelectObject(old);
}

void DrawHGridLines(CDC* dc, int width, COLORREF colour, int count, int left, int top, int right, int bottom) {
  if (!dc || bottom - top <= 0 || count <= 0) return;
  for (int i = 0; i < count; ++i) {
    // Multiplying before dividing spreads the rounding over the lines. Top 10, bottom 110 and
    // count 4 give 10, 35, 60 and 85; the bottom edge itself gets no line.
    const int y = top + (i * (bottom - top)) / count;
    DrawStepLine(dc, width, colour, left, y, right, y);
  }
}

void DrawScaleLabels(CDC* dc, COLORREF colour, int count, int x, int top, int, int bottom, double min, double max,
                     BOOL withFirst, BOOL withLast, int decimals, int unitMode) {
  if (!dc || bottom - top < 1 || count < 1) return;
  TextState keep(dc);
  dc->SetTextColor(colour);
  dc->SetTextAlign(TA_LEFT | TA_TOP);
  // From the bottom up; a label that would overlap the one drawn below it
  // is left out, so a low pane shows fewer values rather than a smudge.
  int above = INT_MAX;
  for (int i = 0; i <= count; ++i) {
    if ((i == 0 && !withFirst) || (i == count && !withLast)) continue;
    const double value = min + i * (max - min) / count;
    const std::string text = FormatScaleLabel(value, decimals, unitMode);
    const CSize size = dc->GetTextExtent(text.c_str(), int(text.size()));
    // Step 0 lies at the bottom. With top 0, bottom 100 and count 4, step 1 is 75 - 7 = 68 and
    // step 2 is 50 - 7 = 43.
    const int y = top + (bottom - top) * (count - i) / count - 7;
    // A skipped label leaves above unchanged, so the next one is tested against the last label
    // really drawn. The first one is always drawn, as above starts at INT_MAX.
    if (y + size.cy > above) continue;
    dc->TextOut(x - size.cx - 1, y, text.c_str(), int(text.size()));
    above = y;
  }
}

BOOL DrawScaleGrid(CDC* dc, int left, int top, int right, int bottom, int topOffset, int count, double min,
                   double max, BOOL withFirst, BOOL withLast, int decimals, int unitMode) {
  if (!dc) return 1;
  DrawHGridLines(dc, 1, ChartColour(16), count, left, top + topOffset, right, bottom);
  // Selected before the labels are drawn, because they are measured and written with the current
  // font.
  CFont* font = SelectSimSunFont(dc, 12);
  const int mode = dc->SetBkMode(TRANSPARENT);
  DrawScaleLabels(dc, ChartColour(25), count, left, top + topOffset, 0, bottom, min, max, withFirst, withLast,
                  decimals, unitMode);
  dc->SetBkMode(mode);
  if (font) dc->SelectObject(font);
  return 1;
}

BOOL DrawTextAt(CDC* dc, int x, int y, const char* text, UINT align, int fontSize, int ignored, COLORREF colour) {
  DrawTextMeasure(dc, x, y, text, align, fontSize, ignored, colour);
  return 1;
}

int DrawTextMeasure(CDC* dc, int x, int y, const char* text, UINT align, int fontSize, int, COLORREF colour) {
  if (!dc || !text) return 0;
  CFont* font = SelectSimSunFont(dc, fontSize);
  int width = 0;
  {
    TextState keep(dc);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(colour);
    dc->SetTextAlign(align);
    dc->TextOut(x, y, text, -1);
    // Measured while the font is still selected; after it is put back the width would belong to
    // another font.
    width = dc->GetTextExtent(text, -1).cx;
  }
  if (font) dc->SelectObject(font);
  return width;
}

int DrawTextClipped(CDC* dc, int x, int y, const char* text, COLORREF colour, int right) {
  if (!dc || !text) return 0;
  const int width = dc->GetTextExtent(text, -1).cx;
  // Text that would cross the limit is dropped whole, not cut. At x 90 a width of 20 is drawn for
  // right 110 but not for 109.
  if (x + width <= right) {
    const COLORREF old = dc->SetTextColor(colour);
    dc->TextOut(x, y, text, -1);
    dc->SetTextColor(old);
  }
  return width;
}

// Rectangles that lie apart are not turned into an empty one: 0..10 against 20..30 gives left 20
// and right 10, and the result is still 1.
BOOL IntersectRectInPlace(RECT* r, const RECT* clip) {
  if (!r || !clip) return 0;
  r->left = std::max(r->left, clip->left);
  r->top = std::max(r->top, clip->top);
  r->right = std::min(r->right, clip->right);
  r->bottom = std::min(r->bottom, clip->bottom);
  return 1;
}

BOOL DrawFramedText(CDC* dc, int left, int top, int right, int bottom, const char* text, COLORREF frame,
                    COLORREF textColour, int, const RECT* clip) {
  if (!dc) return 1;
  RECT r{left, top, right, bottom};
  if (clip) IntersectRectInPlace(&r, clip);
  dc->Draw3dRect(&r, frame, frame);
  TextState keep(dc);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(textColour);
  // DT_VCENTER takes effect only together with DT_SINGLELINE.
  dc->DrawText(text ? text : "", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  return 1;
}

BOOL DrawFramedResText(CDC* dc, int left, int top, int right, int bottom, UINT stringId, COLORREF frame,
                       COLORREF textColour, int ignored, const RECT* clip) {
  // An id without a string still gets its frame, with empty text inside.
  const char* text = wp::ui::FindString(stringId);
  return DrawFramedText(dc, left, top, right, bottom, text ? text : "", frame, textColour, ignored, clip);
}

void ArrowHeadPoints(int x1, int y1, int x2, int y2, POINT* p1, POINT* p2) {
  const double length = std::hypot(double(x1 - x2), double(y1 - y2));
  // The angle of the direction from tail to head. asin covers only the right half-plane, so a head
  // left of its tail is mirrored below. Zero length takes angle 0 to avoid the division.
  double a = length > 0 ? std::asin((y1 - y2) / length) : 0;
  if (x1 < x2) a = 3.14159265 - a;
  // 30 degrees in radians, taken to either side of the shaft. For a head at (10, 0) and a tail at
  // (0, 0) both side points have x = 10.5 - 4.33 = 6.17, stored as 6; the added 0.5 makes the
  // truncation round.
  const double side = 0.523598775;
  *p1 = POINT{LONG(x1 + 0.5 - 5 * std::cos(a - side)), LONG(y1 + 0.5 - 5 * std::sin(a - side))};
  *p2 = POINT{LONG(x1 + 0.5 - 5 * std::cos(a + side)), LONG(y1 + 0.5 - 5 * std::sin(a + side))};
}

void DrawArrow(CDC* dc, int x1, int y1, int x2, int y2) {
  if (!dc || (x1 == x2 && y1 == y2)) return;
  POINT p1, p2;
  ArrowHeadPoints(x1, y1, x2, y2, &p1, &p2);
  // One connected path from the tail to the head and round the triangle, which leaves the current
  // position at the head.
  dc->MoveTo(x2, y2);
  dc->LineTo(x1, y1);
  dc->LineTo(p1.x, p1.y);
  dc->LineTo(p2.x, p2.y);
  dc->LineTo(x1, y1);
}

/*
 * Paints the panel in layers, where later ones cover earlier ones: background, frame, needle strip
 * at the left, dial, rays with their labels, and last the axis with its hub. DrawFundActionWheel
 * takes its centre and radius from WheelGeometryOf, which keeps 70 pixels free at the left for
 * DrawNeedle. The same record and weights feed the needle and the rays, but the needle shows the
 * balance of the two sides while the rays compare the six values with one another.
 */
#include "fund_action_wheel.h"

#include <algorithm>
#include <cmath>

#include "gauge_draw.h"
#include "gdi.h"
#include "lt_records.h"
#include "profile.h"
#include "string_printf.h"

namespace {

COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }

struct Category {
  const char* name;
  int twelfths;  // label row: top + h * twelfths / 12
  COLORREF colour;
  // Buy rays tilt upwards and sell rays downwards.
  bool buy;
};
// In the record's order: 拉升, 跟风, 抄底, 打压, 杀跌, 抛压.
constexpr Category kCategories[6] = {
    {"拉升", 1, RGB(253, 1, 0), true},    {"跟风", 3, RGB(248, 4, 250), true},
    {"抄底", 5, RGB(253, 128, 0), true},  {"打压", 11, RGB(37, 233, 35), false},
    {"杀跌", 9, RGB(5, 248, 132), false}, {"抛压", 7, RGB(8, 194, 207), false},
};

void DrawNeedle(CDC* dc, const RECT& strip, const SQuillCjData& record, const float weights[6], int limit) {
  float buy = 0, sell = 0;
  CalcLtRatio(record, 66, &buy, &sell, weights);
  // Balanced sides leave the strip empty, without arrow or figure.
  if (buy == sell) return;
  const int h = strip.bottom - strip.top;
  const int cx = (strip.left + strip.right) / 2;
  const bool up = buy > sell;
  const float d = up ? buy - sell : sell - buy;
  // Differences below 40 are drawn as 40 so that the arrow stays visible. At h = 300 a difference
  // of 20 gives 40 pixels; the cap keeps a large one within the dial's inner radius.
  const int length = std::min(int(std::max(d, 40.0f) * float(h) / 300.0f), limit);
  const COLORREF colour = up ? RGB(255, 0, 0) : RGB(0, 255, 0);
  // The start lies h / 4 behind the middle and the same h / 4 is added to the drawn length, so the
  // tip ends `length` pixels past the middle. At h = 300 and length 40 an upward arrow runs from
  // 225 to 110, with the middle at 150.
  const int startY = up ? strip.top + 3 * h / 4 : strip.top + h / 4;
  const double pi = 3.14159265358979323846;
  const POINT tip =
      DrawPolarLabel(dc, cx, startY, up ? pi / 2 : -pi / 2, length + h / 4, 10, 25, 25, 0, colour, FALSE);

  CFont font;
  font.CreateFont(14, 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
  const std::string text = quill::StringPrintf("%.1f", double(buy - sell));
  SIZE size{};
  MeasureText(dc, &font, text.c_str(), int(text.size()), &size);
  const int w = size.cx + 4, bh = size.cy + 4;
  // The box sits beyond the tip, above it for buying and below it for selling, so it does not
  // cover the arrow and lies outside the half painted over afterwards.
  const RECT box = up ? RECT{cx - w / 2, tip.y - bh, cx - w / 2 + w, tip.y}
                      : RECT{cx - w / 2, tip.y, cx - w / 2 + w, tip.y + bh};
  DrawLabelBox(dc, &box, colour, RGB(128, 128, 128), RGB(255, 255, 255), &font, text.c_str(), 2);
  // The arrow starts a quarter beyond the middle; only the half on the
  // needle's side shows.
  const int middle = strip.top + h / 2;
  if (up)
    dc->FillSolidRect(strip.left, middle, strip.right - strip.left, strip.bottom - middle, Colour(15));
  else
    dc->FillSolidRect(strip.left, strip.top, strip.right - strip.left, middle - strip.top, Colour(15));
}

}  // namespace

WheelGeometry WheelGeometryOf(const RECT& area) {
  const int h = area.bottom - area.top;
  // An area 300 wide and 200 high gives a centre at 70, 100 from its corner and a radius of 90.
  return {area.left + 70, area.top + h / 2, std::min(int(area.right - area.left), h / 2 - 10)};
}

void DrawFundActionWheel(CDC* dc, RECT area, BOOL framed, const SQuillCjData* record, const float weights[6]) {
  if (!dc || area.right <= area.left || area.bottom <= area.top) return;
  dc->FillSolidRect(&area, Colour(15));
  const int h = area.bottom - area.top;
  const WheelGeometry g = WheelGeometryOf(area);
  // A panel too small for a dial of ten pixels' depth keeps its background.
  if (g.radius <= 10) return;
  if (framed) dc->Draw3dRect(&area, Colour(16), Colour(16));
  const int inner = g.radius - 10;
  if (record) DrawNeedle(dc, RECT{area.left, area.top, area.left + 70, area.bottom}, *record, weights, inner);

  COLORREF sectors[10];
  for (int k = 0; k < 10; ++k) sectors[k] = k < 5 ? RGB(6, 29, 13) : RGB(48, 10, 1);
  const COLORREF edge = AfxGetProfile().IsBlackGround() ? RGB(64, 64, 64) : RGB(200, 200, 200);
  DrawPieChart(dc, g.cx, g.cy, g.radius, inner, sectors, 10, edge, RGB(184, 176, 189), Colour(15), FALSE);
  {
    CPen pen(PS_SOLID, 1, RGB(184, 176, 189));
    // The old pen goes back before the block ends, because a GDI pen must not be destroyed while
    // it is selected.
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(g.cx, area.top);
    dc->LineTo(g.cx, area.bottom);
    dc->SelectObject(old);
  }

  if (record) {
    CFont font;
    font.CreateFont(13, 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
    CFont* oldFont = dc->SelectObject(&font);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    int max = 0;
    // Rays are scaled by the largest raw value, which reaches the inner radius; the weights do not
    // change their length.
    for (int k = 0; k < 6; ++k) max = std::max(max, int(record->m_nValues[k]));
    for (int k = 0; k < 6; ++k) {
      const Category& c = kCategories[k];
      const int value = record->m_nValues[k];
      // asin is defined only up to 1, hence the clamp. A weight of 0.5 tilts the ray by 30
      // degrees, a weight of 1 stands it upright.
      const double weight = std::clamp(double(weights[k]), 0.0, 1.0);
      if (value > 0 && max > 0) {
        const double angle = c.buy ? std::asin(weight) : -std::asin(weight);
        // The product is taken in 64 bits, since value * inner could overflow an int.
        const int length = int(int64_t(value) * inner / max);
        DrawPolarLabel(dc, g.cx, g.cy, angle, length, 1, 8, 4, 0, c.colour, FALSE);
      }
      // The label uses the weight unclamped: value 500 at weight 0.5 reads 25.0. It is written
      // even when the value is zero and has no ray.
      const std::string label =
          quill::StringPrintf("%s %4.1f ", c.name, double(value) * double(weights[k]) * 0.1);
      const int y = area.top + h * c.twelfths / 12;
      RECT row{area.left, y - 10, area.right, y + 10};
      dc->SetTextColor(c.colour);
      dc->DrawText(label.c_str(), -1, &row, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldFont);
  }

  CPen axis(PS_SOLID, 3, RGB(255, 128, 0));
  CPen* oldPen = dc->SelectObject(&axis);
  dc->MoveTo(area.left, g.cy);
  dc->LineTo(g.cx, g.cy);
  CPen dotPen(PS_SOLID, 1, RGB(255, 255, 0));
  CBrush dot(RGB(255, 255, 0));
  // This replaces the axis pen, which needs no saving; the pen to restore is still the one in
  // oldPen.
  dc->SelectObject(&dotPen);
  CBrush* oldBrush = dc->SelectObject(&dot);
  dc->Ellipse(g.cx - 4, g.cy - 4, g.cx + 4, g.cy + 4);
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
}

/*
 * Draws a half-ring chart, filled arrows and small framed labels. The ring fills the right half of
 * a circle from coloured slices, either of equal angle or narrowing logarithmically away from the
 * horizontal, and is outlined last so that the slices cannot cover the outline. DrawPolarLabel
 * turns an angle and a radius into a tip point and has DrawArrow draw the pointer to it. Pens,
 * brushes and fonts selected here are put back before the local ones are destroyed.
 */
#include "gauge_draw.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Degrees run counterclockwise from the right. The sine is subtracted because y grows downwards,
// so 90 degrees gives the point above the centre.
POINT OnCircle(int cx, int cy, int radius, double degrees) {
  const double a = degrees * kPi / 180.0;
  return POINT{int(cx + radius * std::cos(a)), int(cy - radius * std::sin(a))};
}

// One slice of the ring: the outer sector in its colour, then the inner
// sector over the same radials in the centre's colour.
void DrawSlice(CDC* dc, const RECT& outer, const RECT& inner, POINT start, POINT end, COLORREF colour,
               CBrush* innerBrush) {
  CBrush brush(colour);
  CBrush* old = dc->SelectObject(&brush);
  dc->Pie(&outer, start, end);
  dc->SelectObject(innerBrush);
  dc->Pie(&inner, start, end);
  // Takes the local brush out of the context before it is destroyed.
  dc->SelectObject(old);
}

}  // namespace

double LogSliceEndDegrees(int k, int h) {
  // A quarter of no slices (a single slice in all) has its one slice end at
  // the vertical.
  if (h <= 0) return 90.0;
  // Maps k = 0 to 0 degrees and k = h to 90, with ever narrower steps between. For h = 4 the
  // slices end at about 46, 67, 80 and 90 degrees.
  return std::log10(1.0 + 9.0 * k / h) * 90.0;
}

void DrawPieChart(CDC* dc, int cx, int cy, int outerRadius, int innerRadius, const COLORREF* colours, int count,
                  COLORREF outline, COLORREF slicePen, COLORREF innerFill, BOOL logarithmic) {
  if (!dc) return;
  const RECT outer{cx - outerRadius, cy - outerRadius, cx + outerRadius, cy + outerRadius};
  const RECT inner{cx - innerRadius, cy - innerRadius, cx + innerRadius, cy + innerRadius};
  CPen pen(PS_SOLID, 1, slicePen);
  CBrush centre(innerFill);
  CPen* oldPen = dc->SelectObject(&pen);
  CBrush* oldBrush = dc->SelectObject(&centre);
  // Without colours no slices are drawn, but the outline below still is.
  if (colours && count > 0) {
    if (!logarithmic) {
      POINT start{cx, cy + outerRadius};
      for (int k = 0; k < count; ++k) {
        // Here the angle is measured from the bottom, reaching the top at pi, so the slices follow
        // one another counterclockwise as Pie expects. With two slices the first ends at the far
        // right.
        const double a = kPi * (k + 1) / count;
        const POINT end{int(cx + outerRadius * std::sin(a)), int(cy + outerRadius * std::cos(a))};
        DrawSlice(dc, outer, inner, start, end, colours[k], &centre);
        start = end;
      }
    } else {
      // The array is split at the horizontal, and each half is drawn outwards from there. With
      // count 6 the upper slices take colours 3, 4, 5 and the lower ones 2, 1, 0, so the array
      // reads from bottom to top as in the even layout.
      const int h = count / 2;
      POINT start{cx + outerRadius, cy};
      for (int k = 1; k <= count - h; ++k) {
        const POINT end = OnCircle(cx, cy, outerRadius, LogSliceEndDegrees(k, h));
        DrawSlice(dc, outer, inner, start, end, colours[h + k - 1], &centre);
        start = end;
      }
      // Below the horizontal the same angles mirrored; each sector still
      // runs counterclockwise, from the lower radial up to the upper one.
      POINT upper{cx + outerRadius, cy};
      for (int k = 1; k <= h; ++k) {
        const POINT lower = OnCircle(cx, cy, outerRadius, -LogSliceEndDegrees(k, h));
        DrawSlice(dc, outer, inner, lower, upper, colours[h - k], &centre);
        upper = lower;
      }
    }
  }
  CPen outlinePen(PS_SOLID, 1, outline);
  dc->SelectObject(&outlinePen);
  // Arc uses the two points only for their direction from the centre, which is why the inner arc
  // can take points on the outer circle. Counterclockwise from bottom to top is the right half;
  // the vertical line then closes it.
  dc->Arc(&outer, POINT{cx + 1, cy + outerRadius}, POINT{cx, cy - outerRadius});
  dc->Arc(&inner, POINT{cx + 1, cy + outerRadius}, POINT{cx, cy - outerRadius});
  dc->MoveTo(cx, cy + outerRadius);
  dc->LineTo(cx, cy - outerRadius);
  dc->SelectObject(oldPen);
  dc->SelectObject(oldBrush);
}

void DrawArrow(CDC* dc, int x0, int y0, int x1, int y1, int shaftHalfWidth, int headLength, int headHalfWidth,
               int notch, COLORREF colour, BOOL noPolygon) {
  // The half width of the head is a divisor below, so zero has to leave here.
  if (!dc || noPolygon || headHalfWidth == 0) return;
  // The arrow runs from the first point to a tip at the second, the reverse of the chart arrow of
  // the same name. dy is flipped so that up is positive.
  const double dx = x1 - x0, dy = y0 - y1;
  // At least 1, so two equal points do not divide by zero.
  const double L = std::max(std::sqrt(dx * dx + dy * dy), 1.0);
  const double ux = dx / L, uy = dy / L;
  const double c = shaftHalfWidth, d = headLength, e = headHalfWidth;
  // Distance back from the tip to where the shaft's edge meets the slanted rear of the head. With
  // headLength 10, notch 4, shaft half width 2 and head half width 4 it is 10 - 4 + 2 = 8, between
  // 6 on the centre line and 10 at the corners.
  const double N = d - notch + c * notch / e;
  // The outline goes up one side to the tip and back down the other. With those sizes an arrow
  // from (0, 0) to (20, 0) passes (0, -2), (12, -2) and (10, -4) before the tip.
  const POINT points[9] = {
      {x0, y0},
      {int(x0 - c * uy), int(y0 - c * ux)},
      {int(x1 - N * ux - c * uy), int(y1 + N * uy - c * ux)},
      {int(x1 - d * ux - e * uy), int(y1 + d * uy - e * ux)},
      {x1, y1},
      {int(x1 - d * ux + e * uy), int(y1 + d * uy + e * ux)},
      {int(x1 - N * ux + c * uy), int(y1 + N * uy + c * ux)},
      {int(x0 + c * uy), int(y0 + c * ux)},
      {x0, y0},
  };
  CPen pen(PS_SOLID, 1, colour);
  CBrush brush(colour);
  CPen* oldPen = dc->SelectObject(&pen);
  CBrush* oldBrush = dc->SelectObject(&brush);
  dc->Polygon(points, 9);
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
}

POINT DrawPolarLabel(CDC* dc, int cx, int cy, double angle, int radius, int shaftHalfWidth, int headLength,
                     int headHalfWidth, int notch, COLORREF colour, BOOL noPolygon) {
  // The angle is in radians here, unlike in OnCircle. The tip is returned even when no arrow is
  // drawn, so it can still be used to place a text.
  const POINT tip{int(cx + radius * std::cos(angle)), int(cy - radius * std::sin(angle))};
  DrawArrow(dc, cx, cy, tip.x, tip.y, shaftHalfWidth, headLength, headHalfWidth, notch, colour, noPolygon);
  return tip;
}

BOOL MeasureText(CDC* dc, CFont* font, const char* text, int length, SIZE* size) {
  if (!dc || !size) return FALSE;
  // A null font means measuring with the one already selected, and then there is nothing to put
  // back.
  CFont* old = font ? dc->SelectObject(font) : nullptr;
  *size = dc->GetTextExtent(text, length);
  const BOOL ok = TRUE;
  if (old) dc->SelectObject(old);
  return ok;
}

void DrawLabelBox(CDC* dc, const RECT* box, COLORREF fill, COLORREF frame, COLORREF textColour, CFont* font,
                  const char* text, int inset) {
  if (!dc || !box) return;
  CFont* oldFont = font ? dc->SelectObject(font) : nullptr;
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const UINT oldAlign = dc->SetTextAlign(TA_LEFT | TA_TOP);
  dc->SetTextColor(textColour);
  // Fill, frame and text go in this order, as each is painted over the one before.
  dc->FillSolidRect(box, fill);
  dc->Draw3dRect(box, frame, frame);
  if (text) dc->TextOut(box->left + inset, box->top + inset, text, -1);
  dc->SetTextAlign(oldAlign);
  dc->SetBkMode(oldMode);
  if (oldFont) dc->SelectObject(oldFont);
}

// Helpers of the skinned-control tests: colours compared with a tolerance
// (text is smoothed, JPEG is lossy) and colours counted in an area of a
// grabbed picture, so a test checks what a control shows without pinning
// where a font puts its strokes.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <cstdlib>

#include "wnd.h"

namespace skintest {

inline QColor Q(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

inline bool Near(const QColor& a, COLORREF b, int tolerance = 24) {
  return std::abs(a.red() - GetRValue(b)) <= tolerance && std::abs(a.green() - GetGValue(b)) <= tolerance &&
         std::abs(a.blue() - GetBValue(b)) <= tolerance;
}

inline int CountNear(const QImage& image, const QRect& area, COLORREF colour, int tolerance = 24) {
  int n = 0;
  QRect r = area.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (Near(image.pixelColor(x, y), colour, tolerance)) ++n;
  return n;
}

inline int CountNear(const QImage& image, COLORREF colour, int tolerance = 24) {
  return CountNear(image, image.rect(), colour, tolerance);
}

// The mouse over a point of the control: the pointer put there first, so the
// control's request for a leave notice finds it inside.
inline void MouseOver(CWnd& control, int x, int y) {
  POINT p{x, y};
  control.ClientToScreen(&p);
  ::SetCursorPos(p.x, p.y);
  control.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(WORD(x), WORD(y)));
}

}  // namespace skintest

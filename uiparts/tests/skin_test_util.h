// Helpers of the skinned-control tests: colours compared with a tolerance
// (text is smoothed, JPEG is lossy) and colours counted in an area of a
// grabbed picture, so a test checks what a control shows without pinning
// where a font puts its strokes.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "ui_qt.h"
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

// Relative luminance of a colour (0 black to 1 white), as the contrast
// guidelines for the web reckon it.
inline double Luminance(const QColor& c) {
  auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// How clearly the text of an area stands out from what is behind it: the
// contrast ratio (1 none, 21 black on white) between the area's median
// luminance, its background, and the pixel farthest from it, the text's
// ink. An area without text gives 1.
inline double TextContrast(const QImage& image, const QRect& area) {
  std::vector<double> l;
  const QRect r = area.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) l.push_back(Luminance(image.pixelColor(x, y)));
  if (l.empty()) return 1;
  std::vector<double> sorted = l;
  std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
  const double back = sorted[sorted.size() / 2];
  double ink = back;
  for (double v : l)
    if (std::abs(v - back) > std::abs(ink - back)) ink = v;
  return (std::max(back, ink) + 0.05) / (std::min(back, ink) + 0.05);
}

// The control's rectangle in its top-level window's client area.
inline QRect RectInDialog(CWnd& dialog, CWnd& control) {
  CRect r;
  control.GetWindowRect(&r);
  dialog.ScreenToClient(&r);
  return QRect(r.left, r.top, r.Width(), r.Height());
}

// A control that leaves no mark on the picture of its dialog: the picture
// is the same once the control is gone. The control is destroyed.
inline bool LeavesNoMark(CWnd& dialog, UINT id) {
  CWnd* control = dialog.GetDlgItem(int(id));
  if (!control) return false;
  const QRect area = RectInDialog(dialog, *control);
  auto grab = [&] {
    for (int i = 0; i < 3; ++i) wp::PumpMessages();
    return wp::ui::GrabWindow(dialog.m_hWnd).copy(area);
  };
  const QImage with = grab();
  ::DestroyWindow(control->m_hWnd);
  dialog.Invalidate();
  return grab() == with;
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

/*
 * Draws the faces, ticks and arrows of the skinned controls and picks their colours, brushes,
 * fonts and cursor. The drawing steps put back the pens and brushes they select, and do nothing
 * without a context. Text colours rest on Luminance and Contrast: TextColourOverParent samples the
 * parent's pixels, and InkLegibleOn shifts a given ink. The dialog and input brushes are shared by
 * the process, and a HoverTracker holds the state between the first mouse move and the leave
 * notice.
 */
#include "control_skin.h"

#include <algorithm>
#include <cmath>

namespace uiskin {

void DrawFace(CDC* dc, const RECT& rect, Face face, bool accented) {
  if (!dc) return;
  CRect r(rect);
  if (r.IsRectEmpty()) return;
  CRect inner(r);
  inner.DeflateRect(1, 1);
  switch (face) {
    case Face::Normal: dc->FillGradient(&inner, kFaceTop, kFaceBottom, TRUE); break;
    case Face::Hot: dc->FillGradient(&inner, kFaceHotTop, kFaceHotBottom, TRUE); break;
    case Face::Pressed: dc->FillSolidRect(&inner, kFacePressed); break;
    case Face::Disabled: dc->FillSolidRect(&inner, kFaceDisabled); break;
  }
  // Disabled wins over accented, so a disabled default button shows no accent.
  COLORREF frame = face == Face::Disabled ? kBorderDisabled : accented ? kAccent : kBorder;
  dc->Draw3dRect(&r, frame, frame);
}

void DrawCheckMark(CDC* dc, const RECT& box, COLORREF colour) {
  if (!dc) return;
  CRect b(box);
  if (b.Width() < 6 || b.Height() < 6) return;
  CPen pen(PS_SOLID, 2, colour);
  CPen* old = dc->SelectObject(&pen);
  // In a 20 by 20 box at the origin the strokes run from (4, 10) to (8, 15) and up to (16, 5).
  int x0 = b.left + b.Width() / 5, y0 = b.top + b.Height() / 2;
  int x1 = b.left + b.Width() * 2 / 5, y1 = b.bottom - b.Height() / 4;
  int x2 = b.right - b.Width() / 5, y2 = b.top + b.Height() / 4;
  dc->MoveTo(x0, y0);
  dc->LineTo(x1, y1);
  dc->LineTo(x2, y2);
  dc->SelectObject(old);
}

void DrawDownArrow(CDC* dc, const RECT& rect, COLORREF colour) {
  if (!dc) return;
  CRect r(rect);
  // A 20 by 16 rectangle gives 16 / 4 = 4: a base 8 wide, 2 above the centre, and the tip 3 below
  // it.
  int half = std::max(2, std::min(r.Width(), r.Height()) / 4);
  CPoint c = r.CenterPoint();
  POINT tri[3] = {{c.x - half, c.y - half / 2}, {c.x + half, c.y - half / 2}, {c.x, c.y + half / 2 + 1}};
  CBrush brush(colour);
  CPen pen(PS_SOLID, 1, colour);
  CBrush* oldBrush = dc->SelectObject(&brush);
  CPen* oldPen = dc->SelectObject(&pen);
  dc->Polygon(tri, 3);
  dc->SelectObject(oldPen);
  dc->SelectObject(oldBrush);
}

HBRUSH DialogBrush() {
  static HBRUSH brush = ::CreateSolidBrush(kDialogBack);
  return brush;
}

HBRUSH InputBrush() {
  static HBRUSH brush = ::CreateSolidBrush(kInputBack);
  return brush;
}

bool HoverTracker::Enter(CWnd* control) {
  // Further moves return false until Leave, so the leave notice is asked for once per visit and
  // the control repaints once.
  if (in_ || !control || !control->m_hWnd) return false;
  TRACKMOUSEEVENT track{};
  track.cbSize = sizeof track;
  track.dwFlags = TME_LEAVE;
  track.hwndTrack = control->m_hWnd;
  ::_TrackMouseEvent(&track);
  in_ = true;
  return true;
}

bool HoverTracker::Leave() {
  bool was = in_;
  in_ = false;
  return was;
}

HBRUSH TransparentText(CDC* dc, COLORREF text) {
  if (dc) {
    dc->SetTextColor(text);
    dc->SetBkMode(TRANSPARENT);
  }
  return reinterpret_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

namespace {

// Relative luminance, 0 black to 1 white.
double Luminance(COLORREF c) {
  // Undoes the sRGB curve, so that the weighted sum below is taken on linear light.
  auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(GetRValue(c)) + 0.7152 * channel(GetGValue(c)) + 0.0722 * channel(GetBValue(c));
}

// The 0.05 keeps black from dividing by zero: white on black gives 1.05 / 0.05 = 21.
double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

}  // namespace

COLORREF TextColourOverParent(CWnd* control) {
  CWnd* parent = control && control->m_hWnd ? control->GetParent() : nullptr;
  if (!parent) return kText;
  CRect area;
  control->GetWindowRect(&area);
  parent->ScreenToClient(&area);
  // A grid of samples of what the parent painted there.
  CClientDC dc(parent);
  double sum = 0;
  int n = 0;
  constexpr int kColumns = 8, kRows = 3;
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      // Samples the middle of each of the 8 by 3 cells: a width of 160 gives offsets 10, 30 and so
      // on up to 150.
      const int x = area.left + (2 * column + 1) * area.Width() / (2 * kColumns);
      const int y = area.top + (2 * row + 1) * area.Height() / (2 * kRows);
      const COLORREF c = dc.GetPixel(x, y);
      // Points that cannot be read are left out of the average; if none can be read, kText is the
      // answer.
      if (c == CLR_INVALID) continue;
      sum += Luminance(c);
      ++n;
    }
  if (n == 0) return kText;
  // The ink that stands out more from the average of what is behind.
  const double back = sum / n;
  return Contrast(back, Luminance(kInkOnLight)) > Contrast(back, Luminance(kText)) ? kInkOnLight : kText;
}

COLORREF InkLegibleOn(COLORREF ink, COLORREF back, double least) {
  const double behind = Luminance(back);
  if (Contrast(Luminance(ink), behind) >= least) return ink;
  // Towards black on a light background, towards white on a dark one, in
  // small steps of the same hue.
  const bool darken = Contrast(behind, 0.0) >= Contrast(behind, 1.0);
  COLORREF step = ink;
  // Step 64 gives pure black or white, which is returned even if the ratio asked for is out of
  // reach.
  for (int k = 1; k <= 64; ++k) {
    const double t = k / 64.0;
    auto mix = [&](int v) { return int(darken ? v * (1 - t) : v + (255 - v) * t + 0.5); };
    step = RGB(mix(GetRValue(ink)), mix(GetGValue(ink)), mix(GetBValue(ink)));
    if (Contrast(Luminance(step), behind) >= least) break;
  }
  return step;
}

bool HandCursor(UINT hitTest) {
  if (hitTest != HTCLIENT) return false;
  ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
  return true;
}

CFont* ControlFont(CWnd* control) {
  if (control)
    if (CFont* f = control->GetFont()) return f;
  return CFont::FromHandle(reinterpret_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)));
}

}  // namespace uiskin

#include "control_skin.h"

#include <algorithm>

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
  COLORREF frame = face == Face::Disabled ? kBorderDisabled : accented ? kAccent : kBorder;
  dc->Draw3dRect(&r, frame, frame);
}

void DrawCheckMark(CDC* dc, const RECT& box, COLORREF colour) {
  if (!dc) return;
  CRect b(box);
  if (b.Width() < 6 || b.Height() < 6) return;
  CPen pen(PS_SOLID, 2, colour);
  CPen* old = dc->SelectObject(&pen);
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

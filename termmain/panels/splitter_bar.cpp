/*
 * Drags a thin bar by moving an inverted line and shifts the window itself on release. The press
 * puts the tracker at the bar's centre and draws the line; each move erases it, clamps the new
 * position and draws it again; the release erases it, moves the bar and notifies the owner. The
 * tracker is held in screen coordinates but the range in the parent's client coordinates, so
 * positions are converted on the way. Draws must stay paired, or a line is left on the parent.
 */
#include "splitter_bar.h"

#include <algorithm>

#include "dc.h"

namespace {
constexpr int kThickness = 5;
constexpr COLORREF kLine = 0xC8C8C8;
constexpr COLORREF kFill = 0xDCDCC8;

HCURSOR SizeCursor(bool vertical) {
  // Both cursors are loaded at the first call and kept; they are shared system cursors, which need
  // no destroying.
  static HCURSOR we = ::LoadCursor(nullptr, IDC_SIZEWE);
  static HCURSOR ns = ::LoadCursor(nullptr, IDC_SIZENS);
  return vertical ? we : ns;
}
}  // namespace

BOOL CSplitterBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  RECT r = rect;
  // A square rectangle counts as horizontal.
  if (r.right - r.left < r.bottom - r.top) {
    orientation_ = kVertical;
    r.right = r.left + kThickness;
  } else {
    orientation_ = kHorizontal;
    r.bottom = r.top + kThickness;
  }
  SizeCursor(true);
  if (!CStatic::Create("", style | SS_NOTIFY, r, parent, id)) return FALSE;
  // Must follow the creation, because a position below 0 is resolved from the bar's window
  // rectangle. Both ends become the centre.
  SetRange(0, 0, -1);
  return TRUE;
}

int CSplitterBar::CentreInParent() {
  RECT r{};
  GetWindowRect(&r);
  if (CWnd* parent = GetParent()) parent->ScreenToClient(&r);
  return orientation_ == kVertical ? (r.left + r.right) / 2 : (r.top + r.bottom) / 2;
}

void CSplitterBar::SetRange(int before, int after, int pos) {
  if (pos < 0) pos = CentreInParent();
  // Position 200 with 50 before and 80 after permits 150 to 280.
  rangeLow_ = pos - before;
  rangeHigh_ = pos + after;
}

void CSplitterBar::DrawTracker(CDC* dc, int x, int y) {
  RECT r{};
  GetWindowRect(&r);
  if (CWnd* parent = GetParent()) parent->ScreenToClient(&r);
  // This mode inverts what lies beneath according to the pen, so a second identical draw restores
  // it. Position, pen and mode must be the same both times.
  const int oldRop = dc->SetROP2(R2_NOTXORPEN);
  CPen pen(PS_SOLID, 1, kLine);
  CPen* oldPen = dc->SelectObject(&pen);
  if (orientation_ == kVertical) {
    for (int lx : {x - 1, x + 1}) {
      dc->MoveTo(lx, r.top);
      dc->LineTo(lx, r.bottom);
    }
  } else {
    for (int ly : {y - 1, y + 1}) {
      dc->MoveTo(r.left, ly);
      dc->LineTo(r.right, ly);
    }
  }
  // The old pen goes back before the local one is destroyed, as a pen still selected into a
  // context cannot be deleted.
  dc->SelectObject(oldPen);
  dc->SetROP2(oldRop);
}

void CSplitterBar::DrawTrackerOnScreen() {
  // The line is drawn over the parent's client area, in its coordinates.
  CWnd* parent = GetParent();
  if (!parent) return;
  POINT p{trackerX_, trackerY_};
  parent->ScreenToClient(&p);
  CClientDC dc(parent);
  DrawTracker(&dc, p.x, p.y);
}

void CSplitterBar::OnPaint() {
  CPaintDC dc(this);
  RECT r{};
  GetClientRect(&r);
  dc.Draw3dRect(&r, ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_BTNSHADOW));
  CPen pen(PS_SOLID, 1, kLine);
  CBrush brush(kFill);
  CPen* oldPen = dc.SelectObject(&pen);
  CBrush* oldBrush = dc.SelectObject(&brush);
  dc.Rectangle(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
  dc.SelectObject(oldBrush);
  dc.SelectObject(oldPen);
}

BOOL CSplitterBar::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
  if (hitTest == HTCLIENT) {
    ::SetCursor(SizeCursor(orientation_ == kVertical));
    return FALSE;
  }
  return CStatic::OnSetCursor(wnd, hitTest, message);
}

void CSplitterBar::OnLButtonDown(UINT flags, CPoint point) {
  CStatic::OnLButtonDown(flags, point);
  dragging_ = TRUE;
  // The bar is 5 pixels thick, so without capture the mouse would leave it at once and the moves
  // would stop arriving.
  SetCapture();
  RECT r{};
  GetWindowRect(&r);
  trackerX_ = (r.left + r.right) / 2;
  trackerY_ = (r.top + r.bottom) / 2;
  start_ = orientation_ == kVertical ? trackerX_ : trackerY_;
  DrawTrackerOnScreen();
}

void CSplitterBar::OnMouseMove(UINT flags, CPoint point) {
  if (dragging_) {
    // Erases the line at the old position, so it has to run before the tracker changes; the first
    // move erases the line drawn by the press.
    DrawTrackerOnScreen();
    POINT p = point;
    ClientToScreen(&p);
    CWnd* parent = GetParent();
    if (parent) parent->ScreenToClient(&p);
    // The upper bound is raised to the lower one if the range is reversed, since clamp requires
    // ordered bounds; the line then stays at the low end.
    if (orientation_ == kVertical)
      p.x = std::clamp<LONG>(p.x, rangeLow_, std::max(rangeLow_, rangeHigh_));
    else
      p.y = std::clamp<LONG>(p.y, rangeLow_, std::max(rangeLow_, rangeHigh_));
    if (parent) parent->ClientToScreen(&p);
    if (orientation_ == kVertical)
      trackerX_ = p.x;
    else
      trackerY_ = p.y;
    DrawTrackerOnScreen();
  }
  CStatic::OnMouseMove(flags, point);
}

void CSplitterBar::OnLButtonUp(UINT flags, CPoint point) {
  if (dragging_) {
    // The last line is erased while the tracker still holds its position and before the bar moves.
    DrawTrackerOnScreen();
    dragging_ = FALSE;
    CWnd* target = GetOwner() ? GetOwner() : GetParent();
    if (target && ::IsWindow(target->m_hWnd)) {
      const int tracked = orientation_ == kVertical ? trackerX_ : trackerY_;
      RECT r{};
      GetWindowRect(&r);
      // The shift is the same in screen and parent coordinates: a bar from 100 to 105 has centre
      // 102, so a tracker at 150 gives 48 and a bar from 148 to 153.
      const int shift = tracked - (orientation_ == kVertical ? (r.left + r.right) / 2 : (r.top + r.bottom) / 2);
      if (CWnd* parent = GetParent()) parent->ScreenToClient(&r);
      if (orientation_ == kVertical)
        r.left += shift, r.right += shift;
      else
        r.top += shift, r.bottom += shift;
      MoveWindow(&r, TRUE);
      SplitterNotify notice{};
      notice.hdr.hwndFrom = m_hWnd;
      notice.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
      notice.hdr.code = kMovedCode;
      notice.delta = tracked - start_;
      // The bar is already in its new place when the owner hears of it, and the call returns
      // before the local record goes out of scope.
      target->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), LPARAM(&notice));
    }
  }
  CStatic::OnLButtonUp(flags, point);
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
}

void MoveWindowEdge(CWnd* wnd, int delta, int edge) {
  if (!wnd || !::IsWindow(wnd->m_hWnd)) return;
  CWnd* parent = wnd->GetParent();
  if (!parent || !::IsWindow(parent->m_hWnd)) return;
  RECT r{};
  wnd->GetWindowRect(&r);
  parent->ScreenToClient(&r);
  // A positive delta enlarges the window at either edge: with the top at 100, edge 4 and delta 10
  // give 90. A window below the bar therefore needs the bar's delta negated.
  if (edge == 3)
    r.bottom += delta;
  else if (edge == 4)
    r.top -= delta;
  wnd->MoveWindow(&r, TRUE);
}

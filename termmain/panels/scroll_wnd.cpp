/*
 * Draws the strip and turns presses, drags and timer ticks into changes of info_.nPos, each
 * reported to the parent by a synchronous message if the position really differs. Draw stores the
 * part rectangles in parts_ and the mouse handlers test against those, so they answer for the
 * strip as last drawn. An arrow press steps once and starts a timer that repeats the step in the
 * direction held in stepUp_, until button-up or the pointer leaving ends it.
 */
#include "scroll_wnd.h"

#include <algorithm>

#include "dc.h"
#include "profile.h"

namespace {
constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kRepeatMs = 120;
}  // namespace

CScrollWnd::~CScrollWnd() {
  // KillTimer needs a live window, and by now the handle may be gone.
  if (::IsWindow(m_hWnd)) StopTimer();
}

void CScrollWnd::StopTimer() {
  if (timerId_) KillTimer(timerId_);
  timerId_ = 0;
}

void CScrollWnd::CalcLayout(const RECT& client, CRectArray& out) { LayoutScrollStrip(client, Range(), out); }

namespace {
void DrawArrowBox(CDC* dc, const RECT& r, bool up, COLORREF bg, COLORREF border, COLORREF arrow) {
  dc->FillSolidRect(&r, bg);
  dc->Draw3dRect(&r, border, border);
  const int w = r.right - r.left, h = r.bottom - r.top;
  const int cx = (r.left + r.right) / 2;
  POINT tri[3];
  if (up) {
    tri[0] = POINT{cx, r.top + h / 3};
    tri[1] = POINT{r.left + w / 3, r.bottom - h / 2};
    tri[2] = POINT{r.right - w / 3, r.bottom - h / 2};
  } else {
    tri[0] = POINT{cx, r.bottom - h / 3};
    tri[1] = POINT{r.left + w / 3, r.top + h / 2};
    tri[2] = POINT{r.right - w / 3, r.top + h / 2};
  }
  CBrush brush(arrow);
  CPen pen(PS_SOLID, 1, arrow);
  CBrush* oldBrush = dc->SelectObject(&brush);
  CPen* oldPen = dc->SelectObject(&pen);
  dc->Polygon(tri, 3);
  // The old pen and brush go back before the local ones are destroyed, because a GDI object must
  // not be deleted while selected into a device context.
  dc->SelectObject(oldPen);
  dc->SelectObject(oldBrush);
}
}  // namespace

void CScrollWnd::Draw(CDC* dc) {
  RECT client{};
  GetClientRect(&client);
  // With an empty client area parts_ keeps the rectangles of the last drawing.
  if (client.right <= client.left || client.bottom <= client.top) return;
  CStProfile& profile = AfxGetProfile();
  const COLORREF bg = profile.GetColor(15);
  const COLORREF border = profile.GetColor(16);
  const COLORREF arrow = ScrollStripArrowColour(bg);
  dc->FillSolidRect(&client, bg);
  dc->Draw3dRect(&client, border, border);
  CalcLayout(client, parts_);
  DrawArrowBox(dc, parts_[kStripUp], true, bg, border, arrow);
  RECT thumb = parts_[kStripThumb];
  thumb.left += 2;
  thumb.right -= 2;
  if (thumb.right > thumb.left && thumb.bottom > thumb.top) dc->FillSolidRect(&thumb, arrow);
  DrawArrowBox(dc, parts_[kStripDown], false, bg, border, arrow);
}

void CScrollWnd::NotifyIfMoved(int oldPos) {
  // Callers pass the position from before their change, so an arrow held at the end of the range
  // sends nothing.
  if (info_.nPos == oldPos) return;
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_SCROLLSTRIP_POS, WPARAM(GetDlgCtrlID()), LPARAM(info_.nPos));
}

void CScrollWnd::Step() {
  if (stepUp_)
    info_.nPos = std::max(info_.nPos - 1, info_.nMin);
  else
    info_.nPos = std::min(info_.nPos + 1, info_.nMax);
}

void CScrollWnd::OnLButtonDown(UINT flags, CPoint point) {
  const int oldPos = info_.nPos;
  int part = -1;
  for (int i = 0; i < parts_.GetSize(); ++i)
    if (CRect(parts_[i]).PtInRect(point)) {
      part = i;
      break;
    }
  switch (part) {
    case kStripUp:
      stepUp_ = 1;
      Step();
      break;
    case kStripDown:
      stepUp_ = 0;
      Step();
      break;
    case kStripThumb:
      dragging_ = 1;
      break;
    case kStripTrackAbove:
    case kStripTrackBelow:
      info_.nPos = ScrollStripPosFromY(parts_, Range(), point.y);
      break;
    default:
      break;
  }
  Invalidate(TRUE);
  // Only the arrows repeat. The first step has been made above, and further ones follow every 120
  // ms.
  if ((part == kStripUp || part == kStripDown) && !timerId_) {
    timerId_ = SetTimer(kRepeatTimer, kRepeatMs);
    pressed_ = 1;
  }
  NotifyIfMoved(oldPos);
  CWnd::OnLButtonDown(flags, point);
}

void CScrollWnd::OnTimer(UINT_PTR id) {
  if (id == timerId_ && timerId_) {
    const int oldPos = info_.nPos;
    Step();
    Invalidate(TRUE);
    NotifyIfMoved(oldPos);
  }
  CWnd::OnTimer(id);
}

void CScrollWnd::OnMouseMove(UINT flags, CPoint point) {
  if (!mouseTracked_) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = m_hWnd;
    track.dwHoverTime = 1;
    mouseTracked_ = ::TrackMouseEvent(&track) ? 1 : 0;
  }
  if (dragging_) {
    // The position comes straight from the pointer's place on the track, with no allowance for
    // where the thumb was gripped.
    const int pos = ScrollStripPosFromY(parts_, Range(), point.y);
    if (pos != info_.nPos) {
      const int oldPos = info_.nPos;
      info_.nPos = pos;
      info_.fMask |= SIF_POS;
      RedrawNow(0);
      NotifyIfMoved(oldPos);
    }
  }
  CWnd::OnMouseMove(flags, point);
}

void CScrollWnd::OnLButtonUp(UINT flags, CPoint point) {
  StopTimer();
  pressed_ = 0;
  dragging_ = 0;
  CWnd::OnLButtonUp(flags, point);
}

void CScrollWnd::OnMouseLeave() {
  // TME_LEAVE tracking ends once the leave message is sent, so clearing the flag makes the next
  // mouse move ask for it again.
  mouseTracked_ = 0;
  StopTimer();
  pressed_ = 0;
}

/*
 * Takes over painting and mouse tracking from a standard scroll bar control, which still stores
 * the range, page and position. Layout rebuilds layout_ from the client area and that stored
 * record, and painting and hit-testing both read it. A press runs one of three message loops under
 * mouse capture; they send scroll messages to the parent and do not set the position themselves.
 * OnReflectedScroll answers such a request by handing it to a callback or by setting the new
 * position, which repaints the bar through WindowProc.
 */
#include "skin_scroll_bar.h"

#include "dc.h"
#include "messages.h"

namespace {
constexpr UINT_PTR kRepeatTimer = 1001;
constexpr UINT kArrowRepeatMs = 100;
constexpr UINT kPageRepeatMs = 50;
constexpr COLORREF kHeldHorizontalArrow = 0x800000;

bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
}  // namespace

CSkinScrollBar::CSkinScrollBar()
    : m_colours{0, 0x0000FF, 0, 0, 0, 0, 0, 0x800000} {}

ScrollRange CSkinScrollBar::ReadRange() {
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(&si, SIF_ALL);
  return ScrollRange{si.nMin, si.nMax, si.nPage, si.nPos};
}

void CSkinScrollBar::Layout() {
  RECT client{};
  GetClientRect(&client);
  layout_ = LayoutSkinScrollBar(client, IsVertical(), ReadRange());
}

// A skin wins over the colour callback, which wins over the stored values. The kSkinRaisedThumb
// entry is a switch rather than a colour.
void CSkinScrollBar::Colours(COLORREF out[kSkinColours]) {
  if (skin_) {
    out[kSkinBackground] = skin_->GetPartColor(1);
    out[kSkinFrame] = skin_->GetPartColor(2);
    out[kSkinThumb] = skin_->GetPartColor(3);
    out[kSkinRaisedThumb] = skin_->GetPartFlag(8) ? 1 : 0;
    out[kSkinArrowFill] = skin_->GetPartColor(5);
    out[kSkinArrowGlyph] = skin_->GetPartColor(6);
    out[kSkinThumbLines] = skin_->GetPartColor(4);
    out[kSkinArrowHeld] = skin_->GetPartColor(7);
    return;
  }
  if (m_colour) {
    const COLORREF a = m_colour(m_userData, this, 0);
    const COLORREF b = m_colour(m_userData, this, 1);
    // The answers are written into m_colours, so they remain as the stored values if the callback
    // is later removed. kSkinThumbLines and kSkinArrowHeld keep what they had.
    m_colours[kSkinBackground] = m_colours[kSkinArrowFill] = a;
    m_colours[kSkinFrame] = m_colours[kSkinThumb] = m_colours[kSkinArrowGlyph] = b;
    m_colours[kSkinRaisedThumb] = 1;
  }
  for (int i = 0; i < kSkinColours; ++i) out[i] = m_colours[i];
}

void CSkinScrollBar::OnPaint() {
  CPaintDC dc(this);
  COLORREF c[kSkinColours];
  Colours(c);
  Layout();
  const bool vertical = IsVertical();
  CBrush glyphBrush(c[kSkinArrowGlyph]);
  CPen glyphPen(PS_SOLID, 1, c[kSkinArrowGlyph]);
  CBrush* oldBrush = dc.SelectObject(&glyphBrush);
  CPen* oldPen = dc.SelectObject(&glyphPen);
  const int oldMode = dc.SetBkMode(TRANSPARENT);
  dc.Draw3dRect(&layout_.client, c[kSkinFrame], c[kSkinFrame]);
  dc.FillSolidRect(&layout_.inner, c[kSkinBackground]);

  const auto arrow = [&](const RECT& r, bool held, bool first) {
    if (Empty(r)) return;
    RECT fill{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    dc.FillSolidRect(&fill, held ? (vertical ? c[kSkinArrowHeld] : kHeldHorizontalArrow) : c[kSkinArrowFill]);
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    POINT p[4];
    if (vertical && first) {
      p[0] = {cx - 5, cy + 2}, p[1] = {cx + 5, cy + 2}, p[2] = {cx, cy - 3};
    } else if (vertical) {
      p[0] = {cx - 5, cy - 2}, p[1] = {cx, cy + 3}, p[2] = {cx + 5, cy - 2};
    } else if (first) {
      p[0] = {cx - 3, cy}, p[1] = {cx + 2, cy + 5}, p[2] = {cx + 2, cy - 5};
    } else {
      p[0] = {cx - 2, cy + 5}, p[1] = {cx + 3, cy}, p[2] = {cx - 2, cy - 5};
    }
    p[3] = p[0];
    dc.Polygon(p, 4);
  };
  arrow(layout_.first, pressed_ & kFirstArrowHeld, true);
  arrow(layout_.second, pressed_ & kSecondArrowHeld, false);

  const RECT& t = layout_.thumb;
  if (!Empty(t)) {
    dc.FillSolidRect(&t, c[kSkinThumb]);
    if (c[kSkinRaisedThumb]) {
      // The raised look covers the thumb colour with fixed greys: a 0x333333 edge two pixels wide,
      // a 0x4C4C4C face and a 0x666666 highlight along the top and left.
      dc.FillSolidRect(&t, 0x333333);
      const RECT in{t.left + 2, t.top + 2, t.right - 2, t.bottom - 2};
      if (!Empty(in)) dc.FillSolidRect(&in, 0x4C4C4C);
      CPen light(PS_SOLID, 1, 0x4C4C4C);
      dc.SelectObject(&light);
      dc.MoveTo(t.right - 3, t.top + 2);
      dc.LineTo(t.left + 2, t.top + 2);
      dc.LineTo(t.left + 2, t.bottom - 2);
      CPen lighter(PS_SOLID, 1, 0x666666);
      dc.SelectObject(&lighter);
      dc.MoveTo(t.right - 2, t.top + 1);
      dc.LineTo(t.left + 1, t.top + 1);
      dc.LineTo(t.left + 1, t.bottom - 2);
      // The local pens are about to be destroyed, so the longer-lived pen is selected first.
      dc.SelectObject(&glyphPen);
    } else {
      CPen grip(PS_SOLID, 1, c[kSkinThumbLines]);
      dc.SelectObject(&grip);
      if (vertical) {
        dc.MoveTo(t.left + 1, t.top + 2);
        dc.LineTo(t.right - 1, t.top + 2);
        dc.MoveTo(t.left + 1, t.bottom - 2);
        dc.LineTo(t.right - 1, t.bottom - 2);
      } else {
        dc.MoveTo(t.left + 2, t.top + 1);
        dc.LineTo(t.left + 2, t.bottom - 1);
        dc.MoveTo(t.right - 2, t.top + 1);
        dc.LineTo(t.right - 2, t.bottom - 1);
      }
      dc.SelectObject(&glyphPen);
    }
  }
  dc.SetBkMode(oldMode);
  dc.SelectObject(oldPen);
  dc.SelectObject(oldBrush);
}

void CSkinScrollBar::RepaintNow(const RECT& part) {
  InvalidateRect(&part, FALSE);
  UpdateWindow();
}

// The message carries only 16 bits of position: 70000 arrives as 4464. A parent with a longer
// range reads the full value from nTrackPos, which WindowProc fills from trackPos_.
void CSkinScrollBar::Notify(UINT code, int pos) {
  if (CWnd* parent = GetParent())
    parent->SendMessage(IsVertical() ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(WORD(code), WORD(pos)), LPARAM(m_hWnd));
}

LRESULT CSkinScrollBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case SBM_SETPOS:
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      // The bar paints itself: the control's own redraw is not wanted.
      const LRESULT r = CScrollBar::WindowProc(message, message == SBM_SETRANGEREDRAW ? 0 : wParam, lParam);
      Invalidate(FALSE);
      UpdateWindow();
      return r;
    }
    case SBM_SETSCROLLINFO: {
      auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
      const ScrollRange before = ReadRange();
      const int trackBefore = trackPos_;
      // The standard control ignores nTrackPos when a record is set, so the value is kept here.
      if (info && (info->fMask & SIF_TRACKPOS)) trackPos_ = info->nTrackPos;
      const LRESULT r = CScrollBar::WindowProc(message, 0, lParam);
      // Its owner sets the same range at every paint of its own: the bar
      // paints again only when what it shows changed.
      const ScrollRange after = ReadRange();
      if (trackPos_ != trackBefore || after.nMin != before.nMin || after.nMax != before.nMax ||
          after.nPage != before.nPage || after.nPos != before.nPos) {
        Invalidate(FALSE);
        UpdateWindow();
      }
      return r;
    }
    case SBM_GETSCROLLINFO: {
      const LRESULT r = CScrollBar::WindowProc(message, wParam, lParam);
      auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
      // The drag runs in ThumbLoop rather than in the control, which therefore has no track
      // position of its own to report.
      if (info && (info->fMask & SIF_TRACKPOS)) info->nTrackPos = trackPos_;
      return r;
    }
    // Neither press message reaches the base class, where a standard scroll bar would start its
    // own tracking loop.
    case WM_LBUTTONDBLCLK:
      return 0;
    case WM_LBUTTONDOWN:
      OnPress(CPoint(lParam));
      return 0;
    default:
      return CScrollBar::WindowProc(message, wParam, lParam);
  }
}

void CSkinScrollBar::OnPress(CPoint point) {
  Layout();
  if (Inside(layout_.first, point))
    ArrowLoop(true);
  else if (Inside(layout_.second, point))
    ArrowLoop(false);
  else if (Inside(layout_.thumb, point))
    ThumbLoop(point);
  else
    TrackLoop(point);
}

void CSkinScrollBar::ArrowLoop(bool first) {
  // Copied because painting rebuilds layout_, and both repaints must cover the same arrow.
  const RECT part = first ? layout_.first : layout_.second;
  SetCapture();
  SetTimer(kRepeatTimer, kArrowRepeatMs);
  pressed_ |= first ? kFirstArrowHeld : kSecondArrowHeld;
  RepaintNow(part);
  wp::ui::CaptureLoop loop(m_hWnd);
  MSG msg{};
  // Nothing breaks out of the loop: button-up releases the capture, and the state set above is
  // undone after the loop. Messages not handled here are dispatched, so other windows go on
  // working.
  while (loop.Next(msg)) {
    if (msg.hwnd == m_hWnd && msg.message == WM_LBUTTONUP) {
      ::ReleaseCapture();
    } else if (msg.hwnd == m_hWnd && msg.message == WM_LBUTTONDBLCLK) {
    } else if (msg.hwnd == m_hWnd && msg.message == WM_TIMER) {
      // The first step comes with the first tick, not with the press.
      Notify(first ? SB_LINEUP : SB_LINEDOWN, 0);
    } else {
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
  }
  pressed_ &= ~(first ? kFirstArrowHeld : kSecondArrowHeld);
  KillTimer(kRepeatTimer);
  RepaintNow(part);
}

void CSkinScrollBar::ThumbLoop(CPoint point) {
  const bool vertical = IsVertical();
  pressed_ |= kThumbHeld;
  RepaintNow(layout_.thumb);
  SkinThumbDrag drag(layout_, vertical, ReadRange(), vertical ? point.y : point.x);
  SetCapture();
  wp::ui::CaptureLoop loop(m_hWnd);
  MSG msg{};
  while (loop.Next(msg)) {
    if (msg.hwnd == m_hWnd && msg.message == WM_LBUTTONUP) {
      ::ReleaseCapture();
    } else if (msg.hwnd == m_hWnd && msg.message == WM_LBUTTONDBLCLK) {
    } else if (msg.hwnd == m_hWnd && msg.message == WM_MOUSEMOVE) {
      const CPoint at(msg.lParam);
      // trackPos_ is set before the parent is told, because the parent may ask for nTrackPos while
      // handling the message. No closing message follows the drag, so the parent must act on
      // SB_THUMBTRACK.
      trackPos_ = drag.Move(ReadRange(), vertical ? at.y : at.x);
      Notify(SB_THUMBTRACK, trackPos_);
    } else {
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
  }
  pressed_ &= ~kThumbHeld;
  Layout();
  RepaintNow(layout_.thumb);
}

void CSkinScrollBar::TrackLoop(CPoint point) {
  const bool vertical = IsVertical();
  const int press = vertical ? point.y : point.x;
  // OnPress has ruled out the thumb itself, so comparing with its start is enough to choose the
  // side. The direction then stays fixed for the whole press.
  const bool after = press >= (vertical ? layout_.thumb.top : layout_.thumb.left);
  SetTimer(kRepeatTimer, kPageRepeatMs);
  SetCapture();
  wp::ui::CaptureLoop loop(m_hWnd);
  MSG msg{};
  while (loop.Next(msg)) {
    if (msg.hwnd == m_hWnd && msg.message == WM_LBUTTONUP) {
      ::ReleaseCapture();
    } else if (msg.hwnd == m_hWnd && msg.message == WM_LBUTTONDBLCLK) {
    } else if (msg.hwnd == m_hWnd && msg.message == WM_TIMER) {
      // In a vertical bar 16 wide and 200 high with range 0..99, page 10 and position 45, the
      // thumb covers 91 to 107. A press at 150 pages down to 55, 65 and 75, if the parent applies
      // each request; at 75 the thumb covers 140 to 156, which contains 150, and paging ends. An
      // empty thumb contains no point, so then only button-up ends it.
      Notify(after ? SB_PAGEDOWN : SB_PAGEUP, 0);
      // Paging stops once the thumb has come under the press (the bar has
      // repainted with the new position by now).
      Layout();
      const RECT& t = layout_.thumb;
      const int lo = vertical ? t.top : t.left, hi = vertical ? t.bottom : t.right;
      if (press >= lo && press < hi) ::ReleaseCapture();
    } else {
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
  }
  KillTimer(kRepeatTimer);
}

BOOL CSkinScrollBar::OnReflectedScroll(UINT, UINT code, UINT pos) {
  // With this callback set the bar does not move itself; the callback has to set any new position.
  if (m_onScroll) {
    m_onScroll(m_userData, this, code, int(pos));
    return TRUE;
  }
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(&si, SIF_ALL);
  const int old = si.nPos;
  // The 16-bit pos argument is not used here, because nTrackPos holds the full drag position.
  const int next = SkinScrollRequestPos(ScrollRange{si.nMin, si.nMax, si.nPage, si.nPos}, si.nTrackPos, code);
  SCROLLINFO set{sizeof set, SIF_POS, 0, 0, 0, next, 0};
  SetScrollInfo(&set, TRUE);
  if (m_onPositionChanged) m_onPositionChanged(m_userData, this, old, next);
  return TRUE;
}

void CSkinScrollBar::PostNcDestroy() {
  // The callback comes first, while the bar is still valid, and must not delete it because
  // m_autoDelete is read afterwards. With m_autoDelete set the bar must have been made with new,
  // and no member may be touched after the delete.
  if (m_onDestroyed) m_onDestroyed(m_userData, this);
  if (m_autoDelete) delete this;
}

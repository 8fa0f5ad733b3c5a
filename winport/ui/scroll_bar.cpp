/*
 * Implements the scroll bar control: each window keeps one SCROLLINFO, from which the thumb is
 * laid out, painted and hit-tested, and which the CScrollBar methods read and change through SBM_
 * messages. The messages that change it go through ApplyScrollInfo, which keeps page and position
 * within the range. A press runs a modal loop in Track that reports to the parent, or to the owner
 * of an internal bar, by WM_HSCROLL or WM_VSCROLL. The loop does not change nPos itself: the
 * receiver has to set the new position in answer.
 */
#include "scroll_bar.h"

#include <QWidget>
#include <algorithm>

#include "dc.h"
#include "wnd_private.h"

namespace wp::ui {

void ApplyScrollInfo(SCROLLINFO& s, const SCROLLINFO& c) {
  if (c.fMask & SIF_RANGE) {
    s.nMin = c.nMin;
    s.nMax = c.nMax;
  }
  if (c.fMask & SIF_PAGE) s.nPage = c.nPage;
  if (c.fMask & SIF_POS) s.nPos = c.nPos;
  if (c.fMask & SIF_TRACKPOS) s.nTrackPos = c.nTrackPos;
  // 64 bits, since the widest int range would overflow here. A range set backwards counts as
  // empty: the page becomes 0 and the position nMin.
  int64_t range = int64_t(s.nMax) - s.nMin + 1;
  if (range < 0) range = 0;
  if (int64_t(s.nPage) > range) s.nPage = UINT(range);
  // The last position is the one that shows the last page in full: range 0 to 100 with page 11
  // ends at 90, so 95 is stored as 90. A new range or page alone can therefore move the position.
  // The outer max keeps the bounds of the clamp in order.
  int64_t top = std::max<int64_t>(s.nMin, int64_t(s.nMax) - std::max<int64_t>(int64_t(s.nPage) - 1, 0));
  s.nPos = int(std::clamp<int64_t>(s.nPos, s.nMin, top));
}

// The caller's fMask is the request: fields it does not name are left as they were.
void ReadScrollInfo(const SCROLLINFO& s, SCROLLINFO& out) {
  if (out.fMask & SIF_RANGE) {
    out.nMin = s.nMin;
    out.nMax = s.nMax;
  }
  if (out.fMask & SIF_PAGE) out.nPage = s.nPage;
  if (out.fMask & SIF_POS) out.nPos = s.nPos;
  if (out.fMask & SIF_TRACKPOS) out.nTrackPos = s.nTrackPos;
}

namespace {

enum Part { kNone, kFirstArrow, kPageBefore, kThumb, kPageAfter, kSecondArrow };

struct ScrollData : ControlData {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 0, 0, 0};
  Part pressed = kNone;
  bool tracking = false;
  bool disabledArrows = false;
};

ScrollData& DataOf(WindowImpl& w) {
  if (!w.data) w.data = std::make_unique<ScrollData>();
  return static_cast<ScrollData&>(*w.data);
}

bool Vertical(WindowImpl& w) { return (w.Style() & SBS_VERT) != 0; }

struct Layout {
  QRect first, second, track, thumb;
  bool hasThumb = false;
};

// Places the parts for position pos. A vertical bar 16 wide and 200 high has arrows of 16 and a
// track of 168; with range 0 to 100 and page 10 the thumb is 10 * 168 / 101 = 16 long, and
// position 45 of 91 steps puts it 45 * 152 / 91 = 75 below the start of the track.
Layout Compute(WindowImpl& w, const SCROLLINFO& si, int pos) {
  Layout l;
  QSize s = w.ClientSize();
  bool v = Vertical(w);
  int length = v ? s.height() : s.width();
  int thick = v ? s.width() : s.height();
  // On a bar too short for two square arrows they share its length: 20 long and 16 thick gives 10
  // each and no track.
  int arrow = std::min(thick, length / 2);
  if (v) {
    l.first = QRect(0, 0, thick, arrow);
    l.second = QRect(0, length - arrow, thick, arrow);
    l.track = QRect(0, arrow, thick, std::max(0, length - 2 * arrow));
  } else {
    l.first = QRect(0, 0, arrow, thick);
    l.second = QRect(length - arrow, 0, arrow, thick);
    l.track = QRect(arrow, 0, std::max(0, length - 2 * arrow), thick);
  }
  int track = v ? l.track.height() : l.track.width();
  int64_t range = int64_t(si.nMax) - si.nMin + 1;
  if (range <= 0 || track <= 0 || (si.nPage && int64_t(si.nPage) >= range) || !IsWindowEnabled(w.Handle()))
    return l;
  int thumb = si.nPage ? int(int64_t(si.nPage) * track / range) : thick;
  thumb = std::max(thumb, 8);
  if (thumb >= track) return l;
  // The distance from nMin to the last position, so that the last position puts the thumb at the
  // very end of the track; at least 1, because it is a divisor.
  int64_t steps = std::max<int64_t>(si.nPage ? range - si.nPage : range - 1, 1);
  int offset = int(int64_t(pos - si.nMin) * (track - thumb) / steps);
  offset = std::clamp(offset, 0, track - thumb);
  l.thumb = v ? QRect(0, l.track.top() + offset, thick, thumb) : QRect(l.track.left() + offset, 0, thumb, thick);
  l.hasThumb = true;
  return l;
}

Part PartAt(const Layout& l, QPoint p, bool v) {
  if (l.first.contains(p)) return kFirstArrow;
  if (l.second.contains(p)) return kSecondArrow;
  if (l.hasThumb && l.thumb.contains(p)) return kThumb;
  if (!l.track.contains(p) || !l.hasThumb) return kNone;
  int at = v ? p.y() : p.x();
  int t = v ? l.thumb.top() : l.thumb.left();
  return at < t ? kPageBefore : kPageAfter;
}

void Paint(WindowImpl& w) {
  PAINTSTRUCT ps;
  CDC dc;
  BeginPaintInto(dc, w.Handle(), ps);
  ScrollData& d = DataOf(w);
  bool v = Vertical(w);
  // During a drag the thumb is drawn where the pointer has it, though nPos may still be the old
  // position.
  Layout l = Compute(w, d.info, d.tracking ? d.info.nTrackPos : d.info.nPos);
  QSize s = w.ClientSize();
  RECT all{0, 0, s.width(), s.height()};
  // WM_ERASEBKGND draws nothing, so the whole client area has to be filled here.
  dc.FillSolidRect(&all, GetSysColor(COLOR_SCROLLBAR));
  bool enabled = IsWindowEnabled(w.Handle()) && !d.disabledArrows;
  auto arrow = [&](const QRect& r, UINT kind, bool down) {
    RECT rr = FromQRect(r);
    if (r.isEmpty()) return;
    dc.DrawFrameControl(&rr, DFC_SCROLL, kind | (down ? DFCS_PUSHED : 0) | (enabled ? 0 : DFCS_INACTIVE));
  };
  arrow(l.first, v ? DFCS_SCROLLUP : DFCS_SCROLLLEFT, d.pressed == kFirstArrow);
  arrow(l.second, v ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT, d.pressed == kSecondArrow);
  if (l.hasThumb) {
    RECT t = FromQRect(l.thumb);
    dc.FillSolidRect(&t, GetSysColor(COLOR_BTNFACE));
    dc.DrawEdge(&t, EDGE_RAISED, BF_RECT);
  }
  FlushDrawn(*dc.Impl());
}

HWND Target(WindowImpl& w) { return w.internalBar ? w.barOwner : w.parent; }
// The lParam lets the receiver tell the bars apart: 0 for a bar that is part of a window, the
// handle for a control.
LPARAM BarParam(WindowImpl& w) { return w.internalBar ? 0 : LPARAM(w.Handle()); }

// The message carries only the low 16 bits of the position: 70000 arrives as 4464. Track stores
// nTrackPos before it reports a drag, so the receiver can read the full value with SIF_TRACKPOS.
void Notify(WindowImpl& w, UINT code, int pos = 0) {
  HWND target = Target(w);
  if (!target) return;
  UINT msg = Vertical(w) ? WM_VSCROLL : WM_HSCROLL;
  ::SendMessage(target, msg, MAKEWPARAM(WORD(code), WORD(pos)), BarParam(w));
}

// The reverse of the offset in Compute, rounded to the nearest position: in the example there, a
// thumb dragged to 75 gives (75 * 91 + 76) / 152 = 45. A pointer beyond the track gives the first
// or last position.
int PosFromPoint(WindowImpl& w, const Layout& l, const SCROLLINFO& si, QPoint p, int grab) {
  bool v = Vertical(w);
  int track = v ? l.track.height() : l.track.width();
  int thumb = v ? l.thumb.height() : l.thumb.width();
  int at = (v ? p.y() - l.track.top() : p.x() - l.track.left()) - grab;
  int64_t range = int64_t(si.nMax) - si.nMin + 1;
  int64_t steps = std::max<int64_t>(si.nPage ? range - si.nPage : range - 1, 1);
  if (track - thumb <= 0) return si.nPos;
  int64_t pos = si.nMin + (int64_t(at) * steps + (track - thumb) / 2) / (track - thumb);
  int64_t top = std::max<int64_t>(si.nMin, si.nMax - std::max<int64_t>(int64_t(si.nPage) - 1, 0));
  return int(std::clamp<int64_t>(pos, si.nMin, top));
}

// The tracking loop of a press: arrows and track pages repeat on a timer,
// the thumb follows the pointer.
void Track(WindowImpl& w, QPoint at) {
  HWND h = w.Handle();
  ScrollData& d = DataOf(w);
  Layout l = Compute(w, d.info, d.info.nPos);
  bool v = Vertical(w);
  Part part = PartAt(l, at, v);
  if (part == kNone) return;
  d.pressed = part;
  UINT code = part == kFirstArrow ? SB_LINEUP : part == kSecondArrow ? SB_LINEDOWN
              : part == kPageBefore ? SB_PAGEUP : SB_PAGEDOWN;
  // Where in the thumb the press landed; taking it off again in PosFromPoint keeps the thumb from
  // jumping to the pointer.
  int grab = part == kThumb ? (v ? at.y() - l.thumb.top() : at.x() - l.thumb.left()) : 0;
  if (part == kThumb) {
    d.tracking = true;
    d.info.nTrackPos = d.info.nPos;
  }
  ::SetCapture(h);
  w.Invalidate(QRegion(QRect(QPoint(0, 0), w.ClientSize())), false);
  // The first step is taken at once and repeats begin after 400 ms; each tick then sets the same
  // timer again with 50 ms.
  if (part != kThumb) {
    Notify(w, code);
    ::SetTimer(h, 0xFEF0, 400, nullptr);
  }
  QPoint pointer = at;
  CaptureLoop loop(h);
  MSG msg;
  while (loop.Next(msg)) {
    // A notice sent in the last turn may have destroyed the window, and w and d with it, so
    // neither may be touched before this test.
    WindowImpl* self = WindowImpl::From(h);
    if (!self) return;
    if (msg.hwnd == h && msg.message == WM_LBUTTONUP) break;
    if (msg.hwnd == h && msg.message == WM_MOUSEMOVE) {
      pointer = QPoint(GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam));
      if (part == kThumb) {
        int pos = PosFromPoint(w, l, d.info, pointer, grab);
        if (pos != d.info.nTrackPos) {
          d.info.nTrackPos = pos;
          w.Invalidate(QRegion(QRect(QPoint(0, 0), w.ClientSize())), false);
          Notify(w, SB_THUMBTRACK, pos);
        }
      }
      continue;
    }
    if (msg.hwnd == h && msg.message == WM_TIMER && msg.wParam == 0xFEF0) {
      ::SetTimer(h, 0xFEF0, 50, nullptr);
      // The receiver may have moved the thumb since the last tick, so the layout is computed anew.
      // Paging pauses once the thumb lies under the pointer, and an arrow stops repeating while
      // the pointer is off it.
      Layout now = Compute(w, d.info, d.info.nPos);
      Part under = PartAt(now, pointer, v);
      if (under == part) Notify(w, code);
      continue;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessage(&msg);
  }
  if (!WindowImpl::From(h)) return;
  ::KillTimer(h, 0xFEF0);
  if (::GetCapture() == h) ::ReleaseCapture();
  // nPos is still the position from before the drag unless the receiver has set it; if it ignores
  // this notice too, the next paint puts the thumb back there.
  if (part == kThumb) {
    d.tracking = false;
    Notify(w, SB_THUMBPOSITION, d.info.nTrackPos);
  }
  d.pressed = kNone;
  Notify(w, SB_ENDSCROLL);
  if (WindowImpl* again = WindowImpl::From(h))
    again->Invalidate(QRegion(QRect(QPoint(0, 0), again->ClientSize())), false);
}

LRESULT ScrollBarProc(WindowImpl& w, UINT message, WPARAM wParam, LPARAM lParam) {
  ScrollData& d = DataOf(w);
  auto redraw = [&](BOOL yes) {
    if (yes) {
      w.Invalidate(QRegion(QRect(QPoint(0, 0), w.ClientSize())), false);
      ::UpdateWindow(w.Handle());
    }
  };
  switch (message) {
    case WM_PAINT: Paint(w); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    // With CS_DBLCLKS the second of two quick presses arrives as a double click; without this case
    // it would be lost.
    case WM_LBUTTONDBLCLK:
      Track(w, QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
      return 0;
    case SBM_SETPOS: {
      int old = d.info.nPos;
      SCROLLINFO c{sizeof c, SIF_POS, 0, 0, 0, int(wParam), 0};
      ApplyScrollInfo(d.info, c);
      redraw(BOOL(lParam));
      return old;
    }
    case SBM_GETPOS: return d.info.nPos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      int old = d.info.nPos;
      SCROLLINFO c{sizeof c, SIF_RANGE, int(wParam), int(lParam), 0, 0, 0};
      ApplyScrollInfo(d.info, c);
      redraw(message == SBM_SETRANGEREDRAW);
      return old;
    }
    case SBM_GETRANGE:
      if (wParam) *reinterpret_cast<int*>(wParam) = d.info.nMin;
      if (lParam) *reinterpret_cast<int*>(lParam) = d.info.nMax;
      return 0;
    case SBM_SETSCROLLINFO: {
      auto* si = reinterpret_cast<SCROLLINFO*>(lParam);
      if (!si) return d.info.nPos;
      ApplyScrollInfo(d.info, *si);
      redraw(BOOL(wParam));
      // The position after clamping, which may differ from the one asked for.
      return d.info.nPos;
    }
    case SBM_GETSCROLLINFO: {
      auto* si = reinterpret_cast<SCROLLINFO*>(lParam);
      if (!si) return FALSE;
      ReadScrollInfo(d.info, *si);
      return TRUE;
    }
    case SBM_ENABLE_ARROWS:
      d.disabledArrows = wParam == ESB_DISABLE_BOTH;
      redraw(TRUE);
      return TRUE;
    // Compute gives a disabled window no thumb, so the bar has to be painted again.
    case WM_ENABLE: redraw(TRUE); return 0;
    case WM_SIZE: w.Invalidate(QRegion(QRect(QPoint(0, 0), w.ClientSize())), false); return 0;
    default: return ::DefWindowProc(w.Handle(), message, wParam, lParam);
  }
}

}  // namespace

void RegisterScrollBarClass() { RegisterBuiltinClass("ScrollBar", CS_DBLCLKS, &ScrollBarProc, nullptr, -1); }

}  // namespace wp::ui

using namespace wp::ui;

BOOL CScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create("ScrollBar", "", style | WS_CHILD, rect, parent, id);
}

int CScrollBar::GetScrollPos() const { return int(SendMessage(SBM_GETPOS)); }
int CScrollBar::SetScrollPos(int pos, BOOL redraw) { return int(SendMessage(SBM_SETPOS, WPARAM(pos), redraw)); }

void CScrollBar::GetScrollRange(int* minPos, int* maxPos) const {
  SendMessage(SBM_GETRANGE, reinterpret_cast<WPARAM>(minPos), reinterpret_cast<LPARAM>(maxPos));
}

void CScrollBar::SetScrollRange(int minPos, int maxPos, BOOL redraw) {
  SendMessage(redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, WPARAM(minPos), LPARAM(maxPos));
}

void CScrollBar::ShowScrollBar(BOOL show) { ShowWindow(show ? SW_SHOW : SW_HIDE); }

BOOL CScrollBar::EnableScrollBar(UINT arrows) { return BOOL(SendMessage(SBM_ENABLE_ARROWS, arrows)); }

BOOL CScrollBar::SetScrollInfo(LPSCROLLINFO info, BOOL redraw) {
  if (!info) return FALSE;
  SendMessage(SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info));
  return TRUE;
}

// mask replaces whatever the caller had in info->fMask.
BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO info, UINT mask) {
  if (!info) return FALSE;
  info->fMask = mask;
  return BOOL(SendMessage(SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
}

// The same last position that ApplyScrollInfo allows: range 0 to 100 gives 90 with page 11, and
// 100 without a page.
int CScrollBar::GetScrollLimit() {
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(&si);
  return std::max(si.nMin, si.nMax - std::max(int(si.nPage) - 1, 0));
}

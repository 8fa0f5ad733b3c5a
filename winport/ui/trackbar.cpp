// The slider: a sunken channel across the control, the thumb over it and,
// unless TBS_NOTICKS, tick marks below at the tick frequency (left out
// where they would stand closer than three pixels).
#include "trackbar.h"

#include <algorithm>

#include "control_util.h"

namespace wp::ui {

namespace {

// Keeps a slider's range, position and step sizes in a record hung on its window, and draws and
// moves the thumb from that record. SliderProc receives the messages: painting maps positions to
// pixels through Track and XOfPos, while a drag maps pixels back through PosOfX. Mouse and keys
// both change the position through MoveTo, and the parent is told through Scroll only if the thumb
// really moved. Those calls can run parent code that destroys the window, so Press checks the
// handle again before it touches the record. CSliderCtrl holds no state of its own and just sends
// TBM_ messages.
struct SliderData : ControlData {
  int lower = 0, upper = 100, pos = 0;
  int frequency = 1, page = 20, line = 1;
  bool dragging = false;
};

constexpr int kThumbWidth = 10;

// Makes the record on first use, so whichever message comes first finds the defaults of
// SliderData. The unchecked cast relies on nothing else having put another kind of record on this
// window.
SliderData& SliderOf(WindowImpl& w) {
  if (!w.data) w.data = std::make_unique<SliderData>();
  return static_cast<SliderData&>(*w.data);
}

// The span of x the thumb's centre runs over.
void Track(WindowImpl& w, int* left, int* right) {
  // Half a thumb and two pixels are kept free at each end, so the thumb stays inside the client
  // area. A client 214 wide gives 7 to 207; one too narrow gives right equal to left, which PosOfX
  // must test before it divides.
  const CRect rc = ClientRect(w);
  *left = rc.left + kThumbWidth / 2 + 2;
  *right = std::max(*left, rc.right - kThumbWidth / 2 - 2);
}

int XOfPos(WindowImpl& w, int pos) {
  SliderData& d = SliderOf(w);
  int left, right;
  Track(w, &left, &right);
  if (d.upper <= d.lower) return left;
  // The product is taken in 64 bits, as a large range times the width could overflow an int. With
  // a track of 7 to 207 and a range of 0 to 100, position 25 gives 7 + 25 * 200 / 100 = 57.
  return left + int((long long)(pos - d.lower) * (right - left) / (d.upper - d.lower));
}

int PosOfX(WindowImpl& w, int x) {
  SliderData& d = SliderOf(w);
  int left, right;
  Track(w, &left, &right);
  if (right <= left || d.upper <= d.lower) return d.lower;
  const long long span = d.upper - d.lower;
  const long long offset = (long long)(std::clamp(x, left, right) - left) * span;
  // Adding half the track width before dividing rounds to the nearest position rather than down.
  // With a track of 7 to 107 and a range of 0 to 10, x = 33 gives (260 + 50) / 100 = 3, and x = 31
  // gives (240 + 50) / 100 = 2.
  return d.lower + int((offset + (right - left) / 2) / (right - left));
}

CRect ThumbRect(WindowImpl& w) {
  const CRect rc = ClientRect(w);
  const int x = XOfPos(w, SliderOf(w).pos);
  const int height = std::min(rc.Height() - 4, 20);
  // The height is held between 6 and 20: a client 30 high gives 20, and one 8 high gives 6 rather
  // than 4.
  return CRect(x - kThumbWidth / 2, rc.top + 2, x + kThumbWidth / 2, rc.top + 2 + std::max(height, 6));
}

void Paint(WindowImpl& w) {
  SliderData& d = SliderOf(w);
  ControlPaint paint(w);
  CDC& dc = paint.dc;
  const CRect rc = ClientRect(w);
  HBRUSH back = AskCtlColor(w, dc, WM_CTLCOLORSTATIC);
  FillBackground(w, dc, back, rc);
  const CRect thumb = ThumbRect(w);
  int left, right;
  Track(w, &left, &right);
  const int mid = (thumb.top + thumb.bottom) / 2;
  CRect channel(left - 2, mid - 2, right + 2, mid + 2);
  dc.DrawEdge(&channel, EDGE_SUNKEN, BF_RECT);
  if (!(w.Style() & TBS_NOTICKS) && d.frequency > 0 && d.upper > d.lower) {
    const long long ticks = (d.upper - d.lower) / d.frequency;
    // Read after AskCtlColor has been given the dc, so a text colour set there also colours the
    // ticks.
    const COLORREF ink = dc.GetTextColor();
    // Zero ticks, when the frequency exceeds the range, must be ruled out before the division.
    // That case and a too dense one draw just the two end marks: 100 ticks on 200 pixels would
    // stand 2 apart.
    if (ticks > 0 && (right - left) / ticks >= 3) {
      for (long long i = 0; i <= ticks; ++i) {
        const int x = XOfPos(w, d.lower + int(i * d.frequency));
        dc.FillSolidRect(x, thumb.bottom + 2, 1, 3, ink);
      }
    } else {
      dc.FillSolidRect(left, thumb.bottom + 2, 1, 3, ink);
      dc.FillSolidRect(right, thumb.bottom + 2, 1, 3, ink);
    }
  }
  CRect t(thumb);
  dc.FillSolidRect(&t, GetSysColor(IsWindowEnabled(w.Handle()) ? COLOR_BTNFACE : COLOR_BTNSHADOW));
  dc.DrawEdge(&t, d.dragging ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  if (IsFocused(w)) {
    CRect focus(rc);
    dc.DrawFocusRect(&focus);
  }
}

// The position travels in the high word, cut to 16 bits, so a parent with a wider range has to
// read it with TBM_GETPOS. The send is synchronous: when it returns, the parent's handler has run
// and the slider may be gone.
void Scroll(WindowImpl& w, UINT code) {
  SliderData& d = SliderOf(w);
  if (w.parent)
    ::SendMessage(w.parent, (w.Style() & 0x2) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, WORD(d.pos)),
                  LPARAM(w.Handle()));
}

// Moves the thumb; whether it moved.
bool MoveTo(WindowImpl& w, int pos) {
  SliderData& d = SliderOf(w);
  // Clamping before the comparison means a step past an end, made at that end, counts as no move
  // and sends nothing.
  pos = std::clamp(pos, d.lower, std::max(d.lower, d.upper));
  if (pos == d.pos) return false;
  d.pos = pos;
  Repaint(w);
  return true;
}

void Press(WindowImpl& w, CPoint at) {
  SliderData& d = SliderOf(w);
  HWND h = w.Handle();
  if (!IsFocused(w)) ::SetFocus(h);
  // SetFocus runs focus handlers before it returns, and one of them may destroy this window, after
  // which w and d must not be used.
  if (!::IsWindow(h)) return;
  CRect thumb = ThumbRect(w);
  // A pixel of slack on each side counts as the thumb, so a near miss starts a drag and not a page
  // step.
  thumb.InflateRect(1, 0);
  const bool onThumb = ::PtInRect(&thumb, at);
  if (!onThumb) {
    // A click on the channel moves a page toward it.
    const bool up = at.x < thumb.left;
    if (MoveTo(w, d.pos + (up ? -d.page : d.page))) Scroll(w, up ? TB_PAGEUP : TB_PAGEDOWN);
  }
  if (!::IsWindow(h)) return;
  // Remembers how far from the thumb's centre it was caught, so it does not jump to the pointer.
  // Caught at 60 with the centre at 57, grab is 3, and a move to 70 puts the centre at 67.
  const int grab = onThumb ? at.x - XOfPos(w, d.pos) : 0;
  d.dragging = onThumb;
  Repaint(w, true);
  ::SetCapture(h);
  // Runs its own message loop until the button is released, so Press returns only when the drag or
  // click is over. Moves over the slider are consumed here, and after a click on the channel they
  // change nothing.
  CaptureLoop loop(h);
  MSG msg;
  while (loop.Next(msg)) {
    if (msg.hwnd == h && msg.message == WM_LBUTTONUP) break;
    if (msg.hwnd == h && msg.message == WM_MOUSEMOVE) {
      if (onThumb && MoveTo(w, PosOfX(w, CPoint(msg.lParam).x - grab))) Scroll(w, TB_THUMBTRACK);
      if (!::IsWindow(h)) return;
      continue;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessage(&msg);
    if (!::IsWindow(h)) return;
  }
  if (!::IsWindow(h)) return;
  // Released only if the slider still holds it, so a capture that another window took meanwhile is
  // left alone.
  if (::GetCapture() == h) ::ReleaseCapture();
  d.dragging = false;
  Repaint(w);
  // The closing order is the final position (after a drag only), then TB_ENDTRACK, then
  // NM_RELEASEDCAPTURE. The dragging flag is cleared first, so a handler that causes a repaint
  // sees a raised thumb.
  if (onThumb) Scroll(w, TB_THUMBPOSITION);
  if (!::IsWindow(h)) return;
  Scroll(w, TB_ENDTRACK);
  if (!::IsWindow(h)) return;
  NMHDR released{};
  released.code = NM_RELEASEDCAPTURE;
  NotifyParent(w, released);
}

void Key(WindowImpl& w, WPARAM vk) {
  SliderData& d = SliderOf(w);
  int to = d.pos;
  UINT code;
  switch (vk) {
    case VK_LEFT: case VK_UP: to -= d.line; code = TB_LINEUP; break;
    case VK_RIGHT: case VK_DOWN: to += d.line; code = TB_LINEDOWN; break;
    case VK_PRIOR: to -= d.page; code = TB_PAGEUP; break;
    case VK_NEXT: to += d.page; code = TB_PAGEDOWN; break;
    case VK_HOME: to = d.lower; code = TB_TOP; break;
    case VK_END: to = d.upper; code = TB_BOTTOM; break;
    default: return;
  }
  if (MoveTo(w, to)) Scroll(w, code);
}

LRESULT SliderProc(WindowImpl& w, UINT message, WPARAM wParam, LPARAM lParam) {
  SliderData& d = SliderOf(w);
  auto setRange = [&](int lower, int upper, bool redraw) {
    d.lower = lower;
    // A lower end above the upper one pulls the upper end up to it, so lower <= upper holds for
    // the clamps here and in TBM_SETPOS. The page set below replaces one given by TBM_SETPAGESIZE,
    // so a custom page must be set after the range.
    d.upper = std::max(lower, upper);
    d.pos = std::clamp(d.pos, d.lower, d.upper);
    // As the platform's slider: a new range makes the page a fifth of it.
    d.page = std::max(1, (d.upper - d.lower) / 5);
    if (redraw) Repaint(w);
  };
  switch (message) {
    case WM_PAINT: Paint(w); return 0;
    // Paint fills the whole background itself, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: Press(w, CPoint(lParam)); return 0;
    case WM_KEYDOWN: Key(w, wParam); return 0;
    case WM_KEYUP:
      if (wParam == VK_LEFT || wParam == VK_RIGHT || wParam == VK_UP || wParam == VK_DOWN || wParam == VK_PRIOR ||
          wParam == VK_NEXT || wParam == VK_HOME || wParam == VK_END)
        Scroll(w, TB_ENDTRACK);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: Repaint(w); return 0;
    case WM_SIZE: Repaint(w); return 0;
    case TBM_GETPOS: return d.pos;
    case TBM_GETRANGEMIN: return d.lower;
    case TBM_GETRANGEMAX: return d.upper;
    case TBM_SETPOS:
      // A position set by the program is clamped but not reported to the parent.
      d.pos = std::clamp(int(lParam), d.lower, d.upper);
      if (wParam) Repaint(w);
      return 0;
    // The casts to short keep negative ends: a low word of 0xFFFF becomes -1.
    case TBM_SETRANGE: setRange(short(LOWORD(lParam)), short(HIWORD(lParam)), wParam != 0); return 0;
    case TBM_SETRANGEMIN: setRange(int(lParam), d.upper, wParam != 0); return 0;
    case TBM_SETRANGEMAX: setRange(d.lower, int(lParam), wParam != 0); return 0;
    case TBM_SETTICFREQ:
      d.frequency = std::max(1, int(wParam));
      Repaint(w);
      return 0;
    case TBM_SETPAGESIZE: {
      const int old = d.page;
      d.page = std::max(1, int(lParam));
      return old;
    }
    case TBM_GETPAGESIZE: return d.page;
    case TBM_SETLINESIZE: {
      const int old = d.line;
      d.line = std::max(1, int(lParam));
      return old;
    }
    case TBM_GETLINESIZE: return d.line;
    case WM_ENABLE:
    case WM_SETFONT: return RepaintingDefault(w, message, wParam, lParam);
    default: return ::DefWindowProc(w.Handle(), message, wParam, lParam);
  }
}

}  // namespace

void RegisterTrackbarClass() {
  RegisterBuiltinClass("msctls_trackbar32", CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, &SliderProc,
                       LoadCursor(nullptr, IDC_ARROW), -1);
}

}  // namespace wp::ui

BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create("msctls_trackbar32", "", style | WS_CHILD, rect, parent, id);
}
int CSliderCtrl::GetPos() const { return int(SendMessage(TBM_GETPOS)); }
void CSliderCtrl::SetPos(int pos) { SendMessage(TBM_SETPOS, TRUE, LPARAM(pos)); }
void CSliderCtrl::SetRange(int lower, int upper, BOOL redraw) {
  // Two messages carry full ints, where TBM_SETRANGE would cut them to 16 bits. Going from 0..100
  // at 50 to 200..300 passes through 200..200 and ends with the position at 200; only the second
  // message may redraw.
  SendMessage(TBM_SETRANGEMIN, FALSE, LPARAM(lower));
  SendMessage(TBM_SETRANGEMAX, WPARAM(redraw), LPARAM(upper));
}
void CSliderCtrl::GetRange(int& lower, int& upper) const {
  lower = GetRangeMin();
  upper = GetRangeMax();
}
int CSliderCtrl::GetRangeMin() const { return int(SendMessage(TBM_GETRANGEMIN)); }
int CSliderCtrl::GetRangeMax() const { return int(SendMessage(TBM_GETRANGEMAX)); }
void CSliderCtrl::SetTicFreq(int frequency) { SendMessage(TBM_SETTICFREQ, WPARAM(frequency)); }
int CSliderCtrl::SetPageSize(int size) { return int(SendMessage(TBM_SETPAGESIZE, 0, LPARAM(size))); }
int CSliderCtrl::SetLineSize(int size) { return int(SendMessage(TBM_SETLINESIZE, 0, LPARAM(size))); }

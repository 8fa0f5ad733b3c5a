/*
 * Runs the toast as a sequence of three timers, one active at a time: slide out, hold, slide back.
 * Start picks the screen edge from the work area, creates the window hidden and sets the first
 * timer; each slide tick changes the visible height and lets PlaceFor turn it into screen
 * coordinates. The window deletes itself when destroyed, by the last tick or by a click, so a
 * pointer from ShowToast is good only until then.
 */
#include "toast_wnd.h"

#include "dc.h"
#include "song_font.h"
#include "terminal_ids.h"

// The owner is kept as a plain pointer and read again on a click, so it must outlive the toast.
CToastWnd::CToastWnd(const char* text, int width, int height, DWORD holdMs, DWORD stepMs, const RECT& textRect,
                     CWnd* owner)
    : text_(text ? text : ""), width_(width), height_(height), hold_(holdMs), step_(stepMs), textRect_(textRect),
      owner_(owner) {}

CToastWnd* ShowToast(const char* text, int width, int height, DWORD holdMs, DWORD stepMs, const RECT& textRect,
                     CWnd* owner) {
  auto* toast = new CToastWnd(text, width, height, holdMs, stepMs, textRect, owner);
  if (!toast->Start()) {
    delete toast;
    return nullptr;
  }
  return toast;
}

BOOL CToastWnd::Start() {
  CRect work;
  ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  const int screenW = ::GetSystemMetrics(SM_CXSCREEN), screenH = ::GetSystemMetrics(SM_CYSCREEN);
  const CRect bottomRight(work.right - width_, work.bottom - height_, work.right, work.bottom);
  // The work area is the screen less the taskbar. On a 1920x1080 screen with a work area ending at
  // 1040, a 200x100 toast gets the final rectangle (1720, 940, 1920, 1040).
  if (work.left == 0 && work.Width() == screenW && work.bottom < screenH) {
    side_ = kBottom;
    final_ = bottomRight;
  } else if (work.left == 0 && work.top != 0) {
    side_ = kTop;
    final_ = CRect(work.right - width_, work.top, work.right, work.top + height_);
  } else if (work.left != 0 && work.top == 0) {
    side_ = kLeft;
    final_ = CRect(work.left, work.bottom - height_, work.left + width_, work.bottom);
  } else {
    // This also covers a work area as large as the screen, where no taskbar takes up room.
    side_ = kRight;
    final_ = bottomRight;
  }
  LOGFONT lf = SongFontRecord(-12, GB2312_CHARSET, DEFAULT_QUALITY);
  plain_.CreateFontIndirect(&lf);
  lf.lfUnderline = 1;
  underlined_.CreateFontIndirect(&lf);
  if (!CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, AfxRegisterWndClass(0), "", WS_POPUP, CRect(0, 0, 0, 0),
                owner_, 0)) {
    return FALSE;
  }
  visible_ = 0;
  SetTimer(kSlideOut, step_, nullptr);
  return TRUE;
}

// At the top the window grows downwards from a fixed upper edge, elsewhere upwards from a fixed
// lower one. With the final rectangle (1720, 940, 1920, 1040) and h = 30 the result is (1720,
// 1005, 1910, 1035).
CRect CToastWnd::PlaceFor(int h) const {
  switch (side_) {
    case kTop:
      return CRect(final_.left, final_.top, final_.left + width_ - 10, final_.top + h);
    case kLeft:
      return CRect(final_.left + 10, final_.bottom - h - 5, final_.left + 10 + width_, final_.bottom - 5);
    default:
      return CRect(final_.left, final_.bottom - h - 5, final_.left + width_ - 10, final_.bottom - 5);
  }
}

void CToastWnd::Place() {
  CRect r = PlaceFor(visible_);
  // Topmost when it comes out; after that it keeps its place among the
  // topmost windows, so that one the user opens later (the quick search)
  // stays above it while it slides.
  const UINT keep = IsWindowVisible() ? SWP_NOZORDER : 0;
  SetWindowPos(HWND_TOPMOST, r.left, r.top, r.Width(), r.Height(), SWP_NOACTIVATE | SWP_SHOWWINDOW | keep);
}

void CToastWnd::OnTimer(UINT_PTR id) {
  switch (id) {
    case kSlideOut:
      visible_ += kStep;
      // A height of 100 is shown up to 99; the next tick makes 102, which moves nothing and starts
      // the hold. The way back then begins from 102.
      if (visible_ <= height_) {
        Place();
      } else {
        KillTimer(kSlideOut);
        SetTimer(kHold, hold_, nullptr);
      }
      return;
    case kHold:
      KillTimer(kHold);
      SetTimer(kSlideBack, step_, nullptr);
      return;
    case kSlideBack:
      visible_ -= kStep;
      if (visible_ <= 0) {
        KillTimer(kSlideBack);
        visible_ = 0;
        // The object is deleted in this call, so no member may be touched after it.
        DestroyWindow();
      } else {
        Place();
      }
      return;
    default:
      CFrameWnd::OnTimer(id);
  }
}

void CToastWnd::Paint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  const int n = client.Height() > 0 ? client.Height() : 1;
  for (int i = 0; i < client.Height(); ++i) {
    // The rows run from white to a light yellow: row 50 of 100 gives 255 - 18 = 237 for red and
    // green and 255 - 64 = 191 for blue.
    const int rg = 255 - 36 * i / n, b = 255 - 128 * i / n;
    CPen pen(PS_SOLID, 1, RGB(rg, rg, b));
    CPen* old = dc.SelectObject(&pen);
    dc.MoveTo(0, i);
    dc.LineTo(client.right, i);
    dc.SelectObject(old);
  }
  dc.SetBkMode(TRANSPARENT);
  CFont* old = dc.SelectObject(hover_ ? &underlined_ : &plain_);
  CRect text = textRect_;
  dc.DrawText(text_, &text, DT_CENTER | DT_WORDBREAK);
  dc.SelectObject(old);
}

LRESULT CToastWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      // Paint covers the whole client area, so erasing it first would only flicker.
      return 1;
    case WM_SIZE:
      // The gradient is scaled to the client height, so each change of size needs a full repaint.
      Invalidate();
      break;
    case WM_MOUSEMOVE: {
      // Hover and leave messages come only after a request and end it, so the request is renewed
      // on each move.
      TRACKMOUSEEVENT track{};
      track.cbSize = sizeof(track);
      track.dwFlags = TME_HOVER | TME_LEAVE;
      track.hwndTrack = m_hWnd;
      track.dwHoverTime = 1;
      ::TrackMouseEvent(&track);
      break;
    }
    case WM_MOUSEHOVER:
      hover_ = true;
      Invalidate();
      return 0;
    case WM_MOUSELEAVE:
      hover_ = false;
      Invalidate();
      return 0;
    case WM_SETCURSOR:
      ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
      return TRUE;
    case WM_LBUTTONDOWN:
      // Posted, not sent, so the owner handles it after this click has been dealt with.
      if (owner_ && owner_->m_hWnd) owner_->PostMessage(WM_CLOSE_FOR_UPDATE);
      DestroyWindow();
      return 0;
    default:
      break;
  }
  return CFrameWnd::WindowProc(message, wParam, lParam);
}

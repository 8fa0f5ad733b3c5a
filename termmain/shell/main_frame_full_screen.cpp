// The main frame's full screen and its traditional style. Full screen hides
// the menu bar and the status bar and grows the frame past the screen's
// edges, so that its caption and borders fall outside; the traditional
// style keeps full screen and shows the menu bar only while the mouse is in
// the strip at the top of the screen.
#include <algorithm>
#include <iterator>
#include <type_traits>

#include "main_frame.h"
#include "terminal_ids.h"

namespace {

// The bars full screen may hide, in the order they come back.
constexpr UINT kFullScreenBars[] = {ID_BAR_MENU, ID_BAR_MAIN, ID_BAR_VIEW, ID_BAR_PERIOD, ID_BAR_STOCK, ID_BAR_STATUS};
constexpr int kMenuBar = 0, kStatusBar = 5;
static_assert(kFullScreenBars[kMenuBar] == ID_BAR_MENU && kFullScreenBars[kStatusBar] == ID_BAR_STATUS);

bool BarShown(const CFrameWnd& frame, UINT id) {
  CControlBar* bar = frame.GetControlBar(id);
  return bar && (bar->GetStyle() & WS_VISIBLE);
}

}  // namespace

void CMainFrame::ToggleFullScreen() {
  static_assert(std::size(kFullScreenBars) == std::extent_v<decltype(barHidden_)>);
  if (!fullScreen_) {
    fullScreen_ = 1;
    wasMaximised_ = IsZoomed() ? 1 : 0;
    if (wasMaximised_) GetWindowRect(&maximisedRect_);
    if (!barHidden_[kMenuBar] && BarShown(*this, ID_BAR_MENU)) {
      barHidden_[kMenuBar] = 1;
      OnBarCheck(ID_BAR_MENU);
    }
    if (BarShown(*this, ID_BAR_STATUS)) {
      barHidden_[kStatusBar] = 1;
      OnBarCheck(ID_BAR_STATUS);
    }
    // Maximising asks OnGetMinMaxInfo, which answers the full-screen size:
    // the frame's client takes the whole monitor, what the desktop puts
    // around it (caption and borders) falls past the screen's edges, and the
    // tool bars at the top and the views' tab bars at the bottom stay whole.
    // A maximised frame is maximised again so; with the skin it stays.
    if (!wasMaximised_ || !skin_) SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    return;
  }
  fullScreen_ = 0;
  if (wasMaximised_ && !skin_) {
    // Maximised again with the desktop's own answer.
    SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  } else if (wasMaximised_) {
    MoveWindow(&maximisedRect_, TRUE);
  } else {
    // The frame's own restore, past the come-forward answer that a second
    // start gets from WindowProc.
    CGuiMDIFrame::WindowProc(WM_SYSCOMMAND, SC_RESTORE, 0);
  }
  for (size_t i = 0; i < std::size(kFullScreenBars); ++i) {
    if (barHidden_[i] && !BarShown(*this, kFullScreenBars[i])) OnBarCheck(kFullScreenBars[i]);
  }
  wasMaximised_ = 0;
  std::fill(std::begin(barHidden_), std::end(barHidden_), 0);
  // The mouse is in the strip when the menu leaves full screen; a stale
  // hover would show the menu bar at the next full screen's first move.
  menuHover_ = 0;
}

void CMainFrame::OnGetMinMaxInfo(MINMAXINFO* info) {
  CGuiMDIFrame::OnGetMinMaxInfo(info);
  if (!fullScreen_ || !info) return;
  CRect r = GetFrameMonitorRect(FALSE);
  ::AdjustWindowRectEx(&r, GetStyle(), FALSE, GetExStyle());
  const POINT size{r.Width() + 2, r.Height() + 2};
  info->ptMaxPosition = POINT{r.left, r.top};
  info->ptMaxSize = info->ptMinTrackSize = info->ptMaxTrackSize = size;
  if (skin_ && m_wndMenuBar.m_hWnd) {
    // The skin draws the caption in the menu bar; what is left of the
    // caption's height goes above the screen.
    CRect menu;
    m_wndMenuBar.GetWindowRect(&menu);
    const int d = ::GetSystemMetrics(SM_CYCAPTION) - menu.Height() - 3;
    info->ptMaxPosition.y -= d;
    info->ptMinTrackSize.y += d;
    info->ptMaxTrackSize.y += d;
  }
}

CRect CMainFrame::GetFrameMonitorRect(BOOL workArea) {
  CRect window;
  GetWindowRect(&window);
  MONITORINFO info{sizeof(MONITORINFO), {}, {}, 0};
  if (!::GetMonitorInfo(::MonitorFromPoint(window.CenterPoint(), MONITOR_DEFAULTTONEAREST), &info)) {
    return CRect(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
  }
  return CRect(workArea ? info.rcWork : info.rcMonitor);
}

void CMainFrame::OnTraditionalStyle() {
  if (InTraditionalFullScreen()) return;
  // From full screen of its own command the toggle leaves full screen: the
  // style then starts with the next full screen.
  traditional_ = 1;
  ToggleFullScreen();
  if (fullScreen_ && menuRestore_) {
    OnBarCheck(ID_BAR_MENU);
    menuRestore_ = 0;
  }
}

void CMainFrame::OnNormalStyle() {
  if (!fullScreen_) return;
  ToggleFullScreen();
  menuRestore_ = 1;
}

void CMainFrame::OnMouseMoveTraditional(CPoint point) {
  if (!InTraditionalFullScreen()) return;
  const bool inStrip = point.x >= 0 && point.x <= ::GetSystemMetrics(SM_CXSCREEN) && point.y >= 0 &&
                       point.y <= ::GetSystemMetrics(SM_CYCAPTION);
  if (inStrip && !menuHover_) {
    if (barHidden_[kMenuBar] && !BarShown(*this, ID_BAR_MENU)) {
      OnBarCheck(ID_BAR_MENU);
      barHidden_[kMenuBar] = 0;
    }
    menuHover_ = 1;
  } else if (!inStrip && menuHover_) {
    OnBarCheck(ID_BAR_MENU);
    barHidden_[kMenuBar] = 1;
    menuHover_ = 0;
  }
}

void CMainFrame::OnMouseMove(UINT flags, CPoint point) {
  // The strip is in screen coordinates, as for the moves PreTranslateMessage
  // sees.
  CPoint screen = point;
  ClientToScreen(&screen);
  OnMouseMoveTraditional(screen);
  CGuiMDIFrame::OnMouseMove(flags, point);
}

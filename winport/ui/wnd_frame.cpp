// The non-client side of windows: the sums of WM_NCCALCSIZE, by which a
// window paints a frame of its own (a top-level one then shows none of the
// window manager's), the border codes of its hit test, and the moves and
// sizes that a press on a caption or a border starts: the window system's
// own move and resize where it offers them, else a loop of ours under the
// mouse capture.
#include <QWindow>
#include <algorithm>

#include "gdi_private.h"
#include "wnd_private.h"

namespace wp::ui {
namespace {

// Along an edge, the stretch next to each corner that sizes both ways.
constexpr int kCornerGrip = 16;

Qt::Edges EdgesOf(UINT hit) {
  switch (hit) {
    case HTLEFT: return Qt::LeftEdge;
    case HTRIGHT: return Qt::RightEdge;
    case HTTOP: return Qt::TopEdge;
    case HTBOTTOM: return Qt::BottomEdge;
    case HTTOPLEFT: return Qt::TopEdge | Qt::LeftEdge;
    case HTTOPRIGHT: return Qt::TopEdge | Qt::RightEdge;
    case HTBOTTOMLEFT: return Qt::BottomEdge | Qt::LeftEdge;
    case HTBOTTOMRIGHT: return Qt::BottomEdge | Qt::RightEdge;
    default: return {};
  }
}

bool Maximised(const WindowImpl& w) {
  return w.showState == SW_SHOWMAXIMIZED || w.ownMaximised || (w.widget && w.widget->isMaximized());
}

// A top-level window gets or loses the window manager's frame as it sums
// its own; Qt hides a window whose flags change, so a shown one is shown
// again in its state.
void ApplyFrameFlags(WindowImpl& w) {
  if (!w.widget || w.IsChildWindow()) return;
  const Qt::WindowFlags flags = TopLevelFlags(w.Style(), w.exStyle, w.owner != 0, w.ownFrame);
  if (w.widget->windowFlags() == flags) return;
  const bool shown = w.widget->isVisible();
  const Qt::WindowStates states = w.widget->windowState();
  const QRect g = w.widget->geometry();
  w.settingGeometry = true;
  w.widget->setWindowFlags(flags);
  w.widget->setGeometry(g);
  if (shown) {
    w.widget->setWindowState(states);
    w.widget->show();
  }
  w.settingGeometry = false;
}

// The rectangle after the mouse moved by d from where it was pressed: moved
// whole, or with the edges that size it, never below the smallest size.
QRect Dragged(QRect r, Qt::Edges edges, QPoint d, QSize least) {
  if (!edges) return r.translated(d);
  if (edges & Qt::LeftEdge) r.setLeft(std::min(r.left() + d.x(), r.right() + 1 - least.width()));
  if (edges & Qt::RightEdge) r.setRight(std::max(r.right() + d.x(), r.left() + least.width() - 1));
  if (edges & Qt::TopEdge) r.setTop(std::min(r.top() + d.y(), r.bottom() + 1 - least.height()));
  if (edges & Qt::BottomEdge) r.setBottom(std::max(r.bottom() + d.y(), r.top() + least.height() - 1));
  return r;
}

// Where the mouse was for a message of the loop: the screen point of a
// non-client one (queued before the capture was taken), else the latest.
QPoint MousePoint(const MSG& msg) {
  const bool nc = msg.message == WM_NCMOUSEMOVE || msg.message == WM_NCLBUTTONUP;
  const LPARAM at = nc ? msg.lParam : LPARAM(GetMessagePos());
  return QPoint(GET_X_LPARAM(at), GET_Y_LPARAM(at));
}

}  // namespace

void WindowImpl::CalcNcSize(bool validRects) {
  if (!widget || destroyed) return;
  const HWND h = Handle();
  const QRect window = WindowRectInParent();
  const RECT proposed = FromQRect(window);
  WINDOWPOS pos{h, 0, window.x(), window.y(), window.width(), window.height(), SWP_NOZORDER | SWP_NOACTIVATE};
  NCCALCSIZE_PARAMS params{};
  params.rgrc[0] = proposed;
  params.rgrc[1] = proposed;
  params.rgrc[2] = FromQRect(ClientInWidget().translated(window.topLeft()));
  params.lppos = &pos;
  RECT only = proposed;
  ncCalcDefaulted = false;
  ::SendMessage(h, WM_NCCALCSIZE, validRects ? TRUE : FALSE,
                validRects ? reinterpret_cast<LPARAM>(&params) : reinterpret_cast<LPARAM>(&only));
  if (From(h) != this || destroyed) return;
  const RECT& client = validRects ? params.rgrc[0] : only;
  const bool own = !ncCalcDefaulted;
  const QMargins margins = own ? QMargins(std::max(0, int(client.left - proposed.left)),
                                          std::max(0, int(client.top - proposed.top)),
                                          std::max(0, int(proposed.right - client.right)),
                                          std::max(0, int(proposed.bottom - client.bottom)))
                               : QMargins();
  if (own == ownFrame && margins == ownMargins) return;
  const bool frameChanged = own != ownFrame;
  ownFrame = own;
  ownMargins = margins;
  ncDirty = true;
  if (frameChanged) ApplyFrameFlags(*this);
  LayoutScrollBars();
}

UINT SizingHitTest(const WindowImpl& w, QPoint p) {
  if (!w.ownFrame || w.IsChildWindow() || !w.widget || !(w.Style() & WS_THICKFRAME)) return HTNOWHERE;
  if (Maximised(w) || w.widget->isMinimized()) return HTNOWHERE;
  const QSize s = w.widget->size();
  const QMargins m = w.ownMargins;
  if (!QRect(QPoint(0, 0), s).contains(p)) return HTNOWHERE;
  const bool left = p.x() < m.left(), right = p.x() >= s.width() - m.right();
  const bool top = p.y() < m.top(), bottom = p.y() >= s.height() - m.bottom();
  if (!left && !right && !top && !bottom) return HTNOWHERE;
  const bool nearLeft = p.x() < kCornerGrip, nearRight = p.x() >= s.width() - kCornerGrip;
  const bool nearTop = p.y() < kCornerGrip, nearBottom = p.y() >= s.height() - kCornerGrip;
  if ((left || top) && nearLeft && nearTop) return HTTOPLEFT;
  if ((right || top) && nearRight && nearTop) return HTTOPRIGHT;
  if ((left || bottom) && nearLeft && nearBottom) return HTBOTTOMLEFT;
  if ((right || bottom) && nearRight && nearBottom) return HTBOTTOMRIGHT;
  if (left) return HTLEFT;
  if (right) return HTRIGHT;
  return top ? HTTOP : HTBOTTOM;
}

bool BeginMoveSize(HWND hwnd, UINT hit, QPoint pressed) {
  WindowImpl* w = WindowImpl::From(hwnd);
  if (!w || !w->widget || w->IsChildWindow()) return false;
  const Qt::Edges edges = EdgesOf(hit);
  if (hit != HTCAPTION && (!edges || !(w->Style() & WS_THICKFRAME))) return false;
  if (Maximised(*w) || w->widget->isMinimized()) return false;
  if (QWindow* window = w->widget->windowHandle()) {
    if (hit == HTCAPTION ? window->startSystemMove() : window->startSystemResize(edges)) return true;
  }
  TrackMoveSize(hwnd, hit, pressed);
  return true;
}

void TrackMoveSize(HWND hwnd, UINT hit, QPoint pressed) {
  WindowImpl* w = WindowImpl::From(hwnd);
  if (!w || !w->widget) return;
  const Qt::Edges edges = EdgesOf(hit);
  if (hit != HTCAPTION && !edges) return;
  const QRect origin = w->WindowRectInParent();
  QSize least(1, 1);
  if (edges && !w->IsChildWindow()) {
    MINMAXINFO limits = DefaultMinMaxInfo(*w);
    ::SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    least = QSize(std::max(1, int(limits.ptMinTrackSize.x)), std::max(1, int(limits.ptMinTrackSize.y)));
  }
  const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (edges ? 0u : UINT(SWP_NOSIZE));
  auto place = [&](const QRect& r) { ::SetWindowPos(hwnd, 0, r.x(), r.y(), r.width(), r.height(), flags); };
  ::SendMessage(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  if (!::IsWindow(hwnd)) return;
  ::SetCapture(hwnd);
  CaptureLoop loop(hwnd);
  MSG msg;
  while (loop.Next(msg)) {
    // What the mouse did before the capture was taken waits in the queue as
    // non-client messages.
    const bool up = msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP;
    if (up || msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
      place(Dragged(origin, edges, MousePoint(msg) - pressed, least));
      if (up) break;
    } else if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
      place(origin);
      break;
    }
  }
  if (::GetCapture() == hwnd) ReleaseCapture();
  if (::IsWindow(hwnd)) ::SendMessage(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace wp::ui

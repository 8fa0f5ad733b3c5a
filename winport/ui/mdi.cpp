// The MDI client window and the MDI frames. The client keeps its child
// frames as real child windows: one of them is active (on top, its caption
// lit); a maximised child covers the client and, while the active child is
// maximised, every child that becomes active is maximised too. Normal
// children are moved by their caption and stack in activation order.
#include <QWidget>
#include <algorithm>
#include <map>
#include <set>

#include "app.h"
#include "dc.h"
#include "frame.h"
#include "ui_log.h"
#include "wnd_private.h"

namespace wp::ui {

BOOL RouteThroughChild(CFrameWnd* child, UINT id, int code, void* extra, void* handlerInfo);

int MdiCaptionHeight() { return GetSystemMetrics(SM_CYCAPTION); }

namespace {

// The largest width or height a child may be given.
constexpr LONG kMaxChildExtent = 32767;

// The object the next WM_MDICREATE of this thread attaches to its window.
thread_local CWnd* t_pendingChild = nullptr;

// State of one client window, created on demand by DataOf. The handles here don't own their
// windows, and a child can be destroyed between two messages, so Prune runs before the lists are
// relied on.
struct ClientData : ControlData {
  // A child's index in this list plus firstId is its id in the window menu. RefreshWindowMenu and
  // DefFrameProc both count on this order.
  std::vector<HWND> children;  // creation order
  HWND active = 0;
  std::set<HWND> fitted;             // maximised: geometry is the client's area
  // Filled by Fit in client coordinates. Unfit reads an entry but leaves it in place, and the next
  // first-time Fit overwrites it.
  std::map<HWND, QRect> normal;      // their size before
  // Also holds the successor of a maximised child that is going away. Activate consumes the mark.
  std::set<HWND> maximiseOnShow;     // created maximised while hidden
  HMENU windowMenu = nullptr;
  UINT firstId = AFX_IDM_FIRST_MDICHILD;
  int cascade = 0;
  // MdiChildStateChanged does nothing while this is set, so the client's own size and state
  // changes don't come back as new requests.
  bool busy = false;  // inside a state change the client makes itself
};

// The class is registered as "MDIClient" but CreateClient asks for "mdiclient", so the comparison
// ignores case.
bool IsClient(WindowImpl* w) {
  return w && w->cls && CString(w->cls->name.c_str()).CompareNoCase("MDIClient") == 0;
}

// The cast is unchecked: pass only a window that IsClient accepts, or the data of another control
// type would be read as ClientData.
ClientData& DataOf(WindowImpl& w) {
  if (!w.data) w.data = std::make_unique<ClientData>();
  return static_cast<ClientData&>(*w.data);
}

// Gives null unless the window is a direct child of an MDI client. Callers use that to tell a real
// MDI child from a frame placed elsewhere.
WindowImpl* ClientOf(HWND child) {
  WindowImpl* c = WindowImpl::From(child);
  if (!c || !c->IsChildWindow()) return nullptr;
  WindowImpl* p = WindowImpl::From(c->parent);
  return IsClient(p) ? p : nullptr;
}

bool IsMaximised(HWND child) {
  WindowImpl* w = WindowImpl::From(child);
  return w && w->showState == SW_SHOWMAXIMIZED;
}

bool Visible(HWND h) { return (wp::GetWindowStyle(h) & WS_VISIBLE) != 0; }

// Forgets destroyed windows. Removing an entry from children moves the later ones down by one,
// which also changes the menu ids derived from their indexes.
void Prune(ClientData& d) {
  auto dead = [](HWND h) { return !::IsWindow(h); };
  d.children.erase(std::remove_if(d.children.begin(), d.children.end(), dead), d.children.end());
  for (auto it = d.fitted.begin(); it != d.fitted.end();) it = dead(*it) ? d.fitted.erase(it) : std::next(it);
  if (d.active && dead(d.active)) d.active = 0;
}

// Makes the child fill the client. WM_SIZE calls this again for children already fitted, so the
// normal rectangle is recorded only on the first call; otherwise the maximised size would replace
// the one to restore.
void Fit(WindowImpl& client, ClientData& d, HWND child) {
  WindowImpl* c = WindowImpl::From(child);
  if (!c) return;
  if (!d.fitted.count(child)) {
    d.normal[child] = c->WindowRectInParent();
    d.fitted.insert(child);
  }
  c->showState = SW_SHOWMAXIMIZED;
  c->ncDirty = true;
  // A maximised child shows no frame: by default it covers the client's
  // area exactly, and it may ask for another place and size.
  QSize area = client.ClientSize();
  // These are the defaults the child sees in WM_GETMINMAXINFO; whatever it changes is used below.
  MINMAXINFO m{};
  m.ptMaxSize = POINT{area.width(), area.height()};
  m.ptMaxPosition = POINT{0, 0};
  m.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMIN), GetSystemMetrics(SM_CYMIN)};
  m.ptMaxTrackSize = POINT{kMaxChildExtent, kMaxChildExtent};
  ::SendMessage(child, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&m));
  // The child's handler has just run and may have destroyed the window.
  if (!::IsWindow(child)) return;
  // The upper limit is applied first and the lower one last, so the minimum wins if the two cross.
  // With an area 800 wide and a maximum track width of 600, the child becomes 600 wide.
  auto limit = [](LONG v, LONG lo, LONG hi) { return int(std::max(lo, std::min(v, hi))); };
  ::SetWindowPos(child, 0, m.ptMaxPosition.x, m.ptMaxPosition.y, limit(m.ptMaxSize.x, m.ptMinTrackSize.x, m.ptMaxTrackSize.x),
                 limit(m.ptMaxSize.y, m.ptMinTrackSize.y, m.ptMaxTrackSize.y),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Puts a child back to its normal state. One that was never fitted keeps the rectangle it has now,
// because erase returns 0 and the saved rectangle is not looked at.
void Unfit(ClientData& d, HWND child) {
  WindowImpl* c = WindowImpl::From(child);
  if (!c) return;
  c->showState = SW_SHOWNORMAL;
  c->ncDirty = true;
  QRect r = c->WindowRectInParent();
  if (d.fitted.erase(child) && d.normal.count(child)) r = d.normal[child];
  ::SetWindowPos(child, 0, r.x(), r.y(), r.width(), r.height(), SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Null when the client's parent is not a CFrameWnd object, so callers test the result.
CFrameWnd* FrameOf(WindowImpl& client) { return dynamic_cast<CFrameWnd*>(CWnd::FromHandle(client.parent)); }

// The frame's menu bar shows the maximised active child's buttons: it is
// drawn again whenever that child changes, as the desktop's MDI does.
void MenuBarChanged(WindowImpl& client) {
  if (CFrameWnd* f = FrameOf(client)) f->DrawMenuBar();
}

// Maximises one child; any other maximised child is restored (behind it).
void Maximise(WindowImpl& client, ClientData& d, HWND child) {
  // The old value is put back rather than false, so a nested call does not end the protection of
  // the outer one.
  bool was = d.busy;
  d.busy = true;
  // The loop runs over a copy because Unfit erases from the set.
  for (HWND other : std::vector<HWND>(d.fitted.begin(), d.fitted.end()))
    if (other != child) Unfit(d, other);
  Fit(client, d, child);
  d.busy = was;
  MenuBarChanged(client);
}

void Restore(WindowImpl& client, ClientData& d, HWND child) {
  bool was = d.busy;
  d.busy = true;
  Unfit(d, child);
  d.busy = was;
  MenuBarChanged(client);
}

// Marks the frame as stale and schedules a repaint; the caption is not drawn here.
void Redraw(HWND h) {
  if (WindowImpl* w = WindowImpl::From(h); w && w->widget) {
    w->ncDirty = true;
    w->widget->update();
  }
}

// Makes a listed child the active one: state first, then stacking order, then the messages to the
// old and the new child, then focus, title and menu bar. Handles that are not in the list are
// ignored. A child that is already active is just raised.
void Activate(WindowImpl& client, ClientData& d, HWND child) {
  Prune(d);
  if (!child || !::IsWindow(child) || std::find(d.children.begin(), d.children.end(), child) == d.children.end())
    return;
  HWND prev = d.active;
  if (child != prev) {
    // This has to be worked out before Maximise runs, since that restores the previous child and
    // its maximised state would be lost. The mode carries over from the previous child, from the
    // new child's own state or from a pending mark.
    bool maxMode = (prev && IsMaximised(prev)) || IsMaximised(child) || d.maximiseOnShow.count(child);
    d.maximiseOnShow.erase(child);
    // Set before any message goes out, so handlers that ask for the active child, and the caption
    // painting, already see the new one.
    d.active = child;
    if (maxMode) Maximise(client, d, child);
  }
  ::SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (child == prev) return;
  // Both children get the same WM_MDIACTIVATE pair: wParam is the child losing the activation,
  // lParam the one gaining it. CMDIChildWnd::OnWndMsg compares lParam with its own handle to tell
  // which side it is on.
  if (prev && ::IsWindow(prev)) {
    ::SendMessage(prev, WM_NCACTIVATE, FALSE, 0);
    ::SendMessage(prev, WM_MDIACTIVATE, WPARAM(prev), LPARAM(child));
  }
  // The previous child's handlers may have activated another child or destroyed this one. In that
  // case the rest belongs to the newer activation and must not run.
  if (d.active != child || !::IsWindow(child)) return;
  ::SendMessage(child, WM_NCACTIVATE, TRUE, 0);
  ::SendMessage(child, WM_MDIACTIVATE, WPARAM(prev), LPARAM(child));
  // The keyboard follows the activation while the frame has it.
  HWND top = client.parent;
  // Climbs from the client's parent to the first window that is not a child, for the focus test
  // below.
  for (WindowImpl* t = WindowImpl::From(top); t && t->IsChildWindow(); t = WindowImpl::From(t->parent)) top = t->parent;
  HWND focus = ::GetFocus();
  // Focus moves if the top window is active, nothing has the focus, or the focus is on or inside
  // the top window. It stays where it is when it is already on the child or one of its controls,
  // so a click into a control is not undone.
  if (::IsWindow(child) && (::GetActiveWindow() == top || !focus || focus == top || ::IsChild(top, focus)) &&
      focus != child && !::IsChild(child, focus))
    ::SetFocus(child);
  if (CFrameWnd* f = FrameOf(client)) f->DelayUpdateFrameTitle();
  MenuBarChanged(client);
}

// The child that comes after `from` in stacking order (visible ones only).
HWND NextInZOrder(WindowImpl& client, ClientData& d, HWND from, bool previous) {
  // `from` is left out of the candidates, so it is never the answer. With A, B and C listed and
  // `from` being A, forward gives B and backward gives C; with no other visible child the result
  // is 0.
  std::vector<HWND> order;
  for (HWND h : client.children)
    if (std::find(d.children.begin(), d.children.end(), h) != d.children.end() && h != from && Visible(h))
      order.push_back(h);
  if (order.empty()) return 0;
  return previous ? order.back() : order.front();
}

// Takes a child out of the books and hands the activation on. It runs from WM_MDIDESTROY before
// the window is destroyed, and from the child's own WM_DESTROY. After the first call the second
// finds neither an active match nor a list entry, so those steps change nothing.
void ChildGone(WindowImpl& client, ClientData& d, HWND child) {
  if (d.active == child) {
    HWND next = NextInZOrder(client, d, child, false);
    if (next) {
      // Activate drops a dead active handle before it looks at that child's mode. The mark carries
      // the maximised mode to the successor without depending on the old window.
      if (d.fitted.count(child)) d.maximiseOnShow.insert(next);
      Activate(client, d, next);
    } else {
      // No visible child is left to take over. The child gets WM_MDIACTIVATE with lParam 0, which
      // CMDIChildWnd reads as a deactivation without a successor.
      d.active = 0;
      if (::IsWindow(child)) ::SendMessage(child, WM_MDIACTIVATE, WPARAM(child), 0);
    }
  }
  d.children.erase(std::remove(d.children.begin(), d.children.end(), child), d.children.end());
  d.fitted.erase(child);
  d.normal.erase(child);
  d.maximiseOnShow.erase(child);
  if (CFrameWnd* f = FrameOf(client)) f->DelayUpdateFrameTitle();
  MenuBarChanged(client);
}

// Rebuilds the child list at the end of the window menu: old entries are found by their id range
// and removed, then the visible children are appended. Call it after a change of title,
// visibility, activation or list, since ids and check mark are computed here and not kept up to
// date otherwise.
void RefreshWindowMenu(ClientData& d) {
  if (!d.windowMenu || !::IsMenu(d.windowMenu)) return;
  CMenu* m = CMenu::FromHandle(d.windowMenu);
  // Runs backwards because deleting an item moves the later positions down.
  for (int i = m->GetMenuItemCount() - 1; i >= 0; --i) {
    UINT id = m->GetMenuItemID(i);
    if (id >= d.firstId && id < d.firstId + 0x100) m->DeleteMenu(UINT(i), MF_BYPOSITION);
  }
  // A separator of ours stays only while child entries follow it.
  int n = m->GetMenuItemCount();
  // A separator has the id 0. With the child entries gone, the one that stood above them is now
  // last; leaving it would add another on each rebuild.
  if (n > 0 && m->GetMenuItemID(n - 1) == 0) m->DeleteMenu(UINT(n - 1), MF_BYPOSITION);
  int shown = 0;
  for (HWND h : d.children) {
    // Nine entries at most, so each keeps a single-digit mnemonic.
    if (!Visible(h) || shown >= 9) continue;
    if (shown == 0 && m->GetMenuItemCount() > 0) m->AppendMenu(MF_SEPARATOR);
    char title[256];
    ::GetWindowText(h, title, sizeof title);
    std::string text = "&" + std::to_string(shown + 1) + " " + title;
    // The id comes from the index in children, not from the number shown. If the first child is
    // hidden, the second is shown as "1" but has the id firstId + 1, which DefFrameProc maps back
    // to index 1.
    UINT id = d.firstId + UINT(std::find(d.children.begin(), d.children.end(), h) - d.children.begin());
    m->AppendMenu(MF_STRING | (h == d.active ? MF_CHECKED : 0), id, text.c_str());
    ++shown;
  }
}

// Cascades or tiles the visible children. Fitted ones are restored first, hidden ones too, since
// an arrangement gives children sizes of their own; the loop copies the set because Restore erases
// from it.
void Arrange(WindowImpl& client, ClientData& d, UINT message, UINT how) {
  Prune(d);
  for (HWND h : std::vector<HWND>(d.fitted.begin(), d.fitted.end())) Restore(client, d, h);
  std::vector<HWND> shown;
  for (HWND h : d.children)
    if (Visible(h) && !((how & MDITILE_SKIPDISABLED) && (wp::GetWindowStyle(h) & WS_DISABLED))) shown.push_back(h);
  if (shown.empty()) return;
  QSize area = client.ClientSize();
  int n = int(shown.size());
  if (message == WM_MDICASCADE) {
    int step = MdiCaptionHeight() + 4;
    int w = std::max(area.width() * 3 / 4, 100), h = std::max(area.height() * 3 / 4, 60);
    // The active child ends on top of the pile.
    std::stable_partition(shown.begin(), shown.end(), [&](HWND c) { return c != d.active; });
    for (int i = 0; i < n; ++i) {
      // Offsets wrap before the pile runs far below the area. With a step of 23 and an area 400
      // high, h is 300 and the modulus 123: the sixth child is at 115 and the seventh at 138 % 123
      // = 15. The max keeps the modulus positive when the area is lower than the minimum child
      // height.
      int off = (i * step) % std::max(step, area.height() - h + step);
      ::SetWindowPos(shown[size_t(i)], HWND_TOP, off, off, w, h, SWP_NOACTIVATE);
    }
    return;
  }
  bool horizontal = how & MDITILE_HORIZONTAL;
  // Finds the smallest square that holds n children, then only as many rows as needed. Five
  // children give 3 columns and 2 rows; horizontal tiling swaps that to 2 columns and 3 rows.
  int cols = 1;
  while (cols * cols < n) ++cols;
  int rows = (n + cols - 1) / cols;
  if (horizontal) std::swap(cols, rows);
  for (int i = 0; i < n; ++i) {
    // Horizontal tiling fills column by column, the other row by row. Unused cells at the end stay
    // empty.
    int r = horizontal ? i % rows : i / cols, c = horizontal ? i / rows : i % cols;
    // Both edges come from the same formula, so neighbours share an edge and rounding leaves no
    // gap. A width of 100 in 3 columns gives the edges 0, 33, 66 and 100.
    int x0 = area.width() * c / cols, x1 = area.width() * (c + 1) / cols;
    int y0 = area.height() * r / rows, y1 = area.height() * (r + 1) / rows;
    ::SetWindowPos(shown[size_t(i)], 0, x0, y0, x1 - x0, y1 - y0, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// Window procedure of the client. The frame and child classes reach the client's state mostly by
// sending it these messages, while the default procedures further down also use ClientData
// directly.
LRESULT ClientProc(WindowImpl& w, UINT message, WPARAM wParam, LPARAM lParam) {
  ClientData& d = DataOf(w);
  HWND h = w.Handle();
  switch (message) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      if (auto* ccs = cs ? static_cast<CLIENTCREATESTRUCT*>(cs->lpCreateParams) : nullptr) {
        d.windowMenu = ccs->hWindowMenu;
        // An id base of 0 means the creator gave none.
        d.firstId = ccs->idFirstChild ? ccs->idFirstChild : AFX_IDM_FIRST_MDICHILD;
      }
      return 0;
    }
    case WM_MDICREATE: {
      auto* mcs = reinterpret_cast<MDICREATESTRUCT*>(lParam);
      if (!mcs) return 0;
      Prune(d);
      // Taken and cleared before the window is created: the new child may create another MDI child
      // while it handles its own creation, and that one must not attach to the same object. It is
      // null when the message was not sent by CMDIChildWnd::Create.
      CWnd* object = t_pendingChild;
      t_pendingChild = nullptr;
      QSize area = w.ClientSize();
      int x = mcs->x, y = mcs->y, cx = mcs->cx, cy = mcs->cy;
      // A default x decides y as well. With a step of 23 and an area 300 high, room is 150: the
      // seventh such child is placed at 138 and the eighth at 161 % 150 = 11.
      if (x == CW_USEDEFAULT) {
        int step = MdiCaptionHeight() + 4;
        int room = std::max(step, area.height() / 2);
        x = y = (d.cascade++ * step) % room;
      }
      // One unusable dimension replaces both, so a child never mixes a given width with a default
      // height.
      if (cx == CW_USEDEFAULT || cx <= 0 || cy <= 0) {
        cx = std::max(area.width() * 3 / 4, 120);
        cy = std::max(area.height() * 3 / 4, 80);
      }
      bool visible = mcs->style & WS_VISIBLE;
      // A new child joins the maximised mode if the active child is in it.
      bool maximise = (mcs->style & WS_MAXIMIZE) || (d.active && IsMaximised(d.active));
      // The window is created hidden and in its normal state whatever was asked for. Showing and
      // maximising follow below, once it is in the list, because Activate ignores children it does
      // not know.
      DWORD style = (mcs->style | WS_CHILD | WS_CLIPSIBLINGS) & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE | WS_POPUP);
      // This is the index the child gets when it is appended. The Prune above matters here, as
      // dead entries would be counted too.
      UINT id = d.firstId + UINT(d.children.size());
      HWND child = CreateWindowFor(object, kExMdiChild, mcs->szClass, mcs->szTitle, style, x, y, cx, cy, h,
                                   reinterpret_cast<HMENU>(uintptr_t(id)), mcs->hOwner, mcs);
      if (!child) return 0;
      d.children.push_back(child);
      ::SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      // Just a mark: a child created hidden is maximised when it is first activated, not now.
      if (maximise) d.maximiseOnShow.insert(child);
      if (visible) {
        ::ShowWindow(child, SW_SHOW);
        Activate(w, d, child);
      }
      RefreshWindowMenu(d);
      return LRESULT(child);
    }
    case WM_MDIACTIVATE: Activate(w, d, HWND(wParam)); return 0;
    case WM_MDIGETACTIVE:
      Prune(d);
      if (lParam) *reinterpret_cast<BOOL*>(lParam) = d.active && IsMaximised(d.active) ? TRUE : FALSE;
      return LRESULT(d.active);
    case WM_MDIMAXIMIZE:
      // Handles that are not in the client's list are ignored.
      if (::IsWindow(HWND(wParam)) && std::count(d.children.begin(), d.children.end(), HWND(wParam))) {
        ::ShowWindow(HWND(wParam), SW_SHOWMAXIMIZED);
        // Shown maximised already: still the one that fills the client.
        if (!d.fitted.count(HWND(wParam))) Maximise(w, d, HWND(wParam));
      }
      return 0;
    case WM_MDIRESTORE:
      if (::IsWindow(HWND(wParam)) && std::count(d.children.begin(), d.children.end(), HWND(wParam))) {
        // Without this, a child still waiting to be maximised would fill the client at its next
        // activation despite the restore.
        d.maximiseOnShow.erase(HWND(wParam));
        if (IsMaximised(HWND(wParam))) ::ShowWindow(HWND(wParam), SW_RESTORE);
        if (d.fitted.count(HWND(wParam))) Restore(w, d, HWND(wParam));
      }
      return 0;
    case WM_MDINEXT: {
      Prune(d);
      // A wParam of 0 means starting from the active child; a nonzero lParam goes backward.
      HWND from = wParam ? HWND(wParam) : d.active;
      HWND next = NextInZOrder(w, d, from, lParam != 0);
      if (!next) return 0;
      Activate(w, d, next);
      // Going forward sends the one left to the bottom of the pile.
      if (!lParam && from && ::IsWindow(from))
        ::SetWindowPos(from, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      return 0;
    }
    case WM_MDITILE: Arrange(w, d, message, UINT(wParam)); return TRUE;
    case WM_MDICASCADE: Arrange(w, d, message, UINT(wParam)); return TRUE;
    case WM_MDIICONARRANGE: return 0;
    case WM_MDIDESTROY: {
      HWND child = HWND(wParam);
      if (!::IsWindow(child) || !std::count(d.children.begin(), d.children.end(), child)) return 0;
      // Runs before DestroyWindow, so the closing child still exists to get its deactivation
      // messages while the next one takes over.
      ChildGone(w, d, child);
      ::DestroyWindow(child);
      RefreshWindowMenu(d);
      return 0;
    }
    case WM_MDISETMENU: {
      HWND frame = w.parent;
      // Read before SetMenu changes it, because the message returns the previous menu bar. A zero
      // wParam leaves the bar alone, and a zero lParam keeps the current window menu.
      HMENU old = ::GetMenu(frame);
      if (wParam)
        if (CWnd* f = CWnd::FromHandle(frame)) f->SetMenu(CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)));
      if (lParam) d.windowMenu = reinterpret_cast<HMENU>(lParam);
      RefreshWindowMenu(d);
      return LRESULT(old);
    }
    case WM_MDIREFRESHMENU:
      Prune(d);
      RefreshWindowMenu(d);
      return LRESULT(::GetMenu(w.parent));
    case WM_SIZE:
      // Works on a copy, as Fit sends messages whose handlers may change the set or destroy a
      // child.
      for (HWND c : std::vector<HWND>(d.fitted.begin(), d.fitted.end()))
        if (::IsWindow(c)) Fit(w, d, c);
      return 0;
    case WM_SETFOCUS:
      // The client does not keep the keyboard focus while it has an active child. DefFrameProc
      // passes the frame's focus here, so it travels from frame to client to child.
      if (d.active && ::IsWindow(d.active)) ::SetFocus(d.active);
      return 0;
    default: return ::DefWindowProc(h, message, wParam, lParam);
  }
}

// ---- the child's caption ----

struct CaptionParts {
  CRect caption;
  CRect close;
  CRect maximise;
};

CaptionParts CaptionOf(WindowImpl& w) {
  CaptionParts p;
  QMargins m = w.NcMargins();
  // A top margin no larger than the side margin leaves no room for a caption, so the parts stay
  // empty.
  if (!w.widget || m.top() <= m.left()) return p;
  int b = m.left();
  int width = w.widget->width();
  p.caption = CRect(b, b, width - b, m.top());
  DWORD style = w.Style();
  // Buttons are squares with 2 pixels free above and below. With margins of 4 at the left and 23
  // at the top, the caption is 19 high and a button 15. In a window 200 wide, close then spans 179
  // to 194 and maximise 162 to 177. Without WS_SYSMENU there is no maximise button either.
  int size = p.caption.Height() - 4;
  if (style & WS_SYSMENU) {
    p.close = CRect(p.caption.right - 2 - size, p.caption.top + 2, p.caption.right - 2, p.caption.top + 2 + size);
    if (style & WS_MAXIMIZEBOX)
      p.maximise = CRect(p.close.left - 2 - size, p.close.top, p.close.left - 2, p.close.bottom);
  }
  return p;
}

bool CloseAllowed(HWND hwnd) {
  UINT state = ::GetMenuState(::GetSystemMenu(hwnd, FALSE), SC_CLOSE, MF_BYCOMMAND);
  // GetMenuState returns -1 when the menu has no close item; that counts as allowed. Only a greyed
  // or disabled item forbids closing.
  return state == UINT(-1) || !(state & (MF_GRAYED | MF_DISABLED));
}

void PaintCaption(WindowImpl& w) {
  HWND h = w.Handle();
  CaptionParts p = CaptionOf(w);
  if (p.caption.IsRectEmpty()) return;
  WindowImpl* client = ClientOf(h);
  bool active = client && DataOf(*client).active == h;
  CDC dc;
  BindWindowDc(dc, h, true);
  // The thick frame between the outer line and the client.
  QMargins m = w.NcMargins();
  CRect outer(0, 0, w.widget->width(), w.widget->height());
  // The frame is filled as four strips around this rectangle, so the child's own content is not
  // painted over.
  CRect inner(m.left(), m.top(), outer.right - m.right(), outer.bottom - m.bottom());
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  dc.FillSolidRect(outer.left, outer.top, outer.Width(), inner.top, face);
  dc.FillSolidRect(outer.left, inner.bottom, outer.Width(), outer.bottom - inner.bottom, face);
  dc.FillSolidRect(outer.left, inner.top, inner.left, inner.Height(), face);
  dc.FillSolidRect(inner.right, inner.top, outer.right - inner.right, inner.Height(), face);
  dc.Draw3dRect(&outer, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
  dc.FillSolidRect(&p.caption, GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
  CFont* old = dc.SelectObject(CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))));
  CRect text = p.caption;
  text.left += 4;
  // The title ends before the leftmost button present, so a long text gets its ellipsis instead of
  // running underneath.
  if (!p.maximise.IsRectEmpty()) text.right = p.maximise.left - 2;
  else if (!p.close.IsRectEmpty()) text.right = p.close.left - 2;
  dc.DrawText(w.text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  // The previous font goes back in before the device context ends, so the stock font is not left
  // selected.
  dc.SelectObject(old);
  if (!p.close.IsRectEmpty()) {
    CRect r = p.close;
    dc.DrawFrameControl(&r, DFC_CAPTION, DFCS_CAPTIONCLOSE | (CloseAllowed(h) ? 0 : DFCS_INACTIVE));
  }
  if (!p.maximise.IsRectEmpty()) {
    CRect r = p.maximise;
    dc.DrawFrameControl(&r, DFC_CAPTION, DFCS_CAPTIONMAX);
  }
  FlushDrawn(*dc.Impl());
}

}  // namespace

// Brings the client's books in line after a child's show state has changed. It reads the state
// already stored in the child and fits or restores it to match.
void MdiChildStateChanged(HWND child) {
  WindowImpl* client = ClientOf(child);
  if (!client) return;
  ClientData& d = DataOf(*client);
  if (d.busy) return;
  if (IsMaximised(child)) Maximise(*client, d, child);
  else Restore(*client, d, child);
}

void RegisterMdiClientClass() {
  RegisterBuiltinClass("MDIClient", CS_DBLCLKS, &ClientProc, LoadCursor(nullptr, IDC_ARROW), COLOR_APPWORKSPACE);
}

}  // namespace wp::ui

using namespace wp::ui;

// ---- default procedures ----

LRESULT DefMDIChildProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Default handling for an MDI child: it draws and hit-tests the caption itself and turns caption
  // clicks and system commands into messages to the client. Without a client those requests do
  // nothing and yield 0.
  WindowImpl* w = WindowImpl::From(hwnd);
  if (!w) return 0;
  WindowImpl* client = ClientOf(hwnd);
  auto toClient = [&](UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    return client ? ::SendMessage(client->Handle(), m, wp, lp) : 0;
  };
  switch (message) {
    case WM_NCPAINT:
      w->UpdateNcFrame();
      PaintCaption(*w);
      return 0;
    case WM_NCACTIVATE:
      // Activate changes the active handle before it sends this message, so the repaint picks the
      // right caption colours.
      Redraw(hwnd);
      return TRUE;
    case WM_SETTEXT: {
      // The default procedure stores the new text first; the caption and the window menu are then
      // rebuilt from it.
      LRESULT r = ::DefWindowProc(hwnd, message, wParam, lParam);
      Redraw(hwnd);
      if (client) RefreshWindowMenu(DataOf(*client));
      return r;
    }
    case WM_NCHITTEST: {
      if (!w->widget) return HTNOWHERE;
      // The message carries screen coordinates, while CaptionOf works in the window's own.
      QPoint local = w->widget->mapFromGlobal(QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
      CaptionParts p = CaptionOf(*w);
      CPoint pt(local.x(), local.y());
      // The buttons lie inside the caption, so they have to be tested before it.
      if (p.close.PtInRect(pt)) return HTCLOSE;
      if (p.maximise.PtInRect(pt)) return HTMAXBUTTON;
      if (p.caption.PtInRect(pt)) return HTCAPTION;
      return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
    case WM_NCLBUTTONDOWN:
      // Activation comes first, so a drag or button press acts on a child already on top. A
      // maximised child is not dragged, since its place is the client's to decide.
      toClient(WM_MDIACTIVATE, WPARAM(hwnd), 0);
      if (wParam == HTCAPTION && !IsMaximised(hwnd)) TrackMoveSize(hwnd, HTCAPTION, QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
      else if (wParam == HTCLOSE) ::SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
      else if (wParam == HTMAXBUTTON) ::SendMessage(hwnd, WM_SYSCOMMAND, IsMaximised(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      return 0;
    case WM_NCLBUTTONDBLCLK:
      if (wParam == HTCAPTION && (w->Style() & WS_MAXIMIZEBOX))
        ::SendMessage(hwnd, WM_SYSCOMMAND, IsMaximised(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are used by the system and must be masked off before
      // comparing.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          if (CloseAllowed(hwnd)) ::SendMessage(hwnd, WM_CLOSE, 0, 0);
          return 0;
        case SC_MAXIMIZE: toClient(WM_MDIMAXIMIZE, WPARAM(hwnd), 0); return 0;
        case SC_RESTORE: toClient(WM_MDIRESTORE, WPARAM(hwnd), 0); return 0;
        // Children are not minimised here, so the command is swallowed.
        case SC_MINIMIZE: return 0;
        case SC_NEXTWINDOW: toClient(WM_MDINEXT, WPARAM(hwnd), 0); return 0;
        case SC_PREVWINDOW: toClient(WM_MDINEXT, WPARAM(hwnd), 1); return 0;
        default: return ::DefWindowProc(hwnd, message, wParam, lParam);
      }
    case WM_CHILDACTIVATE: toClient(WM_MDIACTIVATE, WPARAM(hwnd), 0); return 0;
    case WM_MOUSEACTIVATE: {
      LRESULT r = ::DefWindowProc(hwnd, message, wParam, lParam);
      // Only answers that ask for activation pass it on; a child that replies with one of the
      // no-activate codes stays where it is in the pile.
      if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT) toClient(WM_MDIACTIVATE, WPARAM(hwnd), 0);
      return r;
    }
    case WM_DESTROY:
      // Catches children destroyed without WM_MDIDESTROY.
      if (client) ChildGone(*client, DataOf(*client), hwnd);
      return 0;
    default: return ::DefWindowProc(hwnd, message, wParam, lParam);
  }
}

LRESULT DefFrameProc(HWND hwnd, HWND mdiClient, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      WindowImpl* c = WindowImpl::From(mdiClient);
      // A zero lParam means the command came from a menu or an accelerator rather than from a
      // control.
      if (lParam == 0 && IsClient(c)) {
        ClientData& d = DataOf(*c);
        UINT id = LOWORD(wParam);
        // Undoes the id calculation of RefreshWindowMenu. With 3 children the ids firstId to
        // firstId + 2 are accepted.
        if (id >= d.firstId && id < d.firstId + UINT(d.children.size())) {
          HWND child = d.children[id - d.firstId];
          if (::IsWindow(child)) {
            if (!Visible(child)) ::ShowWindow(child, SW_SHOW);
            Activate(*c, d, child);
          }
          return 0;
        }
      }
      return 0;
    }
    case WM_SETFOCUS:
      if (::IsWindow(mdiClient)) ::SetFocus(mdiClient);
      return 0;
    default: return ::DefWindowProc(hwnd, message, wParam, lParam);
  }
}

// Handles the MDI keys: Ctrl+F4 closes the active child, Ctrl+F6 and Ctrl+Tab go to the next, and
// Shift reverses the direction. The child gets a system command, which DefMDIChildProc turns into
// WM_CLOSE or WM_MDINEXT.
BOOL TranslateMDISysAccel(HWND mdiClient, MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  // GetKeyState is negative while a key is down, so this lets through Ctrl without Alt.
  if (GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0) return FALSE;
  HWND active = HWND(::SendMessage(mdiClient, WM_MDIGETACTIVE, 0, 0));
  if (!active) return FALSE;
  bool shift = GetKeyState(VK_SHIFT) < 0;
  UINT command = 0;
  if (msg->wParam == WPARAM(VK_F4) && !shift) command = SC_CLOSE;
  else if (msg->wParam == WPARAM(VK_F6) || msg->wParam == WPARAM(VK_TAB)) command = shift ? SC_PREVWINDOW : SC_NEXTWINDOW;
  if (!command) return FALSE;
  ::SendMessage(active, WM_SYSCOMMAND, command, 0);
  return TRUE;
}

// ---- CMDIFrameWnd ----

IMPLEMENT_DYNAMIC(CMDIFrameWnd, CFrameWnd)

CMDIFrameWnd::CMDIFrameWnd() {
  MapCommand(ID_WINDOW_CASCADE, [this] { MDICascade(); });
  MapCommand(ID_WINDOW_TILE_HORZ, [this] { MDITile(MDITILE_HORIZONTAL); });
  MapCommand(ID_WINDOW_TILE_VERT, [this] { MDITile(MDITILE_VERTICAL); });
  MapCommand(ID_WINDOW_ARRANGE, [this] { ::SendMessage(m_hWndMDIClient, WM_MDIICONARRANGE, 0, 0); });
  // The whole range is enabled or disabled together, according to whether there is an active
  // child.
  MapUpdateCommandUIRange(ID_WINDOW_ARRANGE, ID_WINDOW_TILE_VERT,
                          [this](CCmdUI* ui) { ui->Enable(MDIGetActive() != nullptr); });
}

CMDIFrameWnd::~CMDIFrameWnd() = default;

BOOL CMDIFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context) {
  if (!CFrameWnd::LoadFrame(resourceId, style, parent, context)) return FALSE;
  // Only the first menu is remembered; one that is already set is kept.
  if (!m_hMenuDefault) m_hMenuDefault = ::GetMenu(m_hWnd);
  return TRUE;
}

// Finds the window menu by its contents, not its title: the rightmost popup holding an id from
// ID_WINDOW_NEW to ID_WINDOW_TILE_VERT directly. The returned handle still belongs to the menu
// bar.
HMENU CMDIFrameWnd::GetWindowMenuPopup(HMENU menuBar) {
  if (!menuBar || !::IsMenu(menuBar)) return nullptr;
  CMenu* bar = CMenu::FromHandle(menuBar);
  for (int i = bar->GetMenuItemCount() - 1; i >= 0; --i) {
    CMenu* popup = bar->GetSubMenu(i);
    if (!popup) continue;
    for (int k = 0; k < popup->GetMenuItemCount(); ++k) {
      UINT id = popup->GetMenuItemID(k);
      if (id >= ID_WINDOW_NEW && id <= ID_WINDOW_TILE_VERT) return popup->m_hMenu;
    }
  }
  return nullptr;
}

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT cs, CCreateContext*) {
  HMENU windowMenu = GetWindowMenuPopup(::GetMenu(m_hWnd));
  return CreateClient(cs, windowMenu ? CMenu::FromHandle(windowMenu) : nullptr);
}

BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCT cs, CMenu* windowMenu) {
  // A local is enough, because the client reads it in WM_CREATE, before CreateWindowEx returns.
  CLIENTCREATESTRUCT ccs{windowMenu ? windowMenu->m_hMenu : nullptr, AFX_IDM_FIRST_MDICHILD};
  DWORD scroll = (cs ? DWORD(cs->style) : GetStyle()) & (WS_HSCROLL | WS_VSCROLL);
  // Scroll bars asked for on the frame move to the client, so they are taken off the frame first.
  if (scroll) ModifyStyle(scroll, 0, SWP_FRAMECHANGED);
  // Created with no size; the pane id marks it as the window that MFC's frame layout fills with
  // the space left by the bars.
  m_hWndMDIClient = ::CreateWindowEx(WS_EX_CLIENTEDGE, "mdiclient", nullptr,
                                     WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | scroll, 0, 0, 0, 0,
                                     m_hWnd, reinterpret_cast<HMENU>(uintptr_t(AFX_IDW_PANE_FIRST)),
                                     AfxGetInstanceHandle(), &ccs);
  if (!m_hWndMDIClient) {
    qCWarning(lcUiWnd) << "the MDI client could not be created";
    return FALSE;
  }
  ::SetWindowPos(m_hWndMDIClient, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return TRUE;
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* maximised) const {
  // Set first so the caller gets a defined answer even when there is no client yet.
  if (maximised) *maximised = FALSE;
  if (!m_hWndMDIClient) return nullptr;
  HWND h = HWND(::SendMessage(m_hWndMDIClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(maximised)));
  // The cast gives null for an active window that is not backed by a CMDIChildWnd object, so a
  // null result does not prove that the client is empty.
  return dynamic_cast<CMDIChildWnd*>(CWnd::FromHandle(h));
}

void CMDIFrameWnd::MDIActivate(CWnd* child) {
  if (child) ::SendMessage(m_hWndMDIClient, WM_MDIACTIVATE, WPARAM(child->m_hWnd), 0);
}
void CMDIFrameWnd::MDIMaximize(CWnd* child) {
  if (child) ::SendMessage(m_hWndMDIClient, WM_MDIMAXIMIZE, WPARAM(child->m_hWnd), 0);
}
void CMDIFrameWnd::MDIRestore(CWnd* child) {
  if (child) ::SendMessage(m_hWndMDIClient, WM_MDIRESTORE, WPARAM(child->m_hWnd), 0);
}
void CMDIFrameWnd::MDINext() { ::SendMessage(m_hWndMDIClient, WM_MDINEXT, 0, 0); }
void CMDIFrameWnd::MDIPrev() { ::SendMessage(m_hWndMDIClient, WM_MDINEXT, 0, 1); }
void CMDIFrameWnd::MDITile(UINT how) { ::SendMessage(m_hWndMDIClient, WM_MDITILE, how, 0); }
void CMDIFrameWnd::MDICascade() { ::SendMessage(m_hWndMDIClient, WM_MDICASCADE, 0, 0); }

// Null for either menu means leaving that one unchanged, not removing it. The result is the menu
// bar that was there before.
CMenu* CMDIFrameWnd::MDISetMenu(CMenu* frameMenu, CMenu* windowMenu) {
  HMENU old = reinterpret_cast<HMENU>(::SendMessage(m_hWndMDIClient, WM_MDISETMENU,
                                                    reinterpret_cast<WPARAM>(frameMenu ? frameMenu->m_hMenu : nullptr),
                                                    reinterpret_cast<LPARAM>(windowMenu ? windowMenu->m_hMenu : nullptr)));
  return CMenu::FromHandle(old);
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
  CMDIChildWnd* child = MDIGetActive();
  return child ? static_cast<CFrameWnd*>(child) : this;
}

CDocument* CMDIFrameWnd::GetActiveDocument() {
  if (CMDIChildWnd* child = MDIGetActive()) return child->GetActiveDocument();
  return CFrameWnd::GetActiveDocument();
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) {
  // The active child gets the command before the frame does, so its handlers win over the frame's
  // own.
  if (CMDIChildWnd* child = MDIGetActive(); child && RouteThroughChild(child, id, code, extra, handlerInfo))
    return TRUE;
  return CFrameWnd::OnCmdMsg(id, code, extra, handlerInfo);
}

BOOL CMDIFrameWnd::PreTranslateMessage(MSG* msg) {
  if (CWnd::PreTranslateMessage(msg)) return TRUE;
  if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return FALSE;
  // The order decides who wins a key: the active child's accelerators, then the frame's, then the
  // MDI keys, and menu keys last. The MDI keys are tried here only while the frame has no active
  // view.
  if (CMDIChildWnd* child = MDIGetActive(); child && child->PreTranslateMessage(msg)) return TRUE;
  if (m_hAccelTable && ::TranslateAccelerator(m_hWnd, m_hAccelTable, msg)) return TRUE;
  if (!GetActiveView() && ::TranslateMDISysAccel(m_hWndMDIClient, msg)) return TRUE;
  return TranslateMenuKey(msg);
}

void CMDIFrameWnd::RecalcLayout(BOOL notify) { CFrameWnd::RecalcLayout(notify); }

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL addToTitle) {
  if (!(GetStyle() & FWS_ADDTOTITLE)) return;
  BOOL maximised = FALSE;
  CMDIChildWnd* child = MDIGetActive(&maximised);
  CDocument* doc = child ? child->GetActiveDocument() : nullptr;
  // With a normal child the frame shows the document's title. With a maximised child, or one
  // without a document, it uses the child's window title, and an empty title or no child gives a
  // frame title without a document part.
  if (addToTitle && child && !maximised && doc) {
    UpdateFrameTitleForDocument(doc->GetTitle());
  } else {
    CString title = child ? child->GetTitle() : CString();
    UpdateFrameTitleForDocument(title.IsEmpty() ? nullptr : title.GetString());
  }
}

LRESULT CMDIFrameWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Passes the client along, so unhandled commands and focus reach the MDI handling in
  // DefFrameProc.
  return ::DefFrameProc(m_hWnd, m_hWndMDIClient, message, wParam, lParam);
}

BOOL CMDIFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Ids from the child range upward skip the normal command routing and go straight to
  // DefFrameProc, which activates the chosen child.
  if (lParam == 0 && LOWORD(wParam) >= AFX_IDM_FIRST_MDICHILD) {
    DefWindowProc(WM_COMMAND, wParam, lParam);
    return TRUE;
  }
  return CFrameWnd::OnCommand(wParam, lParam);
}

// ---- CMDIChildWnd ----

IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

CMDIChildWnd::CMDIChildWnd() = default;

CMDIChildWnd::~CMDIChildWnd() {
  // The menu comes from LoadFrame and is released here; the IsMenu test skips a handle that has
  // already been destroyed.
  if (m_hMenuShared && ::IsMenu(m_hMenuShared)) ::DestroyMenu(m_hMenuShared);
}

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs) {
  cs.style |= WS_CHILD;
  cs.dwExStyle |= WS_EX_MDICHILD;
  return CFrameWnd::PreCreateWindow(cs);
}

// Creates the child by way of the client's WM_MDICREATE, so it is listed, placed and activated
// there. Without a parent the main window is tried, which must be an MDI frame with a live client.
BOOL CMDIChildWnd::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CMDIFrameWnd* parent,
                          CCreateContext* context) {
  if (!parent) parent = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
  if (!parent || !::IsWindow(parent->m_hWndMDIClient)) {
    qCWarning(lcUiWnd) << "an MDI child needs an MDI frame with its client";
    return FALSE;
  }
  m_strTitle = title ? title : "";
  // The left edge alone decides: if it is CW_USEDEFAULT, the other values in the rectangle are
  // ignored.
  bool byDefault = rect.left == CW_USEDEFAULT;
  MDICREATESTRUCT mcs{};
  mcs.szClass = className;
  mcs.szTitle = title;
  mcs.hOwner = AfxGetInstanceHandle();
  mcs.x = byDefault ? CW_USEDEFAULT : rect.left;
  mcs.y = byDefault ? CW_USEDEFAULT : rect.top;
  mcs.cx = byDefault ? CW_USEDEFAULT : rect.right - rect.left;
  mcs.cy = byDefault ? CW_USEDEFAULT : rect.bottom - rect.top;
  mcs.style = style;
  // The context travels in the structure and is unpacked again in OnCreate.
  mcs.lParam = reinterpret_cast<LPARAM>(context);
  // The message has no field for the C++ object, so it is handed over through this thread
  // variable. SendMessage is synchronous, so the local structure lives long enough. Clearing the
  // variable afterwards covers the case where the client never took it, which would otherwise bind
  // the next child to this object.
  t_pendingChild = this;
  HWND h = HWND(::SendMessage(parent->m_hWndMDIClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
  t_pendingChild = nullptr;
  return h ? TRUE : FALSE;
}

BOOL CMDIChildWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context) {
  m_nIDHelp = resourceId;
  HINSTANCE module = AfxGetResourceHandle();
  if (wp::ui::FindMenu(resourceId)) m_hMenuShared = ::LoadMenu(module, MAKEINTRESOURCE(resourceId));
  LoadAccelTable(MAKEINTRESOURCE(resourceId));
  const char* full = wp::ui::FindString(resourceId);
  std::string title = full ? full : "";
  // Only the text before the first newline is the title: "Report\nSheet" gives "Report".
  if (size_t nl = title.find('\n'); nl != std::string::npos) title.resize(nl);
  // A parent of another type becomes null here, and Create then falls back to the main window.
  auto* frame = dynamic_cast<CMDIFrameWnd*>(parent);
  if (!Create(nullptr, title.c_str(), style, rectDefault, frame, context)) return FALSE;
  if (!wp::ui::FindImage(resourceId).empty())
    if (HICON icon = ::LoadIcon(module, MAKEINTRESOURCE(resourceId))) {
      SetIcon(icon, TRUE);
      SetIcon(icon, FALSE);
    }
  return TRUE;
}

// The frame is two levels up, since the child's parent is the client window. Null when either step
// fails.
CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const {
  CWnd* client = GetParent();
  return client ? dynamic_cast<CMDIFrameWnd*>(client->GetParent()) : nullptr;
}

void CMDIChildWnd::MDIDestroy() {
  if (CWnd* client = GetParent()) client->SendMessage(WM_MDIDESTROY, WPARAM(m_hWnd));
}
void CMDIChildWnd::MDIActivate() {
  if (CWnd* client = GetParent()) client->SendMessage(WM_MDIACTIVATE, WPARAM(m_hWnd));
}
void CMDIChildWnd::MDIMaximize() {
  if (CWnd* client = GetParent()) client->SendMessage(WM_MDIMAXIMIZE, WPARAM(m_hWnd));
}
void CMDIChildWnd::MDIRestore() {
  if (CWnd* client = GetParent()) client->SendMessage(WM_MDIRESTORE, WPARAM(m_hWnd));
}

// Goes through WM_MDIDESTROY so the next child is activated before this window disappears. A frame
// that is not under an MDI client is destroyed the ordinary way.
BOOL CMDIChildWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  CMDIFrameWnd* frame = GetMDIFrame();
  if (!frame || !IsClient(WindowImpl::From(::GetParent(m_hWnd)))) return CWnd::DestroyWindow();
  // Saved beforehand because an MFC frame object normally deletes itself with its window. After
  // MDIDestroy no member of this object may be touched.
  HWND frameHwnd = frame->m_hWnd;
  MDIDestroy();
  if (::IsWindow(frameHwnd)) frame->OnUpdateFrameTitle(TRUE);
  return TRUE;
}

void CMDIChildWnd::ActivateFrame(int show) {
  CMDIFrameWnd* frame = GetMDIFrame();
  // -1 means the caller leaves the choice open: maximised if the active child or this one is,
  // normal if it is hidden, and otherwise no change of state.
  if (show == -1) {
    BOOL maximised = FALSE;
    if (frame) frame->MDIGetActive(&maximised);
    if (maximised || IsZoomed()) show = SW_SHOWMAXIMIZED;
    else if (!IsWindowVisible()) show = SW_SHOWNORMAL;
  }
  if (show != -1 && show != SW_HIDE) ShowWindow(show);
  else if (show == SW_HIDE) ShowWindow(SW_HIDE);
  // Activation follows the showing; the menu refresh comes last, since it lists visible children
  // only and checks the active one.
  if (show != SW_HIDE) MDIActivate();
  if (frame) ::SendMessage(frame->m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL addToTitle) {
  // The frame's title is updated even when this child does not manage its own, so this stands
  // before the style test.
  if (CMDIFrameWnd* frame = GetMDIFrame()) frame->OnUpdateFrameTitle(addToTitle);
  if (!(GetStyle() & FWS_ADDTOTITLE) || !addToTitle) return;
  CDocument* doc = GetActiveDocument();
  // Without a document the title given to Create is used.
  AfxSetWindowText(m_hWnd, doc ? doc->GetTitle().GetString() : m_strTitle.GetString());
}

void CMDIChildWnd::OnMDIActivate(BOOL activate, CWnd* activated, CWnd*) {
  CView* view = GetActiveView();
  // The old view is deactivated before the titles change, and a new one is activated only after
  // that.
  if (!activate && view) view->OnActivateView(FALSE, view, view);
  // False only when this child loses the activation and no other takes it; the frame title then
  // goes without a document.
  OnUpdateFrameTitle(activate || activated != nullptr);
  if (activate && view) {
    CMDIFrameWnd* frame = GetMDIFrame();
    // While another window is active the view is not activated here.
    if (frame && CWnd::GetActiveWindow() == frame) view->OnActivateView(TRUE, view, view);
  }
}

BOOL CMDIChildWnd::PreTranslateMessage(MSG* msg) {
  if (CWnd::PreTranslateMessage(msg)) return TRUE;
  if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) {
    HACCEL accel = GetDefaultAccelerator();
    CMDIFrameWnd* frame = GetMDIFrame();
    // The accelerator is translated for the frame, not the child: the command arrives at the
    // frame, whose OnCmdMsg offers it to the active child first.
    return accel && frame && ::TranslateAccelerator(frame->m_hWnd, accel, msg);
  }
  return FALSE;
}

int CMDIChildWnd::OnCreate(LPCREATESTRUCT cs) {
  // The client passes its MDICREATESTRUCT as the creation parameter, so the context is one level
  // deeper than in an ordinary frame.
  auto* mcs = cs ? static_cast<MDICREATESTRUCT*>(cs->lpCreateParams) : nullptr;
  auto* context = mcs ? reinterpret_cast<CCreateContext*>(mcs->lParam) : nullptr;
  return OnCreateHelper(cs, context);
}

void CMDIChildWnd::OnSize(UINT type, int cx, int cy) { CFrameWnd::OnSize(type, cx, cy); }

int CMDIChildWnd::OnMouseActivate(CWnd* topLevel, UINT hitTest, UINT message) {
  return CFrameWnd::OnMouseActivate(topLevel, hitTest, message);
}

BOOL CMDIChildWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_MDIACTIVATE) {
    // lParam is the child gaining the activation, wParam the one losing it. A match with this
    // window means it is being activated, and a zero lParam that nobody takes over.
    OnMDIActivate(HWND(lParam) == m_hWnd, CWnd::FromHandle(HWND(lParam)), CWnd::FromHandle(HWND(wParam)));
    *result = 0;
    return TRUE;
  }
  return CFrameWnd::OnWndMsg(message, wParam, lParam, result);
}

LRESULT CMDIChildWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Routes unhandled messages to the MDI child defaults, which supply the caption, the system
  // commands and the clean-up on WM_DESTROY.
  return ::DefMDIChildProc(m_hWnd, message, wParam, lParam);
}

/*
 * Implements the two kinds of MDI child frame: CChildFrame around the program's own views and
 * CMDIChildFrame around a window that a plug-in supplies. A program frame asks its active view for
 * a title and for consent to close, and picks the context menu by the view's class. A plug-in
 * frame hands itself to the plug-in as an IFrameWindow; SetTitle and IsActive then come back as
 * registered messages to its own WindowProc. Both kinds reach the main frame through AfxGetMainWnd
 * and a dynamic cast, and skip the work that needs it when the cast fails.
 */
#include "child_frames.h"

#include <cstring>

#include "en_tab_ctrl.h"
#include "main_frame.h"
#include "menu.h"
#include "shell_views.h"
#include "static_doc.h"
#include "string_value.h"
#include "terminal_ids.h"
#include "text_codec.h"

// CreateChildFrame makes its frame through the runtime class, which needs this entry.
IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWnd)
IMPLEMENT_DYNCREATE(CMDIChildFrame, CMDIChildWnd)

namespace {

constexpr UINT kFrameTabsId = 1000;
constexpr size_t kTitleBuffer = 516;

// What a view is asked before its frame closes: the flag it may clear and
// room for its title.
struct QueryClose {
  // Starts at 1 so that a view which ignores the query does not block the close. The view gets the
  // struct as a bare address, so the order and size of the fields must match what it reads.
  int32_t keepOpen = 1;
  char title[kTitleBuffer] = {};
};

CMDIFrameWnd* MainMdiFrame() { return dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd()); }

}  // namespace

UINT SetChildFrameTitleMessage() {
  // The number is known only at run time, which is why WindowProc compares it with an if and not
  // in a switch.
  static const UINT m = RegisterWindowMessage("STK_WM_SETCHILDFRAME_TITLE");
  return m;
}

UINT CheckFrameActiveMessage() {
  static const UINT m = RegisterWindowMessage("STK_WM_CHECKFRAME_ACTIVE");
  return m;
}

// IsKindOf also accepts derived classes and the first match wins, so a class derived from one
// tested here must be tested before its base. 0 means that the view has no menu.
UINT ContextMenuForView(CView* view) {
  if (!view) return 0;
  if (view->IsKindOf(RUNTIME_CLASS(CSListView))) return IDR_MENU_LIST;
  if (auto* graph = dynamic_cast<CGraphView*>(view)) {
    return graph->IsCursorOnLine() ? IDR_MENU_KLINE_LINE : IDR_MENU_KLINE;
  }
  if (view->IsKindOf(RUNTIME_CLASS(CRealTimeView))) return IDR_MENU_REALTIME;
  if (view->IsKindOf(RUNTIME_CLASS(CMultiSortView))) return IDR_MENU_MULTISORT;
  if (view->IsKindOf(RUNTIME_CLASS(CBaseView))) return IDR_MENU_F10;
  return 0;
}

// ---- program frames ---------------------------------------------------------

CChildFrame::CChildFrame() = default;

CChildFrame* CreateChildFrame(CStaticDoc* doc) {
  auto* frame = static_cast<CChildFrame*>(RUNTIME_CLASS(CChildFrame)->CreateObject());
  if (!frame) return nullptr;
  CCreateContext context;
  if (!frame->LoadFrame(doc ? doc->GetFrameResourceId() : CStaticDoc::kFrameResourceId, 0xCF8000,
                        AfxGetMainWnd(), &context)) {
    // A frame that failed to load destroyed its window, which deleted it.
    return nullptr;
  }
  return frame;
}

BOOL CChildFrame::PreCreateWindow(CREATESTRUCT& cs) {
  cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
  cs.style &= ~WS_SYSMENU;
  cs.style |= WS_CLIPSIBLINGS;
  return CMDIChildWnd::PreCreateWindow(cs);
}

void CChildFrame::OnUpdateFrameTitle(BOOL addToTitle) {
  // The main frame's title is refreshed even when this frame's own style keeps it from showing
  // one.
  if (CFrameWnd* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd())) main->OnUpdateFrameTitle(TRUE);
  if (!(GetStyle() & FWS_ADDTOTITLE) || !addToTitle) return;
  char title[kTitleBuffer] = {};
  if (CView* view = GetActiveView()) {
    // The buffer starts zeroed and the view is offered 515 of its 516 bytes, so the last one
    // remains as terminator.
    view->SendMessage(WM_VIEW_GETTITLE, kTitleBuffer - 1, LPARAM(title));
  } else {
    std::strncpy(title, m_strTitle.GetString(), sizeof(title) - 1);
  }
  SetWindowText(title);
}

void CChildFrame::OnClose() {
  CView* view = GetActiveView();
  if (!view) {
    CMDIChildWnd::OnClose();
    return;
  }
  // The quick-list menu view is the program's home: its frame stays.
  if (view->IsKindOf(RUNTIME_CLASS(CQLStyleMenuView))) return;
  QueryClose query;
  LRESULT answer = view->SendMessage(WM_VIEW_QUERYCLOSE, 0, LPARAM(&query));
  // The frame stays open only when both agree: the view answers 0 and has cleared keepOpen. Either
  // one alone lets the close go on.
  if (answer == 0 && query.keepOpen == 0) return;
  view->SendMessage(WM_VIEW_GETTITLE, kTitleBuffer - 1, LPARAM(query.title));
  CMDIChildWnd::OnClose();
}

void CChildFrame::OnSize(UINT type, int cx, int cy) {
  // The view is laid out for every size, restored ones too: a restored
  // frame whose view kept its old size would show it cut or short.
  CMDIChildWnd::OnSize(type, cx, cy);
}

BOOL CChildFrame::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  if (hdr && hdr->idFrom == kFrameTabsId && hdr->code == TCN_SELCHANGE) {
    CEnTabCtrl& tabs = TheChildFrameTabs();
    int current = tabs.GetCurSel();
    if (current >= 0) {
      TCITEM item{};
      item.mask = TCIF_PARAM;
      tabs.GetItem(current, &item);
      if (CFrameWnd* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd())) {
        // A tab's lParam is taken as a command id. Code 0 without handler info makes OnCmdMsg run
        // the command as if it came from a menu.
        main->OnCmdMsg(UINT(item.lParam), 0, nullptr, nullptr);
      }
    }
    *result = 0;
    return TRUE;
  }
  return CMDIChildWnd::OnNotify(wParam, lParam, result);
}

LRESULT CChildFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The qualified call passes over what CMDIChildWnd would do with this message. The default
  // handling of it in Windows is what sends WM_SIZE and WM_MOVE.
  if (message == WM_WINDOWPOSCHANGED) return CWnd::DefWindowProc(message, wParam, lParam);
  return CMDIChildWnd::WindowProc(message, wParam, lParam);
}

BOOL CChildFrame::PreTranslateMessage(MSG* msg) {
  const UINT m = msg->message;
  if ((m == WM_SYSKEYDOWN || m == WM_SYSKEYUP || m == WM_SYSCHAR) && msg->wParam == VK_F4) {
    // Alt+F4 in a child ends the program, not the child.
    if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_CLOSE);
    return TRUE;
  }
  if (m == WM_NCRBUTTONDOWN || m == WM_NCRBUTTONUP || m == WM_RBUTTONDOWN || m == WM_RBUTTONUP) {
    CWnd* target = CWnd::FromHandle(msg->hwnd);
    CView* view = dynamic_cast<CView*>(target);
    // The click may have hit a control inside a view; the active view then decides the menu, while
    // the point is still converted from the window that was hit.
    if (!view) view = GetActiveView();
    const UINT menuId = ContextMenuForView(view);
    if (menuId && view && view->IsKindOf(RUNTIME_CLASS(CGraphView))) {
      // A graph is told of all four messages, presses and non-client clicks included; the menu
      // below opens only on a release in the client area.
      view->PostMessage(WM_GRAPHVIEW_CONTEXT, msg->wParam, msg->lParam);
    }
    if (m == WM_RBUTTONUP && menuId && target && dynamic_cast<CMainFrame*>(AfxGetMainWnd())) {
      // The cast to short keeps the sign of points left of or above the window: 0xFFFE becomes -2
      // and not 65534.
      CPoint point(short(LOWORD(msg->lParam)), short(HIWORD(msg->lParam)));
      target->ClientToScreen(&point);
      TrackViewMenu(menuId, point);
      // Swallowing the release keeps Windows from making a WM_CONTEXTMENU out of it, which would
      // open a second menu through OnContextMenu.
      return TRUE;
    }
  }
  return CMDIChildWnd::PreTranslateMessage(msg);
}

void CChildFrame::OnContextMenu(CWnd* wnd, CPoint point) {
  // A right click's menu is taken before it comes here; this is the menu
  // asked for from the keyboard. A list has placed it at its current row;
  // elsewhere it comes up at the view's corner.
  CView* view = GetActiveView();
  const UINT menuId = ContextMenuForView(view);
  if (!menuId) return CMDIChildWnd::OnContextMenu(wnd, point);
  // Windows passes -1, -1 when the menu was asked for by key. The view is not null here, since a
  // null view has menu id 0 and has returned above.
  if (point.x == -1 && point.y == -1) {
    point = CPoint(8, 8);
    view->ClientToScreen(&point);
  }
  TrackViewMenu(menuId, point);
}

// Takes the point in screen coordinates. The popup is the first submenu of the resource, and its
// own submenus are filled just before it is shown. The main frame owns the popup, so the chosen
// command goes there.
void CChildFrame::TrackViewMenu(UINT menuId, CPoint point) {
  CMainFrame* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  CMenu menu;
  if (!main || !menu.LoadMenu(menuId)) return;
  if (CMenu* popup = menu.GetSubMenu(0)) {
    for (int i = 0; i < popup->GetMenuItemCount(); ++i) {
      if (CMenu* sub = popup->GetSubMenu(i)) main->FillDynamicMenu(sub);
    }
    popup->TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y, main);
  }
  menu.DestroyMenu();
}

// ---- plug-in frames ---------------------------------------------------------

CMDIChildFrame::CMDIChildFrame() = default;

CMDIChildFrame::~CMDIChildFrame() = default;

BOOL CMDIChildFrame::PreCreateWindow(CREATESTRUCT& cs) {
  // The base goes first here, so it cannot undo the style bits set below; CChildFrame changes them
  // before its base runs.
  if (!CMDIChildWnd::PreCreateWindow(cs)) return FALSE;
  cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
  cs.style &= ~WS_SYSMENU;
  cs.style |= WS_CLIPSIBLINGS;
  return TRUE;
}

void CMDIChildFrame::CopyIcons(HWND from) {
  if (!::IsWindow(from)) return;
  // 1 is the big icon and 0 the small one. Only handles are passed on, so the icons still belong
  // to their source, and a kind the source lacks leaves the frame's present icon in place.
  for (WPARAM kind : {WPARAM(1), WPARAM(0)}) {
    if (LRESULT icon = ::SendMessage(from, WM_GETICON, kind, 0)) SendMessage(WM_SETICON, kind, icon);
  }
}

int CMDIChildFrame::OnCreate(LPCREATESTRUCT cs) {
  if (CMDIChildWnd::OnCreate(cs) == -1) return -1;
  if (CWnd* main = AfxGetMainWnd()) CopyIcons(main->m_hWnd);
  return 0;
}

void CMDIChildFrame::OnSetFocus(CWnd* old) {
  CMDIChildWnd::OnSetFocus(old);
  if (window_ && ::IsWindow(window_->GetHwnd())) ::SetFocus(window_->GetHwnd());
}

void CMDIChildFrame::OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated) {
  CMDIChildWnd::OnMDIActivate(activate, activated, deactivated);
  // The frame's own pop-ups come and go with it.
  if (CWnd* desktop = CWnd::GetDesktopWindow()) {
    // Owned pop-ups are top-level windows and not children of the frame, hence the walk over the
    // desktop's children. SW_SHOWNA shows them without activating them.
    for (HWND w = ::GetWindow(desktop->m_hWnd, GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
      if (::GetWindow(w, GW_OWNER) == m_hWnd) ::ShowWindow(w, activate ? SW_SHOWNA : SW_HIDE);
    }
  }
  // OnSetFocus passes this focus on to the plug-in's window.
  if (activate) SetFocus();
}

void CMDIChildFrame::OnGetMinMaxInfo(MINMAXINFO* info) {
  CMDIChildWnd::OnGetMinMaxInfo(info);
  auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  if (!info || !main || !main->IsFullScreen() || !::IsWindow(main->m_hWndMDIClient)) return;
  RECT client{};
  ::GetClientRect(main->m_hWndMDIClient, &client);
  // With a client area 1000 wide and a maximized position of -4 the width is 1006, so the frame
  // ends 2 pixels past the right edge. The track size is raised as well, because it would
  // otherwise cap the maximized size.
  const POINT size{client.right - info->ptMaxPosition.x + 2, client.bottom - info->ptMaxPosition.y + 2};
  info->ptMaxSize = info->ptMaxTrackSize = size;
}

BOOL CMDIChildFrame::AttachPluginWindow(IPluginWindow* window) {
  if (!window) return FALSE;
  // Set before Create so that focus and message forwarding already find the window if they run
  // during it. A failed Create clears it again.
  window_ = window;
  IFrameWindow* self = nullptr;
  if (QueryInterface(IID_IFrameWindow, reinterpret_cast<void**>(&self)) != S_OK) return FALSE;
  if (!window->Create(self, 0)) {
    window->Destroy();
    window_ = nullptr;
    self->Release();
    return FALSE;
  }
  self->Release();
  const HWND hwnd = window->GetHwnd();
  ::SetWindowLongPtr(hwnd, GWL_ID, LONG_PTR(CStaticDoc::kFirstPaneId));
  // Must follow the change of id, since the frame's layout finds the window that fills it by the
  // first pane's id.
  RecalcLayout();
  ::ShowWindow(hwnd, SW_SHOW);
  CopyIcons(hwnd);
  if (CMDIFrameWnd* main = MainMdiFrame()) ::SendMessage(main->m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
  ::SetFocus(hwnd);
  RecalcLayout();
  return TRUE;
}

HRESULT CMDIChildFrame::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // Both ids get the same pointer, so a plug-in can compare IUnknown pointers to tell whether two
  // belong to one frame.
  if (iid == IID_IFrameWindow || iid == IID_IUnknown) {
    *out = static_cast<IFrameWindow*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// References never end a frame: its window does.
ULONG CMDIChildFrame::AddRef() { return ULONG(InterlockedIncrement(&refs_)); }
// Reaching 0 frees nothing, and a count above 0 does not keep the frame: a pointer held by a
// plug-in is dead once the window is gone.
ULONG CMDIChildFrame::Release() { return ULONG(InterlockedDecrement(&refs_)); }

void CMDIChildFrame::Close() { SendMessage(WM_CLOSE); }

void CMDIChildFrame::SetTitle(IString* title) {
  // Sent and not posted, so the title's text need live only for this call; a null title gives an
  // empty one.
  SendMessage(SetChildFrameTitleMessage(), 0, LPARAM(title ? title->GetString() : ""));
}

// SendMessage runs the check in the thread that owns the frame.
int CMDIChildFrame::IsActive() { return int(SendMessage(CheckFrameActiveMessage())); }

void CMDIChildFrame::DisableClose(BOOL disable) {
  // Greys only the menu command; the WM_CLOSE that Close sends is not held back by it.
  if (HMENU menu = ::GetSystemMenu(m_hWnd, FALSE)) {
    ::EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | (disable ? MF_GRAYED : MF_ENABLED));
  }
}

BOOL CMDIChildFrame::ForwardToView(MSG* msg) { return window_ ? window_->PreTranslateMessage(msg) : FALSE; }

BOOL CMDIChildFrame::PreTranslateMessage(MSG* msg) {
  // The plug-in sees each message first, and what it takes never reaches the frame's own key
  // handling.
  if (ForwardToView(msg)) return TRUE;
  return CMDIChildWnd::PreTranslateMessage(msg);
}

LRESULT CMDIChildFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == SetChildFrameTitleMessage()) {
    // The text is the plug-in's, in the code page of narrow strings.
    m_strTitle = wp::FromCodePage(lParam ? reinterpret_cast<const char*>(lParam) : "").c_str();
    OnUpdateFrameTitle(TRUE);
    // The MDI window menu lists the frames by title, so it is rebuilt after the title has changed.
    if (CMDIFrameWnd* main = MainMdiFrame()) ::SendMessage(main->m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
    return 0;
  }
  if (message == CheckFrameActiveMessage()) {
    CMDIFrameWnd* main = MainMdiFrame();
    return main && main->MDIGetActive() == this ? 1 : 0;
  }
  return CMDIChildWnd::WindowProc(message, wParam, lParam);
}

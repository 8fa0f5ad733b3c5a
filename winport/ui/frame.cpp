// Frames: creation from a resource id, the layout of the bars, command
// routing and the command-UI updates of menus and bars, prompts in the
// status bar, closing.
#include "frame.h"

#include <algorithm>

#include "app.h"
#include "dc.h"
#include "ui_log.h"
#include "wnd_private.h"

namespace {

// Set while the MDI frame routes through its active child, so that the
// child's route leaves the application to the MDI frame's own route.
thread_local int t_routingFromParent = 0;

// The states a menu item takes from its update handlers.
class MenuCmdUI : public CCmdUI {
 public:
  // Set while the item being updated is a pop-up. The setters then record the state only in the
  // base class and leave the menu alone.
  CMenu* m_pSubMenu = nullptr;
  void Enable(BOOL on) override {
    CCmdUI::Enable(on);
    if (!m_pMenu || m_pSubMenu) return;  // pop-ups are not greyed through their first item
    m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
  }
  void SetCheck(int check) override {
    CCmdUI::SetCheck(check);
    if (!m_pMenu || m_pSubMenu) return;
    m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
  }
  // A radio mark is shown as an ordinary check mark.
  void SetRadio(BOOL on) override {
    CCmdUI::SetRadio(on);
    if (!m_pMenu || m_pSubMenu) return;
    m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (on ? MF_CHECKED : MF_UNCHECKED));
  }
  // ModifyMenu replaces the item's flags with those given, so the grey and check bits are read
  // first and passed back in. A checked item stays checked under its new text.
  void SetText(const char* t) override {
    CCmdUI::SetText(t);
    if (!m_pMenu || m_pSubMenu) return;
    UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, t);
  }
};

// Direct children are tried before deeper ones, so a frame's own pane is found ahead of one with
// the same id inside a nested window.
CWnd* DescendantById(CWnd* w, UINT id) {
  if (!w || !w->m_hWnd) return nullptr;
  for (HWND c = ::GetWindow(w->m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
    if (UINT(::GetDlgCtrlID(c)) == id) return CWnd::FromHandle(c);
  for (HWND c = ::GetWindow(w->m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
    if (CWnd* found = DescendantById(CWnd::FromHandle(c), id)) return found;
  return nullptr;
}

// The tool window of a floating bar: it hides (not closes) on its close box.
class FloatingBarFrame : public CWnd {
 public:
  CControlBar* bar = nullptr;
  // Going through ShowControlBar hides the bar as well as this window. The bar's WS_VISIBLE bit is
  // what the View menu's check mark is taken from.
  void OnClose() override {
    if (bar && bar->m_pDockSite) bar->m_pDockSite->ShowControlBar(bar, FALSE);
    else ShowWindow(SW_HIDE);
  }
  void PostNcDestroy() override { delete this; }
};

// Resource strings may hold several parts separated by newlines: "Open a file\nOpen" gives "Open a
// file". Null gives an empty string.
std::string FirstLine(const char* text) {
  std::string s = text ? text : "";
  if (size_t nl = s.find('\n'); nl != std::string::npos) s.resize(nl);
  return s;
}

}  // namespace

// ---- CWnd's frame helpers ----

CFrameWnd* CWnd::GetParentFrame() const {
  // The search starts at the parent, so a frame asked for its parent frame does not find itself.
  if (!m_hWnd) return nullptr;
  for (CWnd* p = GetParent(); p; p = p->GetParent())
    if (p->IsFrameWnd()) return static_cast<CFrameWnd*>(p);
  return nullptr;
}

// Climbs from frame to frame until one has no parent frame. A frame without one is its own answer.
CFrameWnd* CWnd::GetTopLevelFrame() const {
  CFrameWnd* f = IsFrameWnd() ? static_cast<CFrameWnd*>(const_cast<CWnd*>(this)) : GetParentFrame();
  while (f)
    if (CFrameWnd* up = f->GetParentFrame()) f = up;
    else break;
  return f;
}

// Sets the text only when it differs, to spare the window a needless change. At most 511 bytes are
// read back, so a longer text counts as different and is set again on each call.
void AfxSetWindowText(HWND hwnd, const char* text) {
  char current[512];
  int n = ::GetWindowText(hwnd, current, sizeof current);
  if (std::string(current, size_t(std::max(n, 0))) != (text ? text : "")) ::SetWindowText(hwnd, text ? text : "");
}

// ---- CFrameWnd ----

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

// The command ids double as the control ids of the bars, which is how the handlers find their bar
// through GetControlBar.
CFrameWnd::CFrameWnd() {
  for (UINT id : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}) {
    MapCommand(id, [this, id] { OnBarCheck(id); });
    MapUpdateCommandUI(id, [this](CCmdUI* ui) { OnUpdateControlBarMenu(ui); });
  }
}

// The strip is allocated by the frame itself in SyncMenuStrip, so it is deleted here. The pointers
// in bars_ are not owned.
CFrameWnd::~CFrameWnd() {
  delete strip_;
  strip_ = nullptr;
}

// A frame that shows its document in the title puts the document's name first, since
// FWS_ADDTOTITLE brings FWS_PREFIXTITLE with it.
BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  if (!cs.lpszClass) cs.lpszClass = "AfxFrameOrView";
  if (cs.style & FWS_ADDTOTITLE) cs.style |= LONG(FWS_PREFIXTITLE);
  cs.dwExStyle |= WS_EX_CLIENTEDGE;
  return TRUE;
}

IMPLEMENT_DYNCREATE(CMiniFrameWnd, CFrameWnd)

BOOL CMiniFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  // The base has to run first: it adds the sunken edge that is taken off again below.
  if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
  cs.dwExStyle = (cs.dwExStyle & ~DWORD(WS_EX_CLIENTEDGE)) | WS_EX_TOOLWINDOW;
  return TRUE;
}

BOOL CFrameWnd::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent, LPCSTR menuName,
                       DWORD exStyle, CCreateContext* context) {
  m_strTitle = title ? title : "";
  HMENU menu = nullptr;
  if (menuName) {
    menu = ::LoadMenu(AfxGetResourceHandle(), menuName);
    if (!menu) {
      qCWarning(lcUiWnd) << "frame menu" << uintptr_t(menuName) << "not found";
      return FALSE;
    }
  }
  // Only the left edge is tested: CW_USEDEFAULT there leaves position and size to the system,
  // whatever the other edges say.
  bool byDefault = rect.left == CW_USEDEFAULT;
  int x = byDefault ? CW_USEDEFAULT : rect.left, y = byDefault ? CW_USEDEFAULT : rect.top;
  int cx = byDefault ? CW_USEDEFAULT : rect.right - rect.left, cy = byDefault ? CW_USEDEFAULT : rect.bottom - rect.top;
  if (!CreateEx(exStyle, className, title, style, x, y, cx, cy, parent ? parent->m_hWnd : 0,
                (style & WS_CHILD) ? reinterpret_cast<HMENU>(uintptr_t(AFX_IDW_PANE_FIRST)) : menu, context)) {
    // No window took the menu over, so it is destroyed here.
    if (menu) ::DestroyMenu(menu);
    return FALSE;
  }
  return TRUE;
}

// Fails only when the window cannot be created. A missing accelerator table or icon is passed
// over, and the title is the first line of the string with the same id.
BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context) {
  m_nIDHelp = resourceId;
  m_strTitle = FirstLine(wp::ui::FindString(resourceId)).c_str();
  HINSTANCE module = AfxGetResourceHandle();
  bool hasMenu = wp::ui::FindMenu(resourceId) != nullptr;
  if (!Create(nullptr, m_strTitle, style, rectDefault, parent, hasMenu ? MAKEINTRESOURCE(resourceId) : nullptr, 0,
              context))
    return FALSE;
  // A frame that showed another menu while it was created keeps that one.
  if (!m_hMenuDefault) m_hMenuDefault = ::GetMenu(m_hWnd);
  LoadAccelTable(MAKEINTRESOURCE(resourceId));
  if (!wp::ui::FindImage(resourceId).empty())
    if (HICON icon = ::LoadIcon(module, MAKEINTRESOURCE(resourceId))) {
      SetIcon(icon, TRUE);
      SetIcon(icon, FALSE);
    }
  SyncMenuStrip();
  // With a context the initial update is left to the caller, who can send it through
  // InitialUpdateFrame once the document is ready.
  if (!context) SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
  return TRUE;
}

BOOL CFrameWnd::LoadAccelTable(LPCSTR name) {
  // A frame loads its table once; a second call returns FALSE and keeps the first.
  if (m_hAccelTable) return FALSE;
  if (IS_INTRESOURCE(name) && !wp::ui::FindAccelerators(UINT(uintptr_t(name)))) return FALSE;
  m_hAccelTable = ::LoadAccelerators(AfxGetResourceHandle(), name);
  return m_hAccelTable ? TRUE : FALSE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT cs) {
  auto* context = cs ? static_cast<CCreateContext*>(cs->lpCreateParams) : nullptr;
  return OnCreateHelper(cs, context);
}

// Returning -1 makes the window's creation fail. The client view is made before RecalcLayout,
// which gives it its size.
int CFrameWnd::OnCreateHelper(LPCREATESTRUCT cs, CCreateContext* context) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  if (!OnCreateClient(cs, context)) return -1;
  // Posted, not sent, so that it arrives after creation, when a status bar made by a derived
  // class's OnCreate can show it.
  PostMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
  RecalcLayout();
  return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* context) {
  if (context && context->m_pNewViewClass) return CreateView(context, AFX_IDW_PANE_FIRST) != nullptr;
  return TRUE;
}

// The view starts with an empty rectangle because RecalcLayout sizes it, finding it by the id
// AFX_IDW_PANE_FIRST. Null means that no view was made.
CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id) {
  if (!context || !context->m_pNewViewClass) return nullptr;
  CRuntimeClass* cls = context->m_pNewViewClass;
  // The cast to CWnd below relies on this test.
  if (!cls->IsDerivedFrom(RUNTIME_CLASS(CWnd))) {
    qCWarning(lcUiWnd) << "view class" << cls->m_lpszClassName << "is no window class";
    return nullptr;
  }
  auto* view = static_cast<CWnd*>(cls->CreateObject());
  if (!view) {
    qCWarning(lcUiWnd) << "view class" << cls->m_lpszClassName << "cannot be created";
    return nullptr;
  }
  if (!view->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 0, 0), this, id, context)) {
    // A view dies with its window; one that never had one is deleted here.
    if (!view->m_hWnd) delete view;
    return nullptr;
  }
  return view;
}

void CFrameWnd::SetActiveView(CView* view, BOOL notify) {
  CView* old = m_pViewActive;
  if (view == old) return;
  // While the old view is being told, no view is active. Its handler may call SetActiveView
  // itself, and that choice then stands.
  m_pViewActive = nullptr;
  if (old) old->OnActivateView(FALSE, view, old);
  if (m_pViewActive) return;  // the old view chose another
  // Set before the new view is told, so its handler already finds itself active. With notify FALSE
  // only the new view goes untold.
  m_pViewActive = view;
  if (view && notify) view->OnActivateView(TRUE, view, old);
}

CDocument* CFrameWnd::GetActiveDocument() {
  CView* v = GetActiveView();
  return v ? v->GetDocument() : nullptr;
}

// Makes the first pane the active view without telling it, sends the initial update, shows the
// frame and only then activates the view: OnActivateView takes the focus only in an active window.
// With makeVisible FALSE neither the initial update nor the activation happens here.
void CFrameWnd::InitialUpdateFrame(CDocument* doc, BOOL makeVisible) {
  CView* view = nullptr;
  if (!GetActiveView())
    if (CWnd* pane = DescendantById(this, AFX_IDW_PANE_FIRST); pane && pane->IsKindOf(RUNTIME_CLASS(CView))) {
      view = static_cast<CView*>(pane);
      SetActiveView(view, FALSE);
    }
  if (makeVisible) {
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
    int show = -1;
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) {
      // The show command the program was started with serves once; later calls find -1 and let
      // ActivateFrame choose.
      show = app->m_nCmdShow;
      app->m_nCmdShow = -1;
    }
    ActivateFrame(show);
    if (view) view->OnActivateView(TRUE, view, view);
  }
  if (doc) doc->UpdateFrameCounts();
  OnUpdateFrameTitle(TRUE);
}

// -1 means choose by state: a hidden frame is shown normally, a minimized one restored. Any other
// stays -1 and skips ShowWindow, so a maximized frame stays maximized.
void CFrameWnd::ActivateFrame(int show) {
  if (show == -1) {
    if (!IsWindowVisible()) show = SW_SHOWNORMAL;
    else if (IsIconic()) show = SW_RESTORE;
  }
  if (show != -1) ShowWindow(show);
  if (show != SW_HIDE) BringWindowToTop();
}

void CFrameWnd::OnUpdateFrameTitle(BOOL addToTitle) {
  if (!(GetStyle() & FWS_ADDTOTITLE)) return;
  CDocument* doc = GetActiveDocument();
  UpdateFrameTitleForDocument(addToTitle && doc ? doc->GetTitle().GetString() : nullptr);
}

// For the title "Editor" and the document "a.txt" the prefix style gives "a.txt - Editor", the
// other "Editor - a.txt". Without a document name only "Editor" is left.
void CFrameWnd::UpdateFrameTitleForDocument(const char* docName) {
  std::string text;
  std::string title = m_strTitle.GetString();
  if (GetStyle() & FWS_PREFIXTITLE) {
    if (docName && *docName) text = std::string(docName) + " - ";
    text += title;
  } else {
    text = title;
    if (docName && *docName) text += std::string(" - ") + docName;
  }
  AfxSetWindowText(m_hWnd, text.c_str());
}

// ---- layout ----

void CFrameWnd::AddControlBar(CControlBar* bar) {
  // The order of adding is the order in which RecalcLayout hands out the space.
  if (bar && std::find(bars_.begin(), bars_.end(), bar) == bars_.end()) bars_.push_back(bar);
}

void CFrameWnd::RemoveControlBar(CControlBar* bar) {
  bars_.erase(std::remove(bars_.begin(), bars_.end(), bar), bars_.end());
  // With its menu forgotten, the next SyncMenuStrip sees a menu as new and sets it again.
  if (bar == strip_) stripMenu_ = nullptr;
}

CControlBar* CFrameWnd::GetControlBar(UINT id) const {
  for (CControlBar* b : bars_)
    if (b->m_hWnd && UINT(b->GetDlgCtrlID()) == id) return b;
  return nullptr;
}

// Compares the window's menu with the one the strip shows and creates the strip at the first menu.
// It also runs at idle time, so a menu changed elsewhere is picked up then. Child frames get no
// strip.
void CFrameWnd::SyncMenuStrip() {
  if (!m_hWnd || (GetStyle() & WS_CHILD)) return;
  HMENU menu = ::GetMenu(m_hWnd);
  if (menu && !strip_) {
    strip_ = new CFrameMenuBar;
    if (!strip_->Create(this)) {
      delete strip_;
      strip_ = nullptr;
      return;
    }
  }
  if (!strip_ || !strip_->m_hWnd) return;
  bool shown = (strip_->GetStyle() & WS_VISIBLE) != 0;
  // A new layout is made only when the menu or the strip's visibility changed, as this runs on
  // every idle update.
  if (menu != stripMenu_ || bool(menu) != shown) {
    stripMenu_ = menu;
    strip_->SetMenu(menu);
    strip_->ShowWindow(menu ? SW_SHOWNA : SW_HIDE);
    RecalcLayout();
  }
}

// r starts as the client area, each visible docked bar cuts its strip from it, and the pane gets
// the rest. In 800 by 600, a menu strip of 20, a toolbar of 30 and a status bar of 22 at the
// bottom leave the pane at (0, 50) with 800 by 528.
void CFrameWnd::RecalcLayout(BOOL) {
  // Moving the bars can cause calls back into this method; a call made during a layout is dropped.
  if (inLayout_ || !m_hWnd) return;
  inLayout_ = true;
  CRect r;
  GetClientRect(&r);
  auto place = [&](CControlBar* bar) {
    if (!bar->m_hWnd || bar->IsFloating() || !(bar->GetStyle() & WS_VISIBLE)) return;
    DWORD align = bar->m_dwStyle & CBRS_ALIGN_ANY;
    // A bar aligned to both a vertical and a horizontal side is laid out horizontally.
    bool vertical = (align & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) && !(align & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM));
    CSize size = bar->CalcFixedLayout(TRUE, !vertical);
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (!vertical) {
      // A bar gets no more than the height still left, so r does not turn negative in a small
      // frame.
      int h = std::min<int>(std::max<int>(size.cy, 0), std::max(0, int(r.Height())));
      if (align & CBRS_ALIGN_BOTTOM) {
        r.bottom -= h;
        bar->SetWindowPos(HWND(0), r.left, r.bottom, r.Width(), h, flags);
      } else {
        bar->SetWindowPos(HWND(0), r.left, r.top, r.Width(), h, flags);
        r.top += h;
      }
    } else {
      int w = std::min<int>(std::max<int>(size.cx, 0), std::max(0, int(r.Width())));
      if (align & CBRS_ALIGN_RIGHT) {
        r.right -= w;
        bar->SetWindowPos(HWND(0), r.right, r.top, w, r.Height(), flags);
      } else {
        bar->SetWindowPos(HWND(0), r.left, r.top, w, r.Height(), flags);
        r.left += w;
      }
    }
  };
  // The menu strip goes first and so lies above the other bars at the top.
  if (strip_) place(strip_);
  // A copy, so that a bar added or removed during the calls below does not upset the loop.
  std::vector<CControlBar*> bars = bars_;
  for (CControlBar* b : bars)
    if (b != strip_) place(b);
  if (CWnd* pane = GetDlgItem(AFX_IDW_PANE_FIRST))
    pane->SetWindowPos(HWND(0), r.left, r.top, std::max(0, int(r.Width())), std::max(0, int(r.Height())),
                       SWP_NOZORDER | SWP_NOACTIVATE);
  inLayout_ = false;
}

void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL delay) {
  if (!bar || !bar->m_hWnd) return;
  // A floating bar takes no room in the frame, so its window is shown or hidden with it and no new
  // layout is needed.
  if (bar->m_pFloatFrame) {
    bar->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
    bar->m_pFloatFrame->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
    return;
  }
  bar->SetWindowPos(HWND(0), 0, 0, 0, 0,
                    SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  // With delay the caller has to bring about the layout later, for instance after switching
  // several bars.
  if (!delay) RecalcLayout();
}

void CFrameWnd::DockControlBar(CControlBar* bar, UINT dockBarId, LPCRECT) {
  if (!bar || !bar->m_hWnd) return;
  DWORD side = 0;
  switch (dockBarId) {
    case AFX_IDW_DOCKBAR_TOP: side = CBRS_TOP; break;
    case AFX_IDW_DOCKBAR_BOTTOM: side = CBRS_BOTTOM; break;
    case AFX_IDW_DOCKBAR_LEFT: side = CBRS_LEFT; break;
    case AFX_IDW_DOCKBAR_RIGHT: side = CBRS_RIGHT; break;
    case AFX_IDW_DOCKBAR_FLOAT: {
      CRect r;
      GetWindowRect(&r);
      FloatControlBar(bar, CPoint(r.left + 60, r.top + 80), bar->m_dwStyle & CBRS_ALIGN_ANY);
      return;
    }
    default: {
      // The bar's own side when the frame and the bar allow it, else the
      // first side both allow.
      DWORD allowed = (bar->m_dwDockStyle ? bar->m_dwDockStyle : CBRS_ALIGN_ANY) &
                      (m_dwDockStyle ? m_dwDockStyle : CBRS_ALIGN_ANY);
      DWORD own = bar->m_dwStyle & CBRS_ALIGN_ANY;
      // A bar whose own side is left, in a frame allowing only top and bottom, gets both of those
      // as the choice, and the order of tests below picks the top. A dock style of zero counts as
      // no restriction.
      DWORD pick = (own & allowed) ? (own & allowed) : allowed;
      side = (pick & CBRS_ALIGN_TOP) ? CBRS_TOP : (pick & CBRS_ALIGN_BOTTOM) ? CBRS_BOTTOM
           : (pick & CBRS_ALIGN_LEFT) ? CBRS_LEFT : CBRS_RIGHT;
      break;
    }
  }
  // The bar moves to the frame before its floating window is destroyed; as a child it would be
  // destroyed along with it.
  if (CWnd* floating = bar->m_pFloatFrame) {
    bar->SetParent(this);
    bar->m_pFloatFrame = nullptr;
    floating->DestroyWindow();
  }
  // The old side and its borders are cleared together, then the new side is put in; other style
  // bits stay.
  bar->m_dwStyle = (bar->m_dwStyle & ~(CBRS_ALIGN_ANY | CBRS_BORDER_ANY)) | side;
  bar->m_pDockSite = this;
  RecalcLayout();
}

// Reuses the bar's floating window when it has one, otherwise creates one and moves the bar into
// it. If that window cannot be created, the bar stays where it was.
void CFrameWnd::FloatControlBar(CControlBar* bar, CPoint at, DWORD style) {
  if (!bar || !bar->m_hWnd) return;
  bar->m_dwStyle = (bar->m_dwStyle & ~(CBRS_ALIGN_ANY | CBRS_BORDER_ANY)) | (style & CBRS_ALIGN_ANY);
  bool horz = !(style & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) || (style & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM));
  CSize size = bar->CalcFixedLayout(FALSE, horz);
  auto* floating = static_cast<FloatingBarFrame*>(bar->m_pFloatFrame);
  if (!floating) {
    floating = new FloatingBarFrame;
    floating->bar = bar;
    CString title = bar->GetWindowTextString();
    if (!floating->CreateEx(WS_EX_TOOLWINDOW, "AfxWnd", title, WS_POPUP | WS_CAPTION | WS_SYSMENU, at.x, at.y,
                            std::max<int>(size.cx, 24), std::max<int>(size.cy, 8), m_hWnd, nullptr)) {
      delete floating;
      return;
    }
    bar->SetParent(floating);
    bar->m_pFloatFrame = floating;
  }
  bar->m_pDockSite = this;
  bar->SetWindowPos(HWND(0), 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  CRect client(0, 0, size.cx, size.cy);
  // Grows the bar's size by the caption and borders, so that the client area matches the bar
  // exactly.
  floating->CalcWindowRect(&client);
  floating->SetWindowPos(HWND(0), at.x, at.y, client.Width(), client.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  if (bar->GetStyle() & WS_VISIBLE) floating->ShowWindow(SW_SHOWNA);
  // The space the bar held while docked goes back to the other bars and the pane.
  RecalcLayout();
}

BOOL CFrameWnd::OnBarCheck(UINT id) {
  CControlBar* bar = GetControlBar(id);
  if (!bar) return FALSE;
  ShowControlBar(bar, (bar->GetStyle() & WS_VISIBLE) == 0, FALSE);
  return TRUE;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* ui) {
  if (CControlBar* bar = GetControlBar(ui->m_nID)) {
    ui->SetCheck((bar->GetStyle() & WS_VISIBLE) != 0);
    return;
  }
  // Without such a bar in this frame the command is left to other handlers.
  ui->ContinueRouting();
}

void CFrameWnd::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // A minimized window has no useful client area; laying out in it would squeeze the bars and the
  // pane to nothing.
  if (type != SIZE_MINIMIZED) RecalcLayout();
}

// ---- prompts ----

void CFrameWnd::GetMessageString(UINT id, CString& text) const {
  text = FirstLine(wp::ui::FindString(id)).c_str();
}

CWnd* CFrameWnd::GetMessageBar() { return DescendantById(this, AFX_IDW_STATUS_BAR); }

// Both forms send the same message: a text travels in lParam with an id of 0, an id in wParam.
void CFrameWnd::SetMessageText(const char* text) { SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(text)); }

void CFrameWnd::SetMessageText(UINT id) { SendMessage(WM_SETMESSAGESTRING, WPARAM(id)); }

// ---- command UI ----

void CFrameWnd::OnIdleUpdateCmdUI() {
  // The frame comes before its descendants, so its menu strip and title are up to date when the
  // bars are asked.
  SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
}

// Runs when a pop-up is about to show and asks the command route, beginning at this frame, for the
// state of its items. The system menu is left alone.
void CFrameWnd::OnInitMenuPopup(CMenu* popup, UINT, BOOL sysMenu) {
  if (sysMenu || !popup) return;
  MenuCmdUI state;
  state.m_pMenu = popup;
  state.m_nIndexMax = UINT(std::max(popup->GetMenuItemCount(), 0));
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    state.m_nID = popup->GetMenuItemID(int(state.m_nIndex));
    // Separators have the id 0.
    if (state.m_nID == 0) continue;
    if (state.m_nID == UINT(-1)) {
      // A pop-up item takes the state of its first command, never greyed
      // for want of a handler.
      state.m_pSubMenu = popup->GetSubMenu(int(state.m_nIndex));
      if (!state.m_pSubMenu) continue;
      state.m_nID = state.m_pSubMenu->GetMenuItemID(0);
      if (state.m_nID == 0 || state.m_nID == UINT(-1)) continue;
      state.DoUpdate(this, FALSE);
    } else {
      state.m_pSubMenu = nullptr;
      // An item without a handler is greyed only when m_bAutoMenuEnable is set and its id is below
      // 0xF000.
      state.DoUpdate(this, m_bAutoMenuEnable && state.m_nID < 0xF000);
    }
    // A handler may have added or removed items.
    UINT count = UINT(std::max(popup->GetMenuItemCount(), 0));
    if (count < state.m_nIndexMax) {
      // Goes back by the number of items removed, but not below zero, as the index is unsigned: at
      // index 3 of 6 with 2 items gone it goes back to 1. Entries with the id just handled are
      // then stepped over.
      state.m_nIndex -= std::min(state.m_nIndex, state.m_nIndexMax - count);
      while (state.m_nIndex < count && popup->GetMenuItemID(int(state.m_nIndex)) == state.m_nID) ++state.m_nIndex;
    }
    // Taking the new count brings items a handler has added into the loop.
    state.m_nIndexMax = count;
  }
}

BOOL CFrameWnd::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) {
  // The active view comes first and passes the command on to its document, then the frame's own
  // handlers, then the application. The first to take it ends the route.
  if (CView* view = GetActiveView(); view && view->OnCmdMsg(id, code, extra, handlerInfo)) return TRUE;
  if (CWnd::OnCmdMsg(id, code, extra, handlerInfo)) return TRUE;
  if (t_routingFromParent == 0)
    if (CWinApp* app = AfxGetApp(); app && app->OnCmdMsg(id, code, extra, handlerInfo)) return TRUE;
  return FALSE;
}

BOOL CFrameWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_COMMAND:
      // Menu items carry 0 in the high word and accelerators 1; a control's notification has its
      // window in lParam and goes on to the base.
      if (lParam == 0 && HIWORD(wParam) <= 1) {
        // A menu item or accelerator: no longer run when its command has
        // been disabled meanwhile.
        UINT id = LOWORD(wParam);
        *result = 0;
        CCmdUI test;
        test.m_nID = id;
        OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &test, nullptr);
        // Only a handler that explicitly disabled the command stops it. Without an update handler
        // it still runs.
        if (test.m_bEnableChanged && !test.enabled) return TRUE;
        if (OnCmdMsg(id, CN_COMMAND, nullptr, nullptr)) return TRUE;
        return OnCommand(wParam, lParam);
      }
      break;
    // A text in lParam goes before an id in wParam; with neither, the bar is cleared. The id is
    // noted even without a status bar, and the previous one is the result.
    case WM_SETMESSAGESTRING: {
      UINT last = promptId_;
      promptId_ = UINT(wParam);
      if (CWnd* bar = GetMessageBar()) {
        if (lParam) {
          bar->SetWindowText(reinterpret_cast<const char*>(lParam));
        } else {
          CString text;
          if (wParam) GetMessageString(UINT(wParam), text);
          bar->SetWindowText(text);
        }
      }
      *result = LRESULT(last);
      return TRUE;
    }
    case WM_MENUSELECT: {
      UINT id = LOWORD(wParam), flags = HIWORD(wParam);
      // This pair means that the menu was closed. It is tested first because 0xFFFF also contains
      // the separator and pop-up bits of the next test.
      if (flags == 0xFFFF && lParam == 0) SetMessageText(AFX_IDS_IDLEMESSAGE);
      else if (id == 0 || (flags & (MF_SEPARATOR | MF_POPUP))) SetMessageText(UINT(0));
      else SetMessageText(id);
      *result = 0;
      return TRUE;
    }
    case WM_IDLEUPDATECMDUI: {
      SyncMenuStrip();
      // Title changes asked for since the last idle time are done once here.
      if (titlePending_) {
        titlePending_ = false;
        OnUpdateFrameTitle(TRUE);
      }
      // Floating bars live in windows of their own, outside the frame.
      std::vector<CControlBar*> bars = bars_;
      for (CControlBar* b : bars)
        if (b->m_pFloatFrame && (b->GetStyle() & WS_VISIBLE)) b->OnUpdateCmdUI(this, BOOL(wParam));
      *result = 0;
      return TRUE;
    }
    default: break;
  }
  return CWnd::OnWndMsg(message, wParam, lParam, result);
}

CFrameMenuBar* CFrameWnd::KeyboardMenuBar() { return strip_; }

void CFrameWnd::RedrawMenuBar() {
  CFrameMenuBar* bar = KeyboardMenuBar();
  if (bar && ::IsWindow(bar->m_hWnd)) bar->Invalidate();
}

// A frame's menu is its menu bar's: the bar is repainted.
void CWnd::DrawMenuBar() {
  if (auto* frame = dynamic_cast<CFrameWnd*>(this)) frame->RedrawMenuBar();
}

BOOL CFrameWnd::TranslateMenuKey(MSG* msg) {
  CFrameMenuBar* bar = KeyboardMenuBar();
  if (!bar || !bar->m_hWnd || !(bar->GetStyle() & WS_VISIBLE)) return FALSE;
  // The Alt key by itself is no mnemonic.
  if (msg->message == WM_SYSKEYDOWN && msg->wParam != VK_MENU) {
    int index = bar->FindMnemonic(UINT(msg->wParam));
    if (index < 0) return FALSE;
    bar->OpenPopup(index, true);
    return TRUE;
  }
  // A negative key state means that the key is down, so F10 together with Shift or Ctrl is not
  // taken.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_F10 && GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0 &&
      bar->GetCount() > 0) {
    bar->OpenPopup(0, true);
    return TRUE;
  }
  return FALSE;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg) {
  if (CWnd::PreTranslateMessage(msg)) return TRUE;
  if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) {
    // Accelerators go before the menu bar's mnemonics, so an accelerator on Alt and a letter wins
    // over a menu with that letter.
    HACCEL accel = GetDefaultAccelerator();
    if (accel && ::TranslateAccelerator(m_hWnd, accel, msg)) return TRUE;
    return TranslateMenuKey(msg);
  }
  return FALSE;
}

// ---- closing ----

void CFrameWnd::OnClose() {
  CDocument* doc = GetActiveDocument();
  if (doc && !doc->CanCloseFrame(this)) return;
  CWinApp* app = AfxGetApp();
  if (app && app->m_pMainWnd == this) {
    // With an active document CanCloseFrame has already asked; without one, the application asks
    // for its documents. A refusal keeps the program open.
    if (!doc && !app->SaveAllModified()) return;
    app->CloseAllDocuments(FALSE);
    // Null here means that closing the documents destroyed this frame, whose OnNcDestroy clears
    // the pointer. The object is then deleted and must not be used again.
    if (!app->m_pMainWnd) {
      PostQuitMessage(0);
      return;
    }
  }
  // The last frame of an auto-deleting document closes the document, which
  // destroys the frame.
  if (doc && doc->m_bAutoDelete) {
    bool otherFrame = false;
    for (CView* v : doc->GetViews())
      if (v->GetParentFrame() != this) otherFrame = true;
    if (!otherFrame) {
      doc->OnCloseDocument();
      return;
    }
    // Called only on this path, because OnCloseDocument calls it itself before destroying a frame.
    doc->PreCloseFrame(this);
  }
  DestroyWindow();
}

void CFrameWnd::OnDestroy() {
  // The bars go with the frame's children; they no longer take part.
  CWnd::OnDestroy();
}

void CFrameWnd::OnNcDestroy() {
  HMENU menu = m_hMenuDefault;
  m_hMenuDefault = nullptr;
  // The window's destruction may already have destroyed its menu, hence the test.
  if (menu && ::IsMenu(menu)) ::DestroyMenu(menu);
  bars_.clear();
  CWinThread* thread = AfxGetThread();
  if (thread && thread->m_pMainWnd == this) {
    // The end of the main window ends the message loop. The pointers are cleared so that nobody
    // finds the dead frame through them.
    thread->m_pMainWnd = nullptr;
    if (AfxGetMainWnd() == this) AfxSetMainWnd(nullptr);
    PostQuitMessage(0);
  }
  // Comes last: PostNcDestroy deletes the frame at the end of its window's life, so no member is
  // used after this.
  CWnd::OnNcDestroy();
}

// Frames have to be made with new; one on the stack or inside another object would be deleted
// wrongly here.
void CFrameWnd::PostNcDestroy() { delete this; }

// The frame hands the focus to its active view, so that typing goes there.
void CFrameWnd::OnSetFocus(CWnd* old) {
  if (CView* v = GetActiveView(); v && v->m_hWnd) v->SetFocus();
  else CWnd::OnSetFocus(old);
}

BOOL CFrameWnd::OnEraseBkgnd(CDC* dc) {
  CRect r;
  GetClientRect(&r);
  dc->FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
  return TRUE;
}

namespace wp::ui {

// Lets CMDIFrameWnd route through its child without the child's route
// asking the application.
struct RoutingFromParent {
  // A count, not a flag, so routes may nest; the destructor lowers it on every way out.
  RoutingFromParent() { ++t_routingFromParent; }
  ~RoutingFromParent() { --t_routingFromParent; }
};

// FALSE means that the child's view, document and frame did not take the command, and the caller's
// own route can go on.
BOOL RouteThroughChild(CFrameWnd* child, UINT id, int code, void* extra, void* handlerInfo) {
  RoutingFromParent guard;
  return child->OnCmdMsg(id, code, extra, handlerInfo);
}

}  // namespace wp::ui

/*
 * Draws an MDI main frame whose menu bar can double as its title bar, with a strip of tabs for the
 * child windows. The menu bar lays itself out from the right: caption buttons, the close box of a
 * maximised child, then the caption in what the menu titles leave free. The tab strip compares its
 * tabs with the MDI client's children at idle time and asks the frame for a new layout when it has
 * to appear or go. The frame owns both: InitMenu creates the bar, RecalcLayout creates and places
 * the strip.
 */
#include "gui_mdi_frame.h"

#include <algorithm>

#include "dc.h"
#include "resources.h"
#include "skin_draw.h"

namespace {

constexpr COLORREF kBarBack = RGB(28, 29, 33);
constexpr COLORREF kBarText = RGB(215, 215, 215);
constexpr COLORREF kHotBack = RGB(0, 90, 158);
constexpr COLORREF kTabBack = RGB(18, 18, 20);
constexpr COLORREF kTabActive = RGB(48, 50, 58);
constexpr COLORREF kTabText = RGB(190, 190, 190);
constexpr COLORREF kTabActiveText = RGB(255, 200, 0);

CFont* GuiFont() { return CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))); }

}  // namespace

// ---- CMenuBar ----

IMPLEMENT_DYNAMIC(CMenuBar, CFrameMenuBar)

CMenuBar::CMenuBar() = default;
CMenuBar::~CMenuBar() = default;

BOOL CMenuBar::Create(CWnd* parent, DWORD style, UINT id) { return CFrameMenuBar::Create(parent, style, id); }

// The bar draws from the handle at each paint, so the bitmap has to live as long as it is set
// here. A null background gives a plain fill.
void CMenuBar::SetBackAndTitle(HBITMAP background, BOOL showTitle) {
  background_ = background;
  showTitle_ = showTitle != FALSE;
  if (m_hWnd) Invalidate();
}

void CMenuBar::SetCaptionButtons(HBITMAP buttons, HBITMAP childClose) {
  buttons_ = buttons;
  childClose_ = childClose;
  if (m_hWnd) Invalidate();
}

void CMenuBar::InvalidateCaption() {
  if (!m_hWnd) return;
  CRect r = CaptionRect();
  // The rectangle is empty while the title is off or has no room, and then nothing needs painting.
  if (!r.IsRectEmpty()) InvalidateRect(&r);
}

CWnd* CMenuBar::MaximisedChild() const {
  // The cast gives null when the bar is docked in a frame that is not an MDI frame; such a bar has
  // no child close box.
  auto* frame = dynamic_cast<CMDIFrameWnd*>(m_pDockSite);
  if (!frame || !frame->m_hWndMDIClient) return nullptr;
  BOOL maximised = FALSE;
  CMDIChildWnd* child = frame->MDIGetActive(&maximised);
  return maximised ? child : nullptr;
}

CRect CMenuBar::CaptionButtonRect(int button) const {
  if (!m_hWnd || !buttons_ || button < 0 || button >= kCaptionButtons) return CRect(0, 0, 0, 0);
  BITMAP info{};
  CBitmap::FromHandle(buttons_)->GetBitmap(&info);
  // The picture is a grid of four columns and two rows, and one cell is the size of a button.
  const int w = info.bmWidth / 4, h = info.bmHeight / 2;
  if (w <= 0 || h <= 0) return CRect(0, 0, 0, 0);
  CRect client;
  GetClientRect(&client);
  // Buttons are counted back from the right end. With cells 46 wide and a client 1000 wide, the
  // last button spans 952 to 998 and the one before it 906 to 952.
  const int right = client.right - 2 - (kCaptionButtons - 1 - button) * w;
  const int top = client.top + std::max(0, (client.Height() - h) / 2);
  return CRect(right - w, top, right, top + h);
}

int CMenuBar::CaptionButtonAt(CPoint point) const {
  for (int b = 0; b < kCaptionButtons; ++b)
    if (CaptionButtonRect(b).PtInRect(point)) return b;
  return -1;
}

// Places the close box left of the caption buttons, or at the right end when there are none. It
// takes the size of its bitmap or, without one, a square. The rectangle is empty unless a child is
// maximised, and painting, hit testing and clicks rely on that to leave the box out.
CRect CMenuBar::ChildCloseRect() const {
  if (!m_hWnd || !MaximisedChild()) return CRect(0, 0, 0, 0);
  CRect client;
  GetClientRect(&client);
  const CRect first = CaptionButtonRect(kMinimise);
  const int right = first.IsRectEmpty() ? client.right - 4 : first.left - 6;
  BITMAP info{};
  if (childClose_) CBitmap::FromHandle(childClose_)->GetBitmap(&info);
  if (info.bmWidth > 0 && info.bmHeight > 0) {
    const int top = client.top + std::max(0, (client.Height() - int(info.bmHeight)) / 2);
    return CRect(right - info.bmWidth, top, right, top + info.bmHeight);
  }
  // A bar 26 high gives a box of 20, with 3 pixels above and below.
  int size = std::max(0, int(client.Height()) - 6);
  return CRect(right - size, client.top + 3, right, client.top + 3 + size);
}

int CMenuBar::CaptionRight() const {
  CRect client;
  GetClientRect(&client);
  const CRect close = ChildCloseRect();
  if (!close.IsRectEmpty()) return close.left - 4;
  const CRect first = CaptionButtonRect(kMinimise);
  return first.IsRectEmpty() ? client.right - 4 : first.left - 4;
}

CRect CMenuBar::CaptionRect() const {
  if (!m_hWnd || !showTitle_) return CRect(0, 0, 0, 0);
  CRect client;
  GetClientRect(&client);
  std::vector<CRect> titles = Layout();
  int left = titles.empty() ? client.left : titles.back().right + 8;
  int right = CaptionRight();
  // In a narrow window the menu titles can reach the buttons; the caption is then dropped, not
  // drawn over them.
  return right > left ? CRect(left, client.top, right, client.bottom) : CRect(0, 0, 0, 0);
}

void CMenuBar::DrawBackground(CDC* dc, const CRect& rect) {
  if (background_) uiparts::DrawStretched(dc, background_, rect);
  else dc->FillSolidRect(&rect, kBarBack);
}

void CMenuBar::DrawTitle(CDC* dc, int index, const CRect& rect, bool hot, bool open) {
  CMenu* m = CMenu::FromHandle(menu_);
  CString text;
  m->GetMenuString(UINT(index), text, MF_BYPOSITION);
  if (hot || open) dc->FillSolidRect(&rect, kHotBack);
  // Only the flag bits are read, because for a title with a submenu the state also carries its
  // item count in the high byte.
  bool grey = m->GetMenuState(UINT(index), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED);
  dc->SetTextColor(grey ? RGB(110, 110, 110) : kBarText);
  CRect r = rect;
  dc->DrawText(wp::ui::StripMnemonic(text.GetString()).c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
}

void CMenuBar::OnPaint() {
  CFrameMenuBar::OnPaint();
  // The standard paint has already validated the update region, so a second paint DC would be
  // clipped to nothing. A client DC lets the caption, close box and buttons go on top, which is
  // why the base runs first.
  CClientDC dc(this);
  CFont* old = dc.SelectObject(GuiFont());
  dc.SetBkMode(TRANSPARENT);
  CRect caption = CaptionRect();
  if (!caption.IsRectEmpty()) {
    CWnd* top = GetTopLevelParent();
    // The text is read from the top-level window at each paint; the bar keeps no copy, so a
    // changed title shows after InvalidateCaption.
    CString title = top ? top->GetWindowTextString() : CString();
    dc.SetTextColor(kBarText);
    dc.DrawText(title, &caption, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
  CRect close = ChildCloseRect();
  if (!close.IsRectEmpty() && childClose_) {
    uiparts::DrawStretched(&dc, childClose_, close);
  } else if (!close.IsRectEmpty()) {
    dc.Draw3dRect(&close, RGB(120, 120, 120), RGB(60, 60, 60));
    CPen pen(PS_SOLID, 2, kBarText);
    CPen* oldPen = dc.SelectObject(&pen);
    CRect x = close;
    x.DeflateRect(4, 4);
    dc.MoveTo(x.left, x.top);
    dc.LineTo(x.right, x.bottom);
    dc.MoveTo(x.right, x.top);
    dc.LineTo(x.left, x.bottom);
    dc.SelectObject(oldPen);
  }
  DrawCaptionButtons(&dc);
  dc.SelectObject(old);
}

void CMenuBar::DrawCaptionButtons(CDC* dc) {
  if (!buttons_) return;
  // Lit while pressed, or while the pointer is on it: a move off a button
  // onto the caption reaches the frame, not this bar, and the frame has the
  // bar painted again, so the pointer is read here.
  int lit = pressedButton_;
  if (lit < 0 && hotButton_ >= 0) {
    POINT cursor{};
    CPoint p;
    if (::GetCursorPos(&cursor)) {
      p = CPoint(cursor);
      ScreenToClient(&p);
    }
    if (CaptionButtonAt(p) == hotButton_) lit = hotButton_;
  }
  CWnd* top = GetTopLevelParent();
  const bool zoomed = top && top->IsZoomed();
  CDC mem;
  mem.CreateCompatibleDC(dc);
  CBitmap* old = mem.SelectObject(CBitmap::FromHandle(buttons_));
  for (int b = 0; b < kCaptionButtons; ++b) {
    const CRect r = CaptionButtonRect(b);
    if (r.IsRectEmpty()) continue;
    // The picture's columns: minimise, maximise, restore, close.
    const int column = b == kMinimise ? 0 : b == kMaximise ? (zoomed ? 2 : 1) : 3;
    // The upper row holds the plain pictures and the lower row the lit ones. With cells 46 wide,
    // column 2 is copied from x = 92.
    dc->BitBlt(r.left, r.top, r.Width(), r.Height(), &mem, column * r.Width(), b == lit ? r.Height() : 0, SRCCOPY);
  }
  // The bitmap has to leave the memory DC before that goes, as it can be selected into only one DC
  // at a time.
  mem.SelectObject(old);
}

void CMenuBar::OnSize(UINT type, int cx, int cy) {
  CFrameMenuBar::OnSize(type, cx, cy);
  // The caption, the boxes and the buttons keep to the right end.
  Invalidate();
}

LRESULT CMenuBar::OnNcHitTest(CPoint point) {
  const LRESULT hit = CFrameMenuBar::OnNcHitTest(point);
  // Only a plain client hit is looked at further, and a bar that shows no title keeps its whole
  // area.
  if (hit != HTCLIENT || !showTitle_) return hit;
  CPoint p = point;
  ScreenToClient(&p);
  if (HitTest(p) >= 0 || CaptionButtonAt(p) >= 0 || ChildCloseRect().PtInRect(p)) return HTCLIENT;
  // The rest of a title bar is the frame's: the frame beneath answers for
  // it (its caption drags it).
  return HTTRANSPARENT;
}

void CMenuBar::OnMouseMove(UINT flags, CPoint point) {
  CFrameMenuBar::OnMouseMove(flags, point);
  const int b = CaptionButtonAt(point);
  if (b == hotButton_) return;
  hotButton_ = b;
  Invalidate();
  // Leave tracking ends once WM_MOUSELEAVE has come, so it is asked for again with each change of
  // the hot button.
  TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, m_hWnd, 0};
  ::TrackMouseEvent(&t);
}

void CMenuBar::OnMouseLeave() {
  CFrameMenuBar::OnMouseLeave();
  if (hotButton_ >= 0) {
    hotButton_ = -1;
    Invalidate();
  }
}

void CMenuBar::OnLButtonDown(UINT flags, CPoint point) {
  if (ChildCloseRect().PtInRect(point)) {
    // The child is asked to close through its system command, so its own close handling runs. The
    // box acts on the press, unlike the caption buttons.
    if (CWnd* child = MaximisedChild()) child->SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    return;
  }
  if (const int b = CaptionButtonAt(point); b >= 0) {
    // A caption button acts when the button comes up over it.
    pressedButton_ = b;
    // With the capture the bar gets the button-up even outside its window, so a press cannot stay
    // stuck.
    SetCapture();
    Invalidate();
    return;
  }
  CFrameMenuBar::OnLButtonDown(flags, point);
}

void CMenuBar::OnLButtonUp(UINT flags, CPoint point) {
  const int b = pressedButton_;
  if (b < 0) {
    CFrameMenuBar::OnLButtonUp(flags, point);
    return;
  }
  // Cleared before the capture is released, since ReleaseCapture calls OnCaptureChanged at once
  // and that would take a set value for a broken press. The copy in b still says which button it
  // was.
  pressedButton_ = -1;
  if (GetCapture() == this) ReleaseCapture();
  Invalidate();
  CWnd* top = GetTopLevelParent();
  // Letting go anywhere but on the pressed button cancels the click.
  if (!top || CaptionButtonAt(point) != b) return;
  // The close is posted: closing the frame takes this bar with it.
  if (b == kClose) top->PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
  else top->SendMessage(WM_SYSCOMMAND, b == kMinimise ? SC_MINIMIZE : top->IsZoomed() ? SC_RESTORE : SC_MAXIMIZE, 0);
}

void CMenuBar::OnCaptureChanged(CWnd* wnd) {
  // Another window took the capture during a press, so no button-up will follow here and the press
  // is dropped.
  if (pressedButton_ >= 0) {
    pressedButton_ = -1;
    Invalidate();
  }
  CFrameMenuBar::OnCaptureChanged(wnd);
}

// ---- CGuiMDITabbed ----

IMPLEMENT_DYNAMIC(CGuiMDITabbed, CWnd)

CGuiMDITabbed::CGuiMDITabbed() = default;
CGuiMDITabbed::~CGuiMDITabbed() = default;

BOOL CGuiMDITabbed::Create(CMDIFrameWnd* frame) {
  if (!frame || !frame->m_hWnd) return FALSE;
  frame_ = frame;
  // The strip starts hidden and without size; the frame's RecalcLayout places it and shows it once
  // there are tabs.
  return CWnd::CreateEx(0, "AfxWnd", "", WS_CHILD | WS_CLIPSIBLINGS, CRect(0, 0, 0, 0), frame, 0xE8F1);
}

int CGuiMDITabbed::Height() const { return 22; }

void CGuiMDITabbed::UpdateWindows() {
  if (!frame_ || !m_hWnd) return;
  std::vector<HWND> now;
  // GetWindow walks the children from the top of the Z order down, so this list changes with each
  // activation and cannot serve as the tab order.
  for (HWND c = ::GetWindow(frame_->m_hWndMDIClient, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
    if (wp::GetWindowStyle(c) & WS_VISIBLE) now.push_back(c);
  // Tabs keep the order in which their children came.
  std::vector<Tab> next;
  for (const Tab& t : tabs_)
    if (std::find(now.begin(), now.end(), t.child) != now.end()) next.push_back(Tab{t.child, {}});
  // New children are taken from the bottom of the Z order up. With tabs A, B and a Z order of D,
  // C, A, B, the result is A, B, C, D.
  for (auto it = now.rbegin(); it != now.rend(); ++it)
    if (std::none_of(next.begin(), next.end(), [&](const Tab& t) { return t.child == *it; })) next.push_back(Tab{*it, {}});
  for (Tab& t : next) {
    char text[256];
    // Titles longer than 255 characters are cut to fit the buffer.
    int n = ::GetWindowText(t.child, text, sizeof text);
    t.text.assign(text, size_t(std::max(n, 0)));
  }
  HWND active = HWND(::SendMessage(frame_->m_hWndMDIClient, WM_MDIGETACTIVE, 0, 0));
  bool changed = next.size() != tabs_.size() || active != active_;
  for (size_t i = 0; !changed && i < next.size(); ++i)
    changed = next[i].child != tabs_[i].child || next[i].text != tabs_[i].text;
  bool shownBefore = GetStyle() & WS_VISIBLE;
  // The new list is stored before RecalcLayout runs below, because that decides by the tab count
  // whether the strip shows.
  tabs_ = std::move(next);
  active_ = active;
  if (!changed) return;
  Invalidate();
  // A new layout is needed only when the first tab comes or the last one goes; other changes just
  // repaint.
  if (shownBefore != !tabs_.empty()) frame_->RecalcLayout();
}

HWND CGuiMDITabbed::GetTabWindow(int index) const {
  return index >= 0 && index < GetCount() ? tabs_[size_t(index)].child : 0;
}

CString CGuiMDITabbed::GetTabText(int index) const {
  return index >= 0 && index < GetCount() ? CString(tabs_[size_t(index)].text.c_str()) : CString();
}

int CGuiMDITabbed::GetActiveTab() const {
  for (size_t i = 0; i < tabs_.size(); ++i)
    if (tabs_[i].child == active_) return int(i);
  // The active child may have no tab, for instance while it is hidden or when no child is open.
  return -1;
}

std::vector<CRect> CGuiMDITabbed::Layout() const {
  std::vector<CRect> rects;
  CRect client(0, 0, 0, 0);
  if (m_hWnd) GetClientRect(&client);
  CWnd* self = const_cast<CGuiMDITabbed*>(this);
  CDC* dc = m_hWnd ? self->GetDC() : nullptr;
  CFont* old = dc ? dc->SelectObject(GuiFont()) : nullptr;
  int x = client.left + 2;
  for (const Tab& t : tabs_) {
    // Text 60 pixels wide makes a tab of 80, so the first spans 2 to 82 and the next starts at 84.
    // Without a window there is no DC to measure with, and 7 pixels a character stand in.
    int w = (dc ? dc->GetTextExtent(t.text.c_str(), int(t.text.size())).cx : int(t.text.size()) * 7) + 20;
    rects.emplace_back(x, client.top + 2, x + w, client.bottom);
    x += w + 2;
  }
  if (dc) {
    dc->SelectObject(old);
    self->ReleaseDC(dc);
  }
  return rects;
}

void CGuiMDITabbed::GetTabRect(int index, LPRECT rect) const {
  if (!rect) return;
  std::vector<CRect> r = Layout();
  *rect = index >= 0 && index < int(r.size()) ? r[size_t(index)] : CRect(0, 0, 0, 0);
}

// OnPaint fills the whole client area, so erasing first would only flicker.
BOOL CGuiMDITabbed::OnEraseBkgnd(CDC*) { return TRUE; }

void CGuiMDITabbed::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, kTabBack);
  CFont* old = dc.SelectObject(GuiFont());
  dc.SetBkMode(TRANSPARENT);
  std::vector<CRect> rects = Layout();
  for (size_t i = 0; i < rects.size(); ++i) {
    bool active = tabs_[i].child == active_;
    CRect r = rects[i];
    dc.FillSolidRect(&r, active ? kTabActive : kTabBack);
    dc.Draw3dRect(&r, RGB(80, 80, 88), RGB(40, 40, 44));
    dc.SetTextColor(active ? kTabActiveText : kTabText);
    dc.DrawText(tabs_[i].text.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
  }
  dc.SelectObject(old);
}

void CGuiMDITabbed::OnLButtonDown(UINT, CPoint point) {
  std::vector<CRect> rects = Layout();
  for (size_t i = 0; i < rects.size(); ++i)
    if (rects[i].PtInRect(point) && ::IsWindow(tabs_[i].child) && frame_) {
      frame_->MDIActivate(CWnd::FromHandle(tabs_[i].child));
      // Updating here moves the highlight at once instead of at the next idle. It may replace the
      // tabs the rectangles belong to, so the loop must end after it.
      UpdateWindows();
      return;
    }
}

LRESULT CGuiMDITabbed::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // MFC sends this message when the program is idle, so opened, closed and renamed children are
  // picked up without telling the strip themselves.
  if (message == WM_IDLEUPDATECMDUI) {
    UpdateWindows();
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// ---- CGuiMDIFrame ----

IMPLEMENT_DYNAMIC(CGuiMDIFrame, CMDIFrameWnd)

CGuiMDIFrame::CGuiMDIFrame() = default;
CGuiMDIFrame::~CGuiMDIFrame() = default;

int CGuiMDIFrame::InitMenu(UINT menuId) {
  if (!m_hWnd || !wp::ui::FindMenu(menuId)) return -1;
  HMENU menu = ::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(menuId));
  if (!menu) return -1;
  // The bar is created on the first call only; a later call just gives it another menu. If
  // creation fails, the menu loaded above has no owner yet and is destroyed here.
  if (!m_wndMenuBar.m_hWnd && !m_wndMenuBar.Create(this)) {
    ::DestroyMenu(menu);
    return -1;
  }
  // The bar shows the menu; the frame's own strip goes, and a menu it had
  // from its resource is let go.
  HMENU native = ::GetMenu(m_hWnd);
  // The menu is detached from the window before it is destroyed, so the frame never refers to a
  // dead handle.
  SetMenu(nullptr);
  if (native && native != menu) ::DestroyMenu(native);
  // The default menu may be the same handle as the native one, already destroyed above, or the new
  // one; the tests keep it from being destroyed twice or too early.
  if (m_hMenuDefault && m_hMenuDefault != native && m_hMenuDefault != menu && ::IsMenu(m_hMenuDefault))
    ::DestroyMenu(m_hMenuDefault);
  m_hMenuDefault = menu;
  m_wndMenuBar.SetMenu(menu);
  RecalcLayout();
  return 0;
}

void CGuiMDIFrame::EnableDocking(DWORD style) { CMDIFrameWnd::EnableDocking(style); }

BOOL CGuiMDIFrame::PreCreateWindow(CREATESTRUCT& cs) {
  if (!CMDIFrameWnd::PreCreateWindow(cs)) return FALSE;
  // The base can add the sunken client edge itself, so it is taken off after the base call.
  cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
  return TRUE;
}

BOOL CGuiMDIFrame::DestroyWindow() { return CMDIFrameWnd::DestroyWindow(); }

// Offers the skinned bar for keyboard use once it exists, and before that whatever the base has.
CFrameMenuBar* CGuiMDIFrame::KeyboardMenuBar() {
  if (m_wndMenuBar.m_hWnd) return &m_wndMenuBar;
  return CMDIFrameWnd::KeyboardMenuBar();
}

void CGuiMDIFrame::RecalcLayout(BOOL notify) {
  // The base lays out the bars and gives the MDI client the remaining room again, so the row cut
  // off below does not add up over repeated calls.
  CMDIFrameWnd::RecalcLayout(notify);
  // A layout can be asked for before the MDI client window exists.
  if (!m_hWnd || !::IsWindow(m_hWndMDIClient)) return;
  if (!m_MdiTabbed.m_hWnd && !m_MdiTabbed.Create(this)) return;
  bool show = m_MdiTabbed.GetCount() > 0;
  if (!show) {
    if (m_MdiTabbed.GetStyle() & WS_VISIBLE) m_MdiTabbed.ShowWindow(SW_HIDE);
    return;
  }
  // The tabs take a row at the top of the client's room.
  CRect client;
  ::GetWindowRect(m_hWndMDIClient, &client);
  ScreenToClient(&client);
  // In a client area 600 high the strip takes 22 and leaves 578. If only 10 are left the strip
  // takes those, so the client's height does not go below 0.
  int h = std::min<int>(m_MdiTabbed.Height(), client.Height());
  m_MdiTabbed.SetWindowPos(HWND(0), client.left, client.top, client.Width(), h, SWP_NOZORDER | SWP_NOACTIVATE);
  if (!(m_MdiTabbed.GetStyle() & WS_VISIBLE)) m_MdiTabbed.ShowWindow(SW_SHOWNA);
  ::SetWindowPos(m_hWndMDIClient, 0, client.left, client.top + h, client.Width(), client.Height() - h,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CGuiMDIFrame::OnEraseBkgnd(CDC* dc) {
  CRect r;
  GetClientRect(&r);
  dc->FillSolidRect(&r, kBarBack);
  return TRUE;
}

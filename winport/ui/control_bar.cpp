// Control bars: the base (creation, its frame, the idle update, the
// forwarding of notifications), the status bar and the frame's menu strip.
#include "control_bar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>
#include <cctype>

#include "dc.h"
#include "frame.h"
#include "resources.h"

namespace wp::ui {

// Copies up to the first tab and drops single '&' marks: "&Find && Replace\tCtrl+H" gives "Find &
// Replace". Layout measures this result and DrawTitle draws it, so both must strip the same way.
std::string StripMnemonic(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out += '&';
        // Steps over the second '&' of a pair, which would otherwise be read as the start of a new
        // mark.
        ++i;
      }
      continue;
    }
    if (text[i] == '\t') break;  // the accelerator column is not shown in a bar
    out += text[i];
  }
  return out;
}

// Returns the letter in upper case, which FindMnemonic relies on. In "Save && E&xit" the pair is
// skipped and 'X' is returned; a lone '&' at the very end marks nothing.
UINT MnemonicOf(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    // toupper is undefined for negative values, hence the unsigned char. A byte of 0x80 or above
    // counts as no mnemonic.
    unsigned char c = static_cast<unsigned char>(text[i + 1]);
    return c < 0x80 ? UINT(std::toupper(c)) : 0;
  }
  return 0;
}

}  // namespace wp::ui

namespace {

CFont* GuiFont() { return CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))); }

// Falls back to 13 when there is no window or DC, so a bar can be asked for its size before it is
// created.
int GuiTextHeight(CWnd* w) {
  CDC* dc = w && w->m_hWnd ? w->GetDC() : nullptr;
  int h = 13;
  if (dc) {
    // The DC has to measure with the font the items are painted in; the old font goes back before
    // the DC is released.
    CFont* old = dc->SelectObject(GuiFont());
    TEXTMETRIC tm{};
    if (dc->GetTextMetrics(&tm)) h = tm.tmHeight;
    dc->SelectObject(old);
    w->ReleaseDC(dc);
  }
  return h;
}

int TextWidth(CWnd* w, const std::string& text) {
  CDC* dc = w && w->m_hWnd ? w->GetDC() : nullptr;
  // An estimate of 7 pixels per byte, used only without a DC: "File" counts as 28.
  int width = int(text.size()) * 7;
  if (dc) {
    CFont* old = dc->SelectObject(GuiFont());
    width = dc->GetTextExtent(text.c_str(), int(text.size())).cx;
    dc->SelectObject(old);
    w->ReleaseDC(dc);
  }
  return width;
}

// Keeps what stands before the first newline, so "Ready\nTip" gives "Ready"; null gives an empty
// string.
std::string FirstLine(const char* text) {
  std::string s = text ? text : "";
  if (size_t nl = s.find('\n'); nl != std::string::npos) s.resize(nl);
  return s;
}

}  // namespace

// ---- CControlBar ----

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

CControlBar::CControlBar() = default;
CControlBar::~CControlBar() = default;

// Splits style in two: the CBRS_ bits go to m_dwStyle, the rest to the window. The status bar's
// default CBRS_BOTTOM leaves 0x8200 in m_dwStyle. The window starts with an empty rectangle, and
// its place comes from the frame's layout.
BOOL CControlBar::CreateBar(CWnd* parent, DWORD style, UINT id, const char* text) {
  if (!parent || !parent->m_hWnd) return FALSE;
  // Set before CreateEx, because OnCreate runs inside that call and hands the bar to the frame,
  // which may already ask for its style.
  m_dwStyle = style & CBRS_ALL;
  // The mask also keeps CBRS_GRIPPER from the window, where the same bit means WS_DLGFRAME.
  DWORD ws = (style & ~CBRS_ALL) | WS_CHILD | WS_CLIPSIBLINGS;
  return CWnd::CreateEx(0, "AfxWnd", text ? text : "", ws, CRect(0, 0, 0, 0), parent, id);
}

// Registers the bar with its parent frame, which becomes the dock site used for layout, prompts
// and forwarded commands. Without a parent frame m_pDockSite stays null, and the other methods
// fall back to the owner or look the frame up again.
int CControlBar::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  m_pDockSite = GetParentFrame();
  if (m_pDockSite) m_pDockSite->AddControlBar(this);
  SetFont(GuiFont(), FALSE);
  return 0;
}

// Undoes the registration of OnCreate while the window still exists, so the frame does not keep a
// pointer to a destroyed bar.
void CControlBar::OnDestroy() {
  if (m_pDockSite) m_pDockSite->RemoveControlBar(this);
  m_pDockSite = nullptr;
  CWnd::OnDestroy();
}

BOOL CControlBar::IsVisible() const { return (GetStyle() & WS_VISIBLE) != 0; }

void CControlBar::SetBorders(int left, int top, int right, int bottom) {
  borders_ = CRect(left, top, right, bottom);
  // The borders are part of the size CalcFixedLayout reports, so the frame has to lay out again.
  // Before creation the values are only stored.
  if (m_hWnd && m_pDockSite) m_pDockSite->RecalcLayout();
}

// The base has no items, so its size across the side is just its borders. 32767 along the side
// stands for "as long as there is room".
CSize CControlBar::CalcFixedLayout(BOOL stretch, BOOL horz) {
  int across = borders_.top + borders_.bottom;
  return horz ? CSize(stretch ? 32767 : 0, across) : CSize(borders_.left + borders_.right, stretch ? 32767 : 0);
}

void CControlBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {}

void CControlBar::DrawBackground(CDC* dc, const CRect& rect) {
  dc->FillSolidRect(&rect, GetSysColor(COLOR_BTNFACE));
  COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
  // The edges go over the fill, one pixel each. Right and bottom are exclusive in a CRect, hence
  // the "- 1" for those two sides.
  if (m_dwStyle & CBRS_BORDER_TOP) dc->FillSolidRect(rect.left, rect.top, rect.Width(), 1, light);
  if (m_dwStyle & CBRS_BORDER_BOTTOM) dc->FillSolidRect(rect.left, rect.bottom - 1, rect.Width(), 1, shadow);
  if (m_dwStyle & CBRS_BORDER_LEFT) dc->FillSolidRect(rect.left, rect.top, 1, rect.Height(), light);
  if (m_dwStyle & CBRS_BORDER_RIGHT) dc->FillSolidRect(rect.right - 1, rect.top, 1, rect.Height(), shadow);
}

BOOL CControlBar::OnEraseBkgnd(CDC* dc) {
  CRect r;
  GetClientRect(&r);
  DrawBackground(dc, r);
  return TRUE;
}

// The caller must select the returned font back before its DC goes away. Texts are drawn
// transparently so that the background painted here shows behind them.
CFont* CControlBar::PrepareItemsPaint(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  DrawBackground(dc, client);
  dc->SetBkMode(TRANSPARENT);
  return dc->SelectObject(GuiFont());
}

// An index out of range gives an empty rectangle, so the GetItemRect methods need no check of
// their own.
CRect CControlBar::RectAt(const std::vector<CRect>& rects, int index) {
  return index >= 0 && index < int(rects.size()) ? rects[size_t(index)] : CRect(0, 0, 0, 0);
}

void CControlBar::ShowPrompt(UINT id) {
  // Sends only on a change, so calling this on every mouse move is cheap. promptShown_ starts at
  // 0, so a first call with 0 sends nothing; without CBRS_FLYBY the bar shows no prompts at all.
  if (id == promptShown_ || !(m_dwStyle & CBRS_FLYBY)) return;
  promptShown_ = id;
  CFrameWnd* frame = m_pDockSite ? m_pDockSite : GetParentFrame();
  if (frame && frame->m_hWnd) frame->SendMessage(WM_SETMESSAGESTRING, id ? id : AFX_IDS_IDLEMESSAGE);
}

LRESULT CControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_IDLEUPDATECMDUI) {
    // Hidden bars skip the work of asking handlers; their items are brought up to date at the
    // first idle update after they are shown.
    if (!(GetStyle() & WS_VISIBLE)) return 0;
    // An owner that is itself a frame comes before the dock site here, while OnCommand and
    // OnNotify try the dock site first.
    CFrameWnd* target = dynamic_cast<CFrameWnd*>(GetOwner());
    if (!target) target = m_pDockSite ? m_pDockSite : GetParentFrame();
    if (target) OnUpdateCmdUI(target, BOOL(wParam));
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CControlBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  CWnd* owner = m_pDockSite ? static_cast<CWnd*>(m_pDockSite) : GetOwner();
  // Sending to itself would come straight back to this method and recurse without end.
  if (!owner || owner == this) return FALSE;
  owner->SendMessage(WM_COMMAND, wParam, lParam);
  return TRUE;
}

BOOL CControlBar::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  CWnd* owner = m_pDockSite ? static_cast<CWnd*>(m_pDockSite) : GetOwner();
  if (!owner || owner == this) return CWnd::OnNotify(wParam, lParam, result);
  *result = owner->SendMessage(WM_NOTIFY, wParam, lParam);
  return TRUE;
}

// ---- CStatusBar ----

namespace {

// Turns the calls of an update handler into pane changes for the pane at m_nIndex. It runs at each
// idle update, so every setter compares first and touches the pane only on a real change;
// otherwise the bar would repaint constantly.
class StatusCmdUI : public CCmdUI {
 public:
  CStatusBar* bar = nullptr;
  void Enable(BOOL on) override {
    CCmdUI::Enable(on);
    UINT style = bar->GetPaneStyle(int(m_nIndex));
    // DrawPane leaves out the text of a disabled pane, so disabling an indicator blanks it rather
    // than greying it.
    UINT next = on ? (style & ~SBPS_DISABLED) : (style | SBPS_DISABLED);
    if (next != style) bar->SetPaneStyle(int(m_nIndex), next);
  }
  void SetCheck(int check) override {
    CCmdUI::SetCheck(check);
    UINT style = bar->GetPaneStyle(int(m_nIndex));
    // Any nonzero check state shows as a raised pane.
    UINT next = check ? (style | SBPS_POPOUT) : (style & ~SBPS_POPOUT);
    if (next != style) bar->SetPaneStyle(int(m_nIndex), next);
  }
  void SetText(const char* t) override {
    CCmdUI::SetText(t);
    if (bar->GetPaneText(int(m_nIndex)) != CString(t ? t : "")) bar->SetPaneText(int(m_nIndex), t);
  }
};

}  // namespace

IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

CStatusBar::CStatusBar() { borders_ = CRect(2, 2, 2, 1); }
CStatusBar::~CStatusBar() = default;

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id) { return CreateBar(parent, style, id, ""); }

// Replaces all panes. Widths are fixed here from the initial text plus 8 pixels, and a later
// SetPaneText does not change them. A null ids leaves the bar without panes.
BOOL CStatusBar::SetIndicators(const UINT* ids, int count) {
  panes_.clear();
  for (int i = 0; ids && i < count; ++i) {
    Pane p;
    p.id = ids[i];
    if (p.id != ID_SEPARATOR) {
      const char* text = wp::ui::FindString(p.id);
      if (!text) return FALSE;
      p.text = FirstLine(text);
      p.width = TextWidth(this, p.text) + 8;
    }
    panes_.push_back(std::move(p));
  }
  // The first pane stretches only if it is a separator; a first pane with a string id keeps its
  // fixed width and its border.
  if (!panes_.empty() && panes_[0].id == ID_SEPARATOR) panes_[0].style |= SBPS_STRETCH | SBPS_NOBORDERS;
  if (m_hWnd) Invalidate();
  return TRUE;
}

// With duplicate ids the first pane wins, so ID_SEPARATOR finds the first separator.
int CStatusBar::CommandToIndex(UINT id) const {
  for (size_t i = 0; i < panes_.size(); ++i)
    if (panes_[i].id == id) return int(i);
  return -1;
}

// Out of range gives 0, which is also ID_SEPARATOR, so the result alone does not tell the two
// apart.
UINT CStatusBar::GetItemID(int index) const {
  return index >= 0 && index < GetCount() ? panes_[size_t(index)].id : 0;
}

// Computed afresh on each call, so no cached rectangles can go stale. Stretching panes share
// equally what the fixed panes, gaps and side borders leave. With a client 400 wide, side borders
// of 2 and panes stretch, 50 and 40, room is 400 - 4 - 4 - 90 = 302, giving 2..304, 306..356 and
// 358..398.
std::vector<CRect> CStatusBar::Layout() const {
  std::vector<CRect> rects(panes_.size());
  CRect client(0, 0, 0, 0);
  if (m_hWnd) GetClientRect(&client);
  const int gap = 2;
  int fixed = 0, stretch = 0;
  for (const Pane& p : panes_) {
    if (p.style & SBPS_STRETCH) ++stretch;
    else fixed += std::max(p.width, 0);
  }
  int room = client.Width() - borders_.left - borders_.right - gap * std::max(int(panes_.size()) - 1, 0) - fixed;
  int x = client.left + borders_.left;
  for (size_t i = 0; i < panes_.size(); ++i) {
    const Pane& p = panes_[i];
    // A bar too narrow for its fixed panes gives the stretching ones width 0, never a negative
    // one; the fixed panes then run past the right edge.
    int w = (p.style & SBPS_STRETCH) ? std::max(room / std::max(stretch, 1), 0) : std::max(p.width, 0);
    rects[i] = CRect(x, client.top + borders_.top, x + w, client.bottom - borders_.bottom);
    x += w + gap;
  }
  return rects;
}

void CStatusBar::GetItemRect(int index, LPRECT rect) const {
  if (rect) *rect = RectAt(Layout(), index);
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width) {
  if (index < 0 || index >= GetCount()) return;
  Pane& p = panes_[size_t(index)];
  p.id = id;
  p.style = style;
  p.width = width;
  // A new width moves the panes after this one, so the whole bar is repainted.
  if (m_hWnd) Invalidate();
}

void CStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const {
  if (index < 0 || index >= GetCount()) {
    id = style = 0;
    width = 0;
    return;
  }
  const Pane& p = panes_[size_t(index)];
  id = p.id;
  style = p.style;
  width = p.width;
}

UINT CStatusBar::GetPaneStyle(int index) const {
  return index >= 0 && index < GetCount() ? panes_[size_t(index)].style : 0;
}

void CStatusBar::SetPaneStyle(int index, UINT style) {
  if (index < 0 || index >= GetCount()) return;
  panes_[size_t(index)].style = style;
  if (m_hWnd) {
    CRect r;
    GetItemRect(index, &r);
    InvalidateRect(&r);
  }
}

// The text is copied, and null clears it. Only this pane's rectangle is repainted, since its width
// does not depend on the text. With update false the new text waits for the next repaint.
BOOL CStatusBar::SetPaneText(int index, const char* text, BOOL update) {
  if (index < 0 || index >= GetCount()) return FALSE;
  panes_[size_t(index)].text = text ? text : "";
  if (update && m_hWnd) {
    CRect r;
    GetItemRect(index, &r);
    InvalidateRect(&r);
  }
  return TRUE;
}

CString CStatusBar::GetPaneText(int index) const {
  return index >= 0 && index < GetCount() ? CString(panes_[size_t(index)].text.c_str()) : CString();
}

CSize CStatusBar::CalcFixedLayout(BOOL stretch, BOOL horz) {
  // The 6 pixels leave room above and below the text for the pane's edge and padding.
  int h = GuiTextHeight(this) + 6 + borders_.top + borders_.bottom;
  return horz ? CSize(stretch ? 32767 : 0, h) : CSize(h, stretch ? 32767 : 0);
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* target, BOOL) {
  StatusCmdUI state;
  state.bar = this;
  state.m_pOther = this;
  state.m_nIndexMax = UINT(panes_.size());
  // The size is checked again on each round because a handler may change the panes while the loop
  // runs.
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax && state.m_nIndex < panes_.size(); ++state.m_nIndex) {
    state.m_nID = panes_[state.m_nIndex].id;
    if (state.m_nID == ID_SEPARATOR) continue;
    // The bar's own handlers first, then the frame's route; panes are
    // never greyed for want of a handler.
    if (CWnd::OnCmdMsg(state.m_nID, CN_UPDATE_COMMAND_UI, &state, nullptr)) continue;
    state.DoUpdate(target, FALSE);
  }
}

// index is not checked here; OnPaint passes only indexes that Layout produced.
void CStatusBar::DrawPane(CDC* dc, int index, const CRect& rect) {
  const Pane& p = panes_[size_t(index)];
  // The edge is sunken by default, with the shadow colour at top and left; SBPS_POPOUT swaps the
  // colours to make it raised.
  if (!(p.style & SBPS_NOBORDERS)) {
    if (p.style & SBPS_POPOUT) dc->Draw3dRect(&rect, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    else dc->Draw3dRect(&rect, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
  }
  if (p.style & SBPS_DISABLED) return;
  CRect text = rect;
  text.DeflateRect(3, 1);
  dc->SetTextColor(GetSysColor(COLOR_BTNTEXT));
  // DT_NOPREFIX shows an '&' in the text as it is, and a text wider than its pane ends in an
  // ellipsis.
  dc->DrawText(p.text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void CStatusBar::OnPaint() {
  CPaintDC dc(this);
  CFont* old = PrepareItemsPaint(&dc);
  std::vector<CRect> rects = Layout();
  for (size_t i = 0; i < rects.size(); ++i) DrawPane(&dc, int(i), rects[i]);
  dc.SelectObject(old);
}

void CStatusBar::OnSize(UINT type, int cx, int cy) {
  CControlBar::OnSize(type, cx, cy);
  // A new width resizes the stretching pane and shifts those after it, so the newly exposed strip
  // alone would not be enough to repaint.
  Invalidate();
}

LRESULT CStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The window text is the first pane's (the frame's prompts).
  if (message == WM_SETTEXT) {
    // The base runs first so that the window keeps the text too; its result is what the sender
    // gets.
    LRESULT r = CControlBar::WindowProc(message, wParam, lParam);
    if (!panes_.empty()) SetPaneText(0, reinterpret_cast<const char*>(lParam));
    return r;
  }
  return CControlBar::WindowProc(message, wParam, lParam);
}

// ---- CFrameMenuBar ----

namespace {

// Watches an open pop-up of the strip: Left and Right go to the
// neighbouring title, and the pointer over another title opens that one.
class StripPopupWatch : public QObject {
 public:
  // next points at the bar's next_. The watch opens nothing itself: it stores the wanted title
  // there and closes the menu, and the loop in OpenPopup then opens that title.
  StripPopupWatch(CFrameMenuBar* bar, int index, int count, int* next)
      : bar_(bar), index_(index), count_(count), next_(next) {}

  bool eventFilter(QObject* o, QEvent* e) override {
    auto* menu = qobject_cast<QMenu*>(o);
    if (!menu) return false;
    if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      // Right on an item with a submenu is left to the menu, which opens the submenu.
      bool intoSub = k->key() == Qt::Key_Right && menu->activeAction() && menu->activeAction()->menu();
      // The titles wrap around: with 5 titles, Left from 0 gives (0 + 4) % 5 = 4 and Right from 4
      // gives (4 + 1) % 5 = 0.
      if ((k->key() == Qt::Key_Left || k->key() == Qt::Key_Right) && !intoSub && count_ > 1) {
        *next_ = (index_ + (k->key() == Qt::Key_Left ? count_ - 1 : 1)) % count_;
        menu->close();
        return true;
      }
    } else if (e->type() == QEvent::MouseMove && bar_->m_hWnd) {
      // While the pop-up is open the mouse events arrive there, so the position goes through
      // screen coordinates to the strip's own.
      QPoint global = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
      POINT p{global.x(), global.y()};
      bar_->ScreenToClient(&p);
      int hit = bar_->HitTest(CPoint(p));
      // Only titles with a pop-up are switched to by hovering; a command on the strip needs a
      // click.
      if (hit >= 0 && hit != index_ && ::GetSubMenu(bar_->GetMenu(), hit)) {
        *next_ = hit;
        menu->close();
        return true;
      }
    }
    return false;
  }

 private:
  CFrameMenuBar* bar_;
  int index_, count_;
  int* next_;
};

}  // namespace

IMPLEMENT_DYNAMIC(CFrameMenuBar, CControlBar)

CFrameMenuBar::CFrameMenuBar() { borders_ = CRect(0, 1, 0, 1); }
CFrameMenuBar::~CFrameMenuBar() = default;

BOOL CFrameMenuBar::Create(CWnd* parent, DWORD style, UINT id) { return CreateBar(parent, style, id, "menu"); }

void CFrameMenuBar::SetMenu(HMENU menu) {
  menu_ = menu;
  // The old index belonged to the previous menu.
  hot_ = -1;
  if (m_hWnd) Invalidate();
}

// The strip does not own the menu, so the handle may have been destroyed elsewhere; it then counts
// as empty. Layout and FindMnemonic use their CMenu pointer only inside loops bounded by this
// count, which keeps a null menu_ from being dereferenced.
int CFrameMenuBar::GetCount() const { return menu_ && ::IsMenu(menu_) ? ::GetMenuItemCount(menu_) : 0; }

std::vector<CRect> CFrameMenuBar::Layout() const {
  std::vector<CRect> rects;
  CRect client(0, 0, 0, 0);
  if (m_hWnd) GetClientRect(&client);
  int x = client.left + LeadingRoom();
  CMenu* m = menu_ ? CMenu::FromHandle(menu_) : nullptr;
  for (int i = 0; i < GetCount(); ++i) {
    CString text;
    m->GetMenuString(UINT(i), text, MF_BYPOSITION);
    // 14 pixels of padding around the text, with no gap between titles. A text 30 wide after the
    // default leading room of 2 takes 2..46, and the next title starts at 46.
    int w = TextWidth(const_cast<CFrameMenuBar*>(this), wp::ui::StripMnemonic(text.GetString())) + 14;
    rects.emplace_back(x, client.top + borders_.top, x + w, client.bottom - borders_.bottom);
    x += w;
  }
  return rects;
}

void CFrameMenuBar::GetItemRect(int index, LPRECT rect) const {
  if (rect) *rect = RectAt(Layout(), index);
}

// PtInRect leaves out the right and bottom edges, so the shared border of two titles belongs to
// the right one alone.
int CFrameMenuBar::HitTest(CPoint point) const {
  std::vector<CRect> r = Layout();
  for (size_t i = 0; i < r.size(); ++i)
    if (r[i].PtInRect(point)) return int(i);
  return -1;
}

int CFrameMenuBar::FindMnemonic(UINT ch) const {
  if (ch >= 'a' && ch <= 'z') ch = ch - 'a' + 'A';
  CMenu* m = menu_ ? CMenu::FromHandle(menu_) : nullptr;
  for (int i = 0; i < GetCount(); ++i) {
    CString text;
    m->GetMenuString(UINT(i), text, MF_BYPOSITION);
    // The test for nonzero keeps a ch of 0 from matching a title without a mark. Of two titles
    // with the same letter the first is found.
    if (UINT mn = wp::ui::MnemonicOf(text.GetString()); mn && mn == ch) return i;
  }
  return -1;
}

CSize CFrameMenuBar::CalcFixedLayout(BOOL stretch, BOOL horz) {
  // At least the system's menu height, more if the font needs it: with a system height of 20 and
  // text 13 high it is max(20, 19) + 2 = 22 with the default borders.
  int h = std::max(GetSystemMetrics(SM_CYMENU), GuiTextHeight(this) + 6) + borders_.top + borders_.bottom;
  return horz ? CSize(stretch ? 32767 : 0, h) : CSize(h, stretch ? 32767 : 0);
}

void CFrameMenuBar::DrawTitle(CDC* dc, int index, const CRect& rect, bool hot, bool open) {
  CMenu* m = CMenu::FromHandle(menu_);
  CString text;
  m->GetMenuString(UINT(index), text, MF_BYPOSITION);
  bool grey = m->GetMenuState(UINT(index), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED);
  // The highlight comes before the grey, so a disabled title under the pointer is drawn like any
  // other hot one.
  if (open || hot) {
    dc->FillSolidRect(&rect, GetSysColor(COLOR_HIGHLIGHT));
    dc->SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else {
    dc->SetTextColor(GetSysColor(grey ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
  }
  CRect r = rect;
  // The marks are already stripped, so DT_NOPREFIX keeps a remaining literal '&' from being taken
  // as one.
  dc->DrawText(wp::ui::StripMnemonic(text.GetString()).c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
}

void CFrameMenuBar::OnPaint() {
  CPaintDC dc(this);
  CFont* old = PrepareItemsPaint(&dc);
  std::vector<CRect> r = Layout();
  for (size_t i = 0; i < r.size(); ++i) DrawTitle(&dc, int(i), r[i], int(i) == hot_, int(i) == open_);
  dc.SelectObject(old);
}

void CFrameMenuBar::OnMouseMove(UINT, CPoint point) {
  int hit = HitTest(point);
  if (hit != hot_) {
    hot_ = hit;
    Invalidate();
    // A leave request is used up once WM_MOUSELEAVE is delivered, so it is made again whenever the
    // hot title changes.
    TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&t);
  }
}

void CFrameMenuBar::OnMouseLeave() {
  if (hot_ >= 0) {
    hot_ = -1;
    Invalidate();
  }
}

void CFrameMenuBar::OnLButtonDown(UINT, CPoint point) {
  int hit = HitTest(point);
  if (hit >= 0) OpenPopup(hit);
}

// Runs one pop-up per round. TrackPopupMenu blocks until the pop-up closes; if the watch has set
// next_ by then, the loop goes on with that title, otherwise next_ is still -1 and the loop ends.
void CFrameMenuBar::OpenPopup(int index, bool selectFirst) {
  int count = GetCount();
  CWnd* owner = m_pDockSite ? static_cast<CWnd*>(m_pDockSite) : GetOwner();
  // Kept in a local because a command or handler run during the pop-up may destroy the bar; the
  // handle can be tested afterwards without touching members.
  HWND self = m_hWnd;
  while (index >= 0 && index < count && ::IsWindow(self)) {
    HMENU sub = ::GetSubMenu(menu_, index);
    if (!sub) {
      // A command on the strip itself.
      UINT id = ::GetMenuItemID(menu_, index);
      // Posted, not sent, so the command runs after this method has returned.
      if (id && owner) owner->PostMessage(WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
      break;
    }
    open_ = index;
    next_ = -1;
    Invalidate();
    // Paints the title as open right away, before TrackPopupMenu takes over.
    UpdateWindow();
    CRect r;
    GetItemRect(index, &r);
    ClientToScreen(&r);
    // The watch goes on the pop-up once it is open.
    auto* watch = new StripPopupWatch(this, index, count, &next_);
    bool first = selectFirst;
    // TrackPopupMenu does not return while the menu is up, so the filter is installed from a zero
    // timer that fires inside its event loop. With watch as the context object, deleting it
    // cancels a timer that has not fired yet.
    QTimer::singleShot(0, watch, [watch, first] {
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        menu->installEventFilter(watch);
        // A Down key sent to the menu selects its first usable item, unless one is active already.
        if (first && !menu->activeAction()) {
          QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
          QApplication::sendEvent(menu, &down);
        }
      }
    });
    ::TrackPopupMenu(sub, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, r.left, r.bottom, 0,
                     owner ? owner->m_hWnd : 0, nullptr);
    // Deleting the watch also removes it as an event filter.
    delete watch;
    // Has to come before any further use of members, next_ included.
    if (!::IsWindow(self)) return;
    index = next_;
    // A title reached from another pop-up opens with its first item selected, even when the first
    // one was opened by a click.
    selectFirst = true;
  }
  open_ = -1;
  if (::IsWindow(self)) Invalidate();
}

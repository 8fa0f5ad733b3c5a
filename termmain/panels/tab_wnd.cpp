/*
 * Lays out and draws text tabs, tracks the current and previous tab, and turns clicks into a
 * selection notification to the parent. The sheet answers it by hiding the previous tab's page and
 * showing the current one, so the strip must update both indices before it notifies. A tab's index
 * is also its page's index in the sheet. Data, stock and cursor calls go on to the current page
 * alone. The scrolling strip also places a scroll bar after its last tab and forwards its
 * scrolling to a target window.
 */
#include "tab_wnd.h"

#include <cstring>

#include "dc.h"
#include "song_font.h"
#include "profile.h"
#include "scroll_bar.h"

// ---- layout ----

std::vector<TabRecord> LayoutTabs(const RECT& client, const std::vector<SIZE>& textExtents, int margin) {
  std::vector<TabRecord> tabs;
  tabs.reserve(textExtents.size());
  LONG x = client.left;
  const LONG height = client.bottom - client.top;
  for (const SIZE& extent : textExtents) {
    TabRecord t;
    // Text widths 40 and 30 with margin 5 give tabs from 0 to 50 and from 50 to 90; a text 12 high
    // in a strip 18 high starts 3 pixels down.
    t.tab = RECT{x, client.top, x + extent.cx + 2 * margin, client.bottom};
    const LONG c = (height - extent.cy) / 2;
    t.text = RECT{x + margin, client.top + c, x + extent.cx, client.bottom - c};
    x = t.tab.right;
    tabs.push_back(t);
  }
  return tabs;
}

// ---- CTabWnd ----

CTabWnd::CTabWnd(int) { font_ = SongFontRecord(14, DEFAULT_CHARSET, PROOF_QUALITY); }

void CTabWnd::AddTab(const char* text) {
  texts_.emplace_back(text ? text : "");
  // The first tab added becomes the current one, so a strip with tabs has a selection from the
  // start.
  if (texts_.size() == 1) SetCurSel(0);
}

BOOL CTabWnd::IsTabShown(int index) const {
  for (UINT s : selection_)
    if (int(s) == index) return TRUE;
  return FALSE;
}

BOOL CTabWnd::SetCurSel(int index) {
  if (index < 0 || index >= GetTabCount()) return FALSE;
  // The first selection creates the slot that later ones overwrite; previousTab_ stays -1, as
  // there is nothing to hide yet.
  if (currentPos_ < 0) {
    selection_.push_back(UINT(index));
    currentPos_ = int(selection_.size()) - 1;
    return TRUE;
  }
  // Refusing the current tab keeps previousTab_ different from it. Otherwise a repeated click
  // would record the same tab as both old and new.
  if (IsTabShown(index)) return FALSE;
  // Going from tab 2 to tab 0 stores 2 here before the slot becomes 0; SwitchPage later hides page
  // 2 by this value.
  previousTab_ = int(selection_[size_t(currentPos_)]);
  selection_[size_t(currentPos_)] = UINT(index);
  return TRUE;
}

int CTabWnd::GetCurSel() const {
  if (currentPos_ < 0 || currentPos_ >= int(selection_.size())) return -1;
  const int tab = int(selection_[size_t(currentPos_)]);
  return tab < GetTabCount() ? tab : -1;
}

BOOL CTabWnd::GetCurTabText(CString& text) const {
  const int tab = GetCurSel();
  if (tab < 0) {
    text = CString();
    return FALSE;
  }
  text = texts_[size_t(tab)];
  return TRUE;
}

// The comparison is exact, including case, and the first of several equal captions wins.
int CTabWnd::FindTab(const CString& text) const {
  for (size_t i = 0; i < texts_.size(); ++i)
    if (std::strcmp(texts_[i].GetString(), text.GetString()) == 0) return int(i);
  return -1;
}

void CTabWnd::CalcTabRects(std::vector<TabRecord>& out) {
  out.clear();
  RECT client{};
  GetClientRect(&client);
  if (client.right <= client.left || client.bottom <= client.top) return;
  // Texts are measured with the font that Draw uses, so the hit areas match what is painted.
  // Nothing is cached: TabAt and Draw both measure afresh, and a newly added tab counts at once.
  CClientDC dc(this);
  CFont font;
  font.CreateFontIndirect(&font_);
  CFont* old = dc.SelectObject(&font);
  std::vector<SIZE> extents;
  extents.reserve(texts_.size());
  for (const CString& t : texts_) extents.push_back(dc.GetTextExtent(t));
  dc.SelectObject(old);
  out = LayoutTabs(client, extents, textMargin_);
}

void CTabWnd::Draw(CDC* dc) {
  RECT client{};
  GetClientRect(&client);
  if (client.right <= client.left || client.bottom <= client.top) return;
  CStProfile& profile = AfxGetProfile();
  dc->FillSolidRect(&client, profile.GetColor(15));
  {
    CPen pen(PS_SOLID, 1, profile.GetColor(16));
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(client.left, client.bottom - 1);
    dc->LineTo(client.left, client.top);
    dc->LineTo(client.right - 1, client.top);
    // LineTo leaves out its end point, so each corner is painted by the segment that starts there
    // and the four together close the frame.
    dc->LineTo(client.right - 1, client.bottom - 1);
    dc->LineTo(client.left, client.bottom - 1);
    dc->SelectObject(old);
  }
  std::vector<TabRecord> tabs;
  CalcTabRects(tabs);
  CFont font;
  font.CreateFontIndirect(&font_);
  CFont* oldFont = dc->SelectObject(&font);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColour = dc->GetTextColor();
  for (size_t i = 0; i < tabs.size() && i < texts_.size(); ++i) {
    dc->SetTextColor(profile.GetColor(IsTabShown(int(i)) ? 42 : 43));
    dc->TextOut(tabs[i].text.left, tabs[i].text.top, texts_[i]);
  }
  dc->SetTextColor(oldColour);
  dc->SetBkMode(oldMode);
  dc->SelectObject(oldFont);
}

int CTabWnd::TabAt(CPoint point) {
  std::vector<TabRecord> tabs;
  CalcTabRects(tabs);
  for (size_t i = 0; i < tabs.size(); ++i)
    if (CRect(tabs[i].tab).PtInRect(point)) return int(i);
  return -1;
}

void CTabWnd::NotifySelChange() {
  if (CWnd* parent = GetParent()) {
    NMHDR header{};
    header.hwndFrom = m_hWnd;
    header.idFrom = UINT_PTR(GetDlgCtrlID());
    header.code = UINT(TCN_SELCHANGE);
    // The header can live on the stack because SendMessage returns after the parent has handled
    // it. The strip is invalidated afterwards, so the new current tab gets its colour.
    parent->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), LPARAM(&header));
  }
  Invalidate(TRUE);
}

void CTabWnd::OnLButtonUp(UINT flags, CPoint point) {
  const int tab = TabAt(point);
  if (tab >= 0) {
    // A click on the current tab notifies too: the sheet reloads its page.
    SetCurSel(tab);
    NotifySelChange();
  }
  CWnd::OnLButtonUp(flags, point);
}

// ---- CScrollTabWnd ----

CScrollTabWnd::CScrollTabWnd() : CTabWnd(1) {
  // The first parameter carries a pointer to the scroll record and the second the new maximum. The
  // strip's own bar is made in the first Draw that finds a tab; before that, this message changes
  // just the record.
  MapMessage(kSetRangeMessage, [this](WPARAM w, LPARAM l) -> LRESULT {
    // The caller's record is changed too.
    auto* info = reinterpret_cast<SCROLLINFO*>(w);
    if (!info) return 0;
    info->nMax = int(l);
    // All fields are applied, so the page and position in the caller's record reach the bar
    // together with the new maximum.
    info->fMask = SIF_ALL;
    if (ownBar_ && ::IsWindow(ownBar_->m_hWnd)) ownBar_->SetScrollInfo(info, TRUE);
    return 0;
  });
  MapMessage(kSetPosMessage, [this](WPARAM, LPARAM l) -> LRESULT {
    if (!ownBar_ || !::IsWindow(ownBar_->m_hWnd)) return 0;
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    ownBar_->GetScrollInfo(&info, SIF_ALL);
    info.nPos = int(l);
    // Narrowing the mask to the position leaves the bar's range and page as they are.
    info.fMask = SIF_POS;
    ownBar_->SetScrollInfo(&info, TRUE);
    return 0;
  });
}

CScrollTabWnd::~CScrollTabWnd() {
  // The window has to go before the unique_ptr frees its object. An external bar is not destroyed
  // here, as it belongs to the caller.
  if (ownBar_ && ::IsWindow(ownBar_->m_hWnd)) ownBar_->DestroyWindow();
}

CScrollBar* CScrollTabWnd::GetOwnScrollBar() const { return ownBar_.get(); }

BOOL CScrollTabWnd::CreateStrip(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateWnd(nullptr, style, rect, parent, id, nullptr);
}

BOOL CScrollTabWnd::SelectTab(int index) {
  if (index < 0 || index >= GetTabCount()) return FALSE;
  if (currentPos_ < 0) {
    selection_.push_back(UINT(index));
    currentPos_ = int(selection_.size()) - 1;
    return TRUE;
  }
  // Choosing the current tab again makes previousTab_ equal to it, unlike SetCurSel, and still
  // returns TRUE, so the click is notified.
  previousTab_ = int(selection_[size_t(currentPos_)]);
  selection_[size_t(currentPos_)] = UINT(index);
  return TRUE;
}

BOOL CScrollTabWnd::BarRect(RECT* rect) {
  std::vector<TabRecord> tabs;
  CalcTabRects(tabs);
  if (tabs.empty()) return FALSE;
  RECT client{};
  GetClientRect(&client);
  *rect = RECT{tabs.back().tab.right, tabs.front().tab.top, client.right, tabs.front().tab.bottom};
  return TRUE;
}

RECT CScrollTabWnd::GetTabScreenRect(int index) {
  std::vector<TabRecord> tabs;
  CalcTabRects(tabs);
  // An index out of range gives an empty rectangle at the strip's top left corner on the screen.
  RECT r{0, 0, 0, 0};
  if (index >= 0 && index < int(tabs.size())) r = tabs[size_t(index)].tab;
  ClientToScreen(&r);
  if (index < 0 || index >= int(tabs.size())) r.right = r.left, r.bottom = r.top;
  return r;
}

void CScrollTabWnd::Draw(CDC* dc) {
  CTabWnd::Draw(dc);
  // The bar is made while painting, when the tab widths are known, and a strip without tabs tries
  // again at the next paint. An external bar must be set before then, or the strip makes its own
  // as well. Tabs added later do not move the bar until the next OnSize.
  if (outsideBar_ || ownBar_) return;
  RECT r{};
  if (!BarRect(&r)) return;
  ownBar_ = std::make_unique<CScrollBar>();
  ownBar_->Create(WS_CHILD | WS_VISIBLE, r, this, kBarId);
  ownBar_->ShowWindow(SW_SHOW);
}

void CScrollTabWnd::OnHScroll(UINT code, UINT pos, CScrollBar*) {
  // The position travels in 16 bits, and the zero last parameter gives the target no bar handle,
  // as with a window's standard scroll bar.
  if (scrollTarget_) scrollTarget_->SendMessage(WM_HSCROLL, MAKEWPARAM(WORD(code), WORD(pos)), 0);
}

void CScrollTabWnd::OnLButtonUp(UINT flags, CPoint point) {
  const int tab = TabAt(point);
  if (tab >= 0 && SelectTab(tab)) NotifySelChange();
  // Calls CWnd directly, because CTabWnd's handler would select the tab and notify the parent a
  // second time.
  CWnd::OnLButtonUp(flags, point);
}

void CScrollTabWnd::OnSize(UINT type, int cx, int cy) {
  CTabWnd::OnSize(type, cx, cy);
  RECT r{};
  if (!BarRect(&r)) return;
  CWnd* bar = outsideBar_ ? outsideBar_ : ownBar_.get();
  if (!bar || !::IsWindow(bar->m_hWnd)) return;
  bar->SetWindowPos(nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
  bar->Invalidate(TRUE);
  bar->UpdateWindow();
}

// ---- CTabSheet ----

CTabSheet::CTabSheet(BOOL ownsPages) : strip_(1), ownsPages_(ownsPages ? 1 : 0) {
  // The strip sends its notification to its parent, which is this sheet, under this id; by then
  // its indices are already updated.
  MapNotify(kStripId, TCN_SELCHANGE, [this](NMHDR*, LRESULT* result) {
    SwitchPage();
    if (result) *result = 0;
  });
}

CTabSheet::~CTabSheet() {
  // Pages that are not owned are left to the caller, window and object alike. For owned ones the
  // window is destroyed before the object, and the slot is cleared so that no dead pointer
  // remains.
  if (ownsPages_) {
    for (CBaseWnd*& page : children_) {
      if (!page) continue;
      if (::IsWindow(page->m_hWnd)) page->DestroyWindow();
      delete page;
      page = nullptr;
    }
  }
  if (::IsWindow(strip_.m_hWnd)) strip_.DestroyWindow();
}

void CTabSheet::AddPage(const char* caption, CBaseWnd* page) {
  // Tab and page are added as a pair to keep their indices equal; adding to the strip or the
  // children alone would shift every later page.
  strip_.AddTab(caption);
  AddChild(page);
}

CBaseWnd* CTabSheet::CurrentPage() const {
  const int cur = strip_.GetCurSel();
  return cur >= 0 && cur < GetChildCount() ? children_[size_t(cur)] : nullptr;
}

BOOL CTabSheet::SwitchPage() {
  int cur = strip_.GetCurSel();
  if (cur < 0 || cur >= GetChildCount()) {
    strip_.SetCurSel(0);
  } else {
    const int prev = strip_.GetPrevTab();
    CBaseWnd* previous = GetChild(prev);
    if (previous && ::IsWindow(previous->m_hWnd)) previous->ShowWindow(SW_HIDE);
    CBaseWnd* page = children_[size_t(cur)];
    if (page && ::IsWindow(page->m_hWnd)) {
      page->ShowWindow(SW_SHOW);
      // A hidden page receives no stock changes or data through the sheet, so it is forced to
      // reload when it appears.
      page->OnStockChanged(TRUE);
    }
  }
  // ShowWindow reports whether the strip was visible before, so the result does not tell whether
  // the page changed.
  return ::IsWindow(strip_.m_hWnd) ? strip_.ShowWindow(SW_SHOW) : FALSE;
}

BOOL CTabSheet::SelectPage(int index) {
  if (!::IsWindow(strip_.m_hWnd)) return 0;
  // A refusal is ignored: the current index, or one out of range, keeps the selection, and
  // SwitchPage then reloads the current page.
  strip_.SetCurSel(index);
  return SwitchPage();
}

void CTabSheet::SelectPageByName(const char* caption) {
  const int tab = strip_.FindTab(CString(caption ? caption : ""));
  if (tab >= 0) SelectPage(tab);
}

BOOL CTabSheet::ShowPage(const CString& caption) {
  const int tab = strip_.FindTab(caption);
  if (tab < 0) return FALSE;
  SelectPage(tab);
  // SelectPage does nothing before the strip has a window, so this call still sets the tab in that
  // case. If the tab is already current, the call is refused and changes nothing.
  strip_.SetCurSel(tab);
  Invalidate(TRUE);
  return TRUE;
}

int CTabSheet::GetCurPage() const { return strip_.GetCurSel(); }

BOOL CTabSheet::GetCurPageName(CString& name) const { return strip_.GetCurTabText(name); }

void CTabSheet::CalcLayout(const RECT& client, CRectArray& out) {
  // Pages share one rectangle and the strip's comes last: a client area 200 high gives pages from
  // 0 to 182 and the strip from 182 to 200.
  const RECT page{client.left, client.top, client.right, client.bottom - kStripHeight};
  for (int i = 0; i < GetChildCount(); ++i) out.Add(page);
  out.Add(RECT{client.left, client.bottom - kStripHeight, client.right, client.bottom});
}

void CTabSheet::CreateChildren(const CRectArray& rects) {
  CContainerWnd::CreateChildren(rects);
  // Page 0 stays visible, matching the tab that AddTab selects first; the others occupy the same
  // area and would cover it.
  for (int i = 1; i < GetChildCount(); ++i) {
    CBaseWnd* page = children_[size_t(i)];
    if (page && ::IsWindow(page->m_hWnd)) page->ShowWindow(SW_HIDE);
  }
  const int stripIndex = GetChildCount();
  // The strip is not among the children, so it is created here from the rectangle that follows the
  // pages' own.
  if (stripIndex < rects.GetSize()) strip_.CreateChild(rects[stripIndex], this, kStripId, TRUE);
}

void CTabSheet::OnSize(UINT type, int cx, int cy) {
  CContainerWnd::OnSize(type, cx, cy);
  // A size message can arrive before CreateChildren has made the strip.
  if (!::IsWindow(strip_.m_hWnd)) return;
  RECT client{};
  GetClientRect(&client);
  CRectArray rects;
  CalcLayout(client, rects);
  strip_.MoveWindow(&rects[rects.GetSize() - 1], TRUE);
}

void CTabSheet::RedrawNow(int hint) {
  CBaseWnd* page = CurrentPage();
  // Without a live current page the strip is not redrawn either.
  if (!page || !::IsWindow(page->m_hWnd)) return;
  page->RedrawNow(hint);
  strip_.RedrawNow(hint);
}

void CTabSheet::SubscribeData(ISubscriptionCollector* collector, int cookie) {
  // Only the current page's needs are collected, in step with OnData, which hands packets to that
  // page alone.
  if (CBaseWnd* page = CurrentPage()) page->SubscribeData(collector, cookie);
}

void CTabSheet::OnData(int kind, RcvDataPacket* packet) {
  if (CBaseWnd* page = CurrentPage()) page->OnData(kind, packet);
}

void CTabSheet::OnChartCursorChanged() {
  if (CBaseWnd* page = CurrentPage()) page->OnChartCursorChanged();
}

void CTabSheet::OnStockChanged(BOOL force) {
  // The caller's force value is passed on as it is, whereas a page switch always forces the
  // reload.
  if (CBaseWnd* page = CurrentPage()) page->OnStockChanged(force);
}

void CTabSheet::OnMinuteCursor(int minute) {
  if (CBaseWnd* page = CurrentPage()) page->OnMinuteCursor(minute);
}

/*
 * Shows a set of child dialogs one at a time inside a parent dialog, either under a tab strip or
 * as a wizard. Opening the window runs OnInitDialog, which sizes the sheet in Arrange and then
 * shows the start page through ShowPage, where page windows are made on first use. Button commands
 * come in through OnCommand and go to PressButton, while tab clicks come in through OnNotify. Both
 * ask the pages' virtual methods, and a refusal there holds the sheet where it is. Pages that were
 * never shown have no window, and applying or resetting passes over them.
 */
#include "propsheet.h"

#include "control_util.h"
#include "ui_log.h"

using namespace wp::ui;

namespace {

// Sheet metrics in pixels; page sizes are converted from dialog units before they are combined
// with these.
constexpr int kMargin = 7;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kGap = 6;

// Dialog units depend on the font, so the page's own face and point size decide the pixel size. A
// page with no registered layout counts as 200 by 150, which still leaves the sheet a usable size.
CSize PageSizeOf(const CPropertyPage* page) {
  const DialogTemplate* t = FindDialog(page->m_lpszTemplateName);
  if (!t) return CSize(200, 150);
  CRect px = DialogUnitsToPixels(RECT{0, 0, t->cx, t->cy}, t->fontFace.c_str(), t->fontPointSize);
  return px.Size();
}

}  // namespace

// ---- pages ----

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId) : CDialog(templateId) {
  // Id 0 leaves the caption empty, and GetCaption then falls back to the template's.
  if (captionId) m_strCaption.LoadString(captionId);
}

CPropertyPageEx::CPropertyPageEx(UINT templateId, UINT captionId, UINT headerTitleId, UINT headerSubTitleId)
    : CPropertyPage(templateId, captionId) {
  if (headerTitleId) m_strHeaderTitle.LoadString(headerTitleId);
  if (headerSubTitleId) m_strHeaderSubTitle.LoadString(headerSubTitleId);
}

CString CPropertyPage::GetCaption() const {
  if (!m_strCaption.IsEmpty()) return m_strCaption;
  const DialogTemplate* t = FindDialog(m_lpszTemplateName);
  return t ? CString(t->caption) : CString();
}

BOOL CPropertyPage::OnSetActive() { return TRUE; }
// UpdateData(TRUE) moves the control values into the members; when validation fails its FALSE goes
// back through Leave and keeps the page active.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}
// The modified mark is cleared here, so an override that doesn't call this version has to clear it
// with SetModified(FALSE), or the next Apply will run the page again.
BOOL CPropertyPage::OnApply() {
  OnOK();
  modified_ = false;
  return TRUE;
}
void CPropertyPage::OnReset() {}
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
LRESULT CPropertyPage::OnWizardBack() { return 0; }
LRESULT CPropertyPage::OnWizardNext() { return 0; }
BOOL CPropertyPage::OnWizardFinish() { return TRUE; }

// The Apply button serves all pages: clearing one page's mark leaves it enabled while another is
// still modified. The mark is kept even when the sheet has no window yet or is a wizard; only the
// button update is skipped.
void CPropertyPage::SetModified(BOOL changed) {
  modified_ = changed != FALSE;
  if (sheet_ && sheet_->m_hWnd && !sheet_->IsWizard())
    if (CWnd* apply = sheet_->GetDlgItem(int(ID_APPLY_NOW))) {
      bool any = false;
      for (int i = 0; i < sheet_->GetPageCount(); ++i) any |= sheet_->GetPage(i)->IsModified();
      apply->EnableWindow(any);
    }
}

// For changes that Cancel can no longer undo: OK is relabelled as a close button and Cancel is
// greyed. It does nothing until the sheet's window exists.
void CPropertyPage::CancelToClose() {
  if (!sheet_ || !sheet_->m_hWnd) return;
  if (CWnd* ok = sheet_->GetDlgItem(IDOK)) ok->SetWindowText("关闭");
  if (CWnd* cancel = sheet_->GetDlgItem(IDCANCEL)) cancel->EnableWindow(FALSE);
}

// ---- the sheet ----

CPropertySheet::CPropertySheet(UINT captionId, CWnd* parent, UINT selectPage) : startPage_(int(selectPage)) {
  m_pParentWnd = parent;
  if (captionId) caption_.LoadString(captionId);
}

CPropertySheet::CPropertySheet(const char* caption, CWnd* parent, UINT selectPage)
    : caption_(caption), startPage_(int(selectPage)) {
  m_pParentWnd = parent;
}

// The sheet keeps the bare pointer and never deletes the page, so the caller must keep the page
// alive as long as the sheet uses it. On an open tabbed sheet the tab is added at once, at the
// same index as in pages_; the two orders must stay equal because tab indexes are used as page
// indexes.
void CPropertySheet::AddPage(CPropertyPage* page) {
  if (!page) return;
  page->sheet_ = this;
  pages_.push_back(page);
  if (m_hWnd && !IsWizard()) tab_.InsertItem(int(pages_.size()) - 1, page->GetCaption());
}

void CPropertySheet::RemovePage(CPropertyPage* page) { RemovePage(GetPageIndex(page)); }

void CPropertySheet::RemovePage(int index) {
  if (index < 0 || index >= GetPageCount()) return;
  CPropertyPage* page = pages_[size_t(index)];
  if (page->m_hWnd) page->DestroyWindow();
  pages_.erase(pages_.begin() + index);
  if (m_hWnd && tab_.m_hWnd) tab_.DeleteItem(index);
  // Once the page is erased, active_ would name the page that slid into its place, so it is reset
  // before ShowPage looks for an old page to hide. Removing the last of three pages (index 2)
  // shows index 1.
  if (active_ == index) {
    active_ = -1;
    if (!pages_.empty() && m_hWnd) ShowPage(std::min(index, GetPageCount() - 1));
  } else if (active_ > index) {
    // The same page stays active under its new index: with page 3 active, removing page 1 makes it
    // page 2.
    --active_;
  }
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? pages_[size_t(index)] : nullptr;
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(active_); }

int CPropertySheet::GetPageIndex(CPropertyPage* page) const {
  for (int i = 0; i < GetPageCount(); ++i)
    if (pages_[size_t(i)] == page) return i;
  return -1;
}

// Before the window exists this only records the start page, which OnInitDialog uses. Afterwards
// the current page is asked first and can refuse. Choosing the page already active succeeds
// without asking it.
BOOL CPropertySheet::SetActivePage(int index) {
  if (index < 0 || index >= GetPageCount()) return FALSE;
  if (!m_hWnd) {
    startPage_ = index;
    return TRUE;
  }
  if (index == active_) return TRUE;
  if (!Leave()) return FALSE;
  return ShowPage(index) ? TRUE : FALSE;
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }

void CPropertySheet::SetTitle(const char* title, UINT) {
  caption_ = title ? title : "";
  if (m_hWnd) SetWindowText(caption_);
}

CTabCtrl* CPropertySheet::GetTabControl() { return tab_.m_hWnd ? &tab_ : nullptr; }

// The 100 by 60 size is only provisional, since Arrange sizes the window once it exists. The
// template holds no controls; Arrange makes those too.
DialogTemplate CPropertySheet::SheetLayout() const {
  DialogTemplate t;
  t.caption = caption_.str();
  t.cx = 100;
  t.cy = 60;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  return t;
}

INT_PTR CPropertySheet::DoModal() {
  SetTemplate(SheetLayout());
  return CDialog::DoModal();
}

BOOL CPropertySheet::Create(CWnd* parent, DWORD style, DWORD exStyle) {
  DialogTemplate t = SheetLayout();
  // A style of -1 keeps the one from SheetLayout; WS_VISIBLE is added in either case.
  if (style != DWORD(-1)) t.style = style;
  t.exStyle = exStyle;
  t.style |= WS_VISIBLE;
  return CreateIndirect(t, parent);
}

// Where a page goes, in the sheet's client coordinates. A tabbed sheet takes the tab control's
// window and shrinks it to the display area below the tabs, so the result follows the rows of tabs
// actually shown.
CRect CPropertySheet::PageArea() const {
  if (IsWizard() || !tab_.m_hWnd) return CRect(CPoint(kMargin, kMargin), pageSize_);
  CRect r;
  tab_.GetWindowRect(&r);
  ScreenToClient(&r);
  const_cast<CTabCtrl&>(tab_).AdjustRect(FALSE, &r);
  return r;
}

void CPropertySheet::Arrange() {
  // The largest width and the largest height are taken separately, so every page fits: 300x200 and
  // 250x260 give 300x260.
  for (CPropertyPage* p : pages_) {
    CSize s = PageSizeOf(p);
    pageSize_.cx = std::max(pageSize_.cx, s.cx);
    pageSize_.cy = std::max(pageSize_.cy, s.cy);
  }
  int contentW = pageSize_.cx, contentH = pageSize_.cy;
  if (!IsWizard()) {
    // The tabs stack in rows where they do not fit beside each other, so
    // that every page's caption shows whole.
    CRect tabRect(kMargin, kMargin, kMargin + pageSize_.cx, kMargin + pageSize_.cy);
    tab_.Create(WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | TCS_MULTILINE, tabRect, this, AFX_IDC_TAB_CONTROL);
    tab_.SetFont(GetFont(), FALSE);
    for (int i = 0; i < GetPageCount(); ++i) tab_.InsertItem(i, pages_[size_t(i)]->GetCaption());
    // This has to come after the tabs are inserted, because the space they take depends on their
    // rows. AdjustRect(TRUE) grows the page area into the whole control's rectangle, which moves
    // its corner up and left, so the next step shifts it back to the margin.
    tab_.AdjustRect(TRUE, &tabRect);
    tabRect.OffsetRect(kMargin - tabRect.left, kMargin - tabRect.top);
    tab_.MoveWindow(&tabRect);
    contentW = tabRect.Width();
    contentH = tabRect.Height();
  }
  // There is always room for four buttons: 4 * 75 + 3 * 6 = 318, plus two margins gives at least
  // 332. With content 150 high, a tabbed sheet puts its buttons at 7 + 150 + 6 = 163 and is 193
  // high; a wizard adds one more gap.
  int width = std::max(contentW, 4 * kButtonWidth + 3 * kGap) + 2 * kMargin;
  int buttonsTop = kMargin + contentH + kGap + (IsWizard() ? kGap : 0);
  int height = buttonsTop + kButtonHeight + kMargin;
  std::vector<std::pair<UINT, const char*>> buttons;
  if (IsWizard()) {
    buttons = {{ID_WIZBACK, "< 上一步(&B)"}, {ID_WIZNEXT, "下一步(&N) >"}, {ID_WIZFINISH, "完成"}, {IDCANCEL, "取消"}};
  } else {
    buttons = {{IDOK, "确定"}, {IDCANCEL, "取消"}};
    if (!(m_psh.dwFlags & PSH_NOAPPLYNOW)) buttons.push_back({ID_APPLY_NOW, "应用(&A)"});
  }
  // The row is aligned to the right margin. Three buttons in a width of 332 start at 332 - 7 - 225
  // - 12 = 88, and the last one ends at 325.
  int x = width - kMargin - int(buttons.size()) * kButtonWidth - (int(buttons.size()) - 1) * kGap;
  for (auto& [id, text] : buttons) {
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (id == IDOK || id == ID_WIZNEXT ? BS_DEFPUSHBUTTON : 0u);
    HWND b = CreateWindowEx(0, "Button", text, style, x, buttonsTop, kButtonWidth, kButtonHeight, m_hWnd,
                            reinterpret_cast<HMENU>(uintptr_t(id)), nullptr, nullptr);
    ::SendMessage(b, WM_SETFONT, reinterpret_cast<WPARAM>(GetFont() ? GetFont()->m_hObject : nullptr), FALSE);
    x += kButtonWidth + kGap;
  }
  if (CWnd* apply = GetDlgItem(int(ID_APPLY_NOW))) apply->EnableWindow(FALSE);
  if (IsWizard()) {
    if (CWnd* finish = GetDlgItem(int(ID_WIZFINISH))) finish->ShowWindow(SW_HIDE);
  }
  WindowImpl* w = Impl();
  QMargins nc = w ? w->NcMargins() : QMargins();
  // SetWindowPos takes the outer size, so the frame and caption margins are added to the client
  // size worked out above.
  SetWindowPos(nullptr, 0, 0, width + nc.left() + nc.right(), height + nc.top() + nc.bottom(),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CPropertySheet::OnInitDialog() {
  CDialog::OnInitDialog();
  Arrange();
  active_ = -1;
  // A start page out of range is brought to the nearest one: 5 in a sheet of three pages becomes
  // 2.
  if (!pages_.empty()) ShowPage(std::clamp(startPage_, 0, GetPageCount() - 1));
  // A wizard with a single page shows Finish instead of Next from the start; a longer one starts
  // with Next. Back is disabled in both cases.
  if (IsWizard()) SetWizardButtons(PSWIZB_NEXT | (GetPageCount() > 1 ? 0 : PSWIZB_FINISH));
  CenterWindow(m_pParentWnd);
  // ShowPage has already set the focus, and FALSE keeps the dialog from moving it.
  return FALSE;
}

// True when the active page may be left. With no active page, or one without a window, there is
// nothing to validate.
bool CPropertySheet::Leave() {
  CPropertyPage* page = GetActivePage();
  return !page || !page->m_hWnd || page->OnKillActive();
}

// Makes the page's window if needed, places it and swaps it with the old one. It doesn't ask the
// old page, so callers that need its consent call Leave first. When the layout is missing or
// creation fails, it returns before active_ changes and the old page stays.
bool CPropertySheet::ShowPage(int index) {
  CPropertyPage* page = GetPage(index);
  if (!page) return false;
  if (!page->m_hWnd) {
    const DialogTemplate* t = FindDialog(page->m_lpszTemplateName);
    if (!t) {
      qCWarning(lcUiDlg) << "no layout for property page" << page->m_lpszTemplateName;
      return false;
    }
    DialogTemplate child = *t;
    // A layout designed as a popup would open as a window of its own, so the frame styles give way
    // to WS_CHILD. WS_VISIBLE is dropped so that the page stays hidden until it is placed.
    // DS_CONTROL and WS_EX_CONTROLPARENT let the Tab key move between the page's controls and the
    // sheet's buttons.
    child.style = (child.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE)) | WS_CHILD |
                  DS_CONTROL | WS_TABSTOP;
    child.exStyle |= WS_EX_CONTROLPARENT;
    child.x = child.y = 0;
    if (!page->CreateIndirect(child, this)) return false;
  }
  CRect area = PageArea();
  // The page and the tab control are siblings covering the same area, so the page must be on top
  // to be seen.
  page->SetWindowPos(HWND_TOP, area.left, area.top, area.Width(), area.Height(), SWP_NOACTIVATE);
  CPropertyPage* old = GetActivePage();
  // Set before OnSetActive, so that a page asking the sheet for its active page there gets itself.
  active_ = index;
  if (tab_.m_hWnd && tab_.GetCurSel() != index) tab_.SetCurSel(index);
  page->OnSetActive();
  if (old && old != page && old->m_hWnd) old->ShowWindow(SW_HIDE);
  page->ShowWindow(SW_SHOW);
  if (CWnd* first = page->GetNextDlgTabItem(nullptr)) first->SetFocus();
  return true;
}

void CPropertySheet::SetWizardButtons(DWORD flags) {
  if (!m_hWnd) return;
  if (CWnd* back = GetDlgItem(int(ID_WIZBACK))) back->EnableWindow((flags & PSWIZB_BACK) != 0);
  CWnd* next = GetDlgItem(int(ID_WIZNEXT));
  CWnd* finish = GetDlgItem(int(ID_WIZFINISH));
  // Next and Finish replace each other. BACK | FINISH hides Next and enables the other two;
  // DISABLEDFINISH alone shows Finish greyed. OnCommand relies on which of them is visible.
  bool finishing = flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH);
  if (next) {
    next->ShowWindow(finishing ? SW_HIDE : SW_SHOW);
    next->EnableWindow((flags & PSWIZB_NEXT) != 0);
  }
  if (finish) {
    finish->ShowWindow(finishing ? SW_SHOW : SW_HIDE);
    finish->EnableWindow((flags & PSWIZB_FINISH) != 0);
  }
}

void CPropertySheet::SetFinishText(const char* text) {
  if (CWnd* finish = GetDlgItem(int(ID_WIZFINISH))) finish->SetWindowText(text);
  SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
}

// A modal sheet must end its loop with the result, while a modeless one has no loop and is
// destroyed.
void CPropertySheet::Finish(int result) {
  if (m_inModal) EndDialog(result);
  else DestroyWindow();
}

BOOL CPropertySheet::PressButton(UINT id) {
  if (!m_hWnd) return FALSE;
  CPropertyPage* page = GetActivePage();
  switch (id) {
    case IDOK:
      if (!Leave()) return FALSE;
      // OK applies every page that has a window, modified or not. The first refusal keeps the
      // sheet open, though the pages before it have already had their OnApply called.
      for (CPropertyPage* p : pages_)
        if (p->m_hWnd && !p->OnApply()) return FALSE;
      Finish(IDOK);
      return TRUE;
    case IDCANCEL:
      // Only the active page can refuse the cancel; after that each page made gets OnReset.
      if (page && page->m_hWnd && !page->OnQueryCancel()) return FALSE;
      for (CPropertyPage* p : pages_)
        if (p->m_hWnd) p->OnReset();
      Finish(IDCANCEL);
      return TRUE;
    case ID_APPLY_NOW:
      if (!Leave()) return FALSE;
      for (CPropertyPage* p : pages_)
        if (p->m_hWnd && p->IsModified() && !p->OnApply()) return FALSE;
      if (CWnd* apply = GetDlgItem(int(ID_APPLY_NOW))) apply->EnableWindow(FALSE);
      return TRUE;
    case ID_WIZBACK:
    case ID_WIZNEXT: {
      if (!page) return FALSE;
      LRESULT r = id == ID_WIZNEXT ? page->OnWizardNext() : page->OnWizardBack();
      if (r == -1) return FALSE;
      int target = active_ + (id == ID_WIZNEXT ? 1 : -1);
      // A result other than 0 names a page by its template id. From page 1, Next goes to page 2 on
      // 0, or to page 4 if that page has the returned id. An id that matches no page leaves the
      // neighbour as the target, and Back on page 0 gives -1, which is refused below.
      if (r != 0)
        for (int i = 0; i < GetPageCount(); ++i)
          if (pages_[size_t(i)]->m_lpszTemplateName == UINT(r)) target = i;
      if (target < 0 || target >= GetPageCount()) return FALSE;
      return ShowPage(target) ? TRUE : FALSE;
    }
    case ID_WIZFINISH:
      if (!page || !page->OnWizardFinish()) return FALSE;
      Finish(int(ID_WIZFINISH));
      return TRUE;
    default: return FALSE;
  }
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  UINT code = HIWORD(wParam);
  if (code == BN_CLICKED &&
      (id == IDOK || id == IDCANCEL || id == ID_APPLY_NOW || id == ID_WIZBACK || id == ID_WIZNEXT || id == ID_WIZFINISH)) {
    // Enter in a wizard means Next (or Finish on the last page).
    if (id == IDOK && IsWizard()) {
      CWnd* finish = GetDlgItem(int(ID_WIZFINISH));
      id = finish && finish->IsWindowVisible() ? ID_WIZFINISH : ID_WIZNEXT;
    }
    PressButton(id);
    // The command counts as handled even if a page refused it, so the base class doesn't get to
    // act on OK or Cancel itself.
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

BOOL CPropertySheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* nm = reinterpret_cast<NMHDR*>(lParam);
  if (nm && nm->idFrom == AFX_IDC_TAB_CONTROL) {
    // Sent before the tab changes: a result of TRUE stops the change, so the answer from Leave is
    // inverted.
    if (nm->code == TCN_SELCHANGING) {
      *result = Leave() ? FALSE : TRUE;
      return TRUE;
    }
    if (nm->code == TCN_SELCHANGE) {
      // The page gave its consent in TCN_SELCHANGING, so it isn't asked a second time here.
      ShowPage(tab_.GetCurSel());
      *result = 0;
      return TRUE;
    }
  }
  return CDialog::OnNotify(wParam, lParam, result);
}

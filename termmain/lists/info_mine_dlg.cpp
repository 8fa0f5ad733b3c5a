/*
 * Lists the records of an index above the text of the selected one, with a draggable bar between
 * the two panes. FillList stores the record index in each row; a selection notification reads it
 * back and hands it to ShowItem, which loads the cached body or notes in the index which id is
 * wanted. Dragging and resizing both move the panes and then recompute the bar's range. OK, Cancel
 * and close hide the window, so its state lasts until SelectItem refills it.
 */
#include "info_mine_dlg.h"

#include "info_mine_items.h"
#include "mine_index.h"

namespace {

constexpr char kAsking[] = "请求数据，请稍等...";

void RegisterInfoMineDialog() {
  static const bool done = [] {
    DialogTemplate t;
    t.caption = "信息地雷";
    t.cx = 480;
    t.cy = 300;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    t.items = {
        DialogItem("SysListView32", "", CInfoMineDlg::IDC_ITEMS, 7, 7, 466, 100,
                   LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP),
        DialogItem("Static", "", CInfoMineDlg::IDC_SPLITTER, 7, 108, 466, 4, 0, 0, false),
        DialogItem("RICHEDIT", "", CInfoMineDlg::IDC_BODY, 7, 113, 466, 180,
                   ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP),
        // Enter and Escape need their buttons; the dialog shows none.
        DialogItem("Button", "OK", IDOK, 0, 0, 1, 1, BS_DEFPUSHBUTTON, 0, false),
        DialogItem("Button", "Cancel", IDCANCEL, 0, 0, 1, 1, 0, 0, false),
    };
    wp::ui::RegisterDialog(nullptr, CInfoMineDlg::IDD, t);
    return true;
  }();
  (void)done;
}

// Converts the screen rectangle to the parent's client coordinates, the ones MoveWindow and Create
// take for a child window.
CRect ChildRect(CWnd& child) {
  CRect r;
  child.GetWindowRect(&r);
  if (CWnd* parent = child.GetParent()) parent->ScreenToClient(&r);
  return r;
}

}  // namespace

CInfoMineDlg::CInfoMineDlg(CMineIndex* index, int itemIndex, CWnd* parent)
    : CDialog(IDD, parent), index_(index), first_(itemIndex) {
  RegisterInfoMineDialog();
  MapNotify(IDC_ITEMS, int(LVN_ITEMCHANGED), [this](NMHDR* header, LRESULT* result) {
    const auto* nm = reinterpret_cast<const NMLISTVIEW*>(header);
    // Only the row that became selected: its neighbour losing the
    // selection would ask for a body too.
    if (nm->iItem >= 0 && (nm->uNewState & LVIS_SELECTED) && !(nm->uOldState & LVIS_SELECTED))
      ShowItem(int(list_.GetItemData(nm->iItem)));
    if (result) *result = 0;
  });
  MapNotify(IDC_SPLITTER, int(CSplitterBar::kMovedCode), [this](NMHDR* header, LRESULT* result) {
    OnSplitterMoved(reinterpret_cast<const SplitterNotify*>(header)->delta);
    if (result) *result = 0;
  });
}

void CInfoMineDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_ITEMS, list_);
  DDX_Control(dx, IDC_BODY, body_);
}

BOOL CInfoMineDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  AfxInitRichEdit();
  // The hidden static is a placeholder: the real bar takes its rectangle and its id, so the
  // handler mapped in the constructor receives the bar's notifications.
  if (CWnd* place = GetDlgItem(IDC_SPLITTER)) {
    splitter_.Create(WS_CHILD | WS_VISIBLE, ChildRect(*place), this, IDC_SPLITTER);
    SetSplitterRange();
  }
  list_.InsertColumn(0, "日期", LVCFMT_LEFT, 160);
  list_.InsertColumn(1, "标题", LVCFMT_LEFT, 550);
  PARAFORMAT2 format;
  format.dwMask = PFM_LINESPACING | PFM_SPACEAFTER;
  format.dyLineSpacing = 200;
  format.bLineSpacingRule = 4;
  format.dySpaceAfter = 0;
  body_.SetParaFormat(format);
  list_.SetExtendedStyle(list_.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  FillList();
  SelectRowOf(first_);
  return TRUE;
}

void CInfoMineDlg::FillList() {
  if (!index_) return;
  const std::string& key = index_->GetKey();
  CString title;
  // Keeps the last six characters of a longer key: "SH600000" is shown as "600000".
  title.Format("信息地雷--%s", key.size() > 6 ? key.substr(key.size() - 6).c_str() : key.c_str());
  SetWindowText(title);
  list_.DeleteAllItems();
  // Each row keeps its record's index: a record left out shifts the rows.
  for (int i = 0; i < index_->GetRecordCount(); ++i) {
    const MineRecord* r = index_->GetRecord(i);
    if (!r || !IsListedMineDate(r->m_dwDate)) continue;
    const int row = list_.InsertItem(list_.GetItemCount(), MineDateText(r->m_dwDate).c_str());
    list_.SetItemText(row, 1, MineTitleText(*r).c_str());
    list_.SetItemData(row, DWORD_PTR(i));
  }
}

void CInfoMineDlg::SelectRowOf(int index) {
  for (int row = 0; row < list_.GetItemCount(); ++row) {
    if (int(list_.GetItemData(row)) != index) continue;
    // The state change raises LVN_ITEMCHANGED, so the handler may already call ShowItem from here.
    list_.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list_.EnsureVisible(row, FALSE);
    break;
  }
  // Needed even when no row matched: a record left out of the list by its date still shows its
  // body. If the handler has already asked for this body, the repeated call stops at
  // lastRequested_.
  ShowItem(index);
}

void CInfoMineDlg::SelectItem(int index) {
  if (index == -1 || !::IsWindow(m_hWnd)) return;
  FillList();
  SelectRowOf(index);
}

// A body length of zero means the body is not cached yet. The id then goes to the index as the
// wanted one and a waiting text is shown. lastRequested_ keeps one id, so asking for the same
// record twice in a row makes a single request.
void CInfoMineDlg::ShowItem(int index) {
  const MineRecord* r = index_ ? index_->GetRecord(index) : nullptr;
  if (!r) return;
  if (r->m_dwBodyLength == 0) {
    if (int(r->m_dwId) == lastRequested_) return;
    lastRequested_ = int(r->m_dwId);
    index_->SetRequestedId(r->m_dwId);
    body_.SetWindowText(kAsking);
    return;
  }
  if (std::optional<std::string> body = ReadMineBody(index_->GetFolder(), *r)) body_.SetWindowText(body->c_str());
}

void CInfoMineDlg::SetSplitterRange() {
  if (!::IsWindow(splitter_.m_hWnd) || !::IsWindow(list_.m_hWnd) || !::IsWindow(body_.m_hWnd)) return;
  // Holds kSplitterMargin back from each pane's height: panes 150 and 200 high give limits of 110
  // and 160.
  splitter_.SetRange(ChildRect(list_).Height() - kSplitterMargin, ChildRect(body_).Height() - kSplitterMargin);
}

// Both panes get the same distance with opposite signs. Their heights change, so the range set
// before the drag no longer fits and is computed again.
void CInfoMineDlg::OnSplitterMoved(int delta) {
  MoveWindowEdge(&list_, delta, 3);
  MoveWindowEdge(&body_, -delta, 4);
  SetSplitterRange();
  Invalidate();
  UpdateWindow();
}

void CInfoMineDlg::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  // WM_SIZE can arrive while the dialog is still being created, before the child controls are
  // attached.
  if (!::IsWindow(list_.m_hWnd) || !::IsWindow(body_.m_hWnd) || !::IsWindow(splitter_.m_hWnd)) return;
  CRect list = ChildRect(list_), body = ChildRect(body_), bar = ChildRect(splitter_);
  // The list's left and top offsets serve as the right and bottom margins too: cx of 500 with a
  // left offset of 10 puts the right edges at 490. Extra height goes to the body alone; the list
  // and the bar keep theirs.
  const int right = cx - list.left;
  list.right = body.right = bar.right = right;
  body.bottom = cy - list.top;
  list_.MoveWindow(&list, TRUE);
  body_.MoveWindow(&body, TRUE);
  splitter_.MoveWindow(&bar, TRUE);
  SetSplitterRange();
  splitter_.Invalidate();
}

// The base handler is not called, so the window, its rows and lastRequested_ stay alive for the
// next SelectItem.
void CInfoMineDlg::OnOK() { ShowWindow(SW_HIDE); }
void CInfoMineDlg::OnCancel() { ShowWindow(SW_HIDE); }

void CInfoMineDlg::OnClose() { ShowWindow(SW_HIDE); }

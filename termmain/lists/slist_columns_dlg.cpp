/*
 * Lets the user choose which columns the quote list shows, in what order, and over how many days
 * four of them are calculated. The profile holds the settings: FillList turns its order, ticks and
 * day counts into rows, the buttons rearrange or tick those rows, and OnOK reads the rows back
 * into the profile. Each row carries its variant id as item data, which is what ties the row to a
 * setting. When OnOK finds a day count changed, it stores the profile first and then unsets the
 * stocks' reference values for that variant.
 */
#include "slist_columns_dlg.h"

#include <cstdlib>

#include "list_dialog_strings.h"
#include "message_box.h"
#include "names.h"
#include "profile.h"
#include "stock_container.h"

namespace {

// The variants with an adjustable day count. The switches in GetVariantDays, SetVariantDays and
// MarkVariantReferences name the same four ids, so a new one has to be added in all of them.
constexpr DWORD kDayVariants[] = {5, 3, 11, 30};
// Ids from here on are the user's own columns.
constexpr DWORD kFirstUserVariant = 10000;

// The static's initialiser runs once per process, so opening the dialog again does not register
// the template a second time.
void RegisterColumnsDialog() {
  static const bool done = [] {
    DialogTemplate t;
    t.caption = "设置报价列表显示数据";
    t.cx = 300;
    t.cy = 220;
    t.items = {
        DialogItem("SysListView32", "", CSListColumnsDlg::IDC_COLUMNS, 7, 7, 226, 206,
                   LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP),
        DialogItem("Button", "上移", CSListColumnsDlg::IDC_UP, 242, 7, 50, 14, WS_TABSTOP),
        DialogItem("Button", "下移", CSListColumnsDlg::IDC_DOWN, 242, 26, 50, 14, WS_TABSTOP),
        DialogItem("Button", "默认", CSListColumnsDlg::IDC_DEFAULT, 242, 45, 50, 14, WS_TABSTOP),
        DialogItem("Button", "全部选中", CSListColumnsDlg::IDC_ALL, 242, 66, 50, 10, BS_AUTOCHECKBOX | WS_TABSTOP),
        DialogItem("Button", "确定", IDOK, 242, 180, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP),
        DialogItem("Button", "取消", IDCANCEL, 242, 199, 50, 14, WS_TABSTOP),
    };
    wp::ui::RegisterDialog(nullptr, CSListColumnsDlg::IDD, t);
    return true;
  }();
  (void)done;
}

CString DaysText(int days) {
  CString s;
  s.Format("%d%s", days, ListDialogString(IDS_DAY_UNIT));
  return s;
}

int Information(UINT id, UINT type = MB_ICONINFORMATION) { return AfxMessageBox(ListDialogString(id), type); }

}  // namespace

bool IsDayVariant(DWORD variant) {
  for (DWORD v : kDayVariants)
    if (v == variant) return true;
  return false;
}

// Gives 0 for a variant without a day count; callers test IsDayVariant first.
int GetVariantDays(DWORD variant) {
  CStProfile& p = AfxGetProfile();
  switch (variant) {
    case 5: return p.GetDiffDays();
    case 3: return p.GetDiffPercentDays();
    case 11: return p.GetScopeDays();
    case 30: return p.GetRatioVolumeDays();
    default: return 0;
  }
}

void SetVariantDays(DWORD variant, int days) {
  CStProfile& p = AfxGetProfile();
  switch (variant) {
    case 5: p.SetDiffDays(days); break;
    case 3: p.SetDiffPercentDays(days); break;
    case 11: p.SetScopeDays(days); break;
    case 30: p.SetRatioVolumeDays(days); break;
    default: break;
  }
}

// Unsets what was derived from the old day count in every stock of the list, so that it is not
// taken for a value over the new one. Variant 11 has three such fields, high, low and close, which
// go together.
void MarkVariantReferences(DWORD variant) {
  const float unset = CStockInfo::UnsetReference();
  // The indicator sort writes its results back into the same stocks.
  CStockContainer& list = AfxGetSListStockContainer();
  list.Lock();
  for (int i = 0; i < list.GetSize(); ++i) {
    CStockInfo& info = list.ElementAt(i);
    switch (variant) {
      case 5: info.m_fRefDiffClose = unset; break;
      case 3: info.m_fRefDiffPercentClose = unset; break;
      case 11: info.m_fRefScopeHigh = info.m_fRefScopeLow = info.m_fRefScopeClose = unset; break;
      case 30: info.m_fRefRatioVolume = unset; break;
      default: break;
    }
  }
  list.UnLock();
}

CSListColumnsDlg::CSListColumnsDlg(CWnd* parent) : CXFDialog(IDD, parent) {
  RegisterColumnsDialog();
  MapCommand(IDC_UP, [this] { MoveRow(-1); });
  MapCommand(IDC_DOWN, [this] { MoveRow(1); });
  MapCommand(IDC_DEFAULT, [this] { OnDefault(); });
  MapCommand(IDC_ALL, [this] { OnSelectAll(); });
}

void CSListColumnsDlg::DoDataExchange(CDataExchange* dx) {
  CXFDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_COLUMNS, list_);
  DDX_Control(dx, IDC_UP, up_);
  DDX_Control(dx, IDC_DOWN, down_);
  DDX_Control(dx, IDC_DEFAULT, default_);
  DDX_Control(dx, IDOK, ok_);
  DDX_Control(dx, IDCANCEL, cancel_);
}

BOOL CSListColumnsDlg::OnInitDialog() {
  CXFDialog::OnInitDialog();
  list_.SetExtendedStyle(0xF34);
  CRect client;
  list_.GetClientRect(&client);
  const int w = client.Width();
  // The widths add up to a little less than the client area: at 300 pixels they are 92, 98 and 92,
  // leaving 18 free.
  list_.InsertColumn(0, ListDialogString(IDS_COLUMN_NAME), LVCFMT_CENTER, w / 3 - 8);
  list_.InsertColumn(1, ListDialogString(IDS_COLUMN_DESCRIPTION), LVCFMT_CENTER, w / 3 - 2);
  list_.InsertColumn(2, ListDialogString(IDS_COLUMN_DAYS), LVCFMT_CENTER, w / 3 - 8);
  FillList(AfxGetProfile().GetSListColumnsShow(), FALSE);
  return TRUE;
}

// Rebuilds the rows from the profile's column order; the ids in shown only decide the ticks. With
// reset, the day counts are set to -1 first, because the rows below read them back through
// GetVariantDays.
void CSListColumnsDlg::FillList(const CSPDWordArray& shown, BOOL reset) {
  list_.EndEdit();
  list_.DeleteAllItems();
  if (reset)
    for (DWORD v : kDayVariants) SetVariantDays(v, -1);
  CComboListCtrl::Choices dayChoices;
  for (int n = 1; n <= kMaxDays; ++n) dayChoices.push_back(DaysText(n));
  const CSPDWordArray order = AfxGetProfile().GetSListColumnsOrder();
  for (DWORD id : order) {
    const CSPString name = AfxGetVariantName(id, FALSE);
    // An id without a name gets no row, and since OnOK builds the order from the rows, it is also
    // absent from the order saved there.
    if (name.IsEmpty()) continue;
    const int row = list_.InsertItem(list_.GetItemCount(), name.c_str());
    list_.SetItemText(row, 1, id < kFirstUserVariant ? AfxGetSLHDescript(id).c_str()
                                                     : ListDialogString(IDS_USER_DEFINED));
    list_.SetItemData(row, DWORD_PTR(id));
    list_.SetCheck(row, shown.Find(id) >= 0);
    list_.SetRowChoices(row, IsDayVariant(id) ? dayChoices : CComboListCtrl::Choices());
    if (IsDayVariant(id)) list_.SetItemText(row, kDayColumn, DaysText(GetVariantDays(id)));
  }
  list_.SetComboColumn(kDayColumn);
  list_.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// Moves the selected row by one place, -1 up or 1 down, by deleting it and inserting it again with
// its texts, id, tick and day choices.
void CSListColumnsDlg::MoveRow(int step) {
  const int row = list_.GetNextItem(-1, LVNI_SELECTED);
  if (row < 0) {
    Information(IDS_SELECT_ROW_FIRST);
    return;
  }
  if (step < 0 && row == 0) {
    Information(IDS_ALREADY_FIRST);
    return;
  }
  if (step > 0 && row == list_.GetItemCount() - 1) {
    Information(IDS_ALREADY_LAST);
    return;
  }
  list_.EndEdit();
  const int to = row + step;
  CString texts[3];
  for (int c = 0; c < 3; ++c) texts[c] = list_.GetItemText(row, c);
  const DWORD_PTR data = list_.GetItemData(row);
  const BOOL checked = list_.GetCheck(row);
  const CComboListCtrl::Choices* mine = list_.GetRowChoices(row);
  const CComboListCtrl::Choices* theirs = list_.GetRowChoices(to);
  // Copied by value, since the pointers refer to the control's own data and the rows are about to
  // change.
  const CComboListCtrl::Choices moving = mine ? *mine : CComboListCtrl::Choices();
  const CComboListCtrl::Choices staying = theirs ? *theirs : CComboListCtrl::Choices();
  list_.DeleteItem(row);
  const int at = list_.InsertItem(to, texts[0]);
  for (int c = 1; c < 3; ++c) list_.SetItemText(at, c, texts[c]);
  list_.SetItemData(at, data);
  list_.SetCheck(at, checked);
  list_.SetRowChoices(at, moving);
  // The neighbour ends up at the old index either way. Moving row 2 down: the delete shifts row 3
  // to 2, and the insert at 3 leaves it there. Moving row 2 up: the insert at 1 pushes row 1 to 2.
  list_.SetRowChoices(row, staying);
  list_.SetItemState(at, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  list_.EnsureVisible(at, FALSE);
}

void CSListColumnsDlg::OnDefault() {
  if (Information(IDS_ASK_DEFAULT_COLUMNS, MB_YESNO | MB_ICONINFORMATION) != IDYES) return;
  CStProfile& p = AfxGetProfile();
  p.SetSListColumnsDefault();
  FillList(p.GetSListColumnsShow(), TRUE);
}

void CSListColumnsDlg::OnSelectAll() {
  const BOOL all = IsDlgButtonChecked(IDC_ALL) == BST_CHECKED;
  for (int row = 0; row < list_.GetItemCount(); ++row) list_.SetCheck(row, all);
}

// OK stays disabled while the settings are saved, and is enabled again only when the user declines
// to go on without columns.
void CSListColumnsDlg::OnOK() {
  ok_.EnableWindow(FALSE);
  // Both arrays follow the row order. With rows 5, 3, 11 and 3 unticked, order is 5, 3, 11 and
  // shown is 5, 11.
  CSPDWordArray order, shown;
  for (int row = 0; row < list_.GetItemCount(); ++row) {
    const DWORD id = DWORD(list_.GetItemData(row));
    order.Add(id);
    if (list_.GetCheck(row)) shown.Add(id);
  }
  CStProfile& p = AfxGetProfile();
  if (shown.GetSize() == 0) {
    if (Information(IDS_ASK_NO_COLUMNS, MB_YESNO) != IDYES) {
      ok_.EnableWindow(TRUE);
      return;
    }
    // An empty list would leave the quote list without columns.
    p.SetSListColumnsDefault();
  } else {
    p.GetSListColumnsOrder().Copy(order);
    p.GetSListColumnsShow().Copy(shown);
  }
  // The open cell editor is closed before the day texts are read.
  list_.EndEdit();
  std::vector<DWORD> changed;
  for (int row = 0; row < list_.GetItemCount(); ++row) {
    const DWORD id = DWORD(list_.GetItemData(row));
    if (!IsDayVariant(id)) continue;
    // The cell holds the number followed by the day unit; atol stops at the unit, so a text
    // starting with 12 gives 12.
    const int days = int(std::atol(list_.GetItemText(row, kDayColumn)));
    if (days == GetVariantDays(id)) continue;
    SetVariantDays(id, days);
    changed.push_back(id);
  }
  p.StoreProfile();
  // Runs after the new day counts are in the profile, so whoever finds a reference unset already
  // reads the new count.
  for (DWORD id : changed) MarkVariantReferences(id);
  CXFDialog::OnOK();
}

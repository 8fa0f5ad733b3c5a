/*
 * Lets the user pick a trade domain or a group by name from a list box. The mode selects the
 * container that fills the list and has to be set before the dialog runs, since OnInitDialog reads
 * it. Names are kept in the containers in the code page and shown as UTF-8, so they are converted
 * on the way in and out. RunDomainChooser wraps the whole run and reports success only for a name
 * that is not empty.
 */
#include "domain_choose_dlg.h"

#include "domain.h"
#include "list_dialog_strings.h"
#include "profile.h"
#include "string_dialog.h"
#include "text_codec.h"

namespace {

void RegisterDomainChooseDialog() {
  static const bool done = [] {
    DialogTemplate t;
    t.caption = "选择";
    t.cx = 170;
    t.cy = 196;
    t.items = {
        DialogItem("ListBox", "", CDomainChooseDlg::IDC_NAMES, 7, 7, 156, 140,
                   LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP),
        DialogItem("Static", "", CDomainChooseDlg::IDC_STATUS, 7, 152, 156, 10),
        DialogItem("Button", "新建分组", CDomainChooseDlg::IDC_NEW_GROUP, 7, 175, 48, 14, WS_TABSTOP),
        DialogItem("Button", "确定", IDOK, 61, 175, 48, 14, BS_DEFPUSHBUTTON | WS_TABSTOP),
        DialogItem("Button", "取消", IDCANCEL, 115, 175, 48, 14, WS_TABSTOP),
    };
    wp::ui::RegisterDialog(nullptr, CDomainChooseDlg::IDD, t);
    return true;
  }();
  (void)done;
}

// The groups a user makes are the plates the frame lists as type 38.
CDomainContainer& Domains(int mode) { return mode == 2 ? AfxGetPlateStockContainer() : AfxGetTradeDomainContainer(); }

}  // namespace

CDomainChooseDlg::CDomainChooseDlg(CWnd* parent) : CXFDialog(IDD, parent) {
  RegisterDomainChooseDialog();
  MapCommand(IDC_NEW_GROUP, [this] { OnNewGroup(); });
  // A double click picks as OK does, through the virtual.
  MapCommand(IDC_NAMES, [this] { OnOK(); }, LBN_DBLCLK);
}

void CDomainChooseDlg::DoDataExchange(CDataExchange* dx) {
  CXFDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_NAMES, names_);
  DDX_Control(dx, IDOK, ok_);
  DDX_Control(dx, IDCANCEL, cancel_);
  DDX_Control(dx, IDC_NEW_GROUP, newGroup_);
}

BOOL CDomainChooseDlg::OnInitDialog() {
  CXFDialog::OnInitDialog();
  SetWindowText(mode_ == 2 ? "选择分组" : "选择板块");
  if (mode_ != 2) newGroup_.ShowWindow(SW_HIDE);
  CDomainContainer& domains = Domains(mode_);
  for (int i = 0; i < domains.GetSize(); ++i) {
    const int at = names_.AddString(wp::FromCodePage(domains.ElementAt(i).GetName().c_str()).c_str());
    names_.SetItemData(at, 0);
  }
  return TRUE;
}

void CDomainChooseDlg::OnOK() {
  const int row = names_.GetCurSel();
  // Emptied first, so OK without a selected row yields an empty name, which RunDomainChooser turns
  // into FALSE.
  chosen_.Empty();
  if (row >= 0) names_.GetText(row, chosen_);
  CXFDialog::OnOK();
}

void CDomainChooseDlg::OnCancel() {
  chosen_.Empty();
  CXFDialog::OnCancel();
}

void CDomainChooseDlg::OnNewGroup() {
  ListDialogString(IDS_NEW_GROUP_NAME);  // the string dialog reads it from the tables
  CStringDialog ask(this, IDS_NEW_GROUP_NAME, IDS_NEW_GROUP_NAME, nullptr);
  if (ask.DoModal() != IDOK) return;
  CString name;
  ask.GetStringWant(name);
  // Stays in force when the name entered is empty. A negative result from AddDomain is shown as an
  // existing group.
  UINT status = IDS_GROUP_ADD_FAILED;
  if (!name.IsEmpty()) {
    // The button is hidden outside mode 2, so this is the container the list was filled from.
    CDomainContainer& groups = Domains(2);
    if (groups.AddDomain(wp::ToCodePage(name.GetString()).c_str()) < 0) {
      status = IDS_GROUP_EXISTS;
    } else {
      const int at = names_.AddString(name);
      names_.SetItemData(at, 0);
      // Selects the new group, so that OK right after adding picks it.
      names_.SetCurSel(at);
      status = IDS_GROUP_ADDED;
      // Written to the file at once: a later Cancel drops the choice but keeps the new group.
      groups.Store(AfxGetProfile().GetStkPlateFile());
    }
  }
  SetDlgItemText(IDC_STATUS, ListDialogString(status));
}

BOOL RunDomainChooser(CWnd* parent, int mode, std::string& name) {
  CDomainChooseDlg dlg(parent);
  dlg.SetMode(mode);
  if (dlg.DoModal() != IDOK) return FALSE;
  // After Cancel the caller's string is untouched; after OK without a selection it becomes empty.
  name = dlg.GetSelectedName().GetString();
  return name.empty() ? FALSE : TRUE;
}

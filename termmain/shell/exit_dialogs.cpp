/*
 * Builds the templates of three shell dialogs in code and carries out what their buttons do. Each
 * constructor calls RegisterExitDialogs, so the templates are in place before a dialog window is
 * made. Results leave in different ways: the exit dialog's through its DoModal result, a deletion
 * through the plate container and a broadcast, a new plate's name through the profile.
 */
#include "exit_dialogs.h"

#include "domain.h"
#include "message_box.h"
#include "profile.h"
#include "text_codec.h"
#include "window_broadcast.h"

namespace {

constexpr UINT kProgramIcon = 128;

}  // namespace

void RegisterExitDialogs() {
  // The lambda initialises a function-local static, so the three registrations run on the first
  // call and later calls do nothing.
  static bool done = [] {
    DialogTemplate exit;
    exit.caption = "Korvane";
    exit.cx = 200;
    exit.cy = 70;
    exit.items = {
        DialogItem("Static", "", CExitConfirmDlg::IDC_ICON, 12, 12, 20, 20, SS_ICON),
        DialogItem("Static", "您真的要退出Korvane吗？", -1, 44, 18, 140, 10),
        DialogItem("Button", "退出(&Y)", IDOK, 14, 46, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP),
        DialogItem("Button", "取消(&N)", IDCANCEL, 74, 46, 50, 14, WS_TABSTOP),
        DialogItem("Button", "重启软件(&R)", CExitConfirmDlg::IDC_RESTART, 134, 46, 56, 14, WS_TABSTOP),
    };
    wp::ui::RegisterDialog(nullptr, CExitConfirmDlg::IDD, exit);

    DialogTemplate del;
    del.caption = "删除分组";
    del.cx = 180;
    del.cy = 150;
    del.items = {
        DialogItem("Static", "所有分组列表：", -1, 8, 6, 100, 10),
        DialogItem("ListBox", "", CDeleteGroupDlg::IDC_LIST, 8, 18, 164, 100,
                   LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP),
        DialogItem("Button", "删除当前组(&D)", CDeleteGroupDlg::IDC_DELETE, 8, 126, 70, 14, WS_TABSTOP),
        DialogItem("Button", " 确定(&O)", IDOK, 112, 126, 60, 14, BS_DEFPUSHBUTTON | WS_TABSTOP),
    };
    wp::ui::RegisterDialog(nullptr, CDeleteGroupDlg::IDD, del);

    DialogTemplate name;
    name.caption = "输入保存的名字";
    name.cx = 180;
    name.cy = 60;
    name.items = {
        DialogItem("Static", "输入名称：", -1, 8, 12, 44, 10),
        DialogItem("Edit", "", CSaveBoardNameDlg::IDC_NAME, 54, 10, 118, 13, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP),
        DialogItem("Button", "确定(&O)", IDOK, 62, 38, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP),
        DialogItem("Button", "关闭(&C)", IDCANCEL, 122, 38, 50, 14, WS_TABSTOP),
    };
    wp::ui::RegisterDialog(nullptr, CSaveBoardNameDlg::IDD, name);
    return true;
  }();
  (void)done;
}

CExitConfirmDlg::CExitConfirmDlg(CWnd* parent) : CDialog(IDD, parent) { RegisterExitDialogs(); }

BOOL CExitConfirmDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (CStatic* icon = static_cast<CStatic*>(GetDlgItem(IDC_ICON))) icon->SetIcon(::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(kProgramIcon)));
  return TRUE;
}

// The restart button ends the dialog with its own id as the result, which the frame's ConfirmExit
// tells apart from IDOK. Other commands, OK and Cancel among them, go to the base class.
BOOL CExitConfirmDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_RESTART) {
    UpdateData(TRUE);
    EndDialog(IDC_RESTART);
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

CDeleteGroupDlg::CDeleteGroupDlg(CWnd* parent, HWND notify) : CDialog(IDD, parent), notify_(notify) {
  RegisterExitDialogs();
}

BOOL CDeleteGroupDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The list object needs its window before Fill can add rows to it.
  list_.SubclassDlgItem(IDC_LIST, this);
  Fill();
  return TRUE;
}

void CDeleteGroupDlg::Fill() {
  CSPStringArray names;
  AfxGetPlateStockContainer().GetDomains(names);
  list_.ResetContent();
  for (int i = 0; i < names.GetSize(); ++i) list_.AddString(wp::FromCodePage(names.ElementAt(i).c_str()).c_str());
}

BOOL CDeleteGroupDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) != IDC_DELETE) return CDialog::OnCommand(wParam, lParam);
  const int row = list_.GetCurSel();
  // With no row chosen GetCurSel gives a negative value; the click is swallowed and nothing is
  // deleted.
  if (list_.GetCount() == 0 || row < 0) return TRUE;
  CString name;
  list_.GetText(row, name);
  CDomainContainer& plates = AfxGetPlateStockContainer();
  plates.RemoveDomain(wp::ToCodePage(name.GetString()).c_str());
  // Removed and stored before the broadcast, so a window that reads the plates again on hearing it
  // no longer finds this one.
  plates.Store(AfxGetProfile().GetStkPlateFile());
  list_.ResetContent();
  if (notify_) BroadcastBoardStockChanged(notify_, name.GetString());
  Fill();
  return TRUE;
}

CSaveBoardNameDlg::CSaveBoardNameDlg(CWnd* parent) : CDialog(IDD, parent) { RegisterExitDialogs(); }

void CSaveBoardNameDlg::DoDataExchange(CDataExchange* dx) { DDX_Text(dx, IDC_NAME, m_strName); }

void CSaveBoardNameDlg::OnOK() {
  UpdateData(TRUE);
  if (m_strName.IsEmpty()) {
    AfxMessageBox("请输入将要保存为板块的名字!");
    return;
  }
  // The container and the profile take names in the code page, so the duplicate test has to use
  // the converted form.
  const std::string name = wp::ToCodePage(m_strName.GetString());
  if (AfxGetPlateStockContainer().IfExistName(name.c_str())) {
    AfxMessageBox("保存的板块名字有重复,请重新输入一个新的名字!");
    return;
  }
  // No plate is made here: the name is left in the profile, where the frame's plate-name asker
  // reads it after IDOK.
  AfxGetProfile().SetPlateName(name.c_str());
  EndDialog(IDOK);
}

/*
 * Runs the dialogs for changing a password and for replacing a temporary one, with one shared
 * check of the new password. The change dialog sends its request, disables its inputs and waits
 * for a network notice; the reset dialog starts a worker thread instead. Both finish through
 * WM_PASSWORD_RESULT, which either ends the dialog or enables the inputs again. In the change
 * dialog the notify sink is registered from the first accepted request until the result, a cancel
 * or the destructor.
 */
#include "password_dlgs.h"

#include "message_box.h"
#include "net_errors.h"
#include "terminal_globals.h"
#include "user_account.h"
#include "win_thread.h"

namespace {

constexpr DWORD kEdit = ES_AUTOHSCROLL | ES_PASSWORD | WS_BORDER | WS_TABSTOP;

// Lengths count the bytes the password is kept in, as the original's
// narrow strings did.
size_t PasswordBytes(const CString& text) { return TypedToAccountBytes(text.GetString()).size(); }

// Ids with no control in the dialog are skipped.
void EnableItems(CWnd& dialog, std::initializer_list<UINT> ids, BOOL enable) {
  for (UINT id : ids) {
    if (CWnd* w = dialog.GetDlgItem(int(id))) w->EnableWindow(enable);
  }
}

}  // namespace

void RegisterPasswordDialogs() {
  // Runs once per process; both dialog constructors call it, so the templates exist before DoModal
  // looks for them.
  static bool done = [] {
    DialogTemplate change;
    change.caption = "修改密码";
    change.cx = 237;
    change.cy = 95;
    change.items = {
        DialogItem("Static", "请输入原密码：", -1, 14, 16, 62, 10),
        DialogItem("Edit", "", CChangePasswordDlg::IDC_OLD, 80, 14, 140, 13, kEdit),
        DialogItem("Static", "请输入新密码：", -1, 14, 36, 62, 10),
        DialogItem("Edit", "", CChangePasswordDlg::IDC_NEW, 80, 34, 140, 13, kEdit),
        DialogItem("Static", "请再输一遍：", -1, 14, 56, 62, 10),
        DialogItem("Edit", "", CChangePasswordDlg::IDC_REPEAT, 80, 54, 140, 13, kEdit),
        DialogItem("Button", "确定(&O)", IDOK, 110, 74, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP),
        DialogItem("Button", "取消(&C)", IDCANCEL, 170, 74, 50, 14, WS_TABSTOP),
    };
    wp::ui::RegisterDialog(nullptr, CChangePasswordDlg::IDD, change);

    DialogTemplate reset;
    reset.caption = "重新设置密码";
    reset.cx = 260;
    reset.cy = 121;
    reset.items = {
        DialogItem("Static", "    您刚才使用的是临时密码！", -1, 10, 8, 240, 10),
        DialogItem("Static", "    为了防止密码泄露导致您的利益受损，请重新设置一个密码。并请您保存这个密码。", -1, 10,
                   22, 240, 20),
        DialogItem("Static", "请输入密码：", -1, 20, 52, 60, 10),
        DialogItem("Edit", "", CResetPasswordDlg::IDC_NEW, 84, 50, 150, 13, kEdit),
        DialogItem("Static", "请输入一遍：", -1, 20, 72, 60, 10),
        DialogItem("Edit", "", CResetPasswordDlg::IDC_REPEAT, 84, 70, 150, 13, kEdit),
        DialogItem("Button", "确定(&O)", IDOK, 130, 98, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP),
        DialogItem("Button", "取消(&C)", IDCANCEL, 190, 98, 50, 14, WS_TABSTOP),
    };
    wp::ui::RegisterDialog(nullptr, CResetPasswordDlg::IDD, reset);
    return true;
  }();
  (void)done;
}

// Compares the two entries first, so a mismatch is reported before any length problem and points
// to the second field. Two empty entries match and then fail as too short. The limits are
// inclusive and count bytes: 6 and 50 pass, 5 and 51 do not. The messages are literals, so the
// returned pointer stays valid.
PasswordCheck CheckNewPassword(const CString& first, const CString& second, UINT firstId, UINT secondId) {
  if (first != second) return {"两次输入的密码不匹配，请核对后重新输入！", secondId};
  const size_t n = PasswordBytes(first);
  if (n < 6) return {"密码过短，密码至少需要6个字符", firstId};
  if (n > 50) return {"密码过长，密码最多可以包含50个个字符", firstId};
  return {};
}

// ---- change -----------------------------------------------------------------

CChangePasswordDlg::CChangePasswordDlg(CWnd* parent) : CDialog(IDD, parent) { RegisterPasswordDialogs(); }

CChangePasswordDlg::~CChangePasswordDlg() { RemoveSink(); }

// Call before DoModal: OnNetNotify stores the new password under this login type and name.
void CChangePasswordDlg::SetAccount(int loginType, const std::string& userName) {
  loginType_ = loginType;
  userName_ = userName;
}

BOOL CChangePasswordDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  GotoDlgCtrl(GetDlgItem(IDC_OLD));
  // FALSE tells the dialog manager to keep the focus set here instead of moving it to the first
  // control.
  return FALSE;
}

void CChangePasswordDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, IDC_OLD, m_strOld);
  DDX_Text(dx, IDC_NEW, m_strNew);
  DDX_Text(dx, IDC_REPEAT, m_strRepeat);
}

void CChangePasswordDlg::EnableInputs(BOOL enable) { EnableItems(*this, {IDC_OLD, IDC_NEW, IDC_REPEAT, IDOK}, enable); }

void CChangePasswordDlg::RemoveSink() {
  // The flag makes repeated calls harmless, which matters because the result handler, OnCancel and
  // the destructor all come through here.
  if (sinkRegistered_ && GetNetRequest()) GetNetRequest()->RemoveNotifySink(this);
  sinkRegistered_ = false;
}

// Success here means only that the request was accepted. The dialog stays open, and OnNetNotify
// brings the answer later.
void CChangePasswordDlg::OnOK() {
  if (!UpdateData(TRUE)) {
    AfxMessageBox("未知错误！     ");
    return;
  }
  // The old password is only checked for being empty; the length limits apply to the new one.
  if (m_strOld.IsEmpty()) {
    AfxMessageBox("请输入原始密码！     ");
    return;
  }
  PasswordCheck check = CheckNewPassword(m_strNew, m_strRepeat, IDC_NEW, IDC_REPEAT);
  if (check.message) {
    AfxMessageBox(check.message);
    GotoDlgCtrl(GetDlgItem(int(check.focus)));
    return;
  }
  INetAsyncRequest* request = GetNetRequest();
  if (!request) {
    AfxMessageBox("初始化错误！     ");
    return;
  }
  const std::string oldBytes = TypedToAccountBytes(m_strOld.GetString());
  const std::string newBytes = TypedToAccountBytes(m_strNew.GetString());
  // A refused request leaves the inputs enabled, so the user can correct them and press OK again.
  if (!request->ChangePassword(oldBytes.c_str(), newBytes.c_str())) {
    AfxMessageBox(request->GetLastErrorText());
    return;
  }
  // After a failed change the sink is still registered, so a second try must not add it again.
  if (!sinkRegistered_) {
    request->AddNotifySink(this);
    sinkRegistered_ = true;
  }
  // Cancel is not in the list, so the user can leave while the answer is pending.
  EnableInputs(FALSE);
}

void CChangePasswordDlg::OnNetNotify(int notifyKind, int serviceId, const char* text, int code, int) {
  if (!m_hWnd || !IsWindow() || serviceId != SERVICEID_PASSWORD) return;
  if (code == 0) {
    // Code 0 alone does not mean success; a notice of another kind with code 0 is ignored and the
    // wait goes on.
    if (notifyKind != NETNOTIFY_MESSAGE) return;
    AfxMessageBox("密码修改成功，请使用新密码重新登录！");
    CUserAccount& account = GetUserAccountStore().GetAccount();
    // m_strNew still holds what OnOK read, as the inputs have been disabled since. The account's
    // save-password setting is passed back unchanged.
    const std::string newBytes = TypedToAccountBytes(m_strNew.GetString());
    account.Set(loginType_, userName_.c_str(), newBytes.data(), int(newBytes.size()), account.GetSavePassword());
    // Posted rather than handled here, so the sink is removed after this notice call has returned
    // and not from inside it.
    PostMessage(WM_PASSWORD_RESULT, 1, 0);
    return;
  }
  // A failed change arrives as a state notice with its code.
  AfxMessageBox(text && *text ? text : GetNetErrorText(unsigned(code)).c_str());
  EnableInputs(TRUE);
}

LRESULT CChangePasswordDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PASSWORD_RESULT) {
    RemoveSink();
    if (wParam == 1) EndDialog(IDOK);
    else EnableInputs(TRUE);
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void CChangePasswordDlg::OnCancel() {
  RemoveSink();
  EndDialog(IDCANCEL);
}

int RunChangePasswordDialog(int loginType, const std::string& userName) {
  CChangePasswordDlg dlg(nullptr);
  dlg.SetAccount(loginType, userName);
  dlg.DoModal();
  return 0;
}

// ---- reset ------------------------------------------------------------------

int ResetPasswordRequest() { return 1; }

CResetPasswordDlg::CResetPasswordDlg(CWnd* parent) : CDialog(IDD, parent) { RegisterPasswordDialogs(); }

void CResetPasswordDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, IDC_NEW, m_strNew);
  DDX_Text(dx, IDC_REPEAT, m_strRepeat);
}

// Unlike the change dialog, Cancel is disabled too while the worker runs.
void CResetPasswordDlg::EnableInputs(BOOL enable) { EnableItems(*this, {IDC_NEW, IDC_REPEAT, IDOK, IDCANCEL}, enable); }

void CResetPasswordDlg::OnOK() {
  if (!UpdateData(TRUE)) {
    AfxMessageBox("输入的密码错误！     ");
    return;
  }
  PasswordCheck check = CheckNewPassword(m_strNew, m_strRepeat, IDC_NEW, IDC_REPEAT);
  if (check.message) {
    AfxMessageBox(check.message);
    GotoDlgCtrl(GetDlgItem(int(check.focus)));
    return;
  }
  // The worker only reports, by posting to the dialog's window.
  const HWND dialog = m_hWnd;
  // Created suspended so that the inputs are disabled before the worker can run. It receives the
  // window handle, not the dialog object, and so touches none of its members.
  CWinThread* worker = AfxBeginThread(
      [](void* param) -> UINT {
        const HWND target = HWND(reinterpret_cast<uintptr_t>(param));
        ::PostMessage(target, WM_PASSWORD_RESULT, ResetPasswordRequest() ? 1 : 2, 0);
        return 0;
      },
      reinterpret_cast<void*>(uintptr_t(dialog)), 0, 0, CREATE_SUSPENDED);
  // With no worker no result would ever arrive, so the inputs are left enabled for another try.
  if (!worker) return;
  EnableInputs(FALSE);
  worker->ResumeThread();
}

LRESULT CResetPasswordDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PASSWORD_RESULT) {
    // The worker posts 1 for success and 2 for failure; anything but 1 lets the user try again.
    if (wParam == 1) EndDialog(IDOK);
    else EnableInputs(TRUE);
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

/*
 * Shows a skinned sign-on window, logs the user in through the shared network request and then
 * runs the start-up loading. OnOK checks the input, fills the shared account and the server list,
 * and calls SignOn, which reads both, so that order matters. SignOn waits inside the login call
 * while the dialog's messages are still served, so a cancel can arrive in the middle. Its success
 * or a failed loading is posted as WM_SIGNON_RESULT, and WindowProc ends the dialog there; a
 * failed login leaves the dialog open for another try. Working offline skips the login and ends
 * the dialog directly.
 */
#include "sign_on_dlg.h"

#include <cctype>
#include <climits>
#include <cstdlib>

#include "host_object.h"
#include "message_box.h"
#include "password_dlgs.h"
#include "paths.h"
#include "profile.h"
#include "proxy_dlg.h"
#include "server_config.h"
#include "terminal_globals.h"
#include "text_codec.h"
#include "updater_launch.h"
#include "user_account.h"
#include "web_page_dlg.h"
#include "web_query.h"

namespace {

using quill::settings::GetServerConfig;

constexpr UINT kProgramIcon = 128;
constexpr COLORREF kClickableText = RGB(70, 48, 0);

// Windows assigns the number at run time, the same for every program that registers this string.
// It is therefore no constant, and WindowProc compares it with an if instead of a case label.
UINT SignServerNotify() {
  static const UINT m = RegisterWindowMessage("Sign Server Notify");
  return m;
}
UINT SignServerMessage() {
  static const UINT m = RegisterWindowMessage("Sign Server Message");
  return m;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  // For a text of blanks alone both searches give npos; the test on a keeps substr from being
  // called with it, which would throw.
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

}  // namespace

SignOnIdentity ClassifyUserText(const std::string& text) {
  SignOnIdentity id;
  // Ten characters at most also keep strtoll below within its range. A text of eleven digits is
  // therefore taken as a name.
  if (text.empty() || text.size() > 10) return id;
  for (char c : text) {
    if (c < '0' || c > '9') return id;
  }
  id.loginType = CUserAccount::kUserId;
  // Read as the control's signed integer: beyond its range it reads 0.
  long long v = std::strtoll(text.c_str(), nullptr, 10);
  // 2147483647 is kept, 2147483648 becomes 0, and OnOK refuses an id of 0.
  id.userId = v > INT_MAX ? 0 : v;
  return id;
}

void RegisterSignOnDialog() {
  static bool done = [] {
    constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
    constexpr DWORD kRadio = BS_AUTORADIOBUTTON;
    DialogTemplate t;
    t.caption = "";
    t.cx = 422;
    t.cy = 204;
    t.style = WS_POPUP | WS_SYSMENU;
    using D = DialogItem;
    t.items = {
        D("Static", "用户名或ID：", CSignOnDlg::IDC_USER_LABEL, 70, 60, 60, 10),
        D("Edit", "", CSignOnDlg::IDC_USER, 132, 58, 120, 13, kEdit | ES_NUMBER),
        D("Static", "密  码：", CSignOnDlg::IDC_PASSWORD_LABEL, 70, 80, 60, 10),
        D("Edit", "", CSignOnDlg::IDC_PASSWORD, 132, 78, 120, 13, kEdit | ES_PASSWORD),
        D("Button", "保存密码", CSignOnDlg::IDC_SAVE_PASSWORD, 258, 79, 50, 12, BS_AUTOCHECKBOX | WS_TABSTOP),
        D("Button", "自动登陆", CSignOnDlg::IDC_AUTO_LOGIN, 310, 79, 50, 12, BS_AUTOCHECKBOX | WS_DISABLED, 0, false),
        D("Static", "网络运营商：", CSignOnDlg::IDC_ISP_LABEL, 70, 100, 60, 10),
        D("Button", "联通", CSignOnDlg::IDC_UNICOM, 132, 99, 36, 12, kRadio | WS_GROUP | WS_TABSTOP),
        D("Button", "电信", CSignOnDlg::IDC_TELECOM, 172, 99, 36, 12, kRadio),
        D("Button", "其它", CSignOnDlg::IDC_OTHER, 212, 99, 36, 12, kRadio),
        D("Static", "通迅设置", CSignOnDlg::IDC_COMM_TEXT, 258, 100, 38, 10, SS_NOTIFY | WS_GROUP),
        D("Static", "软件升级", CSignOnDlg::IDC_UPDATE_TEXT, 300, 100, 38, 10, SS_NOTIFY),
        D("Static", "忘记密码", CSignOnDlg::IDC_FORGOT_TEXT, 342, 100, 38, 10, SS_NOTIFY),
        D("Button", "通讯设置", CSignOnDlg::IDC_COMM_BUTTON, 258, 140, 50, 14, WS_TABSTOP, 0, false),
        D("Button", "软件升级", CSignOnDlg::IDC_UPDATE_BUTTON, 312, 140, 50, 14, WS_TABSTOP, 0, false),
        D("Button", "忘记密码???", CSignOnDlg::IDC_FORGOT_LINK, 258, 156, 60, 10, 0, 0, false),
        D("Button", "登陆", IDOK, 132, 122, 51, 16, BS_DEFPUSHBUTTON | WS_TABSTOP),
        D("Button", "取消", IDCANCEL, 192, 122, 51, 16, WS_TABSTOP),
        D("Button", "脱机使用", CSignOnDlg::IDC_OFFLINE, 252, 122, 50, 16, WS_TABSTOP, 0, false),
        D("Button", "三秒注册  终身免费使用", CSignOnDlg::IDC_SIGN_UP, 132, 146, 120, 12, 0, 0, false),
        D("Static", "", CSignOnDlg::IDC_STATUS, 70, 164, 282, 10, 0, 0, false),
        D("msctls_progress32", "", CSignOnDlg::IDC_PROGRESS, 70, 176, 282, 8, 0, 0, false),
        D("Static", "客服热线：400-800-0000", CSignOnDlg::IDC_HOTLINE, 70, 190, 282, 10),
        D("Static", "", CSignOnDlg::IDC_UNUSED, 0, 0, 10, 10, 0, 0, false),
        D("Button", "取消", CSignOnDlg::IDC_CLOSE, 404, 2, 15, 13, 0),
    };
    wp::ui::RegisterDialog(nullptr, CSignOnDlg::IDD, t);
    return true;
  }();
  (void)done;
}

namespace {
// Set in OnInitDialog and cleared by the destructor, so it holds until the dialog object goes, not
// just until the window closes.
CSignOnDlg* g_showing = nullptr;
}  // namespace

CSignOnDlg::CSignOnDlg(CWnd* parent) : CDialog(IDD, parent) { RegisterSignOnDialog(); }

CSignOnDlg* CSignOnDlg::Showing() { return g_showing; }

CSignOnDlg::~CSignOnDlg() {
  if (g_showing == this) g_showing = nullptr;
  // Covers endings that never reach WM_SIGNON_RESULT, such as a cancel: the request must not keep
  // a pointer to a destroyed dialog.
  if (sinkRegistered_ && GetNetRequest()) GetNetRequest()->RemoveNotifySink(this);
}

void CSignOnDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, IDC_USER, user_);
  DDX_Control(dx, IDC_PASSWORD, password_);
  DDX_Control(dx, IDC_SAVE_PASSWORD, savePassword_);
  DDX_Control(dx, IDC_AUTO_LOGIN, autoLogin_);
  DDX_Control(dx, IDC_STATUS, status_);
  DDX_Control(dx, IDC_PROGRESS, progress_);
  DDX_Control(dx, IDC_OFFLINE, offline_);
  DDX_Control(dx, IDC_SIGN_UP, signUp_);
  DDX_Control(dx, IDC_FORGOT_LINK, forgot_);
  DDX_Control(dx, IDC_COMM_BUTTON, comm_);
  DDX_Control(dx, IDC_UPDATE_BUTTON, update_);
  const UINT labels[5] = {IDC_USER_LABEL, IDC_PASSWORD_LABEL, IDC_ISP_LABEL, IDC_HOTLINE, IDC_UNUSED};
  for (int i = 0; i < 5; ++i) DDX_Control(dx, int(labels[i]), labels_[i]);
  const UINT isp[3] = {IDC_UNICOM, IDC_TELECOM, IDC_OTHER};
  for (int i = 0; i < 3; ++i) DDX_Control(dx, int(isp[i]), isp_[i]);
  DDX_Control(dx, IDOK, ok_);
  DDX_Control(dx, IDCANCEL, cancel_);
  DDX_Control(dx, IDC_CLOSE, close_);
  DDX_Text(dx, IDC_USER, m_strUser);
  DDV_MaxChars(dx, m_strUser, 128);
  // While the stored password is in use this receives the mask, not the password; OnOK looks at
  // the edit's modify flag before it uses the text.
  DDX_Text(dx, IDC_PASSWORD, m_strPassword);
  DDV_MaxChars(dx, m_strPassword, 128);
  DDX_Check(dx, IDC_SAVE_PASSWORD, m_nSavePassword);
}

CString CSignOnDlg::StatusText() const {
  CString text;
  status_.GetWindowText(text);
  return text;
}

void CSignOnDlg::SetStatus(const char* text, COLORREF colour) {
  status_.SetTextColor(colour);
  status_.SetText(text);
  status_.ShowWindow(SW_SHOW);
}

BOOL CSignOnDlg::OnInitDialog() {
  const CUserAccount& account = GetUserAccountStore().GetAccount();
  // Set before the base call, because the data exchange in there copies m_strUser into the edit
  // field.
  m_strUser = wp::FromCodePage(account.GetUserName());
  CDialog::OnInitDialog();
  g_showing = this;
  if (loadArg_) offline_.EnableWindow(FALSE);
  signUp_.ShowWindow(SW_SHOWNA);
  // The template limits the field to digits, but a user name may contain other characters.
  user_.ModifyStyle(ES_NUMBER, 0);

  const std::string viewSet = std::string(AfxGetProfile().GetWorkDirectory().c_str()) + "ViewSet/";
  background_.LoadJpg((viewSet + "MRDL_Login.jpg").c_str());
  ScaleToSkin();
  buttons_.Load((viewSet + "MRDL_okcancelclose.bmp").c_str());
  // One bitmap holds the pictures of three buttons: OK in columns 0 to 77, Cancel in 78 to 155,
  // close in 156 to 179. Each has four, one above the other; those of close are passed from the
  // bottom up.
  ok_.SetImages(&buttons_, CRect(0, 0, 77, 25), CRect(0, 26, 77, 52), CRect(0, 53, 77, 79), CRect(0, 80, 77, 106));
  cancel_.SetImages(&buttons_, CRect(78, 0, 155, 25), CRect(78, 26, 155, 52), CRect(78, 53, 155, 79),
                    CRect(78, 80, 155, 106));
  close_.SetImages(&buttons_, CRect(156, 87, 179, 107), CRect(156, 62, 179, 82), CRect(156, 35, 179, 55),
                   CRect(156, 8, 179, 28));
  signUp_.SetColorNormal(RGB(255, 0, 0));
  signUp_.SetColorSelect(RGB(0, 0, 192));
  forgot_.SetColorNormal(RGB(204, 204, 204));
  forgot_.SetColorSelect(RGB(230, 230, 230));
  hollow_.CreateStockObject(HOLLOW_BRUSH);

  // The same scale as the range given to the load callback and the positions sent with
  // WM_LOGIN_PROGRESS.
  progress_.SetRange32(0, 10000);
  progress_.SetPos(0);
  SetWindowText(CUserAccountStore::GetSignOnCaption());
  // Must come before ShowIspChoice, which reads the provider from the loaded settings.
  GetServerConfig().Load();
  ShowIspChoice();
  // A stored password is used unless the user types another: the field
  // shows a mask that is not the password.
  if (!m_strUser.IsEmpty() && account.GetPasswordSize() >= 1) {
    savePassword_.SetCheck(BST_CHECKED);
    password_.SetWindowText(kStoredPasswordMask);
    // OnOK relies on this flag: clear means the stored password is used, set means the user typed
    // another.
    password_.SetModify(FALSE);
  }
  HICON icon = ::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(kProgramIcon));
  SendMessage(WM_SETICON, 1, LPARAM(icon));
  SendMessage(WM_SETICON, 0, LPARAM(icon));
  return TRUE;
}

// Brings the controls to a fixed 1.5 pixels per dialog unit, whatever the system font. If 1000
// units measure 2000 pixels the factor is 0.75, and a control from 101 to 201 moves to 76 to 151.
void CSignOnDlg::ScaleToSkin() {
  CRect units(0, 0, 1000, 1000);
  MapDialogRect(&units);
  if (units.Width() <= 0 || units.Height() <= 0) return;
  const double fx = 1500.0 / units.Width(), fy = 1500.0 / units.Height();
  if (fx == 1.0 && fy == 1.0) return;
  LOGFONT lf{};
  if (CFont* font = GetFont()) font->GetLogFont(&lf);
  lf.lfHeight = LONG(lf.lfHeight * fy);
  // The font is a member because the controls use its handle without owning it; it has to live as
  // long as they do.
  scaledFont_.CreateFontIndirect(&lf);
  SetFont(&scaledFont_);
  for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    CRect r;
    child->GetWindowRect(&r);
    ScreenToClient(&r);
    auto scale = [](LONG v, double f) { return LONG(v * f + 0.5); };
    // Edges are scaled and the size is taken from their difference, so controls that touched
    // before still touch after rounding.
    child->MoveWindow(scale(r.left, fx), scale(r.top, fy), scale(r.right, fx) - scale(r.left, fx),
                      scale(r.bottom, fy) - scale(r.top, fy), FALSE);
    child->SetFont(&scaledFont_, FALSE);
  }
}

void CSignOnDlg::ShowIspChoice() { ShowIspRadio(*this, GetServerConfig().m_isp); }

// Called before OnOK checks the input, so the provider choice is saved even when the sign-on is
// then refused.
void CSignOnDlg::StoreIspChoice() {
  auto& config = GetServerConfig();
  config.m_isp = ReadIspRadio(*this, config.m_isp);
  config.Save();
}

void CSignOnDlg::RefreshServerList() {
  auto& config = GetServerConfig();
  BuildSignServerList(config.m_isp, config.m_serverAlias, LoadSignCentreHosts(config.GetAppFolder() + "Servers.ini"),
                      servers_);
}

void CSignOnDlg::EnableSignOn(BOOL enable) {
  ok_.EnableWindow(enable);
  // Disabling always reaches the offline button; enabling does so only without a load argument,
  // which keeps it off as OnInitDialog set it.
  if (!enable || !loadArg_) offline_.EnableWindow(enable);
}

void CSignOnDlg::OnOK() {
  // SignOn serves messages while it waits, so a WM_SIGNON_SHOWN still in the queue could start the
  // callback in the middle of the login. With shown_ empty it does nothing.
  shown_ = nullptr;
  UpdateData(TRUE);
  StoreIspChoice();
  auto& config = GetServerConfig();
  if (config.m_port <= 0) {
    AfxMessageBox("配置文件损坏，无法连接服务器！     ");
    return;
  }
  const std::string trimmed = Trim(m_strUser.GetString());
  if (trimmed.empty()) {
    AfxMessageBox("用户名错误");
    return;
  }
  SignOnIdentity identity = ClassifyUserText(trimmed);
  if (identity.loginType == CUserAccount::kUserId && identity.userId == 0) {
    AfxMessageBox("用户ID错误");
    return;
  }
  // The mask of a stored password counts as text, so this stops only a field that is really empty.
  if (m_strPassword.IsEmpty()) {
    ::MessageBox(m_hWnd, "密码不能为空     ", "提示", MB_OK | MB_ICONINFORMATION);
    password_.SetFocus();
    return;
  }
  EnableSignOn(FALSE);
  progress_.ShowWindow(SW_SHOW);

  CUserAccount& account = GetUserAccountStore().GetAccount();
  std::string password;
  if (password_.GetModify()) {
    password = wp::TruncateBytes(TypedToAccountBytes(m_strPassword.GetString()), 128);
  } else if (account.GetPasswordSize() > 0) {
    // Copied into a local first, because Set below overwrites the account these bytes come from.
    password.assign(reinterpret_cast<const char*>(account.GetPasswordData()),
                    size_t(std::min(account.GetPasswordSize(), 128)));
  }
  account.Set(identity.loginType, TypedToAccountBytes(m_strUser.GetString()).c_str(), password.data(),
              int(password.size()), m_nSavePassword);
  SetStatus("正在连接服务器...", kBlue);
  // Built anew for each attempt, since the provider or the server settings may have changed since
  // the last one.
  RefreshServerList();
  SignOn();
}

// A missing callback counts as success; otherwise a result of zero means that the loading failed.
BOOL CSignOnDlg::RunLoadCallback() { return !load_ || load_(m_hWnd, 0, 10000) != 0; }

void CSignOnDlg::SignOn() {
  SetStatus("正在装载...", kBlue);
  auto& config = GetServerConfig();
  INetAsyncRequest* request = GetNetRequest();
  if (config.m_port <= 0 || !request) {
    AfxMessageBox("配置文件损坏，无法连接服务器！     ");
    EnableSignOn(TRUE);
    progress_.ShowWindow(SW_HIDE);
    return;
  }
  SetStatus("正在连接服务器...", kBlue);
  progress_.SetPos(1250);
  const CUserAccount& account = GetUserAccountStore().GetAccount();
  const std::string user = account.GetUserName();
  // A std::string must not be built from a null pointer, so an account without password data
  // supplies a literal instead.
  std::string password(reinterpret_cast<const char*>(account.GetPasswordData() ? account.GetPasswordData()
                                                                               : reinterpret_cast<const BYTE*>("")),
                       size_t(account.GetPasswordSize()));
  // A second try after a failed login finds the sink still registered and must not add it again.
  if (!sinkRegistered_) {
    request->AddNotifySink(this);
    sinkRegistered_ = true;
  }
  std::vector<std::string> hosts;
  for (const SignServerItem& s : servers_) hosts.push_back(s.host.substr(0, 255));
  std::vector<const char*> hostPtrs;
  // The pointers are taken only once hosts is complete: a push_back that grows the vector would
  // move the strings and leave earlier pointers dangling.
  for (const std::string& h : hosts) hostPtrs.push_back(h.c_str());
  const HWND frame = GetMainFrameWindow();
  const std::string isp = wp::ToCodePage(config.m_isp);
  // Copied while the window surely exists; the IsWindow tests after the two waits need a handle
  // that does not depend on the member.
  const HWND self = m_hWnd;
  int ok = request->Login(int(config.m_serverTypes.size()), config.m_serverTypes.data(), account.GetLoginType(),
                          user.c_str(), password.data(), int(password.size()), frame, config.m_port,
                          int(hostPtrs.size()), hostPtrs.data(), isp.c_str(), nullptr, nullptr);
  // The wait served the dialog's messages: a cancel may have ended it.
  if (!::IsWindow(self)) return;
  if (ok) {
    progress_.SetPos(6666);
    request->WaitStaticData(30000);
    if (!::IsWindow(self)) return;
    progress_.SetPos(10000);
    // Cleared before the callback, so the loading runs in the online state.
    AfxGetProfile().SetOffline(0);
    if (RunLoadCallback()) {
      AfxGetProfile().SetOffline(0);
      AfxGetProfile().SetSignedOn(1);
      // Posted rather than handled here, so the dialog ends from its message loop after this call
      // has unwound.
      PostMessage(WM_SIGNON_RESULT, 1, 0);
    } else {
      AfxGetProfile().SetOffline(1);
      PostMessage(WM_SIGNON_RESULT, 2, 0);
    }
    return;
  }
  const std::string text = request->GetLastErrorText() ? request->GetLastErrorText() : "";
  SetStatus(text.c_str(), kRed);
  EnableSignOn(TRUE);
  progress_.ShowWindow(SW_HIDE);
  // The kind of error is known only from its wording. Any other text just stays in red on the
  // status line, with the buttons enabled again.
  if (text.find("密码错误") != std::string::npos) {
    password_.SetWindowText("");
    password_.SetFocus();
    AfxMessageBox(text.c_str());
    SetStatus("", kBlue);
  } else if (text.find("临时密码") != std::string::npos) {
    int loginType = account.GetLoginType();
    std::string name = account.GetUserName();
    if (CHostServices* host = GetHost()) {
      // Zeroed, so the name is an empty string if the host writes nothing into it.
      char buffer[256] = {};
      host->GetLoginAccount(nullptr, &loginType, buffer);
      name = buffer;
    }
    RunChangePasswordDialog(loginType, name);
    password_.SetWindowText("");
    password_.SetFocus();
    SetStatus("", kBlue);
  }
}

void CSignOnDlg::OnNetNotify(int, int, const char* text, int, int) {
  // Notices come from the network request, so one may arrive without a window to show it or
  // without a text.
  if (!m_hWnd || !IsWindow() || !text) return;
  SetStatus(text, kBlue);
}

void CSignOnDlg::OnCancel() {
  // SignOn may be waiting further up the call stack; the wait is cancelled first so that it can
  // return and the dialog can finish.
  if (INetAsyncRequest* request = GetNetRequest()) request->CancelWait();
  EndDialog(IDCANCEL);
}

void CSignOnDlg::OnWorkOffline() {
  EnableSignOn(FALSE);
  UpdateData(TRUE);
  progress_.ShowWindow(SW_SHOW);
  status_.SetWindowText("正在装载...");
  status_.ShowWindow(SW_SHOW);
  // Set before the loading so that the callback runs in the offline state. The account store is
  // not saved on this path.
  AfxGetProfile().SetOffline(1);
  EndDialog(RunLoadCallback() ? IDOK : IDCANCEL);
}

void CSignOnDlg::OnSignUp() {
  // While a sign-up page exists a click shows it again. The forgotten-password page passes no
  // pointer to keep, so each click there creates a new one.
  if (signUpPage_) {
    signUpPage_->ShowWindow(SW_SHOW);
    return;
  }
  if (CWebPageDlg* page = CWebPageDlg::CreatePopup(this, 722, 404, &signUpPage_)) {
    page->Navigate(WebServiceBase() + "/krvfree/index.php?action=login" + CurrentWebQuery(), TRUE);
  }
}

void CSignOnDlg::OnForgotPassword() {
  if (CWebPageDlg* page = CWebPageDlg::CreatePopup(this, 749, 372, nullptr)) {
    page->Navigate(WebServiceBase() + "/soft_common/?action=sec_forgotpass&pcode=krv", TRUE);
  }
}

BOOL CSignOnDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDC_CLOSE:
      OnCancel();
      return TRUE;
    case IDC_OFFLINE:
      OnWorkOffline();
      return TRUE;
    case IDC_COMM_BUTTON:
    case IDC_COMM_TEXT: {
      CProxyDlg proxy(this);
      proxy.DoModal();
      // The settings dialog can change the provider, so the radio buttons are set again from the
      // configuration.
      ShowIspChoice();
      return TRUE;
    }
    case IDC_UPDATE_BUTTON:
    case IDC_UPDATE_TEXT:
      StartUpdater(FALSE, FALSE);
      return TRUE;
    case IDC_SIGN_UP:
      OnSignUp();
      return TRUE;
    case IDC_FORGOT_TEXT:
      OnForgotPassword();
      return TRUE;
    default:
      return CDialog::OnCommand(wParam, lParam);
  }
}

HBRUSH CSignOnDlg::OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
  const int id = control ? control->GetDlgCtrlID() : 0;
  if (id == int(IDC_COMM_TEXT) || id == int(IDC_UPDATE_TEXT)) {
    dc->SetTextColor(kClickableText);
    dc->SetBkMode(TRANSPARENT);
    // The hollow brush paints nothing, so the skin stays visible behind the text. Windows does not
    // free the returned brush; hollow_ keeps it.
    return HBRUSH(hollow_.GetSafeHandle());
  }
  return CDialog::OnCtlColor(dc, control, kind);
}

LRESULT CSignOnDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == SignServerMessage()) {
    // Releases a sender waiting in SendMessage before a message box can open; otherwise it would
    // hang until the user closes the box.
    if (InSendMessage()) ReplyMessage(0);
    char* text = reinterpret_cast<char*>(wParam);
    OpenLinkOrShowMessage(m_hWnd, text, "请注意");
    // The text belongs to this handler, so the sender must allocate it with new char[] and not
    // touch it afterwards.
    delete[] text;
    return 0;
  }
  if (message == SignServerNotify()) {
    if (InSendMessage()) ReplyMessage(0);
    return 0;
  }
  switch (message) {
    case WM_LOGIN_PROGRESS: {
      int low = 0, high = 0;
      progress_.GetRange(low, high);
      // A position outside the range is ignored, not clamped: 12000 leaves the bar where it was.
      if (high > low && int(wParam) >= low && int(wParam) <= high) progress_.SetPos(int(wParam));
      return 1;
    }
    case WM_SIGNON_RESULT:
      if (sinkRegistered_ && GetNetRequest()) GetNetRequest()->RemoveNotifySink(this);
      // Keeps the destructor from removing the sink a second time.
      sinkRegistered_ = false;
      if (wParam == 1) {
        // Saved only after both login and loading succeeded, so a rejected password never reaches
        // the store from here.
        GetUserAccountStore().Save();
        EndDialog(IDOK);
      } else {
        EndDialog(IDCANCEL);
      }
      return 0;
    case WM_SIGNON_RESETPASSWORD: {
      CResetPasswordDlg reset(this);
      if (reset.DoModal() == IDOK) {
        password_.SetWindowText("");
        password_.SetFocus();
      }
      return 0;
    }
    case WM_SIGNON_RUNUPDATER:
      StartUpdater(FALSE, FALSE);
      return 0;
    case WM_PAINT:
      if (shown_ && !shownPosted_) {
        // WM_PAINT comes again and again, but the message is posted once. Posting lets this first
        // paint finish before the callback runs.
        shownPosted_ = true;
        PostMessage(WM_SIGNON_SHOWN, 0, 0);
      }
      break;
    case WM_SIGNON_SHOWN:
      if (shown_) {
        // Moved out and cleared before the call, so the callback cannot run twice if it serves
        // messages itself.
        std::function<void()> shown = std::move(shown_);
        shown_ = nullptr;
        shown();
      }
      return 0;
    case WM_ERASEBKGND:
      if (CDC* dc = CDC::FromHandle(HDC(wParam)); dc && !background_.IsEmpty()) {
        background_.Draw(dc, CPoint(0, 0));
        // Nonzero tells Windows that the background is done. Without a loaded picture the default
        // erasing takes over.
        return 1;
      }
      break;
    case WM_NCHITTEST: {
      // The skinned window drags from every point outside its close area.
      CPoint p(short(LOWORD(lParam)), short(HIWORD(lParam)));
      // WM_NCHITTEST carries screen coordinates, unlike the client ones of WM_LBUTTONUP below. The
      // casts to short keep the negative values found on monitors left of or above the main one.
      ScreenToClient(&p);
      if (!closeArea_.PtInRect(p)) return HTCAPTION;
      break;
    }
    case WM_LBUTTONUP: {
      CPoint p(short(LOWORD(lParam)), short(HIWORD(lParam)));
      if (closeArea_.PtInRect(p)) {
        OnCancel();
        return 0;
      }
      break;
    }
    default:
      break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// The sign-on dialog: the user's name or numeric id and password, the
// network provider, and from here the communication settings, the updater,
// the sign-up and forgotten-password pages, or working offline. OK signs
// on to every configured quote service, waits for the static data and
// runs the start-up loading; the dialog ends with IDOK when the user is
// signed on (or chose to work offline) and the loading succeeded.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "check_box.h"
#include "commctrl.h"
#include "dialog.h"
#include "dib_section_lite.h"
#include "gui_button.h"
#include "gui_link_button.h"
#include "hover_button.h"
#include "net_notify_sink.h"
#include "sign_server_list.h"
#include "static_ex.h"
#include "transparent_check.h"

class CWebPageDlg;

// Private messages of the dialog (the same numbers mean other things to
// the main frame).
constexpr UINT WM_LOGIN_PROGRESS = WM_USER + 1001;        // wParam: position 0..10000
constexpr UINT WM_SIGNON_RESULT = WM_USER + 1002;         // wParam: 1 signed on, 2 loading failed
constexpr UINT WM_SIGNON_RESETPASSWORD = WM_USER + 1003;
constexpr UINT WM_SIGNON_RUNUPDATER = WM_USER + 1004;
constexpr UINT WM_SIGNON_SHOWN = WM_USER + 1005;  // the first paint is done

// How the dialog reads the text of its user field: a numeric user id
// (log-in type 0) when it has at most 10 characters, all digits; its value
// is 0 for "0", "0000" and numbers beyond the signed 32-bit range.
struct SignOnIdentity {
  int loginType = 1;
  long long userId = 0;
};
SignOnIdentity ClassifyUserText(const std::string& trimmed);

class CSignOnDlg : public CDialog, private INetNotifySink {
 public:
  static constexpr UINT IDD = 472;
  enum : UINT {
    IDC_USER = 1494,
    IDC_PASSWORD = 1495,
    IDC_SAVE_PASSWORD = 1522,
    IDC_AUTO_LOGIN = 1528,
    IDC_STATUS = 1271,
    IDC_PROGRESS = 1524,
    IDC_OFFLINE = 1530,
    IDC_SIGN_UP = 1525,
    IDC_FORGOT_LINK = 1529,
    IDC_COMM_BUTTON = 1526,
    IDC_UPDATE_BUTTON = 1527,
    IDC_USER_LABEL = 1521,
    IDC_PASSWORD_LABEL = 1523,
    IDC_ISP_LABEL = 1531,
    IDC_HOTLINE = 1534,
    IDC_UNUSED = 1533,
    IDC_UNICOM = 1491,
    IDC_TELECOM = 1519,
    IDC_OTHER = 1520,
    IDC_CLOSE = 1551,
    IDC_COMM_TEXT = 1553,
    IDC_UPDATE_TEXT = 1554,
    IDC_FORGOT_TEXT = 1557,
  };
  static constexpr COLORREF kBlue = RGB(0, 0, 235);
  static constexpr COLORREF kRed = RGB(255, 0, 0);
  static constexpr const char kStoredPasswordMask[] = "***************";

  using LoadCallback = std::function<int(HWND dialog, int from, int to)>;

  explicit CSignOnDlg(CWnd* parent = nullptr);
  ~CSignOnDlg() override;
  // The dialog shown now, if any (one runs at a time).
  static CSignOnDlg* Showing();
  void SetLoadCallback(LoadCallback callback) { load_ = std::move(callback); }
  void SetLoadArg(int arg) { loadArg_ = arg; }
  // Called once, after the dialog has painted itself for the first time,
  // unless the sign-on began before: what the program can start while the
  // user types begins there, and stays off the sign-on's own road.
  void SetShownCallback(std::function<void()> callback) { shown_ = std::move(callback); }

  // What the status line shows and in which colour.
  CString StatusText() const;
  COLORREF StatusColour() const { return status_.GetTextColor(); }
  const std::vector<SignServerItem>& SignServers() const { return servers_; }
  CProgressCtrl& Progress() { return progress_; }

  CString m_strUser, m_strPassword;
  int m_nSavePassword = 0;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind) override;

 private:
  void OnNetNotify(int notifyKind, int serviceId, const char* text, int code, int state) override;
  void SignOn();
  void OnWorkOffline();
  void OnSignUp();
  void OnForgotPassword();
  void ScaleToSkin();
  void ShowIspChoice();
  void StoreIspChoice();
  void RefreshServerList();
  BOOL RunLoadCallback();
  void SetStatus(const char* text, COLORREF colour);
  void EnableSignOn(BOOL enable);

  LoadCallback load_;
  std::function<void()> shown_;
  bool shownPosted_ = false;
  int loadArg_ = 0;
  bool sinkRegistered_ = false;
  CEdit user_, password_;
  CCheckBox savePassword_, autoLogin_;
  CStaticEx status_, labels_[5];
  CProgressCtrl progress_;
  CGuiButton offline_, comm_, update_;
  CGuiLinkButton signUp_, forgot_;
  CTransparentCheck isp_[3];
  CHoverButton ok_, cancel_, close_;
  CDIBSectionLite background_, buttons_;
  CFont scaledFont_;
  CBrush hollow_;
  CRect closeArea_;
  std::vector<SignServerItem> servers_;
  CWebPageDlg* signUpPage_ = nullptr;
};

void RegisterSignOnDialog();

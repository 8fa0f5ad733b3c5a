// The two password dialogs: changing the password (old once, new twice),
// with the result arriving later through the dialog's notify sink, and
// setting a new one after a temporary password was used.
#pragma once

#include <string>

#include "dialog.h"
#include "linklayer_api.h"
#include "net_notify_sink.h"

// The dialogs' own message: wParam 1 done (end with IDOK), 2 failed (the
// inputs are enabled again).
constexpr UINT WM_PASSWORD_RESULT = WM_USER + 100;

// The checks both dialogs make of a new password typed twice; nullptr when
// it is acceptable, else the message and the control to focus.
struct PasswordCheck {
  const char* message = nullptr;
  UINT focus = 0;
};
PasswordCheck CheckNewPassword(const CString& first, const CString& second, UINT firstId, UINT secondId);

class CChangePasswordDlg : public CDialog, private INetNotifySink {
 public:
  static constexpr UINT IDD = 111;
  enum : UINT { IDC_OLD = 1542, IDC_NEW = 1543, IDC_REPEAT = 1544 };

  explicit CChangePasswordDlg(CWnd* parent = nullptr);
  ~CChangePasswordDlg() override;
  void SetAccount(int loginType, const std::string& userName);
  bool SinkRegistered() const { return sinkRegistered_; }
  INetNotifySink* Sink() { return this; }

  CString m_strOld, m_strNew, m_strRepeat;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnNetNotify(int notifyKind, int serviceId, const char* text, int code, int state) override;
  void EnableInputs(BOOL enable);
  void RemoveSink();

  int loginType_ = 0;
  std::string userName_;
  bool sinkRegistered_ = false;
};

class CResetPasswordDlg : public CDialog {
 public:
  static constexpr UINT IDD = 109;
  enum : UINT { IDC_NEW = 1540, IDC_REPEAT = 1541 };

  explicit CResetPasswordDlg(CWnd* parent = nullptr);
  CString m_strNew, m_strRepeat;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void EnableInputs(BOOL enable);
};

// Which service would set a new password after a temporary one is not
// defined; the request reports success and sends nothing.
int ResetPasswordRequest();

// Runs the change-password dialog without a parent for the account;
// returns 0 whatever the dialog's result.
int RunChangePasswordDialog(int loginType, const std::string& userName);

void RegisterPasswordDialogs();

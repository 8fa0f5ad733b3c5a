// Edits the proxy record through which the updater connects. Only the
// record in memory changes; whoever stores it keeps the password sealed.
#pragma once

#include "controls.h"
#include "dialog.h"
#include "proxy_info.h"
#include "updater_resource_ids.h"

// The updater's proxy types (the record's type field).
enum : int32_t { UPDATER_PROXY_ISA = 5 };

class CUpdateProxyDlg : public CDialog {
 public:
  enum : UINT {
    IDD = IDD_UPDATE_PROXY,
    IDC_HTTP = 1021,
    IDC_SOCKS4 = 1022,
    IDC_SOCKS4A = 1023,
    IDC_SOCKS5 = 1024,
    IDC_ISA = 1025,
    IDC_RESTRICT_PORT = 1046,
    IDC_SERVER_PORT = 1048,
    IDC_USE_PROXY = 1050,
    IDC_AUTHENTICATE = 1051,
    IDC_HOST = 1057,
    IDC_PORT = 1058,
    IDC_USER = 1059,
    IDC_PASSWORD = 1060,
    IDC_USER_LABEL = 1061,
    IDC_PASSWORD_LABEL = 1062,
    IDC_DOMAIN_LABEL = 1065,
    IDC_DOMAIN = 1066,
    IDC_PORT_NOTE = 1073,
    IDC_WINDOWS_LOGON = 1074,
  };
  explicit CUpdateProxyDlg(ProxyInfo* record, CWnd* parent = nullptr);

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;

 private:
  void ApplyRules();
  ProxyInfo* record_;
  CComboBox serverPort_;
};

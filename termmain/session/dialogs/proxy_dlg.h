// The communication-settings dialog: the user's network provider and sign-
// centre server (Servers.ini) and the proxy record of the user's settings,
// including the forced server port. OK writes both; Cancel writes nothing.
#pragma once

#include "controls.h"
#include "dialog.h"
#include "proxy_info.h"

class CProxyDlg : public CDialog {
 public:
  static constexpr UINT IDD = 108;
  enum : UINT {
    IDC_UNICOM = 1491,
    IDC_TELECOM = 1519,
    IDC_OTHER = 1520,
    IDC_ALIAS = 1404,
    IDC_USE_PROXY = 1026,
    IDC_TYPE = 1030,
    IDC_HOST = 1512,
    IDC_PORT = 1039,
    IDC_USER = 1494,
    IDC_PASSWORD = 1513,
    IDC_FORCE_PORT = 1517,
    IDC_SERVER_PORT = 1518,
    IDC_AUTO_QUOTE = 1514,
    IDC_AUTO_INFO = 1516,
  };

  explicit CProxyDlg(CWnd* parent = nullptr);
  const ProxyInfo& Record() const { return record_; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void SyncEnabled();

  ProxyInfo record_{};
  CComboBox alias_, type_, serverPort_;
};

// Checks the radio button of an ISP word ("联通" and "网通" are one, "电信",
// anything else "其它"), words compared without regard to case.
void ShowIspRadio(CWnd& dialog, const std::string& isp);
// The word of the checked radio (电信 before 联通 before 其它); the word given
// when none is checked.
std::string ReadIspRadio(CWnd& dialog, const std::string& isp);

void RegisterProxyDialog();

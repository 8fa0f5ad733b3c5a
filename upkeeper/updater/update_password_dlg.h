// Asks for the password again after the sign centre refused it.
#pragma once

#include "dialog.h"
#include "updater_resource_ids.h"

class CUpdatePasswordDlg : public CDialog {
 public:
  enum : UINT { IDD = IDD_UPDATE_PASSWORD, IDC_PASSWORD = 1118 };
  explicit CUpdatePasswordDlg(CWnd* parent = nullptr);
  ~CUpdatePasswordDlg() override;

  INT_PTR DoModal() override;

  CString m_password;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
};

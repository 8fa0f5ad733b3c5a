// Three small dialogs of the shell: the exit confirmation, which also
// offers a restart; deleting one of the user's own plates; and the name of
// a new plate.
#pragma once

#include "controls.h"
#include "dialog.h"

class CExitConfirmDlg : public CDialog {
 public:
  static constexpr UINT IDD = 426;
  static constexpr UINT IDC_RESTART = 1139;
  static constexpr UINT IDC_ICON = 1368;
  explicit CExitConfirmDlg(CWnd* parent = nullptr);

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class CDeleteGroupDlg : public CDialog {
 public:
  static constexpr UINT IDD = 407;
  static constexpr UINT IDC_LIST = 1003;
  static constexpr UINT IDC_DELETE = 1165;
  // The window tree that hears which plate went (the main frame).
  explicit CDeleteGroupDlg(CWnd* parent = nullptr, HWND notify = 0);
  CListBox& List() { return list_; }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void Fill();
  CListBox list_;
  HWND notify_;
};

class CSaveBoardNameDlg : public CDialog {
 public:
  static constexpr UINT IDD = 385;
  static constexpr UINT IDC_NAME = 1423;
  explicit CSaveBoardNameDlg(CWnd* parent = nullptr);
  CString m_strName;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
};

void RegisterExitDialogs();

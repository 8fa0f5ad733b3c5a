// The chooser of one trade domain (mode 1) or one user group (mode 2) by
// name; in group mode it also adds a new group.
#pragma once

#include "gui_button.h"
#include "xf_dialog.h"

class CDomainChooseDlg : public CXFDialog {
 public:
  static constexpr UINT IDD = 186;
  static constexpr UINT IDC_NEW_GROUP = 1011;
  static constexpr UINT IDC_NAMES = 1146;
  static constexpr UINT IDC_STATUS = 1271;

  explicit CDomainChooseDlg(CWnd* parent = nullptr);

  void SetMode(int mode) { mode_ = mode; }
  int GetMode() const { return mode_; }
  // UTF-8; empty after Cancel or when nothing was chosen.
  CString GetSelectedName() const { return chosen_; }

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  void OnCancel() override;

 private:
  void OnNewGroup();

  int mode_ = 1;
  CString chosen_;
  CListBox names_;
  CGuiButton ok_, cancel_, newGroup_;
};

// The frame's chooser: runs the dialog modally; TRUE with a chosen name.
BOOL RunDomainChooser(CWnd* parent, int mode, std::string& name);

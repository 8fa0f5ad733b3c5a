// The dialog base of the terminal's dialogs, in the dark skin: the dialog
// and its statics, buttons and check boxes on the skin's background with
// its text colour, edits and lists dark with light text. Modal runs,
// data exchange, OK and Cancel are the framework dialog's.
//
// A modeless dialog set to delete itself (SetAutoDelete(TRUE)) is deleted
// when its window is destroyed: by OK or Cancel (its close box included),
// by DestroyWindow, or with its owner. A modal run never deletes it.
#pragma once

#include "dialog.h"
#include "uihelp_export.h"

class UIHELP_API CXFDialog : public CDialog {
 public:
  CXFDialog();
  explicit CXFDialog(UINT templateId, CWnd* parent = nullptr);

  void SetAutoDelete(BOOL autoDelete = TRUE) { autoDelete_ = autoDelete; }
  BOOL GetAutoDelete() const { return autoDelete_; }

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  void OnCancel() override;

 protected:
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
  void PostNcDestroy() override;

 private:
  bool ClosesByDestroying() const;

  BOOL autoDelete_ = FALSE;
};

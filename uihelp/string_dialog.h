// A small dialog that asks for one line of text: a prompt, an edit field
// and OK / Cancel, its title and prompt taken from the string tables. After
// a run that ended with IDOK, GetStringWant gives the text as entered.
#pragma once

#include "gui_button.h"
#include "xf_dialog.h"

class UIHELP_API CStringDialog : public CXFDialog {
 public:
  static constexpr int kEditId = 1000;
  static constexpr int kPromptId = 1001;

  // initialText null: the field starts empty.
  CStringDialog(CWnd* parent, UINT promptId, UINT titleId, const char* initialText = nullptr);

  void GetStringWant(CString& text) const { text = text_; }

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;

 private:
  CString text_;
  CGuiButton ok_;
  CGuiButton cancel_;
};

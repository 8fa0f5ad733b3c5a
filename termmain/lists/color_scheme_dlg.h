// 颜色设置: the colour scheme of the whole program and the solid K-line
// option, with a preview; every open view repaints in the scheme chosen.
// Cancel puts back the scheme and the option of the dialog's start.
#pragma once

#include "gui_button.h"
#include "gui_combo_box_ext.h"
#include "xf_dialog.h"

class CColorSchemeDlg : public CXFDialog {
 public:
  static constexpr UINT IDD = 220;
  static constexpr UINT IDC_SCHEMES = 1232;
  static constexpr UINT IDC_PREVIEW = 1299;
  static constexpr UINT IDC_SOLID = 1375;

  explicit CColorSchemeDlg(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  void OnCancel() override;

 private:
  void OnPreview();
  void Finish(int result);
  CString SchemeText();

  CString openingScheme_;
  int openingSolid_ = 0;
  int solid_ = 0;
  CGuiComboBoxExt schemes_;
  CGuiButton ok_, cancel_, preview_;
};

// Makes the scheme of that name the selected one, with the colours of the
// built-in scheme of the name (the default colours for another name).
void ApplyColorScheme(const char* name);

// Posts the colour-change message to the open views of the classes that
// repaint in a new scheme and to the main frame, in a fixed order.
void RedrawAllViews();

// The frame's colour dialog: modeless, deleting itself when it closes; an
// open one is brought to the front.
void ShowColorSchemeDialog(CWnd* frame);

/*
 * Colours the dialog's controls and lets a modeless dialog delete itself. With auto-delete set and
 * a window open, OK and Cancel destroy the window, and PostNcDestroy then deletes the object. In
 * other cases, modal runs among them, both go to CDialog and the object is not deleted here.
 */
#include "xf_dialog.h"

#include "control_skin.h"

CXFDialog::CXFDialog() = default;

CXFDialog::CXFDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

BOOL CXFDialog::OnInitDialog() { return CDialog::OnInitDialog(); }

void CXFDialog::DoDataExchange(CDataExchange* dx) { CDialog::DoDataExchange(dx); }

bool CXFDialog::ClosesByDestroying() const { return autoDelete_ && !modal_ && m_hWnd; }

void CXFDialog::OnOK() {
  if (!ClosesByDestroying()) {
    CDialog::OnOK();
    return;
  }
  // Data that fails validation keeps the dialog open.
  if (!UpdateData(TRUE)) return;
  // Set before DestroyWindow, which ends in the deletion of this object.
  m_nModalResult = IDOK;
  DestroyWindow();
}

void CXFDialog::OnCancel() {
  if (!ClosesByDestroying()) {
    CDialog::OnCancel();
    return;
  }
  m_nModalResult = IDCANCEL;
  DestroyWindow();
}

// The deletion must stay the last step, as no member may be touched after it.
void CXFDialog::PostNcDestroy() {
  CDialog::PostNcDestroy();
  // The window is gone and no caller holds the object any more.
  if (autoDelete_ && !modal_) delete this;
}

HBRUSH CXFDialog::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  if (!dc) return CDialog::OnCtlColor(dc, wnd, ctlColor);
  switch (ctlColor) {
    case uiskin::kCtlColorEdit:
    case uiskin::kCtlColorListBox:
      dc->SetTextColor(RGB(240, 240, 240));
      dc->SetBkColor(uiskin::kInputBack);
      return uiskin::InputBrush();
    case uiskin::kCtlColorDialog:
    case uiskin::kCtlColorStatic:
    case uiskin::kCtlColorButton:
      dc->SetTextColor(uiskin::kText);
      dc->SetBkColor(uiskin::kDialogBack);
      return uiskin::DialogBrush();
    default: return CDialog::OnCtlColor(dc, wnd, ctlColor);
  }
}

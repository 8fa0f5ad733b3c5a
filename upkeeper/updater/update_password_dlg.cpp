/*
 * Runs a modal prompt whose OK button copies the edit box into m_password and closes the dialog
 * only when that text is not empty, so a caller that gets IDOK has a password to read.
 */
#include "update_password_dlg.h"

#include "template_dialog.h"
#include "ui_resource.h"
#include "updater_message_box.h"

CUpdatePasswordDlg::CUpdatePasswordDlg(CWnd* parent) : CDialog(IDD, parent) {}

CUpdatePasswordDlg::~CUpdatePasswordDlg() = default;

INT_PTR CUpdatePasswordDlg::DoModal() { return DoModalFromResource(*this, IDD); }

void CUpdatePasswordDlg::DoDataExchange(CDataExchange* dx) { DDX_Text(dx, IDC_PASSWORD, m_password); }

void CUpdatePasswordDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  if (m_password.IsEmpty()) {
    std::string text, caption;
    // Without a resource object both texts stay empty, but the box is still shown and the dialog
    // stays open.
    if (IUIResource* resources = GetUIResource()) {
      resources->GetString(text, AfxGetInstanceHandle(), IDS_INPUT_PASSWORD);
      resources->GetString(caption, AfxGetInstanceHandle(), IDS_ERROR);
    }
    UpdaterSystemMessageBox(m_hWnd, text.c_str(), caption.c_str(), MB_ICONSTOP);
    return;
  }
  EndDialog(IDOK);
}

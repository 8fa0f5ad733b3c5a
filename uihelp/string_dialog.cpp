/*
 * Builds the text prompt as an in-memory dialog template, so only its title and prompt come from
 * string resources. The constructor sets the template before a window exists; OnInitDialog then
 * places the focus, and DoDataExchange moves text_ to the edit field and back.
 */
#include "string_dialog.h"

namespace {

CString StringOf(UINT id) {
  CString s;
  if (id) s.LoadString(id);
  return s;
}

// In dialog units: the prompt over a full-width field, the buttons under it
// at the right.
DialogTemplate PromptLayout(const CString& title, const CString& prompt) {
  DialogTemplate t;
  t.caption = title.str();
  t.cx = 200;
  t.cy = 66;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  // Cancel ends at 143 + 50 = 193, flush with the field (7 + 186), which keeps the 7-unit margin
  // of the 200-unit width.
  t.items = {
      {"Static", prompt.str(), CStringDialog::kPromptId, 7, 7, 186, 10, SS_LEFT | SS_NOPREFIX},
      {"Edit", "", CStringDialog::kEditId, 7, 20, 186, 14, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
      {"Button", "确定", IDOK, 88, 44, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP},
      {"Button", "取消", IDCANCEL, 143, 44, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
  };
  return t;
}

}  // namespace

CStringDialog::CStringDialog(CWnd* parent, UINT promptId, UINT titleId, const char* initialText)
    : text_(initialText) {
  m_pParentWnd = parent;
  SetTemplate(PromptLayout(StringOf(titleId), StringOf(promptId)));
}

BOOL CStringDialog::OnInitDialog() {
  CXFDialog::OnInitDialog();
  if (CWnd* edit = GetDlgItem(kEditId)) {
    GotoDlgCtrl(edit);
    // 0 to -1 selects the whole text, so typing replaces it.
    edit->SendMessage(EM_SETSEL, 0, -1);
  }
  // The focus is placed already.
  return FALSE;
}

void CStringDialog::DoDataExchange(CDataExchange* dx) {
  CXFDialog::DoDataExchange(dx);
  DDX_Control(dx, IDOK, ok_);
  DDX_Control(dx, IDCANCEL, cancel_);
  DDX_Text(dx, kEditId, text_);
}

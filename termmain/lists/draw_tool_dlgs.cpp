/*
 * Runs two small modal dialogs, one for a line width and one for a line colour. Both templates are
 * registered together, once, by whichever constructor runs first. The width travels through a
 * public member that is checked on OK; the colour is held both in the dialog and in its picker,
 * and the picker's value is taken over on OK.
 */
#include "draw_tool_dlgs.h"

#include "message_box.h"

namespace {

constexpr char kWidthOutOfRange[] = "粗线宽度值超出范围，请重新输入！     ";

void RegisterDrawToolDialogs() {
  static const bool done = [] {
    DialogTemplate width;
    width.caption = "画线工具设置";
    width.cx = 150;
    width.cy = 62;
    width.items = {
        DialogItem("Static", "粗线宽度：", -1, 10, 12, 40, 10),
        DialogItem("Edit", "", CDrawToolSetDlg::IDC_WIDTH, 52, 10, 34, 13,
                   ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP),
        DialogItem("msctls_updown32", "", CDrawToolSetDlg::IDC_SPIN, 86, 10, 10, 13,
                   UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS),
        DialogItem("Static", "[2-10]", -1, 100, 12, 40, 10),
        DialogItem("Button", "默认(&D)", CDrawToolSetDlg::IDC_DEFAULT, 8, 38, 42, 14, WS_TABSTOP),
        DialogItem("Button", "确定(&O)", IDOK, 54, 38, 42, 14, BS_DEFPUSHBUTTON | WS_TABSTOP),
        DialogItem("Button", "取消(&C)", IDCANCEL, 100, 38, 42, 14, WS_TABSTOP),
    };
    wp::ui::RegisterDialog(nullptr, CDrawToolSetDlg::IDD, width);

    DialogTemplate colour;
    colour.caption = "画线颜色设置";
    colour.cx = 150;
    colour.cy = 62;
    colour.items = {
        DialogItem("Static", "颜色设置:", -1, 12, 14, 40, 10),
        DialogItem("Button", "", CDrawLineColorDlg::IDC_COLOUR, 56, 11, 80, 14, BS_OWNERDRAW | WS_TABSTOP),
        DialogItem("Button", "确定", IDOK, 30, 38, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP),
        DialogItem("Button", "取消", IDCANCEL, 86, 38, 50, 14, WS_TABSTOP),
    };
    wp::ui::RegisterDialog(nullptr, CDrawLineColorDlg::IDD, colour);
    return true;
  }();
  (void)done;
}

}  // namespace

// ---- CDrawToolSetDlg -------------------------------------------------------------

CDrawToolSetDlg::CDrawToolSetDlg(CWnd* parent) : CDialog(IDD, parent) {
  RegisterDrawToolDialogs();
  // Changes only the edit field; the member follows when OK is pressed.
  MapCommand(IDC_DEFAULT, [this] { SetDlgItemInt(IDC_WIDTH, kMinWidth, FALSE); });
}

void CDrawToolSetDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_SPIN, spin_);
}

BOOL CDrawToolSetDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemInt(IDC_WIDTH, m_nThickWidth, FALSE);
  // UDM_SETRANGE wants the upper limit in the low word and the lower one in the high word, here 10
  // and 2. It bounds the arrows only, so typed text still needs the check in OnOK.
  spin_.SendMessage(UDM_SETRANGE, 0, MAKELPARAM(WORD(kMaxWidth), WORD(kMinWidth)));
  return TRUE;
}

void CDrawToolSetDlg::OnOK() {
  // Text that is not a number reads as 0 and is refused with the rest.
  m_nThickWidth = GetDlgItemInt(IDC_WIDTH, nullptr, FALSE);
  // Both ends are allowed: 2 and 10 pass, 1 and 11 are refused and the dialog stays open. The
  // member already holds the refused number then, so callers should read it only after IDOK.
  if (m_nThickWidth >= kMinWidth && m_nThickWidth <= kMaxWidth) {
    EndDialog(IDOK);
    return;
  }
  AfxMessageBox(kWidthOutOfRange, MB_ICONWARNING);
  if (CWnd* edit = GetDlgItem(IDC_WIDTH)) edit->SetFocus();
}

// ---- CDrawLineColorDlg -----------------------------------------------------------

CDrawLineColorDlg::CDrawLineColorDlg(CWnd* parent) : CDialog(IDD, parent) { RegisterDrawToolDialogs(); }

void CDrawLineColorDlg::SetColor(COLORREF colour) {
  colour_ = colour;
  // The picker gets the colour as well, because OnOK reads the result from there.
  picker_.SetColour(colour);
}

void CDrawLineColorDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_COLOUR, picker_);
}

void CDrawLineColorDlg::OnOK() {
  // Without OK this copy is not made, and GetColor still returns the colour set before.
  colour_ = picker_.GetColour();
  UpdateData(TRUE);
  EndDialog(IDOK);
}

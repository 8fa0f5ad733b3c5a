/*
 * Shows which stock an indicator run is on, in a small modeless dialog. The constructor registers
 * the template, CreateOnce makes the window and ShowStock then changes its text. Cancel clears the
 * atomic m_running, the one value shared with the worker.
 */
#include "indicator_sort_dlg.h"

#include "text_codec.h"

void RegisterIndicatorSortDialog() {
  static bool done = [] {
    DialogTemplate t;
    t.caption = "指标排序计算";
    t.cx = 220;
    t.cy = 62;
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    t.items = {
        DialogItem("Static", "正在计算：", CIndicatorSortDlg::IDC_STOCK, 8, 8, 204, 10),
        DialogItem("msctls_progress32", "", CIndicatorSortDlg::IDC_PROGRESS, 8, 22, 204, 10, WS_BORDER),
        DialogItem("Button", "取消", IDCANCEL, 85, 40, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP),
    };
    wp::ui::RegisterDialog(nullptr, CIndicatorSortDlg::IDD, t);
    return true;
  }();
  (void)done;
}

// Registration has to come before Create, which looks the template up by IDD.
CIndicatorSortDlg::CIndicatorSortDlg() : CDialog(IDD, nullptr) { RegisterIndicatorSortDialog(); }

BOOL CIndicatorSortDlg::CreateOnce(CWnd* parent) {
  // An existing window is kept as it is, so a later call with a different parent has no effect.
  if (::IsWindow(m_hWnd)) return TRUE;
  m_pParentWnd = parent;
  return Create(IDD, parent);
}

void CIndicatorSortDlg::DoDataExchange(CDataExchange* dx) { DDX_Control(dx, IDC_PROGRESS, progress_); }

BOOL CIndicatorSortDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  return TRUE;
}

void CIndicatorSortDlg::ShowStock(const std::string& code, const std::string& name) {
  if (!::IsWindow(m_hWnd)) return;
  CString text;
  text.Format("正在计算：%s %s", code.c_str(), wp::FromCodePage(name).c_str());
  SetDlgItemText(IDC_STOCK, text);
}

void CIndicatorSortDlg::OnCancel() {
  // Cleared before the base handler, so the stop request stands whatever becomes of the window.
  m_running = 0;
  CDialog::OnCancel();
}

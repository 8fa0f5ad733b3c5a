/*
 * Puts up the colour settings dialog and applies a scheme to the whole program. The dialog fills
 * its list from the profile's scheme container and remembers the scheme and the solid option it
 * started with. Preview changes the profile in memory and tells the views to repaint; OK and
 * Cancel both end in Finish, which applies the new or the remembered values, stores the profile
 * and repaints. A modeless dialog reaches Finish through a posted message, a modal one directly.
 */
#include "color_scheme_dlg.h"

#include "profile.h"
#include "quote_list_shell.h"
#include "view_messages.h"

namespace {

void RegisterColorSchemeDialog() {
  static const bool done = [] {
    DialogTemplate t;
    t.caption = "颜色设置";
    t.cx = 200;
    t.cy = 84;
    t.items = {
        DialogItem("Static", "选择配色方案：", -1, 10, 12, 60, 10),
        DialogItem("ComboBox", "", CColorSchemeDlg::IDC_SCHEMES, 72, 10, 118, 120,
                   CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP),
        DialogItem("Button", "设置为实心K线", CColorSchemeDlg::IDC_SOLID, 10, 34, 100, 10,
                   BS_AUTOCHECKBOX | WS_TABSTOP),
        DialogItem("Button", "预览", CColorSchemeDlg::IDC_PREVIEW, 10, 60, 54, 14, WS_TABSTOP),
        DialogItem("Button", "确定", IDOK, 74, 60, 54, 14, BS_DEFPUSHBUTTON | WS_TABSTOP),
        DialogItem("Button", "取消", IDCANCEL, 136, 60, 54, 14, WS_TABSTOP),
    };
    wp::ui::RegisterDialog(nullptr, CColorSchemeDlg::IDD, t);
    return true;
  }();
  (void)done;
}

// Kept as a handle because the dialog object deletes itself; IsWindow tells whether it is still
// open.
HWND g_openSchemeDialog = 0;
// OK or Cancel of the modeless dialog, run after the click that asked for
// it: the dialog deletes itself with its buttons.
const UINT kFinishMessage = WM_APP + 0x220;

}  // namespace

void ApplyColorScheme(const char* name) {
  CColorClass scheme;
  // The default colours go in first, so that a name without colours of its own keeps them. The
  // scheme has to be in the container before it can be selected by name. A null name counts as an
  // empty one.
  scheme.SetColorDefault();
  scheme.SetName(name ? name : "");
  scheme.SetColorAllOfOne();
  CColorClassContainer& schemes = AfxGetProfile().GetColorClassContainer();
  schemes.SetColorClass(scheme);
  schemes.SelectColorClass(name ? name : "");
}

void RedrawAllViews() {
  IQuoteListShell& shell = QuoteListShell();
  auto post = [&](const char* className) {
    // A class not found by name, or one without an open view, is skipped. The message is posted,
    // so a view repaints only after the current handler has returned.
    const CRuntimeClass* cls = CRuntimeClass::FromName(className);
    CView* view = cls ? shell.FindView(nullptr, const_cast<CRuntimeClass*>(cls)) : nullptr;
    if (view && ::IsWindow(view->m_hWnd)) view->PostMessage(WM_VIEW_COLORSCHANGED, 0, 0);
  };
  for (const char* name : {"CSListView", "CGraphView", "CRealTimeView", "CMultiSortView", "CBaseView"}) post(name);
  if (CWnd* frame = AfxGetMainWnd(); frame && ::IsWindow(frame->m_hWnd))
    frame->PostMessage(WM_VIEW_COLORSCHANGED, 0, 0);
  for (const char* name : {"CRankingView", "CTradeAnalysisView"}) post(name);
}

void ShowColorSchemeDialog(CWnd* frame) {
  if (::IsWindow(g_openSchemeDialog)) {
    ::SetForegroundWindow(g_openSchemeDialog);
    return;
  }
  auto* dlg = new CColorSchemeDlg(frame);
  dlg->SetAutoDelete(TRUE);
  // Until Create succeeds the object belongs to this function, so a failure deletes it here;
  // afterwards it frees itself.
  if (!dlg->Create(CColorSchemeDlg::IDD, frame)) {
    delete dlg;
    return;
  }
  g_openSchemeDialog = dlg->m_hWnd;
  dlg->CenterWindow(frame);
  dlg->ShowWindow(SW_SHOW);
}

CColorSchemeDlg::CColorSchemeDlg(CWnd* parent) : CXFDialog(IDD, parent) {
  RegisterColorSchemeDialog();
  MapCommand(IDC_PREVIEW, [this] { OnPreview(); });
  MapMessage(kFinishMessage, [this](WPARAM result, LPARAM) -> LRESULT {
    Finish(int(result));
    return 0;
  });
}

void CColorSchemeDlg::DoDataExchange(CDataExchange* dx) {
  CXFDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_SCHEMES, schemes_);
  DDX_Control(dx, IDOK, ok_);
  DDX_Control(dx, IDCANCEL, cancel_);
  DDX_Control(dx, IDC_PREVIEW, preview_);
  DDX_Check(dx, IDC_SOLID, solid_);
}

BOOL CColorSchemeDlg::OnInitDialog() {
  CXFDialog::OnInitDialog();
  CStProfile& p = AfxGetProfile();
  CColorClassContainer& schemes = p.GetColorClassContainer();
  for (int i = 0; i < schemes.GetSize(); ++i) schemes_.AddString(schemes.ElementAt(i).GetName().c_str());
  openingSolid_ = solid_ = p.GetSolidKLine();
  // The combo box has no CBS_SORT, so its row i is scheme i of the container and the selected
  // index fits both. SchemeText reads the box, so the opening scheme can only be taken after this
  // line.
  schemes_.SetCurSel(schemes.GetSelected());
  openingScheme_ = SchemeText();
  UpdateData(FALSE);
  return TRUE;
}

CString CColorSchemeDlg::SchemeText() {
  CString text;
  schemes_.GetWindowText(text);
  return text;
}

void CColorSchemeDlg::OnPreview() {
  UpdateData(TRUE);
  // Changes the profile in memory without storing it; Cancel puts the opening values back over it.
  AfxGetProfile().SetSolidKLine(solid_);
  ApplyColorScheme(SchemeText());
  RedrawAllViews();
}

void CColorSchemeDlg::OnOK() {
  if (GetAutoDelete() && !modal_)
    PostMessage(kFinishMessage, IDOK);
  else
    Finish(IDOK);
}

void CColorSchemeDlg::OnCancel() {
  if (GetAutoDelete() && !modal_)
    PostMessage(kFinishMessage, IDCANCEL);
  else
    Finish(IDCANCEL);
}

void CColorSchemeDlg::Finish(int result) {
  // Everything needed from the controls and members is read before the base's OnOK or OnCancel.
  // The lines after the branches use only the profile and a free function, because the dialog may
  // be gone by then.
  UpdateData(TRUE);
  CStProfile& p = AfxGetProfile();
  if (result == IDOK) {
    p.SetSolidKLine(solid_);
    ApplyColorScheme(SchemeText());
    // A dialog that deletes itself is gone after the base's OK.
    CXFDialog::OnOK();
  } else {
    p.SetSolidKLine(openingSolid_);
    ApplyColorScheme(openingScheme_);
    CXFDialog::OnCancel();
  }
  p.StoreProfile();
  RedrawAllViews();
}

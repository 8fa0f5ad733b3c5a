/*
 * Fills the dialog from a proxy record that the caller owns and writes the user's answers back to
 * the same record. OnInitDialog loads the controls, ApplyRules then sets which of them are enabled
 * or shown, and OnCommand calls it again after the clicks that change those rules. OnOK reads the
 * controls back, converting typed text to code page 936 for the record's fixed fields. The record
 * is held by pointer, so it has to outlive the dialog.
 */
#include "update_proxy_dlg.h"

#include <cstdlib>
#include <string>

#include "text_codec.h"
#include "ui_resource.h"
#include "updater_message_box.h"

namespace {

// One row ties a radio button to the record's type value and to the port proposed when it is
// clicked. Loading, enabling, clicks and OnOK all walk this table, so a further type needs a row
// here.
struct TypeButton {
  UINT id;
  int32_t type;
  int defaultPort;
};
constexpr TypeButton kTypeButtons[] = {
    {CUpdateProxyDlg::IDC_HTTP, PROXYTYPE_HTTP, 80},       {CUpdateProxyDlg::IDC_SOCKS4, PROXYTYPE_SOCKS4, 1080},
    {CUpdateProxyDlg::IDC_SOCKS4A, PROXYTYPE_SOCKS4A, 1080}, {CUpdateProxyDlg::IDC_SOCKS5, PROXYTYPE_SOCKS5, 1080},
    {CUpdateProxyDlg::IDC_ISA, UPDATER_PROXY_ISA, 8080},
};

// A field of the record (936 text read within the field) as typed text.
template <size_t N>
CString FieldText(const char (&field)[N]) {
  return CString(wp::FromCodePage(wp::FieldText(field, N), CP_GBK));
}

// Typed text into a field: terminated, cut on a whole character.
template <size_t N>
void SetField(char (&field)[N], const CString& text) {
  wp::CopyToField(field, N, wp::ToCodePage(text.GetString(), CP_GBK), CP_GBK);
}

template <size_t N>
void ClearField(char (&field)[N]) {
  std::memset(field, 0, N);
}

}  // namespace

CUpdateProxyDlg::CUpdateProxyDlg(ProxyInfo* record, CWnd* parent) : CDialog(IDD, parent), record_(record) {}

BOOL CUpdateProxyDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  serverPort_.SubclassDlgItem(IDC_SERVER_PORT, this);
  const ProxyInfo& r = *record_;
  CheckDlgButton(IDC_USE_PROXY, r.type != PROXYTYPE_NONE ? BST_CHECKED : BST_UNCHECKED);
  for (const TypeButton& b : kTypeButtons)
    CheckDlgButton(int(b.id), b.type == r.type ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_AUTHENTICATE, r.useLogon ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemText(IDC_USER, FieldText(r.user));
  SetDlgItemText(IDC_PASSWORD, FieldText(r.password));
  SetDlgItemText(IDC_DOMAIN, FieldText(r.domain));
  SetDlgItemText(IDC_HOST, FieldText(r.host));
  SetDlgItemInt(IDC_PORT, UINT(r.port), TRUE);
  CheckDlgButton(IDC_RESTRICT_PORT, r.serverPort != 0 ? BST_CHECKED : BST_UNCHECKED);
  if (r.serverPort != 0) {
    // The first item that begins with the port; none: the first item, and
    // its number becomes the restriction.
    if (serverPort_.SelectString(-1, std::to_string(uint32_t(r.serverPort)).c_str()) < 0) {
      serverPort_.SetCurSel(0);
      CString item;
      serverPort_.GetLBText(0, item);
      record_->serverPort = int32_t(std::strtoul(item, nullptr, 10));
    }
  } else {
    serverPort_.SetCurSel(0);
  }
  // OnOK clears the user for a Windows log-on, so an ISA record without a user is how that choice
  // is recognised when the dialog opens again.
  CheckDlgButton(IDC_WINDOWS_LOGON,
                 r.type == UPDATER_PROXY_ISA && FieldText(r.user).IsEmpty() ? BST_CHECKED : BST_UNCHECKED);
  // Comes last because it reads the check states set above.
  ApplyRules();
  return TRUE;
}

// Derives everything from the check boxes and not from the record, so it can run again after a
// click. ISA swaps the port restriction for the domain controls, and its user fields are enabled
// unless the Windows log-on is ticked. Among the other types only SOCKS5 and HTTP enable the user
// fields.
void CUpdateProxyDlg::ApplyRules() {
  auto enable = [&](UINT id, bool on) {
    if (CWnd* w = GetDlgItem(int(id))) w->EnableWindow(on ? TRUE : FALSE);
  };
  auto show = [&](UINT id, bool on) {
    if (CWnd* w = GetDlgItem(int(id))) w->ShowWindow(on ? SW_SHOW : SW_HIDE);
  };
  const bool useProxy = IsDlgButtonChecked(IDC_USE_PROXY) == BST_CHECKED;
  for (const TypeButton& b : kTypeButtons) enable(b.id, useProxy);
  enable(IDC_HOST, useProxy);
  enable(IDC_PORT, useProxy);
  const bool isa = useProxy && IsDlgButtonChecked(IDC_ISA) == BST_CHECKED;
  for (UINT id : {UINT(IDC_PORT_NOTE), UINT(IDC_RESTRICT_PORT), UINT(IDC_SERVER_PORT)}) show(id, !isa);
  for (UINT id : {UINT(IDC_WINDOWS_LOGON), UINT(IDC_DOMAIN_LABEL), UINT(IDC_DOMAIN)}) show(id, isa);
  if (isa) {
    const bool credentials = IsDlgButtonChecked(IDC_WINDOWS_LOGON) != BST_CHECKED;
    for (UINT id : {UINT(IDC_AUTHENTICATE), UINT(IDC_USER_LABEL), UINT(IDC_USER), UINT(IDC_PASSWORD_LABEL),
                    UINT(IDC_PASSWORD), UINT(IDC_DOMAIN_LABEL), UINT(IDC_DOMAIN)})
      enable(id, credentials);
  } else {
    const bool withUser = useProxy && (IsDlgButtonChecked(IDC_SOCKS5) == BST_CHECKED ||
                                       IsDlgButtonChecked(IDC_HTTP) == BST_CHECKED);
    for (UINT id : {UINT(IDC_AUTHENTICATE), UINT(IDC_USER), UINT(IDC_PASSWORD)}) enable(id, withUser);
  }
}

BOOL CUpdateProxyDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED) {
    for (const TypeButton& b : kTypeButtons)
      if (b.id == id) {
        // Picking a type replaces whatever port was typed: a click on SOCKS5 puts 1080 there.
        SetDlgItemInt(IDC_PORT, UINT(b.defaultPort), TRUE);
        BOOL handled = CDialog::OnCommand(wParam, lParam);
        // The base class handles the click first, so the rules see the check states it leaves
        // behind.
        ApplyRules();
        return handled;
      }
    if (id == IDC_USE_PROXY || id == IDC_WINDOWS_LOGON) {
      BOOL handled = CDialog::OnCommand(wParam, lParam);
      ApplyRules();
      return handled;
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CUpdateProxyDlg::OnOK() {
  ProxyInfo& r = *record_;
  int32_t type = PROXYTYPE_NONE;
  if (IsDlgButtonChecked(IDC_USE_PROXY) == BST_CHECKED) {
    // -1 stands for a proxy in use without a chosen type. The return below then keeps the dialog
    // open before OnOK has written anything to the record.
    type = -1;
    for (const TypeButton& b : kTypeButtons)
      if (IsDlgButtonChecked(int(b.id)) == BST_CHECKED) type = b.type;
    if (type < 0) {
      // Through the service, so that a Traditional-Chinese user reads it in Traditional characters.
      if (IUIResource* resources = GetUIResource())
        resources->MessageBoxEx(m_hWnd, FALSE, "请选择代理类型", "错误", MB_ICONSTOP);
      else
        UpdaterSystemMessageBox(m_hWnd, "请选择代理类型", "错误", MB_ICONSTOP);
      return;
    }
  }
  r.type = type;
  CString user, password, domain, host;
  GetDlgItemText(IDC_USER, user);
  GetDlgItemText(IDC_PASSWORD, password);
  GetDlgItemText(IDC_DOMAIN, domain);
  // With ISA useLogon is 1 in both branches, and empty user fields mean the Windows log-on. The
  // other types use no domain, so theirs is cleared.
  if (type == UPDATER_PROXY_ISA) {
    r.useLogon = 1;
    if (IsDlgButtonChecked(IDC_WINDOWS_LOGON) == BST_CHECKED) {
      ClearField(r.user);
      ClearField(r.password);
      ClearField(r.domain);
    } else {
      SetField(r.user, user);
      SetField(r.password, password);
      SetField(r.domain, domain);
    }
    r.serverPort = 0;
  } else {
    r.useLogon = IsDlgButtonChecked(IDC_AUTHENTICATE) == BST_CHECKED ? 1 : 0;
    SetField(r.user, user);
    SetField(r.password, password);
    ClearField(r.domain);
    if (IsDlgButtonChecked(IDC_RESTRICT_PORT) == BST_CHECKED) {
      int item = serverPort_.GetCurSel();
      CString text;
      serverPort_.GetLBText(item < 0 ? 0 : item, text);
      // strtoul stops at the first character that is no digit, so an item may carry words after
      // its port: one that starts with "443 " gives 443.
      r.serverPort = int32_t(std::strtoul(text, nullptr, 10));
    } else {
      r.serverPort = 0;
    }
  }
  GetDlgItemText(IDC_HOST, host);
  SetField(r.host, host);
  r.port = int32_t(GetDlgItemInt(IDC_PORT, nullptr, TRUE));
  EndDialog(IDOK);
}

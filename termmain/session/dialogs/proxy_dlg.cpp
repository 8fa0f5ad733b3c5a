/*
 * Edits the communication settings: network operator, server alias, proxy and a fixed server port.
 * OnInitDialog loads the server configuration and the proxy record and fills the controls from
 * them; OnOK reads the controls back, writes the record to the registry key and saves the
 * configuration. The loaded record stays in record_ between the two, so fields without a control
 * are written back as they were read. Cancelling stores nothing. The two radio helpers work on any
 * window that uses the same three control ids.
 */
#include "proxy_dlg.h"

#include <strings.h>

#include <cstdlib>

#include "proxy_settings.h"
#include "proxy_settings_key.h"
#include "server_config.h"
#include "text_codec.h"

namespace {

using quill::settings::GetServerConfig;

// The value travels as the combo row's item data, so reading a selection does not depend on row
// order or parsing the text.
struct Choice {
  const char* text;
  int value;
};
constexpr Choice kTypes[] = {{"HTTP 1.0/1.1", PROXYTYPE_HTTP},
                             {"SOCKS4", PROXYTYPE_SOCKS4},
                             {"SOCKS4A", PROXYTYPE_SOCKS4A},
                             {"SOCKS5", PROXYTYPE_SOCKS5}};
constexpr Choice kServerPorts[] = {{"22223", 22223}, {"5188", 5188}, {"443", 443}, {"80", 80}};

bool SameWord(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// A field of the record, shown as typed text.
template <size_t N>
CString FieldText(const char (&field)[N]) {
  return CString(wp::FromCodePage(ProxyText(field)));
}

// Typed text into a field: at most limit bytes of its code-page form,
// never splitting a character.
template <size_t N>
void SetField(char (&field)[N], const CString& text, size_t limit) {
  // With a limit of 59, thirty two-byte characters (60 bytes) are cut to 29, or 58 bytes, since
  // half a character may not remain.
  std::string bytes = wp::TruncateBytes(wp::ToCodePage(text.GetString()), limit);
  // Clearing the whole array first removes the rest of a longer earlier value. Copying at most N -
  // 1 bytes then keeps a terminating zero, even if the limit exceeds the array.
  std::memset(field, 0, N);
  std::memcpy(field, bytes.data(), std::min(bytes.size(), N - 1));
}

int SelectedValue(CComboBox& combo) {
  int i = combo.GetCurSel();
  // No selection gives index -1 and yields 0, which for the server port means no fixed port.
  return i < 0 ? 0 : int(combo.GetItemData(i));
}

}  // namespace

// Two operator names share the first button, and an empty or unknown name falls to the third.
// Reading back therefore normalizes: \"网通\" comes back as \"联通\", and an unknown name as \"其它\".
void ShowIspRadio(CWnd& dialog, const std::string& isp) {
  UINT checked = CProxyDlg::IDC_OTHER;
  if (SameWord(isp, "联通") || SameWord(isp, "网通")) checked = CProxyDlg::IDC_UNICOM;
  else if (SameWord(isp, "电信")) checked = CProxyDlg::IDC_TELECOM;
  // CheckDlgButton changes only the button it names, so the other two are cleared explicitly.
  for (UINT id : {UINT(CProxyDlg::IDC_UNICOM), UINT(CProxyDlg::IDC_TELECOM), UINT(CProxyDlg::IDC_OTHER)}) {
    dialog.CheckDlgButton(int(id), id == checked ? BST_CHECKED : BST_UNCHECKED);
  }
}

std::string ReadIspRadio(CWnd& dialog, const std::string& isp) {
  if (dialog.IsDlgButtonChecked(CProxyDlg::IDC_TELECOM)) return "电信";
  if (dialog.IsDlgButtonChecked(CProxyDlg::IDC_UNICOM)) return "联通";
  if (dialog.IsDlgButtonChecked(CProxyDlg::IDC_OTHER)) return "其它";
  // Reached only when none of the three is checked; the old name is then kept.
  return isp;
}

void RegisterProxyDialog() {
  static bool done = [] {
    constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
    DialogTemplate t;
    t.caption = "通讯设置";
    t.cx = 280;
    t.cy = 190;
    t.items = {
        DialogItem("Button", "选择网络运营商", -1, 7, 4, 266, 26, BS_GROUPBOX),
        DialogItem("Button", "联通", CProxyDlg::IDC_UNICOM, 20, 14, 50, 12, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP),
        DialogItem("Button", "电信", CProxyDlg::IDC_TELECOM, 90, 14, 50, 12, BS_AUTORADIOBUTTON),
        DialogItem("Button", "其它", CProxyDlg::IDC_OTHER, 160, 14, 50, 12, BS_AUTORADIOBUTTON),
        DialogItem("Static", "服务器：", -1, 12, 38, 44, 10),
        DialogItem("ComboBox", "", CProxyDlg::IDC_ALIAS, 60, 36, 150, 80, CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP | WS_GROUP),
        DialogItem("Button", "使用代理服务器", CProxyDlg::IDC_USE_PROXY, 12, 56, 90, 12, BS_AUTOCHECKBOX | WS_TABSTOP),
        DialogItem("ComboBox", "", CProxyDlg::IDC_TYPE, 110, 55, 100, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP),
        DialogItem("Static", "地址：", -1, 12, 76, 30, 10),
        DialogItem("Edit", "", CProxyDlg::IDC_HOST, 44, 74, 120, 13, kEdit),
        DialogItem("Static", "端口：", -1, 172, 76, 30, 10),
        DialogItem("Edit", "", CProxyDlg::IDC_PORT, 204, 74, 60, 13, kEdit | ES_NUMBER),
        DialogItem("Static", "用户名：", -1, 12, 96, 34, 10),
        DialogItem("Edit", "", CProxyDlg::IDC_USER, 48, 94, 90, 13, kEdit),
        DialogItem("Static", "密码：", -1, 146, 96, 30, 10),
        DialogItem("Edit", "", CProxyDlg::IDC_PASSWORD, 178, 94, 86, 13, kEdit | ES_PASSWORD),
        DialogItem("Button", "启动服务器端口限制模式，端口为", CProxyDlg::IDC_FORCE_PORT, 12, 118, 150, 12,
                   BS_AUTOCHECKBOX | WS_TABSTOP),
        DialogItem("ComboBox", "", CProxyDlg::IDC_SERVER_PORT, 166, 117, 60, 80,
                   CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP),
        // The hidden server lists' group: only its two check boxes are set.
        DialogItem("Button", "自动选择行情服务器", CProxyDlg::IDC_AUTO_QUOTE, 12, 140, 90, 12,
                   BS_AUTOCHECKBOX | WS_DISABLED, 0, false),
        DialogItem("Button", "自动选择资讯服务器", CProxyDlg::IDC_AUTO_INFO, 110, 140, 90, 12,
                   BS_AUTOCHECKBOX | WS_DISABLED, 0, false),
        DialogItem("Button", "确定(&O)", IDOK, 160, 168, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP),
        DialogItem("Button", "取消(&C)", IDCANCEL, 220, 168, 50, 14, WS_TABSTOP),
    };
    wp::ui::RegisterDialog(nullptr, CProxyDlg::IDD, t);
    return true;
  }();
  (void)done;
}

CProxyDlg::CProxyDlg(CWnd* parent) : CDialog(IDD, parent) { RegisterProxyDialog(); }

BOOL CProxyDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  auto& config = GetServerConfig();
  // Loads before any control is filled, so the alias and operator shown are the stored ones.
  config.Load();
  CheckDlgButton(IDC_AUTO_QUOTE, BST_CHECKED);
  CheckDlgButton(IDC_AUTO_INFO, BST_CHECKED);
  alias_.SubclassDlgItem(IDC_ALIAS, this);
  type_.SubclassDlgItem(IDC_TYPE, this);
  serverPort_.SubclassDlgItem(IDC_SERVER_PORT, this);
  alias_.AddString(quill::settings::kSuggestedServer);
  alias_.AddString(quill::settings::kBackupServer);
  alias_.SetWindowText(config.m_serverAlias.c_str());
  ShowIspRadio(*this, config.m_isp);

  // The record as the connection layer would read it: a system proxy shows
  // as the HTTP proxy it names, or as none.
  std::memset(&record_, 0, sizeof(record_));
  CRegistryProxyKey key;
  // Reads through the same loader as the connection layer; record_ then remains the base for what
  // OnOK writes.
  quill::settings::LoadProxyInfo(&record_, key);

  int typeIndex = 0;
  for (const Choice& c : kTypes) {
    int i = type_.AddString(c.text);
    type_.SetItemData(i, DWORD_PTR(c.value));
    // A record without a proxy matches no row, so the first type stays selected while the box
    // below is unchecked and the list disabled.
    if (c.value == record_.type) typeIndex = i;
  }
  type_.SetCurSel(typeIndex);
  CheckDlgButton(IDC_USE_PROXY, record_.type != PROXYTYPE_NONE ? BST_CHECKED : BST_UNCHECKED);

  int portIndex = 0;
  for (const Choice& c : kServerPorts) {
    int i = serverPort_.AddString(c.text);
    serverPort_.SetItemData(i, DWORD_PTR(c.value));
    // A stored port of 443 selects row 2; 0 matches nothing, leaving row 0 selected and the box
    // unchecked.
    if (c.value == record_.serverPort) portIndex = i;
  }
  serverPort_.SetCurSel(portIndex);
  CheckDlgButton(IDC_FORCE_PORT, record_.serverPort != 0 ? BST_CHECKED : BST_UNCHECKED);
  // Needed explicitly, because setting a check box from code sends no click that would reach
  // OnCommand.
  SyncEnabled();

  SetDlgItemText(IDC_HOST, FieldText(record_.host));
  SetDlgItemInt(IDC_PORT, UINT(record_.port), FALSE);
  SetDlgItemText(IDC_USER, FieldText(record_.user));
  SetDlgItemText(IDC_PASSWORD, FieldText(record_.password));
  return TRUE;
}

void CProxyDlg::SyncEnabled() {
  type_.EnableWindow(IsDlgButtonChecked(IDC_USE_PROXY) ? TRUE : FALSE);
  serverPort_.EnableWindow(IsDlgButtonChecked(IDC_FORCE_PORT) ? TRUE : FALSE);
}

BOOL CProxyDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (id == IDC_USE_PROXY || id == IDC_FORCE_PORT) {
    // The automatic check box has already switched when its click arrives, so SyncEnabled reads
    // the new state.
    BOOL r = CDialog::OnCommand(wParam, lParam);
    SyncEnabled();
    return r;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CProxyDlg::OnOK() {
  CString host, user, password;
  GetDlgItemText(IDC_HOST, host);
  GetDlgItemText(IDC_USER, user);
  GetDlgItemText(IDC_PASSWORD, password);
  SetField(record_.host, host, 59);
  SetField(record_.user, user, 63);
  SetField(record_.password, password, 47);
  // An empty field gives 0. Only the low 16 bits are kept, so 70000 becomes 70000 - 65536 = 4464.
  record_.port = int32_t(GetDlgItemInt(IDC_PORT, nullptr, FALSE) & 0xFFFF);

  auto& config = GetServerConfig();
  config.m_isp = ReadIspRadio(*this, config.m_isp);
  CString alias;
  alias_.GetWindowText(alias);
  // The combo box accepts typed text, so the alias need not be one of the two offered servers.
  config.m_serverAlias = alias.GetString();

  // Unchecking a box overrides its list, but host, user and password are still stored and reappear
  // when the dialog is next opened.
  record_.type = IsDlgButtonChecked(IDC_USE_PROXY) ? SelectedValue(type_) : PROXYTYPE_NONE;
  record_.serverPort = IsDlgButtonChecked(IDC_FORCE_PORT) ? SelectedValue(serverPort_) : 0;

  // A registry that refuses the values is not reported; the dialog still
  // ends with OK.
  CRegistryProxyKey key;
  if (key.Open()) {
    // This value and ProxyDomain have no control here; they go back as loaded.
    key.WriteDword("UseLogon", uint32_t(record_.useLogon));
    key.WriteDword("ProxyType", uint32_t(record_.type));
    key.WriteString("ProxyHost", ProxyText(record_.host));
    key.WriteDword("ProxyPort", uint32_t(record_.port));
    key.WriteString("ProxyUser", ProxyText(record_.user));
    // Goes through WriteSealed, unlike the host and user, so code that reads this value must
    // expect that form.
    key.WriteSealed("ProxyPass", ProxyText(record_.password));
    key.WriteString("ProxyDomain", ProxyText(record_.domain));
    key.WriteDword("ProxyPort_server", uint32_t(record_.serverPort));
    key.Close();
  }
  // Saves the operator and alias even if the registry key could not be opened.
  config.Save();
  EndDialog(IDOK);
}

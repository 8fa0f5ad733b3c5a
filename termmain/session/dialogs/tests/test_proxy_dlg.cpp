/*
 * Checks how the proxy dialog moves settings between its controls and two stores: the registry key
 * for the proxy and the server port, and servers.ini for the ISP word and the alias. A test writes
 * the stored values, creates the dialog so that it loads them, changes controls, sends OK or
 * Cancel and reads the stores back. The fixture points the user and program folders at temporary
 * ones before it opens the key, and the Cancel test counts on that key starting without a host.
 */
#include <gtest/gtest.h>

#include "proxy_dlg.h"
#include "proxy_settings_key.h"
#include "registry.h"
#include "secrets.h"
#include "server_config.h"
#include "temp_folder.h"
#include "user_folders.h"

namespace {

using quill::settings::GetServerConfig;

class ProxyDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    wp::SetUserConfigFolder(config_.path());
    GetServerConfig().SetAppFolder(program_.path() + "/");
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, CRegistryProxyKey::kKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &key_, nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    // Closed while the temporary configuration folder is still set.
    RegCloseKey(key_);
    GetServerConfig().SetAppFolder("");
    wp::SetUserConfigFolder("");
  }
  void SetDword(const char* name, DWORD v) {
    // Written low byte first, whatever the machine's own order: 1080 is 0x0438 and gives the bytes
    // 38 04 00 00.
    BYTE b[4] = {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
    RegSetValueEx(key_, name, 0, REG_DWORD, b, 4);
  }
  void SetString(const char* name, const char* s) {
    // The size includes the closing zero, as REG_SZ expects, so "bob" is stored as 4 bytes.
    RegSetValueEx(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(s), DWORD(std::strlen(s) + 1));
  }
  // Stays 0 when the value does not exist, which is how the Cancel test sees that nothing was
  // written.
  DWORD Type(const char* name) {
    DWORD type = 0, size = 0;
    RegQueryValueEx(key_, name, nullptr, &type, nullptr, &size);
    return type;
  }
  // A missing value reads as 0, just like a stored 0, so a test that expects 0 has to store
  // something else first.
  DWORD Dword(const char* name) {
    DWORD type = 0, v = 0, size = 4;
    RegQueryValueEx(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
    return v;
  }
  // The cast is right only for ids that belong to combo boxes, as GetDlgItem returns a plain CWnd
  // pointer.
  CComboBox* Combo(CDialog& d, UINT id) { return static_cast<CComboBox*>(d.GetDlgItem(int(id))); }

  TempFolder config_, program_;
  HKEY key_ = nullptr;
};

TEST_F(ProxyDialog, AStoredRecordShowsAndOkWithoutChangesKeepsIt) {
  SetDword("ProxyType", PROXYTYPE_SOCKS5);
  SetString("ProxyHost", "127.0.0.9");
  SetDword("ProxyPort", 1080);
  SetString("ProxyUser", "bob");
  SetString("ProxyPass", "clear-secret");  // an older installation's clear value
  // A server port other than 0 comes up as a checked IDC_FORCE_PORT; the next test expects 0 once
  // that box is unchecked.
  SetDword("ProxyPort_server", 443);
  CProxyDlg dlg;
  ASSERT_TRUE(dlg.Create(CProxyDlg::IDD));
  EXPECT_TRUE(dlg.IsDlgButtonChecked(CProxyDlg::IDC_USE_PROXY));
  EXPECT_TRUE(dlg.GetDlgItem(CProxyDlg::IDC_TYPE)->IsWindowEnabled());
  CString text;
  // Compares the text of the selected line, so the test does not depend on the order of the lines.
  Combo(dlg, CProxyDlg::IDC_TYPE)->GetLBText(Combo(dlg, CProxyDlg::IDC_TYPE)->GetCurSel(), text);
  EXPECT_EQ(text, "SOCKS5");
  Combo(dlg, CProxyDlg::IDC_SERVER_PORT)->GetLBText(Combo(dlg, CProxyDlg::IDC_SERVER_PORT)->GetCurSel(), text);
  EXPECT_EQ(text, "443");
  EXPECT_TRUE(dlg.IsDlgButtonChecked(CProxyDlg::IDC_FORCE_PORT));
  dlg.GetDlgItemText(CProxyDlg::IDC_HOST, text);
  EXPECT_EQ(text, "127.0.0.9");
  dlg.GetDlgItemText(CProxyDlg::IDC_PASSWORD, text);
  EXPECT_EQ(text, "clear-secret");
  EXPECT_TRUE(dlg.IsDlgButtonChecked(CProxyDlg::IDC_OTHER)) << "no ISP word";

  dlg.SendMessage(WM_COMMAND, IDOK);
  EXPECT_EQ(dlg.m_nModalResult, IDOK);
  EXPECT_EQ(Dword("ProxyType"), DWORD(PROXYTYPE_SOCKS5));
  EXPECT_EQ(Dword("ProxyPort_server"), 443u);
  EXPECT_EQ(Dword("ProxyPort"), 1080u);
  // OK rewrites the password even though nobody changed it: the value went in as REG_SZ and comes
  // out as REG_BINARY.
  EXPECT_EQ(Type("ProxyPass"), DWORD(REG_BINARY)) << "the password is stored sealed";
  ProxyInfo back{};
  CRegistryProxyKey key;
  // Reads through the settings code and not the raw key, which shows that the sealed bytes still
  // give the old password.
  quill::settings::LoadProxyInfo(&back, key);
  EXPECT_EQ(ProxyText(back.password), "clear-secret");
  EXPECT_EQ(ProxyText(back.user), "bob");
  dlg.DestroyWindow();
}

TEST_F(ProxyDialog, UncheckedChoicesStoreNoProxyAndNoServerPort) {
  SetDword("ProxyType", PROXYTYPE_HTTP);
  SetDword("ProxyPort_server", 5188);
  CProxyDlg dlg;
  ASSERT_TRUE(dlg.Create(CProxyDlg::IDD));
  // CheckDlgButton changes only the mark and sends no notice, so BN_CLICKED is sent by hand to run
  // the handler that disables the fields.
  dlg.CheckDlgButton(CProxyDlg::IDC_USE_PROXY, BST_UNCHECKED);
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CProxyDlg::IDC_USE_PROXY, BN_CLICKED), 0);
  EXPECT_FALSE(dlg.GetDlgItem(CProxyDlg::IDC_TYPE)->IsWindowEnabled());
  dlg.CheckDlgButton(CProxyDlg::IDC_FORCE_PORT, BST_UNCHECKED);
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CProxyDlg::IDC_FORCE_PORT, BN_CLICKED), 0);
  EXPECT_FALSE(dlg.GetDlgItem(CProxyDlg::IDC_SERVER_PORT)->IsWindowEnabled());
  dlg.SendMessage(WM_COMMAND, IDOK);
  EXPECT_EQ(Dword("ProxyType"), 0u);
  // The port was 5188 at the start, so 0 shows that OK replaced it.
  EXPECT_EQ(Dword("ProxyPort_server"), 0u);
  dlg.DestroyWindow();
}

TEST_F(ProxyDialog, TheIspWordAndAliasGoToServersIni) {
  auto& config = GetServerConfig();
  config.m_isp = "网通";
  config.m_serverAlias = "备用服务器";
  // Saved before the dialog is made, so the file and the object in memory agree whichever of them
  // it reads.
  config.Save();
  CProxyDlg dlg;
  ASSERT_TRUE(dlg.Create(CProxyDlg::IDD));
  EXPECT_TRUE(dlg.IsDlgButtonChecked(CProxyDlg::IDC_UNICOM)) << "网通 shows as 联通";
  CString alias;
  dlg.GetDlgItemText(CProxyDlg::IDC_ALIAS, alias);
  EXPECT_EQ(alias, "备用服务器");
  // The first two ids bound the group and the third is the button to mark; the others in the range
  // lose their mark.
  dlg.CheckRadioButton(CProxyDlg::IDC_UNICOM, CProxyDlg::IDC_OTHER, CProxyDlg::IDC_TELECOM);
  dlg.SetDlgItemText(CProxyDlg::IDC_ALIAS, "127.0.0.7");
  dlg.SendMessage(WM_COMMAND, IDOK);
  // Cleared so that the values compared below must come from the file that OK wrote, not from what
  // was left in memory.
  config.m_isp.clear();
  config.m_serverAlias.clear();
  config.Load();
  EXPECT_EQ(config.m_isp, "电信");
  EXPECT_EQ(config.m_serverAlias, "127.0.0.7");
  dlg.DestroyWindow();
}

TEST_F(ProxyDialog, CancelWritesNothing) {
  CProxyDlg dlg;
  ASSERT_TRUE(dlg.Create(CProxyDlg::IDD));
  dlg.SetDlgItemText(CProxyDlg::IDC_HOST, "10.0.0.1");
  dlg.SendMessage(WM_COMMAND, IDCANCEL);
  // Type 0 means that the value was never created, so even an empty string written by Cancel would
  // be noticed.
  EXPECT_EQ(Type("ProxyHost"), 0u);
  dlg.DestroyWindow();
}

}  // namespace

// The password, proxy and server dialogs, driven offscreen.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "clock.h"
#include "controls.h"
#include "message_box_log.h"
#include "server_filter.h"
#include "temp_folder.h"
#include "template_dialog.h"
#include "text_codec.h"
#include "ui_test_util.h"
#include "update_password_dlg.h"
#include "update_proxy_dlg.h"
#include "update_server_dlg.h"
#include "updater_resources.h"
#include "updater_test_util.h"
#include "user_folders.h"

namespace {

// A dialog that runs a step once it is up (inside its modal loop).
template <class Dialog>
class Driven : public Dialog {
 public:
  using Dialog::Dialog;
  // May be left empty; the dialog then runs without a step.
  std::function<void(Driven&)> whenShown;
  BOOL OnInitDialog() override {
    BOOL r = Dialog::OnInitDialog();
    // A zero timer queues the step instead of running it here, so OnInitDialog has returned and
    // the modal loop is turning when the step sends OK. A step run directly would act on a dialog
    // that is still being set up.
    if (whenShown) QTimer::singleShot(0, [this] { whenShown(*this); });
    return r;
  }
};

// Reads the control's own WS_VISIBLE bit. IsWindowVisible also asks the parents, and the proxy
// tests create their dialog without showing it themselves.
bool Shown(CWnd& dialog, UINT id) { return (wp::GetWindowStyle(::GetDlgItem(dialog.m_hWnd, int(id))) & WS_VISIBLE) != 0; }
bool Enabled(CWnd& dialog, UINT id) { return ::IsWindowEnabled(::GetDlgItem(dialog.m_hWnd, int(id))) != 0; }
std::string ItemText(CWnd& dialog, UINT id) {
  CString s;
  dialog.GetDlgItemText(int(id), s);
  return s.GetString();
}
// BM_CLICK is sent, not posted, so the dialog's handlers have run by the time this returns and the
// caller can check the result at once.
void Click(CWnd& dialog, UINT id) { ::SendMessage(::GetDlgItem(dialog.m_hWnd, int(id)), BM_CLICK, 0, 0); }

// Presses OK twice within one modal run: with the empty field, which must give one message box and
// leave the dialog up, then with a password, which must end the loop with IDOK.
TEST(PasswordDialog, AnEmptyPasswordIsRefusedAndTheDialogStays) {
  REQUIRE_USER_LANGUAGE(LANG_ID_SIMPLIFIED_CHINESE);
  ResourceService service;
  MessageBoxLog boxes;
  Driven<CUpdatePasswordDlg> dlg;
  bool stayed = false;
  std::string caption;
  dlg.whenShown = [&](auto& d) {
    caption = ItemText(d, 0);
    CString title;
    d.GetWindowText(title);
    caption = title.GetString();
    d.SendMessage(WM_COMMAND, IDOK);
    stayed = d.IsWindowVisible() != 0;
    d.SetDlgItemText(CUpdatePasswordDlg::IDC_PASSWORD, "口令2024");
    // This second OK is what lets DoModal return; without it the test would hang in the modal
    // loop.
    d.SendMessage(WM_COMMAND, IDOK);
  };
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"请输入密码"});
  EXPECT_EQ(caption, "密码错误，请重新输入密码");
  // The password is read from the member after the window has gone, so OK must have copied it out
  // of the edit field.
  EXPECT_EQ(dlg.m_password, CString("口令2024"));
  EXPECT_EQ(dlg.m_hWnd, 0u);
}

// The password layout gets a string under its own id and the server layout gets none, so both
// outcomes of PageTitle are covered.
TEST(UpdaterDialogs, APageTakesItsTitleFromTheStringOfItsLayoutsId) {
  ResourceService service;
  wp::ui::RegisterString(Program(), IDD_UPDATE_PASSWORD, "重新输入密码", LANG_ID_SIMPLIFIED_CHINESE);
  const UITemplateRecord* password = service->GetDialogTemplate(Program(), IDD_UPDATE_PASSWORD, TRUE);
  ASSERT_NE(password, nullptr);
  // The string is registered in Simplified Chinese only; under a Traditional interface the service
  // is expected to hand it out in Traditional characters.
  EXPECT_EQ(PageTitle(*password), service->IsTraditional() ? "重新輸入密碼" : "重新输入密码");
  const UITemplateRecord* server = service->GetDialogTemplate(Program(), IDD_UPDATE_SERVER, TRUE);
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(PageTitle(*server), "") << "no string: the layout's caption stays";
}

// With the program's module forgotten the service finds no layout, so DoModal must give -1 and
// leave no window behind.
TEST(UpdaterDialogs, AMissingTemplateMakesTheTemplateDialogsReturnMinusOne) {
  wp::ui::ForgetModule(Program());
  {
    ResourceService service;
    CUpdatePasswordDlg password;
    EXPECT_EQ(password.DoModal(), -1);
    CUpdateServerDlg server;
    EXPECT_EQ(server.DoModal(), -1);
    EXPECT_EQ(server.m_hWnd, 0u);
  }
  // Puts back what ForgetModule removed, since later tests in the same process need the layouts.
  RegisterUpdaterResources();
}

// Builds a record as the dialog receives it: the text fields hold code-page bytes, so the UTF-8
// user name is converted first.
ProxyInfo Record(int32_t type, const char* user, int32_t serverPort, int32_t port = 8080) {
  ProxyInfo r{};
  r.type = type;
  wp::CopyToField(r.host, sizeof r.host, "10.0.0.1");
  wp::CopyToField(r.user, sizeof r.user, wp::ToCodePage(user));
  r.serverPort = serverPort;
  r.port = port;
  return r;
}

// Opens the dialog modeless, so a test can click and look step by step without a modal loop. The
// dialog writes its results through the pointer passed to Open, which is why the tests check their
// own record afterwards.
class ProxyDialog : public ::testing::Test {
 protected:
  void Open(ProxyInfo& record) {
    dlg_ = std::make_unique<CUpdateProxyDlg>(&record);
    ASSERT_TRUE(dlg_->Create(CUpdateProxyDlg::IDD));
  }
  void TearDown() override {
    // A test may already have destroyed the window itself; only one that still exists is destroyed
    // here.
    if (dlg_ && dlg_->m_hWnd) dlg_->DestroyWindow();
  }
  using D = CUpdateProxyDlg;
  ResourceService service_;
  MessageBoxLog boxes_;
  std::unique_ptr<CUpdateProxyDlg> dlg_;
};

// An ISA record with an empty user name opens with the Windows log-on ticked and the credential
// fields greyed. Unticking the box enables the fields, and ticking it again must make OK drop
// whatever they contain.
TEST_F(ProxyDialog, AnIsaRecordWithoutAUserConnectsAsTheWindowsUser) {
  ProxyInfo r = Record(UPDATER_PROXY_ISA, "", 5188);
  Open(r);
  CWnd& d = *dlg_;
  for (UINT id : {D::IDC_USE_PROXY, D::IDC_ISA, D::IDC_WINDOWS_LOGON}) EXPECT_EQ(d.IsDlgButtonChecked(int(id)), 1u) << id;
  for (UINT id : {D::IDC_AUTHENTICATE, D::IDC_USER_LABEL, D::IDC_USER, D::IDC_PASSWORD_LABEL, D::IDC_PASSWORD,
                  D::IDC_DOMAIN_LABEL, D::IDC_DOMAIN})
    EXPECT_FALSE(Enabled(d, id)) << id;
  for (UINT id : {D::IDC_WINDOWS_LOGON, D::IDC_DOMAIN_LABEL, D::IDC_DOMAIN}) EXPECT_TRUE(Shown(d, id)) << id;
  for (UINT id : {D::IDC_PORT_NOTE, D::IDC_RESTRICT_PORT, D::IDC_SERVER_PORT}) EXPECT_FALSE(Shown(d, id)) << id;
  Click(d, D::IDC_WINDOWS_LOGON);
  for (UINT id : {D::IDC_USER, D::IDC_PASSWORD, D::IDC_DOMAIN}) EXPECT_TRUE(Enabled(d, id)) << id;
  Click(d, D::IDC_WINDOWS_LOGON);
  // Puts text into the user field while the Windows log-on is ticked, to prove that OK ignores it.
  d.SetDlgItemText(D::IDC_USER, "有人");
  d.SendMessage(WM_COMMAND, IDOK);
  EXPECT_EQ(dlg_->m_nModalResult, IDOK);
  EXPECT_EQ(r.type, UPDATER_PROXY_ISA);
  EXPECT_EQ(r.useLogon, 1);
  EXPECT_EQ(std::string(r.user), "") << "the Windows user: no credentials";
  EXPECT_EQ(std::string(r.password), "");
  EXPECT_EQ(std::string(r.domain), "");
  // The record came in with 5188, but the port restriction is hidden for ISA, so OK clears it.
  EXPECT_EQ(r.serverPort, 0);
}

// The stored port is compared as text with the start of each list item. 12345 begins none, so the
// first item, 22223, is selected and written to the record at once; 5 begins "5188", which is
// selected while the record keeps 5 until OK.
TEST_F(ProxyDialog, ARestrictedPortIsMatchedByTheBeginningOfAnItem) {
  {
    ProxyInfo r = Record(PROXYTYPE_SOCKS5, "u", 12345);
    Open(r);
    EXPECT_EQ(dlg_->IsDlgButtonChecked(D::IDC_RESTRICT_PORT), 1u);
    EXPECT_EQ(ItemText(*dlg_, D::IDC_SERVER_PORT), "22223");
    EXPECT_EQ(r.serverPort, 22223) << "no item begins with it: the first item's port";
    // The first window has to go before Open replaces the dialog object for the second record.
    dlg_->DestroyWindow();
  }
  ProxyInfo r = Record(PROXYTYPE_SOCKS5, "u", 5);
  Open(r);
  EXPECT_EQ(ItemText(*dlg_, D::IDC_SERVER_PORT), "5188");
  EXPECT_EQ(r.serverPort, 5) << "kept until OK reads the item";
  dlg_->SendMessage(WM_COMMAND, IDOK);
  EXPECT_EQ(r.serverPort, 5188);
}

// Starts from a record without a proxy, where the host and type controls are disabled until the
// proxy box is ticked, then clicks through the five types.
TEST_F(ProxyDialog, ATypeButtonPutsItsDefaultPortAndTheTypeDecidesTheCredentials) {
  ProxyInfo r = Record(PROXYTYPE_NONE, "", 0, 3128);
  Open(r);
  CWnd& d = *dlg_;
  EXPECT_FALSE(Enabled(d, D::IDC_HOST));
  EXPECT_FALSE(Enabled(d, D::IDC_SOCKS5));
  Click(d, D::IDC_USE_PROXY);
  EXPECT_TRUE(Enabled(d, D::IDC_HOST));
  struct Case {
    UINT button;
    const char* port;
    bool credentials;
  };
  for (Case c : {Case{D::IDC_SOCKS5, "1080", true}, Case{D::IDC_HTTP, "80", true}, Case{D::IDC_SOCKS4, "1080", false},
                 Case{D::IDC_SOCKS4A, "1080", false}, Case{D::IDC_ISA, "8080", true}}) {
    // Resetting the port makes each click prove itself: SOCKS4 and SOCKS4A both give 1080, so a
    // stale value from the previous case would otherwise pass.
    d.SetDlgItemText(D::IDC_PORT, "1");
    Click(d, c.button);
    EXPECT_EQ(d.IsDlgButtonChecked(int(c.button)), 1u) << c.button;
    EXPECT_EQ(ItemText(d, D::IDC_PORT), c.port) << c.button;
    EXPECT_EQ(Enabled(d, D::IDC_USER), c.credentials) << c.button;
    EXPECT_EQ(Enabled(d, D::IDC_PASSWORD), c.credentials) << c.button;
  }
}

// Ticking the proxy box selects no type by itself, so OK must show the message, keep the dialog
// from ending with IDOK and leave the record's type alone.
TEST_F(ProxyDialog, AProxyWithoutATypeIsRefused) {
  ProxyInfo r = Record(PROXYTYPE_NONE, "", 0);
  Open(r);
  Click(*dlg_, D::IDC_USE_PROXY);
  dlg_->SendMessage(WM_COMMAND, IDOK);
  EXPECT_EQ(boxes_.Last(), service_->IsTraditional() ? "請選擇代理類型" : "请选择代理类型");
  EXPECT_NE(dlg_->m_nModalResult, IDOK);
  EXPECT_EQ(r.type, PROXYTYPE_NONE);
}

// Types more than the fields can hold: 40 characters of two code-page bytes are 80 bytes for the
// user, and the host gets 70. The cut must leave room for the terminator and must not split a
// double-byte character.
TEST_F(ProxyDialog, TypedTextFillsTheFieldsTerminatedAndCutOnWholeCharacters) {
  ProxyInfo r = Record(PROXYTYPE_SOCKS5, "", 0);
  Open(r);
  std::string user, host;
  for (int i = 0; i < 40; ++i) user += "用";
  for (int i = 0; i < 70; ++i) host += "h";
  dlg_->SetDlgItemText(D::IDC_USER, user.c_str());
  dlg_->SetDlgItemText(D::IDC_HOST, host.c_str());
  dlg_->SetDlgItemText(D::IDC_PASSWORD, "口令");
  dlg_->CheckDlgButton(D::IDC_AUTHENTICATE, BST_CHECKED);
  dlg_->SendMessage(WM_COMMAND, IDOK);
  ASSERT_EQ(dlg_->m_nModalResult, IDOK);
  EXPECT_EQ(r.useLogon, 1);
  // strnlen keeps the read inside the field even if the terminator were missing; the length check
  // then reports it.
  EXPECT_EQ(std::string(r.host, strnlen(r.host, sizeof r.host)), std::string(59, 'h'));
  size_t userBytes = strnlen(r.user, sizeof r.user);
  EXPECT_EQ(userBytes, 62u) << "31 whole characters of two bytes, then the terminator";
  // The typed text is UTF-8, where this character takes three bytes, so the 31 characters kept are
  // its first 93 bytes.
  EXPECT_EQ(wp::FromCodePage(std::string(r.user, userBytes)), user.substr(0, 31 * 3));
  EXPECT_EQ(wp::FromCodePage(r.password), "口令");
  EXPECT_EQ(std::string(r.domain), "") << "only an ISA proxy keeps a domain";
}

// Runs the whole countdown: tick n shows 31 - n seconds, so tick 1 shows 30 and tick 30 shows 1,
// and tick 31 takes the highlighted item as OK would.
TEST(ServerDialog, CountsDownFromThirtyAndTakesTheHighlightedProvinceOnTheThirtyFirstTick) {
  REQUIRE_USER_LANGUAGE(LANG_ID_SIMPLIFIED_CHINESE);
  TempFolder config;
  // The chosen province is stored in the user's configuration, so the test works in a temporary
  // folder and puts the old one back at its end.
  const std::string saved = wp::UserConfigFolder();
  wp::SetUserConfigFolder(config.path());
  WriteChosenProvince(8);
  ResourceService service;
  // Timers follow this clock, so 31 seconds pass through Advance without any real waiting.
  wp::ScopedVirtualClock clock;
  Driven<CUpdateServerDlg> dlg;
  dlg.m_serviceName = "升级服务";
  // Each pair is a province and its number of servers. Province 31 has none and gets no list item,
  // so two items are expected from three pairs.
  dlg.m_provinces = {{1, 2}, {8, 1}, {31, 0}};
  std::vector<std::string> items, countdown;
  std::string caption, before;
  int selected = -1;
  dlg.whenShown = [&](auto& d) {
    CString title;
    d.GetWindowText(title);
    caption = title.GetString();
    HWND list = ::GetDlgItem(d.m_hWnd, CUpdateServerDlg::IDC_SERVERS);
    int n = int(::SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[128] = {};
      ::SendMessage(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
      items.push_back(text);
    }
    selected = int(::SendMessage(list, LB_GETCURSEL, 0, 0));
    before = ItemText(d, CUpdateServerDlg::IDC_COUNTDOWN);
    for (int tick = 1; tick <= 30; ++tick) {
      clock->Advance(1000);
      countdown.push_back(ItemText(d, CUpdateServerDlg::IDC_COUNTDOWN));
    }
    // Back to 北京 by hand: the 31st tick takes what is highlighted then.
    ::SendMessage(list, LB_SETCURSEL, 0, 0);
    // This tick ends the dialog, so nothing may be read from its controls afterwards.
    clock->Advance(1000);
  };
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(caption, "升级服务");
  EXPECT_EQ(items, (std::vector<std::string>{"北京服务器（2个）", "广东服务器（1个）"}));
  EXPECT_EQ(selected, 1) << "the stored province is highlighted";
  EXPECT_EQ(before, "请选择服务器");
  ASSERT_EQ(countdown.size(), 30u);
  EXPECT_EQ(countdown.front(), "系统将在30秒后选择当前服务器并进入接收状态");
  EXPECT_EQ(countdown.back(), "系统将在1秒后选择当前服务器并进入接收状态");
  // The store held 8 before the dialog ran; 1 shows that the item highlighted at the last tick was
  // saved, not the one selected at the start.
  EXPECT_EQ(ReadChosenProvince(), 1u);
  wp::SetUserConfigFolder(saved);
}

// The only province has no servers, so the list is empty and nothing can be highlighted; OK must
// then leave the dialog open.
TEST(ServerDialog, OkWithoutAHighlightedProvinceDoesNothing) {
  ResourceService service;
  CUpdateServerDlg dlg;
  dlg.m_provinces = {{3, 0}};
  ASSERT_TRUE(dlg.Create(CUpdateServerDlg::IDD));
  dlg.SendMessage(WM_COMMAND, IDOK);
  EXPECT_NE(dlg.m_nModalResult, IDOK);
  dlg.DestroyWindow();
}

}  // namespace

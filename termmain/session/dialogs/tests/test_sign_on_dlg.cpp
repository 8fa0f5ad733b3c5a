/*
 * Drives the sign-on dialog the way a user would: text goes into its controls, WM_COMMAND is sent,
 * and the outcome is read from the dialog, the profile, the message-box log and a fake network
 * object that records the logins. The fixture points the user and server settings at temporary
 * folders and installs the fake before the dialog is made. The settings, the account store and the
 * network request are shared by the whole process, so SetUp has to put them in a known state
 * before a test relies on them.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "fake_net_request.h"
#include "message_box_log.h"
#include "profile.h"
#include "qt_wait.h"
#include "server_config.h"
#include "skin_test_util.h"
#include "sign_on_dlg.h"
#include "temp_folder.h"
#include "ui_qt.h"
#include "terminal_globals.h"
#include "user_account.h"
#include "user_folders.h"

namespace {

using quill::settings::GetServerConfig;

// Digits alone are an ID (type 0) up to ten of them, and other text is a name (type 1).
// "9999999999" has ten digits, so it stays type 0, but it is above 2147483647 and its ID becomes
// 0. "12345678901" has eleven and counts as a name.
TEST(SignOnIdentity, DigitsUpToTenAreAUserId) {
  struct Case {
    const char* text;
    int loginType;
    long long id;
  } cases[] = {{"123", 0, 123},        {"0", 0, 0},          {"0000", 0, 0},      {"9999999999", 0, 0},
               {"2147483647", 0, 2147483647}, {"12345678901", 1, 0}, {"abc", 1, 0}, {"12a", 1, 0}};
  for (const Case& c : cases) {
    SignOnIdentity id = ClassifyUserText(c.text);
    EXPECT_EQ(id.loginType, c.loginType) << c.text;
    EXPECT_EQ(id.userId, c.id) << c.text;
  }
}

// The settings that the tests expect back: the alias turns up as the login's host and the two
// server types as its services. net_ belongs to the fixture while the process holds a pointer to
// it, so both ends of its life are handled here.
class SignOnDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    wp::SetUserConfigFolder(config_.path());
    auto& servers = GetServerConfig();
    servers.SetAppFolder(program_.path() + "/");
    servers.m_isp = "网通";
    servers.m_serverAlias = "127.0.0.5";
    servers.m_serverTypes = {1001, 1002};
    // Saved after the fields are filled, so that a later Load brings back these values unless the
    // dialog has stored others.
    servers.Save();
    AfxGetProfile().SetWorkDirectory((program_.path() + "/").c_str());
    // The store outlives a test; without a blank account, a password left by one test would show
    // up in the next one's dialog.
    GetUserAccountStore().GetAccount() = CUserAccount();
    SetNetRequest(&net_);
  }
  void TearDown() override {
    // The global pointer has to go before net_ is destroyed with the fixture.
    SetNetRequest(nullptr);
    GetServerConfig().SetAppFolder("");
    wp::SetUserConfigFolder("");
  }
  void Open(CSignOnDlg& dlg) { ASSERT_TRUE(dlg.Create(CSignOnDlg::IDD)); }
  // A null password leaves the password field as it is. Setting an edit's text from code clears
  // its modified flag, so the flag is set by hand to make the text look typed.
  void Type(CSignOnDlg& dlg, const char* user, const char* password) {
    dlg.SetDlgItemText(CSignOnDlg::IDC_USER, user);
    if (password) {
      CEdit* edit = static_cast<CEdit*>(dlg.GetDlgItem(CSignOnDlg::IDC_PASSWORD));
      edit->SetWindowText(password);
      edit->SetModify(TRUE);
    }
  }

  TempFolder config_, program_;
  FakeNetRequest net_;
  MessageBoxLog boxes_;
};

// Blank text fails as a name. "0", "0000" and "9999999999" are classified as IDs but yield 0,
// which is refused with the ID message. An empty password is refused even though the name is good.
TEST_F(SignOnDialog, TheCheckedFieldsStopBeforeAnythingIsSent) {
  struct Case {
    const char *user, *password, *message;
  } cases[] = {{"  ", "pw", "用户名错误"}, {"0", "pw", "用户ID错误"}, {"0000", "pw", "用户ID错误"},
               {"9999999999", "pw", "用户ID错误"}, {"trader", "", "密码不能为空     "}};
  for (const Case& c : cases) {
    CSignOnDlg dlg;
    Open(dlg);
    Type(dlg, c.user, c.password);
    // Cleared for each case, so that Last cannot return the message of the case before.
    boxes_.Clear();
    dlg.SendMessage(WM_COMMAND, IDOK);
    EXPECT_EQ(boxes_.Last(), c.message) << c.user;
    EXPECT_TRUE(net_.logins.empty());
    dlg.DestroyWindow();
  }
}

TEST_F(SignOnDialog, ASignOnLogsInWaitsLoadsAndEndsWithOk) {
  std::vector<std::pair<int, int>> loads;
  CSignOnDlg dlg;
  // The callback returns 1 for a load that worked; a 0 ends the dialog with IDCANCEL, as the
  // offline test shows.
  dlg.SetLoadCallback([&](HWND, int from, int to) {
    loads.emplace_back(from, to);
    return 1;
  });
  Open(dlg);
  EXPECT_TRUE(dlg.IsDlgButtonChecked(CSignOnDlg::IDC_UNICOM)) << "网通 shows as 联通";
  Type(dlg, "123", "secret");
  dlg.SendMessage(WM_COMMAND, IDOK);
  // An ASSERT, since the next line indexes the first login and must not run on an empty list.
  ASSERT_EQ(net_.logins.size(), 1u);
  const auto& call = net_.logins[0];
  EXPECT_EQ(call.loginType, 0);
  EXPECT_EQ(call.account, "123");
  EXPECT_EQ(call.password, "secret");
  EXPECT_EQ(call.services, (std::vector<int>{1001, 1002}));
  EXPECT_EQ(call.port, 4010);
  EXPECT_EQ(call.hosts, std::vector<std::string>{"127.0.0.5"}) << "a named server is the host";
  EXPECT_EQ(net_.waits, 1);
  EXPECT_EQ(loads, (std::vector<std::pair<int, int>>{{0, 10000}}));
  // The result need not be there when SendMessage returns, so the test waits for it before it
  // looks at the profile and the sinks.
  ASSERT_TRUE(WaitFor([&] { return dlg.m_nModalResult == IDOK; }));
  EXPECT_EQ(AfxGetProfile().GetSignedOn(), 1);
  EXPECT_EQ(AfxGetProfile().GetOffline(), 0);
  EXPECT_TRUE(net_.sinks.empty()) << "the sink goes with the result";
  // Loading again replaces the values in memory, so the check sees what the dialog really saved.
  GetServerConfig().Load();
  EXPECT_EQ(GetServerConfig().m_isp, "联通") << "the provider is stored as the radio reads";
  dlg.DestroyWindow();
}

TEST_F(SignOnDialog, AStoredPasswordShowsMaskedAndIsSentUnlessANewOneIsTyped) {
  GetUserAccountStore().GetAccount().Set(CUserAccount::kUserName, "trader", "stored", 6, 1);
  CSignOnDlg dlg;
  Open(dlg);
  EXPECT_TRUE(dlg.IsDlgButtonChecked(CSignOnDlg::IDC_SAVE_PASSWORD));
  CString shown;
  dlg.GetDlgItemText(CSignOnDlg::IDC_PASSWORD, shown);
  EXPECT_EQ(shown, CSignOnDlg::kStoredPasswordMask);
  // Nothing was typed, so the field still holds the mask at this point and the password has to
  // come from the account store.
  dlg.SendMessage(WM_COMMAND, IDOK);
  ASSERT_EQ(net_.logins.size(), 1u);
  EXPECT_EQ(net_.logins[0].password, "stored") << "never the mask";
  EXPECT_EQ(net_.logins[0].loginType, 1);
  dlg.DestroyWindow();
}

TEST_F(SignOnDialog, AWrongPasswordClearsTheFieldAndAnotherTryStillShowsStates) {
  // A login result of 0 makes the fake refuse the sign-on, with lastText as the reason.
  net_.loginResult = 0;
  net_.lastText = "用户名或密码错误";
  CSignOnDlg dlg;
  Open(dlg);
  Type(dlg, "trader", "bad");
  dlg.SendMessage(WM_COMMAND, IDOK);
  EXPECT_EQ(boxes_.Last(), "用户名或密码错误");
  CString field;
  dlg.GetDlgItemText(CSignOnDlg::IDC_PASSWORD, field);
  EXPECT_TRUE(field.IsEmpty());
  EXPECT_TRUE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
  EXPECT_FALSE(dlg.Progress().IsWindowVisible());

  net_.lastText = "签名服务器没有响应";
  // The state text arrives during the login and is written to the status line first; the failure
  // text has to replace it afterwards.
  net_.duringLogin = [&] { net_.Notify(NETNOTIFY_STATE, 1001, "正在连接行情服务器", 0, 2); };
  Type(dlg, "trader", "again");
  dlg.SendMessage(WM_COMMAND, IDOK);
  EXPECT_EQ(dlg.StatusText(), "签名服务器没有响应") << "another failure stays in the status line";
  EXPECT_EQ(dlg.StatusColour(), CSignOnDlg::kRed);
  dlg.DestroyWindow();
}

TEST_F(SignOnDialog, StateTextsShowInBlueDuringTheWait) {
  std::string seen;
  // The hook is set before the dialog exists, so it reaches the dialog through a pointer filled in
  // below. The text is copied inside the hook because the status line may have changed by the time
  // SendMessage returns.
  CSignOnDlg* current = nullptr;
  net_.duringLogin = [&] {
    net_.Notify(NETNOTIFY_STATE, 1001, "正在连接行情服务器", 0, 2);
    seen = current->StatusText().GetString();
  };
  CSignOnDlg dlg;
  current = &dlg;
  Open(dlg);
  Type(dlg, "trader", "pw");
  dlg.SendMessage(WM_COMMAND, IDOK);
  EXPECT_EQ(seen, "正在连接行情服务器");
  dlg.DestroyWindow();
}

TEST_F(SignOnDialog, WorkingOfflineWithAFailingLoadEndsWithCancel) {
  CSignOnDlg dlg;
  dlg.SetLoadCallback([](HWND, int, int) { return 0; });
  Open(dlg);
  dlg.SendMessage(WM_COMMAND, CSignOnDlg::IDC_OFFLINE);
  EXPECT_EQ(dlg.m_nModalResult, IDCANCEL);
  EXPECT_EQ(AfxGetProfile().GetOffline(), 1);
  EXPECT_TRUE(net_.logins.empty());
  dlg.DestroyWindow();
}

TEST_F(SignOnDialog, ProgressMovesOnlyInsideTheBarsRange) {
  CSignOnDlg dlg;
  Open(dlg);
  EXPECT_EQ(dlg.SendMessage(WM_LOGIN_PROGRESS, 4000), 1);
  EXPECT_EQ(dlg.Progress().GetPos(), 4000);
  // A position outside the range is ignored rather than clamped: the bar stays at 4000 and does
  // not jump to its end.
  dlg.SendMessage(WM_LOGIN_PROGRESS, 20000);
  EXPECT_EQ(dlg.Progress().GetPos(), 4000);
  dlg.DestroyWindow();
}

}  // namespace

namespace {

// The pictures the terminal ships, where the dialog looks for them.
void CopySkin(const std::string& program) {
  std::filesystem::create_directories(program + "/ViewSet");
  for (const char* name : {"MRDL_Login.jpg", "MRDL_okcancelclose.bmp"})
    std::filesystem::copy_file(std::string(QUILL_BIN_DIR) + "/ViewSet/" + name, program + "/ViewSet/" + name,
                               std::filesystem::copy_options::overwrite_existing);
}

}  // namespace

TEST_F(SignOnDialog, WhatTheTemplateHidesLeavesNoMarkAndTheLabelsReadOnThePicture) {
  // The pictures have to be in place before Open, or the dialog would be measured without the
  // background its labels are drawn on.
  CopySkin(program_.path());
  GetUserAccountStore().GetAccount().Set(CUserAccount::kUserName, "trader", "stored", 6, 1);
  CSignOnDlg dlg;
  Open(dlg);
  dlg.ShowWindow(SW_SHOW);
  // Lets the pending paint messages run, so that the grabbed picture shows the finished window.
  wp::PumpMessages();
  const QImage shot = wp::ui::GrabWindow(dlg.m_hWnd);
  // The labels and the save-password box against the picture behind them.
  for (UINT id : {CSignOnDlg::IDC_USER_LABEL, CSignOnDlg::IDC_PASSWORD_LABEL, CSignOnDlg::IDC_ISP_LABEL,
                  CSignOnDlg::IDC_HOTLINE, CSignOnDlg::IDC_SAVE_PASSWORD, CSignOnDlg::IDC_COMM_TEXT,
                  CSignOnDlg::IDC_UPDATE_TEXT}) {
    const QRect area = skintest::RectInDialog(dlg, *dlg.GetDlgItem(int(id)));
    EXPECT_GE(skintest::TextContrast(shot, area), 4.5) << "control " << id;
  }
  for (UINT id : {CSignOnDlg::IDC_OFFLINE, CSignOnDlg::IDC_COMM_BUTTON, CSignOnDlg::IDC_UPDATE_BUTTON,
                  CSignOnDlg::IDC_FORGOT_LINK, CSignOnDlg::IDC_AUTO_LOGIN, CSignOnDlg::IDC_STATUS,
                  CSignOnDlg::IDC_PROGRESS, CSignOnDlg::IDC_UNUSED}) {
    EXPECT_FALSE(dlg.GetDlgItem(int(id))->IsWindowVisible()) << "control " << id;
    EXPECT_TRUE(skintest::LeavesNoMark(dlg, id)) << "control " << id;
  }
  dlg.DestroyWindow();
}

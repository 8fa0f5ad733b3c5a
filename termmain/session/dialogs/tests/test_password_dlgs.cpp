/*
 * Drives the dialogs for changing and resetting a password without a network. Texts are put into
 * the controls, OK is sent as WM_COMMAND, and the outcome is read from the recorded message boxes,
 * the fake's password changes and its sinks. A change is answered in two steps: first by the
 * return value of ChangePassword, then by a notice that the test sends through Notify. The reset
 * ends by itself some time after OK, so its test waits for the modal result.
 */
#include <gtest/gtest.h>

#include "fake_net_request.h"
#include "message_box_log.h"
#include "password_dlgs.h"
#include "qt_wait.h"
#include "terminal_globals.h"
#include "user_account.h"

namespace {

class PasswordDialogs : public ::testing::Test {
 protected:
  void SetUp() override { SetNetRequest(&net_); }
  // Takes the fake out before it is destroyed with the fixture.
  void TearDown() override { SetNetRequest(nullptr); }

  void Fill(CDialog& dlg, const char* old, const char* fresh, const char* repeat) {
    dlg.SetDlgItemText(CChangePasswordDlg::IDC_OLD, old);
    dlg.SetDlgItemText(CChangePasswordDlg::IDC_NEW, fresh);
    dlg.SetDlgItemText(CChangePasswordDlg::IDC_REPEAT, repeat);
  }
  // One edit field and the OK button stand for the whole set of inputs.
  bool InputsEnabled(CDialog& dlg) {
    return dlg.GetDlgItem(CChangePasswordDlg::IDC_NEW)->IsWindowEnabled() && dlg.GetDlgItem(IDOK)->IsWindowEnabled();
  }

  FakeNetRequest net_;
  // Hooked for the length of each test, so a message box is answered at once instead of waiting
  // for a click.
  MessageBoxLog boxes_;
};

TEST_F(PasswordDialogs, TheChecksComeInTheirOrder) {
  // One character more than the 50 that the message allows.
  const std::string longest(51, 'x');
  // Each case breaks one rule and keeps the others, so its message can have only one cause:
  // "abcdef" and "abcdeg" are both long enough but differ, while "abcde" matches its repeat but is
  // one short of six.
  struct Case {
    const char *old, *fresh, *repeat, *message;
  } cases[] = {
      {"", "abcdef", "abcdef", "请输入原始密码！     "},
      {"old", "abcdef", "abcdeg", "两次输入的密码不匹配，请核对后重新输入！"},
      {"old", "abcde", "abcde", "密码过短，密码至少需要6个字符"},
      {"old", longest.c_str(), longest.c_str(), "密码过长，密码最多可以包含50个个字符"},
  };
  for (const Case& c : cases) {
    CChangePasswordDlg dlg;
    ASSERT_TRUE(dlg.Create(CChangePasswordDlg::IDD));
    Fill(dlg, c.old, c.fresh, c.repeat);
    // Without this, Last() could return the message of the case before.
    boxes_.Clear();
    dlg.SendMessage(WM_COMMAND, IDOK);
    EXPECT_EQ(boxes_.Last(), c.message);
    EXPECT_TRUE(net_.passwordChanges.empty()) << "nothing is sent";
    dlg.DestroyWindow();
  }
}

TEST_F(PasswordDialogs, SixAndFiftyCharactersAreAcceptedAndTheResultComesThroughTheSink) {
  // Both ends of the accepted range; the lengths 5 and 51 are refused in the test above.
  for (size_t n : {size_t(6), size_t(50)}) {
    CChangePasswordDlg dlg;
    // This name has to turn up in the stored account once the success notice arrives, together
    // with the new password.
    dlg.SetAccount(1, "trader");
    ASSERT_TRUE(dlg.Create(CChangePasswordDlg::IDD));
    std::string fresh(n, 'p');
    Fill(dlg, "old", fresh.c_str(), fresh.c_str());
    boxes_.Clear();
    dlg.SendMessage(WM_COMMAND, IDOK);
    EXPECT_TRUE(boxes_.Texts().empty()) << n;
    ASSERT_FALSE(net_.passwordChanges.empty());
    EXPECT_EQ(net_.passwordChanges.back().second, fresh);
    EXPECT_TRUE(dlg.SinkRegistered());
    EXPECT_FALSE(InputsEnabled(dlg)) << "waiting for the result";

    net_.Notify(NETNOTIFY_MESSAGE, 1001, "", 0, 5);  // another service: nothing
    EXPECT_TRUE(boxes_.Texts().empty());
    net_.Notify(NETNOTIFY_MESSAGE, SERVICEID_PASSWORD, "", 0, 5);
    EXPECT_EQ(boxes_.Last(), "密码修改成功，请使用新密码重新登录！");
    CUserAccount& account = GetUserAccountStore().GetAccount();
    EXPECT_STREQ(account.GetUserName(), "trader");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(account.GetPasswordData()), size_t(account.GetPasswordSize())),
              fresh);
    // Waits, since the dialog may end through a later message and not inside the notice.
    EXPECT_TRUE(WaitFor([&] { return dlg.m_nModalResult == IDOK; }));
    EXPECT_FALSE(dlg.SinkRegistered());
    // The next round uses the same fake with a new dialog, so a sink left here would be called
    // after its dialog is gone.
    EXPECT_TRUE(net_.sinks.empty());
    dlg.DestroyWindow();
  }
}

TEST_F(PasswordDialogs, AFailedChangeShowsItsTextOrTheCodesAndASecondTryStillHearsItsResult) {
  CChangePasswordDlg dlg;
  ASSERT_TRUE(dlg.Create(CChangePasswordDlg::IDD));
  Fill(dlg, "old", "newpass", "newpass");
  dlg.SendMessage(WM_COMMAND, IDOK);
  // With a null text the dialog has to make its message from the code 30005. The second notice
  // below brings its own text, which is shown as it stands although it has a code too.
  net_.Notify(NETNOTIFY_STATE, SERVICEID_PASSWORD, nullptr, 30005, 1);
  EXPECT_FALSE(boxes_.Last().empty());
  EXPECT_NE(boxes_.Last().find("(30005)"), std::string::npos) << "the code's own text: " << boxes_.Last();
  EXPECT_TRUE(InputsEnabled(dlg));
  dlg.SendMessage(WM_COMMAND, IDOK);
  // The fake drops a sink that is added twice, so a dialog that registered again for its second
  // try would leave 0 here and miss the result.
  EXPECT_EQ(net_.sinks.size(), 1u) << "registered once";
  net_.Notify(NETNOTIFY_STATE, SERVICEID_PASSWORD, "原密码错误", 30010, 1);
  EXPECT_EQ(boxes_.Last(), "原密码错误");
  // Cancelling has to take the sink out as well, although the dialog's last result was a failure.
  dlg.SendMessage(WM_COMMAND, IDCANCEL);
  EXPECT_TRUE(net_.sinks.empty());
  dlg.DestroyWindow();
}

TEST_F(PasswordDialogs, AChangeTheServiceRefusesAtOnceKeepsTheInputs) {
  // ChangePassword returns 0, so no notice follows: the message has to come from lastText, and no
  // sink may stay behind.
  net_.changeResult = 0;
  net_.lastText = "修改密码失败，系统错误";
  CChangePasswordDlg dlg;
  ASSERT_TRUE(dlg.Create(CChangePasswordDlg::IDD));
  Fill(dlg, "old", "newpass", "newpass");
  dlg.SendMessage(WM_COMMAND, IDOK);
  EXPECT_EQ(boxes_.Last(), "修改密码失败，系统错误");
  EXPECT_TRUE(InputsEnabled(dlg));
  EXPECT_TRUE(net_.sinks.empty());
  dlg.DestroyWindow();
  // With no request object set, OK has to report the failure itself instead of calling through a
  // null pointer.
  SetNetRequest(nullptr);
  CChangePasswordDlg lonely;
  ASSERT_TRUE(lonely.Create(CChangePasswordDlg::IDD));
  Fill(lonely, "old", "newpass", "newpass");
  lonely.SendMessage(WM_COMMAND, IDOK);
  EXPECT_EQ(boxes_.Last(), "初始化错误！     ");
  lonely.DestroyWindow();
}

TEST_F(PasswordDialogs, TheResetDialogEndsWithOkWhenTheWorkerReports) {
  CResetPasswordDlg dlg;
  ASSERT_TRUE(dlg.Create(CResetPasswordDlg::IDD));
  dlg.SetDlgItemText(CResetPasswordDlg::IDC_NEW, "abc");
  dlg.SetDlgItemText(CResetPasswordDlg::IDC_REPEAT, "abc");
  // Three characters are below the minimum of six. The refused dialog stays open and takes the
  // second entry.
  dlg.SendMessage(WM_COMMAND, IDOK);
  EXPECT_EQ(boxes_.Last(), "密码过短，密码至少需要6个字符");
  dlg.SetDlgItemText(CResetPasswordDlg::IDC_NEW, "abcdefgh");
  dlg.SetDlgItemText(CResetPasswordDlg::IDC_REPEAT, "abcdefgh");
  dlg.SendMessage(WM_COMMAND, IDOK);
  // Checked before the wait, because the end of the work also ends the dialog.
  EXPECT_FALSE(dlg.GetDlgItem(IDCANCEL)->IsWindowEnabled()) << "all four inputs wait for the worker";
  EXPECT_TRUE(WaitFor([&] { return dlg.m_nModalResult == IDOK; }));
  dlg.DestroyWindow();
}

}  // namespace

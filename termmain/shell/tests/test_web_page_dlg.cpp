/*
 * Tests the reading of page options and person ids, and the dialog itself against pages served by
 * the fixture. The dialogs are opened with a slot pointer that holds the dialog while it lives and
 * null once it is deleted, so the tests read a close from the slot and not from the dialog
 * pointer. Titles, script closes and the hand-over arrive through notifications and posted
 * messages, which is why those checks wait for a condition.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "messages.h"
#include "page_server.h"
#include "qt_wait.h"
#include "updater_launch.h"
#include "user_account.h"
#include "web_page_dlg.h"
#include "web_query.h"

namespace {

TEST(WebPageOptions, NumbersAfterTheirKeys) {
  WebPageOptions o = ParseWebPageOptions("<!-- width=500 height=300 notitle=1 -->");
  EXPECT_EQ(o.width, 500);
  EXPECT_EQ(o.height, 300);
  EXPECT_EQ(o.notitle, 1);
  o = ParseWebPageOptions("width=640");
  EXPECT_EQ(o.width, 640);
  EXPECT_EQ(o.height, 0);
  EXPECT_EQ(o.notitle, -1);
  // 0 is a request for a caption and must stay distinct from -1, which means the page gave no such
  // option.
  EXPECT_EQ(ParseWebPageOptions("notitle=0").notitle, 0);
}

TEST(WebPageOptions, PersonIdOfAHandOverAddress) {
  EXPECT_EQ(PersonIdOfHandOver("http://h/krv_common/modules/dupdate?personid=1234&password=x"), "1234");
  EXPECT_EQ(PersonIdOfHandOver("http://h/krv_common/modules/dupdate?a=1&personid=77"), "77");
  EXPECT_EQ(PersonIdOfHandOver("http://h/krv_common/modules/dupdate"), "");
}

class WebPageDlg : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.Listening()); }
  CWebPageDlg* Open(int w, int h) { return CWebPageDlg::CreatePopup(nullptr, w, h, &slot_); }

  PageServer server_{{
      {"/sized", "<html><head><title>sized</title></head><body>width=500 height=300 notitle=1</body></html>"},
      {"/wide", "<html><head><title>wide</title></head><body>width=500</body></html>"},
      {"/closing", "<html><head><title>closing</title></head><body><script>window.close();</script></body></html>"},
  }};
  CWebPageDlg* slot_ = nullptr;
};

TEST_F(WebPageDlg, APageSetsTheClientSizeAndRemovesTheCaption) {
  CWebPageDlg* dlg = Open(0, 0);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(slot_, dlg);
  // The options are applied before Navigate returns, so the size and style can be checked without
  // waiting.
  dlg->Navigate(server_.Url("/sized"), TRUE);
  CRect client;
  dlg->GetClientRect(&client);
  EXPECT_EQ(client.Width(), 500);
  EXPECT_EQ(client.Height(), 300);
  EXPECT_EQ(dlg->GetStyle() & WS_CAPTION, 0u);
  EXPECT_TRUE(dlg->IsWindowVisible());
  EXPECT_TRUE(WaitFor([&] { return dlg->GetWindowTextString() == "sized"; })) << "the caption follows the title";
  EXPECT_EQ(server_.Requests("/sized"), 2) << "once for its options, once by the browser";
  // This deletes the dialog as well, so from here on dlg must not be used and only the slot may be
  // read.
  dlg->DestroyWindow();
  EXPECT_EQ(slot_, nullptr) << "the creator's slot is cleared";
}

TEST_F(WebPageDlg, OnlyAWidthKeepsTheSizeAndAPageThatClosesItsWindowClosesTheDialog) {
  CWebPageDlg* dlg = Open(400, 250);
  ASSERT_NE(dlg, nullptr);
  CRect before;
  dlg->GetClientRect(&before);
  EXPECT_EQ(before.Width(), 400);
  EXPECT_EQ(before.Height(), 250);
  // The page gives no height, which parses as 0, and a resize needs both numbers.
  dlg->Navigate(server_.Url("/wide"), TRUE);
  CRect after;
  dlg->GetClientRect(&after);
  EXPECT_EQ(after.Width(), 400);
  EXPECT_EQ(after.Height(), 250);
  EXPECT_TRUE(dlg->GetStyle() & WS_CAPTION);
  dlg->Navigate(server_.Url("/closing"), FALSE);
  EXPECT_TRUE(WaitFor([&] { return slot_ == nullptr; }));
}

// -1 is neither TRUE nor FALSE, so a starter that was not called cannot pass the checks.
BOOL g_silent = -1, g_background = -1;
BOOL RecordUpdaterStart(BOOL silent, BOOL background) {
  g_silent = silent;
  g_background = background;
  return TRUE;
}

TEST_F(WebPageDlg, TheHandOverSavesThePersonIdAndStartsTheUpdater) {
  SetUpdaterStarter(&RecordUpdaterStart);
  CUserAccount& account = GetUserAccountStore().GetAccount();
  // Name, password and type all differ from what is expected later, so the checks show that the
  // hand-over replaced them.
  account.Set(CUserAccount::kUserName, "someone", "old", 3, 1);
  CWebPageDlg* dlg = Open(0, 0);
  ASSERT_NE(dlg, nullptr);
  dlg->Navigate(UpdateHandOverAddress() + "?personid=4321&pass=leaked", FALSE);
  // The close is posted from the notification handler, so once the slot is null that handler has
  // already set the account and called the starter.
  ASSERT_TRUE(WaitFor([&] { return slot_ == nullptr; })) << "the dialog closes";
  EXPECT_EQ(g_silent, TRUE);
  EXPECT_EQ(g_background, FALSE);
  EXPECT_EQ(account.GetLoginType(), CUserAccount::kUserId);
  EXPECT_STREQ(account.GetUserName(), "4321");
  std::string password(reinterpret_cast<const char*>(account.GetPasswordData()), size_t(account.GetPasswordSize()));
  EXPECT_NE(password, "leaked") << "no password is taken from the address";
  SetUpdaterStarter(nullptr);
}

}  // namespace

// The updater's message boxes: quiet answers by box type in modes 1 and 2
// with "/slient=", and every box shown otherwise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "message_box_log.h"
#include "messages.h"
#include "updater_message_box.h"
#include "updater_resource_ids.h"
#include "updater_log_capture.h"
#include "updater_test_util.h"

namespace {

// Each test sets the quiet-mode source, calls the updater's message box functions and checks the
// button they return, the texts that reached MessageBoxLog, the captured log lines or the quit
// message left in the queue. The quiet-mode source outlives a test, so TearDown puts it back to 0,
// 0.
class MessageBoxes : public ::testing::Test {
 protected:
  void TearDown() override { SetQuietModeSource(0, 0); }
  MessageBoxLog boxes_;
};

TEST_F(MessageBoxes, QuietAnswersFollowTheBoxType) {
  // The index is the button set in the low four bits, so entry 4, MB_YESNO, expects IDYES. From 6
  // up the answer is 0, which is no button.
  const int expected[16] = {IDOK, IDCANCEL, IDABORT, IDCANCEL, IDYES, IDCANCEL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (UINT type = 0; type < 16; ++type) {
    EXPECT_EQ(QuietAnswer(type), expected[type]) << type;
    // Even MB_DEFBUTTON2 does not move the answer to the second button: type 4 with these flags
    // still gives IDYES.
    EXPECT_EQ(QuietAnswer(type | MB_ICONQUESTION | MB_DEFBUTTON2), expected[type]) << "only the low bits count";
  }
}

TEST_F(MessageBoxes, QuietModeIsModesOneAndTwoWithSilentSet) {
  struct Case {
    int mode, silent;
    bool quiet;
  };
  for (Case c : {Case{1, 1, true}, Case{2, 5, true}, Case{1, 0, false}, Case{3, 1, false}, Case{0, 1, false},
                 Case{4, 1, false}}) {
    SetQuietModeSource(c.mode, c.silent);
    EXPECT_EQ(IsQuietMode(), c.quiet) << c.mode << " " << c.silent;
    // The log lives through all rows, so the three texts of a shown row would otherwise count
    // towards the next one.
    boxes_.Clear();
    UpdaterLogCapture log;
    int answer = UpdaterMessageBox("文本", MB_YESNO);
    UpdaterSystemMessageBox("文本", "标题", MB_OKCANCEL);
    UpdaterSystemMessageBox(0, "文本", "标题", MB_RETRYCANCEL);
    EXPECT_EQ(boxes_.Texts().size(), c.quiet ? 0u : 3u) << c.mode << " " << c.silent;
    if (c.quiet) {
      EXPECT_EQ(answer, IDYES);
      // Nobody sees a quiet run: what its boxes would have said is logged.
      EXPECT_EQ(UpdaterLogCapture::lines(), (std::vector<std::string>{"文本", "标题 : 文本", "标题 : 文本"}));
    } else {
      EXPECT_TRUE(UpdaterLogCapture::lines().empty());
    }
  }
}

TEST_F(MessageBoxes, ABoxByStringIdShowsTheStringTablesText) {
  ResourceService service;
  UpdaterMessageBox(UINT(IDS_INPUT_PASSWORD));
  EXPECT_EQ(boxes_.Last(), service->IsTraditional() ? "請輸入密碼" : "请输入密码");
}

TEST_F(MessageBoxes, TheEndingBoxEndsAQuietRunWithMinusOne) {
  MSG msg{};
  // A WM_QUIT left in the queue by earlier code would satisfy the check below, so such messages
  // are drained first.
  while (PeekMessage(&msg, 0, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  SetQuietModeSource(1, 1);
  EXPECT_EQ(UpdaterEndingMessageBox("存在相同的升级程序正在运行，请稍候再试。", nullptr, MB_OK), IDOK);
  EXPECT_TRUE(boxes_.Texts().empty());
  // PM_REMOVE takes the message away, so the last check, that a shown box posts none, starts
  // without it.
  ASSERT_TRUE(PeekMessage(&msg, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(int(msg.wParam), -1);
  SetQuietModeSource(3, 1);
  UpdaterEndingMessageBox("存在相同的升级程序正在运行，请稍候再试。", nullptr, MB_OK);
  EXPECT_EQ(boxes_.Last(), "存在相同的升级程序正在运行，请稍候再试。");
  EXPECT_FALSE(PeekMessage(&msg, 0, WM_QUIT, WM_QUIT, PM_REMOVE)) << "a shown box does not end the program";
}

}  // namespace

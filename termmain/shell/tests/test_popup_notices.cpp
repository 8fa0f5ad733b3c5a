/*
 * Runs the notice manager end to end: it waits out its start delay, fetches notices from a
 * loopback web service, puts windows over a frame and reacts to a click. The fixture sets the
 * service's address before StartManager makes a manager. The tests move the virtual clock by hand,
 * while WaitFor leaves real time for the thread and the page to get on. Read ids are kept in the
 * fixture's folder, so a second manager in one test acts as a restarted program.
 */
#include <gtest/gtest.h>

#include "clock.h"
#include "peer_process.h"
#include "popup_notices.h"
#include "qt_wait.h"
#include "random_source.h"
#include "resources.h"
#include "temp_folder.h"
#include "web_query.h"

namespace {

using quill::tools::CPeerProcess;

// The delay is the number modulo 45 plus 15, in seconds: 44 gives 59 and 45 wraps to 15. The top
// bit is dropped first, so 0xFFFFFFFF gives 37 + 15 = 52 seconds; undropped it would give 45.
TEST(NoticeDelay, FifteenToFiftyNineSecondsAndThePresetWhenTheGeneratorFails) {
  EXPECT_EQ(CPopMsgManager::StartDelayMs(0), 15000u);
  EXPECT_EQ(CPopMsgManager::StartDelayMs(44), 59000u);
  EXPECT_EQ(CPopMsgManager::StartDelayMs(45), 15000u);
  EXPECT_EQ(CPopMsgManager::StartDelayMs(0xFFFFFFFFu), ((0x7FFFFFFFu % 45) + 15) * 1000);
  EXPECT_EQ(CPopMsgManager::StartDelayMs(CPopMsgManager::kDelayPreset), ((0x7EEECFCFu % 45) + 15) * 1000);
}

// The main frame the pop-ups stand over.
class Frame : public CWnd {
 public:
  BOOL Make() { return CreateEx(0, "AfxWnd", "frame", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1000, 700), nullptr, 0); }
};

class PopupNotices : public ::testing::Test {
 protected:
  void SetUp() override {
    wp::ui::RegisterImage(nullptr, 485, std::string(QUILL_BIN_DIR) + "/res/notice_back.png");
    ASSERT_TRUE(frame_.Make());
    // The virtual clock's day: one dated notice is current, one two days old.
    const std::vector<std::string> args = {
        QUILL_BIN_DIR "/webservice", "--address", "127.0.0.1", "--port", "0",
        "--notice", "11|1001|2023-12-31 10:00:00|旧消息|前天的",
        "--notice", "12|1001|2024-1-2 9:00:00|开盘|今日开盘",
        "--notice", "13|1001|2024-1-2 9:10:00|又一条|不显示",
        "--notice", "14|1010|2024-1-2 9:00:00|欢迎|欢迎使用",
        "--notice", "15|1011|2024-1-2 9:00:00|网页|网页消息",
    };
    uint16_t port = 0;
    // Port 0 lets the system choose a free port, which StartServer reports in port, so the base
    // address can be set only afterwards.
    ASSERT_TRUE(service_.StartServer(args, folder_ / "webservice.log", &port));
    SetWebServiceBase("http://127.0.0.1:" + std::to_string(port));
  }
  void TearDown() override {
    SetWebServiceBase("");
    frame_.DestroyWindow();
  }

  std::unique_ptr<CPopMsgManager> StartManager() {
    auto m = std::make_unique<CPopMsgManager>(&frame_, folder_.path() + "/", [] { return std::string("&ver=9"); });
    EXPECT_TRUE(m->Start());
    // Past the longest wait, a second at a time (the thread arms its timer
    // once it runs).
    EXPECT_TRUE(WaitFor([&] {
      clock_->Advance(1000);
      return !m->Notices().empty();
    }));
    return m;
  }

  wp::ScopedVirtualClock clock_;
  TempFolder folder_;
  CPeerProcess service_;
  Frame frame_;
};

TEST_F(PopupNotices, TheUnreadNoticesShowAboveTheFramesCornerAndLiveThreeMinutes) {
  auto m = StartManager();
  ASSERT_EQ(m->Notices().size(), 5u);
  // Of the five, 11 is too old and 13 is a second current dated notice, which leaves 12, 14 and
  // 15.
  ASSERT_EQ(m->Windows().size(), 3u) << "one dated, one single, the web notice";
  EXPECT_EQ(m->Windows()[0]->Notice().id, 12u);
  EXPECT_EQ(m->Windows()[1]->Notice().id, 14u);
  EXPECT_EQ(m->Windows()[2]->Notice().id, 15u);
  CRect frame;
  frame_.GetWindowRect(&frame);
  CRect first;
  m->Windows()[0]->GetWindowRect(&first);
  EXPECT_EQ(first.left, frame.right - 259 - 5);
  EXPECT_EQ(first.top, frame.bottom - 176);
  EXPECT_EQ(first.Width(), 249);
  CRect second;
  m->Windows()[1]->GetWindowRect(&second);
  EXPECT_EQ(second.left, first.left);
  EXPECT_EQ(second.top, first.top - 176);
  EXPECT_TRUE(m->Windows()[0]->IsWindowVisible());
  EXPECT_EQ(m->ReadIds().size(), 0u) << "showing is not reading";

  clock_->Advance(CPopMsgWnd::kLifeMs);
  EXPECT_TRUE(WaitFor([&] { return m->Windows().empty(); }));
}

TEST_F(PopupNotices, AClickedNoticeOpensItsPageAndIsNotShownAfterARestart) {
  {
    auto m = StartManager();
    ASSERT_EQ(m->Windows().size(), 3u);
    CPopMsgWnd* dated = m->Windows()[0];
    // SendMessage returns once the click is handled, so the window has already left the list and
    // dated must not be used after it.
    dated->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    ASSERT_EQ(m->Windows().size(), 2u) << "the clicked window is gone";
    EXPECT_TRUE(m->ReadIds().Contains(12));
    CPopMsgListDlg* list = m->ListDialog();
    ASSERT_NE(list, nullptr) << "a dated notice opens in the list dialog";
    EXPECT_TRUE(list->IsWindowVisible());
    EXPECT_EQ(list->List().GetItemCount(), 4) << "every notice but the web one";
    int selected = list->List().GetNextItem(-1, LVNI_SELECTED);
    ASSERT_GE(selected, 0);
    // A row number is not a notice number, as the rows are sorted; the item data holds the index
    // into Notices().
    EXPECT_EQ(m->Notices()[list->List().GetItemData(selected)].id, 12u);
    // Notice 14 of 9:00 stands above 13 of 9:10, so the order does not follow the times.
    EXPECT_EQ(list->List().GetItemText(0, 1), "欢迎") << "newest first";
    EXPECT_TRUE(WaitFor([&] {
      return std::string(list->Browser().GetLocationURL()).find("msgid=12") != std::string::npos;
    }));
  }
  // The first manager ended with the block above; this one starts on the same folder, where 12 is
  // marked read.
  auto again = StartManager();
  ASSERT_EQ(again->Windows().size(), 3u);
  EXPECT_EQ(again->Windows()[0]->Notice().id, 13u) << "the next current dated notice takes its place";
}

}  // namespace

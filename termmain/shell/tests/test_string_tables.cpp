// The terminal's string tables as the program registers them: the tables of
// its windows share one module and the K-line chart keeps its own, so no
// window finds another's text under an id they both use. The download
// dialog, made in the main frame after the chart's strings went in, shows
// its own button texts in each of its states.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app.h"
#include "download_dlg.h"
#include "frame_test_setting.h"
#include "kline_resources.h"
#include "quote_text.h"
#include "resources.h"
#include "tech_param_tree_dlg.h"
#include "tech_sel_pages.h"
#include "temp_folder.h"
#include "terminal_ids.h"

namespace {

// Every table the terminal's windows register, in the order the program
// comes to them: the shell's at start, the download dialog's after it, the
// indicator dialogs', the quote panels' and the chart's when first used.
void RegisterEveryTable() {
  RegisterTerminalResources(QUILL_BIN_DIR "/");
  RegisterDownloadResources(QUILL_BIN_DIR "/");
  RegisterTechSelResources();
  RegisterTechParamResources(QUILL_BIN_DIR "/");
  PanelString(45930);
  RegisterKLineResources();
}

std::string Describe(const wp::ui::StringClash& c) {
  std::ostringstream out;
  out << "id " << c.id << " language " << c.language << ": \"" << c.before << "\" became \"" << c.after << "\"";
  return out.str();
}

TEST(TerminalStrings, NoIdOfOneModuleIsGivenTwoTexts) {
  RegisterEveryTable();
  for (const wp::ui::StringClash& c : wp::ui::StringClashes())
    if (c.module == wp::ui::ProgramModule() || c.module == KLineModule()) ADD_FAILURE() << Describe(c);
}

TEST(TerminalStrings, EachTableFindsItsOwnTextsUnderTheIdsTheyShare) {
  RegisterEveryTable();
  // The chart's labels under the ids of the download dialog's buttons and of
  // the shell's messages.
  EXPECT_STREQ(KLineString(IDS_MIKE_RESISTANCE), "压力");
  EXPECT_STREQ(KLineString(IDS_MIKE_SUPPORT), "支撑");
  EXPECT_STREQ(KLineString(IDS_INFO_FIRST), "时    间");
  EXPECT_STREQ(KLineString(IDS_INFO_FIRST + 2), "最    高");
  EXPECT_STREQ(KLineString(IDS_INFO_FIRST + 7), "成交均价");
  EXPECT_STREQ(KLineString(IDS_INFO_FIRST + 9), "换手率");
  // The shell's own texts under the same numbers.
  EXPECT_STREQ(LoadStringText(IDS_UPDATER_FAILED), "启动升级程序失败!");
  EXPECT_STREQ(LoadStringText(IDS_PLUGINS_FAILED), "初始化插件系统失败");
  EXPECT_STREQ(LoadStringText(CDownloadDlg::IDS_CLOSE), "关闭");
  EXPECT_STREQ(LoadStringText(CDownloadDlg::IDS_BACK), "返回");
}

class DownloadDialogInFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEveryTable();
    frame_ = ShowTestFrame(app_);
    ASSERT_NE(frame_, nullptr);
  }
  void TearDown() override {
    if (frame_ && ::IsWindow(frame_->m_hWnd)) frame_->DestroyWindow();
    for (int i = 0; i < 3; ++i) wp::PumpMessages();
    MSG m;
    while (::PeekMessage(&m, 0, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
  static std::string TextOf(CWnd* dlg, int id) {
    CWnd* item = dlg->GetDlgItem(id);
    return item ? std::string(item->GetWindowTextString().GetString()) : "(none)";
  }

  TempFolder folder_;
  FrameTestSetting setting_{folder_.path(), {"SHHQ600000"}};
  CWinApp app_{"字符串表测试"};
  CMainFrame* frame_ = nullptr;
};

TEST_F(DownloadDialogInFrame, ShowsItsOwnButtonTextsInEachState) {
  CWnd* made = CreateDownloadDialog(frame_);
  ASSERT_NE(made, nullptr);
  auto* dlg = dynamic_cast<CDownloadDlg*>(made);
  ASSERT_NE(dlg, nullptr);
  struct Case {
    int state;
    const char* first;
  };
  for (Case c : {Case{CDownloadDlg::kIdle, "下载"}, Case{CDownloadDlg::kDownloading, "取消"},
                 Case{CDownloadDlg::kFinished, "返回"}, Case{CDownloadDlg::kIdle, "下载"}}) {
    dlg->SetState(c.state);
    EXPECT_EQ(TextOf(dlg, IDOK), c.first) << "state " << c.state;
    EXPECT_EQ(TextOf(dlg, IDCANCEL), "关闭") << "state " << c.state;
  }
  dlg->DestroyWindow();
}

}  // namespace

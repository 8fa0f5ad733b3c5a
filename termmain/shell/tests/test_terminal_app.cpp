// The terminal from start to exit in this process: the application object
// runs its start-up against a loopback sign centre and quote server, the
// test types into the real sign-on dialog and clicks its buttons, looks at
// the main frame, and closes it.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "main_frame.h"
#include "messages.h"
#include "message_box_log.h"
#include "peer_process.h"
#include "profile.h"
#include "server_config.h"
#include "shell_views.h"
#include "sign_on_dlg.h"
#include "static_doc.h"
#include "temp_folder.h"
#include "terminal_app.h"
#include "ui_qt.h"
#include "user_account.h"
#include "user_folders.h"

namespace {

namespace fs = std::filesystem;
using quill::tools::CPeerProcess;

constexpr int kQuoteService = 5;

// Steps run one after another from the event loop of the running program:
// each is tried every 50 ms until it answers true.
class Script {
 public:
  void Then(std::function<bool()> step) { steps_.push_back(std::move(step)); }
  void Start() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (busy_ || next_ >= steps_.size()) return;
      busy_ = true;  // a step may run a nested loop; the timer fires inside it
      if (steps_[next_]()) ++next_;
      busy_ = false;
    });
    timer_.start(50);
  }
  bool Done() const { return next_ >= steps_.size(); }
  size_t Reached() const { return next_; }

 private:
  std::vector<std::function<bool()>> steps_;
  size_t next_ = 0;
  bool busy_ = false;
  QTimer timer_;
};

QWidget* Control(CWnd* dialog, UINT id) {
  CWnd* c = dialog ? dialog->GetDlgItem(int(id)) : nullptr;
  return c ? wp::ui::WidgetOf(c->m_hWnd) : nullptr;
}

// The text field inside an edit control.
QLineEdit* Field(CWnd* dialog, UINT id) {
  QWidget* w = Control(dialog, id);
  return w ? w->findChild<QLineEdit*>() : nullptr;
}

// Keys typed into a field that has the focus, as a user would.
void TypeInto(CWnd* dialog, UINT id, const char* text) {
  dialog->GetDlgItem(int(id))->SetFocus();
  QTest::keyClicks(Field(dialog, id), text);
  wp::PumpMessages();
}

class TerminalApp : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(work_.path() + "/data");
    for (const char* table : {"hzk.txt", "hdyz.txt"}) {
      fs::copy_file(std::string(QUILL_BIN_DIR) + "/data/" + table, work_.path() + "/data/" + table);
    }
    setenv("QUILL_WORK_DIR", (work_.path() + "/").c_str(), 1);
    AfxGetProfile().SetWorkDirectory((work_.path() + "/").c_str());
    wp::SetUserConfigFolder(work_.path() + "/config");

    uint16_t port = 0;
    ASSERT_TRUE(quote_.StartServer({QUILL_BIN_DIR "/quoteserver", "--address", "127.0.0.1", "--port", "0",
                                    "--stocks", "60", "--push-rate", "20"},
                                   work_.path() + "/quoteserver.log", &port));
    sign_ = quill::tools::StartSignCentre(signCentre_, QUILL_BIN_DIR "/signcentre",
                                          {"--user", "trader:secret", "--server",
                                           "127.0.0.1:" + std::to_string(port) + ":loopback"},
                                          work_.path());
    ASSERT_FALSE(sign_.empty());
    auto& servers = quill::settings::GetServerConfig();
    servers.SetAppFolder(work_.path() + "/");
    servers.m_isp = "其它";
    servers.m_serverAlias = sign_;
    servers.m_serverTypes = {kQuoteService};
    servers.Save();
    WriteInstanceWindow(0);
  }
  void TearDown() override {
    signCentre_.Stop();
    quote_.Stop();
    quill::settings::GetServerConfig().SetAppFolder("");
    wp::SetUserConfigFolder("");
  }

  // Types into the sign-on dialog and presses its OK button.
  void SignOnSteps(const char* user, const char* password) {
    script_.Then([=] {
      CSignOnDlg* dlg = CSignOnDlg::Showing();
      if (!dlg || !dlg->IsWindowVisible()) return false;
      TypeInto(dlg, CSignOnDlg::IDC_USER, user);
      TypeInto(dlg, CSignOnDlg::IDC_PASSWORD, password);
      QTest::mouseClick(Control(dlg, IDOK), Qt::LeftButton);
      return true;
    });
  }
  int RunTerminal() {
    script_.Start();
    char program[] = "termmain";
    char* argv[] = {program, nullptr};
    return AfxWinMain(1, argv);
  }

  TempFolder work_;
  CPeerProcess quote_, signCentre_;
  std::string sign_;
  Script script_;
  MessageBoxLog boxes_;
};

TEST_F(TerminalApp, SignsOnShowsTheMainFrameWithTheTickerAndExitsCleanly) {
  CTerminalApp app;
  SignOnSteps("trader", "secret");
  std::string clock, ticker, title;
  bool infoFirst = false;
  HWND frameHandle = 0;
  script_.Then([&] {
    CMainFrame* frame = GetMainFrame();
    if (!frame || !frame->IsWindowVisible() || AfxGetProfile().GetSignedOn() != 1) return false;
    frameHandle = frame->m_hWnd;
    CStaticDoc* doc = GetStaticDoc();
    infoFirst = doc && doc->GetActiveView() && doc->GetActiveView()->IsKindOf(RUNTIME_CLASS(CInfoView));
    return true;
  });
  // The clock pane runs; the ticker fills once the indices' quotes came.
  script_.Then([&] {
    clock = GetMainFrame()->StatusBar().GetPaneItemText(4, 0).GetString();
    ticker = GetMainFrame()->StatusBar().GetPaneItemText(0, 0).GetString();
    return !clock.empty() && ticker == "上证";
  });
  script_.Then([&] {
    GetTerminalApp()->m_bAskBeforeExit = FALSE;
    GetMainFrame()->GetWindowText(*reinterpret_cast<CString*>(&title));
    GetMainFrame()->PostMessage(WM_CLOSE);
    return true;
  });
  RunTerminal();
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached();
  EXPECT_TRUE(infoFirst) << "the information view is the first view";
  EXPECT_TRUE(std::regex_match(clock, std::regex("\\d{2}:\\d{2}:\\d{2}"))) << clock;
  EXPECT_EQ(ReadInstanceWindow(), HWND(0)) << "the frame took its handle out of instance.ini at exit";
  EXPECT_NE(frameHandle, HWND(0));
  EXPECT_TRUE(fs::exists(work_.path() + "/quill.profile")) << "the profile is stored at exit";
  CUserAccountStore store;
  store.Load();
  EXPECT_STREQ(store.GetAccount().GetUserName(), "trader") << "a successful sign-on keeps the account";
}

TEST_F(TerminalApp, AWrongPasswordIsSaidAndCancellingEndsTheProgram) {
  CTerminalApp app;
  SignOnSteps("trader", "wrong");
  script_.Then([&] {
    // The refusal shows in a box; the dialog waits for another try.
    return !boxes_.Texts().empty();
  });
  script_.Then([&] {
    CSignOnDlg* dlg = CSignOnDlg::Showing();
    if (!dlg) return false;
    QTest::mouseClick(Control(dlg, CSignOnDlg::IDC_CLOSE), Qt::LeftButton);
    return true;
  });
  RunTerminal();
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached();
  EXPECT_NE(boxes_.Last().find("密码错误"), std::string::npos) << boxes_.Last();
  EXPECT_EQ(GetMainFrame(), nullptr) << "no frame outlives a cancelled sign-on";
}

}  // namespace


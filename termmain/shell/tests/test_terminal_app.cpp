// The terminal from start to exit in this process: the application object
// runs its start-up against a loopback sign centre and quote server, the
// test types into the real sign-on dialog and clicks its buttons, looks at
// the main frame, and closes it.
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "clock.h"
#include "connect_dlg.h"
#include "database.h"
#include "domain.h"
#include "download_dlg.h"
#include "frame_command_dialogs.h"
#include "internet.h"
#include "main_frame.h"
#include "messages.h"
#include "net_async_request.h"
#include "password_dlgs.h"
#include "realtime_view.h"
#include "registry.h"
#include "message_box_log.h"
#include "minute_line_ctrl.h"
#include "process.h"
#include "qt_wait.h"
#include "peer_process.h"
#include "profile.h"
#include "proxy_settings_key.h"
#include "server_config.h"
#include "replay_shown.h"
#include "shell_views.h"
#include "socket_errors.h"
#include "sign_on_dlg.h"
#include "host_object.h"
#include "index_ticker.h"
#include "graph_corner_page.h"
#include "tab_wnd.h"
#include "fund_figures.h"
#include "interval_stat_dlgs.h"
#include "kline_dialogs.h"
#include "list_checks.h"
#include "slist_view.h"
#include "static_doc.h"
#include "tech_param_dlg.h"
#include "tech_param_tree_dlg.h"
#include "tech_parameters.h"
#include "stock_container.h"
#include "terminal_globals.h"
#include "temp_folder.h"
#include "terminal_ids.h"
#include "terminal_script.h"
#include "terminal_app.h"
#include "text_codec.h"
#include "ui_qt.h"
#include "ui_test_util.h"
#include "user_account.h"
#include "user_folders.h"
#include "web_query.h"
#include "l1_zj_cor_page.h"
#include "luopan_zj_wnd.h"
#include "zjlp_wnd.h"

// The frame's own record of what the replay service said.
class CMainFrameTest {
 public:
  static std::string ReplayText(CMainFrame* frame) { return frame->replayText_; }
};

namespace {

namespace fs = std::filesystem;
using quill::tools::CPeerProcess;

class TerminalApp : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PrepareTerminalWork(work_.path()));

    ASSERT_TRUE(StartQuoteServer(0));
    ASSERT_TRUE(StartSignCentre());
  }
  void TearDown() override {
    signCentre_.Stop();
    quote_.Stop();
    ForgetTerminalWork();
  }

  // The sign centre (again) with the options more, named by the server
  // configuration the terminal reads.
  bool StartSignCentre(const std::vector<std::string>& more = {}) {
    signCentre_.Stop();
    std::vector<std::string> args = {"--user", "trader:secret", "--server",
                                     "127.0.0.1:" + std::to_string(quotePort_) + ":loopback"};
    args.insert(args.end(), more.begin(), more.end());
    sign_ = quill::tools::StartSignCentre(signCentre_, QUILL_BIN_DIR "/signcentre", args, work_.path());
    if (sign_.empty()) return false;
    PointServersAt(work_.path(), sign_);
    return true;
  }
  // The market's clock stands after the close: the quotes are the day's
  // last and stay so, whatever the time of the machine.
  bool HoldTheMarketAfterTheClose() {
    quote_.Stop();
    return StartQuoteServer(quotePort_, {"--clock", "150500", "--speed", "0"});
  }
  bool StartQuoteServer(uint16_t port, const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {QUILL_BIN_DIR "/quoteserver", "--address", "127.0.0.1", "--port",
                                     std::to_string(port), "--stocks", "60", "--push-rate", "20"};
    args.insert(args.end(), more.begin(), more.end());
    return quote_.StartServer(args, work_.path() + "/quoteserver.log", &quotePort_);
  }
  // Waits for the signed-on main frame.
  void SignedOnStep() {
    script_.Then([] {
      CMainFrame* frame = GetMainFrame();
      return frame && frame->IsWindowVisible() && AfxGetProfile().GetSignedOn() == 1;
    });
  }
  void CloseStep() {
    script_.Then([] {
      GetTerminalApp()->m_bAskBeforeExit = FALSE;
      GetMainFrame()->PostMessage(WM_CLOSE);
      return true;
    });
  }
  // Types into the sign-on dialog and presses its OK button; what an
  // earlier start left in the fields goes first.
  void SignOnSteps(const char* user, const char* password) {
    script_.Then([=] {
      CSignOnDlg* dlg = CSignOnDlg::Showing();
      if (!dlg || !dlg->IsWindowVisible()) return false;
      Field(dlg, CSignOnDlg::IDC_USER)->clear();
      Field(dlg, CSignOnDlg::IDC_PASSWORD)->clear();
      TypeInto(dlg, CSignOnDlg::IDC_USER, user);
      TypeInto(dlg, CSignOnDlg::IDC_PASSWORD, password);
      QTest::mouseClick(Control(dlg, IDOK), Qt::LeftButton);
      return true;
    });
  }
  int RunTerminal() { return RunTerminalScript(script_); }
  // Waits for the sign-on dialog and puts the program on a virtual clock
  // from there: its timers and time-outs run as the steps advance it.
  void VirtualClockAtSignOnStep(std::optional<wp::ScopedVirtualClock>& clock) {
    script_.Then([&clock] {
      if (!CSignOnDlg::Showing() || !CSignOnDlg::Showing()->IsWindowVisible()) return false;
      clock.emplace();
      return true;
    });
  }
  // One start from sign-on to exit. The sign-on dialog waits a second, as
  // a user takes to type, while the frame's passes run; atSignOn looks
  // before the sign-on, signedOn adds the steps run after it.
  void StartTerminal(const std::function<void()>& atSignOn, const std::function<void()>& signedOn) {
    script_.Clear();
    CTerminalApp app;
    uint64_t shownAt = 0;
    script_.Then([&] {
      if (!CSignOnDlg::Showing()) return false;
      if (!shownAt) shownAt = GetTickCount64();
      if (GetTickCount64() - shownAt < 1000) return false;
      atSignOn();
      return true;
    });
    SignOnSteps("trader", "secret");
    SignedOnStep();
    signedOn();
    CloseStep();
    RunTerminal();
  }

  TempFolder work_;
  CPeerProcess quote_, signCentre_;
  uint16_t quotePort_ = 0;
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
  // Closing asks first: cancelled, the frame stays; confirmed, it ends.
  bool stayed = false;
  auto exitDialog = [] { return ActiveWindowCaptioned("Korvane"); };
  script_.Then([&] {
    CString text;
    GetMainFrame()->GetWindowText(text);
    title = text.GetString();
    GetMainFrame()->PostMessage(WM_CLOSE);
    return true;
  });
  script_.Then([&] {
    CWnd* dlg = exitDialog();
    if (!dlg) return false;
    QTest::mouseClick(Control(dlg, IDCANCEL), Qt::LeftButton);
    return true;
  });
  script_.Then([&] {
    if (exitDialog()) return false;
    stayed = GetMainFrame() && GetMainFrame()->IsWindowVisible();
    GetMainFrame()->PostMessage(WM_CLOSE);
    return true;
  });
  script_.Then([&] {
    CWnd* dlg = exitDialog();
    if (!dlg) return false;
    QTest::mouseClick(Control(dlg, IDOK), Qt::LeftButton);
    return true;
  });
  RunTerminal();
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached();
  EXPECT_TRUE(infoFirst) << "the information view is the first view";
  EXPECT_TRUE(stayed) << "a cancelled exit keeps the terminal";
  EXPECT_NE(title.find(CUserAccountStore::GetProductName()), std::string::npos) << title;
  EXPECT_TRUE(std::regex_match(clock, std::regex("\\d{2}:\\d{2}:\\d{2}"))) << clock;
  EXPECT_EQ(ReadInstanceWindow(), HWND(0)) << "the frame took its handle out of instance.ini at exit";
  EXPECT_NE(frameHandle, HWND(0));
  EXPECT_TRUE(fs::exists(work_.path() + "/quill.profile")) << "the profile is stored at exit";
  CUserAccountStore store;
  store.Load();
  EXPECT_STREQ(store.GetAccount().GetUserName(), "trader") << "a successful sign-on keeps the account";
}

// What waits for the user's typing starts once the dialog shows itself:
// once, after its first paint, never before it is on the screen, and not
// again for later paints.
TEST_F(TerminalApp, TheSignOnDialogStartsItsShownWorkOnceAfterItsFirstPaint) {
  CTerminalApp app;
  CSignOnDlg dlg;
  int calls = 0;
  bool visibleAtCall = false;
  dlg.SetShownCallback([&] {
    ++calls;
    visibleAtCall = dlg.IsWindowVisible() != FALSE;
  });
  int callsAfterRepaint = -1;
  script_.Then([&] {
    if (CSignOnDlg::Showing() != &dlg || !dlg.IsWindowVisible() || calls == 0) return false;
    dlg.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    return true;
  });
  script_.Then([&] {
    callsAfterRepaint = calls;
    QTest::mouseClick(Control(&dlg, CSignOnDlg::IDC_CLOSE), Qt::LeftButton);
    return true;
  });
  script_.Start();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(callsAfterRepaint, 1);
  EXPECT_TRUE(visibleAtCall);
}

// The terminal of a test runs from the build's program folder, whose
// termmain.ini the run command points at the web service of a display run.
// The test account's pages, whose addresses carry its signed query, go to
// the refusing address of the test's own: never to the web service the
// ini names (whose log then showed the test's account), nor to the
// outside default.
TEST_F(TerminalApp, ATestTerminalsPagesGoToNoWebServiceOfTheProgramFolder) {
  CTerminalApp app;
  SignOnSteps("trader", "secret");
  SignedOnStep();
  std::string cover, consult;
  const auto infoView = [] {
    CStaticDoc* doc = GetStaticDoc();
    CView* view = doc ? doc->GetActiveView() : nullptr;
    return view && view->IsKindOf(RUNTIME_CLASS(CInfoView)) ? static_cast<CInfoView*>(view) : nullptr;
  };
  script_.Then([&] {
    CInfoView* view = infoView();
    cover = view ? view->GetLocationURL().GetString() : "";
    return !cover.empty();
  });
  // 主力内参, a page of the web service itself, into the same view.
  script_.Then([&] {
    GetMainFrame()->SendMessage(WM_COMMAND, 34916);
    return true;
  });
  script_.Then([&] {
    CInfoView* view = infoView();
    consult = view ? view->GetLocationURL().GetString() : "";
    return consult.find("action=mainconsult") != std::string::npos;
  });
  CloseStep();
  RunTerminal();
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached();
  const std::string ours = RefusingWebAddress() + "/";
  const std::string named = WebSetting("BaseAddress", "(none)");
  for (const std::string& page : {cover, consult}) {
    EXPECT_EQ(page.rfind(ours, 0), 0u) << wp::AddressForLog(page) << "\nthe program folder's termmain.ini names "
                                       << named;
    EXPECT_NE(page.find("user=trader&personid="), std::string::npos) << "a signed address: " << wp::AddressForLog(page);
  }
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

// The sign centre takes a temporary password only to replace it: the
// refusal opens the change-password dialog, the password field is emptied
// for the new one, and the new one signs on.
TEST_F(TerminalApp, ATemporaryPasswordIsReplacedThroughTheChangeDialogAndTheNewOneSignsOn) {
  ASSERT_TRUE(StartSignCentre({"--outcome", "temporary-password"}));
  CTerminalApp app;
  SignOnSteps("trader", "secret");
  auto changeDialog = [] { return ActiveWindowCaptioned("修改密码"); };
  std::string statusMeanwhile;
  script_.Then([&] {
    CWnd* dlg = changeDialog();
    if (!dlg) return false;
    statusMeanwhile = CSignOnDlg::Showing()->StatusText().GetString();
    TypeInto(dlg, CChangePasswordDlg::IDC_OLD, "secret");
    TypeInto(dlg, CChangePasswordDlg::IDC_NEW, "fresh99");
    TypeInto(dlg, CChangePasswordDlg::IDC_REPEAT, "fresh99");
    QTest::mouseClick(Control(dlg, IDOK), Qt::LeftButton);
    return true;
  });
  std::string passwordLeft = "?", statusLeft = "?";
  bool passwordFocused = false, okEnabled = false;
  script_.Then([&] {
    CSignOnDlg* dlg = CSignOnDlg::Showing();
    if (changeDialog() || !dlg || !dlg->IsWindowEnabled()) return false;
    passwordLeft = Field(dlg, CSignOnDlg::IDC_PASSWORD)->text().toStdString();
    statusLeft = dlg->StatusText().GetString();
    passwordFocused = CWnd::GetFocus() && (CWnd::GetFocus() == dlg->GetDlgItem(CSignOnDlg::IDC_PASSWORD) ||
                                          dlg->GetDlgItem(CSignOnDlg::IDC_PASSWORD)->IsChild(CWnd::GetFocus()));
    okEnabled = dlg->GetDlgItem(IDOK)->IsWindowEnabled();
    TypeInto(dlg, CSignOnDlg::IDC_PASSWORD, "fresh99");
    QTest::mouseClick(Control(dlg, IDOK), Qt::LeftButton);
    return true;
  });
  // Signed on with the new password; a refusal closes the dialog.
  bool signedOn = false;
  script_.Then([&] {
    CMainFrame* frame = GetMainFrame();
    signedOn = frame && frame->IsWindowVisible() && AfxGetProfile().GetSignedOn() == 1;
    CSignOnDlg* dlg = CSignOnDlg::Showing();
    const bool refused = boxes_.Texts().size() > 1 || (dlg && dlg->StatusColour() == RGB(255, 0, 0));
    if (!signedOn && dlg && refused) {
      QTest::mouseClick(Control(dlg, CSignOnDlg::IDC_CLOSE), Qt::LeftButton);
      return true;
    }
    if (signedOn) {
      GetTerminalApp()->m_bAskBeforeExit = FALSE;
      GetMainFrame()->PostMessage(WM_CLOSE);
    }
    return signedOn;
  });
  RunTerminal();
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached() << ": " << boxes_.Last();
  EXPECT_TRUE(signedOn) << "the new password signs on: " << boxes_.Last();
  EXPECT_NE(statusMeanwhile.find("临时密码"), std::string::npos) << statusMeanwhile;
  EXPECT_EQ(passwordLeft, "") << "the temporary password is gone from its field";
  EXPECT_EQ(statusLeft, "");
  EXPECT_TRUE(passwordFocused);
  EXPECT_TRUE(okEnabled);
  ASSERT_EQ(boxes_.Texts().size(), 1u) << boxes_.Last();
  EXPECT_EQ(boxes_.Last(), "密码修改成功，请使用新密码重新登录！");
  CUserAccountStore store;
  store.Load();
  EXPECT_STREQ(store.GetAccount().GetUserName(), "trader");
  EXPECT_EQ(store.GetAccount().GetLoginType(), CUserAccount::kUserName);
}

TEST_F(TerminalApp, ASignCentreThatIsDownIsSaidInRedAndTheDialogStaysForAnotherTry) {
  signCentre_.Stop();
  CTerminalApp app;
  SignOnSteps("trader", "secret");
  std::string status;
  COLORREF colour = 0;
  script_.Then([&] {
    CSignOnDlg* dlg = CSignOnDlg::Showing();
    if (!dlg || !dlg->GetDlgItem(IDOK)->IsWindowEnabled()) return false;
    status = dlg->StatusText().GetString();
    colour = dlg->StatusColour();
    QTest::mouseClick(Control(dlg, CSignOnDlg::IDC_CLOSE), Qt::LeftButton);
    return true;
  });
  RunTerminal();
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached();
  EXPECT_FALSE(status.empty());
  EXPECT_EQ(status.find("正在"), std::string::npos) << status;
  EXPECT_EQ(colour, RGB(255, 0, 0));
  EXPECT_TRUE(boxes_.Texts().empty()) << "only a refused password raises a box: " << boxes_.Last();
  EXPECT_EQ(GetMainFrame(), nullptr);
}

// A sign centre that takes the connection and never answers: after thirty
// seconds the sign-on ends with the time-out text and 登陆 takes another try.
TEST_F(TerminalApp, ASilentSignCentreEndsTheSignOnAfterThirtySecondsWithTheTimeOutText) {
  ASSERT_TRUE(StartSignCentre({"--outcome", "silent"}));
  CTerminalApp app;
  std::optional<wp::ScopedVirtualClock> clock;
  VirtualClockAtSignOnStep(clock);
  SignOnSteps("trader", "secret");
  bool waitingBefore = false;
  std::string statusBefore;
  script_.Then([&] {
    (*clock)->Advance(29000);
    CSignOnDlg* dlg = CSignOnDlg::Showing();
    waitingBefore = dlg && !dlg->GetDlgItem(IDOK)->IsWindowEnabled();
    statusBefore = dlg ? dlg->StatusText().GetString() : "";
    return true;
  });
  std::string status;
  COLORREF colour = 0;
  int advanced = 0;
  script_.Then([&] {
    CSignOnDlg* dlg = CSignOnDlg::Showing();
    if (!dlg) return false;
    if (!dlg->GetDlgItem(IDOK)->IsWindowEnabled()) {
      if (advanced++ < 20) (*clock)->Advance(100);
      return advanced > 200;
    }
    status = dlg->StatusText().GetString();
    colour = dlg->StatusColour();
    return true;
  });
  script_.Then([&] {
    clock.reset();
    QTest::mouseClick(Control(CSignOnDlg::Showing(), CSignOnDlg::IDC_CLOSE), Qt::LeftButton);
    return true;
  });
  RunTerminal();
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached();
  EXPECT_TRUE(waitingBefore) << "still waiting after 29 s: " << statusBefore;
  EXPECT_EQ(status, "服务器主机没有反应，连接尝试失败(10060)。");
  EXPECT_EQ(colour, RGB(255, 0, 0));
  EXPECT_LE(advanced, 20) << "ended within two seconds after the thirty";
  EXPECT_EQ(GetMainFrame(), nullptr);
}

// A quote server that takes the connection and never answers the log-in:
// thirty seconds after it the service is closed with the time-out text,
// and the frame's clock connects it again as after a lost connection, here
// to the server started again in its usual way.
TEST_F(TerminalApp, AQuoteServerSilentAfterTheConnectionIsClosedAfterThirtySecondsAndConnectedAgain) {
  quote_.Stop();
  ASSERT_TRUE(StartQuoteServer(quotePort_, {"--login", "silent"}));
  CTerminalApp app;
  std::optional<wp::ScopedVirtualClock> clock;
  VirtualClockAtSignOnStep(clock);
  SignOnSteps("trader", "secret");
  // The log-in waits on the virtual clock: a second a step.
  int seconds = 0, closedAt = -1;
  bool connectedBefore = false;
  std::string text;
  script_.Then([&] {
    if (!connectedBefore && GetNetRequest() && GetNetRequest()->IsServiceConnected(kQuoteService)) {
      connectedBefore = true;
      seconds = 0;
    }
    if (AfxGetProfile().GetSignedOn() == 1 && GetMainFrame() && GetMainFrame()->IsWindowVisible()) return true;
    if (connectedBefore) {
      (*clock)->Advance(1000);
      ++seconds;
      if (closedAt < 0 && !GetNetRequest()->IsServiceConnected(kQuoteService)) {
        closedAt = seconds;
        text = GetNetRequest()->GetLastErrorText();
      }
    }
    return seconds > 45;
  });
  script_.Then([&] {
    quote_.Stop();
    if (!StartQuoteServer(quotePort_)) ADD_FAILURE() << "the quote server did not start again";
    return true;
  });
  int ticks = 0;
  script_.Then([&] {
    (*clock)->Advance(1000);
    ++ticks;
    return (GetNetRequest()->IsServiceConnected(kQuoteService) &&
            AfxGetProfile().GetReconnectState() == RECONNECT_IDLE) ||
           ticks > 40;
  });
  // Answered this time: the service stays past another thirty seconds.
  int later = 0;
  bool stayed = true;
  script_.Then([&] {
    (*clock)->Advance(1000);
    stayed = stayed && GetNetRequest()->IsServiceConnected(kQuoteService);
    return ++later > 35;
  });
  script_.Then([&] {
    clock.reset();
    return true;
  });
  CloseStep();
  RunTerminal();
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached();
  EXPECT_TRUE(connectedBefore);
  EXPECT_EQ(closedAt, 30) << "the silent service is closed after its thirty seconds";
  EXPECT_EQ(text, wp::FormatSystemError(WSAETIMEDOUT));
  EXPECT_LE(seconds, 45) << "the sign-on went on";
  EXPECT_LE(ticks, 40) << "connected again by the clock";
  EXPECT_TRUE(stayed) << "the server started again answers the log-in";
}

TEST_F(TerminalApp, SignsOnThroughAnHttpProxy) {
  CPeerProcess proxy;
  const uint16_t proxyPort = quill::tools::FreePortOn("127.0.0.1");
  ASSERT_NE(proxyPort, 0);
  {
    std::ofstream conf(work_.path() + "/tinyproxy.conf");
    conf << "Port " << proxyPort << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 10\nAllow 127.0.0.0/8\n"
         << "LogLevel Connect\nLogFile \"" << work_.path() << "/tinyproxy.log\"\n";
  }
  ASSERT_TRUE(proxy.Start({"/usr/bin/tinyproxy", "-d", "-c", work_.path() + "/tinyproxy.conf"},
                          work_.path() + "/tinyproxy.out"));
  ASSERT_TRUE(quill::tools::WaitForPort("127.0.0.1", proxyPort));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, CRegistryProxyKey::kKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           &key, nullptr),
            ERROR_SUCCESS);
  auto dword = [&](const char* name, DWORD v) {
    BYTE b[4] = {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
    RegSetValueEx(key, name, 0, REG_DWORD, b, 4);
  };
  dword("ProxyType", PROXYTYPE_HTTP);
  RegSetValueEx(key, "ProxyHost", 0, REG_SZ, reinterpret_cast<const BYTE*>("127.0.0.1"), 10);
  dword("ProxyPort", proxyPort);
  RegCloseKey(key);

  CTerminalApp app;
  SignOnSteps("trader", "secret");
  SignedOnStep();
  CloseStep();
  RunTerminal();
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached();
  std::ifstream in(work_.path() + "/tinyproxy.log");
  std::stringstream log;
  log << in.rdbuf();
  EXPECT_NE(log.str().find("CONNECT 127.0.0.1:" + std::to_string(quotePort_)), std::string::npos)
      << "the quote service went through the proxy:\n" << log.str();
}

TEST_F(TerminalApp, ASecondStartRaisesTheRunningTerminalAndEnds) {
  CTerminalApp app;
  SignOnSteps("trader", "secret");
  SignedOnStep();
  QProcess second;
  bool wasIconic = false;
  uint64_t secondStarted = 0;
  script_.Then([&] {
    GetMainFrame()->ShowWindow(SW_MINIMIZE);
    wp::PumpMessages();
    wasIconic = GetMainFrame()->IsIconic();
    EXPECT_EQ(ReadInstanceWindow(), GetMainFrame()->m_hWnd) << "the frame wrote its handle";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUILL_CHILD_ROLE", "second-start");
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QString::fromLocal8Bit(wp::ProcessImageName(GetCurrentProcessId()).c_str()),
                 {"--gtest_filter=ChildRole.StartsWhileATerminalRuns"});
    secondStarted = GetTickCount64();
    return true;
  });
  // The second start asks this process about the window, so this loop
  // keeps running while it does. One that missed the running terminal
  // would wait at a sign-on of its own: after a minute it is ended, and
  // this start closes without waiting for a restore that will not come.
  bool secondEnded = false;
  script_.Then([&] {
    secondEnded = second.state() == QProcess::NotRunning;
    if (secondEnded) return true;
    if (GetTickCount64() - secondStarted < 60000) return false;
    second.kill();
    second.waitForFinished(10000);
    return true;
  });
  script_.Then([&] { return !secondEnded || !GetMainFrame()->IsIconic(); });
  CloseStep();
  RunTerminal();
  const std::string secondSaid = second.readAll().toStdString();
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached() << "\n" << secondSaid;
  ASSERT_TRUE(secondEnded) << "the second start did not end within a minute:\n" << secondSaid;
  EXPECT_TRUE(wasIconic);
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0) << secondSaid;
}

// The sign-on dialog may wait long for its user: the frame behind it counts
// no service as lost, so no connect dialog comes over it.
TEST_F(TerminalApp, TheConnectDialogStaysAwayWhileTheSignOnDialogWaits) {
  CTerminalApp app;
  std::optional<wp::ScopedVirtualClock> clock;
  int ticks = 0;
  bool frameBehind = false, connectDialog = false;
  int state = -1;
  VirtualClockAtSignOnStep(clock);
  script_.Then([&] {
    frameBehind = GetMainFrame() != nullptr;
    return true;
  });
  script_.Then([&] {
    (*clock)->Advance(1000);
    connectDialog = connectDialog || (GetMainFrame() && ::IsWindow(GetMainFrame()->ConnectDialog()));
    return ++ticks >= 20;
  });
  script_.Then([&] {
    state = AfxGetProfile().GetReconnectState();
    clock.reset();
    return true;
  });
  SignOnSteps("trader", "secret");
  SignedOnStep();
  CloseStep();
  RunTerminal();
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached();
  EXPECT_TRUE(frameBehind) << "the frame's clock runs behind the sign-on dialog";
  EXPECT_FALSE(connectDialog) << "twenty seconds at the sign-on dialog";
  EXPECT_EQ(state, RECONNECT_IDLE);
}

TEST_F(TerminalApp, TheClockReconnectsALostQuoteServiceAndPushesResume) {
  CTerminalApp app;
  SignOnSteps("trader", "secret");
  SignedOnStep();
  std::optional<wp::ScopedVirtualClock> clock;
  auto index = [] {
    CStockInfo info;
    AfxGetStockContainer().GetStockInfoByMarketStkCode("SHHQ000001", &info);
    return std::make_tuple(info.m_time, info.m_fClose, info.m_fVolume);
  };
  decltype(index()) before;
  int ticksToPrompt = 0;
  bool promptBeforeEleven = false;
  script_.Then([&] { return std::get<0>(index()) != 0; });  // the index's quote came
  script_.Then([&] {
    clock.emplace();
    quote_.Stop();
    return true;
  });
  script_.Then([] { return !GetNetRequest()->IsServiceConnected(kQuoteService); });
  // One tick a step: the first notices the loss, each later one tries
  // again, and the connect dialog comes on the twelfth of those.
  script_.Then([&] {
    (*clock)->Advance(1000);
    ++ticksToPrompt;
    const bool prompted = ::IsWindow(GetMainFrame()->ConnectDialog());
    EXPECT_EQ(AfxGetProfile().GetReconnectState(), prompted ? RECONNECT_PROMPTED : RECONNECT_RETRYING)
        << ticksToPrompt;
    if (ticksToPrompt < 12 && prompted) promptBeforeEleven = true;
    return prompted || ticksToPrompt > 20;
  });
  script_.Then([&] {
    if (!StartQuoteServer(quotePort_)) ADD_FAILURE() << "the quote server did not start again";
    before = index();
    return true;
  });
  script_.Then([&] {
    (*clock)->Advance(1000);
    return GetNetRequest()->IsServiceConnected(kQuoteService) != 0;
  });
  script_.Then([&] {
    (*clock)->Advance(100);
    return AfxGetProfile().GetReconnectState() == RECONNECT_IDLE && index() != before;
  });
  script_.Then([&] {
    clock.reset();
    return true;
  });
  CloseStep();
  RunTerminal();
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached() << " after " << ticksToPrompt
                              << " ticks";
  EXPECT_EQ(ticksToPrompt, 13) << "the connect dialog opens on the twelfth tick after the loss was noticed";
  EXPECT_FALSE(promptBeforeEleven);
}

// The quote server's closing notice comes from inside the network
// processing; its box waits until that processing has returned. A second
// sink, called after the frame's in the same processing, looks on.
TEST_F(TerminalApp, TheBoxOfAClosingNoticeIsShownAfterTheNetworkProcessingReturned) {
  class Onlooker : public INetNotifySink {
   public:
    explicit Onlooker(const MessageBoxLog& boxes) : boxes_(boxes) {}
    void OnNetNotify(int kind, int, const char* text, int, int) override {
      if (kind != NETNOTIFY_DISCONNECT || heard) return;
      heard = true;
      frameHandledIt = AfxGetProfile().GetReconnectState() == RECONNECT_SERVER_NOTICE;
      boxesMeanwhile = boxes_.Texts().size();
      this->text = text ? text : "";
    }
    bool heard = false, frameHandledIt = false;
    size_t boxesMeanwhile = 0;
    std::string text;

   private:
    const MessageBoxLog& boxes_;
  } onlooker(boxes_);
  CTerminalApp app;
  SignOnSteps("trader", "secret");
  SignedOnStep();
  script_.Then([&] {
    boxes_.Clear();
    GetNetRequest()->AddNotifySink(&onlooker);
    kill(quote_.pid(), SIGUSR2);
    return true;
  });
  script_.Then([&] { return onlooker.heard && !boxes_.Texts().empty(); });
  script_.Then([&] {
    GetNetRequest()->RemoveNotifySink(&onlooker);
    return true;
  });
  CloseStep();
  RunTerminal();
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached();
  EXPECT_TRUE(onlooker.frameHandledIt) << "the frame's sink had the notice first";
  EXPECT_EQ(onlooker.boxesMeanwhile, 0u) << "no box inside the network processing: " << boxes_.Last();
  ASSERT_EQ(boxes_.Texts().size(), 1u);
  EXPECT_EQ(boxes_.Last(), onlooker.text);
  EXPECT_NE(onlooker.text.find("服务器维护"), std::string::npos) << onlooker.text;
  EXPECT_EQ(AfxGetProfile().GetReconnectState(), RECONNECT_SERVER_NOTICE) << "no automatic reconnect after it";
}

// The road of a pushed quote through the whole terminal: the list command
// opens the quote list over the loopback market, the frame's pass
// subscribes its page, pushes change its cells, a header click sorts it
// and the periodic re-sort keeps the order.
TEST_F(TerminalApp, TheQuoteListOfTheMenuMovesWithPushesAndKeepsItsSortOrder) {
  CTerminalApp app;
  SignOnSteps("trader", "secret");
  SignedOnStep();
  CSListView* list = nullptr;
  std::vector<std::string> before;
  int price = -1, change = -1;
  uint64_t pushesFrom = 0, sortedFrom = 0;
  script_.Then([&] {
    GetMainFrame()->SendMessage(WM_COMMAND, 32937);  // 上证A股
    list = FindViewOf<CSListView>(RUNTIME_CLASS(CSListView));
    return list != nullptr;
  });
  script_.Then([&] {
    if (GetStaticDoc()->GetActiveView() != list || list->GetLoadedListType() != 9) return false;
    if (AfxGetSListStockContainer().GetSize() < 20) return false;
    price = listtest::ColumnOf(4);
    change = listtest::ColumnOf(3);
    before = listtest::PageColumn(list, price);
    pushesFrom = GetTickCount64();
    return price > 0 && change > 0;
  });
  script_.Then([&] {
    if (listtest::PageColumn(list, price) != before) return true;
    if (GetTickCount64() - pushesFrom > 15000) {
      ADD_FAILURE() << "no push reached the list's cells";
      return true;
    }
    return false;
  });
  script_.Then([&] {
    const RECT header = list->Grid().GetCellClientRect(0, change);
    const QPoint at((header.left + header.right) / 2, (header.top + header.bottom) / 2);
    QWidget* grid = wp::ui::WidgetOf(list->Grid().m_hWnd);
    QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, at);
    wp::PumpMessages();
    EXPECT_EQ(list->GetSortColumn(), change);
    sortedFrom = GetTickCount64();
    return true;
  });
  // A push after the sort marks the rows changed; the re-sort every three
  // seconds puts them back in order.
  bool heldOrder = false, pushedAfterSort = false;
  script_.Then([&] {
    pushedAfterSort = list->IsRowUpdated() != 0;
    return pushedAfterSort || GetTickCount64() - sortedFrom > 10000;
  });
  script_.Then([&] {
    if (!list->IsRowUpdated() && listtest::SortedDescending(3)) heldOrder = true;
    return heldOrder || GetTickCount64() - sortedFrom > 10000;
  });
  CloseStep();
  RunTerminal();
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached();
  EXPECT_TRUE(pushedAfterSort) << "pushes kept coming after the sort";
  EXPECT_TRUE(heldOrder) << "the list is sorted by its change column after a re-sort";
}

// Whether a domain of a container (its name in UTF-8) holds a stock.
bool DomainHolds(CDomainContainer& container, const char* name, const std::string& marketCode) {
  const int at = container.IndexOf(wp::ToCodePage(name).c_str());
  return at >= 0 && container.ElementAt(at).HasStock(marketCode.c_str());
}

// The quote list's commands for the favourites and the user groups, picked
// over the list as from its menu, reach the terminal's own frame, which
// changes the domains it is asked to.
TEST_F(TerminalApp, TheQuoteListsFavouritesAndGroupCommandsChangeTheDomainsThroughTheFrame) {
  CTerminalApp app;
  SignOnSteps("trader", "secret");
  SignedOnStep();
  CSListView* list = nullptr;
  int group = -1;
  std::string code;
  auto pickRow = [&](int listType) {
    if (GetStaticDoc()->GetActiveView() != list || list->GetLoadedListType() != listType) return false;
    if (AfxGetSListStockContainer().GetSize() < 1) return false;
    list->Grid().ClearSelection(FALSE);
    list->Grid().SelectRow(list->Grid().GetFixedRowCount());
    return true;
  };
  auto command = [](UINT id) {
    GetMainFrame()->SendMessage(WM_COMMAND, id);
    wp::PumpMessages();
  };
  bool inFavourites = false, inGroup = false, outOfGroup = false, outOfFavourites = false;
  script_.Then([&] {
    CDomainContainer& plates = AfxGetPlateStockContainer();
    const std::string name = wp::ToCodePage("我的分组");
    group = plates.IndexOf(name.c_str()) >= 0 ? plates.IndexOf(name.c_str()) : plates.AddDomain(name.c_str());
    GetMainFrame()->SendMessage(WM_COMMAND, 32937);  // 上证A股
    list = FindViewOf<CSListView>(RUNTIME_CLASS(CSListView));
    return list != nullptr;
  });
  script_.Then([&] {
    if (!pickRow(9)) return false;
    code = list->CollectSelectedCodes().front();
    command(CSListView::ID_ADD_MY_STOCK);
    inFavourites = DomainHolds(AfxGetGroupContainer(), "自选股", code);
    command(CSListView::ID_ADD_TO_GROUP_FIRST + UINT(group));
    inGroup = DomainHolds(AfxGetPlateStockContainer(), "我的分组", code);
    command(ID_GROUP_FIRST + UINT(group));  // the group's list
    return true;
  });
  script_.Then([&] {
    if (!pickRow(38)) return false;
    command(CSListView::ID_REMOVE_FROM_LIST);
    outOfGroup = !DomainHolds(AfxGetPlateStockContainer(), "我的分组", code);
    list->ShowList(3, "自选股", -1, TRUE);
    return true;
  });
  script_.Then([&] {
    if (!pickRow(3)) return false;
    command(CSListView::ID_REMOVE_FROM_LIST);
    outOfFavourites = !DomainHolds(AfxGetGroupContainer(), "自选股", code);
    return true;
  });
  CloseStep();
  RunTerminal();
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached();
  EXPECT_TRUE(inFavourites) << code;
  EXPECT_TRUE(inGroup) << code;
  EXPECT_TRUE(outOfGroup) << code;
  EXPECT_TRUE(outOfFavourites) << code;
}

// Runs act on the dialog of that caption once it shows, from the event loop
// (so also inside the modal loop that shows it).
void WhenDialogShows(const char* caption, std::function<void(CWnd&)> act) {
  auto again = std::make_shared<std::function<void()>>();
  *again = [again, caption, act] {
    CWnd* dialog = CWnd::FromHandle(::FindWindow(nullptr, caption));
    if (!dialog || !dialog->IsWindowVisible()) {
      QTimer::singleShot(5, *again);
      return;
    }
    act(*dialog);
  };
  QTimer::singleShot(0, *again);
}

// The overflow items of the board and group menus run the chooser over the
// boards the loopback server's static data gave and over the user's groups;
// the quote list shows the choice, and a group made in the chooser is kept.
TEST_F(TerminalApp, TheMoreBoardsAndGroupsItemsShowWhatTheChooserPicksFromTheServersBoards) {
  CTerminalApp app;
  SignOnSteps("trader", "secret");
  SignedOnStep();
  std::vector<std::string> boards, listed;
  std::string board, group, status;
  int boardType = -1, groupType = -1;
  CSListView* list = nullptr;
  script_.Then([&] {
    CDomainContainer& trade = AfxGetTradeDomainContainer();
    if (trade.GetSize() < 2) return false;
    for (int i = 0; i < trade.GetSize(); ++i) boards.push_back(wp::FromCodePage(trade.ElementAt(i).GetName().c_str()));
    WhenDialogShows("选择板块", [&](CWnd& chooser) {
      auto* names = static_cast<CListBox*>(chooser.GetDlgItem(1146));
      for (int i = 0; i < names->GetCount(); ++i) {
        CString text;
        names->GetText(i, text);
        listed.push_back(text.GetString());
      }
      names->SetCurSel(1);
      chooser.SendMessage(WM_COMMAND, MAKEWPARAM(1146, LBN_DBLCLK), LPARAM(names->m_hWnd));
    });
    GetMainFrame()->SendMessage(WM_COMMAND, ID_BOARD_MORE);
    list = FindViewOf<CSListView>(RUNTIME_CLASS(CSListView));
    if (list) {
      boardType = list->GetRequestedListType();
      board = list->GetDomainName().GetString();
    }
    return true;
  });
  script_.Then([&] {
    WhenDialogShows("选择分组", [&](CWnd& chooser) {
      WhenDialogShows("请输入新分组名称", [](CWnd& ask) {
        ask.SetDlgItemText(1000, "回环分组");
        ask.SendMessage(WM_COMMAND, IDOK);
      });
      chooser.SendMessage(WM_COMMAND, MAKEWPARAM(1011, BN_CLICKED));
      CString text;
      chooser.GetDlgItemText(1271, text);
      status = text.GetString();
      chooser.SendMessage(WM_COMMAND, IDOK);
    });
    GetMainFrame()->SendMessage(WM_COMMAND, ID_GROUP_MORE);
    if (list) {
      groupType = list->GetRequestedListType();
      group = list->GetDomainName().GetString();
    }
    return true;
  });
  CloseStep();
  RunTerminal();
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached();
  EXPECT_EQ(listed, boards) << "the boards in the container's order";
  ASSERT_GE(boards.size(), 2u);
  EXPECT_EQ(boardType, 4);
  EXPECT_EQ(board, boards[1]);
  EXPECT_EQ(status, "添加新组成功。");
  EXPECT_EQ(groupType, 38);
  EXPECT_EQ(group, "回环分组");
  CDomainContainer stored;
  ASSERT_TRUE(stored.Load(AfxGetProfile().GetStkPlateFile()));
  EXPECT_GE(stored.IndexOf(wp::ToCodePage("回环分组").c_str()), 0);
}

// The ticker's Shanghai price and change and the market total, as shown.
struct TickerTexts {
  std::string price, change, total;
  bool operator==(const TickerTexts&) const = default;
};
std::ostream& operator<<(std::ostream& out, const TickerTexts& t) {
  return out << "上证 " << t.price << " " << t.change << " 总成交 " << t.total;
}
TickerTexts ShownTicker() {
  CExtStatusBar& bar = GetMainFrame()->StatusBar();
  return {bar.GetPaneItemText(0, 1).GetString(), bar.GetPaneItemText(0, 2).GetString(),
          bar.GetPaneItemText(3, 1).GetString()};
}

// A start from the static-data cache has the ticker's stocks before it
// signs on, and the frame's passes run while the sign-on dialog waits for
// the user. After the close the quotes no longer move, so only what the
// terminal asks for at start can bring the day's values: the second start
// must show what the first, which fetched the static data, showed.
TEST_F(TerminalApp, ASecondStartFromTheStaticDataCacheShowsTheClosingValuesInTheTicker) {
  ASSERT_TRUE(HoldTheMarketAfterTheClose());
  TickerTexts shown[2];
  bool fromCache[2] = {};
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start == 0 ? "first start" : "second start");
    uint64_t signedOnAt = 0;
    StartTerminal([&] { fromCache[start] = GetHost()->Receiver().GetStockObjectCount() > 0; },
                  [&] {
                    // The first pushes come at once; ten seconds is ample.
                    script_.Then([&] {
                      if (!signedOnAt) signedOnAt = GetTickCount64();
                      shown[start] = ShownTicker();
                      return (shown[start].change != "-" && shown[start].total != "-") ||
                             GetTickCount64() - signedOnAt > 10000;
                    });
                  });
    ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached();
  }
  EXPECT_FALSE(fromCache[0]) << "the first start has no cache";
  EXPECT_TRUE(fromCache[1]) << "the second start has its securities from the cache";
  EXPECT_NE(shown[0].change, "-") << shown[0];
  EXPECT_NE(shown[0].total, "-") << shown[0];
  EXPECT_EQ(shown[1], shown[0]) << "the same closing values on the second start";
}

// The frame's own part of it: while the sign-on dialog waits, the nine
// ticker stocks are there from the cache, yet the frame hands the quote
// service nothing it could not place; once signed on, its set is the nine.
TEST_F(TerminalApp, TheFrameSubscribesTheTickerOnceSignedOnAndNotBefore) {
  StartTerminal([] {}, [] {});  // leaves the cache
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached();
  size_t tickerStocks = 0;
  int sentBeforeSignOn = -1;
  std::set<uint32_t> tickerIds;
  std::vector<SubscriptionItem> subscribed;
  StartTerminal(
      [&] {
        sentBeforeSignOn = GetHost()->SubscriptionsSent();
        for (const char* code : kTickerCodes) {
          IStockObject* stock = GetHost()->Receiver().GetStockByMarketCode(code);
          if (!stock) continue;
          ++tickerStocks;
          tickerIds.insert(stock->GetStkID());
          stock->Release();
        }
      },
      [&] {
        script_.Then([&] {
          if (GetHost()->SubscriptionsSent() == 0) return false;
          ISubscriptionCollector* collector = nullptr;
          if (GetHost()->GetServiceObject(CLSID_SubscriptionCollector, IID_ISubscriptionCollector,
                                          reinterpret_cast<void**>(&collector)) != S_OK)
            return false;
          subscribed = static_cast<CSubscriptionCollector*>(collector)->Current();
          collector->Release();
          return true;
        });
      });
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached();
  EXPECT_EQ(tickerStocks, 9u) << "the ticker's stocks before the sign-on";
  EXPECT_EQ(sentBeforeSignOn, 0) << "nothing handed over while the sign-on dialog waited";
  std::set<uint32_t> ids;
  for (const SubscriptionItem& item : subscribed) {
    EXPECT_EQ(item.kind, uint32_t(DATAKIND_REPORT));
    ids.insert(item.stkId);
  }
  EXPECT_EQ(subscribed.size(), 9u);
  EXPECT_EQ(ids, tickerIds);
}

// The replay switch against the loopback sign centre and quote server: the
// replay database comes in, the replay service connects, the intraday view
// hides its replay dialog; the switch again goes back to live quotes.
TEST_F(TerminalApp, TheReplaySwitchConnectsTheReplayServiceAndGoesBackToLive) {
  CTerminalApp app;
  SignOnSteps("trader", "secret");
  SignedOnStep();
  int replaying = -1, live = -1;
  bool tickedReplaying = false, tickedLive = true;
  std::string said;
  bool shown = false, shownAfterSwitch = true, flagKept = false;
  auto ticked = [] {
    CCmdUI ui;
    ui.m_nID = ID_REPLAY_MODE;
    ui.DoUpdate(GetMainFrame(), TRUE);
    return ui.checked == 1;
  };
  script_.Then([&] {
    CMainFrame* frame = GetMainFrame();
    frame->SendMessage(WM_COMMAND, ID_RT_CHARTS_1);
    frame->SendMessage(WM_COMMAND, ID_REPLAY_DIALOG);
    auto* intraday = FindViewOf<CRealTimeView>(RUNTIME_CLASS(CRealTimeView));
    if (!intraday) return true;
    shown = ReplayShown(intraday->ReplayDialog());
    frame->SendMessage(WM_COMMAND, ID_REPLAY_MODE);
    replaying = AfxGetProfile().GetReplayState();
    tickedReplaying = ticked();
    said = CMainFrameTest::ReplayText(frame);
    shownAfterSwitch = ReplayShown(intraday->ReplayDialog());
    flagKept = intraday->IsReplayShown();
    frame->SendMessage(WM_COMMAND, ID_REPLAY_MODE);
    live = AfxGetProfile().GetReplayState();
    tickedLive = ticked();
    return true;
  });
  CloseStep();
  RunTerminal();
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached();
  EXPECT_EQ(replaying, 1);
  EXPECT_TRUE(tickedReplaying);
  EXPECT_EQ(said, "连接服务器成功.");
  EXPECT_TRUE(shown) << "the dialog was shown";
  EXPECT_FALSE(shownAfterSwitch) << "the shown replay dialog is hidden";
  EXPECT_TRUE(flagKept) << "its flag stays";
  EXPECT_EQ(live, 0);
  EXPECT_FALSE(tickedLive);
}

// The chat program is the program folder's chatmain (here the loopback chat
// program, which writes down its arguments and ends): the person id goes
// with it only when the account keeps its password, and nothing starts
// while the link is up.
TEST_F(TerminalApp, TheChatProgramStartsWithThePersonIdOnlyForAKeptPasswordAndNotWhileLinked) {
  const std::string chatmain = QUILL_BIN_DIR "/chatmain";
  const std::string handleFile = QUILL_BIN_DIR "/Plugins/chatmain.handle";
  const std::string log = work_.path() + "/chatmain.log";
  fs::remove(chatmain);
  fs::remove(handleFile);
  fs::create_symlink(QUILL_BIN_DIR "/chatpeer", chatmain);
  setenv("CHATPEER_LOG", log.c_str(), 1);
  setenv("CHATPEER_ONCE", "1", 1);
  CPeerProcess linked;

  CTerminalApp app;
  SignOnSteps("trader", "secret");
  SignedOnStep();
  std::vector<std::string> started;
  auto lines = [&] {
    std::vector<std::string> out;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  };
  script_.Then([&] {
    const std::string password = "secret";
    GetUserAccountStore().GetAccount().Set(1, "trader", password.data(), int(password.size()), 1);
    GetMainFrame()->SendMessage(WM_COMMAND, ID_CHAT_SERVICE);
    return true;
  });
  script_.Then([&] { return lines().size() == 1; });
  script_.Then([&] {
    GetUserAccountStore().GetAccount() = CUserAccount();
    GetUserAccountStore().GetAccount().Set(1, "trader", nullptr, 0, 0);
    GetMainFrame()->SendMessage(WM_COMMAND, ID_CHAT_SERVICE);
    return true;
  });
  script_.Then([&] { return lines().size() == 2; });
  // A chat program that links: while it is linked the command starts none.
  int calls = 0;
  script_.Then([&] {
    CommandDialogs().shellExecute = [&](HWND, const char*, const char*, const char*, const char*, int) {
      ++calls;
      return reinterpret_cast<HINSTANCE>(intptr_t(42));
    };
    unsetenv("CHATPEER_ONCE");
    return linked.Start({QUILL_BIN_DIR "/chatpeer", "--handle-file", handleFile, "--log",
                         work_.path() + "/linked.log", "--stay"},
                        work_.path() + "/linked.out");
  });
  script_.Then([&] { return GetHost()->IsChatLinked() != 0; });
  script_.Then([&] {
    GetMainFrame()->SendMessage(WM_COMMAND, ID_CHAT_SERVICE);
    return true;
  });
  CloseStep();
  RunTerminal();
  started = lines();
  linked.Stop();
  ResetCommandDialogs();
  unsetenv("CHATPEER_LOG");
  fs::remove(chatmain);
  fs::remove(handleFile);
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached();
  EXPECT_EQ(started, (std::vector<std::string>{"arguments: /personid='10001'", "no arguments"}));
  EXPECT_EQ(calls, 0) << "nothing starts while the chat program is linked";
}

// 下载历史数据 of the 系统 menu opens the download manager over the frame; a
// download of the ex-rights (the day K-lines of a whole market take long)
// ends "下载完成" and fills the terminal's local database.
TEST_F(TerminalApp, TheDownloadCommandOpensTheManagerWhoseDownloadFillsTheLocalDatabase) {
  CDownloadDlg* dlg = nullptr;
  std::vector<std::string> tasks;
  int stored = 0;
  uint64_t startedAt = 0;
  StartTerminal([] {}, [&] {
    script_.Then([&] {
      GetMainFrame()->SendMessage(WM_COMMAND, ID_DOWNLOAD);
      dlg = dynamic_cast<CDownloadDlg*>(CWnd::FromHandle(GetMainFrame()->DownloadDialog()));
      return dlg != nullptr;
    });
    script_.Then([&] {
      EXPECT_TRUE(dlg->IsWindowVisible());
      using O = CDownloadOptionsDlg;
      for (UINT id : {O::IDC_DAY_KLINE, O::IDC_OWN_DATA}) dlg->OptionsPage().CheckDlgButton(int(id), BST_UNCHECKED);
      dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
      startedAt = GetTickCount64();
      return true;
    });
    script_.Then([&] {
      if (dlg->GetState() != CDownloadDlg::kFinished && GetTickCount64() - startedAt < 30000) return false;
      for (int i = 0; i < dlg->TaskListPage().List().GetItemCount(); ++i)
        tasks.push_back(dlg->TaskListPage().List().GetItemText(i, 0).GetString() + std::string(" ") +
                        dlg->TaskListPage().List().GetItemText(i, 1).GetString());
      stored = AfxGetDB() ? AfxGetDB()->CountRecords(DATAKIND_EXRIGHTS) : -1;
      if (::IsWindow(dlg->FinishedBox())) ::DestroyWindow(dlg->FinishedBox());
      return true;
    });
  });
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached();
  EXPECT_EQ(tasks, std::vector<std::string>{"除权数据 下载完成"});
  EXPECT_GT(stored, 0);
}

// The main frame's 技术指标参数 opens the parameter tree on the main class's
// first indicator; what it stores there is in the profile afterwards.
TEST_F(TerminalApp, TheParameterCommandOpensTheTreeOfIndicators) {
  HWND shown = 0;
  DWORD_PTR selected = 0;
  StartTerminal([] {}, [&] {
    script_.Then([&] {
      GetMainFrame()->PostMessage(WM_COMMAND, ID_TECH_PARAMETERS);
      return true;
    });
    script_.Then([&] {
      auto* tree = dynamic_cast<CTechParamTreeDlg*>(CWnd::GetActiveWindow());
      if (!tree || !tree->GetOpenChild()) return false;
      shown = tree->m_hWnd;
      selected = tree->GetTree().GetItemData(tree->GetTree().GetSelectedItem());
      tree->GetOpenChild()->SetDlgItemText(1182, "7");
      tree->PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
      return true;
    });
    script_.Then([&] { return !::IsWindow(shown); });
  });
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached();
  EXPECT_EQ(selected, DWORD_PTR(1));
  EXPECT_EQ(AfxGetProfile().GetTechParameters().m_ma.m_adwMADays[0], 7u);
  AfxGetProfile().GetTechParameters().SetDefaultParametersAll();
}

// A window of another program that took the stored handle's place, and a
// handle whose window is gone, are not the running terminal.
TEST(SingleInstance, OnlyAWindowOfThisProgramIsTheRunningTerminal) {
  TempFolder folder;
  const std::string other = folder.path() + "/other-program";
  // A copy, not a link: the temporary folder may be on another file
  // system than the build, and /proc names a symbolic link's target.
  std::error_code copied;
  ASSERT_TRUE(fs::copy_file(wp::ProcessImageName(GetCurrentProcessId()), other, copied))
      << "a second image of this program: " << copied.message();
  const std::string handleFile = folder.path() + "/handle";
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QUILL_CHILD_ROLE", "foreign-window");
  env.insert("QUILL_CHILD_HANDLE_FILE", QString::fromStdString(handleFile));
  QProcess foreign;
  foreign.setProcessEnvironment(env);
  foreign.start(QString::fromStdString(other), {"--gtest_filter=ChildRole.ShowsAWindowOfAnotherProgram"});
  HWND theirs = 0;
  ASSERT_TRUE(WaitFor([&] {
    std::ifstream in(handleFile);
    unsigned long h = 0;
    if (in >> h) theirs = HWND(h);
    return theirs != 0;
  }, 20000));
  WriteInstanceWindow(theirs);
  EXPECT_FALSE(CheckSingleInstance()) << "another program's window";

  {
    CFrameWnd* ours = new CFrameWnd;
    ASSERT_TRUE(ours->Create(nullptr, "ours"));
    WriteInstanceWindow(ours->m_hWnd);
    EXPECT_TRUE(CheckSingleInstance()) << "a window of this program";
    const HWND gone = ours->m_hWnd;
    ours->DestroyWindow();
    WriteInstanceWindow(gone);
    EXPECT_FALSE(CheckSingleInstance()) << "a handle whose window is gone";
  }
  WriteInstanceWindow(0);
  EXPECT_FALSE(CheckSingleInstance());
  std::ofstream(handleFile + ".done") << "1";
  foreign.waitForFinished(20000);
}

// The other side of the tests above, run in a process of its own.
TEST(ChildRole, StartsWhileATerminalRuns) {
  if (qgetenv("QUILL_CHILD_ROLE") != "second-start") GTEST_SKIP() << "runs as a child of another test";
  const uint64_t start = GetTickCount64();
  CTerminalApp app;
  char program[] = "termmain";
  char* argv[] = {program, nullptr};
  AfxWinMain(1, argv);
  EXPECT_EQ(GetMainFrame(), nullptr) << "no second frame";
  EXPECT_EQ(CSignOnDlg::Showing(), nullptr);
  EXPECT_LT(GetTickCount64() - start, 10000u);
}

TEST(ChildRole, ShowsAWindowOfAnotherProgram) {
  if (qgetenv("QUILL_CHILD_ROLE") != "foreign-window") GTEST_SKIP() << "runs as a child of another test";
  const std::string handleFile = qgetenv("QUILL_CHILD_HANDLE_FILE").toStdString();
  CFrameWnd* frame = new CFrameWnd;
  ASSERT_TRUE(frame->Create(nullptr, "another program"));
  std::ofstream(handleFile) << unsigned(frame->m_hWnd) << "\n";
  EXPECT_TRUE(WaitFor([&] { return fs::exists(handleFile + ".done"); }, 30000));
  frame->DestroyWindow();
}


// The terminal of this work folder and peers, run in a process of its own
// (the child role below) with the environment more: how it ended and what
// it wrote to its log. Its engine switches name no sandbox choice, as a
// user's environment has none.
struct ChildTerminalRun {
  bool ended = false;
  bool normalExit = false;
  int code = -1;
  std::string said;
};

ChildTerminalRun RunChildTerminal(const std::string& work, const std::vector<std::pair<QString, QString>>& more) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QUILL_CHILD_ROLE", "terminal");
  env.insert("QUILL_CHILD_WORK", QString::fromStdString(work));
  env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
  env.remove("QTWEBENGINE_DISABLE_SANDBOX");
  for (const auto& [name, value] : more) env.insert(name, value);
  QProcess terminal;
  terminal.setProcessEnvironment(env);
  terminal.setProcessChannelMode(QProcess::MergedChannels);
  terminal.start(QString::fromLocal8Bit(wp::ProcessImageName(GetCurrentProcessId()).c_str()),
                 {"--gtest_filter=ChildRoleTerminal.SignsOnAndShowsTheInformationViewsPage"});
  ChildTerminalRun run;
  if (!terminal.waitForStarted(10000)) return run;
  run.ended = terminal.waitForFinished(100000);
  if (!run.ended) terminal.kill(), terminal.waitForFinished(10000);
  run.said = terminal.readAll().toStdString();
  run.normalExit = terminal.exitStatus() == QProcess::NormalExit;
  run.code = terminal.exitCode();
  return run;
}

// Run as root, the information view's web engine starts without the
// sandbox it refuses to run there, and the terminal goes on.
TEST_F(TerminalApp, RunAsRootTheInformationViewsWebEngineStartsAndTheTerminalLives) {
  if (geteuid() != 0) GTEST_SKIP() << "only as root";
  const ChildTerminalRun run = RunChildTerminal(work_.path(), {});
  ASSERT_TRUE(run.ended) << run.said;
  EXPECT_TRUE(run.normalExit) << run.said;
  EXPECT_EQ(run.code, 0) << run.said;
  EXPECT_NE(run.said.find("[  PASSED  ] 1 test"), std::string::npos) << run.said;
  const std::string note = "the web engine's sandbox is off";
  const size_t first = run.said.find(note);
  EXPECT_NE(first, std::string::npos) << "the log says why the sandbox is off\n" << run.said;
  EXPECT_EQ(run.said.find(note, first + 1), std::string::npos) << "once\n" << run.said;
}

// Every address of the web service carries the signed query, whose md5 is
// a digest of the password: neither the terminal's log nor the web
// service's writes it, while the service is asked for such addresses.
TEST_F(TerminalApp, NoLogCarriesTheWebQuerysPasswordDigest) {
  CPeerProcess web;
  uint16_t webPort = 0;
  const std::string webLog = work_.path() + "/webservice.log";
  ASSERT_TRUE(web.StartServer({QUILL_BIN_DIR "/webservice", "--address", "127.0.0.1", "--port", "0"}, webLog,
                              &webPort));
  const ChildTerminalRun run = RunChildTerminal(
      work_.path(), {{"QUILL_CHILD_WEB_BASE", QString("http://127.0.0.1:%1").arg(webPort)}});
  web.Stop();
  ASSERT_TRUE(run.ended) << run.said;
  EXPECT_EQ(run.code, 0) << run.said;
  std::ifstream in(webLog);
  const std::string served((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::regex digest("md5=[0-9a-fA-F]{32}");
  EXPECT_FALSE(std::regex_search(run.said, digest)) << run.said;
  EXPECT_FALSE(std::regex_search(served, digest)) << served;
  EXPECT_NE(served.find("action=mainconsult"), std::string::npos) << served;
  EXPECT_NE(served.find("&md5=*&ts="), std::string::npos) << "a signed address was asked for\n" << served;
}

// The other side of the tests above: the terminal of the parent's work
// folder and peers, signed on, with the information view's page rendered
// by the engine's own process; given a web service, it opens 主力内参,
// whose address carries the signed query.
class ChildRoleTerminal : public TerminalApp {
 protected:
  void SetUp() override {
    if (qgetenv("QUILL_CHILD_ROLE") != "terminal") GTEST_SKIP() << "runs as a child of another test";
    const std::string work = qgetenv("QUILL_CHILD_WORK").toStdString();
    AfxGetProfile().SetWorkDirectory((work + "/").c_str());
    wp::SetUserConfigFolder(work + "/config");
    quill::settings::GetServerConfig().SetAppFolder(work + "/");
    // Without a web service of the parent's, the pages go nowhere.
    const std::string base = qgetenv("QUILL_CHILD_WEB_BASE").toStdString();
    PointWebPagesAt(base.empty() ? RefusingWebAddress() : base);
  }
  void TearDown() override {
    PointWebPagesAt("");
    TerminalApp::TearDown();
  }
};

TEST_F(ChildRoleTerminal, SignsOnAndShowsTheInformationViewsPage) {
  CTerminalApp app;
  SignOnSteps("trader", "secret");
  SignedOnStep();
  qint64 renderer = 0;
  uint64_t since = 0;
  script_.Then([&] {
    if (!since) since = GetTickCount64();
    for (QWidget* w : QApplication::allWidgets())
      if (auto* view = qobject_cast<QWebEngineView*>(w); view && view->isVisible() && view->page())
        renderer = std::max(renderer, view->page()->renderProcessPid());
    return renderer > 0 || GetTickCount64() - since > 30000;
  });
  // With a web service: 主力内参 from the frame, loaded in the view.
  const bool withService = !qgetenv("QUILL_CHILD_WEB_BASE").isEmpty();
  bool consulted = !withService;
  uint64_t asked = 0;
  script_.Then([&] {
    if (!withService) return true;
    if (!asked) {
      asked = GetTickCount64();
      GetMainFrame()->PostMessage(WM_COMMAND, ID_WEB_CONSULT);
      return false;
    }
    for (QWidget* w : QApplication::allWidgets())
      if (auto* view = qobject_cast<QWebEngineView*>(w); view && view->url().toString().contains("mainconsult"))
        consulted = true;
    return consulted || GetTickCount64() - asked > 30000;
  });
  // Some seconds more with the engine running.
  uint64_t rendered = 0;
  script_.Then([&] {
    if (!rendered) rendered = GetTickCount64();
    return GetTickCount64() - rendered > 3000;
  });
  bool frameAlive = false;
  script_.Then([&] {
    frameAlive = GetMainFrame() && GetMainFrame()->IsWindowVisible();
    return true;
  });
  CloseStep();
  RunTerminal();
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached();
  EXPECT_GT(renderer, 0) << "the page's own process ran";
  EXPECT_TRUE(frameAlive);
  EXPECT_TRUE(consulted);
}

}  // namespace


// ---- the K-line view on the road of its data ----

namespace {

// A stand-in for the day's minute chart: a plain pop-up window.
class DayDialogStandIn : public CKLineDayDialog {
 public:
  explicit DayDialogStandIn(CWnd* owner) {
    wnd_.CreateEx(0, AfxRegisterWndClass(0), "day", WS_POPUP, RECT{0, 0, 200, 100}, owner, 0);
  }
  CWnd* Window() override { return &wnd_; }
  void SetDate(int yyyymmdd) override { date = yyyymmdd; }
  void SetStock(int) override {}
  int date = 0;

 private:
  CWnd wnd_;
};

// A step that waits for done() for up to 20 s (from is the step's start,
// 0 while no step waits), and fails the test when the time is up.
std::function<bool()> WaitStep(uint64_t& from, std::function<bool()> done, const char* what) {
  return [&from, done = std::move(done), what] {
    if (!from) from = GetTickCount64();
    if (done()) {
      from = 0;
      return true;
    }
    if (GetTickCount64() - from > 20000) {
      ADD_FAILURE() << "timed out waiting for " << what;
      from = 0;
      return true;
    }
    return false;
  };
}

int Bars(CGraphView* view) { return view->Engine().GetStock()->GetKData(view->Engine().GetPeriod()).GetSize(); }

void Key(CGraphView* view, UINT key) { view->SendMessage(WM_KEYDOWN, key, 0); }

}  // namespace

// Opened by its command on the current stock, the view asks for the 60
// newest bars and the ex-rights, then the rest, and draws the last bar's
// body where its prices say; F8 walks the periods, the minute ones coming
// from the server too; the arrows zoom and move the cursor; PageDown and
// Enter, Esc's order and the refill follow.
TEST_F(TerminalApp, TheKLineViewShowsTheServersBarsAndTakesItsKeys) {
  CGraphView* view = nullptr;
  CSListView* list = nullptr;
  uint64_t from = 0;
  int firstBars = 0, weekBars = 0, minuteBars = 0, longMinuteBars = 0;
  std::string bodyCheck, afterPageDown, beforePageDown;
  float pitchBefore = 0, pitchAfterUp = 0, pitchAfterDown = 0;
  int cursorBefore = -2, cursorAfterLeft = -2;
  bool popupHiddenAway = false, popupBack = false;
  bool infoShown = false, dayShown = false, dayHiddenFirst = false, infoHiddenNext = false, cursorDropped = false;
  int realTimeMode = 0, realTimeCharts = 0;
  size_t refillRequests = 0;
  DayDialogStandIn* day = nullptr;
  KLineDialogs().dayDialog = [&](CWnd* owner) -> CKLineDayDialog* { return day = new DayDialogStandIn(owner); };
  auto waitFor = [&](const std::function<bool()>& done, const char* what) { return WaitStep(from, done, what); };
  std::string first;
  StartTerminal([] {}, [&] {
    script_.Then([&] {
      GetMainFrame()->SendMessage(WM_COMMAND, 32937);  // 上证A股
      list = FindViewOf<CSListView>(RUNTIME_CLASS(CSListView));
      return list && GetStaticDoc()->GetActiveView() == list && list->GetLoadedListType() == 9 &&
             AfxGetSListStockContainer().GetSize() > 3;
    });
    script_.Then([&] {
      first = AfxGetSListStockContainer().ElementAt(0).GetStockMarketCode();
      AfxGetProfile().SetCurrentStockByMarketStkCode(first.c_str(), 0);
      GetMainFrame()->SendMessage(WM_COMMAND, ID_SHOW_KLINE);
      view = FindViewOf<CGraphView>(RUNTIME_CLASS(CGraphView));
      return view != nullptr;
    });
    script_.Then([&] {
      EXPECT_EQ(GetStaticDoc()->GetActiveView(), view);
      EXPECT_EQ(std::string(view->Engine().GetStock()->GetStockMarketCode()), first);
      EXPECT_NE(view->KDataRequestId(), 0u) << "the 60 newest bars were asked for";
      return true;
    });
    script_.Then(waitFor([&] { return view->PendingRequests().empty() && Bars(view) > 60; }, "the whole history"));
    script_.Then([&] {
      firstBars = Bars(view);
      wp::PumpMessages();
      CKLineGraph& g = view->Engine();
      const int last = g.GetLastBar();
      RECT body{};
      if (last < 0 || !g.GetBarRect(last, &body, nullptr, nullptr, nullptr)) {
        bodyCheck = "no last bar";
        return true;
      }
      const kdata_t& bar = g.GetStock()->GetKData(g.GetPeriod()).ElementAt(last);
      const QImage image = wp::ui::GrabWindow(view->m_hWnd);
      const int y = (g.PriceToY(bar.m_fOpen) + g.PriceToY(bar.m_fClose)) / 2;
      const QRgb pixel = image.pixel(body.left, y);
      const COLORREF seen = RGB(qRed(pixel), qGreen(pixel), qBlue(pixel));
      const int index = bar.m_fClose > bar.m_fOpen ? 17 : 19;
      bodyCheck = seen == AfxGetProfile().GetColor(index) || bar.m_fClose == bar.m_fOpen ? "ok" : "wrong colour";
      return true;
    });
    // F8: day -> week -> month -> 1 minute -> 5 -> 15 minutes.
    script_.Then([&] {
      Key(view, VK_F8);
      return view->Engine().GetPeriod() == 7;
    });
    script_.Then(waitFor([&] { return Bars(view) > 0; }, "the week bars"));
    script_.Then([&] {
      weekBars = Bars(view);
      Key(view, VK_F8);
      Key(view, VK_F8);
      return view->Engine().GetPeriod() == 1;
    });
    script_.Then(waitFor([&] { return Bars(view) > 0; }, "the minute bars"));
    script_.Then([&] {
      minuteBars = Bars(view);
      Key(view, VK_F8);
      Key(view, VK_F8);
      return view->Engine().GetPeriod() == 3;
    });
    script_.Then(waitFor([&] { return Bars(view) > 0; }, "the 15-minute bars"));
    script_.Then([&] {
      longMinuteBars = Bars(view);
      view->SetPeriod(6);
      pitchBefore = view->Engine().GetBarPitch();
      Key(view, VK_UP);
      pitchAfterUp = view->Engine().GetBarPitch();
      Key(view, VK_DOWN);
      Key(view, VK_DOWN);
      pitchAfterDown = view->Engine().GetBarPitch();
      Key(view, VK_END);
      Key(view, VK_LEFT);  // the first press brings the cursor in
      cursorBefore = view->Engine().GetCursor();
      Key(view, VK_LEFT);
      cursorAfterLeft = view->Engine().GetCursor();
      return true;
    });
    // The pop-up hides within 300 ms while another view is active and
    // comes back with the chart, without taking the focus.
    script_.Then([&] {
      view->Engine().ShowInfoWnd();
      EXPECT_NE(::GetFocus(), view->Engine().GetInfoWnd()->m_hWnd);
      ShowViewAndFocus(RUNTIME_CLASS(CSListView));
      from = GetTickCount64();
      return true;
    });
    script_.Then([&] {
      if (GetTickCount64() - from < 400) return false;
      popupHiddenAway = !view->Engine().GetInfoWnd()->IsWindowVisible();
      ShowViewAndFocus(RUNTIME_CLASS(CGraphView));
      from = GetTickCount64();
      return true;
    });
    script_.Then([&] {
      if (GetTickCount64() - from < 400) return false;
      from = 0;
      popupBack = view->Engine().GetInfoWnd()->IsWindowVisible() != 0;
      return true;
    });
    // Esc: the day dialog first, then the pop-up, then the cursor.
    script_.Then([&] {
      view->Engine().ShowInfoWnd();
      infoShown = view->IsInfoWndShown();
      const RECT main = view->Engine().GetMainRect();
      view->Engine().ShowDayDialog(view->Engine().IndexToX(view->Engine().GetCursor()) + 1, main.top + 40);
      dayShown = view->IsDayDlgShown();
      Key(view, VK_ESCAPE);
      dayHiddenFirst = !view->IsDayDlgShown() && view->IsInfoWndShown();
      Key(view, VK_ESCAPE);
      infoHiddenNext = !view->IsInfoWndShown() && view->Engine().GetCursor() >= 0;
      Key(view, VK_ESCAPE);
      cursorDropped = view->Engine().GetCursor() == -1;
      return true;
    });
    // A quote-list row opens the view on its stock; PageDown goes on to the
    // next row's.
    script_.Then([&] {
      ShowViewAndFocus(RUNTIME_CLASS(CSListView));
      return GetStaticDoc()->GetActiveView() == list;
    });
    script_.Then([&] {
      list->OpenRowStock(2);
      if (GetStaticDoc()->GetActiveView() != view) return false;
      beforePageDown = view->Engine().GetStock()->GetStockMarketCode();
      EXPECT_EQ(beforePageDown, std::string(AfxGetSListStockContainer().ElementAt(1).GetStockMarketCode()));
      Key(view, VK_NEXT);
      afterPageDown = view->Engine().GetStock()->GetStockMarketCode();
      EXPECT_EQ(afterPageDown, std::string(AfxGetSListStockContainer().ElementAt(2).GetStockMarketCode()));
      return true;
    });
    script_.Then(waitFor([&] { return view->PendingRequests().empty(); }, "the next stock's bars"));
    // 重新补历史数据: the requests go out, and the bars come back.
    script_.Then([&] {
      view->SendMessage(WM_COMMAND, 34747);
      refillRequests = view->PendingRequests().size();
      return true;
    });
    script_.Then(waitFor([&] { return view->PendingRequests().empty() && Bars(view) > 60; }, "the refill"));
    script_.Then([&] {
      view->PostMessage(WM_KEYDOWN, VK_RETURN, 0);
      auto* intraday = dynamic_cast<CRealTimeView*>(GetStaticDoc()->GetActiveView());
      if (!intraday) return false;
      realTimeMode = intraday->GetViewMode();
      realTimeCharts = intraday->GetChartCount();
      return true;
    });
  });
  ResetKLineChartDialogs();
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached();
  EXPECT_GT(firstBars, 60);
  EXPECT_EQ(bodyCheck, "ok");
  EXPECT_GT(weekBars, 0);
  EXPECT_GT(minuteBars, 0) << "kind 66 from the server";
  EXPECT_GT(longMinuteBars, 0) << "kind 67 from the server";
  EXPECT_GT(pitchAfterUp, pitchBefore);
  EXPECT_LT(pitchAfterDown, pitchAfterUp);
  EXPECT_EQ(cursorAfterLeft, cursorBefore - 1);
  EXPECT_TRUE(popupHiddenAway) << "hidden over the quote list";
  EXPECT_TRUE(popupBack) << "back with the chart";
  EXPECT_TRUE(infoShown);
  EXPECT_TRUE(dayShown);
  EXPECT_TRUE(dayHiddenFirst);
  EXPECT_TRUE(infoHiddenNext);
  EXPECT_TRUE(cursorDropped);
  EXPECT_NE(afterPageDown, beforePageDown);
  EXPECT_GE(refillRequests, 2u) << "the K-lines and the ex-rights at least";
  EXPECT_EQ(realTimeMode, 1);
  EXPECT_EQ(realTimeCharts, 1);
}

// Steps that open the 上证A股 list and then the K-line view on its first
// share; view is set once the view is there.
void OpenFirstShanghaiShareInKLine(Script& script, CGraphView*& view) {
  script.Then([] {
    GetMainFrame()->SendMessage(WM_COMMAND, 32937);  // 上证A股
    auto* list = FindViewOf<CSListView>(RUNTIME_CLASS(CSListView));
    return list && list->GetLoadedListType() == 9 && AfxGetSListStockContainer().GetSize() > 3;
  });
  script.Then([&view] {
    AfxGetProfile().SetCurrentStockByMarketStkCode(AfxGetSListStockContainer().ElementAt(0).GetStockMarketCode(), 0);
    GetMainFrame()->SendMessage(WM_COMMAND, ID_SHOW_KLINE);
    view = FindViewOf<CGraphView>(RUNTIME_CLASS(CGraphView));
    return view != nullptr;
  });
}

// The first shown panel of the class among a window's descendants, or
// null; hidden windows and what they hold are passed over.
template <class Panel>
Panel* FindPanel(CWnd* root) {
  if (!root) return nullptr;
  for (HWND child = ::GetWindow(root->m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (!::IsWindowVisible(child)) continue;
    CWnd* wnd = CWnd::FromHandle(child);
    if (auto* panel = dynamic_cast<Panel*>(wnd)) return panel;
    if (Panel* inner = FindPanel<Panel>(wnd)) return inner;
  }
  return nullptr;
}

std::string DateText(const char* label, uint32_t date) {
  char text[64];
  std::snprintf(text, sizeof text, "%s%04u-%02u-%02u", label, date / 10000, date / 100 % 100, date % 100);
  return text;
}

// The corner's 资金 page beside the K-line chart follows the chart's cursor
// through the days the server sent, and a band dragged over the bars opens
// 区域统计 on the marked interval, with the index's change over it from
// the index's bars it asks for, and whose "<" moves the chart's own start.
TEST_F(TerminalApp, TheKLineViewsFundPageFollowsTheCursorAndAMarkedIntervalOpensTheRangeStatistics) {
  CGraphView* view = nullptr;
  CZJLPWnd* fund = nullptr;
  uint64_t from = 0;
  uint32_t cursorDate = 0, shownDate = 0, expectedDate = 0, wheelDate = 0;
  int marked[2] = {-1, -1}, startAfterPrev = -1;
  uint32_t markedDates[3] = {};  // the band's first and last bar, the bar before it
  std::string startText, endText, count, startAfterText, indexText, indexExpected;
  bool pieFilled = false, wheelFilled = false, repainted = false;
  HWND dialog = 0;
  auto waitFor = [&](const std::function<bool()>& done, const char* what) { return WaitStep(from, done, what); };
  auto barDate = [&](int bar) {
    return uint32_t(view->Engine().GetStock()->GetKData(view->Engine().GetPeriod()).ElementAt(bar).m_date);
  };
  auto centre = [&](int bar) {
    RECT body{};
    int x = 0;
    view->Engine().GetBarRect(bar, &body, nullptr, nullptr, &x);
    const RECT price = *view->Engine().GetPricePaneRect();
    return MAKELPARAM(x, (price.top + price.bottom) / 2);
  };
  StartTerminal([] {}, [&] {
    OpenFirstShanghaiShareInKLine(script_, view);
    script_.Then(waitFor(
        [&] {
          CTabSheet* sheet = view->CornerPage()->ShownSheet();
          fund = FindPanel<CZJLPWnd>(sheet);
          return view->PendingRequests().empty() && Bars(view) > 60 && fund && fund->IsWindowVisible() &&
                 fund->OutstandingRequests().empty() && fund->Page()->History().size() > 5;
        },
        "the bars and the fund page's days"));
    // The cursor three bars back from the end: the page shows that day,
    // or the last stored day before it; the wheel takes the day.
    script_.Then([&] {
      if (!fund) return true;
      Key(view, VK_END);
      Key(view, VK_LEFT);
      for (int i = 0; i < 3; ++i) Key(view, VK_LEFT);
      const int cursor = view->Engine().GetCursor();
      if (cursor < 1) return true;
      cursorDate = barDate(cursor);
      for (const SWav2CjData& day : fund->Page()->History())
        if (day.m_dwDate <= cursorDate) expectedDate = day.m_dwDate;
      shownDate = fund->Page()->BuildSummary().date;
      wheelDate = uint32_t(fund->Behaviour()->DateCursor());
      return true;
    });
    // A band from bar last - 20 to last - 5: the range statistics open on it.
    script_.Then([&] {
      const int last = Bars(view) - 1;
      marked[0] = last - 20;
      marked[1] = last - 5;
      markedDates[0] = barDate(marked[0]);
      markedDates[1] = barDate(marked[1]);
      markedDates[2] = barDate(marked[0] - 1);
      view->PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, centre(marked[0]));
      view->PostMessage(WM_MOUSEMOVE, MK_LBUTTON, centre((marked[0] + marked[1]) / 2));
      view->PostMessage(WM_MOUSEMOVE, MK_LBUTTON, centre(marked[1]));
      view->PostMessage(WM_LBUTTONUP, 0, centre(marked[1]));
      return true;
    });
    script_.Then(waitFor(
        [&] {
          auto* range = dynamic_cast<CRangeStatDlg*>(CWnd::GetActiveWindow());
          return range && range->PendingRequests().empty();
        },
        "区域统计 and its replies"));
    script_.Then([&] {
      auto* range = dynamic_cast<CRangeStatDlg*>(CWnd::GetActiveWindow());
      if (!range) return true;
      dialog = range->m_hWnd;
      startText = range->ControlText(IDC_STAT_START);
      endText = range->ControlText(IDC_STAT_END);
      count = range->ControlText(IDC_STAT_COUNT);
      // The index's change from the close before the band to its last day,
      // by the index's bars the terminal holds now.
      indexText = range->ControlText(IDC_STAT_INDEX);
      if (IStockObject* index = GetStkReceiver()->GetStockByMarketCode("SHHQ000001")) {
        IKDataObject* days = index->GetKData(CKData::ktypeDay);
        const int a = days->GetAboutIndexByDate(markedDates[2]), b = days->GetAboutIndexByDate(markedDates[1]);
        if (a >= 0 && b >= 0 && days->GetDate(a) == markedDates[2] && days->GetDate(b) == markedDates[1]) {
          char text[64];
          std::snprintf(text, sizeof text, "同期大盘涨跌幅:%.2f％",
                        (days->ElementAt(b)->m_fClose / days->ElementAt(a)->m_fClose - 1.0) * 100.0);
          indexExpected = text;
        }
        days->Release();
        index->Release();
      }
      pieFilled = range->Pie()->Current().m_dwTime == 150000 && range->Pie()->Current().m_groups[0].m_nAmount1 > 0;
      const SQuillCjData& wheel = range->Wheel()->Record();
      for (int k = 0; k < 6; ++k) wheelFilled = wheelFilled || wheel.m_nValues[k] != 0;
      const int before = view->Engine().GetInterval().first;
      range->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_STAT_START_PREV, BN_CLICKED),
                         LPARAM(range->GetDlgItem(IDC_STAT_START_PREV)->m_hWnd));
      startAfterPrev = view->Engine().GetInterval().first;
      repainted = startAfterPrev == before - 1;
      startAfterText = range->ControlText(IDC_STAT_START);
      range->PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
      return true;
    });
    script_.Then(waitFor([&] { return !dialog || !::IsWindow(dialog); }, "the dialog to close"));
  });
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached();
  ASSERT_NE(cursorDate, 0u);
  EXPECT_NE(expectedDate, 0u);
  EXPECT_EQ(shownDate, expectedDate) << "the cursor's day " << cursorDate;
  EXPECT_EQ(wheelDate, cursorDate);
  EXPECT_EQ(startText, DateText("起始日期:", markedDates[0]));
  EXPECT_EQ(endText, DateText("截止日期:", markedDates[1]));
  EXPECT_EQ(count, "统计个数:16");
  EXPECT_FALSE(indexExpected.empty()) << "the index's bars of the band's days came";
  EXPECT_EQ(indexText, indexExpected);
  EXPECT_TRUE(pieFilled) << "the days' fund flows summed";
  EXPECT_TRUE(wheelFilled) << "the days' behaviour summed";
  EXPECT_TRUE(repainted);
  EXPECT_EQ(startAfterText, DateText("起始日期:", markedDates[2]));
}

// The corner's 资金 page follows the chart into a minute period and back to
// the days: on the minutes it shows the last minute's day, back on the days
// the last day, though the bars of one period are not those of the other.
TEST_F(TerminalApp, TheKLineViewsFundPageShowsTheLastDayAgainAfterAMinutePeriod) {
  CGraphView* view = nullptr;
  CZJLPWnd* fund = nullptr;
  uint64_t from = 0;
  FundFlowSummary before{}, minutesShown{}, onMinutes{}, after{};
  int minuteBars = 0, dayBars = 0;
  auto waitFor = [&](const std::function<bool()>& done, const char* what) { return WaitStep(from, done, what); };
  // The page painted as the screen shows it, and what it painted.
  auto painted = [&] {
    fund->Page()->Invalidate(FALSE);
    fund->Page()->UpdateWindow();
    return fund->Page()->BuildSummary();
  };
  auto period = [&](UINT command) {
    AfxGetMainWnd()->SendMessage(WM_COMMAND, command, 0);
    return true;
  };
  StartTerminal([] {}, [&] {
    OpenFirstShanghaiShareInKLine(script_, view);
    script_.Then(waitFor(
        [&] {
          fund = FindPanel<CZJLPWnd>(view->CornerPage()->ShownSheet());
          return view->PendingRequests().empty() && Bars(view) > 60 && fund && fund->IsWindowVisible() &&
                 fund->OutstandingRequests().empty() && fund->Page()->History().size() > 5;
        },
        "the bars and the fund page's days"));
    script_.Then([&] {
      if (!fund) return true;
      before = painted();
      dayBars = Bars(view);
      return period(ID_KL_MIN1);
    });
    script_.Then(waitFor(
        [&] { return view->Engine().GetPeriod() == 1 && view->PendingRequests().empty() && Bars(view) > 0; },
        "the minute bars"));
    // The mouse over the minute chart's last bar on its way back to the menu.
    script_.Then([&] {
      minuteBars = Bars(view);
      minutesShown = painted();
      const RECT price = *view->Engine().GetPricePaneRect();
      const int x = view->Engine().IndexToX(view->Engine().GetLastBar());
      view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(x, (price.top + price.bottom) / 2));
      onMinutes = painted();
      return period(ID_KL_DAY);
    });
    script_.Then(waitFor(
        [&] { return view->Engine().GetPeriod() == 6 && view->PendingRequests().empty() && Bars(view) > 60; },
        "the days again"));
    script_.Then([&] {
      after = painted();
      return true;
    });
  });
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached();
  ASSERT_NE(before.date, 0u) << "the last day shown at first";
  ASSERT_NE(minuteBars, dayBars) << "the minute chart's last bar is another index";
  EXPECT_EQ(minutesShown.date, before.date) << "the minutes' last bar is of the last day";
  EXPECT_EQ(onMinutes.date, before.date) << "the mouse on the minutes' last bar";
  EXPECT_EQ(after.date, before.date) << "back on the days: the last day";
  EXPECT_EQ(after.time != 0, before.time != 0);
  EXPECT_GT(after.main.buyAmount + after.main.sellAmount, 0);
}

// The intraday view's corner: its 资金 page shows today's pushed record, its
// wheel follows the minute line's cursor, and a band dragged over the
// minutes opens 区域统计 by minutes on them.
TEST_F(TerminalApp, TheIntradayFundPageFollowsTheMinuteCursorAndABandOpensTheMinuteRangeStatistics) {
  CGraphView* kline = nullptr;
  CRealTimeView* intraday = nullptr;
  CZJLPWnd* fund = nullptr;
  CMinuteLineCtrl* line = nullptr;
  uint64_t from = 0;
  uint32_t pushedTime = 0;
  int cursor = -2, timeCursor = 0, minutes = 0;
  std::string startText, endText, count;
  HWND dialog = 0;
  auto waitFor = [&](const std::function<bool()>& done, const char* what) { return WaitStep(from, done, what); };
  auto at = [&](int minute) {
    const RECT& p = line->GetPriceRect();
    const int x = p.left + int(int64_t(p.right - p.left) * minute / 241);
    return MAKELPARAM(x, (p.top + p.bottom) / 2);
  };
  StartTerminal([] {}, [&] {
    OpenFirstShanghaiShareInKLine(script_, kline);
    script_.Then([&] {
      kline->PostMessage(WM_KEYDOWN, VK_RETURN, 0);
      return true;
    });
    script_.Then(waitFor(
        [&] {
          intraday = dynamic_cast<CRealTimeView*>(GetStaticDoc()->GetActiveView());
          fund = FindPanel<CZJLPWnd>(intraday);
          line = FindPanel<CMinuteLineCtrl>(intraday);
          return fund && line && line->GetStock() && line->GetStock()->GetMinute().GetSize() > 2 &&
                 fund->OutstandingRequests().empty() && fund->Page()->CurrentRecord().m_dwTime != 0;
        },
        "the intraday view, its minutes and the fund page's record"));
    script_.Then([&] {
      if (!fund) return true;
      pushedTime = fund->Page()->CurrentRecord().m_dwTime;
      minutes = line->GetStock()->GetMinute().GetSize();
      line->SendMessage(WM_MOUSEMOVE, 0, at(minutes - 1));
      cursor = line->GetCursorMinute();
      timeCursor = fund->Behaviour()->TimeCursor();
      // From the open to past the last minute: the band ends at it.
      line->PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(0));
      line->PostMessage(WM_MOUSEMOVE, MK_LBUTTON, at(minutes / 2));
      line->PostMessage(WM_MOUSEMOVE, MK_LBUTTON, at(minutes + 20));
      line->PostMessage(WM_LBUTTONUP, 0, at(minutes + 20));
      return true;
    });
    script_.Then(waitFor(
        [&] {
          auto* range = dynamic_cast<CRangeMinuteStatDlg*>(CWnd::GetActiveWindow());
          return !fund || (range && range->PendingRequests().empty());
        },
        "区域统计 by minutes and its replies"));
    script_.Then([&] {
      auto* range = dynamic_cast<CRangeMinuteStatDlg*>(CWnd::GetActiveWindow());
      if (!range) return true;
      dialog = range->m_hWnd;
      startText = range->ControlText(IDC_STAT_START);
      endText = range->ControlText(IDC_STAT_END);
      count = range->ControlText(IDC_STAT_COUNT);
      range->PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
      return true;
    });
    script_.Then(waitFor([&] { return !dialog || !::IsWindow(dialog); }, "the dialog to close"));
  });
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached();
  EXPECT_GE(pushedTime, 93000u);
  ASSERT_GE(cursor, 0);
  EXPECT_EQ(timeCursor, MinuteIndexToTime(cursor));
  EXPECT_EQ(startText, "起始时间:09:30");
  EXPECT_FALSE(endText.empty());
  EXPECT_EQ(count.rfind("统计个数:", 0), 0u);
  EXPECT_NE(count, "统计个数:") << "worked out from the minutes";
}

// The fund ranking page in the terminal: its producer fills the lists from
// the loopback server, a row's menu adds its stock to the favourites and to
// a group through the main frame, and a double click opens the stock in the
// intraday view on one minute chart, with the page in the view history.
TEST_F(TerminalApp, TheRankingPagesRowsGoToTheFavouritesAndAGroupAndOpenTheIntradayChart) {
  CRankingView* view = nullptr;
  std::string code, current;
  int group = -1;
  bool inFavourites = false, inGroup = false, pageInHistory = false;
  int mode = 0, charts = 0, listKind = 0;
  uint64_t from = 0;
  auto rowPoint = [&](int row) {
    const RECT rows = view->GetList(0)->RowsRect();
    return CPoint(rows.left + 40, rows.top + 22 * row + 10);
  };
  StartTerminal([] {}, [&] {
    script_.Then([&] {
      CDomainContainer& plates = AfxGetPlateStockContainer();
      const std::string name = wp::ToCodePage("我的分组");
      group = plates.IndexOf(name.c_str()) >= 0 ? plates.IndexOf(name.c_str()) : plates.AddDomain(name.c_str());
      GetMainFrame()->SendMessage(WM_COMMAND, CRankingView::kCommandId);
      view = FindViewOf<CRankingView>(RUNTIME_CLASS(CRankingView));
      return view && GetStaticDoc()->GetActiveView() == view;
    });
    // The lists fill once the day flows are in.
    script_.Then([&] {
      if (!from) from = GetTickCount64();
      if (GetTickCount64() - from > 30000) return true;
      wp::PumpMessages();
      return view->PendingBatches() == 0 && view->GetList(0)->GetDrawnRows() > 1;
    });
    script_.Then([&] {
      CRankingWnd* list = view->GetList(0);
      if (list->GetDrawnRows() < 2) return true;
      code = view->Store().At(int(list->Rows()[0])).code;
      CStockInfo info;
      AfxGetStockContainer().GetStockInfoByMarketStkCode(code.c_str(), &info);
      const QString name = QString::fromStdString(wp::FromCodePage(info.GetStockName()));
      const CPoint p = rowPoint(0);
      list->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
      uitest::PickInNextMenu("\"" + name + "\" 加入自选股");
      list->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(p.x, p.y));
      inFavourites = DomainHolds(AfxGetGroupContainer(), "自选股", code);
      // The closed menu took the hover away; the mouse comes back to the row.
      list->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
      uitest::PickInNextMenu("我的分组", "\"" + name + "\" 添加到分组");
      list->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(p.x, p.y));
      inGroup = DomainHolds(AfxGetPlateStockContainer(), "我的分组", code);
      // Two presses on the second row, well inside the double click.
      code = view->Store().At(int(list->Rows()[1])).code;
      const CPoint q = rowPoint(1);
      list->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(q.x, q.y));
      list->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(q.x, q.y));
      list->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(q.x, q.y));
      return true;
    });
    script_.Then([&] {
      auto* intraday = dynamic_cast<CRealTimeView*>(GetStaticDoc()->GetActiveView());
      if (!intraday) return false;
      mode = intraday->GetViewMode();
      charts = intraday->GetChartCount();
      CStockInfo info;
      if (AfxGetProfile().GetCurrentStock(&info)) current = info.GetStockMarketCode();
      listKind = AfxGetProfile().GetCurrentStockListKind();
      const auto& history = GetStaticDoc()->ViewHistory();
      pageInHistory = !history.empty() && history.back() == RUNTIME_CLASS(CRankingView);
      return true;
    });
  });
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached();
  ASSERT_FALSE(code.empty()) << "the lists showed no rows";
  EXPECT_TRUE(inFavourites);
  EXPECT_TRUE(inGroup);
  EXPECT_EQ(current, code);
  EXPECT_EQ(mode, 1) << "the minute chart";
  EXPECT_EQ(charts, 1);
  EXPECT_EQ(listKind, 2) << "the rows are the browsing list";
  EXPECT_TRUE(pageInHistory);
}

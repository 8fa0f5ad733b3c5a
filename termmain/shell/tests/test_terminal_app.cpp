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

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "clock.h"
#include "connect_dlg.h"
#include "frame_command_dialogs.h"
#include "terminal_ids.h"
#include "main_frame.h"
#include "messages.h"
#include "net_async_request.h"
#include "password_dlgs.h"
#include "registry.h"
#include "message_box_log.h"
#include "process.h"
#include "qt_wait.h"
#include "peer_process.h"
#include "profile.h"
#include "proxy_settings_key.h"
#include "server_config.h"
#include "shell_views.h"
#include "sign_on_dlg.h"
#include "list_checks.h"
#include "slist_view.h"
#include "static_doc.h"
#include "stock_container.h"
#include "terminal_globals.h"
#include "temp_folder.h"
#include "terminal_script.h"
#include "terminal_app.h"
#include "ui_qt.h"
#include "user_account.h"
#include "user_folders.h"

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
  bool StartQuoteServer(uint16_t port) {
    return quote_.StartServer({QUILL_BIN_DIR "/quoteserver", "--address", "127.0.0.1", "--port",
                               std::to_string(port), "--stocks", "60", "--push-rate", "20"},
                              work_.path() + "/quoteserver.log", &quotePort_);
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
  int RunTerminal() { return RunTerminalScript(script_); }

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
    return true;
  });
  // The second start asks this process about the window, so this loop
  // keeps running while it does.
  script_.Then([&] { return second.state() == QProcess::NotRunning; });
  script_.Then([&] { return !GetMainFrame()->IsIconic(); });
  CloseStep();
  RunTerminal();
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached() << "\n"
                              << second.readAll().toStdString();
  EXPECT_TRUE(wasIconic);
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();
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
  std::vector<std::string> events;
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
    frame->SendMessage(WM_COMMAND, ID_REPLAY_MODE);
    replaying = AfxGetProfile().GetReplayState();
    tickedReplaying = ticked();
    said = CMainFrameTest::ReplayText(frame);
    if (auto* intraday = FindViewOf<CRealTimeView>(RUNTIME_CLASS(CRealTimeView))) events = intraday->Events();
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
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "ToggleReplay(TRUE)") << "the shown replay dialog is hidden";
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

// A window of another program that took the stored handle's place, and a
// handle whose window is gone, are not the running terminal.
TEST(SingleInstance, OnlyAWindowOfThisProgramIsTheRunningTerminal) {
  TempFolder folder;
  const std::string other = folder.path() + "/other-program";
  ASSERT_EQ(::link(wp::ProcessImageName(GetCurrentProcessId()).c_str(), other.c_str()), 0) << "a second name for this program's image";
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

}  // namespace


// The shown wizard in this process, offscreen, against the loopback peers:
// the log-in page with a typed server, the product tree clicked on its
// icons, the download page's texts and bars, the install and the finish
// page's shortcuts; and the rollback on its own (mode 3).
#include <QTimer>

#include <chrono>
#include <functional>
#include <set>
#include <sstream>

#include "controls.h"
#include "install_info_file.h"
#include "md5.h"
#include "message_box.h"
#include "propsheet.h"
#include "text_codec.h"
#include "update_app.h"
#include "update_install.h"
#include "update_password_dlg.h"
#include "update_server_dlg.h"
#include "region_groups.h"
#include "server_filter.h"
#include "update_road.h"
#include "self_update_socket.h"
#include "socket_errors.h"
#include "update_sheet.h"
#include "updater_log_capture.h"
#include "updater_message_box.h"
#include "update_package.h"
#include "update_paths.h"
#include "vantor_connection.h"
#include "vantor_session_manager.h"

namespace upkeeper_road {
namespace {

// Each test's own identity: the mutex of this process.
class TestIdentity : public CProductIdentity {
 public:
  // The process id keeps test programs running side by side from meeting in one mutex name. Tests
  // within one process do share the name.
  TestIdentity() { mutexName_ += "_WIZARD_" + std::to_string(getpid()); }
};

// Drives a running sheet from the message loop: the step is called every
// 20 ms until it says it is done or the time is up.
class Driver {
 public:
  // The step runs from the thread's event loop, so it is called while sheet.Run() blocks and may
  // touch pages and locals of the test directly. The 60 seconds count from here, not from the call
  // of Run(), so create the driver just before it.
  Driver(CUpdateSheet& sheet, std::function<bool()> step) : sheet_(sheet), step_(std::move(step)) {
    start_ = std::chrono::steady_clock::now();
    // The first tick that finds done_ set returns before the time check. A step that returns true
    // must therefore have ended the sheet already, or know that it is ending; otherwise nothing is
    // left to stop Run().
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (done_) return;
      // Turns a wizard that hangs into a failed test: Quit(-99) lets Run() return, and the test
      // then reads timedOut.
      if (std::chrono::steady_clock::now() - start_ > std::chrono::seconds(60)) {
        done_ = timedOut = true;
        sheet_.Quit(-99);
        return;
      }
      // Ticks without a window behind the sheet are skipped, so a step can take the sheet's window
      // for granted.
      if (sheet_.m_hWnd && step_()) done_ = true;
    });
    timer_.start(20);
  }
  // Set together with done_ when the time is up. Read it after Run() and before the other results,
  // as these mean little when the road was cut short.
  bool timedOut = false;

 private:
  CUpdateSheet& sheet_;
  std::function<bool()> step_;
  QTimer timer_;
  bool done_ = false;
  std::chrono::steady_clock::time_point start_;
};

// A missing control gives an empty text, so a wrong id shows up as a failed comparison and not as
// a crash.
std::string ItemText(CWnd* page, int id) {
  CString text;
  if (CWnd* w = page->GetDlgItem(id)) w->GetWindowText(text);
  return text.str();
}

// A missing bar gives -1, which cannot be mistaken for a bar that is still at 0.
int BarPos(CWnd* page, int id) {
  CWnd* w = page->GetDlgItem(id);
  return w ? int(w->SendMessage(PBM_GETPOS, 0, 0)) : -1;
}

// Types the password on the log-in page and presses Next, once.
bool PassLogInPage(CUpdateSheet& sheet, const char* password, bool& pressed) {
  // True is returned on the one tick that pressed Next. Callers end their step there and look at
  // the pages again on a later tick; from then on `pressed`, which the caller owns, makes this
  // return false at once.
  if (pressed || sheet.GetActivePage() != &sheet.loginPage) return false;
  sheet.loginPage.GetDlgItem(CUpdatePage1::IDC_PASSWORD)->SetWindowText(password);
  pressed = true;
  sheet.PressButton(ID_WIZNEXT);
  return true;
}

// Answers the dialog of this caption, when it is up: the first time `fill`
// fills it and OK is pressed; a second time it is cancelled, as the first
// answer was not taken.
enum class Answer { kNoDialog, kAnswered, kAskedAgain };
// `asked` belongs to the caller and goes up with each sighting, so a test can tell the cases apart
// afterwards: 1 means the first answer was taken, 2 that the dialog came back. The window is found
// by its caption alone, whatever its class.
Answer AnswerDialogOnce(const char* caption, int& asked, const std::function<void(CWnd*)>& fill) {
  HWND dlg = FindWindow(nullptr, caption);
  if (!dlg) return Answer::kNoDialog;
  CWnd* box = CWnd::FromHandle(dlg);
  if (++asked > 1) {
    box->SendMessage(WM_COMMAND, IDCANCEL, 0);
    return Answer::kAskedAgain;
  }
  // SendMessage returns after the dialog has handled the command, so the fields must be filled
  // before OK is sent.
  fill(box);
  box->SendMessage(WM_COMMAND, IDOK, 0);
  return Answer::kAnswered;
}

// An installation with an old program and an old plugin file, and a server folder that offers
// newer content for both along with an icon and a help page. Message boxes are taken over by a
// hook that notes their text and answers OK, so no box can hold up the message loop.
class Wizard : public UpdateRoad {
 protected:
  void SetUp() override {
    UpdateRoad::SetUp();
    // Sends desktop and menu entries into the test's own home, where the tests look for them, and
    // away from the desktop of whoever runs the tests.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    Write(inst + "/termmain", "the old terminal", true);
    Write(inst + "/Plugins/quotes.dat", "old quotes");
    Write(serverFolder + "/termmain.bin", "#!/bin/sh\nexit 0\n");
    Write(serverFolder + "/quotes.bin", std::string(20000, 'q'));
    Write(serverFolder + "/icon.bin", "an icon");
    // Rows are tab-separated and tied together by numbers. Module code 001001 lies under 001,
    // while 002 hangs directly on the product. The digits 1 0 1, 0 0 1 and 0 0 0 after the codes
    // give the fixed, checked and unchecked states expected below. A file row begins with its
    // module, and its third number names the package: 100 becomes 00000100.udp. Both shortcuts
    // point at file 10 and take file 12 as their icon.
    Write(serverFolder + "/manifest.txt",
          "user\t10001\n"
          "product\t15\tCalvore\t行情终端\n"
          "module\t15\t1\t001\t1\t0\t1\t主程序\n"
          "module\t15\t2\t001001\t0\t0\t1\t行情插件\n"
          "module\t15\t3\t002\t0\t0\t0\t帮助\n"
          "file\t1\t10\t100\t$ROOT$\\\ttermmain\ttermmain.bin\t0\n"
          "file\t2\t11\t101\t$ROOT$\\Plugins\\\tquotes.dat\tquotes.bin\t3\n"
          "file\t1\t12\t102\t$ROOT$\\\tterminal.png\ticon.bin\t0\n"
          "file\t3\t13\t103\t$ROOT$\\Help\\\tindex.html\ticon.bin\t0\n"
          "shortcut\t10\t12\t$DESKTOP$\t行情终端\t1\n"
          "shortcut\t10\t12\t$PROGRAM$\\Korvane\t行情终端\t0\n");
    // Gives each test the same starting point, whichever test ran before it in this process.
    SetQuietModeSource(0, 0);
    wp::SetMessageBoxHook(&AnswerBox);
  }
  void TearDown() override {
    wp::SetMessageBoxHook(nullptr);
    UpdateRoad::TearDown();
  }
  // The text is noted before the probe runs. Returning IDOK at once means that code showing a box
  // goes straight on, as if the user had pressed OK.
  static int AnswerBox(HWND, const char* text, const char*, UINT) {
    Boxes().push_back(text);
    if (BoxProbe()) BoxProbe()();
    return IDOK;
  }
  // Called at every box, before it is answered.
  static std::function<void()>& BoxProbe() {
    // The probe is static and outlives the fixture that set it. A probe that captures `this` has
    // to be taken out again in TearDown.
    static std::function<void()> probe;
    return probe;
  }
  static std::vector<std::string>& Boxes() {
    // The list is shared by all tests of the process and SetUp here does not empty it. A test that
    // looks at the boxes clears it first.
    static std::vector<std::string> boxes;
    return boxes;
  }

  // Returns false when Start() gives back a value that tests true, in which case there is no
  // wizard to run.
  bool StartApp(CUpdateApp& app, const std::vector<std::string>& args) {
    app.identity = std::make_unique<TestIdentity>();
    if (app.Start(args, updater, std::string("secret"))) return false;
    // Set after Start(), so that these values replace the ones it left. The server is written with
    // a full-width colon, as a user of a Chinese keyboard may type it. Language 2052 is Simplified
    // Chinese, without which Next on the log-in page asks for a language.
    app.settings.updateServer = address + "：" + std::to_string(selfPort);
    app.settings.languageId = 2052;
    return true;
  }
};

TEST_F(Wizard, TheInteractiveRoadFromLogInToTheDesktopEntries) {
  StartPeers();
  CUpdateApp app;
  ASSERT_TRUE(StartApp(app, {"/model=0", "/pid=10001"}));
  CUpdateSheet sheet(app);
  int step = 0;
  std::vector<int> treeStates;
  std::string count, status;
  int totalBar = -1;
  // `step` makes each stage act once, although the lambda is called every 20 ms and may find the
  // same page several times. Values are gathered into locals for the checks after Run(): gtest's
  // ASSERT macros return void and cannot stand in a lambda that returns bool.
  Driver driver(sheet, [&]() -> bool {
    CPropertyPage* page = sheet.GetActivePage();
    if (step == 0 && page == &sheet.loginPage) {
      // A typed server with a full-width colon, the password, Next.
      sheet.loginPage.GetDlgItem(CUpdatePage1::IDC_SERVER)
          ->SetWindowText((address + "：" + std::to_string(selfPort)).c_str());
      sheet.loginPage.GetDlgItem(CUpdatePage1::IDC_PASSWORD)->SetWindowText("secret");
      sheet.PressButton(ID_WIZNEXT);
      step = 1;
      return false;
    }
    if (step == 1 && page == &sheet.productPage) {
      CTreeCtrl& tree = sheet.productPage.tree;
      HTREEITEM product = tree.GetRootItem();
      HTREEITEM main = tree.GetChildItem(product);
      HTREEITEM plugin = tree.GetChildItem(main);
      HTREEITEM help = tree.GetNextSiblingItem(main);
      // Taken before the first click, so these are the states the manifest alone leads to.
      treeStates = {sheet.productPage.StateOf(product), sheet.productPage.StateOf(main),
                    sheet.productPage.StateOf(plugin), help ? sheet.productPage.StateOf(help) : -1};
      // The help module (002) climbs back to the product; a click on its
      // icon checks it, a second one clears it again.
      RECT r{};
      tree.GetItemRect(help, &r, TRUE);
      UINT flags = 0;
      // Checks that a point 4 pixels inside the row's left edge, at half its height, counts as the
      // icon. The clicks that follow go through ClickItem() and not through the mouse.
      tree.HitTest(CPoint(r.left + 4, (r.top + r.bottom) / 2), &flags);
      EXPECT_TRUE(flags & TVHT_ONITEMICON);
      sheet.productPage.ClickItem(help);
      EXPECT_EQ(sheet.productPage.StateOf(help), CUpdatePage2::kChecked);
      sheet.productPage.ClickItem(help);
      // Unchecking the product clears its modules; checking it restores them.
      sheet.productPage.ClickItem(product);
      EXPECT_EQ(sheet.productPage.StateOf(plugin), CUpdatePage2::kUnchecked);
      sheet.productPage.ClickItem(product);
      // The plugin comes back with the product, and the main module is fixed again, not merely
      // checked: a round through the product must not make a mandatory module optional.
      EXPECT_EQ(sheet.productPage.StateOf(plugin), CUpdatePage2::kChecked);
      EXPECT_EQ(sheet.productPage.StateOf(main), CUpdatePage2::kFixed);
      sheet.PressButton(ID_WIZNEXT);
      step = 2;
      return false;
    }
    if (step == 2 && page == &sheet.finishPage) {
      // The download page is read from here, after it was left: its controls keep their last
      // values as long as the sheet is up, and nothing has to catch the moment the download ends.
      count = ItemText(&sheet.downloadPage, CUpdatePage3::IDC_COUNT);
      status = ItemText(&sheet.downloadPage, CUpdatePage3::IDC_STATUS);
      totalBar = BarPos(&sheet.downloadPage, CUpdatePage3::IDC_TOTAL_PROGRESS);
      CListCtrl& list = sheet.finishPage.shortcutList;
      EXPECT_EQ(list.GetItemCount(), 2);
      // Column 0 holds the folder and column 1 the name. The first row is the desktop shortcut, as
      // in the manifest.
      EXPECT_EQ(list.GetItemText(0, 0).str(), Desktop());
      EXPECT_EQ(list.GetItemText(0, 1).str(), "行情终端");
      EXPECT_EQ(ItemText(&sheet.finishPage, CUpdatePage4::IDC_START), "启动 行情终端");
      EXPECT_EQ(ItemText(&sheet.finishPage, CUpdatePage4::IDC_RESULT), "您已正确地完成升级！\n\n谢谢使用升级工具！");
      // Everything read from the pages must be read before this press, which ends the run.
      sheet.PressButton(ID_WIZFINISH);
      return true;
    }
    return false;
  });
  sheet.Run();
  ASSERT_FALSE(driver.timedOut) << "step " << step;
  EXPECT_EQ(treeStates, (std::vector<int>{CUpdatePage2::kChecked, CUpdatePage2::kFixed, CUpdatePage2::kChecked,
                                          CUpdatePage2::kUnchecked}));
  // The manifest has four files, but file 13 belongs to the unchecked help module, which leaves
  // three to download.
  EXPECT_EQ(count, "3/3");
  // Ten bytes of UTF-8: six for 100.00, three for the full-width percent sign and one for the
  // slash. The rest of the status is left unchecked.
  EXPECT_EQ(status.substr(0, 10), "100.00％/");
  EXPECT_EQ(totalBar, 100);
  EXPECT_EQ(Read(inst + "/termmain"), "#!/bin/sh\nexit 0\n");
  // The help module was clicked on and off again, and the product was then cleared and restored.
  // Its file must still be left out.
  EXPECT_FALSE(std::filesystem::exists(inst + "/Help/index.html"));
  EXPECT_EQ(ListBackupFolders(inst + "/").size(), 1u);
  std::string entry = Read(Desktop() + "/行情终端.desktop");
  EXPECT_EQ(entry, "[Desktop Entry]\nType=Application\nName=行情终端\nExec=\"" + inst + "/termmain\"\nPath=" + inst +
                       "\nIcon=" + inst + "/terminal.png\n");
  EXPECT_TRUE(std::filesystem::exists(home + "/.local/share/applications/Korvane/行情终端.desktop"));
  // With the start box left as the finish page offers it, the sheet hands the program and its
  // parameters to the app. The user number comes from /pid.
  EXPECT_EQ(app.afterUpdateFile, inst + "/termmain");
  EXPECT_EQ(app.afterUpdateParams, "/LoginType=0 /User=10001");
}

TEST_F(Wizard, AShownBackgroundRunDownloadsTellsTheCallerOnceAndInstallsNothing) {
  StartPeers();
  // The caller's window must exist before the app starts, because its handle travels in the /pwnd
  // switch as a plain 32-bit number.
  NotifyWindow caller("WM_UPKEEPER_NOTIFY_DOWNLOAD_COMPLETE");
  CUpdateApp app;
  ASSERT_TRUE(StartApp(app, {"/model=1", "/pid=10001", "/pwnd=" + std::to_string(uint32_t(caller.m_hWnd))}));
  CUpdateSheet sheet(app);
  bool pressed = false, leftTree = false;
  Driver driver(sheet, [&]() -> bool {
    if (PassLogInPage(sheet, "secret", pressed)) return false;
    // Shown, the tree waits for the user rather than passing by itself.
    if (sheet.GetActivePage() == &sheet.productPage && !leftTree) {
      leftTree = true;
      sheet.PressButton(ID_WIZNEXT);
    }
    // The step never says it is done: the sheet ends by itself after the download, and the time
    // limit stays in force until it does.
    return false;
  });
  const int code = sheet.Run();
  ASSERT_FALSE(driver.timedOut);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(leftTree);
  EXPECT_EQ(caller.count, 1);
  const std::string temp = inst + "/__upkeeper_temp/";
  CInstallInfoFile info;
  ASSERT_TRUE(info.Load(temp + "setupinfo.kf"));
  // What the later install run needs is all on disk: the list of three packages, the package files
  // themselves and both shortcuts.
  EXPECT_EQ(info.packages().size(), 3u);
  for (const std::string& package : info.packages()) EXPECT_TRUE(std::filesystem::exists(package)) << package;
  EXPECT_EQ(info.shortcuts().size(), 2u);
  // The install is left to the run at the terminal's exit.
  EXPECT_EQ(Read(inst + "/termmain"), "the old terminal");
  EXPECT_EQ(Read(inst + "/Plugins/quotes.dat"), "old quotes");
  EXPECT_TRUE(ListBackupFolders(inst + "/").empty());
  // is_empty() throws for a folder that does not exist, hence the check for existence in front of
  // it.
  EXPECT_TRUE(std::filesystem::exists(Desktop()) && std::filesystem::is_empty(Desktop()));
}

TEST_F(Wizard, UncheckingTheStartOptionStartsNothing) {
  StartPeers();
  CUpdateApp app;
  ASSERT_TRUE(StartApp(app, {"/model=0", "/pid=10001"}));
  CUpdateSheet sheet(app);
  bool pressed = false;
  Driver driver(sheet, [&]() -> bool {
    if (PassLogInPage(sheet, "secret", pressed)) return false;
    CPropertyPage* page = sheet.GetActivePage();
    if (page == &sheet.productPage) {
      sheet.PressButton(ID_WIZNEXT);
    } else if (page == &sheet.finishPage) {
      // The box is cleared before Finish, since the choice is taken up when the page is left.
      // Compare the first test, where the same road with the box ticked fills afterUpdateFile.
      sheet.finishPage.CheckDlgButton(CUpdatePage4::IDC_START, BST_UNCHECKED);
      sheet.PressButton(ID_WIZFINISH);
      return true;
    }
    return false;
  });
  sheet.Run();
  ASSERT_FALSE(driver.timedOut);
  EXPECT_TRUE(app.afterUpdateFile.empty());
}

TEST_F(Wizard, AWrongPasswordIsAskedForAgainAndTheRoadGoesOn) {
  StartPeers();
  CUpdateApp app;
  ASSERT_TRUE(StartApp(app, {"/model=0", "/pid=10001"}));
  CUpdateSheet sheet(app);
  bool pressed = false;
  int asked = 0;
  std::string passwordField;
  Driver driver(sheet, [&]() -> bool {
    // The sign centre refuses the first password: the updater asks for
    // another one in a dialog of the user-interface thread.
    Answer a = AnswerDialogOnce("密码错误，请重新输入密码", asked, [](CWnd* box) {
      box->GetDlgItem(CUpdatePasswordDlg::IDC_PASSWORD)->SetWindowText("secret");
    });
    // A dialog that comes back means "secret" was refused as well. The run is ended here, so that
    // the test fails on `asked` without waiting for the time limit.
    if (a == Answer::kAskedAgain) sheet.Quit(-1);
    // After the first answer the step goes on watching (false), so a second dialog would still be
    // noticed. The page code below is not reached on a tick that found the dialog.
    if (a != Answer::kNoDialog) return a == Answer::kAskedAgain;
    if (PassLogInPage(sheet, "not the password", pressed)) return false;
    if (sheet.GetActivePage() == &sheet.productPage) {
      // The password given in the dialog replaces the refused one in both places it is kept, the
      // log-in page's field and the app's switches. Both are compared after the run.
      passwordField = ItemText(&sheet.loginPage, CUpdatePage1::IDC_PASSWORD);
      sheet.Quit(0);
      return true;
    }
    return false;
  });
  sheet.Run();
  ASSERT_FALSE(driver.timedOut) << "asked " << asked;
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(passwordField, "secret");
  EXPECT_EQ(app.switches.credential, "secret");
}

TEST_F(Wizard, ServersOfTwoProvincesAreChosenFromInTheRegionDialog) {
  // The update server the sign centre names sends the updater on to two
  // servers of their own provinces (both the one that serves the files).
  quill::tools::CPeerProcess target;
  uint16_t port = 0;
  // Port 0 lets the system pick a free port, which StartServer() hands back. This server has to
  // run before StartPeers(), because its port goes into the redirect options of the first one.
  ASSERT_TRUE(target.StartServer({QUILL_BIN_DIR "/updateserver", "--address", address, "--port", "0", "--folder",
                                  serverFolder},
                                 root / "target.log", &port));
  const std::string to = address + ":" + std::to_string(port);
  // Each redirection is address, port, server name and province number, parted by colons.
  serverOptions = {"--redirect", to + ":升级一:11", "--redirect", to + ":升级二:12"};
  StartPeers();
  CUpdateApp app;
  ASSERT_TRUE(StartApp(app, {"/model=0", "/pid=10001"}));
  CUpdateSheet sheet(app);
  bool pressed = false;
  int asked = 0;
  std::vector<std::string> rows;
  Driver driver(sheet, [&]() -> bool {
    // The dialog bears the service's name; the second province is taken.
    Answer a = AnswerDialogOnce("升级服务", asked, [&](CWnd* box) {
      CWnd* list = box->GetDlgItem(CUpdateServerDlg::IDC_SERVERS);
      for (int i = 0; i < int(list->SendMessage(LB_GETCOUNT, 0, 0)); ++i) {
        // LB_GETTEXT is given no buffer size, so these 128 bytes must hold the longest row with
        // its closing zero.
        char text[128] = {};
        list->SendMessage(LB_GETTEXT, WPARAM(i), LPARAM(text));
        rows.push_back(text);
      }
      // Rows count from 0, so 1 is the second row, province 12. The first row would be a poor
      // choice: it could not be told from a default selection.
      list->SendMessage(LB_SETCURSEL, 1, 0);
    });
    if (a == Answer::kAskedAgain) sheet.Quit(-1);
    if (a != Answer::kNoDialog) return a == Answer::kAskedAgain;
    if (PassLogInPage(sheet, "secret", pressed)) return false;
    if (sheet.GetActivePage() != &sheet.productPage) return false;
    sheet.Quit(0);
    return true;
  });
  sheet.Run();
  ASSERT_FALSE(driver.timedOut) << "asked " << asked;
  EXPECT_EQ(asked, 1);
  // The rows show provinces and not servers: the name of the region and how many servers it has,
  // here one each.
  EXPECT_EQ(rows, (std::vector<std::string>{GetRegionName(11) + "服务器（1个）", GetRegionName(12) + "服务器（1个）"}));
  // Shows that the choice is stored beyond the dialog, as the number of the province.
  EXPECT_EQ(ReadChosenProvince(), 12u);
}

TEST_F(Wizard, TheSignUpButtonOpensTheSignUpPageOfTheSettings) {
  // This test's xdg-open writes down what it is asked to open.
  const std::string bin = root / "bin", opened = root / "opened.txt";
  // The script adds one line per call, so the file tells both what was opened and how often.
  Write(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened + "'\n", true);
  // The test's folder goes in front of the old PATH: its xdg-open is found first, and the shell
  // tools stay within reach.
  setenv("PATH", (bin + ":" + std::getenv("PATH")).c_str(), 1);
  CUpdateApp app;
  ASSERT_TRUE(StartApp(app, {"/model=0", "/pid=10001"}));
  CUpdateSheet sheet(app);
  // An address that reads as an option opens nothing; without a setting
  // the maker's page opens, else the setting's.
  const std::vector<std::string> settings = {"-n", "", "https://sign-up.example/new?from=upkeeper"};
  size_t next = 0;
  Driver driver(sheet, [&]() -> bool {
    if (sheet.GetActivePage() != &sheet.loginPage) return false;
    const std::string& s = settings[next];
    // Rewritten while the wizard is up, before each click, so the button has to read the setting
    // at the click. An empty entry gives an empty file, which means no setting at all.
    Write(inst + "/upkeeper.ini", s.empty() ? std::string() : "[Settings]\nSignUpAddress=" + s + "\n");
    sheet.loginPage.SendMessage(WM_COMMAND, MAKEWPARAM(CUpdatePage1::IDC_SIGN_UP, BN_CLICKED), 0);
    // One setting is tried per tick; the sheet is left after the third.
    if (++next < settings.size()) return false;
    sheet.Quit(0);
    return true;
  });
  sheet.Run();
  ASSERT_FALSE(driver.timedOut);
  // The openers run side by side: their lines may come in either order.
  const std::set<std::string> expected = {"https://www.korvane.example/register",
                                          "https://sign-up.example/new?from=upkeeper"};
  std::set<std::string> lines;
  // The openers are processes of their own and may write after Run() has returned. This waits up
  // to 250 times 20 ms, five seconds, and stops as soon as both lines are there.
  for (int i = 0; i < 250 && lines.size() < expected.size(); ++i) {
    usleep(20000);
    std::istringstream in(Read(opened));
    lines.clear();
    for (std::string line; std::getline(in, line);) lines.insert(line);
  }
  EXPECT_EQ(lines, expected);
  const std::string all = Read(opened);
  // The set above would hide an address opened twice. Three clicks must leave exactly two lines,
  // as the first setting opens nothing.
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 2) << all;
}

TEST_F(Wizard, ALanguageOtherThanSimplifiedChineseAsksForOne) {
  CUpdateApp app;
  ASSERT_TRUE(StartApp(app, {"/model=0", "/pid=10001"}));
  // 1028 is Traditional Chinese. It is set after StartApp(), which would otherwise put 2052 back.
  app.settings.languageId = 1028;
  CUpdateSheet sheet(app);
  Boxes().clear();
  Driver driver(sheet, [&]() -> bool {
    if (sheet.GetActivePage() != &sheet.loginPage) return false;
    // The hook answers the box at once, so the press returns and the sheet can be ended in the
    // same step.
    sheet.PressButton(ID_WIZNEXT);
    sheet.Quit(0);
    return true;
  });
  sheet.Run();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "请选择升级的语言版本");
}

TEST_F(Wizard, ASessionEventWithoutABodyDeletesTheSignData) {
  Write(inst + "/Media/updatedefs.dat", "sign data of an earlier session");
  CUpdateApp app;
  ASSERT_TRUE(StartApp(app, {"/model=3"}));
  CUpdateSheet sheet(app);
  Boxes().clear();
  Driver driver(sheet, [&]() -> bool {
    // Zeroed, so that nothing but the type and the text is set: the event carries no body.
    VantorEvent event{};
    event.type = VANTOR_SESSION_FAILED;
    std::snprintf(event.text, sizeof event.text, "%s", "会话失败");
    // SendMessage returns after the sheet has dealt with the event. That is why a local event may
    // be passed by its address and `handled` can be read on the next line.
    sheet.SendMessage(RegisterWindowMessage(kVantorSessionEventMessage), WPARAM(&event), 0);
    EXPECT_EQ(event.handled, 1);
    // Done without a Quit(): the event itself must end the run with -1, which is checked below.
    return true;
  });
  EXPECT_EQ(sheet.Run(), -1);
  EXPECT_FALSE(std::filesystem::exists(inst + "/Media/updatedefs.dat"));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "会话失败");
}

// Flag 1 stands for the release version, 2 for the test version, 3 holds both, and 0 sets no
// limit. Flags 2 are thus refused in a release version and wanted in a test version, while 4 alone
// is not wanted in a release version.
TEST(ProductTree, VersionFlagsChooseTheFilesOfTheTestOrTheReleaseVersion) {
  struct Row {
    uint32_t flags;
    bool test, wanted;
  } rows[] = {{0, false, true},  {0, true, true},  {1, false, true}, {1, true, false},
              {2, false, false}, {2, true, true},  {4, false, false}, {3, true, true}};
  for (const Row& r : rows) EXPECT_EQ(CUpdatePage2::FileWanted(r.flags, r.test), r.wanted) << r.flags << r.test;
  UpdateModuleRecord m;
  // `option` decides first: with it set, defaultOn picks between option on and option off, even
  // for a mandatory module. Without it, a module is fixed only when both mandatory and defaultOn
  // are set; mandatory alone (1, 0, 0) starts unchecked.
  struct State {
    uint32_t mandatory, option, defaultOn;
    int state;
  } states[] = {{0, 1, 1, CUpdatePage2::kOptionOn}, {1, 1, 0, CUpdatePage2::kOptionOff},
                {1, 0, 1, CUpdatePage2::kFixed},    {0, 0, 1, CUpdatePage2::kChecked},
                {1, 0, 0, CUpdatePage2::kUnchecked}};
  for (const State& s : states) {
    m.mandatory = s.mandatory;
    m.option = s.option;
    m.defaultOn = s.defaultOn;
    EXPECT_EQ(CUpdatePage2::InitialState(m), s.state);
  }
}

// The install at the terminal's exit shows no box: nobody could answer it.
TEST_F(Wizard, ASilentInstallOfAChangedPackageRefusesItAndEndsWithMinusOne) {
  std::string temp = inst + "/__upkeeper_temp/";
  WritePackage(temp, 10, 100, inst + "/termmain", "the new terminal");
  // Changed after its download, the head left as it was.
  std::string package = Read(temp + "00000100.udp");
  package.back() ^= 1;
  Write(temp + "00000100.udp", package);
  CInstallInfoFile info;
  info.AppendPackage(temp + "00000100.udp");
  // Mode 2 downloads nothing: it installs what this list names, so the test writes the list that a
  // background run would have left.
  ASSERT_TRUE(info.Save(temp + "setupinfo.kf"));
  CUpdateApp app;
  ASSERT_TRUE(StartApp(app, {"/model=2", "/startmain=1", "/slient=1"}));
  Boxes().clear();
  // Must exist before the run, as the texts that would have gone into boxes are looked for among
  // the lines it catches.
  UpdaterLogCapture log;
  CUpdateSheet sheet(app);
  // There is no driver here: a silent run must go through its pages without any press, and no time
  // limit stands behind it.
  EXPECT_EQ(sheet.Run(), -1);
  EXPECT_TRUE(Boxes().empty());
  // The box it would have shown, then the finish page's result.
  const std::string result = "您没有正确完成升级！\n\n谢谢使用升级工具！\n\n未能安装：\n" + inst + "/termmain";
  EXPECT_EQ(UpdaterLogCapture::lines(),
            (std::vector<std::string>{temp + "00000100.udp文件头部信息不正确\r\n请删除临时目录(__upkeeper_temp)，重新启动升级工具\r\n文件：" +
                                          inst + "/termmain",
                                      result}));
  EXPECT_EQ(sheet.finishPage.resultText, result);
  EXPECT_EQ(Read(inst + "/termmain"), "the old terminal");
  // No backup folder: the package is refused before anything in the installation is moved.
  EXPECT_FALSE(std::filesystem::exists(inst + "/Backup"));
  // The list is removed although the install failed, so it is not there for another run to take
  // up.
  EXPECT_FALSE(std::filesystem::exists(temp + "setupinfo.kf"));
  // The quiet source was set by this run's switches and is put back for the tests that follow.
  SetQuietModeSource(0, 0);
}

// A hostile or broken update server in the shown wizard: each run ends
// with -1 after one box that says what happened (the sheet still up while
// the box waits for its answer), and the installation is left as it was.
class HostileServer : public Wizard {
 protected:
  void SetUp() override {
    Wizard::SetUp();
    Boxes().clear();
    // Notes for each box whether the sheet was visible behind it. The lambda holds this fixture,
    // so TearDown has to clear the probe before the fixture goes away.
    BoxProbe() = [this] { sheetShownAtBox.push_back(sheet_ && sheet_->m_hWnd && sheet_->IsWindowVisible()); };
  }
  void TearDown() override {
    BoxProbe() = nullptr;
    // The stall times belong to the process, not to a test. Tests here shorten them to 2 seconds,
    // and without this the later tests would run with that limit too.
    quill::vantor::CVantorSessionManager::Instance().SetRequestStallSeconds(60);
    CSelfUpdateSocket::SetStallSeconds(60);
    Wizard::TearDown();
  }
  // Mode 0 through the log-in and the tree, until the sheet ends; its code.
  int RunShown() {
    CUpdateApp app;
    // 1000 is unlike the -1 the tests expect, so an app that did not start cannot pass for a
    // refused server.
    if (!StartApp(app, {"/model=0", "/pid=10001"})) return 1000;
    CUpdateSheet sheet(app);
    // Lets the box probe see the running sheet. The sheet is a local, so the pointer is cleared
    // again after Run(), before the sheet is destroyed.
    sheet_ = &sheet;
    bool pressed = false, leftTree = false;
    Driver driver(sheet, [&]() -> bool {
      if (sheet.Quitting()) return true;  // failed: no further press
      if (PassLogInPage(sheet, "secret", pressed)) return false;
      if (sheet.GetActivePage() == &sheet.productPage && !leftTree) {
        leftTree = true;
        sheet.PressButton(ID_WIZNEXT);
      }
      return false;
    });
    auto start = std::chrono::steady_clock::now();
    int code = sheet.Run();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sheet_ = nullptr;
    EXPECT_FALSE(driver.timedOut);
    return code;
  }
  // Covers both old files, the backup folder, the install list and the desktop. Package files left
  // in the temp folder are not looked at; tests that care about them use CompletePackage().
  void ExpectInstallationUntouched() {
    EXPECT_EQ(Read(inst + "/termmain"), "the old terminal");
    EXPECT_EQ(Read(inst + "/Plugins/quotes.dat"), "old quotes");
    EXPECT_FALSE(std::filesystem::exists(inst + "/Backup"));
    EXPECT_FALSE(std::filesystem::exists(inst + "/__upkeeper_temp/setupinfo.kf"));
    EXPECT_TRUE(std::filesystem::is_empty(Desktop()));
  }
  // A package of this many bytes that do not pack, as file 14 of module
  // 1, the first one downloaded.
  void ServeLargePackage(size_t size) {
    std::string noise(size, '\0');
    uint32_t x = 99;
    // A generator with a fixed start value, so each run serves the same bytes. Unsigned arithmetic
    // wraps at 32 bits, and the shift takes the top byte, as the low bits of such a generator
    // repeat after few steps and would pack well.
    for (char& c : noise) c = char((x = x * 1103515245u + 12345u) >> 24);
    Write(serverFolder + "/large.bin", noise);
    std::string manifest = Read(serverFolder + "/manifest.txt");
    // Placed in front of the first file row, which makes it the first download. Module 1 is fixed
    // in the tree, so the file cannot drop out of the selection. The manifest must hold a file
    // row, or insert() throws.
    manifest.insert(manifest.find("file\t"), "file\t1\t14\t104\t$ROOT$\\\tlarge.dat\tlarge.bin\t0\n");
    Write(serverFolder + "/manifest.txt", manifest);
  }
  // A package file with its content (not the head written before the
  // download).
  static bool CompletePackage(const std::string& path) {
    std::string bytes = Read(path);
    UdpFileHead head;
    // The head must be readable and lengthB other than 0; a head written ahead of the download
    // still has 0 there.
    return ReadUdpFileHead(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), head) && head.lengthB != 0;
  }
  // The server's log lines that start with this text.
  size_t ServerLines(const std::string& start) {
    std::istringstream in(Read(root / "updateserver.log"));
    size_t n = 0;
    // rfind() with position 0 can match only at the start of the line, so text further along does
    // not count.
    for (std::string line; std::getline(in, line);) n += line.rfind(start, 0) == 0;
    return n;
  }
  std::vector<bool> sheetShownAtBox;
  double seconds = 0;

 private:
  CUpdateSheet* sheet_ = nullptr;
};

TEST_F(HostileServer, ARedirectLoopEndsAfterEightRedirectionsWithTheCommunicationErrorText) {
  StartPeers({"redirect-loop"});
  EXPECT_EQ(RunShown(), -1);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"重定向方案不正确"}));
  EXPECT_EQ(sheetShownAtBox, (std::vector<bool>{true}));
  // The first log-in and the eight it was sent back to.
  EXPECT_EQ(ServerLines("login "), size_t(1 + quill::vantor::kMaxRedirects)) << Read(root / "updateserver.log");
  ExpectInstallationUntouched();
}

TEST_F(HostileServer, AServerFrozenInThePackageReplyEndsItAfterTheStallTimeNotTheWholeTimeOut) {
  // Must be set before the run. The other limit, the request's own time-out, grows with the
  // package, and the test shows that the short one ends the wait.
  quill::vantor::CVantorSessionManager::Instance().SetRequestStallSeconds(2);
  // Three megabytes: the request's own time-out is more than eight hours.
  ServeLargePackage(3 << 20);
  StartPeers({"freeze"});
  EXPECT_EQ(RunShown(), -1);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"请求超时"}));
  EXPECT_EQ(sheetShownAtBox, (std::vector<bool>{true}));
  EXPECT_EQ(ServerLines("frozen after "), 1u);
  std::string log = Read(root / "updateserver.log");
  size_t at = log.find("frozen after ");
  ASSERT_NE(at, std::string::npos);
  // 13 is the length of the text searched for, so the number after it is read. More than 1048576
  // bytes were sent before the freeze, which only the 3 MB package can reach: the next largest
  // file has 20000.
  EXPECT_GT(std::strtoul(log.c_str() + at + 13, nullptr, 10), 1ul << 20) << "the large package froze";
  EXPECT_LT(seconds, 30.0);
  ExpectInstallationUntouched();
}

TEST_F(HostileServer, ASilentServerEndsTheListRequestAfterTheStallTime) {
  quill::vantor::CVantorSessionManager::Instance().SetRequestStallSeconds(2);
  StartPeers({"silent"});
  EXPECT_EQ(RunShown(), -1);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"请求超时"}));
  EXPECT_LT(seconds, 30.0);
  ExpectInstallationUntouched();
}

// The self-update server silent after the request, or frozen half-way
// through its answer: the exchange ends as a timed-out connection.
TEST_F(HostileServer, ASelfUpdateServerThatFallsSilentEndsTheExchangeAfterTheStallTime) {
  // The self-update exchange has a stall time of its own, apart from the one for session requests.
  CSelfUpdateSocket::SetStallSeconds(2);
  for (const char* fault : {"silent", "freeze"}) {
    // Both faults run within one fixture, so what the first round noted is cleared here and the
    // three peers are stopped at the end of the round, before StartPeers() is called again.
    Boxes().clear();
    sheetShownAtBox.clear();
    StartPeers({}, {fault});
    EXPECT_EQ(RunShown(), -1) << fault;
    // 10060 is the Windows socket error for a timed-out connection; the box shows the system's
    // text for it.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{wp::FormatSystemError(10060)})) << fault;
    EXPECT_EQ(sheetShownAtBox, (std::vector<bool>{true})) << fault;
    EXPECT_LT(seconds, 30.0) << fault;
    // The self-update exchange comes before the sign-in, so the update server must not have seen a
    // log-in.
    EXPECT_EQ(ServerLines("login "), 0u) << "no sign-in after a failed exchange";
    ExpectInstallationUntouched();
    signCentre.Stop();
    updateServer.Stop();
    selfServer.Stop();
  }
}

TEST_F(HostileServer, ATargetClimbingOutOfTheInstallationIsRefusedInABoxThatNamesItBeforeAnyDownload) {
  StartPeers({"dotdot-target"});
  EXPECT_EQ(RunShown(), -1);
  ASSERT_EQ(Boxes().size(), 1u);
  const std::string& box = Boxes()[0];
  // Only the two ends of the text are compared. The path is shown as the server gave it, with its
  // climbing parts still in it, so the user can see what was refused.
  const std::string start = "数据格式不正确\r\n拒绝“" + inst + "/", end = "/../../termmain”：目标不在安装目录内";
  EXPECT_EQ(box.substr(0, start.size()), start) << box;
  // Without this check a shorter box text would make the subtraction below wrap around, and
  // substr() would throw.
  ASSERT_GE(box.size(), end.size());
  EXPECT_EQ(box.substr(box.size() - end.size()), end) << box;
  EXPECT_EQ(sheetShownAtBox, (std::vector<bool>{true}));
  EXPECT_EQ(ServerLines("answer "), 1u) << "the list, no package";
  ExpectInstallationUntouched();
}

TEST_F(HostileServer, ATargetInTheBackupOrTempFolderIsRefusedBeforeAnyDownload) {
  // The second name is written in capitals while the real folder is in small letters: the
  // comparison must not depend on case. The first file of the list is harmless, yet it is not
  // downloaded either, as one bad target refuses the whole list.
  for (const char* folder : {"Backup", "__UPKEEPER_TEMP"}) {
    Boxes().clear();
    sheetShownAtBox.clear();
    Write(serverFolder + "/manifest.txt",
          "user\t10001\n"
          "product\t15\tCalvore\t行情终端\n"
          "module\t15\t1\t001\t1\t0\t1\t主程序\n"
          "file\t1\t10\t100\t$ROOT$\\\ttermmain\ttermmain.bin\t0\n"
          "file\t1\t11\t101\t$ROOT$\\" + std::string(folder) + "\\\tquotes.dat\tquotes.bin\t0\n");
    StartPeers();
    EXPECT_EQ(RunShown(), -1);
    std::string why = folder[0] == 'B' ? "目标在备份目录(Backup)内" : "目标在临时目录(__upkeeper_temp)内";
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"数据格式不正确\r\n" +
                                                 RefusalText(inst + "/" + folder + "/quotes.dat", why)}));
    EXPECT_EQ(ServerLines("answer "), 1u) << "the list, no package";
    ExpectInstallationUntouched();
    signCentre.Stop();
    updateServer.Stop();
    selfServer.Stop();
  }
}

TEST_F(HostileServer, AWrongDigestIsRefusedInABoxThatNamesTheFileAndStoresNothing) {
  StartPeers({"wrong-md5"});
  EXPECT_EQ(RunShown(), -1);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "数据格式不正确\r\n" + RefusalText(inst + "/termmain", "下载内容的校验码(MD5)与升级列表不符"));
  EXPECT_EQ(sheetShownAtBox, (std::vector<bool>{true}));
  // A file may exist under this name with just its early head; what must not be there is one with
  // content.
  EXPECT_FALSE(CompletePackage(inst + "/__upkeeper_temp/00000100.udp"));
  ExpectInstallationUntouched();
}

TEST_F(HostileServer, AnUnsignedFileToRegisterIsRefusedWhenItArrivesAndNotStored) {
  // The extra 1 at the end of the row marks the file as one to register; the rows in SetUp leave
  // that column out. Its content is the short icon text, which bears no signature.
  Write(serverFolder + "/manifest.txt",
        Read(serverFolder + "/manifest.txt") + "file\t1\t14\t104\t$ROOT$\\Dlls\\\tlibreg.so\ticon.bin\t0\t1\n");
  StartPeers();
  EXPECT_EQ(RunShown(), -1);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{RefusalText(inst + "/Dlls/libreg.so", kUnsignedRefusal)}));
  EXPECT_FALSE(CompletePackage(inst + "/__upkeeper_temp/00000104.udp"));
  ExpectInstallationUntouched();
}

TEST_F(Wizard, ABrokerAccountIsCheckedOnNext) {
  // The branch list is converted from UTF-8 to the code page in which the page reads it. Branch
  // 1234 comes second, so that preselecting it differs from taking the first row.
  Write(inst + "/Trade/Cfg/BranchList.ini",
        wp::ToCodePage("[items]\ncount=2\n[1]\nBranchno=7\nBranchname=北京营业部\n[2]\nBranchno=1234\nBranchname=上海营业部\n"));
  CUpdateApp app;
  ASSERT_TRUE(StartApp(app, {"/model=0", "/brokeralias=8888/1234"}));
  CUpdateSheet sheet(app);
  Boxes().clear();
  std::string branch;
  // Both start with the value that would fail, so a step that never reached the page cannot pass.
  bool accountShown = false, passwordShown = true;
  Driver driver(sheet, [&]() -> bool {
    if (sheet.GetActivePage() != &sheet.loginPage) return false;
    CUpdatePage1& p = sheet.loginPage;
    accountShown = p.GetDlgItem(CUpdatePage1::IDC_ACCOUNT)->IsWindowVisible();
    passwordShown = p.GetDlgItem(CUpdatePage1::IDC_PASSWORD)->IsWindowVisible();
    auto* list = static_cast<CComboBox*>(p.GetDlgItem(CUpdatePage1::IDC_BRANCH));
    CString text;
    list->GetLBText(list->GetCurSel(), text);
    branch = text.str();
    // No account: Next asks for one and stays.
    sheet.PressButton(ID_WIZNEXT);
    EXPECT_EQ(sheet.GetActivePage(), &sheet.loginPage);
    // The first branch, "7", goes as "007"; Next then starts the exchange
    // (to no server here, which ends the run).
    p.GetDlgItem(CUpdatePage1::IDC_ACCOUNT)->SetWindowText("5678");
    list->SetCurSel(0);
    sheet.PressButton(ID_WIZNEXT);
    // The exchange may already have failed during the press and ended the sheet; its own exit is
    // then left alone.
    if (!sheet.Quitting()) sheet.Quit(0);
    return true;
  });
  sheet.Run();
  ASSERT_FALSE(driver.timedOut);
  EXPECT_TRUE(accountShown);
  EXPECT_FALSE(passwordShown);
  EXPECT_EQ(branch, "上海营业部");
  // Only the first box is compared, since the exchange without a server may add another one.
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes()[0], "请输入您的资金帐号");
  EXPECT_EQ(app.switches.loginType, kLoginBrokerAccount);
  EXPECT_EQ(app.switches.branchCode, "007");
  // The branch number 7 is padded to three digits, and the account follows it directly: 007 and
  // 5678 give 0075678. The broker from the switch, 8888, goes in front with a slash.
  EXPECT_EQ(app.switches.credential, "0075678");
  EXPECT_EQ(FormatBrokerAccount(app.switches), "8888/0075678");
}

// The rollback on its own: three backups offered by their dates, the
// second restored byte for byte and removed; a running terminal makes the
// restore fail and changes nothing.
class Rollback : public Wizard {
 protected:
  // Installs three times. contents[k] holds the files as they were before install k + 2, which is
  // what that install's backup must contain: contents[1] goes with install 3 and holds "terminal
  // 2" and "quotes after install 2".
  void MakeBackups() {
    fs_ = inst + "/";
    for (int i = 2; i <= 4; ++i) {
      contents.push_back({Read(inst + "/termmain"), Read(inst + "/Plugins/quotes.dat")});
      std::string temp = inst + "/__upkeeper_temp/";
      std::filesystem::create_directories(temp);
      WritePackage(temp, uint32_t(i), uint32_t(i), inst + "/termmain", "terminal " + std::to_string(i));
      char name[16];
      std::snprintf(name, sizeof name, "%08d.udp", i);
      InstallJob job;
      job.set = {fs_, "termmain"};
      job.tempFolder = temp;
      job.installInfoPath = temp + "setupinfo.kf";
      job.packages = {temp + name};
      // One day is added per round, so the three backups bear different dates and their order is
      // known.
      job.unixSeconds = 1700000000 + i * 86400;
      // In a helper, ASSERT leaves the helper alone and not the test. A test that needs all three
      // backups counts them itself.
      ASSERT_FALSE(RunInstall(job).error);
      // Changes a file that is not in the package. The backups then differ in it too, and a
      // restore has to bring back more than the installed program.
      Write(inst + "/Plugins/quotes.dat", "quotes after install " + std::to_string(i));
    }
  }
  // Runs the rollback wizard: the radio chosen (after `look` saw the
  // page), Next, Finish; the finish page's result text.
  std::string Restore(CUpdateApp& app, int radio, const std::function<void(CUpdateSheet&)>& look) {
    // Radio 0 is the newest backup. The text is read before Finish ends the sheet; it stays empty
    // if the finish page was not reached. `look` may be empty.
    CUpdateSheet sheet(app);
    std::string result;
    bool chosen = false;
    Driver driver(sheet, [&]() -> bool {
      CPropertyPage* page = sheet.GetActivePage();
      if (page == &sheet.rollbackPage && !chosen) {
        chosen = true;
        if (look) look(sheet);
        sheet.rollbackPage.CheckRadioButton(CPageRollback::IDC_FIRST, CPageRollback::IDC_FIRST + 2,
                                            CPageRollback::IDC_FIRST + radio);
        sheet.PressButton(ID_WIZNEXT);
        return false;
      }
      if (page == &sheet.finishPage) {
        result = ItemText(&sheet.finishPage, CUpdatePage4::IDC_RESULT);
        sheet.PressButton(ID_WIZFINISH);
        return true;
      }
      return false;
    });
    sheet.Run();
    EXPECT_FALSE(driver.timedOut);
    return result;
  }
  std::string fs_;
  std::vector<std::pair<std::string, std::string>> contents;
};

// The log-in page's rollback button: shown only with backups, and it leads
// to the rollback page, from which Back returns in mode 0.
class RollbackButton : public Rollback, public ::testing::WithParamInterface<bool> {};

TEST_P(RollbackButton, ShowsWithBackupsOnlyAndLeadsToTheRollbackPage) {
  const bool withBackups = GetParam();
  if (withBackups) MakeBackups();
  CUpdateApp app;
  ASSERT_TRUE(StartApp(app, {"/model=0", "/pid=10001"}));
  CUpdateSheet sheet(app);
  // `shown` starts as the opposite of what is expected, so it must really have been read from the
  // page.
  bool shown = !withBackups, reached = false, backEnabled = false;
  Driver driver(sheet, [&]() -> bool {
    CPropertyPage* page = sheet.GetActivePage();
    if (page == &sheet.loginPage) {
      shown = sheet.loginPage.GetDlgItem(CUpdatePage1::IDC_ROLLBACK)->IsWindowVisible();
      if (!withBackups) {
        sheet.Quit(0);
        return true;
      }
      sheet.loginPage.SendMessage(WM_COMMAND, MAKEWPARAM(CUpdatePage1::IDC_ROLLBACK, BN_CLICKED), 0);
      return false;
    }
    if (page == &sheet.rollbackPage) {
      reached = true;
      // Back is enabled here because there is a log-in page to return to. In mode 3 the rollback
      // page comes first, and the next test expects the button disabled.
      backEnabled = sheet.GetDlgItem(ID_WIZBACK)->IsWindowEnabled();
      sheet.Quit(0);
      return true;
    }
    return false;
  });
  sheet.Run();
  ASSERT_FALSE(driver.timedOut);
  EXPECT_EQ(shown, withBackups);
  EXPECT_EQ(reached, withBackups);
  EXPECT_EQ(backEnabled, withBackups);
}

INSTANTIATE_TEST_SUITE_P(Rollback, RollbackButton, ::testing::Bool());

TEST_F(Rollback, TheSecondNewestBackupIsRestoredAndRemoved) {
  MakeBackups();
  std::vector<std::string> before = ListBackupFolders(fs_);
  ASSERT_EQ(before.size(), 3u);
  CUpdateApp app;
  ASSERT_TRUE(StartApp(app, {"/model=3"}));
  std::vector<std::string> radios;
  bool backShown = true;
  std::string result = Restore(app, 1, [&](CUpdateSheet& sheet) {
    for (int i = 0; i < 3; ++i) radios.push_back(ItemText(&sheet.rollbackPage, CPageRollback::IDC_FIRST + i));
    backShown = sheet.GetDlgItem(ID_WIZBACK)->IsWindowEnabled();
  });
  ASSERT_EQ(radios.size(), 3u);
  // The radios follow the order of ListBackupFolders(), which is newest first.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(radios[size_t(i)], FormatBackupDate(before[size_t(i)]));
  EXPECT_FALSE(backShown);
  EXPECT_EQ(result, "成功恢复到版本：" + FormatBackupDate(before[1]) + "。");
  // The second newest backup was made before the third install.
  EXPECT_EQ(Read(inst + "/termmain"), contents[1].first);
  EXPECT_EQ(Read(inst + "/Plugins/quotes.dat"), contents[1].second);
  std::vector<std::string> after = ListBackupFolders(fs_);
  // The restored backup alone is removed; the newer and the older one stay available.
  EXPECT_EQ(after, (std::vector<std::string>{before[0], before[2]}));
}

TEST_F(Rollback, ARunningTerminalMakesTheRestoreFailAndChangesNothing) {
  MakeBackups();
  // A window-owning program copied in as the terminal, its window in
  // Plugins/instance.ini.
  std::filesystem::remove(inst + "/termmain");
  // The old file is removed first because copy_file() reports an error when the target exists.
  std::filesystem::copy_file(QUILL_BIN_DIR "/chatpeer", inst + "/termmain");
  quill::tools::CPeerProcess terminal;
  ASSERT_TRUE(terminal.Start({inst + "/termmain", "--handle-file", inst + "/Plugins/instance.ini", "--no-link", "--stay"},
                             root / "terminal.log"));
  // Waits up to five seconds for the program to write its window handle. A restore started earlier
  // might not find the terminal running.
  for (int i = 0; i < 250 && Read(inst + "/Plugins/instance.ini").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_FALSE(Read(inst + "/Plugins/instance.ini").empty());
  // Taken after the terminal was put in place, so that the comparison is with the state right
  // before the restore.
  std::string program = Read(inst + "/termmain"), plugins = Read(inst + "/Plugins/quotes.dat");
  std::vector<std::string> before = ListBackupFolders(fs_);
  CUpdateApp app;
  ASSERT_TRUE(StartApp(app, {"/model=3"}));
  std::string result = Restore(app, 0, {});
  EXPECT_EQ(result, "没有正确恢复到版本：" + FormatBackupDate(before[0]) + "!\r\n请稍后再试!");
  EXPECT_EQ(Read(inst + "/termmain"), program);
  EXPECT_EQ(Read(inst + "/Plugins/quotes.dat"), plugins);
  EXPECT_EQ(ListBackupFolders(fs_), before);
  // In mode 3 a failed restore starts nothing.
  EXPECT_TRUE(app.afterUpdateFile.empty());
  terminal.Stop();
}

}  // namespace
}  // namespace upkeeper_road

// The plug-in in the whole terminal, signed on to the loopback sign centre
// and quote server: the real library from Plugins/, and the same library
// with test tools in its tool table from a folder of its own. The decision
// tools open through the terminal's eight commands and the plug-in's own
// menu command, survive the frame's subscription passes, and the library
// is unmapped when the terminal has ended.
#include <dirent.h>
#include <dlfcn.h>

#include <fstream>

#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>
#include <cstring>

#include "child_frames.h"
#include "command_registry.h"
#include "clock.h"
#include "commctrl.h"
#include "frame_window.h"
#include "grid_view.h"
#include "host_object.h"
#include "index_domain_file.h"
#include "main_frame.h"
#include "sign_on_dlg.h"
#include "string_value.h"
#include "temp_folder.h"
#include "terminal_globals.h"
#include "terminal_ids.h"
#include "terminal_script.h"
#include "text_codec.h"

namespace {

using quill::tools::CPeerProcess;

// A menu pick on the frame, with what it posts handled too.
void RunFrameCommand(CFrameWnd* frame, UINT id) {
  // SendMessage returns once the command handler has run; the pumping then delivers what the
  // handler posted. Several rounds are made so that a message posted while another is handled gets
  // its turn too, before the caller reads titles or windows.
  frame->SendMessage(WM_COMMAND, id, 0);
  for (int i = 0; i < 3; ++i) wp::PumpMessages();
}

// The handler below is a plain function pointer with no context argument, so its lines live in a
// function-local static rather than in the fixture. All tests of the process share the list, which
// is why SetUp clears it.
std::vector<std::string>& LogLines() {
  static std::vector<std::string> lines;
  return lines;
}
void KeepLog(QtMsgType, const QMessageLogContext&, const QString& text) { LogLines().push_back(text.toStdString()); }

// The terminal's commands and the tools they open, with the captions the
// test tools give their frames.
struct ToolCommand {
  UINT command;
  const char* caption;
};
// The order matters: the test with the test tools collects titles in this order and later pairs
// them with these entries by position, leaving out ID_TOOL_FUND_BEHAVIOUR, which shows a dialog
// and no child frame.
const ToolCommand kCommands[] = {
    {ID_TOOL_LIMIT_VANE, "资金流速计"},  {ID_TOOL_DRAGON_POOL, "行业龙头"}, {ID_TOOL_PANORAMA, "化龙池"},
    {ID_TOOL_FUND_BEHAVIOUR, "资金行为分析"}, {ID_TOOL_BOARD_ROTATION, "板块轮值表"}, {ID_TOOL_FUND_DECISION, "资金决策"},
    {ID_TOOL_TECH_DECISION, "技术决策"},   {ID_TOOL_INFO_DECISION, "信息决策"},
};

// The commands whose tools have a window class in the real library; the
// others open nothing yet.
bool HasWindowClass(UINT command) {
  // Of the entries in kCommands only ID_TOOL_FUND_BEHAVIOUR falls to the default. A tool added to
  // the switch must also give its frame the title RealTitleOf returns, or the real-library test
  // fails on it.
  switch (command) {
    case ID_TOOL_DRAGON_POOL:
    case ID_TOOL_PANORAMA:
    case ID_TOOL_FUND_DECISION:
    case ID_TOOL_TECH_DECISION:
    case ID_TOOL_LIMIT_VANE:
    case ID_TOOL_INFO_DECISION:
    case ID_TOOL_BOARD_ROTATION:
      return true;
    default:
      return false;
  }
}

// The frame title of a real tool: 行业龙头 and 化龙池 both put theirs under
// "化龙池".
const char* RealTitleOf(const ToolCommand& c) {
  return c.command == ID_TOOL_DRAGON_POOL || c.command == ID_TOOL_PANORAMA ? "化龙池" : c.caption;
}

std::string TextOf(HWND hwnd) {
  // A handle without a CWnd leaves the text empty, so a missing window reads as "" and fails the
  // caller's caption check instead of crashing.
  CString text;
  if (CWnd* w = CWnd::FromHandle(hwnd)) w->GetWindowText(text);
  return text.GetString();
}

// The plug-in's item of the 插件 menu, or null.
CCommandItem* MonitorItem() {
  CCommandRegistry* registry = GetCommandRegistry();
  // A null registry ends the loop before the first item, and the function then answers null like a
  // registry without the item.
  for (int i = 0; registry && i < registry->GetCount(); ++i) {
    CCommandItem* item = registry->GetItemAt(i);
    if (item->GetType() != COMMANDTYPE_MENU) continue;
    IString* caption = CreateStringValue(nullptr);
    item->GetCaption(caption);
    const char* text = caption->GetString();
    // The text belongs to the IString, so the comparison is finished and kept in a bool before the
    // Release below. Releasing before the return also covers the item that matches.
    const bool found = text && wp::FromCodePage(text) == "操盘精灵监控";
    caption->Release();
    if (found) return item;
  }
  return nullptr;
}

// Each test calls Run once. Run queues the sign-on, the test's own steps and the closing of the
// frame, then plays them in that order; a step that returns false is tried again, one that returns
// true gives way to the next. Steps only store what they see in the test's locals, and the
// expectations are checked after Run has returned.
class FlowplugRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PrepareTerminalWork(work_.path()));
    ASSERT_TRUE(peers_.Start(work_.path(), {"--stocks", "20"}, "trader:secret")) << peers_.Error();
    // Cleared before the handler is installed, so Logged finds only lines written during the
    // current test.
    LogLines().clear();
    previous_ = qInstallMessageHandler(&KeepLog);
  }
  void TearDown() override {
    // Google Test runs TearDown even when an ASSERT in SetUp stopped it early. previous_ is then
    // still null, and qInstallMessageHandler takes null as the default handler.
    qInstallMessageHandler(previous_);
    ForgetTerminalWork();
  }
  // From the sign-on dialog to exit, with the plug-in folder named and the
  // steps after the sign-on.
  void Run(const char* pluginFolder, const std::function<void()>& signedOn) {
    // The application is local to Run, so it is destroyed on return. The checks for a mapped
    // library or remaining workers that follow Run therefore see the process after the terminal
    // has ended.
    CTerminalApp app;
    script_.Then([=] {
      CSignOnDlg* dlg = CSignOnDlg::Showing();
      // Returning false keeps the script waiting until the dialog is on screen; typing earlier
      // would have no controls to go to.
      if (!dlg || !dlg->IsWindowVisible()) return false;
      // The folder name is handed to the host before OK is clicked, so it is already set when the
      // sign-on goes through and the frame comes up.
      IString* name = CreateStringValue(pluginFolder);
      GetHost()->SetPluginFolderName(name);
      name->Release();
      TypeInto(dlg, CSignOnDlg::IDC_USER, "trader");
      TypeInto(dlg, CSignOnDlg::IDC_PASSWORD, "secret");
      QTest::mouseClick(Control(dlg, IDOK), Qt::LeftButton);
      return true;
    });
    script_.Then([] {
      CMainFrame* frame = GetMainFrame();
      // Both conditions are needed: the frame must be visible for menu commands and the profile
      // must say signed on, since the test's steps work with market data.
      return frame && frame->IsWindowVisible() && AfxGetProfile().GetSignedOn() == 1;
    });
    // This call comes before the sign-on has happened: it only queues the test's steps between the
    // sign-on and the close. Work done directly in the callback, outside script_.Then, would run
    // with no frame yet.
    signedOn();
    script_.Then([] {
      // With the question left on, the close could wait for an answer nobody gives. WM_CLOSE is
      // posted, not sent, so this step returns before the frame starts to go down.
      GetTerminalApp()->m_bAskBeforeExit = FALSE;
      GetMainFrame()->PostMessage(WM_CLOSE);
      return true;
    });
    RunTerminalScript(script_);
  }
  bool Logged(const std::string& text) const {
    for (const std::string& line : LogLines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  // The threads of the process that bear the name the plug-in gives its
  // workers.
  static int WorkerThreads() {
    int count = 0;
    // Linux lists one directory per thread here. If it can't be opened the count is 0, the same
    // answer as for no workers.
    if (DIR* tasks = opendir("/proc/self/task")) {
      while (const dirent* e = readdir(tasks)) {
        if (e->d_name[0] == '.') continue;
        // A thread may end between the listing and this open; the stream then fails, the name
        // stays empty and the thread isn't counted. The kernel keeps at most 15 characters of a
        // thread name, and "flowplug-work" has 13, so it can be compared whole.
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name == "flowplug-work") ++count;
      }
      closedir(tasks);
    }
    return count;
  }
  static bool Mapped(const std::string& folder) {
    const std::string path = std::string(QUILL_BIN_DIR) + "/" + folder + "/libflowplug.so";
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so asking never
    // loads it. A handle found this way adds a reference, which the dlclose gives back; otherwise
    // the question itself would keep the library mapped.
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (lib) dlclose(lib);
    return lib != nullptr;
  }
  // The frame of the active child, its title and whether it hosts a tool.
  static std::string ActiveChildTitle() {
    // The dynamic_cast gives null for no active child as well as for another kind of window, and
    // both read as an empty title.
    auto* child = dynamic_cast<CMDIChildFrame*>(GetMainFrame()->MDIGetActive());
    return child && child->GetView() ? TextOf(child->m_hWnd) : std::string();
  }

  TempFolder work_;
  CTerminalPeers peers_;
  Script script_;
  QtMessageHandler previous_ = nullptr;
};

// The 资金行为分析 dialog of the plug-in, when shown.
HWND ShownBehaviourDialog() {
  const HWND h = ::FindWindow(nullptr, "资金行为分析");
  // The dialog is hidden when cancelled, so finding it by its caption is not enough; a hidden one
  // counts as not shown.
  return h && ::IsWindowVisible(h) ? h : 0;
}

// The tool window of the active child frame, or 0.
HWND ActiveTool() {
  auto* child = dynamic_cast<CMDIChildFrame*>(GetMainFrame()->MDIGetActive());
  return child && child->GetView() ? child->GetView()->GetHwnd() : 0;
}

TEST_F(FlowplugRoad, TheRealLibraryLoadsAddsItsMenuCommandShowsTheDialogAndIsUnmappedAtExit) {
  // noTool and tools start true and one bad command clears them; the others start false and must
  // be earned. A script that never reached its steps would therefore still fail on menu, dialog
  // and monitorAlive.
  bool menu = false, dialog = false, noTool = true, tools = true, monitorAlive = false;
  std::string monitor;
  HWND monitorTool = 0;
  uint64_t openedAt = 0;
  Run("Plugins", [&] {
    script_.Then([&] {
      menu = MonitorItem() != nullptr;
      for (const ToolCommand& c : kCommands) {
        const std::string before = ActiveChildTitle();
        RunFrameCommand(GetMainFrame(), c.command);
        // This command brings up a dialog and leaves the active child as it was, so a title check
        // would read the previous tool's frame. The dialog is looked for once after the loop.
        if (c.command == ID_TOOL_FUND_BEHAVIOUR) continue;
        const std::string title = ActiveChildTitle();
        if (HasWindowClass(c.command)) {
          if (title.find(RealTitleOf(c)) == std::string::npos) tools = false;
        } else if (title != before) {
          noTool = false;
        }
      }
      dialog = ShownBehaviourDialog() != 0;
      // 操盘精灵监控 from the plug-in's own menu item.
      if (CCommandItem* item = MonitorItem()) RunFrameCommand(GetMainFrame(), UINT(item->RegistryId()));
      monitor = ActiveChildTitle();
      monitorTool = ActiveTool();
      openedAt = GetTickCount64();
      return true;
    });
    // Several subscription passes with the tool computing the trade date.
    script_.Then([&] {
      // Waits without blocking, by returning false until 600 ms have gone by. With a pass every
      // 100 ms that is about six passes.
      if (GetTickCount64() - openedAt < 600) return false;
      monitorAlive = monitorTool && ::IsWindow(monitorTool);
      return true;
    });
  });
  EXPECT_TRUE(Logged("plug-in loaded:")) << "the load is logged";
  EXPECT_TRUE(Logged("Plugins/libflowplug.so"));
  EXPECT_TRUE(menu) << "its 插件 menu holds 操盘精灵监控";
  EXPECT_TRUE(dialog) << "34913 shows 资金行为分析";
  EXPECT_TRUE(noTool) << "tools without a window class open nothing";
  EXPECT_TRUE(tools) << "the tools with a window class open their frames";
  // The real library titles the monitor's frame 化龙池, while the test tools give it the menu
  // caption, so the two tests expect different texts here.
  EXPECT_NE(monitor.find("化龙池"), std::string::npos) << monitor;
  EXPECT_TRUE(monitorAlive) << "操盘精灵监控 outlives the subscription passes";
  EXPECT_FALSE(Mapped("Plugins")) << "unmapped at exit";
}

TEST_F(FlowplugRoad, TheEightCommandsAndTheMenuCommandOpenTheirToolsWhichOutliveTheSubscriptionPasses) {
  std::vector<std::string> titles;
  std::string monitor;
  bool dialog = false;
  int alive = 0;
  std::vector<HWND> tools;
  uint64_t openedAt = 0;
  int workersRunning = 0;
  Run("FlowTestPlugins", [&] {
    script_.Then([&] {
      for (const ToolCommand& c : kCommands) {
        RunFrameCommand(GetMainFrame(), c.command);
        if (c.command == ID_TOOL_FUND_BEHAVIOUR) {
          dialog = ShownBehaviourDialog() != 0;
          continue;
        }
        titles.push_back(ActiveChildTitle());
        auto* child = dynamic_cast<CMDIChildFrame*>(GetMainFrame()->MDIGetActive());
        // Only the tools opened by the commands are kept. The monitor opened after the loop is
        // left out, which is why seven windows are expected alive and not eight.
        if (child && child->GetView()) tools.push_back(child->GetView()->GetHwnd());
      }
      CCommandItem* item = MonitorItem();
      if (item) RunFrameCommand(GetMainFrame(), UINT(item->RegistryId()));
      monitor = ActiveChildTitle();
      openedAt = GetTickCount64();
      return true;
    });
    // Several passes of 100 ms with a tool's frame active.
    script_.Then([&] {
      if (GetTickCount64() - openedAt < 600) return false;
      for (HWND h : tools) alive += ::IsWindow(h) ? 1 : 0;
      // Counted while the tools are still open; the count after Run has returned is compared with
      // 0. The pair shows that the worker was really running and then ended, rather than never
      // having started.
      workersRunning = WorkerThreads();
      return true;
    });
  });
  // Eight commands less the dialog's make seven titles. This is an ASSERT because the loop below
  // indexes titles without a bounds check.
  ASSERT_EQ(titles.size(), 7u);
  // c runs over the commands and i over the titles, and i stands still for the dialog's command.
  // That command is kCommands[3], so titles[3] is compared with kCommands[4], 板块轮值表.
  for (size_t i = 0, c = 0; c < std::size(kCommands); ++c) {
    if (kCommands[c].command == ID_TOOL_FUND_BEHAVIOUR) continue;
    EXPECT_NE(titles[i].find(kCommands[c].caption), std::string::npos) << titles[i];
    ++i;
  }
  EXPECT_TRUE(dialog) << "34913 shows 资金行为分析";
  EXPECT_NE(monitor.find("操盘精灵监控"), std::string::npos) << monitor;
  EXPECT_EQ(alive, 7) << "the subscription passes leave the tools alone";
  EXPECT_FALSE(Mapped("FlowTestPlugins")) << "unmapped at exit";
  EXPECT_EQ(workersRunning, 1) << "the first tool's worker runs past the end of the script";
  EXPECT_EQ(WorkerThreads(), 0) << "no worker remains at exit";
}

// A click of a tool's header button, as its parent receives it.
void ClickToolButton(HWND tool, int id) {
  // The message goes straight to the tool, not through the button, so a disabled button would not
  // hold it back. Tests that click 2 a second time first wait for the button to be enabled again.
  const HWND button = CWnd::FromHandle(tool)->GetDlgItemHwnd(id);
  ::SendMessage(tool, WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), LPARAM(button));
  for (int i = 0; i < 3; ++i) wp::PumpMessages();
}

// The pane of a control id (the header buttons share the ids 1 and 2).
CRect PaneRect(HWND tool, int id) {
  CRect r;
  // The children are walked one by one because a lookup by id could return the header button that
  // shares the pane's id. The class name tells the two apart.
  for (CWnd* c = CWnd::FromHandle(tool)->GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT)) {
    char cls[32] = {};
    ::GetClassName(c->m_hWnd, cls, sizeof cls);
    if (c->GetDlgCtrlID() == id && std::string(cls) != "Button") {
      c->GetWindowRect(&r);
      break;
    }
  }
  return r;
}

// The tests use this on button 2, 计算, to learn when a run has ended: disabled means the worker is
// still busy.
bool Enabled(HWND tool, int id) { return ::IsWindowEnabled(CWnd::FromHandle(tool)->GetDlgItemHwnd(id)) != 0; }

TEST_F(FlowplugRoad, TheDecisionToolsOpenOnceShowTheirPanesComputeTodayAndCloseMidRun) {
  HWND tech = 0, again = 0, fund = 0;
  std::string techTitle, fundTitle, toggled;
  CRect upper, lower;
  bool computed = false;
  Run("Plugins", [&] {
    script_.Then([&] {
      RunFrameCommand(GetMainFrame(), ID_TOOL_TECH_DECISION);
      tech = ActiveTool();
      techTitle = ActiveChildTitle();
      RunFrameCommand(GetMainFrame(), ID_TOOL_TECH_DECISION);
      again = ActiveTool();
      // Ends the step instead of retrying: without a tool there is nothing to wait for, and the
      // ASSERT after Run reports the zero handle.
      if (!tech) return true;
      ClickToolButton(tech, 12);
      toggled = TextOf(CWnd::FromHandle(tech)->GetDlgItemHwnd(12));
      // Measured after the click on 12, whose caption then reads 隐藏K线, so both panes are on show
      // when their places are compared.
      upper = PaneRect(tech, 1);
      lower = PaneRect(tech, 2);
      ClickToolButton(tech, 2);
      return true;
    });
    script_.Then([&] {
      // A missing or destroyed window also ends the wait. computed stays false in that case, so
      // the test fails rather than waiting for a button that is gone.
      if (!tech || !::IsWindow(tech)) return true;
      if (!Enabled(tech, 2)) return false;
      computed = true;
      RunFrameCommand(GetMainFrame(), ID_TOOL_FUND_DECISION);
      fund = ActiveTool();
      fundTitle = ActiveChildTitle();
      if (fund) {
        ClickToolButton(fund, 2);
        // Closing mid-run: the worker ends with the window (the loopback
      // market's 17 stocks take longer than this message).
        if (auto* child = dynamic_cast<CMDIChildFrame*>(GetMainFrame()->MDIGetActive())) child->SendMessage(WM_CLOSE);
      }
      return true;
    });
  });
  ASSERT_NE(tech, 0u) << "OpenTool(6) makes 技术决策";
  EXPECT_NE(techTitle.find("技术决策"), std::string::npos) << techTitle;
  EXPECT_EQ(again, tech) << "the same frame comes up again";
  EXPECT_EQ(toggled, "隐藏K线");
  EXPECT_GT(upper.Height(), 0);
  EXPECT_GT(lower.Height(), 0);
  EXPECT_EQ(upper.left, lower.left) << "the panes stand one above the other";
  EXPECT_LT(upper.top, lower.top);
  EXPECT_TRUE(computed) << "计算 for the trade date ends";
  EXPECT_NE(fund, 0u);
  EXPECT_NE(fundTitle.find("资金决策"), std::string::npos) << fundTitle;
  EXPECT_FALSE(Mapped("Plugins")) << "unmapped at exit: no worker left";
}

TEST_F(FlowplugRoad, TheSpeedMeterAndTheInformationToolComputeTodayAndCloseMidRun) {
  HWND meter = 0, info = 0;
  std::string meterTitle, infoTitle, toggled;
  bool meterDone = false, infoDone = false;
  Run("Plugins", [&] {
    script_.Then([&] {
      RunFrameCommand(GetMainFrame(), ID_TOOL_LIMIT_VANE);
      meter = ActiveTool();
      meterTitle = ActiveChildTitle();
      if (!meter) return true;
      ClickToolButton(meter, 12);
      toggled = TextOf(CWnd::FromHandle(meter)->GetDlgItemHwnd(12));
      ClickToolButton(meter, 2);
      return true;
    });
    script_.Then([&] {
      // Waits only while the window exists and its button is disabled. If the window was never
      // made, the step goes on with meterDone false and still tries the information tool.
      if (meter && ::IsWindow(meter) && !Enabled(meter, 2)) return false;
      meterDone = meter != 0;
      RunFrameCommand(GetMainFrame(), ID_TOOL_INFO_DECISION);
      info = ActiveTool();
      infoTitle = ActiveChildTitle();
      if (info) ClickToolButton(info, 2);
      return true;
    });
    script_.Then([&] {
      if (info && ::IsWindow(info) && !Enabled(info, 2)) return false;
      infoDone = info != 0;
      if (!info) return true;
      // Again, and closed while the worker runs.
      ClickToolButton(info, 2);
      if (auto* child = dynamic_cast<CMDIChildFrame*>(GetMainFrame()->MDIGetActive())) child->SendMessage(WM_CLOSE);
      return true;
    });
  });
  ASSERT_NE(meter, 0u) << "OpenTool(0) makes 资金流速计";
  EXPECT_NE(meterTitle.find("资金流速计"), std::string::npos) << meterTitle;
  // One click turns this caption to 显示K线, where the same click on 技术决策 gives 隐藏K线: the speed meter
  // opens with its panes shown.
  EXPECT_EQ(toggled, "显示K线");
  EXPECT_TRUE(meterDone) << "计算 for the trade date ends";
  ASSERT_NE(info, 0u) << "OpenTool(7) makes 信息决策";
  EXPECT_NE(infoTitle.find("信息决策"), std::string::npos) << infoTitle;
  EXPECT_TRUE(infoDone) << "信息决策's 计算 for the trade date ends";
  EXPECT_FALSE(Mapped("Plugins")) << "unmapped at exit: no worker left";
}

TEST_F(FlowplugRoad, TheRotationTableComputesTodayAndClosesMidRun) {
  HWND table = 0;
  std::string title;
  bool done = false;
  Run("Plugins", [&] {
    script_.Then([&] {
      RunFrameCommand(GetMainFrame(), ID_TOOL_BOARD_ROTATION);
      table = ActiveTool();
      title = ActiveChildTitle();
      if (table) ClickToolButton(table, 2);
      return true;
    });
    script_.Then([&] {
      if (table && ::IsWindow(table) && !Enabled(table, 2)) return false;
      done = table != 0;
      if (!table) return true;
      ClickToolButton(table, 2);
      // WM_CLOSE is sent in the same step as the click, with no wait for button 2, so the close
      // meets a run that has just begun.
      if (auto* child = dynamic_cast<CMDIChildFrame*>(GetMainFrame()->MDIGetActive())) child->SendMessage(WM_CLOSE);
      return true;
    });
  });
  ASSERT_NE(table, 0u) << "OpenTool(4) makes 板块轮值表";
  EXPECT_NE(title.find("板块轮值表"), std::string::npos) << title;
  EXPECT_TRUE(done) << "计算 for the trade date ends";
  EXPECT_FALSE(Mapped("Plugins")) << "unmapped at exit: no worker left";
}

// A tool's frame closed and made again from the view record it gave, as a
// record handed back to the terminal opens it: the frame and its tab read
// the tool's own title, as when the tool came from the menu.
TEST_F(FlowplugRoad, AToolRestoredFromItsViewRecordShowsItsOwnTitle) {
  struct Case {
    UINT command;
    const char* title;
    int size = 0;
    std::string opened, restored, tab;
  };
  // Only the command and title are given here; size and the strings keep their defaults, so a case
  // that stops early shows up as 0 and empty texts.
  std::vector<Case> cases = {{ID_TOOL_BOARD_ROTATION, "板块轮值表"}, {ID_TOOL_DRAGON_POOL, "化龙池"}};
  const auto closeActive = [] {
    if (auto* child = dynamic_cast<CMDIChildFrame*>(GetMainFrame()->MDIGetActive())) child->SendMessage(WM_CLOSE);
    // The close is handled to the end before the next title is read; otherwise the old frame could
    // pass for the restored one.
    for (int i = 0; i < 3; ++i) wp::PumpMessages();
  };
  Run("Plugins", [&] {
    script_.Then([&] {
      CMainFrame* frame = GetMainFrame();
      for (Case& c : cases) {
        RunFrameCommand(frame, c.command);
        c.opened = ActiveChildTitle();
        std::vector<BYTE> record(65536);
        c.size = frame->GetCurrentStockBuffer(record.data(), int(record.size()));
        closeActive();
        // Too short a record is not handed back. The restored title and tab then stay empty, and
        // the expectations below fail for this case by name.
        if (c.size <= 3) continue;
        frame->ExecuteCommandBuffer(record.data(), c.size);
        for (int i = 0; i < 3; ++i) wp::PumpMessages();
        c.restored = ActiveChildTitle();
        frame->m_MdiTabbed.UpdateWindows();
        c.tab = frame->m_MdiTabbed.GetTabText(frame->m_MdiTabbed.GetActiveTab()).GetString();
        closeActive();
      }
      return true;
    });
  });
  for (const Case& c : cases) {
    EXPECT_GT(c.size, 3) << c.title << ": the open tool gives its record";
    // Whole titles are compared, not parts as in the other tests, so any prefix or suffix added on
    // restoring would show.
    EXPECT_EQ(c.opened, c.title) << "from the menu";
    EXPECT_EQ(c.restored, c.title) << "restored from its record";
    EXPECT_EQ(c.tab, c.title) << "the restored frame's tab";
  }
}

// The data rows of the grid inside a tool's list of a control id, or -1.
int ListRows(HWND tool, int id) {
  const HWND list = CWnd::FromHandle(tool)->GetDlgItemHwnd(id);
  for (CWnd* c = list ? CWnd::FromHandle(list)->GetWindow(GW_CHILD) : nullptr; c; c = c->GetWindow(GW_HWNDNEXT)) {
    char cls[32] = {};
    ::GetClassName(c->m_hWnd, cls, sizeof cls);
    if (std::string(cls) != "CGridView") continue;
    const auto* grid = static_cast<const CGridView*>(c);
    // Fixed rows are the grid's headings: 6 rows with 1 fixed give 5. An empty grid gives 0, which
    // keeps it apart from the -1 for no list or no grid.
    return grid->GetRowCount() - grid->GetFixedRowCount();
  }
  return -1;
}

TEST_F(FlowplugRoad, TheFundBehaviourDialogHoldsTheFundFlowWindowWhichComputesTodayAndClosesMidRun) {
  // The index family comes only from its file.
  ASSERT_TRUE(WriteIndexDomainFile(work_.path() + "/data/domain_index.txt"));
  HWND dialog = 0, view = 0;
  std::string name, panes;
  CRect viewRect, client;
  int boardsBefore = -1, boardsAfter = -1;
  bool done = false, closedMidRun = false;
  Run("Plugins", [&] {
    script_.Then([&] {
      RunFrameCommand(GetMainFrame(), ID_TOOL_FUND_BEHAVIOUR);
      dialog = ShownBehaviourDialog();
      if (!dialog) return true;
      view = CWnd::FromHandle(dialog)->GetDlgItemHwnd(999);
      if (!view) return true;
      name = TextOf(view);
      panes = TextOf(CWnd::FromHandle(view)->GetDlgItemHwnd(20));
      ::GetWindowRect(view, &viewRect);
      ::GetClientRect(dialog, &client);
      boardsBefore = ListRows(view, 6);
      ClickToolButton(view, 2);
      return true;
    });
    script_.Then([&] {
      if (view && ::IsWindow(view) && !Enabled(view, 2)) return false;
      done = view != 0;
      if (!view) return true;
      boardsAfter = ListRows(view, 6);
      // Again, and the dialog closed (hidden) while the worker runs: it ends.
      ClickToolButton(view, 2);
      ::SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
      // Cancelling hides the dialog, so visibility is checked and not whether the window still
      // exists.
      closedMidRun = !::IsWindowVisible(dialog);
      return true;
    });
  });
  ASSERT_NE(dialog, 0u) << "34913 shows 资金行为分析";
  ASSERT_NE(view, 0u) << "its child 999";
  EXPECT_EQ(name, "ZJView");
  EXPECT_EQ(panes, "显示K线") << "the panes hidden at first";
  // viewRect is in screen coordinates and client starts at 0,0, so only their sizes can be
  // compared.
  EXPECT_EQ(viewRect.Size(), client.Size()) << "the window fills the dialog";
  // Being above 0 also rules out the -1 of a missing list, so the equality below can't hold merely
  // because both counts failed.
  EXPECT_GT(boardsBefore, 0) << "the loopback market's 行业 boards are listed before 计算";
  EXPECT_EQ(boardsAfter, boardsBefore) << "计算 keeps every board";
  EXPECT_TRUE(done) << "计算 for the trade date ends";
  EXPECT_TRUE(closedMidRun);
  EXPECT_FALSE(Mapped("Plugins")) << "unmapped at exit: no worker left";
}

}  // namespace

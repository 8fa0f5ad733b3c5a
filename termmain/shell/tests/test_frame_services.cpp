// The main frame's services on a frame of its own, made as the program
// makes it without the sign-on, with the test plug-in that plays the
// decision tools loaded by a host of its own: plug-in tool bars added from
// a worker thread, the current view as a view record and records opened,
// the tool commands, the replay items and the calls run for other threads.
// The ChatLink cases add the loopback chat program (tools/chatpeer).
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app.h"
#include "board_listener.h"
#include "byte_io.h"
#include "chat_records.h"
#include "chatmain_link_wnd.h"
#include "child_frames.h"
#include "clock.h"
#include "command_toolbar.h"
#include "domain.h"
#include "exit_dialogs.h"
#include "frame_command_dialogs.h"
#include "frame_test_setting.h"
#include "graph_view.h"
#include "stock_chart.h"
#include "text_codec.h"
#include "host_object.h"
#include "list_state.h"
#include "main_frame.h"
#include "message_box.h"
#include "messages.h"
#include "paths.h"
#include "peer_process.h"
#include "process.h"
#include "profile.h"
#include "replay_shown.h"
#include "shell_views.h"
#include "static_doc.h"
#include "stock_object.h"
#include "temp_folder.h"
#include "terminal_globals.h"
#include "terminal_ids.h"
#include "ui_qt.h"
#include "ui_test_util.h"

namespace {

namespace fs = std::filesystem;

void Pump() {
  for (int i = 0; i < 3; ++i) wp::PumpMessages();
}

// Turns the event loop until done() holds or the time is up.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000) {
  const DWORD start = GetTickCount();
  wp::RunModalLoop([&] { return !done() && GetTickCount() - start < timeoutMs; },
                   [](LONG) {
                     Sleep(2);
                     return true;
                   });
  return done();
}

std::vector<std::string> LinesOf(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int Count(const std::vector<std::string>& lines, const std::string& line) {
  return int(std::count(lines.begin(), lines.end(), line));
}

// The message boxes raised, with their captions and types.
struct Box {
  std::string text, caption;
  UINT type;
};
std::vector<Box>& Boxes() {
  static std::vector<Box> boxes;
  return boxes;
}
int RecordBox(HWND, const char* text, const char* caption, UINT type) {
  Boxes().push_back({text ? text : "", caption ? caption : "", type});
  return wp::DefaultButton(type);
}

// The list's requested type and sort variant.
std::string DescribeList(CView* view) {
  auto* list = dynamic_cast<CSListView*>(view);
  if (!list) return "not the list";
  return "list " + std::to_string(list->GetRequestedListType()) + " sort " + std::to_string(list->GetSortVariant());
}

class FrameServices : public ::testing::Test {
 protected:
  void SetUp() override {
    Boxes().clear();
    wp::SetMessageBoxHook(&RecordBox);
    setenv("QUILL_TEST_PLUGIN_LOG", pluginLog_.c_str(), 1);

    // The host takes its folders; the network libraries are not there.
    fs::create_directories(folder_ / "Plugins");
    EXPECT_FALSE(host_.InitializeAt(folder_.path()));
    SetHost(&host_);

    app_ = std::make_unique<CWinApp>("服务测试");
    doc_ = OpenStaticDocument(nullptr);
    ASSERT_NE(doc_, nullptr);
    SetStaticDoc(doc_);
    frame_ = ShowTestFrame(*app_);
    ASSERT_NE(frame_, nullptr);
  }

  void DestroyFrame() {
    if (frame_ && ::IsWindow(frame_->m_hWnd)) frame_->DestroyWindow();
    frame_ = nullptr;
    Pump();
    MSG m;
    while (::PeekMessage(&m, 0, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }

  void TearDown() override {
    DestroyFrame();
    host_.Shutdown();
    SetHost(nullptr);
    SetStaticDoc(nullptr);
    delete doc_;
    app_.reset();
    wp::SetMessageBoxHook(nullptr);
    unsetenv("QUILL_TEST_PLUGIN_LOG");
  }

  // The test plug-in that plays the decision tools, in the plug-in folder.
  void LoadToolPlugin() {
    fs::copy_file(QUILL_TEST_DIR "/ToolPlugins/libplugin_tools.so", folder_ / "Plugins/libplugin_tools.so");
    host_.LoadPlugins();
    ASSERT_EQ(host_.Plugins().Modules().size(), 1u);
  }
  template <class Fn>
  Fn PluginFunction(const char* name) {
    HMODULE module = host_.Plugins().Modules().front().Module();
    auto fn = reinterpret_cast<Fn>(GetProcAddress(module, name));
    EXPECT_NE(fn, nullptr) << name;
    return fn;
  }
  std::vector<std::string> PluginLog() const {
    std::vector<std::string> lines;
    for (const std::string& line : LinesOf(pluginLog_)) lines.push_back(line.substr(line.find(' ') + 1));
    return lines;
  }

  void Command(UINT id) { RunFrameCommand(frame_, id); }
  CCmdUI State(UINT id) { return FrameItemState(frame_, id); }
  CView* Active() { return doc_->GetActiveView(); }
  CCommandToolBar* ShowPalette(CGraphView** graph);

  // The current view's record, or what the provider answered.
  std::vector<uint8_t> CurrentRecord(int* answer = nullptr) {
    std::vector<uint8_t> buffer(CChatmainLinkWnd::kBufferSize);
    const int n = frame_->GetCurrentStockBuffer(buffer.data(), int(buffer.size()));
    if (answer) *answer = n;
    buffer.resize(n > 0 ? size_t(n) : 0);
    return buffer;
  }

  TempFolder folder_;
  FrameTestSetting setting_{folder_.path(), {"SHHQ000001", "SHHQ600000", "SHHQ600004", "SZHQ000002"}};
  std::string pluginLog_ = folder_ / "plugins.log";
  CHostServices host_;
  std::unique_ptr<CWinApp> app_;
  CStaticDoc* doc_ = nullptr;
  CMainFrame* frame_ = nullptr;
};

using StartToolBarFn = void (*)(int side, int withoutHandler);
using ToolBarDoneFn = int (*)(void** item);
using ToolCounterFn = int (*)();
using StateSizeFn = void (*)(int bytes);

// ---- plug-in tool bars --------------------------------------------------------

TEST_F(FrameServices, APluginsToolBarAddedFromAWorkerThreadDocksAtItsSideOrFloats) {
  LoadToolPlugin();
  auto start = PluginFunction<StartToolBarFn>("TestPluginStartToolBar");
  auto done = PluginFunction<ToolBarDoneFn>("TestPluginToolBarDone");
  struct Case {
    int side;
    DWORD align;  // 0: floating
  } cases[] = {{0, CBRS_ALIGN_TOP}, {1, CBRS_ALIGN_LEFT}, {2, CBRS_ALIGN_RIGHT}, {3, CBRS_ALIGN_BOTTOM}, {7, 0}};
  std::vector<HWND> windows;
  for (const Case& c : cases) {
    start(c.side, 0);
    void* item = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return done(&item) != 0; })) << "side " << c.side;
    ASSERT_NE(item, nullptr) << "side " << c.side;
    CCommandToolBar* bar = frame_->PluginToolBars().back();
    EXPECT_EQ(static_cast<ICommandItem*>(item), bar->GetItem()) << "side " << c.side;
    EXPECT_EQ(static_cast<ICommandItem*>(item)->GetType(), COMMANDTYPE_TOOLBAR);
    EXPECT_EQ(bar->GetDlgCtrlID(), 59392);
    EXPECT_EQ(bar->GetCount(), 3) << "two buttons and a separator";
    EXPECT_TRUE(bar->IsWindowVisible()) << "side " << c.side;
    if (c.align) {
      EXPECT_FALSE(bar->IsFloating()) << "side " << c.side;
      EXPECT_EQ(bar->GetBarStyle() & CBRS_ALIGN_ANY, c.align) << "side " << c.side;
    } else {
      EXPECT_TRUE(bar->IsFloating()) << "side " << c.side;
    }
    windows.push_back(bar->m_hWnd);
  }
  ASSERT_EQ(frame_->PluginToolBars().size(), 5u);
  EXPECT_EQ(Count(PluginLog(), "tool bar added"), 5);

  // Without a handler there is no bar.
  start(0, 1);
  void* none = reinterpret_cast<void*>(1);
  ASSERT_TRUE(PumpUntil([&] { return done(&none) != 0; }));
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(frame_->PluginToolBars().size(), 5u);

  // The bar's first button runs the plug-in's command, which opens its tool.
  CCommandToolBar* top = frame_->PluginToolBars().front();
  Command(top->GetItemID(0));
  EXPECT_EQ(Count(PluginLog(), "command 601"), 1);
  EXPECT_EQ(Count(PluginLog(), "open 5"), 1);

  // The bars go with the frame, the floating one with its tool window.
  HWND floatingFrame = frame_->PluginToolBars().back()->m_pFloatFrame->m_hWnd;
  DestroyFrame();
  for (HWND w : windows) EXPECT_FALSE(::IsWindow(w));
  EXPECT_FALSE(::IsWindow(floatingFrame));
}

// A handler of the test's own for the bars the frame is asked for directly.
class NullHandler : public ICommandHandler {
 public:
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  void Reserved3() override {}
  void UpdateCommandUI(ICommandItem*) override {}
  void ExecCommand(ICommandItem*) override {}
};

TEST_F(FrameServices, AToolBarWithoutItsResourceOrHandlerIsNotAdded) {
  NullHandler handler;
  HINSTANCE module = reinterpret_cast<HINSTANCE>(uintptr_t(0x7007));
  EXPECT_EQ(frame_->AddPluginToolBar(module, 999, &handler, 0), nullptr);
  EXPECT_EQ(frame_->AddToolBar(module, 999, &handler, 0), nullptr) << "through the frame's own message too";
  EXPECT_EQ(frame_->AddToolBar(module, IDR_TOOLBAR_MAIN, nullptr, 0), nullptr);
  EXPECT_TRUE(frame_->PluginToolBars().empty());
}

// ---- calls run for other threads ----------------------------------------------

TEST_F(FrameServices, TheFramesThreadRunsTheCallsOfItsOtherThreads) {
  const UINT syncExec = RegisterWindowMessage("QXRT_SYNC_EXEC_COMMAND");
  EXPECT_EQ(frame_->SendMessage(syncExec, 0, 5), -1) << "no function";
  static DWORD ranOn;
  using Call = LRESULT (*)(LPARAM);
  Call call = [](LPARAM v) -> LRESULT {
    ranOn = GetCurrentThreadId();
    return v * 2;
  };
  ranOn = 0;
  EXPECT_EQ(frame_->SendMessage(syncExec, reinterpret_cast<WPARAM>(call), 21), 42) << "from the frame's own thread";
  ranOn = 0;
  LRESULT fromWorker = 0;
  const HWND frame = frame_->m_hWnd;
  std::thread worker([&] { fromWorker = ::SendMessage(frame, syncExec, reinterpret_cast<WPARAM>(call), 4); });
  ASSERT_TRUE(PumpUntil([&] { return ranOn != 0; }));
  worker.join();
  EXPECT_EQ(fromWorker, 8);
  EXPECT_EQ(ranOn, GetCurrentThreadId()) << "run on the frame's thread";
  // A posted call has nobody waiting for it and is not run.
  ranOn = 0;
  frame_->PostMessage(syncExec, reinterpret_cast<WPARAM>(call), 1);
  Pump();
  EXPECT_EQ(ranOn, 0u);
}

// ---- the plug-in's tools --------------------------------------------------------

TEST_F(FrameServices, TheToolCommandsOpenTheirToolsAndTheLauncherIsAskedForOnce) {
  LoadToolPlugin();
  const std::pair<UINT, int> cases[] = {
      {ID_TOOL_LIMIT_VANE, 0},     {ID_TOOL_DRAGON_POOL, 1},    {ID_TOOL_PANORAMA, 2},
      {ID_TOOL_FUND_BEHAVIOUR, 3}, {ID_TOOL_BOARD_ROTATION, 4}, {ID_TOOL_FUND_DECISION, 5},
      {ID_TOOL_TECH_DECISION, 6},  {ID_TOOL_INFO_DECISION, 7},
  };
  for (auto [id, tool] : cases) {
    EXPECT_TRUE(State(id).enabled) << id;
    Command(id);
    EXPECT_EQ(PluginLog().back(), "open " + std::to_string(tool)) << id;
  }
  EXPECT_EQ(Count(PluginLog(), "query launcher"), 1) << "once answered, the host is not asked again";
  EXPECT_TRUE(Boxes().empty());
}

// A maximised child covers the MDI client; in full screen a plug-in's frame
// reaches 2 pixels past its right and bottom, a view's frame does not.
TEST_F(FrameServices, InFullScreenAMaximisedPluginFrameReachesTwoPixelsPastTheClient) {
  LoadToolPlugin();
  Command(ID_TOOL_FUND_DECISION);
  auto* plugin = dynamic_cast<CMDIChildFrame*>(frame_->MDIGetActive());
  ASSERT_NE(plugin, nullptr);
  Command(ID_SHOW_KLINE);
  CMDIChildWnd* view = frame_->MDIGetActive();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(dynamic_cast<CMDIChildFrame*>(view), nullptr);
  auto placed = [&](CWnd* child) {
    CRect r;
    child->GetWindowRect(&r);
    ::ScreenToClient(frame_->m_hWndMDIClient, reinterpret_cast<POINT*>(&r.left));
    ::ScreenToClient(frame_->m_hWndMDIClient, reinterpret_cast<POINT*>(&r.right));
    return r;
  };
  auto client = [&] {
    CRect r;
    ::GetClientRect(frame_->m_hWndMDIClient, &r);
    return r;
  };
  struct Case {
    CMDIChildWnd* child;
    bool fullScreen;
    int more;  // pixels past the client's right and bottom
  };
  const Case cases[] = {{plugin, false, 0}, {plugin, true, 2}, {view, true, 0}, {view, false, 0}, {plugin, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.child == plugin ? "the plug-in's frame" : "the view's frame") +
                 (c.fullScreen ? " in full screen" : ""));
    if (bool(frame_->IsFullScreen()) != c.fullScreen) Command(ID_FULL_SCREEN);
    ASSERT_EQ(bool(frame_->IsFullScreen()), c.fullScreen);
    c.child->MDIActivate();
    c.child->MDIMaximize();
    Pump();
    ASSERT_TRUE(c.child->IsZoomed());
    const CRect area = client(), shown = placed(c.child);
    EXPECT_EQ(shown.TopLeft(), CPoint(0, 0));
    EXPECT_EQ(shown.Width(), area.Width() + c.more);
    EXPECT_EQ(shown.Height(), area.Height() + c.more);
  }
}

TEST_F(FrameServices, WithoutAPluginAToolCommandSaysSoUnderItsCaption) {
  const std::pair<UINT, const char*> cases[] = {{ID_TOOL_LIMIT_VANE, "资金流速计"},
                                                {ID_TOOL_FUND_BEHAVIOUR, "资金流速计"},
                                                {ID_TOOL_DRAGON_POOL, "化龙池"},
                                                {ID_TOOL_INFO_DECISION, "信息决策"}};
  for (auto [id, caption] : cases) {
    Boxes().clear();
    EXPECT_TRUE(State(id).enabled) << id;
    Command(id);
    ASSERT_EQ(Boxes().size(), 1u) << id;
    EXPECT_EQ(Boxes()[0].text, "找不到相应的接口，请与您的服务商联系！");
    EXPECT_EQ(Boxes()[0].caption, caption) << id;
    EXPECT_EQ(Boxes()[0].type & MB_ICONMASK, UINT(MB_ICONHAND)) << id;
  }
  // Not having found one, the frame asks again, and a plug-in loaded since
  // answers.
  LoadToolPlugin();
  Boxes().clear();
  Command(ID_TOOL_LIMIT_VANE);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(PluginLog().back(), "open 0");
}

// ---- the current view as a view record -------------------------------------------

TEST_F(FrameServices, TheCurrentRecordIsTheListsOrThePluginFramesStateAndNothingForOtherViews) {
  LoadToolPlugin();
  int answer = 0;
  // Views without a record of their own, or without a state to give.
  for (CRuntimeClass* cls : {RUNTIME_CLASS(CBaseView),
                             RUNTIME_CLASS(CQLStyleMenuView)}) {
    ShowViewAndFocus(cls);
    Pump();
    ASSERT_TRUE(Active() && Active()->IsKindOf(cls)) << cls->m_lpszClassName;
    CurrentRecord(&answer);
    EXPECT_EQ(answer, -1) << cls->m_lpszClassName;
  }
  Command(ID_F10_INFO);
  ASSERT_NE(dynamic_cast<CInfoView*>(Active()), nullptr);
  CurrentRecord(&answer);
  EXPECT_EQ(answer, -1) << "the F10 page";

  // The K-line view: its chart and corner page under tag 254.
  ShowViewAndFocus(RUNTIME_CLASS(CGraphView));
  Pump();
  const std::vector<uint8_t> kline = CurrentRecord(&answer);
  ASSERT_GT(answer, 3);
  EXPECT_EQ(kline[0], 254);
  EXPECT_EQ(size_t(quill::LoadU16LE(kline.data() + 1)), kline.size() - 3);

  // The intraday view's record is its state under its tag.
  ShowViewAndFocus(RUNTIME_CLASS(CRealTimeView));
  Pump();
  auto* intraday = dynamic_cast<CRealTimeView*>(Active());
  ASSERT_NE(intraday, nullptr);
  const std::vector<uint8_t> charts = CurrentRecord(&answer);
  ASSERT_GT(answer, 3);
  EXPECT_EQ(charts[0], 253);
  EXPECT_EQ(size_t(quill::LoadU16LE(charts.data() + 1)), charts.size() - 3);
  EXPECT_TRUE(intraday->LoadState(charts.data() + 3, int(charts.size() - 3), FALSE));

  // The multi-sort board: its market in its own record.
  Command(ID_MS_SZ_A);
  ASSERT_NE(dynamic_cast<CMultiSortView*>(Active()), nullptr);
  EXPECT_EQ(CurrentRecord(&answer), (std::vector<uint8_t>{0xFC, 7, 0, 0xFF, 4, 0, 2, 0, 0, 0}));

  Command(ID_RANK_SH_A);
  ASSERT_EQ(DescribeList(Active()), "list 9 sort 3");
  const std::vector<uint8_t> list = CurrentRecord(&answer);
  ASSERT_GT(answer, 3);
  EXPECT_EQ(list[0], 255);
  EXPECT_EQ(size_t(quill::LoadU16LE(list.data() + 1)), list.size() - 3);
  SListViewState state;
  ASSERT_TRUE(DecodeSListViewState(list.data() + 3, int(list.size() - 3), &state));
  EXPECT_EQ(state.listType, 9);
  std::vector<uint8_t> small(2);
  EXPECT_EQ(frame_->GetCurrentStockBuffer(small.data(), int(small.size())), -1);

  // The plug-in's tool in its frame: its tag is the low byte of its own.
  Command(ID_TOOL_FUND_DECISION);
  ASSERT_EQ(Active(), nullptr) << "a plug-in frame is active";
  EXPECT_EQ(CurrentRecord(&answer), (std::vector<uint8_t>{0xF6, 4, 0, 'Z', 'J', 1, 0}));
  // A state the 16-bit length cannot hold is not sent with a wrapped one.
  auto stateSize = PluginFunction<StateSizeFn>("TestPluginSetStateSize");
  stateSize(0x10000);
  CurrentRecord(&answer);
  EXPECT_EQ(answer, -1);
  stateSize(0xFFFF);
  const std::vector<uint8_t> longest = CurrentRecord(&answer);
  EXPECT_EQ(answer, 0xFFFF + 3);
  EXPECT_EQ(quill::LoadU16LE(longest.data() + 1), 0xFFFF);
  stateSize(4);

  // An MDI child that is neither a view's frame nor a plug-in's gives
  // nothing.
  auto* plain = new CMDIChildWnd;
  ASSERT_TRUE(plain->Create(nullptr, "plain", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault,
                            frame_));
  plain->MDIActivate();
  Pump();
  ASSERT_EQ(frame_->MDIGetActive(), plain);
  CurrentRecord(&answer);
  EXPECT_EQ(answer, -1);
}

// Records back to back, each {tag, u16 length, state}.
std::vector<uint8_t> Records(std::initializer_list<std::pair<uint8_t, std::vector<uint8_t>>> records) {
  std::vector<uint8_t> out;
  for (const auto& [tag, state] : records) {
    out.push_back(tag);
    out.push_back(uint8_t(state.size() & 0xFF));
    out.push_back(uint8_t(state.size() >> 8));
    out.insert(out.end(), state.begin(), state.end());
  }
  return out;
}

TEST_F(FrameServices, ReceivedRecordsOpenTheListWithItsStateAndRestoreTheTool) {
  LoadToolPlugin();
  auto counter = PluginFunction<ToolCounterFn>("TestPluginToolCounter");
  Command(ID_RANK_SH_A);
  const std::vector<uint8_t> listRecord = CurrentRecord();
  ASSERT_FALSE(listRecord.empty());
  const std::vector<uint8_t> listState(listRecord.begin() + 3, listRecord.end());
  const std::vector<uint8_t> tool = {'Z', 'J', 9, 0};

  // The list goes (with its frame): the record is checked on an object
  // made for the check, then the list is made and takes the state over;
  // the plug-in restores its tool after it.
  for (CView* v : doc_->GetViews())
    if (v->IsKindOf(RUNTIME_CLASS(CSListView))) v->GetParentFrame()->DestroyWindow();
  ShowViewAndFocus(RUNTIME_CLASS(CGraphView));
  Pump();
  ASSERT_EQ(doc_->FindView(RUNTIME_CLASS(CSListView)), nullptr);
  const std::vector<uint8_t> both = Records({{255, listState}, {0xF6, tool}});
  frame_->ExecuteCommandBuffer(both.data(), int(both.size()));
  Pump();
  EXPECT_EQ(DescribeList(doc_->FindView(RUNTIME_CLASS(CSListView))), "list 9 sort 3");
  EXPECT_EQ(counter(), 9);
  EXPECT_EQ(Count(PluginLog(), "restore 246 4"), 1);
  EXPECT_EQ(Active(), nullptr) << "the tool's frame came last";

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* list;  // the list afterwards
    int counter;       // the tool's afterwards
  };
  Command(ID_LIST_INDEX);
  const std::string before = DescribeList(Active());
  ASSERT_EQ(before.rfind("list 1 ", 0), 0u) << before;
  std::vector<uint8_t> pastEnd = Records({{255, listState}});
  pastEnd.pop_back();
  std::vector<uint8_t> broken = listState;
  broken.resize(broken.size() - 2);
  const Case cases[] = {
      {"a record running past the end is not applied", pastEnd, before.c_str(), 9},
      {"a tag no plug-in takes ends the walk", Records({{0x10, {1}}, {255, listState}}), before.c_str(), 9},
      {"a state the tool refuses ends the walk", Records({{0xF6, {'X'}}, {255, listState}}), before.c_str(), 9},
      {"a list state that does not read is skipped", Records({{255, broken}, {0xF6, {'Z', 'J', 3, 0}}}),
       before.c_str(), 3},
      {"an empty record is skipped", Records({{255, {}}, {0xF6, {'Z', 'J', 4, 0}}}), before.c_str(), 4},
  };
  for (const Case& c : cases) {
    frame_->ExecuteCommandBuffer(c.bytes.data(), int(c.bytes.size()));
    Pump();
    EXPECT_EQ(DescribeList(doc_->FindView(RUNTIME_CLASS(CSListView))), c.list) << c.name;
    EXPECT_EQ(counter(), c.counter) << c.name;
  }
  frame_->ExecuteCommandBuffer(nullptr, 10);
  frame_->ExecuteCommandBuffer(listRecord.data(), 0);
  EXPECT_EQ(DescribeList(doc_->FindView(RUNTIME_CLASS(CSListView))), before);
}

// A K-line record received while there is no K-line view is checked whole,
// its corner page's part too, before any view is made or shown.
TEST_F(FrameServices, AKLineRecordIsCheckedWholeBeforeAnyViewIsMade) {
  Command(ID_SHOW_KLINE);
  const std::vector<uint8_t> record = CurrentRecord();
  ASSERT_GT(record.size(), 6u);
  ASSERT_EQ(record[0], 254);
  // The view's state: the chart's part, then the corner page's.
  const std::vector<uint8_t> state(record.begin() + 3, record.end());
  ASSERT_EQ(state[0], 0xFF);
  const size_t chartEnd = 3 + quill::LoadU16LE(state.data() + 1);
  ASSERT_LT(chartEnd, state.size());
  ASSERT_EQ(state[chartEnd], 0xFE);
  const std::vector<uint8_t> chart(state.begin(), state.begin() + std::ptrdiff_t(chartEnd));
  const std::vector<uint8_t> corner(state.begin() + std::ptrdiff_t(chartEnd), state.end());
  std::vector<uint8_t> shortCorner = chart;
  for (uint8_t b : {0xFE, 2, 0, 0, 0}) shortCorner.push_back(b);
  std::vector<uint8_t> shortChart = {0xFF, 3, 0, 0xFE, 2, 0, 6, 0};  // a period of 2 bytes
  shortChart.insert(shortChart.end(), corner.begin(), corner.end());

  struct Case {
    const char* name;
    std::vector<uint8_t> state;
    bool opens;
  };
  const Case cases[] = {{"a corner page's part that does not read", shortCorner, false},
                        {"a chart's part that does not read", shortChart, false},
                        {"the whole record", state, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (CView* kline = doc_->FindView(RUNTIME_CLASS(CGraphView))) kline->GetParentFrame()->DestroyWindow();
    Command(ID_RANK_SH_A);
    CView* list = Active();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(doc_->FindView(RUNTIME_CLASS(CGraphView)), nullptr);
    const std::vector<uint8_t> bytes = Records({{254, c.state}});
    frame_->ExecuteCommandBuffer(bytes.data(), int(bytes.size()));
    Pump();
    CView* kline = doc_->FindView(RUNTIME_CLASS(CGraphView));
    EXPECT_EQ(kline != nullptr, c.opens);
    EXPECT_EQ(Active(), c.opens ? kline : list);
  }
}

// ---- the index ticker --------------------------------------------------------------

// The Shanghai index pushed at a price: merged as the receiver merges it,
// then told to the frame as the market-data service tells it.
void PushIndex(CMainFrame* frame, float price) {
  report_t r{};
  SetStockKey(r.m_szCode, "SHHQ000001");
  r.m_time = 1708050600;  // a trading morning
  r.m_fOpen = r.m_fHigh = r.m_fLow = r.m_fNew = price;
  UpdateStockContainerByREPORT(AfxGetStockContainer(), &r, TRUE);
  std::vector<uint8_t> bytes(kPacketHeaderSize + sizeof r, 0);
  auto* packet = reinterpret_cast<RcvDataPacket*>(bytes.data());
  packet->m_nKind = DATAKIND_REPORT;
  packet->m_nCount = 1;
  packet->m_pRecords = bytes.data() + kPacketHeaderSize;
  std::memcpy(bytes.data() + kPacketHeaderSize, &r, sizeof r);
  frame->SendMessage(RegisterWindowMessage("_QUILL_WM_APP_STKRECEIVER_DATA"), DATAKIND_REPORT, LPARAM(packet));
}

TEST_F(FrameServices, AnIndexPushRepaintsOnlyTheTickerPaneItChangedAndThatWithTheNextFrame) {
  CExtStatusBar& bar = frame_->StatusBar();
  CStockContainer& all = AfxGetStockContainer();
  const int index = all.IndexOfMarketStkCode("SHHQ000001");
  ASSERT_GE(index, 0);
  all.ElementAt(index).m_fLast = 3000;
  PushIndex(frame_, 3100.0f);
  Pump();
  CRect update, pane;
  ASSERT_FALSE(bar.GetUpdateRect(&update));
  ASSERT_TRUE(bar.GetPaneRect(0, &pane));

  PushIndex(frame_, 3123.5f);
  EXPECT_EQ(bar.GetPaneItemText(0, 1), CString("3123.50"));
  EXPECT_EQ(bar.GetPaneItemText(0, 2), CString("123.50"));
  // A burst of pushes costs one paint of the bar, not one each.
  ASSERT_TRUE(bar.GetUpdateRect(&update)) << "the bar was painted at the push";
  EXPECT_EQ(update, pane) << "only the Shanghai pane changed";
  Pump();
  EXPECT_FALSE(bar.GetUpdateRect(&update));

  // The same quote again changes no item and paints nothing.
  PushIndex(frame_, 3123.5f);
  EXPECT_FALSE(bar.GetUpdateRect(&update));
  // What the pane shows is the pushed price.
  const QImage shown = uitest::Grab(bar);
  int red = 0;
  for (int y = pane.top; y < pane.bottom; ++y)
    for (int x = pane.left; x < pane.right; ++x) {
      const QRgb p = shown.pixel(x, y);
      red += qRed(p) > 150 && qGreen(p) < 80 && qBlue(p) < 80;
    }
  EXPECT_GT(red, 20) << "the rise is drawn in red";
}

// ---- replay ------------------------------------------------------------------------

TEST_F(FrameServices, TheReplayDialogItemFollowsTheIntradayViewAndItsChartCount) {
  EXPECT_FALSE(State(ID_REPLAY_DIALOG).enabled) << "without the intraday view";
  Command(ID_REPLAY_DIALOG);
  EXPECT_EQ(doc_->FindView(RUNTIME_CLASS(CRealTimeView)), nullptr) << "the item makes no view";
  Command(ID_RT_CHARTS_1);
  auto* intraday = dynamic_cast<CRealTimeView*>(doc_->FindView(RUNTIME_CLASS(CRealTimeView)));
  ASSERT_NE(intraday, nullptr);
  EXPECT_TRUE(State(ID_REPLAY_DIALOG).enabled);
  EXPECT_FALSE(State(ID_REPLAY_DIALOG).checked);
  CReplayDlg& replay = intraday->ReplayDialog();
  EXPECT_FALSE(::IsWindow(replay.m_hWnd)) << "made on first show";
  Command(ID_REPLAY_DIALOG);
  EXPECT_TRUE(intraday->IsReplayShown());
  EXPECT_TRUE(State(ID_REPLAY_DIALOG).checked);
  EXPECT_TRUE(ReplayShown(replay));
  Command(ID_RT_CHARTS_4);
  EXPECT_FALSE(State(ID_REPLAY_DIALOG).enabled) << "four charts have no one stock";
  EXPECT_FALSE(State(ID_REPLAY_DIALOG).checked);
  Command(ID_RT_CHARTS_1);
  Command(ID_REPLAY_DIALOG);
  EXPECT_FALSE(intraday->IsReplayShown());
  EXPECT_FALSE(ReplayShown(replay));
  // The caption's close button clears the view's flag.
  Command(ID_REPLAY_DIALOG);
  ASSERT_TRUE(ReplayShown(replay));
  replay.SendMessage(WM_CLOSE);
  EXPECT_FALSE(ReplayShown(replay));
  EXPECT_FALSE(intraday->IsReplayShown());
  EXPECT_FALSE(State(ID_REPLAY_DIALOG).checked);
}

TEST_F(FrameServices, AReplaySwitchTheDataLibraryRefusesChangesNothing) {
  // No database was opened here: the quote mode cannot change.
  Command(ID_RT_CHARTS_1);
  auto* intraday = dynamic_cast<CRealTimeView*>(doc_->FindView(RUNTIME_CLASS(CRealTimeView)));
  ASSERT_NE(intraday, nullptr);
  Command(ID_REPLAY_DIALOG);
  ASSERT_TRUE(ReplayShown(intraday->ReplayDialog()));
  Command(ID_REPLAY_MODE);
  EXPECT_EQ(AfxGetProfile().GetReplayState(), 0);
  EXPECT_FALSE(State(ID_REPLAY_MODE).checked);
  EXPECT_TRUE(ReplayShown(intraday->ReplayDialog())) << "the dialog stays as it was";
  EXPECT_TRUE(intraday->IsReplayShown());
}

// ---- the K-line view's drawing palette ------------------------------------------------

// The K-line view with the palette of the drawing-tool provider shown by
// 画线工具; null when either is missing.
CCommandToolBar* FrameServices::ShowPalette(CGraphView** graph) {
  fs::copy_file(QUILL_BIN_DIR "/DrawToolPlugins/libdrawtools.so", folder_ / "Plugins/libdrawtools.so");
  host_.LoadPlugins();
  EXPECT_EQ(host_.Plugins().Modules().size(), 1u);
  Command(ID_SHOW_KLINE);
  *graph = dynamic_cast<CGraphView*>(Active());
  if (!*graph) return nullptr;
  Command(ID_DRAW_TOOLS);
  EXPECT_EQ(frame_->PluginToolBars().size(), 1u);
  return frame_->PluginToolBars().empty() ? nullptr : frame_->PluginToolBars().front();
}

TEST_F(FrameServices, TheDrawingPaletteDocksAtTheBottomAndArmsTheProvidersTools) {
  CGraphView* graph = nullptr;
  CCommandToolBar* palette = ShowPalette(&graph);
  ASSERT_TRUE(graph && palette);
  EXPECT_TRUE(palette->IsWindowVisible());
  EXPECT_FALSE(palette->IsFloating());
  EXPECT_EQ(palette->GetBarStyle() & CBRS_ALIGN_ANY, DWORD(CBRS_ALIGN_BOTTOM));
  CString caption;
  palette->GetWindowText(caption);
  EXPECT_STREQ(caption.GetString(), "K线图画线工具");
  std::vector<int> ids;
  for (int i = 0; i < palette->GetCount(); ++i) {
    ICommandItem* button = palette->GetItem()->GetChild(i);
    ids.push_back(button ? button->GetCommandId() : 0);
  }
  const std::vector<int> expected = {34754, 34718, 34719, 34720, 34721, 34722, 34723, 34724, 34725, 34729,
                                     34730, 34731, 34732, 34733, 34734, 34735, 34738, 34739, 0,     34750,
                                     0,     34749, 34751, 34752};
  EXPECT_EQ(ids, expected);
  auto buttonOf = [&](int command) {
    for (size_t i = 0; i < ids.size(); ++i)
      if (ids[i] == command) return palette->GetItemID(int(i));
    return UINT(0);
  };

  // 直线段 arms the provider's tool and is checked; pressed again the tool
  // is disarmed while the button stays the current one; the pointer
  // disarms. The provider has every tool of the palette, the golden lines
  // too.
  Command(buttonOf(34721));
  ASSERT_NE(graph->Engine().GetArmedTool(), nullptr);
  EXPECT_STREQ(graph->Engine().GetArmedTool()->GetName(), "直线段");
  EXPECT_EQ(State(buttonOf(34721)).checked, 1);
  EXPECT_EQ(State(buttonOf(34754)).checked, 0);
  Command(buttonOf(34721));
  EXPECT_EQ(graph->Engine().GetArmedTool(), nullptr);
  EXPECT_EQ(State(buttonOf(34721)).checked, 1);
  Command(buttonOf(34722));
  Command(buttonOf(34754));
  EXPECT_EQ(graph->Engine().GetArmedTool(), nullptr);
  EXPECT_EQ(State(buttonOf(34754)).checked, 1);
  Command(buttonOf(34729));
  ASSERT_NE(graph->Engine().GetArmedTool(), nullptr);
  EXPECT_STREQ(graph->Engine().GetArmedTool()->GetName(), "黄金弧形线");
  Command(buttonOf(34754));

  // 粗线 widens the next line to the profile's thick width and back to 1.
  AfxGetProfile().SetDrawLineWidth_Thick(4);
  Command(buttonOf(34749));
  EXPECT_EQ(State(buttonOf(34749)).checked, 1);
  EXPECT_TRUE(graph->IsThickLine());
  Command(buttonOf(34749));
  EXPECT_FALSE(graph->IsThickLine());

  // Hidden with the menu item, the armed tool goes; shown again, it is the
  // same bar.
  Command(buttonOf(34718));
  ASSERT_NE(graph->Engine().GetArmedTool(), nullptr);
  Command(ID_DRAW_TOOLS);
  EXPECT_FALSE(palette->IsWindowVisible());
  EXPECT_EQ(graph->Engine().GetArmedTool(), nullptr);
  Command(ID_DRAW_TOOLS);
  EXPECT_TRUE(palette->IsWindowVisible());
  EXPECT_EQ(frame_->PluginToolBars().size(), 1u);
}

// The palette's buttons are its K-line view's: closing the view hides it
// and the menu item no longer says it is shown; over the next K-line view
// 画线工具 shows it at once and its buttons arm that view's tools.
TEST_F(FrameServices, TheDrawingPaletteGoesWithItsKLineViewAndComesBackForTheNext) {
  CGraphView* graph = nullptr;
  CCommandToolBar* palette = ShowPalette(&graph);
  ASSERT_TRUE(graph && palette);
  ASSERT_TRUE(palette->IsWindowVisible());
  auto buttonOf = [&](int command) {
    for (int i = 0; i < palette->GetCount(); ++i)
      if (ICommandItem* b = palette->GetItem()->GetChild(i); b && b->GetCommandId() == command)
        return palette->GetItemID(i);
    return UINT(0);
  };
  Command(buttonOf(34721));
  ASSERT_NE(graph->Engine().GetArmedTool(), nullptr);

  // The view's frame closes.
  graph->GetParentFrame()->SendMessage(WM_CLOSE);
  Pump();
  ASSERT_EQ(doc_->FindView(RUNTIME_CLASS(CGraphView)), nullptr);
  EXPECT_FALSE(palette->IsWindowVisible()) << "no palette of a view that is gone";
  EXPECT_FALSE(State(ID_DRAW_TOOLS).checked);
  Command(buttonOf(34718));  // a button the frame still holds does nothing

  // A new K-line view starts without the palette; the item shows it.
  Command(ID_SHOW_KLINE);
  graph = dynamic_cast<CGraphView*>(Active());
  ASSERT_NE(graph, nullptr);
  EXPECT_FALSE(palette->IsWindowVisible());
  EXPECT_TRUE(State(ID_DRAW_TOOLS).enabled);
  Command(ID_DRAW_TOOLS);
  EXPECT_TRUE(palette->IsWindowVisible());
  EXPECT_TRUE(graph->IsPaletteShown());
  EXPECT_EQ(State(ID_DRAW_TOOLS).checked, 1);
  EXPECT_EQ(frame_->PluginToolBars().size(), 1u) << "the same bar";
  Command(buttonOf(34722));
  ASSERT_NE(graph->Engine().GetArmedTool(), nullptr);
  EXPECT_STREQ(graph->Engine().GetArmedTool()->GetName(), "单向箭头");
  EXPECT_EQ(State(buttonOf(34722)).checked, 1);
}

TEST_F(FrameServices, ThePluginsChartIsMadeInItsParentWindow) {
  IStockChart* chart = static_cast<IHostServices&>(host_).CreateKLineWindow("FLOW_KLINE", frame_->m_hWnd);
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(::GetParent(chart->GetHwnd()), frame_->m_hWnd);
  EXPECT_EQ(::GetDlgCtrlID(chart->GetHwnd()), 9999);
  void* face = nullptr;
  EXPECT_EQ(chart->QueryInterface(IID_IStockChart, &face), S_OK);
  const HWND window = chart->GetHwnd();
  chart->Destroy();
  EXPECT_FALSE(::IsWindow(window));
}

TEST_F(FrameServices, TheGroupsServiceAnnouncesChangedPlatesFromTheMainFrameDown) {
  BoardListener listener;
  ASSERT_TRUE(listener.CreateEx(0, "AfxWnd", "", WS_CHILD, CRect(0, 0, 10, 10), frame_, 4711));
  IStockGroups& groups = host_.StockGroups();
  const std::string plate = wp::ToCodePage("新组");
  ASSERT_EQ(groups.AddPlate(plate.c_str()), 0);
  ASSERT_EQ(groups.AddStocksToPlate(plate.c_str(), nullptr, 0), 0);
  ASSERT_EQ(groups.AddStocksToFavourites(nullptr, 0), 0);
  EXPECT_EQ(listener.heard, (std::vector<std::string>{"新组", "自选股"}));
  listener.DestroyWindow();
  // Without the frame nothing is announced.
  DestroyFrame();
  groups.RemoveStocksFromPlate(plate.c_str(), nullptr, 0);
  EXPECT_EQ(listener.heard.size(), 2u);
  AfxGetPlateStockContainer().RemoveAll();
  AfxGetGroupContainer().RemoveAll();
}

// "新建板块" of a plug-in's stock list asks the groups service to save the
// list's stocks as a plate: the program's frame has it ask the name in the
// shell's dialog, typed and confirmed as a user does; an empty name or one
// already used is refused there, and cancelling makes no plate.
TEST_F(FrameServices, ANewPlateOfAPluginsStocksIsNamedInTheShellsDialog) {
  BoardListener listener;
  ASSERT_TRUE(listener.CreateEx(0, "AfxWnd", "", WS_CHILD, CRect(0, 0, 10, 10), frame_, 4712));
  CWnd list;  // the plug-in's list the menu was opened over
  ASSERT_TRUE(list.CreateEx(0, "AfxWnd", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), frame_, 4713));
  void* face = nullptr;
  ASSERT_EQ(static_cast<IHostServices&>(host_).QueryService(SID_StockGroups, IID_IStockGroups, &face), S_OK);
  auto* groups = static_cast<IStockGroups*>(face);
  // The list's two chosen stocks.
  IStockObject* stocks[2] = {};
  for (int i = 0; i < 2; ++i) {
    CStockInfo info;
    info.SetMarketStkCode(i ? "SZHQ000002" : "SHHQ600000");
    stocks[i] = new CStockObject(info);
  }
  CDomainContainer& plates = AfxGetPlateStockContainer();
  plates.RemoveAll();
  plates.AddDomain(wp::ToCodePage("已有板块").c_str());

  struct Case {
    const char* name;
    std::vector<const char*> typed;  // names typed, each confirmed with OK
    bool cancel;                     // then the dialog is closed with 关闭
    int answer;
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {"a new name", {"回环板块"}, false, 0, {}},
      {"no name, then a new one", {"", "第二板块"}, false, 0, {"请输入将要保存为板块的名字!"}},
      {"a name already used, then cancelled", {"已有板块"}, true, -1, {"保存的板块名字有重复,请重新输入一个新的名字!"}},
      {"cancelled at once", {}, true, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Boxes().clear();
    listener.heard.clear();
    const int platesBefore = plates.GetSize();
    bool asked = false;
    HWND owner = 0;
    uitest::RetryUntil([&] {
      CWnd* dialog = CWnd::FromHandle(::FindWindow(nullptr, "输入保存的名字"));
      if (!dialog || !dialog->IsWindowVisible()) return false;
      asked = true;
      owner = ::GetParent(dialog->m_hWnd);
      CWnd* edit = dialog->GetDlgItem(CSaveBoardNameDlg::IDC_NAME);
      QLineEdit* field = edit ? wp::ui::WidgetOf(edit->m_hWnd)->findChild<QLineEdit*>() : nullptr;
      if (!field) return true;
      for (const char* name : c.typed) {
        field->clear();
        edit->SetFocus();
        // Chinese text arrives as an input method's committed string.
        QInputMethodEvent typed;
        typed.setCommitString(QString::fromUtf8(name));
        QApplication::sendEvent(field, &typed);
        QTest::mouseClick(wp::ui::WidgetOf(dialog->GetDlgItem(IDOK)->m_hWnd), Qt::LeftButton);
        wp::PumpMessages();
      }
      if (c.cancel) QTest::mouseClick(wp::ui::WidgetOf(dialog->GetDlgItem(IDCANCEL)->m_hWnd), Qt::LeftButton);
      return true;
    });
    const int answer = groups->SaveStocksAsPlate(list.m_hWnd, stocks, 2);
    Pump();
    EXPECT_TRUE(asked) << "the dialog came up";
    EXPECT_EQ(owner, frame_->m_hWnd) << "owned by the list's top-level window";
    EXPECT_EQ(answer, c.answer);
    std::vector<std::string> said;
    for (const Box& b : Boxes()) said.push_back(b.text);
    EXPECT_EQ(said, c.boxes);
    if (c.answer != 0) {
      EXPECT_EQ(plates.GetSize(), platesBefore) << "no plate";
      EXPECT_TRUE(listener.heard.empty());
      continue;
    }
    const std::string name = c.typed.back();
    const int at = plates.IndexOf(wp::ToCodePage(name).c_str());
    ASSERT_GE(at, 0);
    EXPECT_TRUE(plates.ElementAt(at).HasStock("SHHQ600000"));
    EXPECT_TRUE(plates.ElementAt(at).HasStock("SZHQ000002"));
    EXPECT_EQ(listener.heard, std::vector<std::string>{name});
    CDomainContainer stored;
    ASSERT_TRUE(stored.Load(AfxGetProfile().GetStkPlateFile()));
    EXPECT_GE(stored.IndexOf(wp::ToCodePage(name).c_str()), 0);
  }
  for (IStockObject* s : stocks) s->Release();
  groups->Release();
  list.DestroyWindow();
  listener.DestroyWindow();
  plates.RemoveAll();
}

// ---- outside programs ----------------------------------------------------------------

struct ShellCall {
  std::string verb, file, parameters;
  int show;
};

TEST_F(FrameServices, TheProgramIsShownInTheFileManagerByItsWholePath) {
  std::vector<ShellCall> calls;
  CommandDialogs().shellExecute = [&](HWND, const char* verb, const char* file, const char* parameters,
                                      const char*, int show) {
    calls.push_back({verb ? verb : "", file ? file : "", parameters ? parameters : "", show});
    return reinterpret_cast<HINSTANCE>(intptr_t(42));
  };
  EXPECT_TRUE(State(ID_SHOW_IN_EXPLORER).enabled);
  Command(ID_SHOW_IN_EXPLORER);
  char path[4096] = {};
  const DWORD n = GetModuleFileName(nullptr, path, sizeof path);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].verb, "open");
  EXPECT_EQ(calls[0].file, "Explorer.exe");
  EXPECT_EQ(calls[0].parameters, "/select," + std::string(path, n));
  EXPECT_EQ(calls[0].show, SW_SHOW);
}

// ---- the link to the chat program -------------------------------------------------------

// The loopback chat program, driven line by line; its log is read back.
class ChatPeer {
 public:
  explicit ChatPeer(const std::string& folder) : folder_(folder) {}
  bool Start(const std::vector<std::string>& options = {}) {
    std::vector<std::string> argv = {QUILL_BIN_DIR "/chatpeer", "--handle-file", folder_ + "/Plugins/chatmain.handle",
                                      "--log", log_};
    argv.insert(argv.end(), options.begin(), options.end());
    if (!process_.Start(argv, folder_ + "/chatpeer.out", {}, true)) return false;
    return PumpUntil([&] { return Window() != 0; });
  }
  HWND Window() const {
    for (const std::string& line : Lines())
      if (line.rfind("window ", 0) == 0) return HWND(std::stoul(line.substr(7)));
    return 0;
  }
  std::vector<std::string> Lines() const { return LinesOf(log_); }
  // The records of a type it received, in order.
  std::vector<std::string> Records(int type) const {
    std::vector<std::string> out;
    const std::string prefix = "record type=" + std::to_string(type) + " ";
    for (const std::string& line : Lines())
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }
  // Sends a command and waits (serving the terminal's windows) until the
  // peer says it was sent; what it answered.
  std::string Run(const std::string& command) {
    const std::string name = command.substr(0, command.find(' '));
    const int before = DoneCount(name);
    if (!process_.Send(command)) return "not sent";
    if (!PumpUntil([&] { return DoneCount(name) > before; })) return "no answer";
    std::string last;
    for (const std::string& line : Lines())
      if (line.rfind("done " + name + " ", 0) == 0) last = line.substr(line.find("result=") + 7);
    return last;
  }
  void Stop() { process_.Stop(); }

 private:
  int DoneCount(const std::string& name) const {
    int n = 0;
    for (const std::string& line : Lines()) n += line.rfind("done " + name + " ", 0) == 0;
    return n;
  }
  std::string folder_;
  std::string log_ = folder_ + "/chatpeer.log";
  quill::tools::CPeerProcess process_;
};

// The data part of a logged view record.
std::vector<uint8_t> DataOf(const std::string& record) {
  const std::string hex = record.substr(record.find("data=") + 5);
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

using ChatLink = FrameServices;

TEST_F(ChatLink, LinksAnswersARequestOnceForAnUnchangedViewAndSaysGoodbye) {
  ChatPeer peer(folder_.path());
  ASSERT_TRUE(peer.Start());
  frame_->OpenChatmainLink();
  CChatmainLinkWnd* link = ChatmainLink();
  ASSERT_NE(link, nullptr);
  EXPECT_FALSE(link->IsWindowVisible());
  EXPECT_FALSE(host_.IsChatLinked());
  // The hello goes at the first turn of the timer, the answer comes back.
  const DWORD start = GetTickCount();
  ASSERT_TRUE(PumpUntil([&] { return host_.IsChatLinked() != 0; }, 2500)) << "within two turns of the timer";
  EXPECT_LT(GetTickCount() - start, 2500u);
  ASSERT_EQ(peer.Records(LINK_HELLO).size(), 1u);
  EXPECT_EQ(peer.Records(LINK_HELLO)[0],
            "record type=1 value=" + std::to_string(unsigned(link->m_hWnd)) + " size=12 data=");
  EXPECT_EQ(link->LinkedHandle(), peer.Window());

  Command(ID_RANK_SH_A);
  const std::vector<uint8_t> expected = CurrentRecord();
  EXPECT_EQ(peer.Run("request"), "0") << "released before the view is built";
  ASSERT_TRUE(PumpUntil([&] { return peer.Records(LINK_VIEW).size() == 1; }));
  const std::vector<uint8_t> sent = DataOf(peer.Records(LINK_VIEW)[0]);
  EXPECT_EQ(sent, expected);
  ASSERT_GT(sent.size(), 3u);
  EXPECT_EQ(sent[0], 255);
  SListViewState state;
  ASSERT_TRUE(DecodeSListViewState(sent.data() + 3, int(sent.size() - 3), &state));
  EXPECT_EQ(state.listType, 9);
  EXPECT_EQ(peer.Records(LINK_VIEW)[0].find("value=" + std::to_string(sent.size()) + " size=" +
                                             std::to_string(sent.size() + 12)),
            std::string("record type=21 ").size());

  // The same view again is not sent again; another view is.
  EXPECT_EQ(peer.Run("request"), "0");
  Pump();
  EXPECT_EQ(peer.Records(LINK_VIEW).size(), 1u);
  Command(ID_LIST_INDEX);
  EXPECT_EQ(peer.Run("request"), "0");
  ASSERT_TRUE(PumpUntil([&] { return peer.Records(LINK_VIEW).size() == 2; }));
  // A view without a record sends nothing.
  ShowViewAndFocus(RUNTIME_CLASS(CBaseView));
  Pump();
  EXPECT_EQ(peer.Run("request"), "0");
  Pump();
  EXPECT_EQ(peer.Records(LINK_VIEW).size(), 2u);

  // Closing the terminal says goodbye.
  const HWND linkWindow = link->m_hWnd;
  DestroyFrame();
  EXPECT_EQ(ChatmainLink(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return peer.Records(LINK_GOODBYE).size() == 1; }));
  EXPECT_EQ(peer.Records(LINK_GOODBYE)[0],
            "record type=9 value=" + std::to_string(unsigned(linkWindow)) + " size=12 data=");
  EXPECT_FALSE(host_.IsChatLinked());
}

TEST_F(ChatLink, ARecordFromTheChatProgramOpensTheListWithItsState) {
  ChatPeer peer(folder_.path());
  ASSERT_TRUE(peer.Start());
  frame_->OpenChatmainLink();
  ASSERT_TRUE(PumpUntil([&] { return host_.IsChatLinked() != 0; }, 2500));
  Command(ID_RANK_SH_A);
  const std::vector<uint8_t> record = CurrentRecord();
  Command(ID_LIST_INDEX);
  ShowViewAndFocus(RUNTIME_CLASS(CGraphView));
  Pump();
  const std::string file = folder_ / "view.bin";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(record.data()), std::streamsize(record.size()));
  peer.Run("view " + file);
  EXPECT_EQ(DescribeList(Active()), "list 9 sort 3") << "shown and with the record's state";
}

TEST_F(ChatLink, OnlyTheLinkedWindowIsHeardAndMalformedRecordsAreIgnored) {
  ChatPeer peer(folder_.path());
  ASSERT_TRUE(peer.Start({"--no-link"}));
  frame_->OpenChatmainLink();
  CChatmainLinkWnd* link = ChatmainLink();
  // Not answered, the hello comes again at every turn.
  ASSERT_TRUE(PumpUntil([&] { return peer.Records(LINK_HELLO).size() >= 2; }, 3500));
  EXPECT_FALSE(host_.IsChatLinked());
  const unsigned own = unsigned(peer.Window());
  // Linked naming another window than the one greeted is not taken.
  peer.Run("linked " + std::to_string(own + 1));
  EXPECT_FALSE(host_.IsChatLinked());
  peer.Run("linked");
  EXPECT_TRUE(host_.IsChatLinked());

  Command(ID_RANK_SH_A);
  const std::vector<uint8_t> record = CurrentRecord();
  const std::string file = folder_ / "view.bin";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(record.data()), std::streamsize(record.size()));
  Command(ID_LIST_INDEX);
  const std::string before = DescribeList(Active());

  // A request or a record that says it comes from another window is not
  // heard.
  peer.Run("from " + std::to_string(own + 7));
  peer.Run("request");
  peer.Run("view " + file);
  Pump();
  EXPECT_TRUE(peer.Records(LINK_VIEW).empty());
  EXPECT_EQ(DescribeList(Active()), before);
  peer.Run("from 0");

  // Records whose size is not their length, or whose view runs past them.
  const std::vector<uint8_t> view = MakeLinkRecord(LINK_VIEW, uint32_t(record.size()), record.data(), record.size());
  std::vector<uint8_t> longer = view;
  quill::StoreU32LE(longer.data(), uint32_t(view.size() + 4));
  std::vector<uint8_t> pastEnd = view;
  quill::StoreU32LE(pastEnd.data() + 8, uint32_t(record.size() + 1));
  std::vector<uint8_t> request = MakeLinkRecord(LINK_REQUEST, 0);
  quill::StoreU32LE(request.data(), 13);
  for (const auto& bad : {longer, pastEnd, request, MakeLinkRecord(LINK_VIEW, 0)}) {
    EXPECT_EQ(peer.Run("raw " + Hex(bad)), "0");
  }
  Pump();
  EXPECT_TRUE(peer.Records(LINK_VIEW).empty());
  EXPECT_EQ(DescribeList(Active()), before);
  EXPECT_TRUE(host_.IsChatLinked());

  // An unlink naming another window leaves the link up; its own ends it.
  peer.Run("unlink " + std::to_string(own + 1));
  EXPECT_TRUE(host_.IsChatLinked());
  peer.Run("request");
  ASSERT_TRUE(PumpUntil([&] { return peer.Records(LINK_VIEW).size() == 1; }));
  peer.Run("unlink");
  EXPECT_FALSE(host_.IsChatLinked());
  EXPECT_EQ(link->LinkedHandle(), HWND(0));
  // A new link gets the view again though it did not change.
  const size_t hellos = peer.Records(LINK_HELLO).size();
  ASSERT_TRUE(PumpUntil([&] { return peer.Records(LINK_HELLO).size() > hellos; }, 2500));
  peer.Run("linked");
  ASSERT_TRUE(host_.IsChatLinked());
  peer.Run("request");
  ASSERT_TRUE(PumpUntil([&] { return peer.Records(LINK_VIEW).size() == 2; }));
  EXPECT_EQ(peer.Records(LINK_VIEW)[0], peer.Records(LINK_VIEW)[1]);
}

TEST_F(ChatLink, AnotherProcessCannotHaveTheFrameRunACall) {
  ChatPeer peer(folder_.path());
  ASSERT_TRUE(peer.Start());
  EXPECT_EQ(peer.Run("syncexec " + std::to_string(unsigned(frame_->m_hWnd))), "-1");
}

}  // namespace

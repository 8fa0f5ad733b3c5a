// The plug-in object against a test host: its faces, its start against a
// host that withholds each service, its menu command, the tool launching
// and restoring with test tools in the tool table, the settings file, the
// day K-line cache and the wait for the workers at shut-down. The last
// cases load the real library through the terminal's host.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/resource.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <thread>

#include "flow_doubles.h"
#include "fund_behavior_dlg.h"
#include "fund_flow_plugin.h"
#include "host_object.h"
#include "messages.h"
#include "store_fixture.h"
#include "string_value.h"
#include "temp_folder.h"
#include "test_tools.h"
#include "text_codec.h"
#include "user_folders.h"

namespace {

namespace fs = std::filesystem;

// A plug-in object made as the host makes it, shut down and released at
// the end; the test tools fill the tool table.
class PluginObject : public ::testing::Test {
 protected:
  void SetUp() override {
    // The two registrations come before the plug-in object is made, so the test tools stand in the
    // tool table by the time a launch looks there.
    RegisterFlowResources();
    RegisterTestTools();
    // TestTools() is one record shared by the whole process. A test that stopped at an ASSERT
    // while a failure switch was on would otherwise make the next test's tools fail too.
    TestTools().failCreate = TestTools().failWmCreate = false;
    host_.pluginFolder = folder_.path();
    plugin_ = Make();
  }
  void TearDown() override {
    // The frames go while the plug-in still lives, since a closing tool clears its pointer in the
    // plug-in. Handles stay in host_.frames after a test has destroyed the window, hence the
    // IsWindow test.
    for (HWND frame : host_.frames)
      if (::IsWindow(frame)) ::DestroyWindow(frame);
    // A test that shuts down and releases the object itself sets plugin_ to null, which keeps this
    // from running twice.
    if (plugin_) {
      plugin_->Shutdown();
      plugin_->Release();
    }
    wp::PumpMessages();
  }
  static CFundFlowPlugin* Make() {
    // The result is a plain pointer with no owner behind it: whoever calls Make must end with
    // Shutdown and then Release, as TearDown does for plugin_.
    return static_cast<CFundFlowPlugin*>(static_cast<IPlugin*>(new CFundFlowPlugin));
  }
  bool Start() { return plugin_->Initialize(&host_) == 1; }
  // Counts live windows, not entries: a closed frame keeps its entry in host_.frames, so the
  // vector's size tells how many frames were ever made and this tells how many are open.
  int OpenFrames() const {
    int n = 0;
    for (HWND f : host_.frames) n += ::IsWindow(f) ? 1 : 0;
    return n;
  }

  TempFolder folder_;
  FlowTestHost host_;
  CFundFlowPlugin* plugin_ = nullptr;
};

// Asks for the launcher through each of the five faces and compares it with the pointer got from
// the object itself, so a face that answered from another subobject or a copy would show. AddRef
// answers 0 on each face, and the test accordingly gives back none of the pointers it was handed.
TEST_F(PluginObject, AnswersItsFiveFacesFromEachAndNothingElse) {
  const IID faces[] = {IID_IPlugin, IID_ICommandHandler, IID_IToolLauncher, IID_IToolStateRestorer,
                       IID_IDataSubscription};
  void* launcher = nullptr;
  ASSERT_EQ(plugin_->QueryInterface(IID_IToolLauncher, &launcher), S_OK);
  for (const IID& from : faces) {
    void* face = nullptr;
    ASSERT_EQ(plugin_->QueryInterface(from, &face), S_OK);
    void* again = nullptr;
    EXPECT_EQ(static_cast<IUnknown*>(face)->QueryInterface(IID_IToolLauncher, &again), S_OK);
    EXPECT_EQ(again, launcher) << "one launcher through every face";
    EXPECT_EQ(static_cast<IUnknown*>(face)->AddRef(), 0u);
  }
  // Starts as a non-null value, so that the null check below proves the refused query wrote to it.
  void* out = &out;
  // Differs from the usual COM rule: IID_IUnknown itself is refused, so callers have to name one
  // of the five faces.
  EXPECT_EQ(plugin_->QueryInterface(IID_IUnknown, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(plugin_->QueryInterface(IID_IPlugin, nullptr), E_NOINTERFACE);

  // The event codes are a list ended by 0; here 0x2000 is the single entry.
  const int* codes = plugin_->GetEventCodes();
  ASSERT_NE(codes, nullptr);
  EXPECT_EQ(codes[0], 0x2000);
  EXPECT_EQ(codes[1], 0);

  IString* name = CreateStringValue(nullptr);
  // The return value is the length of the name, 6 letters of "Plugin" and 8 of "flowplug", and it
  // comes back even when there is no string to fill.
  EXPECT_EQ(plugin_->GetName(name), 14);
  EXPECT_STREQ(name->GetString(), "Pluginflowplug");
  name->Release();
  EXPECT_EQ(plugin_->GetName(nullptr), 14);
  GUID id{};
  EXPECT_EQ(plugin_->GetClassId(&id), 1);
  EXPECT_TRUE(id == CLSID_FundFlowPlugin);
  EXPECT_EQ(plugin_->GetClassId(nullptr), 0);
}

// Withholds one service per round and uses the host's record of requests to see where Initialize
// stopped. With service 2 withheld the host must have been asked for 0, 1 and 2, so three entries
// with 2 as the last.
TEST_F(PluginObject, InitializeStopsAtTheFirstServiceWithheldAndKeepsTheHostOnlyOnSuccess) {
  EXPECT_EQ(plugin_->Initialize(nullptr), 0);
  for (int withheld = 0; withheld < FlowTestHost::kServices; ++withheld) {
    FlowTestHost host;
    host.withhold = withheld;
    CFundFlowPlugin* p = Make();
    EXPECT_EQ(p->Initialize(&host), 0) << withheld;
    EXPECT_EQ(host.asked.size(), size_t(withheld + 1)) << "asked nothing after service " << withheld;
    EXPECT_EQ(host.asked.back(), withheld);
    EXPECT_EQ(host.addRefs.load(), 0) << withheld;
    // Shutdown has to be callable after a failed Initialize, and it must not release the host,
    // because no reference was taken: addRefs is 0, so releases must stay 0 as well.
    p->Shutdown();
    p->Release();
    EXPECT_EQ(host.releases.load(), 0) << "a host never kept is never released";
  }
  ASSERT_TRUE(Start());
  // The order is part of the check: the services are asked for as 0 to 5, and the loop above
  // relies on it when it expects withheld + 1 requests.
  EXPECT_EQ(host_.asked, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(host_.addRefs.load(), 1);
  EXPECT_NE(plugin_->TextFont(), nullptr);
  // The host's reference is given back by Shutdown, not by Release, so the count is read between
  // the two.
  plugin_->Shutdown();
  EXPECT_EQ(host_.releases.load(), 1);
  plugin_->Release();
  // Tells TearDown that the object is gone.
  plugin_ = nullptr;
}

// The command is added at event 0x2000 and not at 0x1000. Running it opens the tool by way of the
// command id that the item was registered with, so the registration and ExecCommand have to agree
// on that number.
TEST_F(PluginObject, AfterSignOnItAddsTheMonitorCommandWhichOpensItsTool) {
  ASSERT_TRUE(Start());
  plugin_->OnHostEvent(0x1000);
  EXPECT_TRUE(host_.root.added.empty());
  plugin_->OnHostEvent(0x2000);
  ASSERT_EQ(host_.root.added.size(), 1u);
  const auto& added = host_.root.added[0];
  EXPECT_EQ(added.handler, static_cast<ICommandHandler*>(plugin_));
  uint8_t bytes[sizeof(CommandItemInfo)];
  // Looks at the item as raw bytes, not through its members, so a change of the struct's layout
  // fails here even when the code still compiles.
  std::memcpy(bytes, &added.info, sizeof bytes);
  // Puts the bytes together lowest first. The top byte is widened to uint32_t before the shift, as
  // shifting a promoted int by 24 could run into its sign bit.
  auto u32 = [&](size_t at) { return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24; };
  auto u16 = [&](size_t at) { return uint16_t(bytes[at] | bytes[at + 1] << 8); };
  EXPECT_EQ(u32(0), 511u);
  EXPECT_EQ(wp::Utf8FromUtf16(reinterpret_cast<const char16_t*>(bytes + 4)), "操盘精灵监控");
  // The second text begins 128 bytes after the first, which is room for 64 UTF-16 units.
  EXPECT_EQ(wp::Utf8FromUtf16(reinterpret_cast<const char16_t*>(bytes + 132)), "操盘精灵监控");
  EXPECT_EQ(int32_t(u32(388)), -1);
  EXPECT_EQ(u16(392), 4);
  EXPECT_EQ(u16(394), 200);
  EXPECT_EQ(u32(408), 3u);

  // 3 is the number read at offset 408 of the item above; ids 0, 10 and -1 below match no command.
  host_.root.commandId = 3;
  plugin_->ExecCommand(&host_.root);
  ASSERT_NE(plugin_->Tool(kSlotJLPool), nullptr);
  EXPECT_EQ(OpenFrames(), 1);
  for (int other : {0, 10, -1}) {
    host_.root.commandId = other;
    plugin_->ExecCommand(&host_.root);
  }
  plugin_->ExecCommand(nullptr);
  EXPECT_EQ(OpenFrames(), 1) << "other ids open nothing";

  // Without a root menu the event must pass quietly; the record keeps the one item from before.
  host_.hasRoot = false;
  plugin_->OnHostEvent(0x2000);
  EXPECT_EQ(host_.root.added.size(), 1u);
}

// Index 3 is left out because it opens a dialog without a host frame, so the other seven of the
// eight launcher indexes give seven frames. Indexes 8 and -1 lie just outside the range and must
// do nothing.
TEST_F(PluginObject, ALaunchOpensOneFrameAndRaisesItAfterwardsAndClosingClearsTheTool) {
  ASSERT_TRUE(Start());
  for (int index = 0; index < 8; ++index) {
    if (index == 3) continue;  // the dialog
    plugin_->OpenTool(index);
  }
  EXPECT_EQ(OpenFrames(), 7);
  const int frames = int(host_.frames.size());
  plugin_->OpenTool(5);
  EXPECT_EQ(int(host_.frames.size()), frames) << "an open tool is raised, not made again";
  plugin_->OpenTool(8);
  plugin_->OpenTool(-1);
  EXPECT_EQ(int(host_.frames.size()), frames);

  IPluginWindow* tool = plugin_->Tool(kSlotZJPool);
  ASSERT_NE(tool, nullptr);
  // The tool's window is a child of the host's frame, so the frame is found as its parent;
  // destroying that frame closes the tool as a user would.
  const HWND frame = ::GetParent(tool->GetHwnd());
  EXPECT_EQ(static_cast<TestHostFrame*>(CWnd::FromHandle(frame))->title, "资金决策");
  ::DestroyWindow(frame);
  EXPECT_EQ(plugin_->Tool(kSlotZJPool), nullptr) << "the closed tool's pointer goes with it";
  plugin_->OpenTool(5);
  EXPECT_NE(plugin_->Tool(kSlotZJPool), nullptr);
}

// Fails the tool in two ways, once in its creation call and once inside WM_CREATE. In the second
// case the window is already being torn down when the creation call reports failure, so two
// clean-up paths could each delete the tool; the counter must rise by exactly one.
TEST_F(PluginObject, AToolWhoseWindowFailsLeavesNoPointerAndOpensAtTheNextLaunch) {
  ASSERT_TRUE(Start());
  for (bool inWmCreate : {false, true}) {
    const int deleted = TestTools().deleted;
    TestTools().failCreate = !inWmCreate;
    TestTools().failWmCreate = inWmCreate;
    plugin_->OpenTool(6);
    EXPECT_EQ(plugin_->Tool(kSlotQBPool), nullptr) << inWmCreate;
    EXPECT_EQ(TestTools().deleted, deleted + 1) << "the failed tool is deleted once: " << inWmCreate;
    // Both switches go back before the second launch, which must succeed and so proves that no
    // stale pointer blocks the slot.
    TestTools().failCreate = TestTools().failWmCreate = false;
    plugin_->OpenTool(6);
    ASSERT_NE(plugin_->Tool(kSlotQBPool), nullptr) << inWmCreate;
    ::DestroyWindow(::GetParent(plugin_->Tool(kSlotQBPool)->GetHwnd()));
  }
}

// Cancelling the dialog hides it and keeps the object, so dlg stays valid through the whole test.
// Subscriptions follow visibility: SubscribeData answers 0 and forwards nothing both before the
// dialog exists and while it is hidden.
TEST_F(PluginObject, TheFundBehaviourDialogIsOneAndSubscribesOnlyWhileShown) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(plugin_->SubscribeData(nullptr, 0), 0) << "no dialog yet";
  plugin_->OpenTool(3);
  CFundBehaviorDlg* dlg = plugin_->FundBehaviorDlg();
  ASSERT_NE(dlg, nullptr);
  plugin_->OpenTool(3);
  EXPECT_EQ(plugin_->FundBehaviorDlg(), dlg);
  CString caption;
  dlg->GetWindowText(caption);
  EXPECT_STREQ(caption, "资金行为分析");
  ASSERT_NE(dlg->View(), nullptr);
  EXPECT_EQ(::GetDlgCtrlID(dlg->View()->GetHwnd()), 999);
  EXPECT_TRUE(::IsWindowVisible(dlg->View()->GetHwnd()));

  const int before = TestTools().subscribed;
  plugin_->SubscribeData(nullptr, 0);
  EXPECT_EQ(TestTools().subscribed, before + 1) << "forwarded while shown";
  dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(dlg->IsWindowVisible()) << "closing hides it";
  EXPECT_EQ(plugin_->SubscribeData(nullptr, 0), 0);
  EXPECT_EQ(TestTools().subscribed, before + 1);
  plugin_->OpenTool(3);
  EXPECT_TRUE(dlg->IsWindowVisible());
}

TEST_F(PluginObject, RestoreToolTestsTheStateBeforeOpeningTheToolWithIt) {
  CWnd main;
  ASSERT_TRUE(main.CreateEx(0, nullptr, "main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100), nullptr, 0));
  host_.mainWindow = main.m_hWnd;
  // A test tool's state is four bytes: 'T', the slot it belongs to, the counter value, and 0. This
  // one carries counter 7 for the 资金决策 slot.
  const BYTE zj[4] = {'T', BYTE(kSlotZJPool), 7, 0};
  EXPECT_EQ(plugin_->RestoreTool(0xF6, zj, 4), 0) << "no host known yet";
  ASSERT_TRUE(Start());

  const BYTE wrong[4] = {'T', BYTE(kSlotInfoPool), 1, 0};
  struct Case {
    const char* name;
    int tag;
    const BYTE* state;
    int length;
  } refused[] = {{"tag 0x10", 0x10, zj, 4},         {"null state", 0xF6, nullptr, 4},
                 {"length 0", 0xF6, zj, 0},         {"another tool's state", 0xF6, wrong, 4},
                 {"tag 0xF2", 0xF2, zj, 4},         {"tag 0xFC", 0xFC, zj, 4}};
  for (const Case& c : refused) {
    const int made = TestTools().made;
    const int deleted = TestTools().deleted;
    EXPECT_EQ(plugin_->RestoreTool(c.tag, c.state, c.length), 0) << c.name;
    EXPECT_EQ(OpenFrames(), 0) << c.name;
    // A refusal may make a tool to try the state on, but must delete it again, so both counters
    // move by the same amount.
    EXPECT_EQ(TestTools().made - made, TestTools().deleted - deleted) << "no test tool left: " << c.name;
  }

  // 0x1F6 & 0xFF is 0xF6, so bits above the low byte must not cause a refusal.
  EXPECT_EQ(plugin_->RestoreTool(0x1F6, zj, 4), 1) << "the low byte is the tag";
  auto* tool = static_cast<CTestFlowTool*>(static_cast<CWnd*>(
      dynamic_cast<CTestFlowTool*>(plugin_->Tool(kSlotZJPool))));
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->Counter(), 7);
  const BYTE zj9[4] = {'T', BYTE(kSlotZJPool), 9, 0};
  // With the tool open, the state goes into the existing window: the counter changes from 7 to 9
  // and the frame count stays at 1.
  EXPECT_EQ(plugin_->RestoreTool(0xF6, zj9, 4), 1);
  EXPECT_EQ(OpenFrames(), 1) << "the open tool takes it";
  EXPECT_EQ(tool->Counter(), 9);
  EXPECT_EQ(plugin_->RestoreTool(0xF6, wrong, 4), 0);
  EXPECT_EQ(tool->Counter(), 9) << "a refused state changes nothing";

  const BYTE flow[4] = {'T', BYTE(kSlotFundFlow), 5, 0};
  EXPECT_EQ(plugin_->RestoreTool(0x1F7, flow, 4), 1) << "0x1F7 acts as 0xF7";
  ASSERT_NE(plugin_->FundBehaviorDlg(), nullptr);
  EXPECT_TRUE(plugin_->FundBehaviorDlg()->IsWindowVisible());
  EXPECT_EQ(dynamic_cast<CTestFlowTool*>(plugin_->FundBehaviorDlg()->View())->Counter(), 5);
  main.DestroyWindow();
}

// Three tools are open and the count rises by two, so the one left out is seen by the difference
// and not by name.
TEST_F(PluginObject, RefreshColorsReachesEveryOpenToolButTheInformationTool) {
  ASSERT_TRUE(Start());
  plugin_->OpenTool(7);
  plugin_->OpenTool(0);
  plugin_->OpenTool(3);
  const int before = TestTools().refreshed;
  plugin_->RefreshColors();
  EXPECT_EQ(TestTools().refreshed - before, 2) << "资金流速计 and 资金流向, not 信息决策";
  // Points at itself as a marker, so both a null and a block written by the plug-in would be
  // noticed.
  void* block = &block;
  plugin_->GetPlateDutyData(&block);
  EXPECT_EQ(block, &block) << "untouched while 板块轮值表 is closed";
}

// Separates a missing key, which gives the default, from a key whose text is no number, which
// gives 0: GS=abc reads as 0 in InfoPool, while FundPool has no GS and gets 30.
TEST_F(PluginObject, PoolsIniIsReadInTheCLocaleWithDefaultsForWhatIsMissing) {
  EXPECT_EQ(plugin_->GetPoolsIniPath(), "") << "no host";
  ASSERT_TRUE(Start());
  EXPECT_EQ(ReadPoolsInt("InfoPool", "InfoDays", 3), 3) << "no file";
  EXPECT_FLOAT_EQ(ReadPoolsNumber("InfoPool", "LD", "30"), 30.0f);
  {
    std::ofstream ini(folder_.path() + "/Pools.ini");
    ini << "[InfoPool]\nInfoDays=5\nLD=30.5\nGS=abc\n[FundPool]\nLD= 12.25\n";
  }
  EXPECT_EQ(plugin_->GetPoolsIniPath(), folder_.path() + "/Pools.ini");
  // In a comma locale a plain C conversion of "30.5" stops at the point and gives 30. If the
  // locale is not installed, setlocale changes nothing and the cases below run in the locale
  // already set.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // a comma locale, where installed
  const struct {
    const char* section;
    const char* key;
    float expected;
  } cases[] = {{"InfoPool", "LD", 30.5f}, {"InfoPool", "GS", 0.0f}, {"FundPool", "LD", 12.25f},
               {"FundPool", "GS", 30.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(ReadPoolsNumber(c.section, c.key, "30"), c.expected) << c.key;
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(ReadPoolsInt("InfoPool", "InfoDays", 3), 5);
  EXPECT_EQ(ReadPoolsInt("InfoPool", "Missing", 3), 3);

  host_.pluginFolder.clear();
  EXPECT_EQ(plugin_->GetPoolsIniPath(), "") << "an empty plug-in folder gives no path";
}

// Two threads ask for the same stock at once; both must get the one object, with a single prepare
// and a single fetch counted. A lookup that let both threads miss the cache would count two.
TEST_F(PluginObject, DayKDataIsMadeOncePerStockEvenForTwoThreadsAndReleasedOnceAtClear) {
  FlowStock stock;
  stock.SetBars({{20240102, 10, 11, 9, 10, 100}});
  FlowStock empty("SHHQ600004", 2);
  IKDataObject* got[2] = {};
  std::thread a([&] { got[0] = plugin_->GetDayKData(&stock); });
  std::thread b([&] { got[1] = plugin_->GetDayKData(&stock); });
  a.join();
  b.join();
  EXPECT_EQ(got[0], stock.kdata.get());
  EXPECT_EQ(got[1], got[0]);
  EXPECT_EQ(stock.prepares.load(), 1);
  EXPECT_EQ(stock.kdataCalls.load(), 1);
  EXPECT_EQ(plugin_->GetDayKData(nullptr), nullptr);
  EXPECT_EQ(plugin_->GetDayKData(&empty), nullptr);
  EXPECT_EQ(plugin_->GetDayKData(&empty), nullptr);
  // The second request for the stock without bars must be answered from the cache: a null result
  // is remembered, not asked for again.
  EXPECT_EQ(empty.kdataCalls.load(), 1) << "no data is cached too";
  plugin_->ClearKDataCache();
  EXPECT_EQ(stock.kdata->releases.load(), 1);
  // A second clear finds nothing left, so the object's release count stays at 1.
  plugin_->ClearKDataCache();
  EXPECT_EQ(stock.kdata->releases.load(), 1);
}

double ThreadCpuSeconds() {
  rusage u{};
  // RUSAGE_THREAD limits the figure to the calling thread, user and system time together, so the
  // worker's own use does not blur the measurement.
  getrusage(RUSAGE_THREAD, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The worker sends a message to a window of this thread while this thread is inside Shutdown.
// SendMessage returns only when the window has answered, so a wait that served no messages would
// hang both threads for good.
TEST_F(PluginObject, ShutdownServesAWorkersSentMessageAndReturnsAfterItEndedWithoutSpinning) {
  ASSERT_TRUE(Start());
  const UINT message = RegisterWindowMessage("FlowTestWorkerDone");
  struct Window : CMessageWindow {
    UINT message = 0;
    int served = 0;
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
      if (m != message) return CMessageWindow::WindowProc(m, w, l);
      ++served;
      // An answer other than 0, so that the worker's result shows the message really came through
      // this procedure.
      return 7;
    }
  } window;
  window.message = message;
  ASSERT_TRUE(window.CreateMessageWindow());
  const int& served = window.served;
  std::atomic<bool> ended{false};
  LRESULT answer = 0;
  // The worker uses this test's locals by reference; they outlive it because Shutdown below
  // returns only after it has ended.
  ASSERT_TRUE(plugin_->StartWorker(kWorkerZJPool, [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    answer = ::SendMessage(window.GetSafeHwnd(), message, 0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ended = true;
  }));
  EXPECT_TRUE(plugin_->WorkerBusy(kWorkerZJPool));
  const double cpu = ThreadCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  plugin_->Shutdown();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(ended) << "returns after the worker ended";
  EXPECT_EQ(served, 1);
  EXPECT_EQ(answer, 7);
  // The worker sleeps twice for 300 ms, 600 in all; the bound of 0.5 s leaves room for the part
  // that passed before the clock was read. A polling loop would burn about that much CPU time, far
  // over the 0.1 s allowed next.
  EXPECT_GE(wall, 0.5);
  EXPECT_LT(ThreadCpuSeconds() - cpu, 0.1) << "the wait sleeps";
  EXPECT_FALSE(plugin_->WorkerBusy(kWorkerZJPool));
}

// ---- the real library ---------------------------------------------------------

const std::string kLibrary = QUILL_BIN_DIR "/Plugins/libflowplug.so";

TEST(FlowplugLibrary, ExportsOnlyItsPluginObjectWhichAnswersKindOneAndThePluginFace) {
  void* lib = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto get = reinterpret_cast<DllGetPluginObjectFn>(dlsym(lib, "DllGetPluginObject"));
  ASSERT_NE(get, nullptr);
  // The mangled name of CFundFlowPlugin::Initialize(IHostServices*), which dlsym must not find:
  // the class stays hidden and the one entry point is the way in.
  EXPECT_EQ(dlsym(lib, "_ZN15CFundFlowPlugin10InitializeEP13IHostServices"), nullptr) << "nothing else shows";
  EXPECT_EQ(get(2, &IID_IPlugin), nullptr);
  EXPECT_EQ(get(1, &IID_IUnknown), nullptr);
  EXPECT_EQ(get(1, nullptr), nullptr);
  auto* plugin = static_cast<IPlugin*>(get(1, &IID_IPlugin));
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->GetName(nullptr), 14);
  // Released before dlclose, since the object's code is unmapped with the library.
  plugin->Release();
  dlclose(lib);
  // RTLD_NOLOAD loads nothing and gives a handle only for a library still in memory, so null means
  // it has been unmapped.
  EXPECT_EQ(dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "unmapped once freed";
}

class FlowplugInHost : public WorkFolderTest {};

TEST_F(FlowplugInHost, TheTerminalsHostLoadsItKeepsItAndUnmapsItAtShutdown) {
  // Sends the host's settings to this test's own work folder before the host starts.
  wp::SetUserConfigFolder(work / "config");
  CHostServices host;
  ASSERT_TRUE(host.InitializeAt(QUILL_BIN_DIR));
  host.LoadPlugins();
  bool found = false;
  for (const CPluginModule& m : host.Plugins().Modules()) {
    // The plug-in folder may hold other libraries; found tells afterwards whether this one was
    // among those the host kept.
    if (fs::path(m.Path()).filename() != "libflowplug.so") continue;
    found = true;
    IString* name = CreateStringValue(nullptr);
    EXPECT_EQ(m.Plugin()->GetName(name), 14);
    EXPECT_STREQ(name->GetString(), "Pluginflowplug");
    name->Release();
    void* launcher = nullptr;
    EXPECT_EQ(host.GetServiceObject(CLSID_ToolLauncher, IID_IToolLauncher, &launcher), S_OK);
    EXPECT_NE(launcher, nullptr);
  }
  EXPECT_TRUE(found) << "initialised with the host's services, it stays";
  // No plug-in pointer is used past this point, because Shutdown unmaps the library the objects
  // live in.
  host.Shutdown();
  EXPECT_EQ(dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "unmapped at shut-down";
  wp::SetUserConfigFolder("");
}

}  // namespace

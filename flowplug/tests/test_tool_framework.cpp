// The decision tools' shared window: its faces, its making and ending under
// a frame (also when its window fails while it is made), one worker at a
// time, the end of a tool while its worker runs, and the nested state
// items.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "flow_doubles.h"
#include "flow_tool_wnd.h"
#include "fund_flow_plugin.h"
#include "messages.h"
#include "temp_folder.h"
#include "tool_state.h"
#include "wait_pump.h"

namespace {

// Kept outside the tool because the tool deletes itself with its window, and the tests read these
// values afterwards. Only runs is atomic, since RunWorker adds to it away from the test's thread.
struct ProbeLog {
  std::vector<int> states;
  int calcDone = 0;
  int deleted = 0;
  std::atomic<int> runs{0};
};

const FlowToolSpec kProbeSpec{"ProbeTool", "技术决策", 0xF4, 1002, kSlotQBPool, kWorkerQBPool, "tip"};

class ProbeTool final : public CFlowToolWnd {
 public:
  explicit ProbeTool(ProbeLog* log) : CFlowToolWnd(kProbeSpec), log_(log) {}
  ~ProbeTool() override {
    // The worker calls RunWorker and reads block, both belonging to this class, so it has to end
    // here, before the derived part of the object is gone.
    StopWorker(true);
    ++log_->deleted;
  }
  bool failCreate = false;
  // Holds RunWorker in its loop while a test looks at the running state. The test's thread writes
  // it while the worker reads it, hence the atomic.
  std::atomic<bool> block{false};

  int SaveState(BYTE*, int) override { return 0; }
  BOOL LoadState(const BYTE*, int, BOOL) override { return 1; }
  bool Start() { return StartWorker(); }
  void Stop() { StopWorker(false); }

 protected:
  // A result of -1 makes the window creation fail from inside, after the object has been attached
  // to its window.
  int OnCreate(LPCREATESTRUCT cs) override { return failCreate ? -1 : CFlowToolWnd::OnCreate(cs); }
  void RunWorker() override {
    ++log_->runs;
    while (block.load() && !IsCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A cancelled run leaves without reporting. Otherwise the 7 travels as lParam to OnCalcDone,
    // which stores it in calcDone.
    if (!IsCancelled()) SendCalcDone(0, 7);
  }
  // One entry per notice, 0 for disabled and 1 for enabled, so a complete run reads {0, 1}.
  void OnCtrlState(bool enabled) override { log_->states.push_back(enabled ? 1 : 0); }
  LRESULT OnCalcDone(WPARAM, LPARAM lParam) override {
    log_->calcDone = int(lParam);
    return 1;
  }

 private:
  ProbeLog* log_;
};


class ToolFramework : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterFlowResources();
    host_.pluginFolder = folder_.path();
    plugin_ = new CFundFlowPlugin;
    ASSERT_EQ(plugin_->Initialize(&host_), 1);
    frame_ = new TestHostFrame;
    ASSERT_TRUE(frame_->CreateEx(0, nullptr, "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
  }
  void TearDown() override {
    // The frame goes before the plugin, so a tool window still under it ends while the plugin is
    // alive. The null check covers a SetUp that stopped before making the frame.
    if (frame_ && frame_->m_hWnd) frame_->DestroyWindow();
    plugin_->Shutdown();
    static_cast<IPlugin*>(plugin_)->Release();
    wp::PumpMessages();
  }

  TempFolder folder_;
  FlowTestHost host_;
  CFundFlowPlugin* plugin_ = nullptr;
  TestHostFrame* frame_ = nullptr;
  ProbeLog log_;
};

TEST_F(ToolFramework, AnswersItsFacesWithOneStateObjectAndNoCount) {
  auto* tool = new ProbeTool(&log_);
  void* persist = nullptr;
  void* tagged = nullptr;
  void* sub = nullptr;
  // Starts non-null so that the check below proves a refused query clears the pointer.
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(tool->QueryInterface(IID_IPersistState, &persist), S_OK);
  EXPECT_EQ(tool->QueryInterface(IID_ITaggedState, &tagged), S_OK);
  EXPECT_EQ(persist, tagged) << "the tagged face's table serves the state face";
  EXPECT_EQ(tool->QueryInterface(IID_IDataSubscription, &sub), S_OK);
  EXPECT_EQ(tool->QueryInterface(IID_IFrameWindow, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(tool->QueryInterface(IID_IPluginWindow, nullptr), E_NOINTERFACE);
  // Three queries have succeeded by now without a Release for each. As nothing is counted, the
  // single Release below deletes the object.
  EXPECT_EQ(tool->AddRef(), 0u);
  EXPECT_EQ(static_cast<ITaggedState*>(tool)->GetStateTag(), 0xF4);
  tool->Release();
  EXPECT_EQ(log_.deleted, 1);
}

TEST_F(ToolFramework, CreateTitlesTheFrameAndAFailedWindowLeavesTheObjectToItsCaller) {
  auto* tool = new ProbeTool(&log_);
  EXPECT_EQ(tool->Create(nullptr, 0), 0);
  // The same object goes through a refused frame, a failing window and then a good one, which
  // shows that a failed Create leaves it reusable.
  tool->failCreate = true;
  EXPECT_EQ(tool->Create(frame_, 0), 0);
  EXPECT_EQ(log_.deleted, 0) << "no deletion inside its own Create";
  EXPECT_EQ(tool->m_hWnd, 0u);
  tool->failCreate = false;
  ASSERT_EQ(tool->Create(frame_, 0), 1);
  EXPECT_EQ(frame_->title, "技术决策");
  EXPECT_EQ(::GetParent(tool->m_hWnd), frame_->m_hWnd);
  EXPECT_EQ(tool->GetDlgCtrlID(), 1002);
  frame_->DestroyWindow();
  EXPECT_EQ(log_.deleted, 1) << "the window's end deletes the object once";
}

TEST_F(ToolFramework, RunsOneWorkerAtATimeAndReportsItsStartAndEnd) {
  // Both passes expect the same order of notices, whether they arrive sent or posted. The log is
  // reset each time because the frame and the log are shared.
  for (bool linked : {false, true}) {
    host_.chatLinked = linked;
    log_.states.clear();
    log_.calcDone = log_.deleted = 0;
    log_.runs = 0;
    auto* tool = new ProbeTool(&log_);
    ASSERT_EQ(tool->Create(frame_, 0), 1);
    // Set before Start so that the worker cannot finish before the checks on the running state.
    tool->block = true;
    ASSERT_TRUE(tool->Start());
    EXPECT_TRUE(tool->IsRunning()) << "set before the thread runs";
    EXPECT_FALSE(tool->Start()) << "a second 计算 is ignored";
    ASSERT_TRUE(PumpUntil([&] { return !log_.states.empty(); }));
    EXPECT_TRUE(plugin_->WorkerBusy(kWorkerQBPool));
    tool->block = false;
    // Waits for both conditions, since the second notice alone does not show that the plugin
    // already counts the worker as ended.
    ASSERT_TRUE(PumpUntil([&] { return log_.states.size() == 2 && !plugin_->WorkerBusy(kWorkerQBPool); }));
    EXPECT_EQ(log_.states, (std::vector<int>{0, 1})) << (linked ? "posted" : "sent");
    EXPECT_EQ(log_.calcDone, 7);
    EXPECT_EQ(log_.runs.load(), 1);
    // The next calculation joins the finished thread first.
    ASSERT_TRUE(tool->Start());
    // The log is not cleared between the runs, so two more notices bring the size from 2 to 4.
    // With block still false this run ends by itself.
    ASSERT_TRUE(PumpUntil([&] { return log_.states.size() == 4; }));
    tool->Stop();
    EXPECT_FALSE(tool->HasWorker());
    EXPECT_EQ(log_.runs.load(), 2);
    tool->Destroy();
    EXPECT_EQ(log_.deleted, 1);
  }
}

TEST_F(ToolFramework, ClosingMidRunEndsTheWorkerAndNoNoticeReachesTheWindow) {
  auto* tool = new ProbeTool(&log_);
  ASSERT_EQ(tool->Create(frame_, 0), 1);
  tool->block = true;
  ASSERT_TRUE(tool->Start());
  ASSERT_TRUE(PumpUntil([&] { return log_.states.size() == 1; }));
  // block stays true, so cancelling is the worker's only way out of its loop. Destroying the frame
  // takes the child window with it, and the tool must be deleted by the time the call returns.
  frame_->DestroyWindow();
  EXPECT_EQ(log_.deleted, 1);
  EXPECT_EQ(log_.states, (std::vector<int>{0})) << "no end notice while closing";
  EXPECT_EQ(log_.calcDone, 0);
  EXPECT_FALSE(plugin_->WorkerBusy(kWorkerQBPool));
}

TEST_F(ToolFramework, NestedItemsRefuseWhatDoesNotFitOrTheirLength) {
  // Room for a 3-byte head and a 70000-byte child, so the refusal further down comes from the
  // length limit and not from a full buffer.
  std::vector<BYTE> buffer(70000 + 3);
  int at = 0;
  // The position moves from 0 to 4: a tag byte, two length bytes with the low one first, and the
  // single byte the child wrote at index 3.
  EXPECT_TRUE(PutChildState(buffer.data(), 10, &at, 0xFC, [](BYTE* b, int) {
    b[0] = 9;
    return 1;
  }));
  EXPECT_EQ(at, 4);
  EXPECT_EQ(buffer[0], 0xFC);
  EXPECT_EQ(buffer[1], 1);
  EXPECT_EQ(buffer[3], 9);
  // The position is 4 and the limit 6, so 2 bytes are left and even an empty child has no room for
  // its head.
  EXPECT_FALSE(PutChildState(buffer.data(), 6, &at, 0xFB, [](BYTE*, int) { return 0; }))
      << "a head needs 3 bytes";
  at = 0;
  EXPECT_FALSE(PutChildState(buffer.data(), int(buffer.size()), &at, 0xFB, [](BYTE*, int) { return 70000; }))
      << "a child above 65535 bytes is refused, not wrapped";
  EXPECT_FALSE(PutChildState(buffer.data(), int(buffer.size()), &at, 0xFB, [](BYTE*, int) { return -1; }));
  // Both refusals leave the position where it was, so a following item would start at the same
  // place.
  EXPECT_EQ(at, 0);
}

}  // namespace

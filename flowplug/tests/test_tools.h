// Tool windows for the tests, one class for every slot of the tool table:
// each shows its tool's name, answers the tool-window faces, saves a state
// of "T", its slot and a counter, and keeps the rule that a tool whose
// window fails while it is being made is not deleted by its own window.
#pragma once

#include <atomic>

#include "flow_tools.h"
#include "frame_window.h"
#include "wnd.h"

struct ISubscriptionCollector;

// What the next tools do, and what the tools did.
struct TestToolKnobs {
  bool failCreate = false;    // Create returns 0 before making a window
  bool failWmCreate = false;  // WM_CREATE answers -1
  std::atomic<int> made{0};
  std::atomic<int> deleted{0};
  std::atomic<int> subscribed{0};
  std::atomic<int> refreshed{0};
};
TestToolKnobs& TestTools();

class CTestFlowTool final : public CWnd, public IPluginWindow, public IDataSubscription, public ITaggedState {
 public:
  explicit CTestFlowTool(int slot);
  ~CTestFlowTool() override;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return 0; }
  ULONG Release() override;

  BOOL Create(IFrameWindow* frame, int reserved) override;
  BOOL CreateHidden(CWnd* parent);
  void Destroy() override;
  BOOL PreTranslateMessage(MSG*) override { return FALSE; }
  HWND GetHwnd() override { return m_hWnd; }
  void OnHostNotify(int, int) override {}

  BOOL SubscribeData(ISubscriptionCollector* collector, int param) override;
  int SaveState(BYTE* buffer, int size) override;
  BOOL LoadState(const BYTE* state, int length, BOOL apply) override;
  int GetStateTag() override;

  int Slot() const { return slot_; }
  int Counter() const { return counter_; }

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnPaint() override;
  void PostNcDestroy() override;

 private:
  int slot_;
  int counter_ = 1;
  bool creating_ = false;
  bool temporary_ = false;
};

// The caption of a slot's tool.
const char* TestToolCaption(int slot);
// Fills the tool table with test tools for every slot.
void RegisterTestTools();

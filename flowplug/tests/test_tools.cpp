/*
 * Supplies a small painted window for each tool slot, so that the plugin can be exercised without
 * the real tools. Registration gives each slot a visible maker, a hidden maker and a refresh
 * function, and the tools count their making, deletion and subscriptions in one shared set of
 * knobs that also holds the failure switches. An object normally ends with its window, and its
 * destructor reports that to the plugin. Its saved state is four bytes that only a tool of the
 * same slot accepts.
 */
#include "test_tools.h"

#include <chrono>
#include <string>
#include <thread>

#include "dc.h"
#include "fund_flow_plugin.h"
#include "session_services.h"
#include "string_value.h"
#include "text_codec.h"

namespace {

// Indexed by slot, so the order must follow the slot numbers. Create converts the text to the code
// page for the frame's title, while TestToolCaption returns it as written.
constexpr const char* kCaptions[kFlowToolCount] = {"资金流速计", "行业龙头", "操盘精灵监控", "化龙池",  "资金流向",
                                                   "板块轮值表", "资金决策", "技术决策",     "信息决策"};

}  // namespace

TestToolKnobs& TestTools() {
  static TestToolKnobs knobs;
  return knobs;
}

const char* TestToolCaption(int slot) { return slot >= 0 && slot < kFlowToolCount ? kCaptions[slot] : ""; }

CTestFlowTool::CTestFlowTool(int slot) : slot_(slot) { ++TestTools().made; }

CTestFlowTool::~CTestFlowTool() {
  ++TestTools().deleted;
  if (CFundFlowPlugin* plugin = Flow().plugin) plugin->ToolGone(slot_, this);
}

// Hands out pointers without counting them. Each cast selects the matching base before the pointer
// becomes void*, because the bases have different addresses within the object.
HRESULT CTestFlowTool::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IPluginWindow) {
    *out = static_cast<IPluginWindow*>(this);
  } else if (iid == IID_IDataSubscription) {
    *out = static_cast<IDataSubscription*>(this);
  } else if (iid == IID_ITaggedState) {
    *out = static_cast<ITaggedState*>(this);
  } else if (iid == IID_IPersistState) {
    *out = static_cast<IPersistState*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  return S_OK;
}

// The object goes with its window, or at once while it has none.
ULONG CTestFlowTool::Release() {
  if (m_hWnd) {
    // PostNcDestroy deletes the object during this call, so no member may be touched afterwards.
    DestroyWindow();
  } else {
    delete this;
  }
  return 0;
}

BOOL CTestFlowTool::Create(IFrameWindow* frame, int) {
  if (!frame || TestTools().failCreate) return FALSE;
  // If WM_CREATE fails, PostNcDestroy runs inside the call below. Without this flag it would
  // delete the object, and the next line would write to freed memory.
  creating_ = true;
  const BOOL made = CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1),
                                 CWnd::FromHandle(frame->GetHwnd()), 0);
  creating_ = false;
  if (!made || !m_hWnd) return FALSE;
  IString* title = CreateStringValue(wp::ToCodePage(kCaptions[slot_]).c_str());
  frame->SetTitle(title);
  title->Release();
  // The first tool keeps a worker busy for longer than a test's run, and
  // at its end asks the window it was started for: the library's shutdown
  // has to wait for it while serving what it sends.
  if (slot_ == 0 && Flow().plugin) {
    // The worker gets a copy of the handle and not the object, which may be deleted during the
    // 1500 ms sleep.
    const HWND self = m_hWnd;
    Flow().plugin->StartWorker(kWorkerZJLSChart, [self] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      if (::IsWindow(self)) ::SendMessage(self, WM_NULL, 0, 0);
    });
  }
  // Also depends on the parents: a child made under a hidden frame counts as not visible and gives
  // FALSE.
  return IsWindowVisible();
}

BOOL CTestFlowTool::CreateHidden(CWnd* parent) {
  temporary_ = true;
  creating_ = true;
  const BOOL made = CWnd::Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 1, 1), parent, 0);
  creating_ = false;
  return made && m_hWnd;
}

void CTestFlowTool::Destroy() {
  if (m_hWnd) DestroyWindow();
}

int CTestFlowTool::OnCreate(LPCREATESTRUCT cs) {
  // Fails while the window is being made, unlike failCreate, which makes Create return before
  // there is a window.
  if (TestTools().failWmCreate) return -1;
  return CWnd::OnCreate(cs);
}

void CTestFlowTool::PostNcDestroy() {
  // A window that fails while it is made leaves the object to its maker.
  if (!creating_) delete this;
}

BOOL CTestFlowTool::SubscribeData(ISubscriptionCollector* collector, int) {
  // Counted before the checks, so calls that add no stock are included.
  ++TestTools().subscribed;
  IStkReceiver* receiver = Flow().receiver;
  IStockObject* s = receiver && collector ? receiver->GetStockByMarketCode("SHHQ600000") : nullptr;
  if (!s) return 0;
  collector->AddStock(0, s, 7, 0);
  s->Release();
  return 1;
}

int CTestFlowTool::SaveState(BYTE* buffer, int size) {
  if (!buffer || size < 4) return -1;
  buffer[0] = 'T';
  buffer[1] = BYTE(slot_);
  // Low byte first, for counters from 0 to 65535: 300 is stored as 44 and 1, and LoadState
  // rebuilds 44 | 1 << 8 = 300.
  buffer[2] = BYTE(counter_ & 0xFF);
  buffer[3] = BYTE(counter_ >> 8);
  return 4;
}

// With apply false this only checks the bytes and leaves the counter alone.
BOOL CTestFlowTool::LoadState(const BYTE* state, int length, BOOL apply) {
  if (!state || length != 4 || state[0] != 'T' || state[1] != slot_) return FALSE;
  if (apply) {
    counter_ = state[2] | state[3] << 8;
    if (m_hWnd) Invalidate();
  }
  return TRUE;
}

int CTestFlowTool::GetStateTag() {
  const FlowToolEntry* e = nullptr;
  for (const FlowToolEntry& t : kFlowTools)
    if (t.slot == slot_) e = &t;
  // The | binds before the ?:, so a tag of 0xF4 gives 0x1F4, and a slot missing from the table
  // gives 0.
  return e ? 0x100 | e->tag : 0;
}

void CTestFlowTool::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, RGB(0, 0, 40));
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(RGB(255, 220, 0));
  const std::string text = std::string(kCaptions[slot_]) + "（测试工具） " + std::to_string(counter_);
  dc.DrawText(text.c_str(), -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

namespace {

// The slot is a template argument because the maker takes no parameter that could carry it.
template <int Slot>
IPluginWindow* MakeTool() {
  return new CTestFlowTool(Slot);
}

template <int Slot>
IPluginWindow* MakeHiddenTool(CWnd* parent) {
  auto* tool = new CTestFlowTool(Slot);
  if (!tool->CreateHidden(parent)) {
    // After a failed creation PostNcDestroy has left the object alone, so it is deleted here.
    if (!tool->m_hWnd) delete tool;
    return nullptr;
  }
  return tool;
}

void Refresh(IPluginWindow*) { ++TestTools().refreshed; }

// Expands to one SetFlowToolMaker call per slot, from 0 to kFlowToolCount - 1.
template <int... Slots>
void RegisterAll(std::integer_sequence<int, Slots...>) {
  (SetFlowToolMaker(Slots, {&MakeTool<Slots>, &MakeHiddenTool<Slots>, &Refresh, nullptr}), ...);
}

}  // namespace

void RegisterTestTools() { RegisterAll(std::make_integer_sequence<int, kFlowToolCount>{}); }

#ifdef FLOW_TEST_TOOLS_AT_LOAD
namespace {
// The variable only gives the registration a place to run during static initialisation.
const bool g_registered = (RegisterTestTools(), true);
}  // namespace
#endif

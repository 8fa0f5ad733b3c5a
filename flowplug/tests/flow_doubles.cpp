/*
 * Plays the terminal that hosts the plug-in: it answers service requests with static objects or
 * ones the test supplies, makes real windows for frames and charts, and records what was asked.
 * QueryService and GetServiceObject share one numbering, 1 to 5, which goes into asked and is
 * compared with withhold, so a test can refuse a single service. The service objects defined here
 * don't count references, whereas frames and charts live on the heap and delete themselves.
 */
#include "flow_doubles.h"

#include "string_value.h"
#include "text_codec.h"

namespace {

// A service object of which the plug-in only takes and releases references.
struct CountedService final : IUnknown {
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
};
// Indexed directly by the service number, hence six elements for 1 to 5.
CountedService g_services[6];

// The navigator of the lists: it only keeps the sequence made active last.
struct TestNavigator final : IStockNavigator {
  IStockSequence* active = nullptr;
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  void Remove(IStockSequence* s) override {
    // Removing a sequence that is not the active one changes nothing.
    if (active == s) active = nullptr;
  }
  void SetActive(IStockSequence* s) override { active = s; }
  IStockSequence* GetActive() override { return active; }
  void AddFront(IStockSequence* s) override { active = s; }
};
TestNavigator g_navigator;
qn_test::ReceiverDouble g_receiver;

}  // namespace

void TestHostFrame::SetTitle(IString* text) {
  const char* t = text ? text->GetString() : nullptr;
  title = wp::FromCodePage(t ? t : "");
}

// The last call a window gets, so the frame must come from new, and its pointer is dead once
// DestroyWindow returns.
void TestHostFrame::PostNcDestroy() { delete this; }

void FlowTestHost::GetPluginDirectory(IString* out) {
  if (out) out->SetString(wp::ToCodePage(pluginFolder).c_str());
}

HRESULT FlowTestHost::QueryService(const GUID& service, REFIID iid, void** out) {
  int n = -1;
  if (service == SID_StkReceiver && iid == IID_IStkReceiver) n = 1;
  if (service == SID_BoardData && iid == IID_IBoardData) n = 2;
  if (service == SID_StockGroups && iid == IID_IStockGroups) n = 3;
  // Noted before any refusal, so withheld requests appear too, and unknown ones as -1.
  asked.push_back(n);
  *out = nullptr;
  if (n < 0 || n == withhold) return E_NOTIMPL;
  if (n == 1) {
    *out = receiver ? receiver : &g_receiver;
  } else if (n == 2 && board) {
    *out = board;
  } else {
    *out = &g_services[n];
  }
  return S_OK;
}

HRESULT FlowTestHost::GetServiceObject(REFCLSID cls, REFIID iid, void** out) {
  int n = -1;
  if (cls == CLSID_SubscriptionCollector && iid == IID_ISubscriptionCollector) n = 4;
  if (cls == CLSID_StockNavigator && iid == IID_IStockNavigator) n = 5;
  asked.push_back(n);
  *out = nullptr;
  if (n < 0 || n == withhold) return E_NOINTERFACE;
  if (n == 4 && collector) {
    *out = collector;
  } else if (n == 5) {
    *out = static_cast<IStockNavigator*>(&g_navigator);
  } else {
    *out = &g_services[n];
  }
  return S_OK;
}

// As the terminal's child frame: a tool whose window does not come is
// destroyed and no frame is given.
IFrameWindow* FlowTestHost::CreatePluginFrame(IPluginWindow* window, int) {
  if (!window) return nullptr;
  auto* frame = new TestHostFrame;
  if (!frame->CreateEx(0, nullptr, "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0)) {
    // Without a window PostNcDestroy never runs, so the frame is deleted by hand; further down
    // DestroyWindow does it, and a delete there would be a second one.
    delete frame;
    return nullptr;
  }
  if (!window->Create(frame, 0)) {
    window->Destroy();
    frame->DestroyWindow();
    return nullptr;
  }
  frame->view = window;
  // The handle is kept instead of the pointer, since the frame deletes itself on closing.
  frames.push_back(frame->m_hWnd);
  return frame;
}

void RecordingChart::Destroy() {
  // The counter belongs to the host, which must outlive its charts.
  if (destroyed) ++*destroyed;
  DestroyWindow();
  delete this;
}

IStockChart* FlowTestHost::CreateKLineWindow(const char* name, HWND parent) {
  if (!makeCharts) return nullptr;
  auto* chart = new RecordingChart;
  chart->name = name ? name : "";
  chart->destroyed = &chartsDestroyed;
  chart->loadAnswer = chartLoadAnswer;
  if (!chart->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 1, 1), CWnd::FromHandle(parent),
                     9999)) {
    // A chart that got no window is neither listed nor counted as destroyed.
    delete chart;
    return nullptr;
  }
  charts.push_back(chart);
  return chart;
}

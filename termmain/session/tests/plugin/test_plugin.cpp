// A plug-in for the host's tests, built in several variants (PLUGIN_NAME,
// PLUGIN_CODES, PLUGIN_REFUSES, PLUGIN_NO_EXPORT, PLUGIN_TOOLS). It writes
// every call the host makes into the file that QUILL_TEST_PLUGIN_LOG names,
// asks the host for its services as the terminal's plug-in does, and reads
// stocks through the host's data objects on request. With PLUGIN_TOOLS it
// also plays the decision tools: it answers the tool launcher, opens one
// tool window (资金决策, state tag 0xF6) in a plug-in frame, restores it from
// its saved state, and adds a tool bar of its own from a worker thread.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#ifdef PLUGIN_TOOLS
#include <atomic>
#include <iterator>
#include <thread>

#include "command_item.h"
#include "dc.h"
#include "frame_window.h"
#include "resources.h"
#include "string_value.h"
#include "text_codec.h"
#include "wnd.h"
#endif

#include "host_services.h"
#include "net_async_request.h"
#include "plugin_api.h"
#include "session_services.h"
#include "stock_objects.h"

namespace {

void Log(const std::string& line) {
  const char* path = std::getenv("QUILL_TEST_PLUGIN_LOG");
  if (!path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s %s\n", PLUGIN_NAME, line.c_str());
    std::fclose(f);
  }
}

#ifdef PLUGIN_CODES
const int kCodes[] = {PLUGIN_CODES};
#endif

#ifdef PLUGIN_TOOLS
// The module the plug-in's resources are registered under.
const int kModuleTag = 0;
HINSTANCE Module() { return reinterpret_cast<HINSTANCE>(const_cast<int*>(&kModuleTag)); }
constexpr UINT kToolBarId = 500;
constexpr UINT kToolBarButtons[] = {601, 0, 602};
constexpr int kDecisionTool = 5;
constexpr int kDecisionTag = 0xF6;

// The tool window of 资金决策: its state is "ZJ" and a 16-bit counter that
// each restore takes over, then zeros up to the state size the test set.
class ToolWindow final : public CWnd, public IPluginWindow, public ITaggedState {
 public:
  static ToolWindow* open;
  static int stateSize;
  int counter = 1;

  ~ToolWindow() override {
    if (open == this) open = nullptr;
  }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IPluginWindow) {
      *out = static_cast<IPluginWindow*>(this);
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
  ULONG AddRef() override { return 0; }
  ULONG Release() override { return 0; }
  BOOL Create(IFrameWindow* frame, int) override {
    if (!frame) return FALSE;
    if (!CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), CWnd::FromHandle(frame->GetHwnd()),
                      0)) {
      return FALSE;
    }
    // Narrow texts cross to the host in code page 936.
    IString* title = CreateStringValue(wp::ToCodePage("资金决策").c_str());
    frame->SetTitle(title);
    title->Release();
    return IsWindowVisible();
  }
  void Destroy() override { DestroyWindow(); }
  BOOL PreTranslateMessage(MSG*) override { return FALSE; }
  HWND GetHwnd() override { return m_hWnd; }
  void OnHostNotify(int, int) override {}
  int SaveState(BYTE* buffer, int size) override {
    if (!buffer || size < stateSize) return -1;
    std::memset(buffer, 0, size_t(stateSize));
    buffer[0] = 'Z';
    buffer[1] = 'J';
    buffer[2] = BYTE(counter & 0xFF);
    buffer[3] = BYTE(counter >> 8);
    return stateSize;
  }
  BOOL LoadState(const BYTE* state, int length, BOOL apply) override {
    if (!state || length != 4 || state[0] != 'Z' || state[1] != 'J') return FALSE;
    if (apply) {
      counter = state[2] | state[3] << 8;
      Invalidate();
    }
    return TRUE;
  }
  int GetStateTag() override { return 0x100 | kDecisionTag; }

 protected:
  void OnPaint() override {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(0, 0, 40));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 220, 0));
    const std::string text = "资金决策（测试插件） " + std::to_string(counter);
    dc.DrawText(text.c_str(), -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  void PostNcDestroy() override { delete this; }
};
ToolWindow* ToolWindow::open = nullptr;
int ToolWindow::stateSize = 4;
#endif

class TestPlugin final : public IPlugin,
                         public IDataSubscription,
                         public IToolStateRestorer
#ifdef PLUGIN_TOOLS
    ,
                         public IToolLauncher,
                         public ICommandHandler
#endif
{
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IPlugin || iid == IID_IUnknown) {
      *out = static_cast<IPlugin*>(this);
    } else if (iid == IID_IDataSubscription) {
      *out = static_cast<IDataSubscription*>(this);
    } else if (iid == IID_IToolStateRestorer) {
      *out = static_cast<IToolStateRestorer*>(this);
#ifdef PLUGIN_TOOLS
    } else if (iid == IID_IToolLauncher) {
      Log("query launcher");
      *out = static_cast<IToolLauncher*>(this);
    } else if (iid == IID_ICommandHandler) {
      *out = static_cast<ICommandHandler*>(this);
#endif
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    return S_OK;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override {
    Log("release");
    delete this;
    return 0;
  }
  const int* GetEventCodes() override {
#ifdef PLUGIN_CODES
    return kCodes;
#else
    return nullptr;
#endif
  }
  BOOL Initialize(IHostServices* host) override {
#ifdef PLUGIN_REFUSES
    Log("refuse");
    return 0;
#else
    host_ = host;
    void* net = nullptr;
    const BOOL hasNet = host->GetNetObject(202, &net);
    host->QueryService(SID_StkReceiver, IID_IStkReceiver, reinterpret_cast<void**>(&receiver_));
    void* board = nullptr;
    void* groups = nullptr;
    const bool wrongPair = host->QueryService(SID_StkReceiver, IID_IBoardData, &board) == E_NOTIMPL;
    host->QueryService(SID_BoardData, IID_IBoardData, &board);
    host->QueryService(SID_StockGroups, IID_IStockGroups, &groups);
    host->GetServiceObject(CLSID_SubscriptionCollector, IID_ISubscriptionCollector,
                           reinterpret_cast<void**>(&collector_));
    void* navigator = nullptr;
    host->GetServiceObject(CLSID_StockNavigator, IID_IStockNavigator, &navigator);
    Log("init net=" + std::to_string(hasNet && net) + " receiver=" + std::to_string(receiver_ != nullptr) +
        " board=" + std::to_string(board != nullptr) + " groups=" + std::to_string(groups != nullptr) +
        " collector=" + std::to_string(collector_ != nullptr) + " navigator=" + std::to_string(navigator != nullptr) +
        " wrongPair=" + std::to_string(wrongPair));
    if (navigator) static_cast<IUnknown*>(navigator)->Release();
    host->AddRef();
#ifdef PLUGIN_TOOLS
    RegisterResources();
#endif
    return 1;
#endif
  }
  void OnHostEvent(int code) override {
    char text[32];
    std::snprintf(text, sizeof text, "event %#x", unsigned(code));
    Log(text);
#ifdef PLUGIN_TOOLS
    // After sign-on the plug-in's bar joins the frame, added from a worker
    // as the decision tools add theirs.
    if (code == HOSTEVENT_SIGNED_ON) StartAddToolBar(0, false);
#endif
  }
  void Shutdown() override {
    // The host shuts the plug-ins down while the network libraries and its
    // service objects still live.
    void* net = nullptr;
    Log("shutdown net=" + std::to_string(host_ && host_->GetNetObject(202, &net)));
    if (collector_) collector_->Release();
    if (host_) host_->Release();
  }
  int GetName(IString*) override { return 0; }
  BOOL GetClassId(GUID* out) override {
    if (!out) return 0;
    *out = IID_IPlugin;
    return 1;
  }
  BOOL SubscribeData(ISubscriptionCollector* collector, int) override {
    IStockObject* s = receiver_ ? receiver_->GetStockByMarketCode("SHHQ600000") : nullptr;
    if (!s) return 0;
    collector->AddStock(0, s, 7, 0);
    s->Release();
    return 1;
  }
  BOOL RestoreTool(int tag, const BYTE* state, int length) override {
    Log("restore " + std::to_string(tag) + " " + std::to_string(length));
#ifdef PLUGIN_TOOLS
    if ((tag & 0xFF) == kDecisionTag) return RestoreDecisionTool(state, length);
#else
    (void)state;
#endif
    return tag == 0xF3;
  }

#ifdef PLUGIN_TOOLS
  // IToolLauncher.
  void OpenTool(int index) override {
    Log("open " + std::to_string(index));
    if (index != kDecisionTool || !host_) return;
    if (ToolWindow::open) {
      if (CWnd* frame = ToolWindow::open->GetParent()) frame->BringWindowToTop();
      return;
    }
    ToolWindow::open = new ToolWindow;
    host_->CreatePluginFrame(ToolWindow::open, 0);
    // A window that never came is not an open tool.
    if (ToolWindow::open && !ToolWindow::open->m_hWnd) delete ToolWindow::open;
  }
  void RefreshColors() override { Log("refresh colours"); }
  void GetPlateDutyData(void**) override {}

  // ICommandHandler: the bar's buttons.
  void Reserved3() override {}
  void UpdateCommandUI(ICommandItem*) override {}
  void ExecCommand(ICommandItem* item) override {
    Log("command " + std::to_string(item ? item->GetCommandId() : 0));
    if (item && item->GetCommandId() == int(kToolBarButtons[0])) OpenTool(kDecisionTool);
  }

  // The bar added from a worker thread, with this object as its handler
  // or with none.
  void StartAddToolBar(int side, bool withoutHandler) {
    barDone_ = false;
    bar_ = nullptr;
    IFrameWindow* frame = host_ ? host_->GetMainFrame() : nullptr;
    if (!frame) return;
    ICommandHandler* handler = withoutHandler ? nullptr : static_cast<ICommandHandler*>(this);
    std::thread([this, frame, handler, side] {
      bar_ = frame->AddToolBar(Module(), kToolBarId, handler, side);
      Log(std::string("tool bar ") + (bar_ ? "added" : "refused"));
      barDone_ = true;
    }).detach();
  }
  bool ToolBarDone(void** item) const {
    if (!barDone_) return false;
    if (item) *item = bar_;
    return true;
  }
#endif

  // What the plug-in sees of a stock through the host's data objects.
  std::string Describe(const char* marketCode) {
    IStockObject* s = receiver_ ? receiver_->GetStockByMarketCode(marketCode) : nullptr;
    if (!s) return "none";
    IKDataObject* k = s->GetKData(6);
    IReportObject* r = s->GetReport();
    std::string out = std::string(s->GetStockShortName()) + " bars=" + std::to_string(k->GetSize()) +
                      " reports=" + std::to_string(r->GetSize());
    int found = 0;
    s->GetLatestRecord(7, sizeof(report_t), &found);
    out += " latest=" + std::to_string(found);
    r->Release();
    k->Release();
    s->Release();
    return out;
  }

 private:
#ifdef PLUGIN_TOOLS
  static void RegisterResources() {
    ToolBarTemplate bar;
    bar.ids.assign(std::begin(kToolBarButtons), std::end(kToolBarButtons));
    wp::ui::RegisterToolBar(Module(), kToolBarId, bar);
    wp::ui::RegisterImage(Module(), kToolBarId, TEST_PLUGIN_BAR_IMAGE);
    wp::ui::RegisterStrings(Module(), {{601, "打开资金决策\n资金决策"}, {602, "刷新颜色\n刷新"}});
  }
  // Checked on the open tool or, while it is closed, on one made only for
  // the check; then the tool opens and takes the state over.
  BOOL RestoreDecisionTool(const BYTE* state, int length) {
    if (!state || length == 0) return FALSE;
    BOOL valid;
    if (ToolWindow::open) {
      valid = ToolWindow::open->LoadState(state, length, FALSE);
    } else {
      ToolWindow probe;
      valid = probe.LoadState(state, length, FALSE);
    }
    if (!valid) return FALSE;
    OpenTool(kDecisionTool);
    if (!ToolWindow::open) return FALSE;
    const BOOL taken = ToolWindow::open->LoadState(state, length, TRUE);
    Log("restored " + std::to_string(ToolWindow::open->counter));
    return taken;
  }

  std::atomic<bool> barDone_{false};
  ICommandItem* bar_ = nullptr;
#endif
  IHostServices* host_ = nullptr;
  IStkReceiver* receiver_ = nullptr;
  ISubscriptionCollector* collector_ = nullptr;
};

TestPlugin* g_plugin = nullptr;

}  // namespace

#ifndef PLUGIN_NO_EXPORT
extern "C" __attribute__((visibility("default"))) void* DllGetPluginObject(int kind, const GUID* iid) {
  if (kind != 1 || !iid) return nullptr;
  auto* p = new TestPlugin;
  void* out = nullptr;
  if (FAILED(p->QueryInterface(*iid, &out))) {
    delete p;
    return nullptr;
  }
  g_plugin = p;
  return out;
}
#endif

#ifdef PLUGIN_TOOLS
// The tests' reach into the plug-in: a tool bar added from a worker thread
// (its result read once the worker is done), the open tool's counter (-1
// while the tool is closed) and the size of the state it saves.
extern "C" __attribute__((visibility("default"))) void TestPluginStartToolBar(int side, int withoutHandler) {
  if (g_plugin) g_plugin->StartAddToolBar(side, withoutHandler != 0);
}
extern "C" __attribute__((visibility("default"))) int TestPluginToolBarDone(void** item) {
  return g_plugin && g_plugin->ToolBarDone(item) ? 1 : 0;
}
extern "C" __attribute__((visibility("default"))) int TestPluginToolCounter() {
  return ToolWindow::open ? ToolWindow::open->counter : -1;
}
extern "C" __attribute__((visibility("default"))) void TestPluginSetStateSize(int bytes) {
  ToolWindow::stateSize = bytes < 4 ? 4 : bytes;
}
#endif

extern "C" __attribute__((visibility("default"))) int TestPluginDescribe(const char* marketCode, char* out, int size) {
  if (!g_plugin || !out || size <= 0) return 0;
  std::snprintf(out, size_t(size), "%s", g_plugin->Describe(marketCode).c_str());
  return 1;
}

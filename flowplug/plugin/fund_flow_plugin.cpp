/*
 * Joins the tool windows to the host. Initialize collects the host's services into one
 * FlowServices record that other code reads through Flow(). Menu commands, open numbers and
 * saved-state tags are looked up in the tool table and lead to LaunchTool, which keeps at most one
 * open window a slot. Workers are counted in busy_ and their threads listed under workersLock_,
 * while copies of day bars are shared through kdata_ under kdataLock_. Shutdown lets the workers
 * end before it gives back services and copies, because a running worker may still use them.
 */
#include "fund_flow_plugin.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <pthread.h>

#include "frame_window.h"
#include "fund_behavior_dlg.h"
#include "gdi.h"
#include "host_services.h"
#include "messages.h"
#include "net_async_request.h"
#include "profile_ini.h"
#include "resources.h"
#include "session_services.h"
#include "stock_objects.h"
#include "string_value.h"
#include "sync.h"
#include "text_codec.h"
#include "win_thread.h"
#include "wnd.h"

namespace {

// The zero ends the list, as GetEventCodes hands out the pointer without a count.
const int kEventCodes[] = {CFundFlowPlugin::kSignedOnEvent, 0};
constexpr char kMonitorCaption[] = "操盘精灵监控";
constexpr int kMonitorCommand = 3;
constexpr int kNetObjectId = 202;
constexpr int kDayPeriod = 6;

// Copies UTF-8 text into a fixed UTF-16 field, cut to its length with the
// last unit a terminator.
template <size_t N>
void CopyWide(char16_t (&field)[N], const char* utf8) {
  const std::u16string text = wp::Utf16FromUtf8(utf8);
  // One unit is kept for the terminator: a field of 64 units takes at most 63 of the text, so
  // field[n] is at most field[63].
  const size_t n = std::min(text.size(), N - 1);
  std::copy_n(text.begin(), n, field);
  field[n] = 0;
}

}  // namespace

FlowServices& Flow() {
  static FlowServices services;
  return services;
}

void WithProgramResources(const std::function<void()>& fn) {
  // The module in force is remembered, not assumed, so that a call made inside another puts back
  // what the outer one had set.
  const HINSTANCE previous = wp::ui::ResourceModule();
  wp::ui::SetResourceModule(wp::ui::ProgramModule());
  fn();
  wp::ui::SetResourceModule(previous);
}

CFundFlowPlugin::CFundFlowPlugin() : uiThread_(GetCurrentThreadId()) {}

CFundFlowPlugin::~CFundFlowPlugin() {
  // The dialog's window, and the 资金流向 window inside it, go with it;
  // the tools in frames belong to their frames.
  if (behaviorDlg_ && behaviorDlg_->m_hWnd) behaviorDlg_->DestroyWindow();
  behaviorDlg_.reset();
  // The thread list must hold no joinable thread when the members are destroyed, since destroying
  // a joinable std::thread ends the process.
  JoinFinishedWorkers();
  // The services were this object's to hand out.
  if (Flow().plugin == this) Flow() = FlowServices();
}

HRESULT CFundFlowPlugin::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_NOINTERFACE;
  // Each interface is a base of its own with its own address inside the object, so the cast must
  // come before the pointer turns into void*. No reference is counted for the caller.
  if (iid == IID_IPlugin) {
    *out = static_cast<IPlugin*>(this);
  } else if (iid == IID_ICommandHandler) {
    *out = static_cast<ICommandHandler*>(this);
  } else if (iid == IID_IToolLauncher) {
    *out = static_cast<IToolLauncher*>(this);
  } else if (iid == IID_IToolStateRestorer) {
    *out = static_cast<IToolStateRestorer*>(this);
  } else if (iid == IID_IDataSubscription) {
    *out = static_cast<IDataSubscription*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  return S_OK;
}

ULONG CFundFlowPlugin::Release() {
  // AddRef counts nothing, so the first Release on whichever interface deletes the whole object.
  // The private destructor keeps other code from deleting it directly.
  delete this;
  return 0;
}

const int* CFundFlowPlugin::GetEventCodes() { return kEventCodes; }

// The first service that cannot be had ends the call with 0; the fields filled until then stay
// set, and the host is not yet referenced.
BOOL CFundFlowPlugin::Initialize(IHostServices* host) {
  if (!host) return 0;
  FlowServices& f = Flow();
  f.host = host;
  f.plugin = this;
  void* p = nullptr;
  if (!host->GetNetObject(kNetObjectId, &p) || !p) return 0;
  f.request = static_cast<INetAsyncRequest*>(p);
  // The field's own pointer type, such as IBoardData*, is taken from the argument, so one body
  // serves several services. The field is written only on success.
  auto query = [host](const GUID& service, REFIID iid, auto*& into) {
    void* q = nullptr;
    if (FAILED(host->QueryService(service, iid, &q)) || !q) return false;
    into = static_cast<std::remove_reference_t<decltype(into)>>(q);
    return true;
  };
  if (!query(SID_StkReceiver, IID_IStkReceiver, f.receiver)) return 0;
  if (!query(SID_BoardData, IID_IBoardData, f.board)) return 0;
  if (!query(SID_StockGroups, IID_IStockGroups, f.groups)) return 0;
  auto object = [host](REFCLSID cls, REFIID iid, auto*& into) {
    void* q = nullptr;
    if (FAILED(host->GetServiceObject(cls, iid, &q)) || !q) return false;
    into = static_cast<std::remove_reference_t<decltype(into)>>(q);
    return true;
  };
  if (!object(CLSID_SubscriptionCollector, IID_ISubscriptionCollector, f.collector)) return 0;
  if (!object(CLSID_StockNavigator, IID_IStockNavigator, f.navigator)) return 0;
  host->AddRef();
  // Tells Shutdown that there is a host reference to give back, which is not so after a failed
  // Initialize.
  hostKept_ = true;
  const struct {
    int height, weight;
  } fonts[3] = {{14, 500}, {16, 800}, {12, 400}};
  // The order is fixed by the accessors: TextFont, BoldFont and SmallFont return entries 0, 1 and
  // 2.
  for (int i = 0; i < 3; ++i) {
    fonts_[i] = std::make_unique<CFont>();
    fonts_[i]->CreateFont(fonts[i].height, 0, 0, 0, fonts[i].weight, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
  }
  return 1;
}

void CFundFlowPlugin::OnHostEvent(int code) {
  if (code != kSignedOnEvent || !Flow().host) return;
  auto* root = static_cast<ICommandItem*>(Flow().host->GetUIService(kRootItem));
  if (!root) return;
  CommandItemInfo info;
  // The mask claims all fields, so those not set below must be zero and not whatever the stack
  // held.
  std::memset(&info, 0, sizeof info);
  info.mask = COMMANDINFO_MASK_ALL;
  CopyWide(info.caption, kMonitorCaption);
  CopyWide(info.tooltip, kMonitorCaption);
  info.code = -1;
  info.type = 4;
  info.flags = 200;
  // ExecCommand finds the tool by the item's command id alone, so this number has to agree with
  // the tool table.
  info.commandId = kMonitorCommand;
  root->AddChild(info, static_cast<ICommandHandler*>(this));
  root->Release();
}

void CFundFlowPlugin::Shutdown() {
  // Workers may be blocked sending to a tool window of this thread: their
  // messages are served while the wait lasts, and the wait sleeps until a
  // worker's end wakes it.
  wp::RunModalLoop([this] { return AnyWorkerBusy(); }, [](LONG) { return false; });
  // Once its flag is down a worker started by StartWorker has only the wake call left, so these
  // joins are short.
  JoinFinishedWorkers();
  std::vector<CWinThread*> threads;
  {
    // The list is copied so that the lock is free during the waits; a tool calling
    // ForgetToolThread meanwhile would otherwise block on it.
    std::lock_guard<std::mutex> lock(workersLock_);
    threads = toolThreads_;
  }
  for (CWinThread* t : threads)
    if (t->m_hThread) WaitForSingleObject(t->m_hThread, INFINITE);
  FlowServices& f = Flow();
  if (f.collector) f.collector->Release();
  if (f.navigator) f.navigator->Release();
  // Cleared so that a second Shutdown does not release them again.
  f.collector = nullptr;
  f.navigator = nullptr;
  if (f.host && hostKept_) f.host->Release();
  hostKept_ = false;
  // This comes after the waits because it frees the bars that workers read.
  ClearKDataCache();
}

int CFundFlowPlugin::GetName(IString* out) {
  if (out) out->SetString(kName);
  // sizeof counts the terminator: the name has 14 characters in an array of 15, so 14 is returned,
  // also when out is null.
  return int(sizeof kName - 1);
}

BOOL CFundFlowPlugin::GetClassId(GUID* out) {
  if (!out) return 0;
  *out = CLSID_FundFlowPlugin;
  return 1;
}

void CFundFlowPlugin::ExecCommand(ICommandItem* item) {
  if (!item) return;
  const FlowToolEntry* tool = FlowToolByCommand(item->GetCommandId());
  if (!tool) return;
  WithProgramResources([this, tool] { LaunchTool(tool->slot); });
}

void CFundFlowPlugin::OpenTool(int index) {
  const FlowToolEntry* tool = FlowToolByIndex(index);
  if (!tool) return;
  WithProgramResources([this, tool] { LaunchTool(tool->slot); });
}

void CFundFlowPlugin::LaunchTool(int slot) {
  // This tool lives in the dialog and not in a frame, so its entry in tools_ is never filled here.
  if (slot == kSlotFundFlow) {
    ShowFundBehaviorDlg();
    return;
  }
  if (IPluginWindow* open = tools_[slot]) {
    if (HWND frame = ::GetParent(open->GetHwnd())) CWnd::FromHandle(frame)->BringWindowToTop();
    return;
  }
  const FlowToolMaker maker = FlowToolMakerOf(slot);
  IHostServices* host = Flow().host;
  if (!maker.make || !host) return;
  IPluginWindow* window = maker.make();
  if (!window) return;
  // The slot is filled before the frame is made, so that Tool() already finds the window during
  // its creation and a ToolGone call from it can clear the slot again.
  tools_[slot] = window;
  IFrameWindow* frame = host->CreatePluginFrame(window, 0);
  if (frame) {
    frame->Release();
    return;
  }
  // A tool whose window never came is deleted here, so that the next
  // launch makes a new one; one whose window came and went is gone already.
  if (tools_[slot] == window) {
    // Cleared before Release, so the slot never names a deleted object and a ToolGone call from
    // the destructor finds nothing to clear.
    tools_[slot] = nullptr;
    window->Release();
  }
}

void CFundFlowPlugin::ShowFundBehaviorDlg() {
  if (!behaviorDlg_) {
    auto dlg = std::make_unique<CFundBehaviorDlg>();
    // The dialog is kept only once its window exists; after a failure it is dropped and the next
    // call tries again. While OnInitDialog runs, behaviorDlg_ is therefore still null.
    if (!dlg->CreateFromModule(nullptr)) return;
    behaviorDlg_ = std::move(dlg);
  }
  behaviorDlg_->ShowWindow(SW_SHOW);
}

IPluginWindow* CFundFlowPlugin::Tool(int slot) const {
  if (slot < 0 || slot >= kFlowToolCount) return nullptr;
  return tools_[slot];
}

void CFundFlowPlugin::ToolGone(int slot, IPluginWindow* window) {
  if (slot >= 0 && slot < kFlowToolCount && tools_[slot] == window) tools_[slot] = nullptr;
}

void CFundFlowPlugin::RefreshColors() {
  // 信息决策 keeps its colours.
  for (int slot : {kSlotZJLS, kSlotDragonPool, kSlotJLPool, kSlotFVFull, kSlotFundFlow, kSlotPlateDuty, kSlotZJPool,
                   kSlotQBPool}) {
    // The condition covers both the slot and the dialog. Without a dialog the 资金流向 slot reads its
    // tools_ entry, which is null, and is passed over.
    IPluginWindow* tool = slot == kSlotFundFlow && behaviorDlg_ ? behaviorDlg_->View() : tools_[slot];
    const FlowToolMaker maker = FlowToolMakerOf(slot);
    if (tool && maker.refreshColors) maker.refreshColors(tool);
  }
}

void CFundFlowPlugin::GetPlateDutyData(void** out) {
  IPluginWindow* tool = tools_[kSlotPlateDuty];
  const FlowToolMaker maker = FlowToolMakerOf(kSlotPlateDuty);
  // out is left untouched when the tool is closed or offers no data block, so the caller has to
  // give it a starting value.
  if (out && tool && maker.dataBlock) maker.dataBlock(tool, out);
}

namespace {

// The tool's saved-state face, or null.
IPersistState* StateOf(IPluginWindow* window) {
  void* p = nullptr;
  if (!window || window->QueryInterface(IID_IPersistState, &p) != S_OK) return nullptr;
  return static_cast<IPersistState*>(p);
}

}  // namespace

// Works in two passes: LoadState with apply 0 only asks whether the state is good, and after the
// launch the same bytes go in with apply 1. A refused state thus returns 0 without opening a tool
// or bringing one forward.
BOOL CFundFlowPlugin::RestoreTool(int tag, const BYTE* state, int length) {
  IHostServices* host = Flow().host;
  if (!state || length == 0 || !host) return 0;
  const HWND main = host->GetMainWindow();
  const FlowToolEntry* tool = FlowToolByTag(tag);
  if (!tool) return 0;
  const int slot = tool->slot;

  // The state is tried on the open tool, or on one made hidden only for
  // the test, before anything opens.
  BOOL valid = 0;
  IPluginWindow* open = slot == kSlotFundFlow && behaviorDlg_ ? behaviorDlg_->View() : tools_[slot];
  if (open) {
    if (IPersistState* s = StateOf(open)) valid = s->LoadState(state, length, 0);
  } else {
    const FlowToolMaker maker = FlowToolMakerOf(slot);
    IPluginWindow* probe = maker.makeHidden ? maker.makeHidden(CWnd::FromHandle(main)) : nullptr;
    if (!probe) return 0;
    if (IPersistState* s = StateOf(probe)) valid = s->LoadState(state, length, 0);
    // The probe was never put in tools_, so its end leaves the slot as it was.
    probe->Release();
  }
  if (!valid) return 0;

  WithProgramResources([this, slot] { LaunchTool(slot); });
  if (slot == kSlotFundFlow) return behaviorDlg_ ? behaviorDlg_->LoadState(state, length, 1) : 0;
  // The slot is read again because the launch may have failed; StateOf then gets null and the
  // answer is 0.
  IPersistState* s = StateOf(tools_[slot]);
  return s ? s->LoadState(state, length, 1) : 0;
}

BOOL CFundFlowPlugin::SubscribeData(ISubscriptionCollector* collector, int param) {
  // Closing the dialog only hides it, so visibility is tested too: a hidden dialog subscribes to
  // nothing.
  if (!behaviorDlg_ || !behaviorDlg_->m_hWnd || !behaviorDlg_->IsWindowVisible()) return 0;
  return behaviorDlg_->SubscribeData(collector, param);
}

IKDataObject* CFundFlowPlugin::GetDayKData(IStockObject* stock) {
  if (!stock) return nullptr;
  // Held over lookup and copying together, so that two workers asking for the same stock do not
  // both make a copy.
  std::lock_guard<std::mutex> lock(kdataLock_);
  // The workers read the bars while the stock's own series may be filled
  // again: they get a copy made under the stock's lock, kept while the
  // stock's bars stay as they were.
  CStockLockGuard hold(stock);
  DayKCopy fresh;
  if (hold.Lock()) {
    fresh.stamp = hold.Lock()->DayStamp();
    fresh.stamped = true;
  }
  auto it = kdata_.find(stock);
  // A cached copy serves when its stamp equals the stock's present one, or when the stock gives no
  // stamp to compare. A copy cached without a stamp is replaced as soon as the stock can give one.
  if (it != kdata_.end() && (!fresh.stamped || (it->second.stamped && it->second.stamp == fresh.stamp)))
    return it->second.k;
  stock->PrepareData2();
  // A null result is stored as well, so a stock without data is not copied again until its stamp
  // changes.
  fresh.k = hold.Lock() ? hold.Lock()->CopyKData(kDayPeriod) : stock->GetKData(kDayPeriod);
  if (it == kdata_.end()) {
    kdata_.emplace(stock, fresh);
  } else {
    // A worker may still read the old copy.
    if (it->second.k) replacedKData_.push_back(it->second.k);
    it->second = fresh;
  }
  return fresh.k;
}

void CFundFlowPlugin::ClearKDataCache() {
  // Callers must be sure that no worker still reads a copy, since the current ones are released
  // along with the replaced ones.
  std::lock_guard<std::mutex> lock(kdataLock_);
  for (auto& [stock, copy] : kdata_)
    if (copy.k) copy.k->Release();
  kdata_.clear();
  for (IKDataObject* k : replacedKData_) k->Release();
  replacedKData_.clear();
}

void CFundFlowPlugin::ReleaseReplacedKData() {
  std::vector<IKDataObject*> gone;
  {
    std::lock_guard<std::mutex> lock(kdataLock_);
    // The swap keeps the lock short; the releases run after it is dropped.
    gone.swap(replacedKData_);
  }
  for (IKDataObject* k : gone) k->Release();
}

bool CFundFlowPlugin::StartWorker(int worker, std::function<void()> body) {
  if (worker < 0 || worker >= kFlowWorkerCount) return false;
  // Only with every count at zero can no worker hold a replaced copy, so the old ones go before
  // this worker is counted.
  if (!AnyWorkerBusy()) ReleaseReplacedKData();
  // Raised before the thread exists, so that WorkerBusy is true by the time StartWorker returns.
  // It is a count and not a flag: with two overlapping runs it goes 2, 1, 0, and the worker stays
  // busy until the last ends.
  busy_[worker].fetch_add(1);
  // The thread gets its own copy of the id, so that after lowering its count it no longer needs
  // the plug-in object.
  const DWORD ui = uiThread_;
  try {
    std::lock_guard<std::mutex> lock(workersLock_);
    workers_.emplace_back([this, worker, ui, body = std::move(body)] {
      // Named, so that a worker is told apart in a debugger or in /proc.
      pthread_setname_np(pthread_self(), kWorkerThreadName);
      body();
      // Lowered before the wake, so that the waiting loop finds the new count when it looks again.
      busy_[worker].fetch_sub(1);
      wp::WakeThread(ui);
    });
  } catch (const std::system_error&) {
    busy_[worker].fetch_sub(1);
    return false;
  }
  return true;
}

bool CFundFlowPlugin::WorkerBusy(int worker) const {
  return worker >= 0 && worker < kFlowWorkerCount && busy_[worker].load() != 0;
}

// Calls must come in pairs: a true without its false keeps the count above zero, and Shutdown goes
// on waiting.
void CFundFlowPlugin::SetWorkerBusy(int worker, bool busy) {
  if (worker < 0 || worker >= kFlowWorkerCount) return;
  if (busy) {
    if (!AnyWorkerBusy()) ReleaseReplacedKData();
    busy_[worker].fetch_add(1);
  } else {
    busy_[worker].fetch_sub(1);
    wp::WakeThread(uiThread_);
  }
}

void CFundFlowPlugin::AdoptToolThread(CWinThread* thread) {
  if (!thread) return;
  std::lock_guard<std::mutex> lock(workersLock_);
  toolThreads_.push_back(thread);
}

void CFundFlowPlugin::ForgetToolThread(CWinThread* thread) {
  std::lock_guard<std::mutex> lock(workersLock_);
  // A tool has to call this before it deletes the thread object, because Shutdown reads the handle
  // of each listed thread.
  toolThreads_.erase(std::remove(toolThreads_.begin(), toolThreads_.end(), thread), toolThreads_.end());
}

bool CFundFlowPlugin::AnyWorkerBusy() const {
  for (const auto& b : busy_)
    if (b.load() != 0) return true;
  return false;
}

void CFundFlowPlugin::JoinFinishedWorkers() {
  std::vector<std::thread> done;
  {
    std::lock_guard<std::mutex> lock(workersLock_);
    // Taking the whole list frees the lock during the joins and leaves an empty one, so Shutdown
    // and the destructor can both call this.
    done.swap(workers_);
  }
  for (std::thread& t : done)
    if (t.joinable()) t.join();
}

std::string FlowPluginFolder() {
  IHostServices* host = Flow().host;
  if (!host) return {};
  IString* folder = CreateStringValue(nullptr);
  host->GetPluginDirectory(folder);
  const char* text = folder->GetString();
  std::string path = wp::FromCodePage(text ? text : "");
  folder->Release();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // Trailing slashes are gone but a lone one stays: "/a/b//" has become "/a/b", while "/" is still
  // "/".
  return path;
}

std::string CFundFlowPlugin::GetPoolsIniPath() const {
  const std::string folder = FlowPluginFolder();
  return folder.empty() ? std::string() : folder + "/Pools.ini";
}

int ReadPoolsInt(const char* section, const char* key, int defaultValue) {
  CFundFlowPlugin* plugin = Flow().plugin;
  const std::string path = plugin ? plugin->GetPoolsIniPath() : std::string();
  if (path.empty()) return defaultValue;
  // The profile call returns an unsigned value; the cast brings negatives back, so a default of -1
  // passes through 4294967295 and comes out as -1.
  return int(GetPrivateProfileInt(section, key, defaultValue, path.c_str()));
}

float ReadPoolsNumber(const char* section, const char* key, const char* defaultText) {
  CFundFlowPlugin* plugin = Flow().plugin;
  const std::string path = plugin ? plugin->GetPoolsIniPath() : std::string();
  // Holds 31 characters and a terminator; a longer setting is cut before it is parsed.
  char buffer[32] = {};
  if (path.empty()) {
    // The default takes the same way through the parser as a text from the file, so both follow
    // the same number rules.
    std::snprintf(buffer, sizeof buffer, "%s", defaultText);
  } else {
    GetPrivateProfileString(section, key, defaultText, buffer, sizeof buffer, path.c_str());
  }
  // from_chars reads the C locale's form whatever the process's locale.
  const char* begin = buffer;
  while (*begin == ' ' || *begin == '\t') ++begin;
  float value = 0;
  // Parsing stops at the first character that does not fit: "1.5%" gives 1.5. "abc" gives 0, and
  // so does "+2", because from_chars takes no leading plus sign.
  const auto [end, ec] = std::from_chars(begin, buffer + std::strlen(buffer), value);
  (void)end;
  return ec == std::errc() ? value : 0.0f;
}

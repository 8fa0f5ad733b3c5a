/*
 * Runs a tool window with one background worker, and holds the layout, splitter and painting code
 * its tools share. The window's thread starts the worker; the worker calls the derived RunWorker
 * and reports back through registered window messages, which WindowProc turns into virtual calls.
 * Scans walk a list of stock codes, on the worker alone or with helper threads, and poll cancel_
 * between stocks. Closing sets closing_ and cancel_, serves messages until workerEnded_ is set,
 * and then joins the thread. CFlowToolPaint brackets one paint pass, from set-up in its
 * constructor to the flush in its destructor.
 */
#include "flow_tool_wnd.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <pthread.h>
#include <thread>

#include "back_buffer_dc.h"
#include "dc.h"
#include "fund_flow_plugin.h"
#include "host_services.h"
#include "messages.h"
#include "net_async_request.h"
#include "profile.h"
#include "session_services.h"
#include "stk_receiver.h"
#include "string_value.h"
#include "sync.h"
#include "text_codec.h"
#include "win_thread.h"

namespace {

const int kReceiverKeys[1] = {0};

}  // namespace

// The string is a message's identity: the ids are assigned at run time, and a changed spelling
// yields a different message. The static is initialised once, also when the worker and the
// window's thread ask together.
const FlowToolMessages& FlowMessages() {
  static const FlowToolMessages messages{
      RegisterWindowMessage("ChangeCtrlState"),
      RegisterWindowMessage("PorcessShowHide"),
      RegisterWindowMessage("PorcessPos"),
      RegisterWindowMessage("CalcDone"),
      RegisterWindowMessage("_QUILL_WM_APP_STKRECEIVER_DATA"),
      RegisterWindowMessage("STKUI_NOTIFY_THEME_CHANGED"),
  };
  return messages;
}

// The reference is given back before returning, so the caller gets a borrowed pointer: it must not
// Release it, and must AddRef to keep it.
IStockObject* FlowStockByMarketCode(const char* marketCode) {
  IStkReceiver* receiver = Flow().receiver;
  if (!receiver || !marketCode || !*marketCode) return nullptr;
  IStockObject* stock = receiver->GetStockByMarketCode(marketCode);
  if (stock) stock->Release();
  return stock;
}

IStockObject* FlowStockById(uint32_t stkId) {
  IStkReceiver* receiver = Flow().receiver;
  if (!receiver) return nullptr;
  IStockObject* stock = receiver->GetStockById(stkId);
  if (stock) stock->Release();
  return stock;
}

uint32_t FlowTradeDate() {
  IStkReceiver* receiver = Flow().receiver;
  return receiver ? receiver->GetTradeDate() : 0;
}

// A date after the trade date counts as today as well. Without a receiver FlowTradeDate gives 0,
// and then every date passes.
bool FlowIsTodayMode(uint32_t calcDate) { return calcDate >= FlowTradeDate(); }

CFont* FlowToolFont() {
  CFundFlowPlugin* plugin = Flow().plugin;
  return plugin ? plugin->TextFont() : nullptr;
}

CFlowToolWnd::CFlowToolWnd(const FlowToolSpec& spec) : spec_(spec), uiThread_(GetCurrentThreadId()) {}

CFlowToolWnd::~CFlowToolWnd() {
  StopWorker(true);
  if (CFundFlowPlugin* plugin = Flow().plugin) plugin->ToolGone(spec_.slot, static_cast<IPluginWindow*>(this));
}

// No reference is added here, and Release does not count: it ends the object. A pointer obtained
// this way is therefore borrowed and must not be released as if it were an extra reference.
HRESULT CFlowToolWnd::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_NOINTERFACE;
  if (iid == IID_IPluginWindow) {
    *out = static_cast<IPluginWindow*>(this);
  } else if (iid == IID_IDataSubscription) {
    *out = static_cast<IDataSubscription*>(this);
  } else if (iid == IID_IPersistState) {
    *out = static_cast<IPersistState*>(static_cast<ITaggedState*>(this));
  } else if (iid == IID_ITaggedState) {
    *out = static_cast<ITaggedState*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  return S_OK;
}

// There is no count behind this: one call ends the tool, and the pointer is dead afterwards.
ULONG CFlowToolWnd::Release() {
  // With a window the object goes in its PostNcDestroy.
  if (m_hWnd) {
    DestroyWindow();
  } else {
    delete this;
  }
  return 0;
}

BOOL CFlowToolWnd::Create(IFrameWindow* frame, int) {
  if (!frame) return 0;
  frame_ = frame;
  hidden_ = false;
  // Spans the whole CreateEx call, so a failure that already tears the window down does not let
  // PostNcDestroy delete the object under the caller.
  creating_ = true;
  const BOOL made = CreateEx(0, nullptr, spec_.windowName, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_MAXIMIZE,
                             CRect(0, 0, 1, 1), CWnd::FromHandle(frame->GetHwnd()), spec_.controlId);
  creating_ = false;
  if (!made || !m_hWnd) return 0;
  IString* title = CreateStringValue(wp::ToCodePage(spec_.frameTitle).c_str());
  frame->SetTitle(title);
  title->Release();
  if (spec_.headerTip && tip_.Create(this)) {
    tip_.Activate(TRUE);
    // The tip starts with empty text; RelayHeaderTip fills it in once the mouse is over the title.
    tip_.AddTool(this, "");
    tip_.SetMaxTipWidth(300);
  }
  // The result is visibility, not creation: a 0 here can come with a live window, unlike the 0
  // returned above.
  return IsWindowVisible();
}

// Sets no frame and no title, and returns whether the window exists, since visibility would say
// nothing here.
BOOL CFlowToolWnd::CreateHidden(CWnd* parent) {
  hidden_ = true;
  creating_ = true;
  const BOOL made = CreateEx(0, nullptr, spec_.windowName, WS_CHILD | WS_CLIPCHILDREN, CRect(0, 0, 1, 1), parent,
                             spec_.controlId);
  creating_ = false;
  return made && m_hWnd;
}

BOOL CFlowToolWnd::CreateChild(CWnd* parent, UINT id) {
  if (!parent || !parent->m_hWnd) return 0;
  hidden_ = false;
  creating_ = true;
  const BOOL made = CreateEx(0, nullptr, spec_.windowName, WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 1, 1),
                             parent, id);
  creating_ = false;
  return made && m_hWnd;
}

void CFlowToolWnd::Destroy() {
  if (m_hWnd) DestroyWindow();
}

BOOL CFlowToolWnd::SubscribeData(ISubscriptionCollector*, int) { return 0; }

void CFlowToolWnd::RefreshColors() {
  if (m_hWnd) Invalidate(TRUE);
}

int CFlowToolWnd::OnCreate(LPCREATESTRUCT cs) { return CWnd::OnCreate(cs); }

void CFlowToolWnd::OnDestroy() {
  if (receiverRegistered_) {
    // Must come before the base class handler, while m_hWnd still names the window that was
    // registered.
    if (INetAsyncRequest* request = Flow().request) request->UnregisterReceiver(m_hWnd, kReceiverKeys, 1);
    receiverRegistered_ = false;
  }
  CWnd::OnDestroy();
}

void CFlowToolWnd::PostNcDestroy() {
  // A window that fails while it is made inside Create leaves the object
  // to the caller, which still holds it.
  if (!creating_) delete this;
}

// Needs an existing window, and repeated calls do nothing. The flag pairs the registration with
// the one removal in OnDestroy.
void CFlowToolWnd::RegisterReceiver() {
  INetAsyncRequest* request = Flow().request;
  if (!request || !m_hWnd || receiverRegistered_) return;
  request->RegisterReceiver(m_hWnd, kReceiverKeys, 1);
  receiverRegistered_ = true;
}

LRESULT CFlowToolWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const FlowToolMessages& m = FlowMessages();
  // The worker ends before anything its notices use goes.
  if (message == WM_DESTROY) StopWorker(true);
  if (message == m.changeCtrlState) {
    // A notice still queued or sent while the tool closes is swallowed, so derived code does not
    // touch controls that are on their way out.
    if (!closing_.load()) OnCtrlState(lParam == 1);
    return 0;
  }
  if (message == m.progressShowHide) {
    OnProgressShowHide(int(wParam), int(lParam));
    return 0;
  }
  if (message == m.progressPos) {
    OnProgressPos(int(lParam));
    return 0;
  }
  if (message == m.calcDone) return closing_.load() ? 0 : OnCalcDone(wParam, lParam);
  if (message == m.receiverData) {
    // A packet is passed on whatever its kind. Without a packet only DATAKIND_RESET means
    // something, a new day; other empty notices are dropped.
    if (lParam) OnReceiverData(UINT(wParam), reinterpret_cast<RcvDataPacket*>(lParam));
    else if (wParam == DATAKIND_RESET) OnDayChange();
    return 0;
  }
  if (message == m.themeChanged) {
    OnThemeChanged();
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// ---- the worker ----

bool CFlowToolWnd::StartWorker() {
  // running_ falls a little before the thread is finished. A start in that gap passes this test
  // and then waits in StopWorker for the old thread to end.
  if (running_.load()) return false;
  // A worker that ended is joined before the next starts.
  StopWorker(false);
  // StopWorker may just have set cancel_, so the flags are reset after it and before the new
  // thread exists; otherwise the new run would see itself cancelled.
  cancel_ = 0;
  closing_ = 0;
  running_ = 1;
  workerEnded_ = 0;
  CFundFlowPlugin* plugin = Flow().plugin;
  auto* thread = new CWinThread(&CFlowToolWnd::WorkerProc, this);
  // The thread object has to outlive its run, because DropThread waits on its handle and deletes
  // it.
  thread->m_bAutoDelete = FALSE;
  // Created suspended so that thread_, the busy flag and the adoption are in place before
  // WorkerMain runs. A very short run could otherwise clear the busy flag before it was set,
  // leaving it set for good.
  if (!thread->CreateThread(CREATE_SUSPENDED)) {
    delete thread;
    running_ = 0;
    return false;
  }
  thread_ = thread;
  if (plugin) {
    plugin->SetWorkerBusy(spec_.worker, true);
    plugin->AdoptToolThread(thread);
  }
  thread->ResumeThread();
  return true;
}

UINT CFlowToolWnd::WorkerProc(void* param) {
  static_cast<CFlowToolWnd*>(param)->WorkerMain();
  return 0;
}

void CFlowToolWnd::WorkerMain() {
  pthread_setname_np(pthread_self(), CFundFlowPlugin::kWorkerThreadName);
  CFundFlowPlugin* plugin = Flow().plugin;
  NotifyCtrlState(0);
  RunWorker();
  // Cleared before the controls are enabled again, so a click on a freshly enabled button is not
  // refused by StartWorker.
  running_ = 0;
  // The closing flag is read after the running flag is cleared: a closing
  // tool joins whatever the running flag says.
  if (!closing_.load()) NotifyCtrlState(1);
  workerEnded_ = 1;
  // The busy flag is the last write; it wakes the window's thread.
  if (plugin) {
    plugin->SetWorkerBusy(spec_.worker, false);
  } else {
    wp::WakeThread(uiThread_);
  }
}

// Cancelling is cooperative: this sets the flag and waits, so RunWorker has to poll cancel_ or the
// wait lasts as long as its work. With closing true the worker's later control and result notices
// are dropped too.
void CFlowToolWnd::StopWorker(bool closing) {
  if (!thread_) return;
  if (closing) closing_ = 1;
  cancel_ = 1;
  // A worker may be inside a SendMessage to this window: its message is
  // served while the wait lasts.
  while (!workerEnded_.load()) {
    // Only the window's own thread can serve the worker's SendMessage, so it pumps while it waits;
    // another thread just sleeps.
    if (GetCurrentThreadId() == uiThread_) {
      if (!wp::RunModalLoop([this] { return workerEnded_.load() == 0; }, [](LONG) { return false; })) {
        // A quit is pending: keep serving without taking it.
        wp::PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  DropThread();
}

void CFlowToolWnd::DropThread() {
  if (!thread_) return;
  // workerEnded_ is set before the thread's last steps, so the handle is still waited on. Deleting
  // earlier would pull the object from under a thread that is returning.
  if (thread_->m_hThread) WaitForSingleObject(thread_->m_hThread, INFINITE);
  if (CFundFlowPlugin* plugin = Flow().plugin) plugin->ForgetToolThread(thread_);
  delete thread_;
  thread_ = nullptr;
}

void CFlowToolWnd::NotifyCtrlState(int enabled) {
  IHostServices* host = Flow().host;
  const HWND window = m_hWnd;
  // Sent, the notice is handled before the worker goes on, so the controls are off before
  // RunWorker begins. Posted, it does not hold the worker up, and that order is not assured.
  if (host && host->IsChatLinked()) {
    ::PostMessage(window, FlowMessages().changeCtrlState, 0, enabled);
  } else {
    ::SendMessage(window, FlowMessages().changeCtrlState, 0, enabled);
  }
}

void CFlowToolWnd::PostProgressShowHide(int show, int upper) {
  ::PostMessage(m_hWnd, FlowMessages().progressShowHide, WPARAM(show), upper);
}

void CFlowToolWnd::PostProgressPos(int position) {
  ::PostMessage(m_hWnd, FlowMessages().progressPos, 0, position);
}

LRESULT CFlowToolWnd::SendCalcDone(WPARAM wParam, LPARAM lParam) {
  // Blocks the worker until OnCalcDone returns, so the parameters may point at data the worker
  // owns. A closing window answers 0 without looking at them.
  return ::SendMessage(m_hWnd, FlowMessages().calcDone, wParam, lParam);
}

void CFlowToolWnd::PostProgressHideRetrying() {
  // A post can fail, for instance on a full queue, and a lost hide would leave the progress bar
  // standing. The post is tried at least once even when the run is cancelled.
  while (!::PostMessage(m_hWnd, FlowMessages().progressShowHide, 0, 0)) {
    if (cancel_.load()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// True only for a complete scan; a cancelled one and a missing list both give false. The progress
// bar is left showing, so hiding it is up to the caller.
bool CFlowToolWnd::ScanCodeList(const std::function<void(IStockObject*)>& analyse) {
  return ScanCodes([&](IStockObject* stock, int) { analyse(stock); }, 0) == 1;
}

void CFlowToolWnd::RunCodeListScan(const std::function<void(IStockObject*)>& analyse,
                                   const std::function<void()>& onComplete) {
  const int scanned = ScanCodes([&](IStockObject* stock, int) { analyse(stock); }, 0);
  // A negative result comes before the progress bar was shown, so there is nothing to hide. A
  // cancelled scan (0) skips onComplete but still hides the bar.
  if (scanned < 0) return;
  if (scanned == 1 && onComplete) onComplete();
  PostProgressHideRetrying();
}

// analyse runs on several threads at once and in no fixed order, so shared results need a lock or
// a slot of their own. The int is the code's position in the list and is unique to each call.
// onComplete runs on the worker after the helpers are joined.
void CFlowToolWnd::RunSpreadCodeListScan(const std::function<void(IStockObject*, int)>& analyse,
                                         const std::function<void()>& onComplete) {
  // A stock's analysis mostly computes; the database's reads take turns.
  const int cores = int(std::thread::hardware_concurrency());
  // One core is left for the worker itself: 4 cores ask for 3 helpers, subject to the cap. An
  // unknown core count is reported as 0, which gives -1, is clamped to 0 and scans on the worker
  // alone.
  const int scanned = ScanCodes(analyse, std::clamp(cores - 1, 0, kScanHelpers));
  if (scanned < 0) return;
  if (scanned == 1 && onComplete) onComplete();
  PostProgressHideRetrying();
}

// Returns -1 when there is nothing to scan, 0 when cancelled and 1 when complete. The code buffer
// belongs to the board and goes back through FreeBuffer2, even when it holds no codes.
int CFlowToolWnd::ScanCodes(const std::function<void(IStockObject*, int)>& analyse, int helpers) {
  IBoardData* board = Flow().board;
  if (!board) return -1;
  char* codes = nullptr;
  const int count = board->GetCodesOfTypes(&codes);
  if (!codes) return -1;
  if (count <= 0) {
    board->FreeBuffer2(reinterpret_cast<void**>(&codes));
    return -1;
  }
  PostProgressShowHide(SW_SHOW, count);
  auto analyseAt = [&](int i) {
    // A code may fill its slot without a terminator; the extra zeroed byte ends the string. A code
    // with no stock is skipped but still counts as progress.
    char code[kCodeSlot + 1] = {};
    std::memcpy(code, codes + size_t(i) * kCodeSlot, kCodeSlot);
    if (IStockObject* stock = FlowStockByMarketCode(code)) analyse(stock, i);
  };
  if (helpers <= 0) {
    for (int i = 0; i < count && !cancel_.load(); ++i) {
      PostProgressPos(i + 1);
      analyseAt(i);
    }
  } else {
    // Each thread takes the next code not taken; the worker posts how many
    // are done after each of its own.
    std::atomic<int> next{0}, done{0};
    // An exception leaving a std::thread would end the program, so the first one is kept and
    // thrown again on the worker after the joins.
    std::exception_ptr failed;
    std::mutex failedLock;
    auto share = [&](bool posts) {
      try {
        // fetch_add hands each index to one thread. With 3 codes and 2 threads, 0, 1 and 2 are
        // analysed, and the threads then draw 3 and 4 and stop.
        for (int i; !cancel_.load() && (i = next.fetch_add(1)) < count;) {
          analyseAt(i);
          const int finished = done.fetch_add(1) + 1;
          // Only the worker posts, so the positions arrive in rising order.
          if (posts) PostProgressPos(finished);
        }
      } catch (...) {
        std::lock_guard<std::mutex> hold(failedLock);
        if (!failed) failed = std::current_exception();
        // Moves the counter to the end, so the other threads stop after the stock they are on.
        next.store(count);
      }
    };
    std::vector<std::thread> threads;
    for (int h = 0; h < helpers; ++h) threads.emplace_back(share, false);
    share(true);
    // The threads use codes, next and done by reference, so all must be joined before the buffer
    // is freed or this block is left.
    for (std::thread& t : threads) t.join();
    if (failed) {
      board->FreeBuffer2(reinterpret_cast<void**>(&codes));
      std::rethrow_exception(failed);
    }
    // Helpers may finish after the worker's last post, which then stands below count; this brings
    // the bar to its end.
    if (!cancel_.load()) PostProgressPos(count);
  }
  board->FreeBuffer2(reinterpret_cast<void**>(&codes));
  return cancel_.load() ? 0 : 1;
}

// ---- window helpers ----

void TrackMouseDrag(CWnd* wnd, const std::function<void(CPoint)>& onMove) {
  const HWND window = wnd ? wnd->m_hWnd : 0;
  if (!window) return;
  ::SetCapture(window);
  MSG msg;
  // A message loop of its own: the call returns when the button goes up, the capture is lost or a
  // quit arrives. The button-up is consumed here and not dispatched to the window.
  while (::GetCapture() == window) {
    // A quit taken by this inner loop is posted again, or the outer loop would never see it.
    if (!::GetMessage(&msg, 0, 0, 0)) {
      ::PostQuitMessage(int(msg.wParam));
      break;
    }
    if (msg.message == WM_LBUTTONUP) break;
    if (msg.message == WM_MOUSEMOVE && msg.hwnd == window) {
      // The casts to short keep the sign: with the mouse captured, a point 5 pixels left of the
      // window arrives as 65531 and has to become -5.
      onMove(CPoint(short(LOWORD(msg.lParam)), short(HIWORD(msg.lParam))));
      continue;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessage(&msg);
  }
  if (::GetCapture() == window) ::ReleaseCapture();
}

void CFlowToolWnd::TrackDrag(const std::function<void(CPoint)>& onMove) { TrackMouseDrag(this, onMove); }

// Gives 1 for the vertical splitter, 2 for the horizontal one and 0 for neither. The horizontal
// one exists only right of splitX, and where they meet the vertical one wins.
int CFlowToolWnd::PaneSplitterAt(CPoint p, int headerHeight, int splitX, int splitY, int zone) const {
  CRect client;
  GetClientRect(&client);
  if (p.y < client.top + headerHeight) return 0;
  if (std::abs(p.x - splitX) <= zone) return 1;
  if (p.x > splitX && std::abs(p.y - splitY) <= zone) return 2;
  return 0;
}

int CFlowToolWnd::PaneSplitX(float hRatio, bool panesHidden) const {
  CRect client;
  GetClientRect(&client);
  // One past the edge, so that LayPaneTool's splitX - left - 1 gives the list the full client
  // width.
  if (panesHidden) return client.right + 1;
  return client.left + int(float(client.right - client.left) * hRatio);
}

int CFlowToolWnd::PaneSplitY(float vRatio, int headerHeight) const {
  CRect client;
  GetClientRect(&client);
  const int top = client.top + headerHeight;
  // The ratio applies below the header: a client 628 high with a header of 28 and a ratio of 0.5
  // splits at 28 + 300 = 328.
  return top + int(float(client.bottom - top) * vRatio);
}

void CFlowToolWnd::LayPaneTool(CWnd* list, CWnd* upper, CWnd* lower, int headerHeight, int descriptionHeight,
                               int splitX, int splitY) {
  CRect client;
  GetClientRect(&client);
  const int top = client.top + headerHeight;
  // A small client or hidden panes make the differences negative; with splitX at right + 1 the
  // pane width would be -2, and becomes 0.
  auto size = [](int n) { return std::max(n, 0); };
  list->MoveWindow(client.left, top, size(splitX - client.left - 1), size(client.bottom - top - descriptionHeight));
  if (upper) upper->MoveWindow(splitX + 1, top, size(client.right - splitX - 1), size(splitY - top - 1));
  if (lower) lower->MoveWindow(splitX + 1, splitY + 1, size(client.right - splitX - 1), size(client.bottom - splitY - 1));
  Invalidate();
}

void CFlowToolWnd::ShowPaneCursor(int zone) {
  ::SetCursor(::LoadCursor(nullptr, zone == 1 ? IDC_SIZEWE : zone == 2 ? IDC_SIZENS : IDC_ARROW));
}

// Stores ratios, not pixels, so the split keeps its proportion when the window is resized. Any
// zone other than 1 moves the horizontal splitter, so the caller must rule out 0 first.
void CFlowToolWnd::DragPaneSplitter(int zone, int headerHeight, int margin, float* hRatio, float* vRatio,
                                    const std::function<void()>& relayout) {
  TrackDrag([this, zone, headerHeight, margin, hRatio, vRatio, &relayout](CPoint p) {
    CRect client;
    GetClientRect(&client);
    if (zone == 1) {
      const int width = client.Width();
      if (width <= 0) return;
      // std::clamp needs its low bound no higher than its high one. For a width of 80 and a margin
      // of 50 the bounds would be 50 and 30; the max makes both 50.
      const int x = std::clamp(int(p.x), int(client.left) + margin,
                               std::max(int(client.left) + margin, int(client.right) - margin));
      *hRatio = float(x - client.left) / float(width);
    } else {
      const int top = client.top + headerHeight;
      const int height = client.bottom - top;
      if (height <= 0) return;
      const int y = std::clamp(int(p.y), top + margin, std::max(top + margin, int(client.bottom) - margin));
      *vRatio = float(y - top) / float(height);
    }
    relayout();
  });
}

void CFlowToolWnd::SubscribeResultTool(ISubscriptionCollector* collector, int param, const int* fields, int fieldCount,
                                       IStockObject* shown, const VisibleRows& visibleRows) {
  for (int i = 0; i < fieldCount; ++i)
    for (uint32_t tag : {kFlowTagSHHQ, kFlowTagSZHQ}) collector->AddFlagged(param, tag, uint32_t(fields[i]), 0);
  if (shown) {
    collector->AddStock(param, shown, DATAKIND_REPORT, 0);
    collector->AddStock(param, shown, 8, 0);
  }
  // An empty callback means the tool has no list to follow. Otherwise only the rows it reports are
  // subscribed, and a sort kind of 0 adds no field for sorting.
  if (!visibleRows) return;
  int sortKind = 0;
  std::vector<IStockObject*> stocks;
  visibleRows(&sortKind, &stocks);
  if (sortKind)
    for (uint32_t tag : {kFlowTagSHHQ, kFlowTagSZHQ}) collector->AddFlagged(param, tag, uint32_t(sortKind), 0);
  if (!stocks.empty()) {
    collector->AddStocks(param, int(stocks.size()), stocks.data(), DATAKIND_REPORT, 0);
    collector->AddStocks(param, int(stocks.size()), stocks.data(), DATAKIND_FUNDACTION, 0);
  }
}

void CFlowToolWnd::RelayHeaderTip(UINT message, CPoint point, const RECT& titleRect) {
  if (!tip_.m_hWnd || !spec_.headerTip) return;
  MSG msg{};
  msg.hwnd = m_hWnd;
  msg.message = message;
  msg.lParam = MAKELPARAM(WORD(point.x), WORD(point.y));
  tip_.RelayEvent(&msg);
  const bool inside = ::PtInRect(&titleRect, point) != 0;
  // The tip is attached to the whole window, so its text is swapped when the mouse crosses the
  // title's edge, and only then.
  if (inside != tipShown_) {
    tip_.UpdateTipText(inside ? spec_.headerTip : "", this);
    tipShown_ = inside;
  }
}

void CFlowToolWnd::LayTabs(RECT* rects, int count, const char* widthText) {
  CRect c;
  GetClientRect(&c);
  CClientDC dc(this);
  CFont* font = FlowToolFont();
  CFont* old = font ? dc.SelectObject(font) : nullptr;
  const int w = dc.GetTextExtent(widthText, -1).cx;
  if (old) dc.SelectObject(old);
  for (int i = 0; i < count; ++i) {
    // All tabs share the width of widthText. With w = 60 the first spans 10 to 80 and the second
    // starts at 90, leaving a gap of 10.
    const int left = c.left + 10 + i * (w + 20);
    rects[i] = {left, c.top + 4, left + w + 10, c.top + 28};
  }
}

void CFlowToolWnd::PaintTabs(CDC* dc, const RECT* rects, const char* const* captions, int count, int current) {
  const CStProfile& profile = AfxGetProfile();
  for (int i = 0; i < count; ++i) {
    RECT r = rects[i];
    dc->SetTextColor(profile.GetColor(i == current ? 42 : 43));
    dc->DrawText(captions[i], -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->Draw3dRect(&r, profile.GetColor(16), profile.GetColor(16));
  }
}

namespace {

// Used for measuring only: the spaces leave room around the caption inside the button.
constexpr char kDownloadMeasure[] = " 盘后数据接收 ";
constexpr char kDateLabel[] = "日期选择";

}  // namespace

void CFlowToolWnd::PlaceHeaderBar(CDC* dc, HeaderBar* bar, CWnd* download, CWnd* picker,
                                  const std::function<int(CDC*, int)>& middle, std::initializer_list<CWnd*> buttons,
                                  CWnd* progress) const {
  CFont* font = FlowToolFont();
  // The widths below depend on the font, so it is selected before the first measurement and must
  // match the one used for painting.
  CFont* old = font ? dc->SelectObject(font) : nullptr;
  const int top = 0;
  const CSize title = dc->GetTextExtent(spec_.frameTitle, -1);
  bar->title = CRect(10, top + 3, 10 + title.cx, top + 26);
  int x = bar->title.right + 20;
  const int downloadWidth = dc->GetTextExtent(kDownloadMeasure, -1).cx;
  download->MoveWindow(x, top + 3, downloadWidth, 23);
  x += downloadWidth + 20;
  const int label = dc->GetTextExtent(kDateLabel, -1).cx;
  bar->dateLabel = CRect(x, top + 3, x + label, top + 26);
  x += label + 10;
  picker->MoveWindow(x, top + 3, 100, 23);
  x += 100 + 10;
  // middle places the tool's own controls from x on and returns the next free x; the buttons and
  // the progress bar follow from there.
  if (middle) x = middle(dc, x);
  for (CWnd* b : buttons) {
    b->MoveWindow(x, top + 3, 80, 23);
    x += 80 + 10;
  }
  progress->MoveWindow(x, top + 8, 160, 13);
  if (old) dc->SelectObject(old);
  bar->placed = true;
}

void CFlowToolWnd::PaintPaneToolFrame(CDC* dc, const CRect& client, const HeaderBar& bar, int headerHeight, int splitX,
                                      int splitY, const char* description, int descriptionHeight) const {
  // The lines are drawn with whatever pen the DC holds, which CFlowToolPaint has selected when the
  // DC comes from it.
  const CStProfile& profile = AfxGetProfile();
  dc->MoveTo(client.left, client.top + headerHeight - 1);
  dc->LineTo(client.right, client.top + headerHeight - 1);
  dc->SetTextColor(profile.GetColor(14));
  RECT r = bar.title;
  dc->DrawText(spec_.frameTitle, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  r = bar.dateLabel;
  dc->DrawText(kDateLabel, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  const int top = client.top + headerHeight;
  dc->MoveTo(splitX, top);
  dc->LineTo(splitX, client.bottom);
  dc->MoveTo(splitX, splitY);
  dc->LineTo(client.right, splitY);
  dc->SetTextColor(profile.GetColor(25));
  // The lines as a block in the middle of the description's height.
  RECT text{client.left + 20, client.bottom - descriptionHeight, std::min(splitX, int(client.right)), client.bottom};
  RECT block = text;
  // Measures into a copy, because DT_CALCRECT changes the rectangle. A block 40 high in a space of
  // 60 then starts 10 lower; a text that is too tall starts at the top.
  const int height = dc->DrawText(description, -1, &block, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
  if (height < descriptionHeight) text.top += (descriptionHeight - height) / 2;
  dc->DrawText(description, -1, &text, DT_WORDBREAK | DT_NOPREFIX);
}

// ---- painting ----

struct CFlowToolPaint::Parts {
  explicit Parts(CWnd* wnd) : paint(wnd), buffer(&paint), pen(PS_SOLID, 1, AfxGetProfile().GetColor(16)) {}
  // The order of these members matters: buffer is built on paint, so paint must come first and is
  // destroyed after it.
  CPaintDC paint;
  CBackBufferDC buffer;
  CPen pen;
  CRect client;
  CDC* dc = nullptr;
  CFont* oldFont = nullptr;
  CPen* oldPen = nullptr;
};

CFlowToolPaint::CFlowToolPaint(CWnd* wnd) : parts_(std::make_unique<Parts>(wnd)) {
  wnd->GetClientRect(&parts_->client);
  // On failure dc stays null: Dc() then returns null, which the caller must check before drawing,
  // and the destructor skips the restore and the flush.
  if (!parts_->buffer.Begin(parts_->client)) return;
  CDC* dc = parts_->dc = parts_->buffer.GetMemDC();
  dc->FillSolidRect(&parts_->client, AfxGetProfile().GetColor(15));
  if (CFont* font = FlowToolFont()) parts_->oldFont = dc->SelectObject(font);
  parts_->oldPen = dc->SelectObject(&parts_->pen);
  dc->SetBkMode(TRANSPARENT);
}

CFlowToolPaint::~CFlowToolPaint() {
  CDC* dc = parts_->dc;
  if (!dc) return;
  // The old pen and font go back in before parts_ is destroyed, so the pen is not deleted while
  // selected. The flush runs while the paint DC is still open.
  dc->SelectObject(parts_->oldPen);
  if (parts_->oldFont) dc->SelectObject(parts_->oldFont);
  parts_->buffer.Flush();
}

CDC* CFlowToolPaint::Dc() const { return parts_->dc; }

CRect CFlowToolPaint::Client() const { return parts_->client; }

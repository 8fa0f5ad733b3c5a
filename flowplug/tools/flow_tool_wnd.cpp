#include "flow_tool_wnd.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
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

bool FlowIsTodayMode(uint32_t calcDate) { return calcDate >= FlowTradeDate(); }

CFlowToolWnd::CFlowToolWnd(const FlowToolSpec& spec) : spec_(spec), uiThread_(GetCurrentThreadId()) {}

CFlowToolWnd::~CFlowToolWnd() {
  StopWorker(true);
  if (CFundFlowPlugin* plugin = Flow().plugin) plugin->ToolGone(spec_.slot, static_cast<IPluginWindow*>(this));
}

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
    tip_.AddTool(this, "");
    tip_.SetMaxTipWidth(300);
  }
  return IsWindowVisible();
}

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
  if (running_.load()) return false;
  // A worker that ended is joined before the next starts.
  StopWorker(false);
  cancel_ = 0;
  closing_ = 0;
  running_ = 1;
  workerEnded_ = 0;
  CFundFlowPlugin* plugin = Flow().plugin;
  auto* thread = new CWinThread(&CFlowToolWnd::WorkerProc, this);
  thread->m_bAutoDelete = FALSE;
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

void CFlowToolWnd::StopWorker(bool closing) {
  if (!thread_) return;
  if (closing) closing_ = 1;
  cancel_ = 1;
  // A worker may be inside a SendMessage to this window: its message is
  // served while the wait lasts.
  while (!workerEnded_.load()) {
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
  if (thread_->m_hThread) WaitForSingleObject(thread_->m_hThread, INFINITE);
  if (CFundFlowPlugin* plugin = Flow().plugin) plugin->ForgetToolThread(thread_);
  delete thread_;
  thread_ = nullptr;
}

void CFlowToolWnd::NotifyCtrlState(int enabled) {
  IHostServices* host = Flow().host;
  const HWND window = m_hWnd;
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
  return ::SendMessage(m_hWnd, FlowMessages().calcDone, wParam, lParam);
}

void CFlowToolWnd::PostProgressHideRetrying() {
  while (!::PostMessage(m_hWnd, FlowMessages().progressShowHide, 0, 0)) {
    if (cancel_.load()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

bool CFlowToolWnd::ScanCodeList(const std::function<void(IStockObject*)>& analyse) { return ScanCodes(analyse) == 1; }

void CFlowToolWnd::RunCodeListScan(const std::function<void(IStockObject*)>& analyse,
                                   const std::function<void()>& onComplete) {
  const int scanned = ScanCodes(analyse);
  if (scanned < 0) return;
  if (scanned == 1 && onComplete) onComplete();
  PostProgressHideRetrying();
}

int CFlowToolWnd::ScanCodes(const std::function<void(IStockObject*)>& analyse) {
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
  for (int i = 0; i < count && !cancel_.load(); ++i) {
    PostProgressPos(i + 1);
    char code[kCodeSlot + 1] = {};
    std::memcpy(code, codes + size_t(i) * kCodeSlot, kCodeSlot);
    if (IStockObject* stock = FlowStockByMarketCode(code)) analyse(stock);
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
  while (::GetCapture() == window) {
    if (!::GetMessage(&msg, 0, 0, 0)) {
      ::PostQuitMessage(int(msg.wParam));
      break;
    }
    if (msg.message == WM_LBUTTONUP) break;
    if (msg.message == WM_MOUSEMOVE && msg.hwnd == window) {
      onMove(CPoint(short(LOWORD(msg.lParam)), short(HIWORD(msg.lParam))));
      continue;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessage(&msg);
  }
  if (::GetCapture() == window) ::ReleaseCapture();
}

void CFlowToolWnd::TrackDrag(const std::function<void(CPoint)>& onMove) { TrackMouseDrag(this, onMove); }

int CFlowToolWnd::PaneSplitterAt(CPoint p, int headerHeight, int splitX, int splitY, int zone) const {
  CRect client;
  GetClientRect(&client);
  if (p.y < client.top + headerHeight) return 0;
  if (std::abs(p.x - splitX) <= zone) return 1;
  if (p.x > splitX && std::abs(p.y - splitY) <= zone) return 2;
  return 0;
}

void CFlowToolWnd::RelayHeaderTip(UINT message, CPoint point, const RECT& titleRect) {
  if (!tip_.m_hWnd || !spec_.headerTip) return;
  MSG msg{};
  msg.hwnd = m_hWnd;
  msg.message = message;
  msg.lParam = MAKELPARAM(WORD(point.x), WORD(point.y));
  tip_.RelayEvent(&msg);
  const bool inside = ::PtInRect(&titleRect, point) != 0;
  if (inside != tipShown_) {
    tip_.UpdateTipText(inside ? spec_.headerTip : "", this);
    tipShown_ = inside;
  }
}

void CFlowToolWnd::LayTabs(RECT* rects, int count, const char* widthText) {
  CRect c;
  GetClientRect(&c);
  CClientDC dc(this);
  CFundFlowPlugin* plugin = Flow().plugin;
  CFont* font = plugin ? plugin->TextFont() : nullptr;
  CFont* old = font ? dc.SelectObject(font) : nullptr;
  const int w = dc.GetTextExtent(widthText, -1).cx;
  if (old) dc.SelectObject(old);
  for (int i = 0; i < count; ++i) {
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

// ---- painting ----

struct CFlowToolPaint::Parts {
  explicit Parts(CWnd* wnd) : paint(wnd), buffer(&paint), pen(PS_SOLID, 1, AfxGetProfile().GetColor(16)) {}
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
  if (!parts_->buffer.Begin(parts_->client)) return;
  CDC* dc = parts_->dc = parts_->buffer.GetMemDC();
  dc->FillSolidRect(&parts_->client, AfxGetProfile().GetColor(15));
  CFundFlowPlugin* plugin = Flow().plugin;
  if (CFont* font = plugin ? plugin->TextFont() : nullptr) parts_->oldFont = dc->SelectObject(font);
  parts_->oldPen = dc->SelectObject(&parts_->pen);
  dc->SetBkMode(TRANSPARENT);
}

CFlowToolPaint::~CFlowToolPaint() {
  CDC* dc = parts_->dc;
  if (!dc) return;
  dc->SelectObject(parts_->oldPen);
  if (parts_->oldFont) dc->SelectObject(parts_->oldFont);
  parts_->buffer.Flush();
}

CDC* CFlowToolPaint::Dc() const { return parts_->dc; }

CRect CFlowToolPaint::Client() const { return parts_->client; }

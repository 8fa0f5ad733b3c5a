/*
 * Ties the network services to the host: it logs in to connected services, passes their replies to
 * the dispatcher and delivers finished packets to the receiver and the registered windows. A
 * hidden window drives the periodic work and the delayed notices. Delivery is synchronous and
 * handlers may call back in, so deliveryDepth_ gives nested deliveries their own packet buffer and
 * receiver list. Blocking waits pump messages while they run, so other handlers can change the
 * shared state, such as waits_, before a wait returns.
 */
#include "quotenet_core.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include <QLoggingCategory>

#include "clock.h"
#include "host_services.h"
#include "message_box.h"
#include "net_errors.h"
#include "reply_dispatcher.h"
#include "request_object.h"
#include "socket_errors.h"
#include "string_printf.h"
#include "text_codec.h"

namespace quill::qn {
namespace {

Q_LOGGING_CATEGORY(lcCore, "quotenet.core")

constexpr UINT kShowBoxesMessage = WM_USER + 1;
constexpr size_t kLastTextBytes = 259;

}  // namespace

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = StringVPrintf(format, args);
  va_end(args);
  return out;
}

// The core's hidden window: its two timers and the notices shown once the
// dispatch that queued them has returned.
class CQuotenet::CCoreWindow : public CMessageWindow {
 public:
  explicit CCoreWindow(CQuotenet& core) : core_(core) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_TIMER) {
      if (wParam == kFlushTimerId) core_.OnFlushTimer();
      else if (wParam == kHeartbeatTimerId) core_.OnHeartbeatTimer();
      return 0;
    }
    if (message == kShowBoxesMessage) {
      core_.ShowQueuedBoxes();
      return 0;
    }
    return CMessageWindow::WindowProc(message, wParam, lParam);
  }

 private:
  CQuotenet& core_;
};

CQuotenet::CQuotenet() : dispatcher_(std::make_unique<CReplyDispatcher>(*this)) {
  dataMessage_ = RegisterWindowMessage(kStkReceiverDataMessage);
  batchMessage_ = RegisterWindowMessage(kStkReceiverBatchDataMessage);
  buffers_.push_back(std::make_unique<CPacketBuffer>());
}

CQuotenet::~CQuotenet() {
  // What the unload closes is told to nobody: the host's sinks and windows
  // may be gone before the library.
  sinks_.clear();
  receivers_.clear();
  loginTimeouts_.clear();
  request_.reset();  // closes the services
  ReleaseWindow();
}

void CQuotenet::ReleaseWindow() {
  if (!window_) return;
  // When the process ends with the library loaded, this object outlives
  // its thread's message queue: the window and its timers went with the
  // queue, which must not be reached again. Only a live window of this
  // thread is destroyed with its timers; any other handle is let go.
  const HWND hwnd = window_->GetSafeHwnd();
  if (hwnd && IsWindow(hwnd) && GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId()) {
    window_->KillTimer(kFlushTimerId);
    window_->KillTimer(kHeartbeatTimerId);
    window_->DestroyWindow();
  }
  window_.reset();
}

void CQuotenet::EnsureWindow() {
  if (window_ && window_->GetSafeHwnd()) return;
  window_ = std::make_unique<CCoreWindow>(*this);
  window_->CreateMessageWindow("quotenet");
}

void CQuotenet::Init(IHostServices* host) {
  host_ = host;
  if (host) {
    void* receiver = nullptr;
    if (SUCCEEDED(host->QueryService(SID_StkReceiver, IID_IStkReceiver, &receiver)) && receiver)
      index_.SetReceiver(static_cast<IStkReceiver*>(receiver));
  }
  EnsureWindow();
  window_->SetTimer(kFlushTimerId, kFlushPeriodMs);
  window_->SetTimer(kHeartbeatTimerId, kHeartbeatPeriodMs);
}

int CQuotenet::IsKindAvailable(const char* stockKey, int dynamicId) {
  if (!stockKey) return 0;
  char market[4] = {};
  // A shorter key is padded with zeros and its end is not read past: "AB" gives 'A', 'B', 0, 0.
  std::memcpy(market, stockKey, strnlen(stockKey, 4));
  return HasDynamicData(proto::MarketCodeValue(market), unsigned(dynamicId));
}

int CQuotenet::HasDynamicData(uint32_t marketCode, unsigned dynamicId) {
  return index_.HasDynamicData(marketCode, dynamicId) ? 1 : 0;
}

int CQuotenet::HasRequestKind(uint32_t marketCode, unsigned kind) {
  return index_.HasRequestKind(marketCode, kind) ? 1 : 0;
}

int CQuotenet::AddReceiver(HWND window, const int* keys, int count) {
  if (!window || !keys) return 0;
  // Key 0 registers the window for all packet kinds. Entries are not checked for duplicates, so a
  // window added twice for one key gets the message twice.
  for (int i = 0; i < count; ++i) receivers_.push_back({window, keys[i]});
  return count;
}

int CQuotenet::RemoveReceiver(HWND window, const int* keys, int count) {
  if (!keys) return 0;
  const size_t before = receivers_.size();
  receivers_.erase(std::remove_if(receivers_.begin(), receivers_.end(),
                                  [&](const ReceiverEntry& e) {
                                    if (e.window != window) return false;
                                    // A 0 among the keys removes all entries of the window. An
                                    // entry that was itself registered with key 0 goes only this
                                    // way.
                                    for (int i = 0; i < count; ++i)
                                      if (keys[i] == 0 || keys[i] == e.key) return true;
                                    return false;
                                  }),
                   receivers_.end());
  return receivers_.size() != before ? 1 : 0;
}

void CQuotenet::Broadcast(int key, LPARAM lParam) {
  // A handler may register or remove windows: the walk goes over the list
  // as it stood, kept per delivery depth so nothing is allocated per packet.
  const size_t depth = size_t(deliveryDepth_);
  if (broadcastCopies_.size() <= depth) broadcastCopies_.resize(depth + 1);
  std::vector<ReceiverEntry>& entries = broadcastCopies_[depth];
  entries = receivers_;
  ++deliveryDepth_;
  for (const ReceiverEntry& e : entries) {
    if (!e.window || (e.key != key && e.key != 0)) continue;
    // Cleared first so that an older error is not taken for a failure of this send.
    SetLastError(ERROR_SUCCESS);
    ::SendMessage(e.window, dataMessage_, WPARAM(key), lParam);
    // A window destroyed without leaving the list leaves it now.
    if (GetLastError() == ERROR_INVALID_WINDOW_HANDLE && !IsWindow(e.window)) {
      const HWND dead = e.window;
      receivers_.erase(std::remove_if(receivers_.begin(), receivers_.end(),
                                      [&](const ReceiverEntry& r) { return r.window == dead; }),
                       receivers_.end());
      // The copy is being walked, so the dead window's entries are blanked and not erased; the
      // test at the top of the loop then skips them.
      for (ReceiverEntry& rest : entries)
        if (rest.window == dead) rest.window = 0;
    }
  }
  --deliveryDepth_;
}

void* CQuotenet::QueryObject(int objectId) {
  // The cast to the interface comes before the conversion to void*, because the caller casts back
  // to that interface and its address may differ from the object's.
  if (objectId == OBJID_QUOTENET) return static_cast<IQuotenet*>(this);
  if (objectId == OBJID_NETASYNCREQUEST) {
    if (!request_) request_ = std::make_unique<CNetAsyncRequest>(*this);
    return static_cast<INetAsyncRequest*>(request_.get());
  }
  return nullptr;
}

void CQuotenet::SetLastText(const std::string& text) { lastText_ = wp::TruncateBytes(text, kLastTextBytes, CP_UTF8); }

void CQuotenet::OnServiceState(int serviceId, int cookie, int state, int code, const void* data, int length) {
  if (state == SERVICESTATE_CONNECTED) {
    SetLastText("连接服务器成功.");
    // Marks from an earlier connection are dropped before the log-in goes out, or a wait could end
    // on a reply that belongs to the old one.
    waits_.failed.erase(serviceId);
    waits_.loginReplied.erase(serviceId);
    waits_.staticArrived.erase(serviceId);
    if (request_ && request_->Connection()) {
      ServiceInfo info;
      std::memset(&info, 0, sizeof info);
      int cookieOut = 0;
      int port = 0;
      request_->Connection()->GetServiceInfo(serviceId, &state, &cookieOut, info.serverName, info.serverHost, &port);
      info.serverPort = port;
      serviceInfos_[serviceId] = info;
      request_->SendLogin(serviceId, data, length);
      StartLoginTimeout(serviceId);
    }
  } else if (state != SERVICESTATE_SIGNING && state != SERVICESTATE_CONNECTING) {
    if (data) {
      const char* text = static_cast<const char*>(data);
      // One byte beyond the limit is read, so SetLastText still sees an overlong text as overlong
      // and does the cut itself. Without data the previous text stays.
      SetLastText(std::string(text, strnlen(text, kLastTextBytes + 1)));
    }
    waits_.failed.insert(serviceId);
    waits_.loginReplied.erase(serviceId);
  }
  Wake();
  Notify(NETNOTIFY_STATE, serviceId, lastText_, length, state);
}

int CQuotenet::OnReceive(int serviceId, int cookie, int code, const BYTE* packet, int length) {
  if (code != 0) {
    MessageNotice(serviceId, Format("从服务器接收回应包时发生错误：%s", GetNetErrorText(unsigned(code)).c_str()), code);
    return 1;
  }
  if (serviceId == SERVICEID_PASSWORD) {
    MessageNotice(SERVICEID_PASSWORD, "成功修改密码！", 0);
    return 1;
  }
  if (length <= 0 || !packet) {
    MessageNotice(serviceId, "从DDS接收的回应包长度为0！！！", 0);
    return 1;
  }
  // A handler may pump messages and so start another dispatch inside this one. Saving the outer
  // service lets OnUnknownDynamicId name the right one once the inner dispatch is done.
  const int outer = dispatchService_;
  dispatchService_ = serviceId;
  if (packet[0] < 33) dispatcher_->DispatchSmall(serviceId, packet, size_t(length));
  else dispatcher_->DispatchLarge(serviceId, packet, size_t(length));
  dispatchService_ = outer;
  return 1;
}

void CQuotenet::StartLoginTimeout(int serviceId) {
  auto& timer = loginTimeouts_[serviceId];
  if (!timer) timer = std::make_unique<wp::COneShotTimer>();
  // The timer belongs to the service and is started again at a reconnect. When it fires, the
  // service may have answered or gone down already, so both are checked before anything is closed.
  timer->Start(kLoginTimeoutMs, [this, serviceId] {
    if (waits_.loginReplied.count(serviceId) || !request_ || !request_->Connection()) return;
    ILinkConnection* connection = request_->Connection();
    if (connection->GetServiceState(serviceId) != SERVICESTATE_CONNECTED) return;
    qCWarning(lcCore) << "service" << serviceId << "did not answer its log-in within" << kLoginTimeoutMs << "ms";
    // Set before the close, because OnServiceState keeps the last text when a state change brings
    // none, and the sinks then see the time-out as the reason.
    SetLastText(wp::FormatSystemError(WSAETIMEDOUT));
    connection->CloseService(serviceId);
  });
}

void CQuotenet::OnDecodeMessage(const std::string& text) { MessageNotice(0, text, 0); }

void CQuotenet::OnUnknownDynamicId(uint8_t dynId, const std::string& text) {
  QueueNoticeBox(dispatchService_, dynId, text);
}

void CQuotenet::QueueNoticeBox(int serviceId, uint8_t dynId, const std::string& text) {
  // Later packets of the same data set from the same service add no second box or log line.
  if (!boxesShown_.insert({serviceId, dynId}).second) return;
  qCWarning(lcCore) << "service" << serviceId << "sent data set" << dynId << "without a codec";
  queuedBoxes_.push_back(text);
  EnsureWindow();
  window_->PostMessage(kShowBoxesMessage);
}

void CQuotenet::ShowQueuedBoxes() {
  std::vector<std::string> boxes;
  // A message box runs its own message loop, in which new notices can be queued. Taking the list
  // first keeps this walk unaffected; a new notice posts its own message.
  boxes.swap(queuedBoxes_);
  for (const std::string& text : boxes) AfxMessageBox(text.c_str(), MB_OK);
}

void CQuotenet::Notify(int kind, int serviceId, const std::string& text, int code, int state) {
  // A sink may add or remove sinks from inside its call.
  const std::vector<INetNotifySink*> sinks = sinks_;
  for (INetNotifySink* sink : sinks)
    if (sink) sink->OnNetNotify(kind, serviceId, text.c_str(), code, state);
}

void CQuotenet::MessageNotice(int serviceId, const std::string& text, int code) {
  Notify(NETNOTIFY_MESSAGE, serviceId, text, code, kNotifyMessageState);
}

uint32_t CQuotenet::NewRequestId() {
  lastRequestId_ = __atomic_add_fetch(&counter_, 1, __ATOMIC_SEQ_CST);
  return lastRequestId_;
}

void CQuotenet::FlushPendingMktData(int serviceFilter) {
  if (!request_) return;
  // The lock is held through the request because the call reads the list's storage directly. The
  // list is not emptied here.
  std::lock_guard lock(mktDataLock_);
  request_->RequestMktData(pendingMktData_.data(), int(pendingMktData_.size()), serviceFilter);
}

CPacketBuffer& CQuotenet::PacketBuffer() {
  // While a packet made at depth 0 is being delivered the depth is 1, so a handler that converts
  // more data gets buffers_[1] and the outer packet stays intact. The buffers are held by pointer
  // and do not move when the list grows.
  const size_t depth = size_t(deliveryDepth_);
  while (buffers_.size() <= depth) buffers_.push_back(std::make_unique<CPacketBuffer>());
  return *buffers_[depth];
}

ConversionContext CQuotenet::Conversion() {
  ConversionContext ctx;
  ctx.index = &index_;
  ctx.sides = &sides_;
  // The buffer is that of the current depth, so a context has to be taken afresh for a conversion
  // and not kept across a delivery.
  ctx.buffer = &PacketBuffer();
  ctx.times = &times_;
  return ctx;
}

void CQuotenet::Deliver(RcvDataPacket* packet, bool toReceiver) {
  if (!packet) return;
  // The receiver may ask for more data from inside its call, which must not reuse this packet's
  // buffer. Broadcast raises the depth itself.
  ++deliveryDepth_;
  if (toReceiver)
    if (IStkReceiver* receiver = Receiver()) receiver->OnHistoryData(packet);
  --deliveryDepth_;
  Broadcast(int(packet->m_nKind), LPARAM(packet));
}

void CQuotenet::SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!window) return;
  ++deliveryDepth_;
  ::SendMessage(window, message, wParam, lParam);
  --deliveryDepth_;
}

void CQuotenet::Wake() { wake_.SetEvent(); }

void CQuotenet::WaitTurn() { wake_.Lock(10); }

void CQuotenet::PumpOne() {
  MSG msg;
  if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Leave it for the thread's own loop.
      PostQuitMessage(int(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

// Runs on the calling thread and handles at most one window message a turn, so replies can arrive
// while it blocks. A met condition wins over a stop or a time-out, as it is tested first. Reading
// the stop flag clears it, so one stop ends one wait, the innermost when waits are nested.
WaitOutcome CQuotenet::WaitUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (done()) return WaitOutcome::kDone;
    if (waits_.stop) {
      waits_.stop = false;
      return WaitOutcome::kStopped;
    }
    // GetTickCount wraps to 0 after about 49.7 days, so the elapsed time is taken as a difference
    // and end times are not compared.
    if (timeoutMs != INFINITE && wp::TickDiff(GetTickCount(), start) > timeoutMs) return WaitOutcome::kTimedOut;
    WaitTurn();
    if (done()) return WaitOutcome::kDone;
    PumpOne();
  }
}

void CQuotenet::OnFlushTimer() { FlushPendingMktData(0); }

void CQuotenet::OnHeartbeatTimer() {
  const DWORD now = GetTickCount();
  if (!heartbeatStarted_) {
    // The first tick just sets the starting point, so no heartbeat goes out until more than
    // kHeartbeatIdleMs has passed since then.
    heartbeatStarted_ = true;
    lastHeartbeat_ = now;
  }
  if (request_ && wp::TickDiff(now, lastHeartbeat_) > kHeartbeatIdleMs) {
    request_->SendHeartbeat();
    // The clock is read again so that the time spent sending does not count towards the next
    // interval.
    lastHeartbeat_ = GetTickCount();
  }
}

}  // namespace quill::qn

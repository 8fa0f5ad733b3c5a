// The market-data service's core object: the IQuotenet service, the
// ILinkNotify callback of every quote service, and the owner of the tables
// that the request object and the dispatcher share (receiver windows,
// notify sinks, what the services announced, the requests in flight, the
// packet buffers) and of the flush and heartbeat timers. One per process in
// the library; tests make their own. User-interface thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "messages.h"
#include "one_shot_timer.h"
#include "net_async_request.h"
#include "packet_conversion.h"
#include "quotenet_api.h"
#include "record_decoder.h"
#include "security_index.h"
#include "sync.h"

struct IHostServices;

namespace quill::qn {

class CNetAsyncRequest;
class CReplyDispatcher;

// Timer ids of the core's window.
constexpr UINT_PTR kFlushTimerId = 10001;
constexpr UINT_PTR kHeartbeatTimerId = 10002;
constexpr UINT kFlushPeriodMs = 6000;
constexpr UINT kHeartbeatPeriodMs = 1000;
constexpr DWORD kHeartbeatIdleMs = 6000;

struct ReceiverEntry {
  HWND window = 0;
  int key = 0;  // data kind, 0 for every kind
};

// A batch request's target and the parts of its reply seen so far.
struct BatchTarget {
  HWND window = 0;  // 0 once the reply ended or was cancelled
  std::set<uint16_t> partsSeen;
};

// What the waits of the request object watch. Flags are per service, so
// that one service's news is never taken by the wait for another.
struct WaitState {
  bool stop = false;           // CancelWait; taken by the wait it ends
  std::set<int> failed;        // reported a failure since it was opened
  std::set<int> loginReplied;  // an accepted log-in reply since it connected
  std::set<int> staticArrived; // static data since its request was sent
};

enum class WaitOutcome { kDone, kStopped, kTimedOut };

// How long a service's log-in may wait for its reply.
inline constexpr unsigned kLoginTimeoutMs = 30000;

class CQuotenet : public IQuotenet, public ILinkNotify, public codec::IDecodeReporter {
 public:
  CQuotenet();
  ~CQuotenet() override;
  CQuotenet(const CQuotenet&) = delete;
  CQuotenet& operator=(const CQuotenet&) = delete;

  // IQuotenet
  void Init(IHostServices* host) override;
  int IsKindAvailable(const char* stockKey, int dynamicId) override;
  int HasDynamicData(uint32_t marketCode, unsigned dynamicId) override;
  int HasRequestKind(uint32_t marketCode, unsigned kind) override;
  int AddReceiver(HWND window, const int* keys, int count) override;
  void Broadcast(int key, LPARAM lParam) override;
  int RemoveReceiver(HWND window, const int* keys, int count) override;

  // ILinkNotify
  void* QueryObject(int objectId) override;
  void OnServiceState(int serviceId, int cookie, int state, int code, const void* data, int length) override;
  int OnReceive(int serviceId, int cookie, int code, const BYTE* packet, int length) override;

  // codec::IDecodeReporter
  void OnDecodeMessage(const std::string& text) override;
  void OnUnknownDynamicId(uint8_t dynId, const std::string& text) override;

  // Shared with the request object and the dispatcher.
  IHostServices* Host() const { return host_; }
  IStkReceiver* Receiver() const { return index_.Receiver(); }
  CNetAsyncRequest* Request() const { return request_.get(); }
  CSecurityIndex& Index() { return index_; }
  CReplyDispatcher& Dispatcher() { return *dispatcher_; }

  void Notify(int kind, int serviceId, const std::string& text, int code, int state);
  void MessageNotice(int serviceId, const std::string& text, int code);
  std::vector<INetNotifySink*>& Sinks() { return sinks_; }
  std::string& LastText() { return lastText_; }
  void SetLastText(const std::string& text);

  uint32_t NewRequestId();
  uint32_t LastRequestId() const { return lastRequestId_; }
  void SetLastRequestId(uint32_t id) { lastRequestId_ = id; }
  uint32_t RequestIdCounter() const { return counter_; }

  std::unordered_map<uint32_t, int>& ExpectedCounts() { return expected_; }
  std::unordered_map<uint32_t, BatchTarget>& Batches() { return batches_; }
  // Ids of list and data requests whose reply is awaited.
  std::set<uint32_t>& Outstanding() { return outstanding_; }
  // Ids of requests by id for a day before the trade date: their replies
  // are a past day's and reach the windows only, never the live store.
  std::set<uint32_t>& PastDayRequests() { return pastDay_; }
  std::unordered_map<int, ServiceInfo>& ServiceInfos() { return serviceInfos_; }

  // The pending MktData list, under its lock.
  std::recursive_mutex& MktDataLock() { return mktDataLock_; }
  std::vector<MktDataKey>& PendingMktData() { return pendingMktData_; }
  // Sends the pending MktData request (as the flush timer does).
  void FlushPendingMktData(int serviceFilter = 0);

  // Packets. The buffer in use is the one of the current delivery depth,
  // so a packet stays valid while its receivers run, even when one of
  // them dispatches further packets from a nested loop.
  CPacketBuffer& PacketBuffer();
  ConversionContext Conversion();
  // Receiver first (unless told not to), then the windows of the packet's
  // kind or 0.
  void Deliver(RcvDataPacket* packet, bool toReceiver = true);
  // One window message inside a delivery (batch parts).
  void SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  UINT DataMessage() const { return dataMessage_; }
  UINT BatchMessage() const { return batchMessage_; }
  const std::vector<ReceiverEntry>& Receivers() const { return receivers_; }

  // Waits: one 10 ms turn at a time, pumping one message per turn, until
  // done() holds, CancelWait, or more than timeoutMs (INFINITE: never).
  WaitState& Waits() { return waits_; }
  void Wake();
  // One turn: at most 10 ms for news, then at most one message pumped.
  void WaitTurn();
  void PumpOne();
  WaitOutcome WaitUntil(const std::function<bool()>& done, DWORD timeoutMs);

  // Timer bodies (the window calls them; tests may too).
  void OnFlushTimer();
  void OnHeartbeatTimer();
  // Texts of unknown data sets, shown once per service and dynamic id
  // after the dispatch that met them has returned.
  void QueueNoticeBox(int serviceId, uint8_t dynId, const std::string& text);
  void ShowQueuedBoxes();
  size_t QueuedBoxes() const { return queuedBoxes_.size(); }

  // The service whose packet is being dispatched (0 outside dispatch).
  int DispatchService() const { return dispatchService_; }

 private:
  void StartLoginTimeout(int serviceId);
  class CCoreWindow;
  friend class CReplyDispatcher;

  void EnsureWindow();
  void ReleaseWindow();

  IHostServices* host_ = nullptr;
  std::unique_ptr<CNetAsyncRequest> request_;
  std::unique_ptr<CReplyDispatcher> dispatcher_;
  std::unique_ptr<CCoreWindow> window_;
  CSecurityIndex index_;
  COrderQueueSides sides_;
  CCalendarTimes times_;

  std::vector<ReceiverEntry> receivers_;
  // One per delivery depth; a deque, so that a nested broadcast that adds
  // a depth leaves the copies of the outer walks where they are.
  std::deque<std::vector<ReceiverEntry>> broadcastCopies_;
  std::vector<INetNotifySink*> sinks_;
  std::string lastText_;

  std::recursive_mutex mktDataLock_;
  std::vector<MktDataKey> pendingMktData_;

  uint32_t counter_ = 0;
  uint32_t lastRequestId_ = 0;
  std::unordered_map<uint32_t, int> expected_;
  std::unordered_map<uint32_t, BatchTarget> batches_;
  std::set<uint32_t> outstanding_;
  std::set<uint32_t> pastDay_;
  std::unordered_map<int, ServiceInfo> serviceInfos_;
  // Per service, from the log-in sent to its reply: a server that took the
  // connection and never answers is closed, and the terminal reconnects as
  // after a lost connection.
  std::unordered_map<int, std::unique_ptr<wp::COneShotTimer>> loginTimeouts_;

  std::vector<std::unique_ptr<CPacketBuffer>> buffers_;
  int deliveryDepth_ = 0;
  UINT dataMessage_ = 0;
  UINT batchMessage_ = 0;

  WaitState waits_;
  CEvent wake_;

  bool heartbeatStarted_ = false;
  DWORD lastHeartbeat_ = 0;

  int dispatchService_ = 0;
  std::set<std::pair<int, uint8_t>> boxesShown_;
  std::vector<std::string> queuedBoxes_;
};

// printf-style formatting of the service's texts.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace quill::qn

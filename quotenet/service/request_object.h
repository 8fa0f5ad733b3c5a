// The request object: log-in to the quote services and their connection,
// the notify sinks, the wait for the static data, and every data request
// and push subscription. Made by the core object on first demand and owned
// by it.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "item_coding.h"
#include "net_async_request.h"

namespace quill::qn {

// A forward declaration is enough, since this header holds the core by reference only.
class CQuotenet;

// Keeps the log-in state and the stored subscriptions; request ids, waits, outstanding requests
// and notify sinks live in the core object. Apart from the atomic counter its own members have no
// lock, so callers must not change them from several threads at once.
class CNetAsyncRequest : public INetAsyncRequest {
 public:
  // The core must outlive this object, because nearly all the methods reach through the reference.
  explicit CNetAsyncRequest(CQuotenet& core) : core_(core) {}
  ~CNetAsyncRequest() override;

  int Login(int serviceCount, const int* serviceIds, int loginType, const char* account, const void* password,
            int passwordLength, HWND notifyWindow, int port, int signCenterCount, const char** signCenterHosts,
            const char* ispWord, const char* filter2, const char* filter3) override;
  int ConnectQuoteService(int serviceId, std::string* errorText) override;
  int CloseService(int serviceId) override;
  void Logout() override;
  int GetServiceState(int serviceId) override;
  int IsServiceConnected(int serviceId) override;
  int GetServiceInfo(int serviceId, ServiceInfo* out) override;
  void SendHeartbeat() override;
  void CancelWait() override;
  // Needed before Login, which gets its connection from this layer and answers 0 without one. A
  // connection already obtained is not changed by a new layer.
  void SetLinklayer(ILinklayer* layer) override { layer_ = layer; }
  void AddNotifySink(INetNotifySink* sink) override;
  void RemoveNotifySink(INetNotifySink* sink) override;
  void RemoveAllNotifySinks() override;
  int ChangePassword(const char* oldPassword, const char* newPassword) override;
  int WaitStaticData(unsigned timeoutMs) override;
  int SendPacket(int serviceId, const BYTE* packet) override;
  unsigned GetLastRequestId() override;
  const char* GetLastErrorText() override;
  int RequestData(const char* marketCode, int kind, int from, int to, int count, int flag,
                  int expectedCount) override;
  int RequestItem(const char* marketCode, int kind, int fromDate, int toDate, int flag, int expectedCount) override;
  int RequestHistory(int kind, const char* marketCode, int reserved, int count, int flag, int expectedCount) override;
  void RegisterReceiver(HWND window, const int* keys, int count) override;
  int UnregisterReceiver(HWND window, const int* keys, int count) override;
  void CancelRequest(unsigned requestId) override;
  int SetSubscription(const SubscriptionItem* items, int count, int useReplayService) override;
  // Does nothing and answers 0 for any market code.
  int ReleaseStock(const char* marketCode) override { return 0; }
  int UnsubscribeAll() override;
  // A caller can compare two readings to learn whether UnsubscribeAll ran in between.
  unsigned GetUnsubscribeAllCount() override { return unsubscribeAlls_.load(); }
  int UnsubscribeService(int serviceId) override;
  int RequestMktData(const MktDataKey* keys, int count, int serviceFilter) override;
  void ClearPendingMktData() override;
  int ConnectReplayService(int serviceId, std::string* statusText) override;
  int RequestById(int kind, int subKey, unsigned stkId, int date, int fromTime, int toTime, int flag) override;
  int RequestReplay(int dynamicId, const unsigned* stkIds, int count, int date, int fromTime, int toTime,
                    int flag) override;
  int RequestBatch(HWND target, const BatchItem* items, int count, unsigned marketCode, int kind, int flag) override;
  void CancelBatch(unsigned requestId, HWND target) override;
  int ResendSubscriptions(int serviceId, int markAllNew) override;
  int SubscribeStock(unsigned stkId, int kind, int subKey) override;
  int SubscribeStocks(const unsigned* stkIds, int count, int kind, int reserved) override;
  int RequestF10(int provider, const BYTE* record, int length) override;

  ILinklayer* Linklayer() const { return layer_; }
  ILinkConnection* Connection() const { return connection_; }
  const std::vector<int>& LoggedInServices() const { return loggedIn_; }
  // Tells that a Login succeeded, not that a service is connected now; IsServiceConnected asks for
  // the current state.
  bool IsLoggedIn() const { return loggedInFlag_; }
  int ReplayServiceId() const { return replayServiceId_; }
  const std::map<int, std::vector<codec::SubscribeItem>>& Subscriptions() const { return subscriptions_; }

  // The log-in packet of a service that just connected.
  void SendLogin(int serviceId, const void* signature, int length);

 private:
  // Atomic, so the count can be read on one thread while UnsubscribeAll raises it on another.
  std::atomic<unsigned> unsubscribeAlls_{0};
  // (StkID, dynamic id, service) of a stock and kind; false when any step fails.
  struct Resolved {
    uint32_t stkId = 0;
    uint8_t dynId = 0;
    // Filled together with dynId, as the service lookup needs both.
    uint32_t market = 0;
    int serviceId = 0;
  };
  bool Resolve(const char* marketCode, int kind, int subKey, Resolved& out);
  bool ResolveId(uint32_t stkId, int kind, int subKey, Resolved& out);
  // Records a sent request; CancelRequest removes what it stored.
  void Awaiting(uint32_t requestId, bool storeExpected, int expectedCount);
  std::string StateText(int serviceId);

  CQuotenet& core_;
  // Null until Login obtains it, and not deleted by this class. Encoders are built on it even
  // while it is null, and their sends then fail.
  ILinkConnection* connection_ = nullptr;
  ILinklayer* layer_ = nullptr;
  // Set at the end of a successful Login and cleared when Login closes a service that was open.
  // The destructor closes nothing without it.
  bool loggedInFlag_ = false;
  // Ids without duplicates, in the order in which they first connected.
  std::vector<int> loggedIn_;
  // 0 while no replay service has been chosen; heartbeats, Logout and the destructor then skip it.
  int replayServiceId_ = 0;
  // The push lists by service id as SetSubscription last built them, kept so that
  // ResendSubscriptions can send them again.
  std::map<int, std::vector<codec::SubscribeItem>> subscriptions_;
};

}  // namespace quill::qn

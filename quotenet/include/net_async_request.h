// The request interface of the market-data service: log-in to the quote
// services, their connection and state, the notify sinks, the wait for the
// static data, every data request and push subscription, and the windows
// that receive data packets. One object, the library's own, used on the
// user-interface thread only. The log-in and the other waits pump the
// thread's messages while they wait, so sockets, timers and windows go on
// working (and may call back into this interface).
#pragma once

#include <cstdint>
#include <string>

#include "linklayer_api.h"
#include "net_notify_sink.h"
#include "win_types.h"

// What a service's CONNECTED report left (516 bytes in the original
// layout). Texts are UTF-8, zero-terminated.
struct ServiceInfo {
  char serverName[256];
  char serverHost[256];
  int32_t serverPort;
};
static_assert(sizeof(ServiceInfo) == 516);

// One wanted push subscription, as the host's subscription collector
// gathers them (20 bytes).
struct SubscriptionItem {
  uint32_t marketCode;  // or key; four characters, first in the lowest byte
  uint32_t stkId;       // 0 for market-wide items
  uint32_t kind;        // DATAKIND_
  uint32_t subKey;
  uint8_t flag;  // 1: a MktData table
  uint8_t isNew;  // 1 when the item was not in the previous set
  uint8_t reserved[2];
};
static_assert(sizeof(SubscriptionItem) == 20);

// One stock of a batch request (12 bytes).
struct BatchItem {
  uint32_t stkId;
  uint32_t fromDate;  // YYYYMMDD
  uint32_t toDate;
};
static_assert(sizeof(BatchItem) == 12);

// A server ranking table: data kind and market code, naturally aligned.
struct MktDataKey {
  uint16_t kind;
  uint32_t marketCode;
};
static_assert(sizeof(MktDataKey) == 8);

// The F10 information service: company texts by provider, asked for with
// RequestF10 and delivered to the receivers as kind-5 packets.
constexpr int SERVICEID_F10 = 201;

// Results: 1 or 0, request ids or -1 (0 for RequestBatch, SubscribeStock
// and SubscribeStocks), as each operation says.
struct INetAsyncRequest {
  // Opens each service in turn and waits, without a time limit, until it
  // connects, fails or CancelWait ends the wait. 1 when at least one
  // service connected.
  virtual int Login(int serviceCount, const int* serviceIds, int loginType, const char* account,
                    const void* password, int passwordLength, HWND notifyWindow, int port,
                    int signCenterCount, const char** signCenterHosts, const char* ispWord,
                    const char* filter2, const char* filter3) = 0;
  // Opens one service without waiting; errorText (UTF-8) tells why not.
  virtual int ConnectQuoteService(int serviceId, std::string* errorText) = 0;
  virtual int CloseService(int serviceId) = 0;
  virtual void Logout() = 0;
  virtual int GetServiceState(int serviceId) = 0;
  virtual int IsServiceConnected(int serviceId) = 0;
  virtual int GetServiceInfo(int serviceId, ServiceInfo* out) = 0;
  virtual void SendHeartbeat() = 0;
  virtual void CancelWait() = 0;
  virtual void SetLinklayer(ILinklayer* layer) = 0;
  // A sink already added is removed instead.
  virtual void AddNotifySink(INetNotifySink* sink) = 0;
  virtual void RemoveNotifySink(INetNotifySink* sink) = 0;
  virtual void RemoveAllNotifySinks() = 0;
  // Passwords in code page 936; the outcome arrives on service 1400.
  virtual int ChangePassword(const char* oldPassword, const char* newPassword) = 0;
  // After a log-in: waits (at most timeoutMs per stage) for the log-in
  // replies and the static data of every logged-in service.
  virtual int WaitStaticData(unsigned timeoutMs) = 0;
  // A ready packet whose total length is the u32 at its offset 2.
  virtual int SendPacket(int serviceId, const BYTE* packet) = 0;
  virtual unsigned GetLastRequestId() = 0;
  // The last status or error text (UTF-8), valid until the next change.
  virtual const char* GetLastErrorText() = 0;
  virtual int RequestData(const char* marketCode, int kind, int from, int to, int count, int flag,
                          int expectedCount) = 0;
  virtual int RequestItem(const char* marketCode, int kind, int fromDate, int toDate, int flag,
                          int expectedCount) = 0;
  virtual int RequestHistory(int kind, const char* marketCode, int reserved, int count, int flag,
                             int expectedCount) = 0;
  virtual void RegisterReceiver(HWND window, const int* keys, int count) = 0;
  virtual int UnregisterReceiver(HWND window, const int* keys, int count) = 0;
  virtual void CancelRequest(unsigned requestId) = 0;
  virtual int SetSubscription(const SubscriptionItem* items, int count, int useReplayService) = 0;
  virtual int ReleaseStock(const char* marketCode) = 0;
  virtual int UnsubscribeAll() = 0;
  virtual int UnsubscribeService(int serviceId) = 0;
  virtual int RequestMktData(const MktDataKey* keys, int count, int serviceFilter) = 0;
  virtual void ClearPendingMktData() = 0;
  virtual int ConnectReplayService(int serviceId, std::string* statusText) = 0;
  virtual int RequestById(int kind, int subKey, unsigned stkId, int date, int fromTime, int toTime,
                          int flag) = 0;
  virtual int RequestReplay(int dynamicId, const unsigned* stkIds, int count, int date, int fromTime,
                            int toTime, int flag) = 0;
  // Each reply part goes only to target as "_QUILL_WM_APP_STKRECEIVER_BATCH_DATA".
  virtual int RequestBatch(HWND target, const BatchItem* items, int count, unsigned marketCode, int kind,
                           int flag) = 0;
  virtual void CancelBatch(unsigned requestId, HWND target) = 0;
  virtual int ResendSubscriptions(int serviceId, int markAllNew) = 0;
  virtual ~INetAsyncRequest() = default;
  virtual int SubscribeStock(unsigned stkId, int kind, int subKey) = 0;
  virtual int SubscribeStocks(const unsigned* stkIds, int count, int kind, int reserved) = 0;
  // Asks the F10 service for one stock's information from a provider;
  // record is the 51-byte request record (the key in 19 bytes, then the
  // MD5 digests of the text and the index held). 1 when sent. The answer
  // reaches every receiver of kind 5 or 0 as an F10 packet, and nothing
  // else: neither the host's receiver nor the local database.
  virtual int RequestF10(int provider, const BYTE* record, int length) = 0;
  // How many times UnsubscribeAll has emptied the servers' subscriptions:
  // whoever keeps a set in force sends it whole once this moved.
  virtual unsigned GetUnsubscribeAllCount() { return 0; }
};

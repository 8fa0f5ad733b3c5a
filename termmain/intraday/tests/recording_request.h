// The market-data service's request object as the panels see it, with the
// requests and cancellations they make written down. With a real object
// behind it every call goes on to that one; without, requests get ids of
// their own (or -1 for the kinds told to fail) and nothing is sent.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "net_async_request.h"

// Sits between callers and an optional inner request object. RequestHistory, RequestById and
// CancelRequest leave entries in public vectors, which a test reads after driving the panels; the
// other overrides forward, or give a fixed answer when inner_ is null. Without an inner object
// both recorded request methods draw their ids from the one counter last_, so a history request
// and a by-id request never share an id. Each override has to cope with a null inner_, because the
// panel fixture uses the class that way.
class RecordingRequest : public INetAsyncRequest {
 public:
  // One RequestHistory call and the id its caller got back. Entries are filled by position, so the
  // field order must match the push_back in RequestHistory; neighbouring ints swapped by mistake
  // would still compile.
  struct History {
    int kind;
    std::string code;
    int reserved, count, flag, cookie;
    int id;
  };

  explicit RecordingRequest(INetAsyncRequest* inner = nullptr) : inner_(inner) {}

  // The requests of one stock's day by its id: kind, sub-key, stock id,
  // yyyymmdd and the id it was given.
  struct ById {
    // e, f and g of RequestById have no field here, so a test cannot check them through this
    // record.
    int kind, subKey;
    unsigned stkId;
    int date, id;
  };

  // In call order, with refused requests kept under id -1.
  std::vector<History> requests;
  std::vector<ById> byId;
  // Ids exactly as passed in, whether or not this object gave them out; a repeated cancel appears
  // twice.
  std::vector<unsigned> cancelled;
  // Read by RequestHistory alone and tested before inner_, so a listed kind is refused even with a
  // real object behind. RequestById takes no notice of it.
  std::set<int> failingKinds;

  // Forgets the traces but leaves failingKinds and last_ alone, so ids go on rising and one from
  // before the call is not handed out again.
  void Clear() {
    requests.clear();
    byId.clear();
    cancelled.clear();
  }

  // A failing kind keeps id at -1 and neither reaches inner_ nor advances last_. For example, with
  // no inner object, an accepted call gets 1001, a refused one -1, and the next accepted one 1002.
  int RequestHistory(int kind, const char* code, int reserved, int count, int flag, int cookie) override {
    int id = -1;
    if (!failingKinds.count(kind))
      id = inner_ ? inner_->RequestHistory(kind, code, reserved, count, flag, cookie) : ++last_;
    // Noted after the id is known, since the id is part of the entry. A null code is stored as an
    // empty string, because std::string cannot be built from a null pointer.
    requests.push_back({kind, code ? code : "", reserved, count, flag, cookie, id});
    return id;
  }
  void CancelRequest(unsigned id) override {
    // Noted before forwarding and without a look at requests or byId, so cancelling an unknown id
    // shows up too.
    cancelled.push_back(id);
    if (inner_) inner_->CancelRequest(id);
  }

  // The rest goes through unchanged, or answers "nothing done".
  int Login(int a, const int* b, int c, const char* d, const void* e, int f, HWND g, int h, int i, const char** j,
            const char* k, const char* l, const char* m) override {
    return inner_ ? inner_->Login(a, b, c, d, e, f, g, h, i, j, k, l, m) : 0;
  }
  int ConnectQuoteService(int id, std::string* text) override {
    return inner_ ? inner_->ConnectQuoteService(id, text) : 0;
  }
  int CloseService(int id) override { return inner_ ? inner_->CloseService(id) : 0; }
  void Logout() override {
    if (inner_) inner_->Logout();
  }
  int GetServiceState(int id) override { return inner_ ? inner_->GetServiceState(id) : 0; }
  int IsServiceConnected(int id) override { return inner_ ? inner_->IsServiceConnected(id) : 0; }
  // Without an inner object *out is not written, so a caller must go by the 0 returned and not by
  // the structure.
  int GetServiceInfo(int id, ServiceInfo* out) override { return inner_ ? inner_->GetServiceInfo(id, out) : 0; }
  void SendHeartbeat() override {
    if (inner_) inner_->SendHeartbeat();
  }
  void CancelWait() override {
    if (inner_) inner_->CancelWait();
  }
  void SetLinklayer(ILinklayer* layer) override {
    if (inner_) inner_->SetLinklayer(layer);
  }
  void AddNotifySink(INetNotifySink* sink) override {
    if (inner_) inner_->AddNotifySink(sink);
  }
  void RemoveNotifySink(INetNotifySink* sink) override {
    if (inner_) inner_->RemoveNotifySink(sink);
  }
  void RemoveAllNotifySinks() override {
    if (inner_) inner_->RemoveAllNotifySinks();
  }
  int ChangePassword(const char* a, const char* b) override { return inner_ ? inner_->ChangePassword(a, b) : 0; }
  int WaitStaticData(unsigned ms) override { return inner_ ? inner_->WaitStaticData(ms) : 0; }
  int SendPacket(int id, const BYTE* packet) override { return inner_ ? inner_->SendPacket(id, packet) : 0; }
  int RequestF10(int provider, const BYTE* record, int length) override {
    return inner_ ? inner_->RequestF10(provider, record, length) : 0;
  }
  // With no inner object this is 1000 before the first request, then the latest id given by
  // RequestHistory or RequestById; a refused history request does not change it.
  unsigned GetLastRequestId() override { return inner_ ? inner_->GetLastRequestId() : unsigned(last_); }
  const char* GetLastErrorText() override { return inner_ ? inner_->GetLastErrorText() : ""; }
  // The unrecorded requests for data answer -1 without an inner object, the same value a refused
  // history request gives, while RequestBatch answers 0.
  int RequestData(const char* a, int b, int c, int d, int e, int f, int g) override {
    return inner_ ? inner_->RequestData(a, b, c, d, e, f, g) : -1;
  }
  int RequestItem(const char* a, int b, int c, int d, int e, int f) override {
    return inner_ ? inner_->RequestItem(a, b, c, d, e, f) : -1;
  }
  void RegisterReceiver(HWND w, const int* keys, int n) override {
    if (inner_) inner_->RegisterReceiver(w, keys, n);
  }
  int UnregisterReceiver(HWND w, const int* keys, int n) override {
    return inner_ ? inner_->UnregisterReceiver(w, keys, n) : 0;
  }
  int SetSubscription(const SubscriptionItem* items, int n, int replay) override {
    return inner_ ? inner_->SetSubscription(items, n, replay) : 0;
  }
  int ReleaseStock(const char* code) override { return inner_ ? inner_->ReleaseStock(code) : 0; }
  int UnsubscribeAll() override { return inner_ ? inner_->UnsubscribeAll() : 0; }
  int UnsubscribeService(int id) override { return inner_ ? inner_->UnsubscribeService(id) : 0; }
  int RequestMktData(const MktDataKey* keys, int n, int filter) override {
    return inner_ ? inner_->RequestMktData(keys, n, filter) : -1;
  }
  void ClearPendingMktData() override {
    if (inner_) inner_->ClearPendingMktData();
  }
  int ConnectReplayService(int id, std::string* text) override {
    return inner_ ? inner_->ConnectReplayService(id, text) : 0;
  }
  int RequestById(int a, int b, unsigned c, int d, int e, int f, int g) override {
    // Shares last_ with RequestHistory: a history request that got 1001 is followed by 1002 here.
    const int id = inner_ ? inner_->RequestById(a, b, c, d, e, f, g) : ++last_;
    byId.push_back({a, b, c, d, id});
    return id;
  }
  int RequestReplay(int a, const unsigned* b, int c, int d, int e, int f, int g) override {
    return inner_ ? inner_->RequestReplay(a, b, c, d, e, f, g) : -1;
  }
  int RequestBatch(HWND a, const BatchItem* b, int c, unsigned d, int e, int f) override {
    return inner_ ? inner_->RequestBatch(a, b, c, d, e, f) : 0;
  }
  void CancelBatch(unsigned id, HWND target) override {
    if (inner_) inner_->CancelBatch(id, target);
  }
  int ResendSubscriptions(int id, int all) override { return inner_ ? inner_->ResendSubscriptions(id, all) : 0; }
  int SubscribeStock(unsigned id, int kind, int subKey) override {
    return inner_ ? inner_->SubscribeStock(id, kind, subKey) : 0;
  }
  int SubscribeStocks(const unsigned* ids, int n, int kind, int reserved) override {
    return inner_ ? inner_->SubscribeStocks(ids, n, kind, reserved) : 0;
  }

 private:
  // Not owned: nothing here deletes it, so it must outlive the calls made through this object.
  INetAsyncRequest* inner_;
  // Incremented before use, so the first id given out is 1001.
  int last_ = 1000;
};

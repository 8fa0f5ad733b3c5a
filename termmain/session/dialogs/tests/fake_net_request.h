// A request object of the market-data service for the shell's window
// tests: it answers from fields the test sets and records what it was
// asked, and keeps its notify sinks so a test can speak through them.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "net_async_request.h"

// Calls run at once on the caller's thread, and no notice goes out by itself: a test calls Notify
// to play the service's later answer. The map connected ties the methods together, since
// connecting, closing, the connection query and RequestF10 all read or change it. Methods that the
// tests do not steer do nothing or return a fixed value.
class FakeNetRequest : public INetAsyncRequest {
 public:
  // ---- what the test sets ----
  int changeResult = 1;
  int loginResult = 1;
  int closeResult = 1;
  std::string lastText;
  // Read with operator[], so asking about an unknown service adds an entry of 0, which means not
  // connected.
  std::map<int, int> connected;  // service id -> 1 connected
  std::map<int, int> states;     // service id -> state
  std::map<int, ServiceInfo> infos;
  // Called once the login is in logins and before loginResult is returned, so the callback can
  // look at the record or still change the result.
  std::function<void()> duringLogin;  // runs inside Login, as its wait would
  // Called after the id is logged but before lastText and connected are read: a callback that sets
  // connected[id] = 1 makes the same call return 1.
  std::function<void(int)> duringConnect;  // runs inside ConnectQuoteService

  // ---- what it saw ----
  std::vector<std::pair<std::string, std::string>> passwordChanges;
  struct LoginCall {
    std::vector<int> services;
    int loginType = 0;
    std::string account, password, isp;
    HWND window = 0;
    int port = 0;
    std::vector<std::string> hosts;
  };
  std::vector<LoginCall> logins;
  std::vector<int> connects, closes;
  int waits = 0, cancels = 0;
  // Borrowed pointers in order of registration. A sink has to be removed before it is destroyed,
  // or Notify would call a dead object.
  std::vector<INetNotifySink*> sinks;
  std::vector<std::vector<SubscriptionItem>> subscriptions;
  // Only the window handles are recorded; the service lists passed with them are dropped.
  std::vector<HWND> receivers, unregistered;
  std::vector<std::pair<int, std::vector<uint8_t>>> f10Requests;  // provider, record

  void Notify(int kind, int service, const char* text, int code, int state) {
    // Walks a copy, because a sink may remove itself while it handles the notice and that would
    // invalidate the iteration over sinks. A sink removed during the round is still in the copy,
    // so it has to stay alive until the round ends.
    auto copy = sinks;
    for (INetNotifySink* s : copy) s->OnNetNotify(kind, service, text, code, state);
  }

  int Login(int serviceCount, const int* serviceIds, int loginType, const char* account, const void* password,
            int passwordLength, HWND notifyWindow, int port, int signCenterCount, const char** hosts,
            const char* ispWord, const char*, const char*) override {
    LoginCall c;
    // Copies the ids out of the caller's array, so the record outlives the call: with serviceCount
    // 2 the elements at index 0 and 1 are taken.
    c.services.assign(serviceIds, serviceIds + serviceCount);
    c.loginType = loginType;
    c.account = account ? account : "";
    // Taken by its length, so a zero byte inside the password is kept.
    c.password.assign(static_cast<const char*>(password), size_t(passwordLength));
    c.window = notifyWindow;
    c.port = port;
    for (int i = 0; i < signCenterCount; ++i) c.hosts.push_back(hosts[i]);
    c.isp = ispWord ? ispWord : "";
    logins.push_back(c);
    if (duringLogin) duringLogin();
    return loginResult;
  }
  int ConnectQuoteService(int serviceId, std::string* errorText) override {
    connects.push_back(serviceId);
    if (duringConnect) duringConnect(serviceId);
    // Filled whatever the result, so a test sets lastText to the text that fits the outcome it
    // wants.
    if (errorText) *errorText = lastText;
    return connected[serviceId];
  }
  int CloseService(int serviceId) override {
    closes.push_back(serviceId);
    // With closeResult 0 the attempt is still logged in closes, but the service stays connected.
    if (closeResult) connected[serviceId] = 0;
    return closeResult;
  }
  void Logout() override {}
  int GetServiceState(int serviceId) override { return states[serviceId]; }
  int IsServiceConnected(int serviceId) override { return connected[serviceId]; }
  int GetServiceInfo(int serviceId, ServiceInfo* out) override {
    auto it = infos.find(serviceId);
    // Without a record the answer is 0 and out is left untouched.
    if (it == infos.end() || !out) return 0;
    *out = it->second;
    return 1;
  }
  void SendHeartbeat() override {}
  void CancelWait() override { ++cancels; }
  void SetLinklayer(ILinklayer*) override {}
  void AddNotifySink(INetNotifySink* sink) override {
    // Adding works as a switch: a sink that is already present is taken out, so two calls with the
    // same pointer leave it unregistered and a third puts it back. Code under test therefore has
    // to register once only.
    auto it = std::find(sinks.begin(), sinks.end(), sink);
    if (it != sinks.end()) sinks.erase(it);
    else sinks.push_back(sink);
  }
  void RemoveNotifySink(INetNotifySink* sink) override {
    // A sink that is not in the list changes nothing, so removing twice does no harm.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
  }
  void RemoveAllNotifySinks() override { sinks.clear(); }
  int ChangePassword(const char* oldPassword, const char* newPassword) override {
    passwordChanges.emplace_back(oldPassword, newPassword);
    return changeResult;
  }
  int WaitStaticData(unsigned) override {
    // Returns at once, so a test never blocks here and can count the waits instead.
    ++waits;
    return 1;
  }
  int SendPacket(int, const BYTE*) override { return 0; }
  unsigned GetLastRequestId() override { return 0; }
  // The pointer is good only until lastText is changed again.
  const char* GetLastErrorText() override { return lastText.c_str(); }
  int RequestData(const char*, int, int, int, int, int, int) override { return 0; }
  int RequestItem(const char*, int, int, int, int, int) override { return 0; }
  int RequestHistory(int, const char*, int, int, int, int) override { return 0; }
  void RegisterReceiver(HWND window, const int*, int) override { receivers.push_back(window); }
  int UnregisterReceiver(HWND window, const int*, int) override {
    unregistered.push_back(window);
    return 1;
  }
  void CancelRequest(unsigned) override {}
  int SetSubscription(const SubscriptionItem* items, int count, int) override {
    // The items are copied, so the test can read them after the caller's array is gone.
    subscriptions.emplace_back(items, items + count);
    return 1;
  }
  int ReleaseStock(const char*) override { return 0; }
  int UnsubscribeAll() override { return 0; }
  int UnsubscribeService(int) override { return 0; }
  int RequestMktData(const MktDataKey*, int, int) override { return 0; }
  void ClearPendingMktData() override {}
  int ConnectReplayService(int, std::string*) override { return 0; }
  int RequestById(int, int, unsigned, int, int, int, int) override { return 0; }
  int RequestReplay(int, const unsigned*, int, int, int, int, int) override { return 0; }
  int RequestBatch(HWND, const BatchItem*, int, unsigned, int, int) override { return 0; }
  void CancelBatch(unsigned, HWND) override {}
  int ResendSubscriptions(int, int) override { return 0; }
  int SubscribeStock(unsigned, int, int) override { return 0; }
  int SubscribeStocks(const unsigned*, int, int, int) override { return 0; }
  int RequestF10(int provider, const BYTE* record, int length) override {
    // Logged before the connection is looked at, so a request shows up here even when the call
    // returns 0.
    f10Requests.push_back({provider, std::vector<uint8_t>(record, record + length)});
    return connected[SERVICEID_F10];
  }
};

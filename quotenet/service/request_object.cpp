/*
 * Logs in to the quote services over one link connection and turns data requests and push
 * subscriptions into packets on the right service. A request resolves its stock or market through
 * the security index to a dynamic id and a service, takes a new request id from the core, sends
 * through a temporary CRequestEncoder and then records the id as outstanding. SetLinklayer and
 * then Login must come first, since Login is what obtains connection_. Blocking calls share the
 * core's WaitState: its stop flag, the failed services and the replies that have arrived.
 * loggedIn_ lists the services that reached the connected state in Login, and heartbeats, cancels
 * and unsubscribes go out along it.
 */
#include "request_object.h"

#include <algorithm>
#include <cstring>

#include "clock.h"
#include "net_errors.h"
#include "quotenet_core.h"
#include "reply_dispatcher.h"
#include "request_encoder.h"
#include "text_codec.h"

namespace quill::qn {
namespace {

// SetSubscription uses these two markets when a market data item names none.
const uint32_t kSHHQ = proto::MarketCodeValue("SHHQ");
const uint32_t kSZHQ = proto::MarketCodeValue("SZHQ");

// The market-code record of a market-wide request: the four characters and zeros.
void MarketRecord(uint32_t market, char record[kMarketCodeRecordSize]) {
  // Callers pass an uninitialised stack array and the store below fills just four bytes, so the
  // rest has to be cleared first.
  std::memset(record, 0, kMarketCodeRecordSize);
  StoreU32LE(reinterpret_cast<uint8_t*>(record), market);
}

// The state texts of the log-in wait; empty for the states that show the
// last status text.
const char* StateWord(int state) {
  switch (state) {
    case SERVICESTATE_NONE: return "连接不存在,连接服务器失败";
    case SERVICESTATE_SIGNING: return "正在连接签名中心...";
    case SERVICESTATE_CONNECTING: return "正在连接服务器...";
    case SERVICESTATE_CONNECTED: return "连接服务器成功.";
    // Null, not an empty string, is what makes StateText fall back to the core's last text.
    default: return nullptr;
  }
}

}  // namespace

// Closes services just when loggedInFlag_ is set, which Login does once at least one service has
// connected. The connection must still be alive at this point, because it is called but not owned
// here.
CNetAsyncRequest::~CNetAsyncRequest() {
  if (!loggedInFlag_ || !connection_) return;
  for (int id : loggedIn_) connection_->CloseService(id);
  if (replayServiceId_) connection_->CloseService(replayServiceId_);
}

std::string CNetAsyncRequest::StateText(int serviceId) {
  int state = GetServiceState(serviceId);
  if (const char* word = StateWord(state)) return word;
  return wp::TruncateBytes(core_.LastText(), 127, CP_UTF8);
}

// Blocks while it opens the services one after another. A bad argument, a failed Configure, or a
// failed close or open ends the whole log-in with 0, whereas a service that fails or is stopped
// during its wait is passed over and the next one is tried. Without a link layer it answers 0 with
// no notice.
int CNetAsyncRequest::Login(int serviceCount, const int* serviceIds, int loginType, const char* account,
                            const void* password, int passwordLength, HWND notifyWindow, int port,
                            int signCenterCount, const char** signCenterHosts, const char* ispWord,
                            const char* filter2, const char* filter3) {
  if (!layer_) return 0;
  if (serviceCount <= 0 || !serviceIds) {
    core_.MessageNotice(0, "登录失败,服务类型不能为空！", int(NETERR_SYSTEM));
    return 0;
  }
  if (signCenterCount <= 0 || !signCenterHosts) {
    core_.MessageNotice(0, "登录失败,签名中心列表不能为空！", int(NETERR_SYSTEM));
    return 0;
  }
  connection_ = layer_->GetConnection(loginType, account);
  if (!connection_) {
    core_.MessageNotice(0, "登录失败,原因是获取连接管理器对象失败！", int(NETERR_SYSTEM));
    return 0;
  }
  // Each sign centre host gets the same port: three hosts and port 80 give {80, 80, 80}.
  std::vector<int> ports(size_t(signCenterCount), port);
  int r = connection_->Configure(password, passwordLength, signCenterCount, signCenterHosts, ports.data(),
                                 notifyWindow, ispWord, filter2, filter3);
  if (r != 0) {
    core_.MessageNotice(0, "登录失败,初始化连接管理器对象失败！", r);
    return 0;
  }
  WaitState& waits = core_.Waits();
  int connected = 0;
  for (int i = 0; i < serviceCount; ++i) {
    const int id = serviceIds[i];
    const int s = connection_->GetServiceState(id);
    // A service that is already open or on its way is closed first, so that OpenService below
    // begins from a closed state.
    if (s == SERVICESTATE_SIGNING || s == SERVICESTATE_CONNECTING || s == SERVICESTATE_CONNECTED) {
      r = connection_->CloseService(id);
      if (r != 0) {
        core_.MessageNotice(id, Format("Service[%d]连接己存在,断开连接失败！", id), r);
        return 0;
      }
      loggedInFlag_ = false;
    }
    // Old stop and failure marks go before OpenService. Cleared later, they could wipe out a
    // failure reported during the open; left in place, they would end the new wait at once.
    waits.stop = false;
    waits.failed.erase(id);
    r = connection_->OpenService(id, &core_, nullptr, 0);
    if (r != 0) {
      core_.MessageNotice(id, Format("连接行情服务[%d]失败！", id), r);
      return 0;
    }
    // Sets no time limit of its own: it ends on a stop, on this service's failure or on the
    // connected state.
    for (;;) {
      core_.WaitTurn();
      // The stop is used up here and ends this service's wait alone; the outer loop goes on to the
      // next service.
      if (waits.stop) {
        waits.stop = false;
        break;
      }
      // Only this service's failure ends its wait.
      if (waits.failed.count(id)) break;
      // Read before the notice, so the connected state is still announced before the loop is left.
      const bool done = GetServiceState(id) == SERVICESTATE_CONNECTED;
      core_.MessageNotice(id, StateText(id), 0);
      if (done) {
        // A repeated log-in must not list a service twice, or heartbeats and cancels would go to
        // it twice. Closing a service does not take it off the list.
        if (std::find(loggedIn_.begin(), loggedIn_.end(), id) == loggedIn_.end()) loggedIn_.push_back(id);
        ++connected;
        break;
      }
      core_.PumpOne();
    }
  }
  // One connected service is enough: of two, with one failing, connected is 1 and the answer is 1.
  if (connected == 0) return 0;
  loggedInFlag_ = true;
  return 1;
}

// Does not wait: 1 means that the service was already connected or that its opening was started.
// The id is not added to loggedIn_, so this call alone does not bring it heartbeats or cancels.
// errorText is written just when closing a half-open service fails; an open failure goes out as a
// notice.
int CNetAsyncRequest::ConnectQuoteService(int serviceId, std::string* errorText) {
  if (!connection_) return 0;
  const int s = connection_->GetServiceState(serviceId);
  if (s == SERVICESTATE_SIGNING || s == SERVICESTATE_CONNECTING) {
    if (connection_->CloseService(serviceId) != 0) {
      if (errorText) *errorText = Format("Service[%d]连接己存在,断开连接失败！", serviceId);
      return 0;
    }
  } else if (s == SERVICESTATE_CONNECTED) {
    return 1;
  }
  // Must precede the open, so that a later wait does not take an earlier failure for a new one.
  core_.Waits().failed.erase(serviceId);
  int r = connection_->OpenService(serviceId, &core_, nullptr, 0);
  if (r != 0) {
    core_.MessageNotice(serviceId, Format("连接行情服务[%d]失败！", serviceId), r);
    return 0;
  }
  return 1;
}

// Unlike ConnectQuoteService, blocks until the service is connected, has failed or the wait is
// stopped.
int CNetAsyncRequest::ConnectReplayService(int serviceId, std::string* statusText) {
  // Stored before the connection test, so heartbeats, Logout and RequestReplay use this id
  // whatever the outcome.
  replayServiceId_ = serviceId;
  if (!connection_) return 0;
  const int s = connection_->GetServiceState(serviceId);
  if (s == SERVICESTATE_SIGNING || s == SERVICESTATE_CONNECTING) {
    if (connection_->CloseService(serviceId) != 0) {
      if (statusText) *statusText = Format("Service[%d]连接己存在,断开连接失败！", serviceId);
      return 0;
    }
  } else if (s == SERVICESTATE_CONNECTED) {
    return 1;
  }
  WaitState& waits = core_.Waits();
  waits.failed.erase(serviceId);
  int r = connection_->OpenService(serviceId, &core_, nullptr, 0);
  if (r != 0) {
    core_.MessageNotice(serviceId, Format("连接重放服务[%d]失败！", serviceId), r);
    return 0;
  }
  for (;;) {
    core_.WaitTurn();
    if (waits.stop) {
      waits.stop = false;
      return 0;
    }
    if (waits.failed.count(serviceId)) return 0;
    const bool done = GetServiceState(serviceId) == SERVICESTATE_CONNECTED;
    // Overwritten on each turn, so after success the caller is left with the text of the last
    // turn.
    if (statusText) *statusText = StateText(serviceId);
    if (done) return 1;
    core_.PumpOne();
  }
}

// Waits until one logged-in service has answered its log-in, then takes the services in turn: wait
// for its reply or failure, send its prepared static request, wait for the data. The timeout
// applies to each wait and not to the whole call; two services can mean 1 + 2 * 2 = 5 waits of
// timeoutMs.
int CNetAsyncRequest::WaitStaticData(unsigned timeoutMs) {
  WaitState& waits = core_.Waits();
  waits.stop = false;
  auto anyReplied = [&] {
    for (int id : loggedIn_)
      if (waits.loginReplied.count(id)) return true;
    return false;
  };
  // With no logged-in service the predicate cannot become true, so this ends in a stop or a
  // timeout and answers 0.
  if (core_.WaitUntil(anyReplied, timeoutMs) != WaitOutcome::kDone) return 0;
  int result = 0;
  for (int id : loggedIn_) {
    // A reply that came while another service was waited on is not lost.
    auto replied = [&] { return waits.loginReplied.count(id) != 0 || waits.failed.count(id) != 0; };
    // Only a stop returns here. After a timeout or a failure the service still gets its request if
    // one is prepared.
    if (core_.WaitUntil(replied, timeoutMs) == WaitOutcome::kStopped) return 0;
    const std::vector<uint8_t>& request = core_.Dispatcher().PreparedStaticRequest(id);
    if (request.empty()) continue;
    // Erased before the send, so that data from an earlier request does not end the wait and a
    // quick answer is not wiped out.
    waits.staticArrived.erase(id);
    // The request stays prepared: a copy goes out.
    std::vector<uint8_t> copy = request;
    if (SendPacket(id, copy.data()) != 1) continue;
    auto arrived = [&] { return waits.staticArrived.count(id) != 0 || waits.failed.count(id) != 0; };
    // A timeout leaves result as it was. If the first service delivers and the second times out,
    // result stays 1; if the second fails instead, it becomes 0.
    WaitOutcome outcome = core_.WaitUntil(arrived, timeoutMs);
    if (outcome == WaitOutcome::kStopped) result = 0;
    else if (outcome == WaitOutcome::kDone) result = waits.staticArrived.count(id) ? 1 : 0;
  }
  if (result == 1) {
    // RequestHistory and RequestById read the receiver's trade date, so those relying on it belong
    // after this call.
    if (IStkReceiver* receiver = core_.Receiver()) receiver->SetTradeDate(core_.Dispatcher().NewestOpenDate());
  }
  return result;
}

int CNetAsyncRequest::CloseService(int serviceId) {
  if (!connection_) return 0;
  return connection_->CloseService(serviceId) == 0 ? 1 : 0;
}

void CNetAsyncRequest::Logout() {
  // Walks a copy, so a change to loggedIn_ while services close cannot upset the loop.
  for (int id : std::vector<int>(loggedIn_)) CloseService(id);
  if (replayServiceId_) CloseService(replayServiceId_);
}

int CNetAsyncRequest::GetServiceState(int serviceId) {
  // Id 0 stands for no service, which is also the value replayServiceId_ starts with.
  if (!connection_ || serviceId == 0) return SERVICESTATE_NONE;
  return connection_->GetServiceState(serviceId);
}

int CNetAsyncRequest::IsServiceConnected(int serviceId) {
  return GetServiceState(serviceId) == SERVICESTATE_CONNECTED ? 1 : 0;
}

// On 0 the caller's struct is left untouched.
int CNetAsyncRequest::GetServiceInfo(int serviceId, ServiceInfo* out) {
  auto it = core_.ServiceInfos().find(serviceId);
  if (it == core_.ServiceInfos().end() || !out) return 0;
  *out = it->second;
  return 1;
}

void CNetAsyncRequest::SendHeartbeat() {
  CRequestEncoder encoder(connection_);
  for (int id : loggedIn_) encoder.SendHeartbeat(id);
  if (replayServiceId_) encoder.SendHeartbeat(replayServiceId_);
}

void CNetAsyncRequest::SendLogin(int serviceId, const void* signature, int length) {
  // A negative length counts as zero; cast directly, -1 would become 4294967295.
  CRequestEncoder(connection_).SendLogin(serviceId, signature, unsigned(length < 0 ? 0 : length));
}

void CNetAsyncRequest::CancelWait() {
  // Set before Wake, so the woken loop finds the flag. The loops in Login and ConnectReplayService
  // reset it once they have seen it.
  core_.Waits().stop = true;
  core_.Wake();
}

void CNetAsyncRequest::AddNotifySink(INetNotifySink* sink) {
  if (!sink) return;
  std::vector<INetNotifySink*>& sinks = core_.Sinks();
  auto it = std::find(sinks.rbegin(), sinks.rend(), sink);
  if (it != sinks.rend()) {
    sinks.erase(std::next(it).base());
    return;
  }
  sinks.push_back(sink);
}

void CNetAsyncRequest::RemoveNotifySink(INetNotifySink* sink) {
  if (!sink) return;
  std::vector<INetNotifySink*>& sinks = core_.Sinks();
  sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

void CNetAsyncRequest::RemoveAllNotifySinks() { core_.Sinks().clear(); }

// Answers 1 when the connection accepts the call. A missing connection or a refusal leaves its
// reason in the core's last text, but a null password sets no text. The lengths leave out the
// closing zero, so "abc" is passed as 3.
int CNetAsyncRequest::ChangePassword(const char* oldPassword, const char* newPassword) {
  if (!oldPassword || !newPassword) return 0;
  if (!connection_) {
    core_.SetLastText("修改密码失败，系统错误");
    return 0;
  }
  int r = connection_->ChangePassword(oldPassword, int(std::strlen(oldPassword)), newPassword,
                                      int(std::strlen(newPassword)), &core_);
  if (r != 0) {
    core_.SetLastText(GetNetErrorText(unsigned(r)));
    return 0;
  }
  return 1;
}

int CNetAsyncRequest::SendPacket(int serviceId, const BYTE* packet) {
  return CRequestEncoder(connection_).SendRaw(serviceId, packet);
}

unsigned CNetAsyncRequest::GetLastRequestId() { return core_.LastRequestId(); }

// The pointer belongs to the string behind LastText: do not free it, and copy the text if it has
// to outlast the next status change.
const char* CNetAsyncRequest::GetLastErrorText() { return core_.LastText().c_str(); }

// Each step feeds the next: the stock id and kind give the dynamic id and market, and those two
// give the service. On false, out may be partly filled and must not be used. Stock id 0 is refused
// before the index is asked.
bool CNetAsyncRequest::ResolveId(uint32_t stkId, int kind, int subKey, Resolved& out) {
  out.stkId = stkId;
  CSecurityIndex& index = core_.Index();
  return stkId != 0 && index.SelectDynamicIdForStock(stkId, kind, subKey, &out.dynId, &out.market) &&
         index.FindServiceForDynamicId(out.market, out.dynId, &out.serviceId);
}

bool CNetAsyncRequest::Resolve(const char* marketCode, int kind, int subKey, Resolved& out) {
  uint32_t stkId = 0;
  return core_.Index().GetStkIdByMarketCode(marketCode, &stkId) && ResolveId(stkId, kind, subKey, out);
}

// Called after a successful send, so a request that never left is not listed as outstanding. The
// expected count is kept for requests made by market code; those made by stock id pass false.
void CNetAsyncRequest::Awaiting(uint32_t requestId, bool storeExpected, int expectedCount) {
  core_.Outstanding().insert(requestId);
  if (storeExpected) core_.ExpectedCounts()[requestId] = expectedCount;
}

// The pattern of the single-stock requests: resolve, take an id, send, record. It answers the
// request id, or -1 when the stock has no route or the send fails.
int CNetAsyncRequest::RequestData(const char* marketCode, int kind, int from, int to, int count, int flag,
                                  int expectedCount) {
  Resolved r;
  if (!Resolve(marketCode, kind, 0, r)) return -1;
  const uint32_t id = core_.NewRequestId();
  if (!CRequestEncoder(connection_).SendData(r.serviceId, id, r.dynId, r.stkId, from, to, count, flag)) return -1;
  Awaiting(id, true, expectedCount);
  return int(id);
}

int CNetAsyncRequest::RequestItem(const char* marketCode, int kind, int fromDate, int toDate, int flag,
                                  int expectedCount) {
  Resolved r;
  if (!Resolve(marketCode, kind, 0, r)) return -1;
  const uint32_t id = core_.NewRequestId();
  if (!CRequestEncoder(connection_).SendListRange(r.serviceId, id, r.dynId, r.stkId, fromDate, toDate, flag))
    return -1;
  Awaiting(id, true, expectedCount);
  return int(id);
}

int CNetAsyncRequest::RequestHistory(int kind, const char* marketCode, int reserved, int count, int flag,
                                     int expectedCount) {
  Resolved r;
  if (!Resolve(marketCode, kind, 0, r)) return -1;
  // Without a receiver the trade date is 0, and the request goes out with that value.
  const int tradeDate = core_.Receiver() ? int(core_.Receiver()->GetTradeDate()) : 0;
  const uint32_t id = core_.NewRequestId();
  CRequestEncoder encoder(connection_);
  int sent;
  if (kind == int(DATAKIND_MINUTE)) {
    // The end time -1 becomes 0xFFFFFFFF in the item, the largest value the field can hold, so the
    // range runs from 0 with no effective upper bound.
    sent = encoder.SendListDay(r.serviceId, id, r.dynId, r.stkId, tradeDate, 0, -1, flag);
  } else if (kind == int(DATAKIND_EXRIGHTS)) {
    // Start date 0 and end date tradeDate leave the range open towards the past.
    codec::ListItem item{r.dynId, r.stkId, 0, 0, 0, uint32_t(tradeDate), 0};
    sent = encoder.SendListItems(r.serviceId, id, &item, 1, flag);
  } else {
    // The count goes out negated with both bounds on the trade date: a count of 250 is sent as
    // -250.
    sent = encoder.SendData(r.serviceId, id, r.dynId, r.stkId, tradeDate, tradeDate, -count, flag);
  }
  // Id 0xFFFFFFFF would reach the caller as -1, the failure answer, so neither it nor 0 is
  // recorded.
  if (!sent || id == 0 || int(id) == -1) return -1;
  Awaiting(id, true, expectedCount);
  return int(id);
}

void CNetAsyncRequest::RegisterReceiver(HWND window, const int* keys, int count) {
  core_.AddReceiver(window, keys, count);
}

int CNetAsyncRequest::UnregisterReceiver(HWND window, const int* keys, int count) {
  return core_.RemoveReceiver(window, keys, count);
}

void CNetAsyncRequest::CancelRequest(unsigned requestId) {
  CRequestEncoder encoder(connection_);
  // The service that took a request is not recorded with its id, so the cancel goes to each
  // logged-in service. The local traces are dropped afterwards whether or not those sends succeed.
  for (int id : loggedIn_) encoder.SendCancel(id, requestId);
  core_.Dispatcher().DropQueuedParts(requestId);
  core_.ExpectedCounts().erase(requestId);
  core_.Outstanding().erase(requestId);
  core_.PastDayRequests().erase(requestId);
}

// Replaces the stored subscriptions and sends the new ones. An item with flag 1 asks for market
// data, one with a stock id for that stock, and one with just a market code for the whole market.
// Null or empty input returns before the clear, so the old lists survive it.
int CNetAsyncRequest::SetSubscription(const SubscriptionItem* items, int count, int useReplayService) {
  if (!items || count <= 0) return 0;
  subscriptions_.clear();
  CSecurityIndex& index = core_.Index();
  int added = 0;
  // Adds a key unless the same kind and market already wait. The lock covers a single insertion
  // and is free again before FlushPendingMktData runs.
  auto addPending = [&](uint16_t kind, uint32_t market) {
    std::lock_guard lock(core_.MktDataLock());
    std::vector<MktDataKey>& pending = core_.PendingMktData();
    for (const MktDataKey& k : pending)
      if (k.kind == kind && k.marketCode == market) return;
    pending.push_back(MktDataKey{kind, market});
  };
  for (int i = 0; i < count; ++i) {
    const SubscriptionItem& item = items[i];
    if (item.flag == 1) {
      // Only the low 16 bits count: 0x10005 becomes 5.
      const auto kind = uint16_t(item.kind & 0xFFFF);
      if (item.marketCode != 0) {
        addPending(kind, item.marketCode);
        added += 1;
      } else {
        addPending(kind, kSHHQ);
        addPending(kind, kSZHQ);
        added += 2;
      }
    } else if (item.stkId != 0) {
      Resolved r;
      // A stock that does not resolve is left out and the remaining items go on, unlike in
      // SubscribeStocks.
      if (ResolveId(item.stkId, int(item.kind), int(item.subKey), r))
        subscriptions_[r.serviceId].push_back({item.stkId, r.dynId, item.isNew});
    } else if (item.marketCode != 0) {
      char record[kMarketCodeRecordSize];
      MarketRecord(item.marketCode, record);
      uint8_t dynId = 0;
      if (!index.SelectDynamicId(record, int(item.kind), int(item.subKey), &dynId)) continue;
      int serviceId = 0;
      // The replay service takes market-wide items without a service lookup. Stock items above go
      // to their resolved service whatever useReplayService says.
      if (useReplayService) serviceId = replayServiceId_;
      else if (!index.FindServiceForDynamicId(item.marketCode, dynId, &serviceId)) continue;
      // A market-wide item carries the market code where a stock item carries the stock id.
      subscriptions_[serviceId].push_back({item.marketCode, dynId, item.isNew});
    }
  }
  ResendSubscriptions(0, 0);
  if (added > 0) core_.FlushPendingMktData(0);
  return 0;
}

// Sends the stored lists again, for one service or, with serviceId 0, for all of them, and answers
// how many were sent.
int CNetAsyncRequest::ResendSubscriptions(int serviceId, int markAllNew) {
  CRequestEncoder encoder(connection_);
  int sent = 0;
  for (const auto& [service, list] : subscriptions_) {
    if (serviceId != 0 && serviceId != service) continue;
    // Marking works on a copy, so the stored items keep the new flags they were given.
    std::vector<codec::SubscribeItem> items = list;
    if (markAllNew)
      for (codec::SubscribeItem& item : items) item.m_nNew = 1;
    if (encoder.SendSubscription(service, items.data(), int(items.size()))) ++sent;
  }
  return sent;
}

// subscriptions_ is kept, so a later ResendSubscriptions sends the old lists once more. The answer
// is 1 if at least one service took the empty list.
int CNetAsyncRequest::UnsubscribeAll() {
  ++unsubscribeAlls_;
  ClearPendingMktData();
  CRequestEncoder encoder(connection_);
  int any = 0;
  for (int id : loggedIn_)
    if (encoder.SendEmptySubscription(id)) any = 1;
  return any;
}

int CNetAsyncRequest::UnsubscribeService(int serviceId) {
  return CRequestEncoder(connection_).SendEmptySubscription(serviceId);
}

void CNetAsyncRequest::ClearPendingMktData() {
  // The same lock as in SetSubscription, as both change the pending list.
  std::lock_guard lock(core_.MktDataLock());
  core_.PendingMktData().clear();
}

// Groups the keys by service so that each service gets one packet. Keys without a service are
// skipped.
int CNetAsyncRequest::RequestMktData(const MktDataKey* keys, int count, int serviceFilter) {
  if (!keys || count <= 0) return 0;
  std::map<int, std::vector<proto::MktDataItem>> byService;
  CSecurityIndex& index = core_.Index();
  for (int i = 0; i < count; ++i) {
    int serviceId = 0;
    if (!index.FindServiceForKind(keys[i].marketCode, keys[i].kind, &serviceId)) continue;
    proto::MktDataItem item;
    item.kind = keys[i].kind;
    item.market = keys[i].marketCode;
    const uint8_t* digest = nullptr;
    // Copies 16 bytes, so the digest from the index must be at least that long. Without one the
    // item keeps its initial digest.
    if (index.GetMktDataDigest(keys[i].marketCode, keys[i].kind, &digest)) std::memcpy(item.digest.data(), digest, 16);
    byService[serviceId].push_back(item);
  }
  CRequestEncoder encoder(connection_);
  int result = 0;
  for (const auto& [service, items] : byService) {
    if (serviceFilter != 0 && serviceFilter != service) continue;
    // Services go out in ascending id order and the answer is that of the last one sent; it stays
    // 0 if the filter matches none.
    result = encoder.SendMktData(service, items.data(), int(items.size()));
  }
  return result;
}

int CNetAsyncRequest::RequestById(int kind, int subKey, unsigned stkId, int date, int fromTime, int toTime,
                                  int flag) {
  Resolved r;
  if (!ResolveId(stkId, kind, subKey, r)) return -1;
  const uint32_t id = core_.NewRequestId();
  if (!CRequestEncoder(connection_).SendListDay(r.serviceId, id, r.dynId, stkId, date, fromTime, toTime, flag))
    return -1;
  Awaiting(id, false, 0);
  // A past day's quotes, minutes and series (a replay, a dated minute line)
  // must not become the live quote, the latest records or the stored day.
  const uint32_t tradeDate = core_.Receiver() ? core_.Receiver()->GetTradeDate() : 0;
  // The dates are compared as plain integers. A date equal to or after the trade date is not
  // marked, nor is any date while the trade date is still 0.
  if (date > 0 && tradeDate > 0 && uint32_t(date) < tradeDate) core_.PastDayRequests().insert(id);
  return int(id);
}

// Asks the index nothing: the caller supplies the dynamic id, which is cut to 8 bits and so must
// lie in 0 to 255. One request id covers all the stocks.
int CNetAsyncRequest::RequestReplay(int dynamicId, const unsigned* stkIds, int count, int date, int fromTime,
                                    int toTime, int flag) {
  if (!stkIds || count <= 0) return -1;
  const uint32_t id = core_.NewRequestId();
  if (!CRequestEncoder(connection_).SendListStocks(replayServiceId_, id, uint8_t(dynamicId), stkIds, count, date,
                                                   fromTime, toTime, flag))
    return -1;
  Awaiting(id, false, 0);
  return int(id);
}

// One dynamic id and service are looked up for the market and used for all items, so a batch must
// not mix markets. Failure answers 0 here, not -1 as in the single requests.
int CNetAsyncRequest::RequestBatch(HWND target, const BatchItem* items, int count, unsigned marketCode, int kind,
                                   int flag) {
  if (!items || count <= 0) return 0;
  char record[kMarketCodeRecordSize];
  MarketRecord(marketCode, record);
  uint8_t dynId = 0;
  int serviceId = 0;
  CSecurityIndex& index = core_.Index();
  if (!index.SelectDynamicId(record, kind, 0, &dynId) || !index.FindServiceForDynamicId(marketCode, dynId, &serviceId))
    return 0;
  std::vector<codec::ListItem> list(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) list[size_t(i)] = {dynId, items[i].stkId, items[i].fromDate, 0, 0, items[i].toDate, 0};
  const uint32_t id = core_.NewRequestId();
  // The window is entered before the packet leaves, so the target is in place when an answer
  // comes.
  BatchTarget& batch = core_.Batches()[id];
  batch.window = target;
  if (!CRequestEncoder(connection_).SendListItems(serviceId, id, list.data(), count, flag)) {
    // After a failed send the entry stays but no longer names a window.
    batch.window = 0;
    return 0;
  }
  return int(id);
}

void CNetAsyncRequest::CancelBatch(unsigned requestId, HWND target) {
  auto it = core_.Batches().find(requestId);
  // Detaches the window just when it is the one the batch was made for; the cancel below goes out
  // in either case.
  if (it != core_.Batches().end() && it->second.window == target) it->second.window = 0;
  CancelRequest(requestId);
}

// Sent at once but not stored in subscriptions_, so ResendSubscriptions does not repeat it.
int CNetAsyncRequest::SubscribeStock(unsigned stkId, int kind, int subKey) {
  Resolved r;
  if (!ResolveId(stkId, kind, subKey, r)) return 0;
  codec::SubscribeItem item{stkId, r.dynId, 1};
  return CRequestEncoder(connection_).SendSubscription(r.serviceId, &item, 1);
}

int CNetAsyncRequest::SubscribeStocks(const unsigned* stkIds, int count, int kind, int reserved) {
  if (reserved != 0 || !stkIds) return 0;
  std::map<int, std::vector<codec::SubscribeItem>> byService;
  for (int i = 0; i < count; ++i) {
    Resolved r;
    // All or nothing: sending starts after this loop, so one unresolved stock returns 0 with
    // nothing sent.
    if (!ResolveId(stkIds[i], kind, 0, r)) return 0;
    byService[r.serviceId].push_back({stkIds[i], r.dynId, 1});
  }
  CRequestEncoder encoder(connection_);
  int result = 0;
  for (const auto& [service, items] : byService)
    result = encoder.SendSubscription(service, items.data(), int(items.size()));
  return result;
}

}  // namespace quill::qn

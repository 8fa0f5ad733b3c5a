// Log-in and the services, the static-data wait, and the requests and
// subscriptions as they reach the connection.
#include <gtest/gtest.h>

#include "byte_io.h"
#include "clock.h"
#include "net_errors.h"
#include "request_encoder.h"
#include "server_items.h"
#include "service_fixture.h"

namespace qn_test {
namespace {

using namespace quill;

// Adds to the service fixture a common log-in and readers that take the latest packet of one type
// sent to a service and decode it, so the tests compare request fields instead of raw bytes.
class Request : public ServiceFixture {
 protected:
  // Logs in to services 5 and 6 and feeds each its log-in reply.
  void LoginBoth() {
    // A failed ASSERT leaves only this helper, not the test that called it. It also needs a
    // function returning void, which is why the readers below, which return values, use EXPECT.
    ASSERT_EQ(Login({5, 6}), 1);
    // The two replies decide where later requests go: sets 83, 13, 12 and 23 and SHHQ's kind 24
    // (through set 83) belong to service 5, and service 6 has set 103 alone. A set left out of
    // both lists cannot be requested in the tests that start from here.
    Feed(5, LoginReply({83, 13, 12, 23}, {{Market("SHHQ"), 24, 83}}));
    Feed(6, LoginReply({103}));
  }
  proto::DataRequest LastData(int service) {
    auto sent = connection.Sent(service, PKT_DATA);
    proto::DataRequest r;
    EXPECT_FALSE(sent.empty());
    if (!sent.empty()) {
      EXPECT_TRUE(proto::ParseDataRequest(sent.back().data(), sent.back().size(), r));
    }
    return r;
  }
  // Gives the items of the newest list request to the service, or an empty vector if none was
  // sent; requestId is then left as it was.
  std::vector<codec::ListItem> LastList(int service, uint32_t* requestId = nullptr) {
    auto sent = connection.Sent(service, PKT_LIST);
    std::vector<codec::ListItem> items;
    if (sent.empty()) return items;
    proto::CodedItems c;
    EXPECT_TRUE(proto::ParseListRequest(sent.back().data(), sent.back().size(), c));
    EXPECT_TRUE(encoders::DecodeListItems(c.coded, c.codedLength, int(c.count), items));
    // The packet carries the id with a tag in it. Taking the tag off gives the number that the
    // request call returned, so the two can be compared directly.
    if (requestId) *requestId = proto::UntagRequestId(c.taggedId);
    return items;
  }
  std::vector<codec::SubscribeItem> Subscribed(const std::vector<uint8_t>& p) {
    proto::CodedItems c;
    EXPECT_TRUE(proto::ParseSubscription(p.data(), p.size(), c));
    std::vector<codec::SubscribeItem> items;
    // An empty subscription has a count of 0 and no coded items, so the decoder is called only
    // when there is something to decode.
    if (c.count) {
      EXPECT_TRUE(encoders::DecodeSubscribeItems(c.coded, c.codedLength, int(c.count), items));
    }
    return items;
  }
};

TEST_F(Request, LoginKeepsTheServicesThatConnectedAndTellsEachStep) {
  // Falling back to SERVICESTATE_CREATED is how a failed connection shows. Service 5 fails this
  // way, yet Login still answers 1 because service 6 gets through, so a 1 does not mean that every
  // service connected.
  connection.script[5] = {SERVICESTATE_CREATED};
  connection.script[6] = {SERVICESTATE_CONNECTING, SERVICESTATE_CONNECTED};
  ASSERT_EQ(Login({5, 6}), 1);
  EXPECT_EQ(request->LoggedInServices(), std::vector<int>{6});
  EXPECT_TRUE(request->IsLoggedIn());
  EXPECT_TRUE(sink.Has("正在连接签名中心..."));
  EXPECT_TRUE(sink.Has("连接服务器成功."));
  // The log-in packet carries the signature the layer reported.
  auto login = connection.Sent(6, PKT_LOGIN);
  ASSERT_EQ(login.size(), 1u);
  // The packet is 42 bytes plus the signature, so its length follows whatever signature the
  // connection double holds.
  EXPECT_EQ(login[0].size(), 42 + connection.signature.size());
  ServiceInfo info;
  ASSERT_EQ(request->GetServiceInfo(6, &info), 1);
  EXPECT_EQ(info.serverPort, 7006);
  EXPECT_EQ(request->GetServiceInfo(5, &info), 0) << "never connected";
  EXPECT_EQ(request->IsServiceConnected(6), 1);
}

TEST_F(Request, LoginAgainClosesAnOpenServiceAndDoesNotListItTwice) {
  ASSERT_EQ(Login({5}), 1);
  connection.script[5] = {SERVICESTATE_CONNECTING, SERVICESTATE_CONNECTED};
  ASSERT_EQ(Login({5}), 1);
  // Only the second log-in has something to close. The first finds service 5 not open, so there is
  // one close against two opens.
  EXPECT_EQ(connection.closed, std::vector<int>{5});
  EXPECT_EQ(connection.opened, (std::vector<int>{5, 5}));
  EXPECT_EQ(request->LoggedInServices(), std::vector<int>{5}) << "a later log-in does not duplicate";
  // The heartbeat goes once to each listed service, so a doubled entry for service 5 would show
  // here as two packets.
  request->SendHeartbeat();
  EXPECT_EQ(connection.Sent(5, PKT_HEARTBEAT).size(), 1u);
}

TEST_F(Request, CancelEndsTheWaitOfTheCurrentServiceOnly) {
  connection.script[5] = {SERVICESTATE_CONNECTING};  // never gets further
  connection.script[6] = {SERVICESTATE_CONNECTING, SERVICESTATE_CONNECTED};
  bool cancelled = false;
  // Login returns only when its waits are over, so the cancel has to come from a notice raised
  // while it is still waiting for service 5. If the cancel ended the whole log-in, service 6 would
  // be missing from the list below.
  sink.onNotice = [&](const Notice& n) {
    if (!cancelled && n.serviceId == 5 && n.text == "正在连接服务器...") {
      cancelled = true;
      request->CancelWait();
    }
  };
  ASSERT_EQ(Login({5, 6}), 1);
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(request->LoggedInServices(), std::vector<int>{6});
}

TEST_F(Request, AnotherServicesFailureDoesNotEndTheWait) {
  // CONNECTING comes twice, which leaves service 5 on its way while the failure of service 9 is
  // put in. The flag below keeps that to a single report.
  connection.script[5] = {SERVICESTATE_CONNECTING, SERVICESTATE_CONNECTING, SERVICESTATE_CONNECTED};
  bool reported = false;
  sink.onNotice = [&](const Notice& n) {
    if (!reported && n.serviceId == 5 && n.kind == NETNOTIFY_STATE && n.state == SERVICESTATE_CONNECTING) {
      reported = true;
      // This is a failure with an error code, but for service 9. The wait has to compare the
      // service id, or it would give up on service 5 before its CONNECTED arrives.
      core->OnServiceState(9, 0, SERVICESTATE_CREATED, 30011, nullptr, 0);
    }
  };
  ASSERT_EQ(Login({5}), 1);
  EXPECT_TRUE(reported);
}

TEST_F(Request, LoginRefusesMissingArgumentsWithTheirTexts) {
  const char* hosts[] = {"127.0.0.2"};
  const int ids[] = {5};
  // Each call breaks one condition: first no services, then no hosts, then a connection that
  // cannot be configured. Each gives exactly one notice, which is why the notices can be checked
  // by index.
  EXPECT_EQ(request->Login(0, ids, 0, "1", "p", 1, 0, 4010, 1, hosts, "", "", ""), 0);
  EXPECT_EQ(request->Login(1, ids, 0, "1", "p", 1, 0, 4010, 0, hosts, "", "", ""), 0);
  connection.configureResult = 30018;
  EXPECT_EQ(request->Login(1, ids, 0, "1", "p", 1, 0, 4010, 1, hosts, "", "", ""), 0);
  ASSERT_EQ(sink.notices.size(), 3u);
  EXPECT_EQ(sink.notices[0].text, "登录失败,服务类型不能为空！");
  EXPECT_EQ(sink.notices[0].code, 30001);
  EXPECT_EQ(sink.notices[1].text, "登录失败,签名中心列表不能为空！");
  EXPECT_EQ(sink.notices[2].text, "登录失败,初始化连接管理器对象失败！");
  // The code that the connection returned from its configuration is passed on in the notice, while
  // a missing service list has the fixed code 30001.
  EXPECT_EQ(sink.notices[2].code, 30018);
  // All three refusals come before any service is opened, so a refused log-in leaves nothing to
  // close.
  EXPECT_TRUE(connection.opened.empty());
}

TEST_F(Request, PasswordChangeNeedsAConnection) {
  EXPECT_EQ(request->ChangePassword("a", "b"), 0);
  EXPECT_STREQ(request->GetLastErrorText(), "修改密码失败，系统错误");
  ASSERT_EQ(Login({5}), 1);
  // A result other than 0 from the connection makes the call fail, and its number goes into the
  // error text in brackets, as "(30022)". With 0 the same call answers 1.
  connection.passwordResult = 30022;
  EXPECT_EQ(request->ChangePassword("a", "b"), 0);
  EXPECT_EQ(std::string(request->GetLastErrorText()).find("(30022)") != std::string::npos, true);
  connection.passwordResult = 0;
  EXPECT_EQ(request->ChangePassword("a", "b"), 1);
}

TEST_F(Request, WaitStaticDataSendsEachServicesRequestAndWaitsForItsData) {
  ASSERT_EQ(Login({5, 6}), 1);
  // Both replies come before the wait: neither is lost.
  Feed(5, LoginReply({83}));
  Feed(6, LoginReply({103}));
  // Answers static-data requests alone and lets other packet types pass. The reply goes through
  // RunLater so that it is not fed from inside the send that asked for it.
  connection.onSend = [&](int service, const std::vector<uint8_t>& p) {
    if (p[0] != PKT_STATICDATA) return;
    RunLater([this, service] { Feed(service, proto::BuildStaticDataReply(0, {})); });
  };
  EXPECT_EQ(request->WaitStaticData(30000), 1);
  // One request per service, although both log-in replies were handled before the wait began. A
  // wait that looked only at replies arriving after its start would send nothing.
  EXPECT_EQ(connection.Sent(5, PKT_STATICDATA).size(), 1u);
  EXPECT_EQ(connection.Sent(6, PKT_STATICDATA).size(), 1u);
  EXPECT_EQ(receiver.staticPackets.size(), 2u);
  EXPECT_EQ(receiver.tradeDate, 20240102u);
}

TEST_F(Request, WaitStaticDataWithoutPreparedRequestsReturnsZero) {
  ASSERT_EQ(Login({5}), 1);
  // The receiver already holds this table, so the log-in reply leaves no static-data request to
  // prepare and the wait has nothing to send.
  StaticDataListEntry e{};
  e.m_dwMarket = Market("SHHQ");
  e.m_nType = 6;
  receiver.kept = {e};  // nothing changed: nothing to ask for
  // Here the log-in reply arrives during the wait, unlike in the test above, so the wait has to
  // handle that order too.
  RunLater([this] { Feed(5, LoginReply({83})); });
  EXPECT_EQ(request->WaitStaticData(30000), 0);
  EXPECT_TRUE(connection.Sent(5, PKT_STATICDATA).empty());
}

TEST_F(Request, HistoryRequestsByKind) {
  LoginBoth();
  // None of the calls below passes this date. Where it turns up in a packet, the request took it
  // from the receiver's trade date.
  receiver.tradeDate = 20240105;
  const int minutes = request->RequestHistory(DATAKIND_MINUTE, "SHHQ600000", 0, 0, 1, 240);
  ASSERT_GT(minutes, 0);
  uint32_t id = 0;
  std::vector<codec::ListItem> items = LastList(5, &id);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(id, uint32_t(minutes));
  EXPECT_EQ(items[0].m_nDynId, 13);
  EXPECT_EQ(items[0].m_dwFromDate, 20240105u);
  EXPECT_EQ(items[0].m_dwToDate, 20240105u);
  // The end time is -1 in an unsigned field, the largest value there is, so no time of the day
  // lies beyond it.
  EXPECT_EQ(items[0].m_dwToTime, 0xFFFFFFFFu);

  const int days = request->RequestHistory(DATAKIND_KDATA, "SHHQ600000", 0, 120, 2, 120);
  // Ids are handed out one after another across the kinds of request, so the next request gets the
  // next number.
  ASSERT_EQ(days, minutes + 1);
  proto::DataRequest d = LastData(5);
  // A request for the last 120 records goes out with a negative count, while the expected count
  // kept in the core is the positive 120.
  EXPECT_EQ(d.count, -120);
  EXPECT_EQ(d.range.fromDate, 20240105u);
  EXPECT_EQ(d.range.toDate, 20240105u);
  // The id is multiplied by 4 to make room for a tag in the low two bits, here 2. Id 8, for
  // example, goes out as 34. The expected counts below are keyed by the plain id, not by the
  // tagged one.
  EXPECT_EQ(d.taggedId, uint32_t(days) * 4 + 2);
  EXPECT_EQ(core->ExpectedCounts()[uint32_t(days)], 120);

  request->RequestHistory(DATAKIND_EXRIGHTS, "SHHQ600000", 0, 0, 0, 0);
  items = LastList(5);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].m_nDynId, 23);
  // Ex-rights data starts from date 0 and runs to the trade date, so the request covers the whole
  // history, whereas minutes ask for the one day.
  EXPECT_EQ(items[0].m_dwFromDate, 0u);
  EXPECT_EQ(items[0].m_dwToDate, 20240105u);
}

TEST_F(Request, RequestsThatCannotResolveUseNoRequestId) {
  LoginBoth();
  // Stock and set are looked up before an id is taken, so the counter must stand still over all
  // the refusals below.
  const uint32_t before = core->RequestIdCounter();
  EXPECT_EQ(request->RequestData("SHHQ688888", DATAKIND_KDATA, 0, 0, 10, 0, 10), -1) << "unknown stock";
  EXPECT_EQ(request->RequestData("SHHQ600000", DATAKIND_TICKS, 0, 0, 10, 0, 10), -1) << "set not announced";
  EXPECT_EQ(request->RequestById(DATAKIND_TRADE, 0, 600000, 20240102, 0, 150000, 0), -1);
  EXPECT_EQ(core->RequestIdCounter(), before);
  // Failure is told in two ways: the data requests above answer -1, while this subscription and
  // the batch request answer 0. A caller has to test for the right one.
  EXPECT_EQ(request->SubscribeStock(777, DATAKIND_REPORT, 0), 0);
  EXPECT_EQ(request->RequestBatch(1, nullptr, 0, Market("SHHQ"), DATAKIND_KDATA, 0), 0);
}

TEST_F(Request, SubscriptionsGoOnePacketPerServiceAndMktDataTablesAreAskedAtOnce) {
  LoginBoth();
  // The first item goes to service 5 through set 83 and the second to service 6 through set 103.
  // The third names a MktData table and goes out as a request of its own, not as a subscription.
  SubscriptionItem items[4] = {
      {Market("SHHQ"), 600000, DATAKIND_REPORT, 0, 0, 1, {}},
      {Market("SHHQ"), 600004, DATAKIND_FUNDFLOW_MIN, 0, 0, 0, {}},
      {0, 0, 24, 0, 1, 1, {}},
      {Market("SHHQ"), 688888, DATAKIND_REPORT, 0, 0, 1, {}},  // unknown: dropped
  };
  request->SetSubscription(items, 4, 0);
  auto to5 = connection.Sent(5, PKT_SUBSCRIBE), to6 = connection.Sent(6, PKT_SUBSCRIBE);
  ASSERT_EQ(to5.size(), 1u);
  ASSERT_EQ(to6.size(), 1u);
  auto s5 = Subscribed(to5[0]);
  ASSERT_EQ(s5.size(), 1u);
  EXPECT_EQ(s5[0].m_dwStockId, 600000u);
  EXPECT_EQ(s5[0].m_nDynId, 83);
  EXPECT_EQ(s5[0].m_nNew, 1);
  EXPECT_EQ(Subscribed(to6[0])[0].m_nDynId, 103);
  // Market code 0 asks for both markets; only SHHQ's kind 24 has a service.
  ASSERT_EQ(core->PendingMktData().size(), 2u);
  auto mkt = connection.Sent(5, PKT_MKTDATA);
  ASSERT_EQ(mkt.size(), 1u);
  std::vector<proto::MktDataItem> asked;
  ASSERT_TRUE(proto::ParseMktDataRequest(mkt[0].data(), mkt[0].size(), asked));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, 24);

  // The new list replaces the old one. Service 6 has no items left in it and gets no packet at
  // all, not even an empty subscription; only the UnsubscribeAll below sends it one.
  request->SetSubscription(items, 1, 0);
  EXPECT_EQ(connection.Sent(5, PKT_SUBSCRIBE).size(), 2u);
  EXPECT_EQ(connection.Sent(6, PKT_SUBSCRIBE).size(), 1u) << "nothing for a service without items";

  const unsigned emptied = request->GetUnsubscribeAllCount();
  EXPECT_EQ(request->UnsubscribeAll(), 1);
  EXPECT_EQ(request->GetUnsubscribeAllCount(), emptied + 1) << "the collectors learn of it";
  EXPECT_TRUE(core->PendingMktData().empty());
  auto last = connection.Sent(6, PKT_SUBSCRIBE).back();
  // 14 bytes is the length of a subscription that carries no items.
  EXPECT_EQ(last.size(), 14u) << "the empty subscription";
}

TEST_F(Request, CancelledRequestSendsCancelsAndForgetsItsExpectations) {
  LoginBoth();
  const int id = request->RequestItem("SHHQ600000", DATAKIND_KDATA, 20240101, 20240105, 0, 5);
  ASSERT_GT(id, 0);
  // The expected count is stored under the request's id when the request goes out and must leave
  // with the cancel.
  EXPECT_TRUE(core->ExpectedCounts().count(uint32_t(id)));
  request->CancelRequest(unsigned(id));
  EXPECT_FALSE(core->ExpectedCounts().count(uint32_t(id)));
  // The K-line request went to service 5 alone, but the cancel goes to each logged-in service, so
  // service 6 gets one as well.
  for (int s : {5, 6}) {
    auto cancels = connection.Sent(s, PKT_CANCEL);
    ASSERT_EQ(cancels.size(), 1u) << s;
    // The cancel carries the plain id at offset 10 in little-endian order, without the tag that
    // the data request adds.
    EXPECT_EQ(LoadU32LE(&cancels[0][10]), uint32_t(id));
  }
}

TEST_F(Request, BatchCancelForgetsOnlyItsOwnWindow) {
  LoginBoth();
  // Two stocks of one market travel in one list packet under one id, so a single cancel covers
  // both.
  BatchItem items[2] = {{600000, 20240101, 20240105}, {600004, 20240101, 20240105}};
  const int id = request->RequestBatch(77, items, 2, Market("SHHQ"), DATAKIND_KDATA, 0);
  ASSERT_GT(id, 0);
  EXPECT_EQ(LastList(5).size(), 2u);
  // The entry belongs to window 77. A cancel from window 78 still reaches the service, but it must
  // not clear what another window has registered.
  request->CancelBatch(unsigned(id), 78);
  EXPECT_EQ(core->Batches()[uint32_t(id)].window, 77u) << "another window leaves the entry";
  EXPECT_EQ(connection.Sent(5, PKT_CANCEL).size(), 1u) << "but the request is cancelled";
  request->CancelBatch(unsigned(id), 77);
  EXPECT_EQ(core->Batches()[uint32_t(id)].window, 0u);
}

TEST_F(Request, SendFailuresReportFailure) {
  LoginBoth();
  connection.sendFails = true;
  const uint32_t before = core->RequestIdCounter();
  EXPECT_EQ(request->RequestData("SHHQ600000", DATAKIND_KDATA, 0, 0, 1, 0, 1), -1);
  // The id is taken after the lookups and before the send, so a failed send uses one up, while a
  // request that cannot be resolved uses none.
  EXPECT_EQ(core->RequestIdCounter(), before + 1) << "the id is used up";
  EXPECT_EQ(request->UnsubscribeService(5), 0);
  request->SetLinklayer(nullptr);
  const int ids[] = {5};
  const char* hosts[] = {"h"};
  EXPECT_EQ(request->Login(1, ids, 0, "1", "p", 1, 0, 1, 1, hosts, "", "", ""), 0) << "no link layer";
}

TEST_F(Request, SingleServiceConnectsWithoutWaitingAndOutsideTheLoggedInServices) {
  std::string text;
  // The connection object comes into being with a log-in, so a single service cannot be opened
  // before one.
  EXPECT_EQ(request->ConnectQuoteService(7, &text), 0) << "no connection before a log-in";
  ASSERT_EQ(Login({5}), 1);
  // A service that is already connected counts as success and is not opened again, as the
  // unchanged list of opened services shows.
  EXPECT_EQ(request->ConnectQuoteService(5, &text), 1) << "connected already";
  EXPECT_EQ(connection.opened, std::vector<int>{5});

  connection.script[7] = {SERVICESTATE_CONNECTING, SERVICESTATE_CONNECTED};
  sink.notices.clear();
  EXPECT_EQ(request->ConnectQuoteService(7, &text), 1);
  EXPECT_EQ(request->IsServiceConnected(7), 0) << "it returns before the service connected";
  ASSERT_EQ(sink.notices.size(), 1u);
  EXPECT_EQ(sink.notices[0].kind, NETNOTIFY_STATE);
  EXPECT_EQ(sink.notices[0].state, SERVICESTATE_SIGNING);
  // The scripted states arrive through the message pump. Five rounds leave room for both of them
  // after the call has returned.
  for (int i = 0; i < 5; ++i) wp::PumpMessages();
  EXPECT_EQ(request->IsServiceConnected(7), 1);
  EXPECT_EQ(sink.notices.back().state, SERVICESTATE_CONNECTED);
  EXPECT_EQ(request->LoggedInServices(), std::vector<int>{5});

  // A service still on its way is started again.
  connection.script[8] = {SERVICESTATE_CONNECTING};
  // Sets the state directly, so the service looks half connected before the call. The call closes
  // it first and then opens it afresh.
  connection.states[8] = SERVICESTATE_CONNECTING;
  EXPECT_EQ(request->ConnectQuoteService(8, &text), 1);
  EXPECT_EQ(connection.closed, std::vector<int>{8});
  // An open that fails at once makes the call answer 0, with one notice that carries the service
  // id in its text and the connection's own code.
  connection.openResult = 30009;
  sink.notices.clear();
  EXPECT_EQ(request->ConnectQuoteService(9, &text), 0);
  ASSERT_EQ(sink.notices.size(), 1u);
  EXPECT_EQ(sink.notices[0].text, "连接行情服务[9]失败！");
  EXPECT_EQ(sink.notices[0].code, 30009);
}

TEST_F(Request, ReplayServiceTakesReplaysHeartbeatsAndTheLogout) {
  std::string status;
  EXPECT_EQ(request->ConnectReplayService(9, &status), 0) << "no connection before a log-in";
  // The replay service id is set before the connection is checked, so it stays at 9 even though
  // the call failed.
  EXPECT_EQ(request->ReplayServiceId(), 9) << "the id is kept all the same";
  ASSERT_EQ(Login({5}), 1);
  connection.script[9] = {SERVICESTATE_CONNECTING, SERVICESTATE_CONNECTED};
  sink.notices.clear();
  // Unlike ConnectQuoteService, this call waits until the service is connected. Its progress goes
  // to the caller's string and not to the sinks.
  ASSERT_EQ(request->ConnectReplayService(9, &status), 1);
  EXPECT_EQ(status, "连接服务器成功.");
  for (const Notice& n : sink.notices) EXPECT_NE(n.kind, NETNOTIFY_MESSAGE) << "its wait tells the sinks nothing";

  const unsigned stocks[] = {600004, 600000};
  // No log-in reply was fed for service 9, so it has announced no sets. The replay takes set 20
  // from the caller and goes straight to the replay service without a lookup.
  const int id = request->RequestReplay(20, stocks, 2, 20240102, 93000, 100000, 1);
  ASSERT_GT(id, 0);
  uint32_t sentId = 0;
  std::vector<codec::ListItem> items = LastList(9, &sentId);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(sentId, uint32_t(id));
  EXPECT_EQ(items[0].m_dwStockId, 600004u) << "in the order given";
  EXPECT_EQ(items[1].m_nDynId, 20);
  // The single date given is both the start and the end of the range; the two times bound the part
  // of that day to replay.
  EXPECT_EQ(items[1].m_dwFromDate, 20240102u);
  EXPECT_EQ(items[1].m_dwToDate, 20240102u);
  EXPECT_EQ(items[1].m_dwFromTime, 93000u);
  EXPECT_EQ(items[1].m_dwToTime, 100000u);
  // A null list and a count of 0 are each refused with -1, whatever the other argument holds.
  EXPECT_EQ(request->RequestReplay(20, nullptr, 2, 20240102, 0, 0, 0), -1);
  EXPECT_EQ(request->RequestReplay(20, stocks, 0, 20240102, 0, 0, 0), -1);

  request->SendHeartbeat();
  EXPECT_EQ(connection.Sent(5, PKT_HEARTBEAT).size(), 1u);
  // Heartbeats reach the replay service too, although it is not among the logged-in services.
  EXPECT_EQ(connection.Sent(9, PKT_HEARTBEAT).size(), 1u);
  connection.closed.clear();
  request->Logout();
  // The logged-in services are closed first and the replay service last. The list was cleared just
  // before, so it holds only what Logout closed.
  EXPECT_EQ(connection.closed, (std::vector<int>{5, 9}));
  EXPECT_EQ(request->LoggedInServices(), std::vector<int>{5}) << "the logged-in services stay as they are";

  connection.script[10] = {SERVICESTATE_CREATED};
  EXPECT_EQ(request->ConnectReplayService(10, &status), 0) << "a failure ends its wait";
}

TEST_F(Request, StocksSubscribedDirectlyGoOnePacketPerServiceAndLeaveTheListsAlone) {
  LoginBoth();
  ASSERT_EQ(request->SubscribeStock(600000, DATAKIND_REPORT, 0), 1);
  auto sent = connection.Sent(5, PKT_SUBSCRIBE);
  ASSERT_EQ(sent.size(), 1u);
  auto items = Subscribed(sent[0]);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].m_dwStockId, 600000u);
  EXPECT_EQ(items[0].m_nDynId, 83);
  EXPECT_EQ(items[0].m_nNew, 1);

  // Given in descending order on purpose: the packet lists them ascending, unlike a replay, which
  // keeps the caller's order.
  const unsigned both[] = {600004, 600000};
  ASSERT_EQ(request->SubscribeStocks(both, 2, DATAKIND_REPORT, 0), 1);
  sent = connection.Sent(5, PKT_SUBSCRIBE);
  ASSERT_EQ(sent.size(), 2u);
  items = Subscribed(sent[1]);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].m_dwStockId, 600000u) << "sorted by stock";
  EXPECT_EQ(items[1].m_nNew, 1);

  // 600000 alone would succeed. Every stock has to resolve before anything is sent, so the unknown
  // 688888 stops the whole call.
  const unsigned withUnknown[] = {600000, 688888};
  EXPECT_EQ(request->SubscribeStocks(withUnknown, 2, DATAKIND_REPORT, 0), 0);
  EXPECT_EQ(request->SubscribeStocks(both, 2, DATAKIND_REPORT, 1), 0) << "the reserved argument";
  EXPECT_EQ(request->SubscribeStocks(nullptr, 2, DATAKIND_REPORT, 0), 0);
  EXPECT_EQ(connection.Sent(5, PKT_SUBSCRIBE).size(), 2u) << "nothing sent when any stock fails";
  // Direct subscriptions go to the service without being entered in the list that SetSubscription
  // keeps.
  EXPECT_TRUE(request->Subscriptions().empty());
}

TEST(RequestEncoder, EverySendWithoutAConnectionFails) {
  quill::qn::CRequestEncoder encoder(nullptr);
  const codec::SubscribeItem sub{600000, 83, 1};
  const proto::MktDataItem mkt{};
  const codec::ListItem item{12, 600000, 20240101, 0, 0, 20240102, 0};
  const uint32_t stocks[] = {600000};
  std::vector<uint8_t> raw = proto::BuildNoop();
  const uint8_t signature[8] = {};
  // The sends run in order while this table is being filled, and the loop after it only looks at
  // the results. A new send method needs just one more row.
  const struct {
    const char* name;
    int result;
  } sends[] = {
      {"long header 'k'", encoder.SendLongHeaderK(5, signature, sizeof signature)},
      {"log-in", encoder.SendLogin(5, signature, sizeof signature)},
      {"heartbeat", encoder.SendHeartbeat(5)},
      {"subscription", encoder.SendSubscription(5, &sub, 1)},
      {"empty subscription", encoder.SendEmptySubscription(5)},
      {"MktData", encoder.SendMktData(5, &mkt, 1)},
      {"list range", encoder.SendListRange(5, 1, 12, 600000, 20240101, 20240102, 0)},
      {"list day", encoder.SendListDay(5, 1, 13, 600000, 20240102, 0, -1, 0)},
      {"list of stocks", encoder.SendListStocks(5, 1, 20, stocks, 1, 20240102, 0, 150000, 0)},
      {"list items", encoder.SendListItems(5, 1, &item, 1, 0)},
      {"data", encoder.SendData(5, 1, 12, 600000, 20240101, 20240102, -10, 0)},
      {"no-op", encoder.SendNoop(5)},
      {"raw", encoder.SendRaw(5, raw.data())},
  };
  for (const auto& s : sends) EXPECT_EQ(s.result, 0) << s.name;
  // The other senders answer 0 on failure, but this one returns the error code itself, so a result
  // other than 0 means failure here.
  EXPECT_EQ(encoder.SendCancel(5, 1), int(NETERR_NO_CONNECTION)) << "the cancel answers the send result";
}

TEST(RequestTimers, FlushEverySixSecondsAndHeartbeatAfterSixIdleSeconds) {
  // Has to stand before the core is set up, so that the timers started by Init run on the virtual
  // clock.
  wp::ScopedVirtualClock clock;
  ReceiverDouble receiver;
  HostDouble host(&receiver);
  ConnectionDouble connection;
  LinklayerDouble layer(&connection);
  CQuotenet core;
  core.Init(&host);
  // QueryObject hands out an untyped pointer. It has to go back to the interface first and only
  // then down to the class, because a direct cast would skip any pointer adjustment between the
  // two.
  auto* request = static_cast<CNetAsyncRequest*>(static_cast<INetAsyncRequest*>(core.QueryObject(202)));
  request->SetLinklayer(&layer);
  connection.script[5] = {SERVICESTATE_CONNECTING, SERVICESTATE_CONNECTED};
  const int ids[] = {5};
  const char* hosts[] = {"127.0.0.2"};
  ASSERT_EQ(request->Login(1, ids, 0, "1", "p", 1, 0, 4010, 1, hosts, "", "", ""), 1);
  std::vector<uint8_t> reply = ServiceFixture::LoginReply({83}, {{Market("SHHQ"), 24, 83}});
  core.OnReceive(5, 0, 0, reply.data(), int(reply.size()));
  {
    // The lock covers the push and is released at the end of the scope, before the clock moves and
    // the flush timer runs.
    std::lock_guard lock(core.MktDataLock());
    core.PendingMktData().push_back({24, Market("SHHQ")});
  }
  // The log-in reply may already have caused such requests, so the checks count from here and not
  // from zero.
  const size_t askedAtLogin = connection.Sent(5, PKT_MKTDATA).size();
  // One millisecond short of the period, so that the next step shows the flush falling exactly on
  // 6000 ms.
  clock->Advance(5999);
  EXPECT_EQ(connection.Sent(5, PKT_MKTDATA).size(), askedAtLogin);
  clock->Advance(1);
  EXPECT_EQ(connection.Sent(5, PKT_MKTDATA).size(), askedAtLogin + 1) << "the flush at 6000 ms";
  EXPECT_TRUE(connection.Sent(5, PKT_HEARTBEAT).empty());
  clock->Advance(2000);
  ASSERT_EQ(connection.Sent(5, PKT_HEARTBEAT).size(), 1u) << "the first about 8 s after Init";
  // This brings the clock to 14 s, which is 6 s after the first heartbeat and still too early. The
  // second comes at 15 s.
  clock->Advance(6000);
  EXPECT_EQ(connection.Sent(5, PKT_HEARTBEAT).size(), 1u);
  clock->Advance(1000);
  EXPECT_EQ(connection.Sent(5, PKT_HEARTBEAT).size(), 2u) << "then every 7 s";
  auto hb = connection.Sent(5, PKT_HEARTBEAT)[0];
  uint32_t date = 0, hms = 0;
  ASSERT_TRUE(proto::ParseHeartbeat(hb.data(), hb.size(), date, hms));
  EXPECT_EQ(date, 20240102u) << "the market's date on the virtual clock";
  // The flushes fell at 6 s and 12 s. The one at 12 s lies between the heartbeats at 8 s and 15 s
  // and did not put the second one off.
  EXPECT_EQ(connection.Sent(5, PKT_MKTDATA).size(), askedAtLogin + 2) << "and the flush goes on";
}

}  // namespace
}  // namespace qn_test

// A core object wired to doubles of the host and the connection layer,
// logged in to scripted services, with helpers that feed it server packets.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dynamic_ids.h"
#include "host_doubles.h"
#include "quotenet_core.h"
#include "record_encoders.h"
#include "reply_dispatcher.h"
#include "reply_packets.h"
#include "request_object.h"

namespace qn_test {

using quill::qn::CNetAsyncRequest;
using quill::qn::CQuotenet;

// SetUp builds the core, gives it the host, takes the request object out of it and hangs the
// connection layer and the sink on that object, so a derived fixture runs it before Login or Feed.
// Login works downwards, through the request object and the layer to the connection double. Feed
// works upwards and hands packet bytes straight to OnReceive. The static helpers turn plain
// records into such bytes, and a test reads the outcome from receiver, sink, connection and host.
class ServiceFixture : public ::testing::Test {
 public:
  void SetUp() override {
    core = std::make_unique<CQuotenet>();
    core->Init(&host);
    // The cast down to CNetAsyncRequest is unchecked, so it holds only while the object the core
    // answers is really of that class.
    request = static_cast<CNetAsyncRequest*>(
        static_cast<INetAsyncRequest*>(core->QueryObject(OBJID_NETASYNCREQUEST)));
    request->SetLinklayer(&layer);
    request->AddNotifySink(&sink);
    receiver.AddStock(600000, "SHHQ600000", "\xc6\xd6\xb7\xa2\xd2\xf8\xd0\xd0");  // 浦发银行
    receiver.AddStock(600004, "SHHQ600004", "\xb0\xd7\xd4\xc6\xbb\xfa\xb3\xa1");  // 白云机场
    // The digits 000001 exist in both markets; the StkIDs 1 and 2000001 keep the two apart.
    receiver.AddStock(1, "SHHQ000001", "\xc9\xcf\xd6\xa4\xd6\xb8\xca\xfd");       // 上证指数
    receiver.AddStock(2000001, "SZHQ000001", "\xc6\xbd\xb0\xb2\xd2\xf8\xd0\xd0");  // 平安银行
  }
  void TearDown() override { core.reset(); }

  // Logs in to the services, each connecting at once.
  int Login(std::vector<int> services) {
    // A script that a test set before the call is kept, so a test can give one service a different
    // course.
    for (int id : services)
      if (!connection.script.count(id)) connection.script[id] = {SERVICESTATE_CONNECTING, SERVICESTATE_CONNECTED};
    const char* hosts[] = {"127.0.0.2"};
    return request->Login(int(services.size()), services.data(), 0, "10001", "pw", 2, 0, 4010, 1, hosts, "", "",
                          "");
  }

  void Feed(int serviceId, const std::vector<uint8_t>& packet) {
    core->OnReceive(serviceId, 0, 0, packet.data(), int(packet.size()));
  }

  // The log-in reply of a service that carries these data sets of both markets.
  static std::vector<uint8_t> LoginReply(const std::vector<uint8_t>& dynIds,
                                         const std::vector<quill::proto::KindMapEntry>& kinds = {},
                                         uint32_t openDate = 20240102) {
    quill::proto::LoginReply r;
    for (uint8_t d : dynIds) {
      r.nodes.push_back({Market("SHHQ"), d});
      r.nodes.push_back({Market("SZHQ"), d});
    }
    r.kinds = kinds;
    r.opens = {{Market("SHHQ"), openDate}, {Market("SZHQ"), openDate}};
    StaticDataListEntry e{};
    e.m_dwMarket = Market("SHHQ");
    e.m_nType = 6;
    r.staticList = {e};
    return quill::proto::BuildLoginReply(r);
  }

  // One reply part of coded records.
  static std::vector<uint8_t> Part(uint32_t requestId, uint16_t count, uint16_t index, uint8_t dynId,
                                   const std::vector<uint8_t>& records, uint8_t id = PKT_LIST) {
    // A size of 0 would divide by zero, so it counts as no records, and the part then goes out
    // with an empty body. Bytes beyond the last whole record are not counted.
    const uint32_t size = quill::codec::DecodedRecordSize(dynId);
    const int n = size ? int(records.size() / size) : 0;
    std::vector<uint8_t> coded;
    if (n > 0) {
      // ASSERT_TRUE would not compile here, because it returns without a value from a function
      // that has to answer one.
      EXPECT_TRUE(quill::encoders::EncodeListRecords(dynId, records.data(), n, std::vector<bool>(size_t(n)), coded));
    }
    quill::proto::ReplyPartHeader h;
    h.id = id;
    h.requestId = requestId;
    h.partCount = count;
    h.partIndex = index;
    h.dynId = dynId;
    h.recordCount = uint32_t(n);
    return quill::proto::BuildReplyPart(h, coded);
  }

  template <class Record>
  static std::vector<uint8_t> Bytes(const std::vector<Record>& records) {
    std::vector<uint8_t> out(records.size() * sizeof(Record));
    // An empty vector may answer a null data(), which memcpy must not get even for zero bytes.
    if (!records.empty()) std::memcpy(out.data(), records.data(), out.size());
    return out;
  }

  ReceiverDouble receiver;
  HostDouble host{&receiver};
  ConnectionDouble connection;
  LinklayerDouble layer{&connection};
  SinkDouble sink;
  // Declared after the doubles, so it is destroyed before the objects it was given.
  std::unique_ptr<CQuotenet> core;
  CNetAsyncRequest* request = nullptr;
};

}  // namespace qn_test

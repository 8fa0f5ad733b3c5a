// The F10 road through the service: the request on the F10 service, the
// answer handed to the windows of kind 5 (and 0) and to nothing else, and
// the F10 service's log-in, which neither routes data nor holds up the
// sign-on's wait for static data.
#include <gtest/gtest.h>

#include <cstring>

#include "byte_io.h"
#include "f10_packets.h"
#include "messages.h"
#include "service_fixture.h"

namespace qn_test {
namespace {

using namespace quill;

// Keeps the kind-5 packets it is handed, as many bytes as each says it has.
class F10Window : public CMessageWindow {
 public:
  // RegisterWindowMessage gives the same number for the same string throughout the session, so the
  // window knows the data message by name without sharing a constant with the sender.
  F10Window() : dataMessage_(RegisterWindowMessage(kStkReceiverDataMessage)) { CreateMessageWindow("f10"); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != dataMessage_) return CMessageWindow::WindowProc(message, wParam, lParam);
    // The kind is noted before the packet is looked at, so an empty list of kinds proves that no
    // data message of any kind arrived.
    kinds.push_back(int(wParam));
    if (wParam == DATAKIND_F10 && lParam) {
      // The bytes are copied out during the call, so the tests compare their own copy and do not
      // depend on how long the sender keeps its buffer. The length at offset 8 counts the packet
      // from its first byte, prefix included, so p plus that length is its end.
      const auto* p = reinterpret_cast<const uint8_t*>(lParam);
      packets.emplace_back(p, p + LoadU32LE(p + 8));
    }
    return 0;
  }
  std::vector<int> kinds;
  std::vector<std::vector<uint8_t>> packets;

 private:
  UINT dataMessage_;
};

class F10Road : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    // Both services are logged in and both replies name the same data sets, with the F10 reply fed
    // last. The log-in test below needs this order to show that the later reply does not take over
    // the routes.
    ASSERT_EQ(Login({5, SERVICEID_F10}), 1);
    Feed(5, LoginReply({83, 12, 125}));
    Feed(SERVICEID_F10, LoginReply({83, 12, 125}));
  }
  std::vector<uint8_t> Record(const char* key) {
    f10::RequestRecord r;
    r.key = key;
    // Every byte of the digest is the same, so checking one from the middle is enough to see that
    // it travelled with the record.
    std::memset(r.textDigest, 0x11, 16);
    return f10::BuildRequestRecord(r);
  }
};

TEST_F(F10Road, TheRequestGoesOnTheF10ServiceOnlyWhileItIsConnected) {
  const std::vector<uint8_t> record = Record("SHHQ600000");
  EXPECT_EQ(request->RequestF10(3, record.data(), int(record.size())), 1);
  const auto sent = connection.Sent(SERVICEID_F10, PKT_F10);
  ASSERT_EQ(sent.size(), 1u);
  uint16_t provider = 0;
  f10::RequestRecord back;
  ASSERT_TRUE(proto::ParseF10Request(sent[0].data(), sent[0].size(), provider, back));
  EXPECT_EQ(provider, 3);
  EXPECT_EQ(back.key, "SHHQ600000");
  EXPECT_EQ(back.textDigest[7], 0x11);
  EXPECT_TRUE(connection.Sent(5, PKT_F10).empty()) << "not on the quote service";

  // None of the refused calls may send anything. The count at the end of the test is still the one
  // packet from the first request.
  EXPECT_EQ(request->RequestF10(3, record.data(), 50), 0) << "a record of another size";
  EXPECT_EQ(request->RequestF10(3, nullptr, 51), 0);
  request->CloseService(SERVICEID_F10);
  EXPECT_EQ(request->RequestF10(3, record.data(), int(record.size())), 0) << "without the service";
  EXPECT_EQ(connection.Sent(SERVICEID_F10, PKT_F10).size(), 1u);
}

TEST_F(F10Road, TheAnswerReachesTheWindowsOfItsKindAndNothingElse) {
  F10Window all, f10, reports;
  const int zero[] = {0}, five[] = {5}, seven[] = {7};
  core->AddReceiver(all.GetSafeHwnd(), zero, 1);
  core->AddReceiver(f10.GetSafeHwnd(), five, 1);
  core->AddReceiver(reports.GetSafeHwnd(), seven, 1);
  // Whatever the log-in left with the host's receiver is dropped, so the checks for emptiness
  // speak only of the F10 answers fed below.
  receiver.packets.clear();

  const std::vector<uint8_t> packet = f10::BuildPacket(0, 3, "SHHQ600000", 300, std::string(300, 't'), 0, {});
  Feed(SERVICEID_F10, proto::BuildF10Reply(packet));
  ASSERT_EQ(all.packets.size(), 1u);
  ASSERT_EQ(f10.packets.size(), 1u);
  EXPECT_EQ(all.packets[0], packet) << "\"RVPK\" and kind 5, then the packet as sent";
  EXPECT_EQ(f10.packets[0], packet);
  // The window for kind 7 is checked by its kinds and not its packets, since a message of another
  // kind would leave its packets empty anyway.
  EXPECT_TRUE(reports.kinds.empty());
  EXPECT_TRUE(receiver.packets.empty()) << "the host's receiver never sees an F10 packet";

  // The no-data answer, too.
  Feed(SERVICEID_F10, proto::BuildF10Reply(f10::BuildNoDataPacket(4, "SHHQ600000")));
  ASSERT_EQ(all.packets.size(), 2u);
  EXPECT_EQ(all.packets[1].size(), 45u);
  EXPECT_TRUE(receiver.packets.empty());
}

TEST_F(F10Road, AnAnswerThatIsNotAsLongAsItSaysIsRefused) {
  F10Window all;
  const int zero[] = {0};
  core->AddReceiver(all.GetSafeHwnd(), zero, 1);
  std::vector<uint8_t> reply = proto::BuildF10Reply(f10::BuildPacket(0, 3, "SHHQ600000", 300, std::string(300, 't'), 0, {}));
  // Only the packet's inner total is raised by 100. The quote header still matches the reply's
  // real size, so the refusal has to come from comparing the inner length with the bytes present.
  // Trusting it would make a window copy 100 bytes past the packet.
  StoreU32LE(reply.data() + 10, LoadU32LE(reply.data() + 10) + 100);
  Feed(SERVICEID_F10, reply);
  std::vector<uint8_t> packed = proto::BuildF10Reply(f10::BuildNoDataPacket(3, "SHHQ600000"));
  // Here the lengths are all right and only the second header byte differs from the 0 of a plain
  // reply.
  packed[1] = 2;
  Feed(SERVICEID_F10, packed);
  EXPECT_TRUE(all.kinds.empty());
  EXPECT_EQ(request->IsServiceConnected(SERVICEID_F10), 1) << "the service stays";
}

TEST_F(F10Road, TheF10ServicesLogInRoutesNoDataAndAsksForNoStaticData) {
  // Its tables named the same data sets; requests stay with the quote service.
  int service = 0;
  // Data set 12 was named by both log-ins, and the F10 one came last, yet the index must still
  // answer with service 5.
  ASSERT_TRUE(core->Index().FindServiceForDynamicId(Market("SHHQ"), 12, &service));
  EXPECT_EQ(service, 5);
  EXPECT_TRUE(core->Dispatcher().PreparedStaticRequest(SERVICEID_F10).empty());
  EXPECT_FALSE(core->Dispatcher().PreparedStaticRequest(5).empty());
  connection.onSend = [&](int id, const std::vector<uint8_t>& p) {
    // The reply is handed to RunLater instead of being fed from inside the send. The id is
    // captured by value because the inner lambda may run after onSend has returned.
    if (p[0] == PKT_STATICDATA) RunLater([this, id] { Feed(id, proto::BuildStaticDataReply(0, {})); });
  };
  // Only service 5 has a prepared static request. If the F10 log-in counted as waiting for static
  // data too, this wait could not finish with success on the one reply.
  EXPECT_EQ(request->WaitStaticData(30000), 1);
  EXPECT_EQ(connection.Sent(5, PKT_STATICDATA).size(), 1u);
  EXPECT_TRUE(connection.Sent(SERVICEID_F10, PKT_STATICDATA).empty());
}

}  // namespace
}  // namespace qn_test

// The library from OpenSession to Shutdown against a sign centre and a
// service server on loopback sockets of the test process.
#include "session_fixture.h"

#include "sign_data.h"

namespace quill::vantor::testing {
namespace {

using SessionFlow = SessionFixture;

// One session from opening to closing, with a single echo request in between; the ready event is
// checked first because its body must hold sign data that can be read back.
TEST_F(SessionFlow, OpensSendsAndReceivesTheEcho) {
  Start();
  uint32_t id = Open();
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_READY)) << ::testing::PrintToString(window.Types());
  SeenEvent up = window.Of(VANTOR_SESSION_READY)[0];
  EXPECT_EQ(up.event.sessionId, id);
  EXPECT_GT(up.event.linkId, 200000u);
  EXPECT_EQ(up.event.serverKey, 5);
  EXPECT_STREQ(up.event.serverAddress, address.c_str());
  EXPECT_EQ(up.event.serverPort, servicePeer->port());
  EXPECT_STREQ(up.event.serverName, "") << "a name comes only with a server list";
  SignDataView v = ReadSignData(up.body.data(), up.body.size());
  ASSERT_TRUE(v.valid);
  EXPECT_EQ(v.userNumber, 10001u);
  EXPECT_TRUE(session->IsSessionReady(id));

  std::vector<uint8_t> body(50000);
  // The pattern repeats after 253 bytes, which is no power of two, so fragments that are swapped
  // or put at a wrong offset are likely to show in the comparison.
  for (size_t i = 0; i < body.size(); ++i) body[i] = uint8_t(i * 7 % 253);
  uint32_t request = 0;
  // The last argument, 1, asks for progress of the reply; the 0 before it leaves progress of
  // sending off, which the two counts of part events below confirm.
  ASSERT_EQ(session->SendRequest(id, 51000, &request, body.data(), int(body.size()), 30, 0, window.m_hWnd, nullptr,
                                 nullptr, 0, 0, 1),
            0);
  ASSERT_TRUE(WaitForEvent(VANTOR_REQUEST_REPLY));
  SeenEvent reply = window.Of(VANTOR_REQUEST_REPLY)[0];
  EXPECT_EQ(reply.event.requestId, request);
  EXPECT_EQ(reply.body, body);
  std::vector<SeenEvent> parts = window.Of(VANTOR_REQUEST_RECEIVED_PART);
  ASSERT_FALSE(parts.empty());
  // partIndex counts from 0, so the last part of n has index n - 1.
  EXPECT_EQ(parts.back().event.partIndex + 1, parts.back().event.partCount);
  EXPECT_EQ(window.Of(VANTOR_REQUEST_SENT_PART).size(), 0u) << "no send progress was asked for";
  session->CloseSession(id);
  // Closing takes effect before the call returns; no event has to be delivered first.
  EXPECT_FALSE(session->IsSessionReady(id));
}

}  // namespace
}  // namespace quill::vantor::testing

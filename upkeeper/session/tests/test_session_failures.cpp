// How a session fails, one case a row: what the sign centre or the service
// server does, and the event and text the owner gets.
#include "session_fixture.h"

#include "text_codec.h"
#include "vantor_connection.h"

namespace quill::vantor::testing {
namespace {

// One row of the table: arrange bends the scripts of the client, the sign centre or the servers,
// the next two fields say what is opened and whether a request follows, and the rest is the
// expected event. A new failure needs a row, not a new test, unless it wants checks of its own.
struct FailureCase {
  // The name also steers the test: one that contains "redirect" starts the second server, and
  // "sign data without servers" makes Start receive false. Renaming such a row changes what it
  // exercises.
  const char* name;
  std::function<void(SessionFixture&)> arrange;
  uint32_t service;
  bool request;  // the failure comes with a request once the session is up
  int type;
  // Compared as a whole string, so a row fails when the wording of the owner's message changes.
  const char* text;  // "" when the event has none
  // The value 7 also switches on the counts of password and log-in calls; other values are just
  // compared.
  int signCode;
  // Set to 1 in the two rows where the client supplies nothing: no log-in data, and no choice
  // between two servers. The row that gives up on the password expects 0.
  int declined;
};

class SessionFailures : public SessionFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SessionFailures, ReachTheOwnerAsOneEvent) {
  const FailureCase& c = GetParam();
  secondScript.services[51000] = {};
  // The second server has to listen before the redirect entry is built, because port 0 lets the
  // system choose and the entry needs the port that came out.
  if (std::string(c.name).find("redirect") != std::string::npos) {
    secondPeer = std::make_unique<InProcessPeer<serviceserver::CServiceServerSession>>(
        address, 0, [&] { return std::make_unique<serviceserver::CServiceServerSession>(secondScript); });
    ASSERT_TRUE(secondPeer->ok());
    // The name goes in as GBK, while the ready event is expected to carry it in the encoding of
    // this source, so a ready row also covers the conversion.
    server.redirect.push_back({1, 2, wp::ToCodePage("备用服务器", CP_GBK), address, secondPeer->port()});
  }
  // Runs after the second server is up: the loop row reads its port, and the two-entry row appends
  // to the list that already holds it.
  c.arrange(*this);
  Start(std::string(c.name) != "sign data without servers");
  uint32_t id = Open(180, c.service);
  // The request waits for the log-in, since SendRequest on a session that is not ready returns an
  // error at once and the scripted service would not be reached.
  if (c.request) {
    ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_READY)) << ::testing::PrintToString(window.Types());
    uint8_t body[] = {1, 2, 3};
    uint32_t request = 0;
    ASSERT_EQ(session->SendRequest(id, c.service, &request, body, 3, 30, 0, window.m_hWnd, nullptr, nullptr, 0, 0, 0),
              0);
  }
  // On a time-out the message prints the event types that did arrive, which tells a wrong ending
  // from a missing one.
  ASSERT_TRUE(WaitForEvent(c.type)) << ::testing::PrintToString(window.Types());
  SeenEvent e = window.Of(c.type)[0];
  EXPECT_EQ(e.text(), c.text);
  EXPECT_EQ(e.event.signCode, c.signCode);
  EXPECT_EQ(e.event.declined, c.declined);
  // The session id is compared for types below 300. From 300 up the expected value is the event's
  // own id, so the comparison has no effect there.
  EXPECT_EQ(e.event.sessionId, c.type >= 300 ? e.event.sessionId : id);
  // The row holds one answer to the password question. The first refusal brings a question, that
  // answer and a second log-in; the second refusal brings a second question with no answer left,
  // and the session fails. Hence two calls of both kinds.
  if (c.signCode == 7) {
    EXPECT_EQ(client.askPasswordCalls.load(), 2);
    EXPECT_EQ(client.loginCalls.load(), 2) << "a new password is asked for again";
  }
  // Reached by the row with a single redirect entry, which is followed without asking. Port and
  // name must be those of the second server, and one log-in call shows that the sign data was used
  // again.
  if (c.type == VANTOR_SESSION_READY) {
    ASSERT_TRUE(secondPeer);
    EXPECT_EQ(e.event.serverPort, secondPeer->port());
    EXPECT_STREQ(e.event.serverName, "备用服务器");
    EXPECT_EQ(client.loginCalls.load(), 1) << "the successor needs no new sign-in";
  }
}

// Rows are in the order of a session's life: sign-on, the sign data, the server's accept and
// log-in, redirection, then the rows with a request. Those use service 51001, whose behaviour they
// script themselves, so that the log-in succeeds first and the failure belongs to the request.
const FailureCase kCases[] = {
    {"wrong password, asked again, then given up",
     [](SessionFixture& f) {
       // A password the sign centre refuses, and one answer to the question that follows; a second
       // question finds the list used up.
       f.client.password = "guess";
       f.client.askPasswordAnswers = {1};
     },
     51000, false, VANTOR_SESSION_FAILED, "对不起，您的密码有误，请重新输入密码。", 7, 0},
    {"temporary password not renewed", [](SessionFixture& f) { f.sign.outcome = signcentre::Outcome::kTemporaryPassword; },
     51000, false, VANTOR_SESSION_FAILED, "您所提供的是临时密码，系统要求您通过软件重新设置密码", 25, 0},
    {"refusal with a code of its own",
     [](SessionFixture& f) {
       // The code chosen here comes back as signCode, so 3 must stand both here and in the
       // expectation below.
       f.sign.outcome = signcentre::Outcome::kRefusal;
       f.sign.refusalCode = 3;
     },
     51000, false, VANTOR_SESSION_FAILED, "无权申请此项服务", 3, 0},
    {"no log-in data", [](SessionFixture& f) { f.client.supply = false; }, 51000, false, VANTOR_SESSION_FAILED,
     "签名过程错误：用户取消", 0, 1},
    {"a sign reply of 24 bytes", [](SessionFixture& f) { f.sign.outcome = signcentre::Outcome::kBadLength; }, 51000,
     false, VANTOR_SESSION_FAILED, "申请签名时接收数据失败，包长度不符", 0, 0},
    {"a grant whose digest does not match",
     [](SessionFixture& f) { f.sign.outcome = signcentre::Outcome::kBadDigestFirst; }, 51000, false,
     VANTOR_SESSION_FAILED, "哈希校验失败，请重试", 0, 0},
    {"a reply out of sequence", [](SessionFixture& f) { f.sign.outcome = signcentre::Outcome::kOutOfSequence; },
     51000, false, VANTOR_SESSION_FAILED, "签名服务包序列错误，请重试", 0, 0},
    {"a plain grant to a keyed sign-in",
     [](SessionFixture& f) {
       // Both settings are needed: the client asks for a keyed sign-in and the sign centre answers
       // with an unkeyed reply. The result shares its text with the reply out of sequence.
       f.client.extraFlags = 3;
       f.sign.outcome = signcentre::Outcome::kUnkeyedReply;
     },
     51000, false, VANTOR_SESSION_FAILED, "签名服务包序列错误，请重试", 0, 0},
    {"sign parts of no bytes", [](SessionFixture& f) { f.sign.outcome = signcentre::Outcome::kEmptyParts; }, 51000,
     false, VANTOR_SESSION_FAILED, "签名过程:签名回调数据错误", 0, 0},
    {"sign data too long for one log-in fragment",
     [](SessionFixture& f) { f.sign.signature.trailerPayload.assign(65500, 0x51); }, 51000, false,
     VANTOR_SESSION_FAILED, "签名过程:签名回调数据错误", 0, 0},
    {"sign data without servers", [](SessionFixture&) {}, 51000, false, VANTOR_SESSION_FAILED,
     "签名过程:找不到提供此服务的服务器", 0, 0},
    {"an 87-byte accept", [](SessionFixture& f) { f.server.acceptLength = 87; }, 51000, false, VANTOR_SESSION_FAILED,
     "服务器数据不正确！", 0, 0},
    {"an 89-byte accept", [](SessionFixture& f) { f.server.acceptLength = 89; }, 51000, false, VANTOR_SESSION_FAILED,
     "服务器数据不正确！", 0, 0},
    {"details asked with scheme 2",
     [](SessionFixture& f) {
       // Asking for details is not the failure; the scheme number is, and it ends with the text
       // that a redirect loop gives.
       f.server.askDetails = true;
       f.server.detailsScheme = 2;
     },
     51000, false, VANTOR_SESSION_FAILED, "重定向方案不正确", 0, 0},
    {"a log-in error text", [](SessionFixture& f) { f.server.loginError = wp::ToCodePage("服务器维护中", CP_GBK); }, 51000, false,
     VANTOR_SESSION_FAILED, "服务器维护中", 0, 0},
    {"one redirect entry", [](SessionFixture&) {}, 51000, false, VANTOR_SESSION_READY, "", 0, 0},
    {"a redirect loop",
     [](SessionFixture& f) { f.secondScript.redirect = {{1, 2, "备用服务器", f.address, f.secondPeer->port()}}; }, 51000,
     false, VANTOR_SESSION_FAILED, "重定向方案不正确", 0, 0},
    {"two redirect entries and no choice",
     [](SessionFixture& f) { f.server.redirect.push_back({3, 4, "第三服务器", "127.0.0.1", 9}); }, 51000, false,
     VANTOR_SESSION_FAILED, "用户放弃选择服务器", 0, 1},
    {"put out", [](SessionFixture& f) { f.server.services[51001] = {serviceserver::ServiceKind::kPutOut}; }, 51001,
     true, VANTOR_SESSION_PUT_OUT, "被服务器踢出", 0, 0},
    {"reset", [](SessionFixture& f) { f.server.services[51001] = {serviceserver::ServiceKind::kReset}; }, 51001, true,
     VANTOR_SESSION_ENDED, "服务器主动断开连接，请稍后重试。", 0, 0},
    {"control code 2", [](SessionFixture& f) { f.server.services[51001] = {serviceserver::ServiceKind::kControl, 0, 2}; },
     51001, true, VANTOR_REQUEST_NO_SERVICE, "", 0, 0},
    {"control code 3", [](SessionFixture& f) { f.server.services[51001] = {serviceserver::ServiceKind::kControl, 0, 3}; },
     51001, true, VANTOR_REQUEST_REPLY_ERROR, "", 0, 0},
    {"control code 5", [](SessionFixture& f) { f.server.services[51001] = {serviceserver::ServiceKind::kControl, 0, 5}; },
     51001, true, VANTOR_REQUEST_PEER_CANCELLED, "", 0, 0},
};

// A server that sends the link to itself is followed eight times, then
// left: nine log-ins in all, where an unbounded link logs in for ever.
class SessionRedirects : public SessionFixture {};

TEST_F(SessionRedirects, ALoopEndsAfterEightRedirections) {
  Start();
  // Set after Start because the entry needs the port of the running server.
  server.redirect = {{1, 2, "自己", address, servicePeer->port()}};
  uint32_t id = Open();
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_FAILED)) << ::testing::PrintToString(window.Types());
  EXPECT_EQ(window.Of(VANTOR_SESSION_FAILED)[0].text(), "重定向方案不正确");
  EXPECT_EQ(window.Of(VANTOR_SESSION_FAILED)[0].event.sessionId, id);
  // The predicate stays false, so this waits out its whole limit and gives a further log-in or a
  // second final event time to appear before the counts below.
  WaitFor([] { return false; }, 300);
  EXPECT_EQ(LogLines("login first=").size(), size_t(1 + kMaxRedirects));
  EXPECT_EQ(window.events.size(), 1u) << "one final event";
}

// Test names may hold letters, digits and underscores, so other characters become underscores: "an
// 87-byte accept" turns into "an_87_byte_accept". Two rows must not become equal this way. The
// cast matters because isalnum is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Table, SessionFailures, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string n;
  for (char ch : std::string(info.param.name)) n += std::isalnum(uint8_t(ch)) ? ch : '_';
  return n;
});

}  // namespace
}  // namespace quill::vantor::testing

// The worker's seconds on the virtual clock: log-on and request time-outs,
// one sign-in and one link for two sessions, the heartbeat of an idle link,
// a link whose sessions went while it logged in, and the log-in head.
#include "session_fixture.h"

#include <thread>

#include "clock.h"

namespace quill::vantor::testing {
namespace {

class SessionTimers : public SessionFixture {
 protected:
  // Ticks the worker's timer; what it queued is delivered afterwards.
  void Tick(int seconds) {
    for (int i = 0; i < seconds; ++i) clock->Advance(1000);
    WaitFor([] { return false; }, 50);
  }
  // The request stall time for this test only.
  void ShortenStall(int seconds) {
    CVantorSessionManager::Instance().SetRequestStallSeconds(seconds);
    stallShortened_ = true;
  }
  void TearDown() override {
    if (stallShortened_) CVantorSessionManager::Instance().SetRequestStallSeconds(60);
    SessionFixture::TearDown();
  }
  wp::ScopedVirtualClock clock;

 private:
  bool stallShortened_ = false;
};

TEST_F(SessionTimers, LogOnTimeOutOfFiveSecondsEndsTheSessionAfterFiveTicks) {
  silentSign = true;
  Start();
  uint32_t id = Open(5);
  ASSERT_TRUE(WaitFor([&] { return silentPeer->accepted() == 1; }));
  Tick(4);
  EXPECT_FALSE(window.Has(VANTOR_SESSION_TIMEOUT));
  Tick(1);
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_TIMEOUT));
  SeenEvent e = window.Of(VANTOR_SESSION_TIMEOUT)[0];
  EXPECT_EQ(e.event.sessionId, id);
  EXPECT_EQ(e.event.serviceId, 51000u);
  EXPECT_EQ(e.text(), "通信层：调用超时！");
  EXPECT_EQ(session->IsSessionReady(id), 0);
  EXPECT_EQ(window.events.size(), 1u);
}

TEST_F(SessionTimers, RequestTimeOutOfThreeSecondsCancelsItAtTheServerWithCode1) {
  server.services[51001] = {serviceserver::ServiceKind::kSilent};
  Start();
  uint32_t id = Open(180, 51001);
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_READY));
  uint8_t body[] = {9};
  uint32_t request = 0;
  ASSERT_EQ(session->SendRequest(id, 51001, &request, body, 1, 3, 0, window.m_hWnd, nullptr, nullptr, 0, 0, 0), 0);
  ASSERT_TRUE(WaitFor([&] { return Logged("request"); }));
  Tick(2);
  EXPECT_FALSE(window.Has(VANTOR_REQUEST_TIMEOUT));
  Tick(1);
  ASSERT_TRUE(WaitForEvent(VANTOR_REQUEST_TIMEOUT));
  SeenEvent e = window.Of(VANTOR_REQUEST_TIMEOUT)[0];
  EXPECT_EQ(e.event.requestId, request);
  EXPECT_EQ(e.text(), "请求超时！");
  std::string cancel = "control id=" + std::to_string(request) + " code=1";
  EXPECT_TRUE(WaitFor([&] { return Logged(cancel); })) << cancel;
  Tick(5);
  EXPECT_EQ(window.Of(VANTOR_REQUEST_TIMEOUT).size(), 1u) << "exactly one final event";
}

// A server that stops sending holds a request only for the stall time, not
// for its whole time-out; bytes on the link, of any reply, keep it waiting.
TEST_F(SessionTimers, ARequestWhoseLinkFallsSilentEndsAfterTheStallTime) {
  ShortenStall(5);
  server.services[51001] = {serviceserver::ServiceKind::kSilentFirst};
  Start();
  uint32_t id = Open(180, 51001);
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_READY));
  uint8_t body[] = {9};
  uint32_t waiting = 0;
  ASSERT_EQ(session->SendRequest(id, 51001, &waiting, body, 1, 100, 0, window.m_hWnd, nullptr, nullptr, 0, 0, 0), 0);
  ASSERT_TRUE(WaitFor([&] { return Logged("request service=51001"); }));
  // Another request answered every second: the link is not silent.
  for (int i = 0; i < 8; ++i) {
    uint32_t echo = 0;
    ASSERT_EQ(session->SendRequest(id, 51001, &echo, body, 1, 100, 0, window.m_hWnd, nullptr, nullptr, 0, 0, 0), 0);
    ASSERT_TRUE(WaitFor([&] { return window.Of(VANTOR_REQUEST_REPLY).size() == size_t(i + 1); }));
    Tick(1);
  }
  EXPECT_FALSE(window.Has(VANTOR_REQUEST_TIMEOUT));
  Tick(4);
  EXPECT_FALSE(window.Has(VANTOR_REQUEST_TIMEOUT));
  Tick(1);
  ASSERT_TRUE(WaitForEvent(VANTOR_REQUEST_TIMEOUT));
  SeenEvent e = window.Of(VANTOR_REQUEST_TIMEOUT)[0];
  EXPECT_EQ(e.event.requestId, waiting);
  EXPECT_EQ(e.text(), "请求超时！");
  std::string cancel = "control id=" + std::to_string(waiting) + " code=1";
  EXPECT_TRUE(WaitFor([&] { return Logged(cancel); })) << cancel;
}

// A server frozen half-way through a long reply: the request ends the
// stall time after the last byte came, long before its time-out.
TEST_F(SessionTimers, AReplyFrozenHalfWayEndsTheStallTimeAfterItsLastByte) {
  ShortenStall(5);
  server.services[51001] = {serviceserver::ServiceKind::kHandler};
  server.handler = [](uint32_t, const serviceserver::Bytes&) {
    serviceserver::Bytes noise(30000);
    uint32_t x = 7;
    for (uint8_t& b : noise) b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
    return noise;
  };
  server.freezes = [](const serviceserver::Bytes&) { return true; };
  Start();
  uint32_t id = Open(180, 51001);
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_READY));
  uint8_t body[] = {9};
  uint32_t request = 0;
  ASSERT_EQ(session->SendRequest(id, 51001, &request, body, 1, 1000, 0, window.m_hWnd, nullptr, nullptr, 0, 0, 0), 0);
  ASSERT_TRUE(WaitFor([&] { return Logged("frozen after"); }));
  WaitFor([] { return false; }, 200);  // the half reply reaches the link
  Tick(1);
  Tick(4);
  EXPECT_FALSE(window.Has(VANTOR_REQUEST_TIMEOUT));
  Tick(1);
  ASSERT_TRUE(WaitForEvent(VANTOR_REQUEST_TIMEOUT));
  EXPECT_EQ(window.Of(VANTOR_REQUEST_TIMEOUT)[0].event.requestId, request);
  EXPECT_EQ(window.Of(VANTOR_REQUEST_TIMEOUT)[0].text(), "请求超时！");
  EXPECT_FALSE(window.Has(VANTOR_REQUEST_REPLY));
}

// Reconnection armed with two attempts ten seconds apart: the loss of the
// link is silent, each attempt waits its ten ticks, and only the last
// failure is reported.
TEST_F(SessionTimers, ReconnectionWaitsItsDelayAndReportsOnlyTheLastFailure) {
  server.services[51002] = {serviceserver::ServiceKind::kClose};
  Start();
  uint32_t id = Open(0, 51002);
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_READY));
  EXPECT_EQ(session->SetSessionReconnect(id, 2, 0), 0) << "a zero delay arms nothing";
  EXPECT_EQ(session->SetSessionReconnect(999, 2, 10), 0);
  ASSERT_EQ(session->SetSessionReconnect(id, 2, 10), 1);
  // Every later sign-in fails: the sign centre closes without an answer.
  sign.outcome = signcentre::Outcome::kClose;
  uint8_t body[] = {1};
  uint32_t request = 0;
  ASSERT_EQ(session->SendRequest(id, 51002, &request, body, 1, 0, 0, window.m_hWnd, nullptr, nullptr, 0, 0, 0), 0);
  ASSERT_TRUE(WaitFor([&] { return servicePeer->closed() == 1; }));
  WaitFor([] { return false; }, 200);
  auto sessionEvents = [&] {
    int n = 0;
    for (int t : window.Types()) n += t >= 101 && t <= 106;
    return n;
  };
  EXPECT_EQ(sessionEvents(), 0) << "the loss itself is silent";
  EXPECT_FALSE(session->IsSessionReady(id));
  EXPECT_EQ(client.loginCalls.load(), 1);
  Tick(9);
  EXPECT_EQ(client.loginCalls.load(), 1);
  Tick(1);
  ASSERT_TRUE(WaitFor([&] { return client.loginCalls.load() == 2 && signPeer->closed() == 2; }));
  WaitFor([] { return false; }, 200);
  EXPECT_EQ(sessionEvents(), 0) << "a failed attempt with one left is silent";
  Tick(10);
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_FAILED));
  EXPECT_EQ(client.loginCalls.load(), 3);
  SeenEvent failed = window.Of(VANTOR_SESSION_FAILED)[0];
  EXPECT_EQ(failed.event.sessionId, id);
  EXPECT_EQ(failed.event.retriesLeft, 0);
  EXPECT_EQ(sessionEvents(), 1);
  EXPECT_FALSE(session->HasServiceSession(51002));
}

// A request on a session that waits for its reconnection is refused, and
// the wait is cut: the sign-in starts at once.
TEST_F(SessionTimers, RequestDuringTheReconnectDelayStartsTheSignInAtOnce) {
  server.services[51002] = {serviceserver::ServiceKind::kClose};
  Start();
  uint32_t id = Open(0, 51002);
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_READY));
  ASSERT_EQ(session->SetSessionReconnect(id, 3, 60), 1);
  uint8_t body[] = {1};
  uint32_t request = 0;
  ASSERT_EQ(session->SendRequest(id, 51002, &request, body, 1, 0, 0, window.m_hWnd, nullptr, nullptr, 0, 0, 0), 0);
  ASSERT_TRUE(WaitFor([&] { return servicePeer->closed() == 1; }));
  ASSERT_TRUE(WaitFor([&] { return !session->IsSessionReady(id); }));
  EXPECT_EQ(client.loginCalls.load(), 1);
  uint32_t again = 0;
  EXPECT_EQ(session->SendRequest(id, 51002, &again, body, 1, 0, 0, window.m_hWnd, nullptr, nullptr, 0, 0, 0), -103);
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_READY, 2)) << "signed in again without waiting the 60 ticks";
  EXPECT_EQ(client.loginCalls.load(), 2);
  EXPECT_EQ(window.Of(VANTOR_SESSION_READY)[1].event.retriesLeft, 1);
}

TEST_F(SessionTimers, TwoSessionsShareOneSignInAndOneLink) {
  Start();
  uint32_t first = Open(), second = Open();
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_READY, 2));
  std::vector<SeenEvent> up = window.Of(VANTOR_SESSION_READY);
  EXPECT_EQ(up[0].event.sessionId, first);
  EXPECT_EQ(up[1].event.sessionId, second);
  EXPECT_EQ(up[0].event.linkId, up[1].event.linkId);
  EXPECT_EQ(client.loginCalls.load(), 1);
  EXPECT_EQ(signPeer->accepted(), 1);
  EXPECT_EQ(servicePeer->accepted(), 1);
}

TEST_F(SessionTimers, LinkThatLogsInAfterItsSessionsClosedIsClosed) {
  server.askDetails = true;
  // The server asks for the client's details during the log-in: the owner
  // closes the session meanwhile.
  std::atomic<uint32_t> id{0};
  std::atomic<bool> closed{false};
  client.regionHook = [&] {
    while (id == 0) std::this_thread::yield();
    session->CloseSession(id);
    closed = true;
  };
  Start();
  id = Open();
  ASSERT_TRUE(WaitFor([&] { return servicePeer->closed() == 1; }));
  EXPECT_TRUE(closed);
  EXPECT_TRUE(Logged("details"));
  EXPECT_FALSE(window.Has(VANTOR_SESSION_READY));
}

TEST_F(SessionTimers, IdleLinkSendsAHeartbeatAfterElevenTicks) {
  Start();
  Open();
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_READY));
  Tick(10);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(Logged("heartbeat"));
  Tick(1);
  EXPECT_TRUE(WaitFor([&] { return Logged("heartbeat"); }));
}

TEST_F(SessionTimers, LogInHeadCarriesTheClientParamsAndTheSignData) {
  Start();
  Open();
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_READY));
  std::vector<std::string> lines = LogLines("login");
  ASSERT_EQ(lines.size(), 1u);
  size_t length = window.Of(VANTOR_SESSION_READY)[0].body.size();
  EXPECT_EQ(lines[0], "login first=1000 second=0 service=51000 param=0 signdata=" + std::to_string(length) +
                          " length=" + std::to_string(84 + length) + " valid=1 user=10001");
}

}  // namespace
}  // namespace quill::vantor::testing

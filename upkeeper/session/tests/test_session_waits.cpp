// The waiting forms: an open and a request that run a nested message loop
// on the caller's thread until they are decided, against a sign centre and
// a service server on loopback sockets of the test process.
#include "session_fixture.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "info_wnd.h"

namespace quill::vantor::testing {
namespace {

class SessionWaits : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    // The popup is found by its class name; this keeps it linked in.
    ASSERT_NE(RUNTIME_CLASS(CInfoWnd), nullptr);
  }

  int OpenAndWait(uint32_t& id, int timeout = 30) {
    id = 0;
    return session->OpenSessionAndWait(51000, &id, timeout, window.m_hWnd, errorText, "请稍候");
  }

  int Request(uint32_t id, uint32_t service, std::vector<uint8_t>& reply, uint32_t* requestId = nullptr,
              int timeout = 30) {
    uint32_t r = 0;
    uint8_t* data = nullptr;
    int length = -1;
    int result = session->SendRequestAndWait(id, service, &r, body.data(), int(body.size()), &data, &length,
                                             timeout, 0, window.m_hWnd, "正在请求");
    if (requestId) *requestId = r;
    reply.assign(data, data + std::max(length, 0));
    session->FreeBuffer(data);
    return result;
  }

  char errorText[256] = "left over";
  std::vector<uint8_t> body = std::vector<uint8_t>(600, 0x3C);
};

TEST_F(SessionWaits, OpenReturnsOnceLoggedInAndLaterEventsReachTheWindow) {
  server.services[51000] = {serviceserver::ServiceKind::kPush};
  server.services[51002] = {serviceserver::ServiceKind::kClose};
  Start();
  uint32_t id = 0;
  ASSERT_EQ(OpenAndWait(id), 0) << errorText;
  EXPECT_STREQ(errorText, "");
  EXPECT_TRUE(session->IsSessionReady(id));
  EXPECT_TRUE(window.events.empty()) << "the log-in itself ends the wait";

  // Server requests and notices of the session reach the waiting window.
  std::vector<uint8_t> reply;
  ASSERT_EQ(Request(id, 51000, reply), 0);
  EXPECT_EQ(reply, body);
  ASSERT_TRUE(WaitFor([&] { return window.Has(VANTOR_SERVER_REQUEST) && window.Has(VANTOR_SERVER_NOTICE); }));
  EXPECT_EQ(window.Of(VANTOR_SERVER_REQUEST)[0].event.sessionId, id);

  // A later loss of the link is a session event at the window too.
  uint32_t other = 0;
  ASSERT_EQ(session->OpenSession(51002, 0, &other, 30, window.m_hWnd, nullptr, nullptr, 0, 1, 0, 0, nullptr), 0);
  ASSERT_TRUE(WaitFor([&] { return session->IsSessionReady(other); }));
  uint32_t r = 0;
  ASSERT_EQ(session->SendRequest(other, 51002, &r, body.data(), 10, 0, 0, window.m_hWnd, nullptr, nullptr, 0, 0, 0),
            0);
  ASSERT_TRUE(WaitFor([&] {
    for (const SeenEvent& e : window.Of(VANTOR_SESSION_ENDED))
      if (e.event.sessionId == id) return true;
    return false;
  })) << ::testing::PrintToString(window.Types());
  EXPECT_FALSE(session->IsSessionReady(id));
}

TEST_F(SessionWaits, OpenThatFailsGivesTheFailureText) {
  sign.passwords["10001"] = "another";
  Start();
  uint32_t id = 0;
  EXPECT_EQ(OpenAndWait(id), -205);
  EXPECT_STREQ(errorText, "对不起，您的密码有误，请重新输入密码。");
  EXPECT_GT(id, 100000u);
  EXPECT_TRUE(window.events.empty()) << "a failed wait's events stay with the library";
}

TEST_F(SessionWaits, OpenThatTimesOutOrIsClosedOrQuit) {
  silentSign = true;
  Start();
  uint32_t id = 0;
  EXPECT_EQ(OpenAndWait(id, 1), -204);
  EXPECT_STREQ(errorText, "");

  // Closed from the worker while it asks for the log-in data.
  uint32_t* closing = &id;
  client.duringLogin = [&] { session->CloseSession(*closing); };
  EXPECT_EQ(OpenAndWait(id, 0), -104);
  client.duringLogin = nullptr;

  // The application quits during the wait: the quit stays for its loop.
  ::PostQuitMessage(3);
  EXPECT_EQ(OpenAndWait(id, 0), -101);
  MSG msg{};
  ASSERT_TRUE(::PeekMessage(&msg, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_QUIT));
  EXPECT_EQ(msg.wParam, WPARAM(3));
  session->CloseSession(id);
}

// The worker is given the whole span between the open and the start of its
// wait, and closes the session in it if it can: the close must still end
// the wait, which it would not if the waiter stood only after the worker
// had seen the session.
TEST_F(SessionWaits, CloseAsSoonAsTheSessionIsOpenedStillEndsTheWait) {
  silentSign = true;
  Start();
  uint32_t id = 0;
  uint32_t* closing = &id;
  client.loginReturned = false;
  client.duringLogin = [&] { session->CloseSession(*closing); };
  CVantorSessionManager::Instance().SetWaitStartHook([&] {
    for (int i = 0; i < 100 && !client.loginReturned; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  struct Reset {
    SessionWaits* t;
    ~Reset() {
      CVantorSessionManager::Instance().SetWaitStartHook(nullptr);
      t->client.duringLogin = nullptr;
    }
  } reset{this};
  // An unheard close would leave the wait without an end: a quit ends it
  // here instead, and the result shows it.
  UINT_PTR guard = ::SetTimer(0, 0, 5000, [](HWND, UINT, UINT_PTR, DWORD) { ::PostQuitMessage(9); });
  EXPECT_EQ(OpenAndWait(id, 0), -104);
  ::KillTimer(0, guard);
  // The close may end the wait before the worker is back from the log-in
  // call it closed from.
  for (int i = 0; i < 500 && !client.loginReturned; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(client.loginReturned);
  EXPECT_FALSE(session->IsSessionReady(id));
  MSG msg{};
  EXPECT_FALSE(::PeekMessage(&msg, 0, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the wait ran until the guard quit";
}

TEST_F(SessionWaits, RequestEndsWithTheReplyOrTheRequestsFailure) {
  server.services[51001] = {serviceserver::ServiceKind::kSilent};
  server.services[51003] = {serviceserver::ServiceKind::kControl, 0, 2};
  server.services[51004] = {serviceserver::ServiceKind::kControl, 0, 3};
  server.services[51005] = {serviceserver::ServiceKind::kControl, 0, 5};
  Start();
  struct Case {
    uint32_t service;
    int timeout;
    int expected;
  } cases[] = {
      {51000, 30, 0}, {51001, 1, -204}, {51003, 30, -203}, {51004, 30, -201}, {51005, 30, -202},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.service);
    uint32_t id = 0;
    ASSERT_EQ(session->OpenSessionAndWait(c.service, &id, 30, window.m_hWnd, errorText, "请稍候"), 0) << errorText;
    std::vector<uint8_t> reply;
    EXPECT_EQ(Request(id, c.service, reply, nullptr, c.timeout), c.expected);
    if (c.expected == 0) EXPECT_EQ(reply, body);
    else EXPECT_TRUE(reply.empty());
  }
  // Progress reaches the waiting window as request events.
  EXPECT_TRUE(window.Has(VANTOR_REQUEST_SENT_PART));
  EXPECT_TRUE(window.Has(VANTOR_REQUEST_RECEIVED_PART));
  EXPECT_FALSE(window.Has(VANTOR_REQUEST_REPLY)) << "the reply goes to the caller";

  uint8_t* data = nullptr;
  int length = 0;
  uint32_t r = 0;
  EXPECT_EQ(session->SendRequestAndWait(999, 51000, &r, body.data(), 4, &data, &length, 0, 0, window.m_hWnd, ""),
            -104);
  EXPECT_EQ(data, nullptr);
}

TEST_F(SessionWaits, RequestCancelledOrItsSessionClosedDuringTheWait) {
  server.services[51000] = {serviceserver::ServiceKind::kSilent};
  Start();
  uint32_t id = 0;
  ASSERT_EQ(OpenAndWait(id), 0) << errorText;
  window.onEvent = [&](VantorEvent& e) {
    if (e.type == VANTOR_REQUEST_SENT_PART) session->CancelRequest(e.sessionId, e.requestId);
  };
  std::vector<uint8_t> reply;
  uint32_t cancelled = 0;
  EXPECT_EQ(Request(id, 51000, reply, &cancelled), -206);
  ASSERT_TRUE(WaitFor([&] { return Logged("control id=" + std::to_string(cancelled)); }))
      << "the server is told of a request already sent";

  window.onEvent = [&](VantorEvent& e) {
    if (e.type == VANTOR_REQUEST_SENT_PART) session->CloseSession(e.sessionId);
  };
  EXPECT_EQ(Request(id, 51000, reply), -104);
  EXPECT_FALSE(session->IsSessionReady(id));
}

// Closing one waiting form's session while another waits for its reply:
// both have the library's sink, and the other reply must still arrive.
TEST_F(SessionWaits, ClosingOneWaitingSessionKeepsAnothersReply) {
  Start();
  uint32_t a = 0, b = 0;
  ASSERT_EQ(OpenAndWait(a), 0) << errorText;
  ASSERT_EQ(OpenAndWait(b), 0) << errorText;
  bool closed = false;
  window.onEvent = [&](VantorEvent& e) {
    // The last fragment has arrived: its reply is queued behind this event.
    if (e.type == VANTOR_REQUEST_RECEIVED_PART && e.sessionId == b && !closed) {
      closed = true;
      session->CloseSession(a);
    }
  };
  std::vector<uint8_t> reply;
  EXPECT_EQ(Request(b, 51000, reply), 0);
  EXPECT_TRUE(closed);
  EXPECT_EQ(reply, body);
  EXPECT_FALSE(session->IsSessionReady(a));
  EXPECT_TRUE(session->IsSessionReady(b));
}

}  // namespace
}  // namespace quill::vantor::testing

namespace quill::vantor::testing {
namespace {

using SessionClosing = SessionFixture;

// The worker is held inside a sign-in's GetLoginInfo, so that what the
// caller queues meanwhile stays queued.
TEST_F(SessionClosing, CancelOfAQueuedRequestSendsNothingAndCloseAllEndsEverySession) {
  Start();
  uint32_t told = 0, silent = 0;
  ASSERT_EQ(session->OpenSession(51000, 0, &told, 0, window.m_hWnd, nullptr, nullptr, 1, 1, 1, 0, nullptr), 0);
  ASSERT_EQ(session->OpenSession(51000, 0, &silent, 0, window.m_hWnd, nullptr, nullptr, 2, 0, 1, 0, nullptr), 0);
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_READY, 2));

  std::atomic<bool> release{false}, inside{false};
  client.duringLogin = [&] {
    inside = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  uint32_t pending = 0;
  ASSERT_EQ(session->OpenSession(51001, 0, &pending, 0, window.m_hWnd, nullptr, nullptr, 3, 0, 1, 0, nullptr), 0);
  ASSERT_TRUE(WaitFor([&] { return inside.load(); }));
  uint8_t data[4] = {1, 2, 3, 4};
  uint32_t cancelled = 0, kept = 0;
  ASSERT_EQ(session->SendRequest(told, 51000, &cancelled, data, 4, 0, 0, window.m_hWnd, nullptr, nullptr, 0, 0, 0), 0);
  ASSERT_EQ(session->SendRequest(told, 51000, &kept, data, 4, 0, 0, window.m_hWnd, nullptr, nullptr, 0, 0, 0), 0);
  session->CancelRequest(told, cancelled);
  session->CloseAllSessions();
  release = true;
  ASSERT_TRUE(WaitFor([&] { return window.Has(VANTOR_SESSION_ENDED) && window.Has(VANTOR_SESSION_FAILED); }));
  WaitFor([] { return false; }, 300);

  // The logged-in session with notifyOnClose reports 103, the one without
  // ends silently, the one still signing in reports 101; the queued
  // request that stayed reports 307, the cancelled one nothing.
  std::vector<SeenEvent> ended = window.Of(VANTOR_SESSION_ENDED), failed = window.Of(VANTOR_SESSION_FAILED);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].event.sessionId, told);
  EXPECT_EQ(ended[0].text(), "和服务器的连接中断");
  EXPECT_EQ(ended[0].event.serviceId, 51000u);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].event.sessionId, pending);
  EXPECT_EQ(failed[0].text(), "和服务器的连接中断");
  std::vector<SeenEvent> gone = window.Of(VANTOR_REQUEST_NO_SESSION);
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].event.requestId, kept);
  for (const SeenEvent& e : window.events) EXPECT_NE(e.event.requestId, cancelled);
  EXPECT_FALSE(Logged("request service=51000 id=" + std::to_string(cancelled)));
  EXPECT_FALSE(Logged("control id=" + std::to_string(cancelled)));
  EXPECT_FALSE(Logged("request service=51000 id=" + std::to_string(kept))) << "queued packets are dropped";
  EXPECT_FALSE(session->HasServiceSession(51000));
  EXPECT_FALSE(session->HasServiceSession(51001));
}

}  // namespace
}  // namespace quill::vantor::testing

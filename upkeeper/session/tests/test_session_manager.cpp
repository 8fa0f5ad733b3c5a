// The manager's rules: the operations' argument checks, server requests and
// notices offered session by session, what CloseSession drops, the sinks it
// calls, and a shutdown that waits for its worker.
#include "session_fixture.h"

#include <thread>

#include "clock.h"
#include "vantor_packing.h"

namespace quill::vantor::testing {
namespace {

// A sink that keeps what it is given.
struct RecordingSink : IVantorEventSink {
  // Session, sign and request events share one list in order of delivery, so a test can count
  // everything the sink was called for. Copies are kept because the tests read them after the
  // handler has returned.
  std::vector<SeenEvent> events;
  // Answers with itself whatever is asked for, so the library finds a usable object here.
  void* QueryInterface(int) override { return this; }
  void OnSessionEvent(VantorEvent* e) override { events.push_back(Copy(e)); }
  void OnSignEvent(VantorEvent* e) override { events.push_back(Copy(e)); }
  void OnRequestEvent(VantorEvent* e) override { events.push_back(Copy(e)); }
  bool Has(int type) const {
    for (const SeenEvent& e : events)
      if (e.event.type == type) return true;
    return false;
  }
};

// Callbacks tell their owners apart by the cookie.
std::mutex g_callbackMu;
// Cookie and event in order of delivery. The list outlives a single test, so a test that counts in
// it clears it first.
std::vector<std::pair<uint32_t, SeenEvent>> g_callbacks;
// Cookies whose owner claims what it is offered; an empty set means that nobody claims.
std::set<uint32_t> g_claimers;
// Records the event before it decides on the claim, so an offer that is turned down still shows in
// CookiesOf.
void Callback(VantorEvent* e) {
  std::lock_guard lock(g_callbackMu);
  g_callbacks.emplace_back(e->cookie, Copy(e));
  // Setting handled is how an owner claims an offered request or notice; left alone, the offer
  // goes on to the next session.
  if (g_claimers.count(e->cookie)) e->handled = 1;
}
// A cookie appears once for each matching event, in order of delivery, so the size counts events
// and the order shows who was asked first.
std::vector<uint32_t> CookiesOf(int type) {
  std::lock_guard lock(g_callbackMu);
  std::vector<uint32_t> out;
  for (auto& [cookie, e] : g_callbacks)
    if (e.event.type == type) out.push_back(cookie);
  return out;
}

using SessionManager = SessionFixture;

// A silent sign centre keeps the session in its log-in, which makes the refusal for a session that
// is not ready reachable along with those for bad arguments.
TEST_F(SessionManager, OperationsCheckTheirArgumentsFirst) {
  silentSign = true;
  Start();
  uint32_t pending = Open();
  HWND w = window.m_hWnd;
  uint8_t data[4] = {1, 2, 3, 4};
  // An id variable that is not 0 counts as already in use, so the calls that fill one refuse it.
  // Callers must set theirs to 0 before a call.
  uint32_t held = 5;
  uint32_t services[1] = {51001};
  // Calls are kept as lambdas so that they run in the loop under their own trace name; most of
  // them use a fresh id of 0, which leaves the named fault as the reason for the refusal.
  struct Case {
    const char* name;
    std::function<int()> call;
    int expected;
  } cases[] = {
      {"open without an owner", [&] { uint32_t id = 0; return session->OpenSession(51000, 0, &id, 0, 0, nullptr, nullptr, 0, 0, 0, 0, nullptr); }, -102},
      {"open with an id already held", [&] { return session->OpenSession(51000, 0, &held, 0, w, nullptr, nullptr, 0, 0, 0, 0, nullptr); }, -102},
      {"open of service 0", [&] { uint32_t id = 0; return session->OpenSession(0, 0, &id, 0, w, nullptr, nullptr, 0, 0, 0, 0, nullptr); }, -102},
      {"open with a negative time-out", [&] { uint32_t id = 0; return session->OpenSession(51000, 0, &id, -1, w, nullptr, nullptr, 0, 0, 0, 0, nullptr); }, -102},
      {"open with a count and no list", [&] { uint32_t id = 0; return session->OpenSession(51000, 0, &id, 0, w, nullptr, nullptr, 0, 0, 0, 1, nullptr); }, -102},
      {"request of service 0", [&] { uint32_t r = 0; return session->SendRequest(pending, 0, &r, data, 4, 0, 0, w, nullptr, nullptr, 0, 0, 0); }, -102},
      {"request without data", [&] { uint32_t r = 0; return session->SendRequest(pending, 51000, &r, nullptr, 4, 0, 0, w, nullptr, nullptr, 0, 0, 0); }, -102},
      {"request of no bytes", [&] { uint32_t r = 0; return session->SendRequest(pending, 51000, &r, data, 0, 0, 0, w, nullptr, nullptr, 0, 0, 0); }, -102},
      {"request with an id already held", [&] { return session->SendRequest(pending, 51000, &held, data, 4, 0, 0, w, nullptr, nullptr, 0, 0, 0); }, -102},
      {"request without an owner", [&] { uint32_t r = 0; return session->SendRequest(pending, 51000, &r, data, 4, 0, 0, 0, nullptr, nullptr, 0, 0, 0); }, -102},
      {"request with a negative time-out", [&] { uint32_t r = 0; return session->SendRequest(pending, 51000, &r, data, 4, -1, 0, w, nullptr, nullptr, 0, 0, 0); }, -102},
      {"request above the ceiling", [&] { uint32_t r = 0; return session->SendRequest(pending, 51000, &r, data, int(quill::vantor::kMaxPacketBytes) + 1, 0, 0, w, nullptr, nullptr, 0, 0, 0); }, -102},
      {"request on no session", [&] { uint32_t r = 0; return session->SendRequest(99, 51000, &r, data, 4, 0, 0, w, nullptr, nullptr, 0, 0, 0); }, -104},
      {"request of another service", [&] { uint32_t r = 0; return session->SendRequest(pending, 51001, &r, data, 4, 0, 0, w, nullptr, nullptr, 0, 0, 0); }, -105},
      {"request before the log-in", [&] { uint32_t r = 0; return session->SendRequest(pending, 51000, &r, data, 4, 0, 0, w, nullptr, nullptr, 0, 0, 0); }, -103},
      {"reply to id 0", [&] { return session->SendReply(pending, 51000, 0, data, 4, 0); }, -102},
      {"reply before the log-in", [&] { return session->SendReply(pending, 51000, 0x80010001, data, 4, 0); }, -103},
      {"notice with an id already held", [&] { return session->SendNotice(pending, 51000, &held, data, 4, 0); }, -102},
      {"notice on no session", [&] { uint32_t n = 0; return session->SendNotice(98, 51000, &n, data, 4, 0); }, -104},
  };
  // The codes show the order of the checks: -102 for arguments, -104 for an unknown session, -105
  // for a service the session was not opened for, -103 for a session not yet logged in. Service
  // 51001 on the pending session gives -105 and not -103, so the service is looked at before the
  // log-in.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(), c.expected);
  }
  EXPECT_EQ(held, 5u) << "a refused call changes nothing";
  // With sessions switched off, a call whose arguments are in order gets -301 and leaves the id at
  // 0. That 0 lets the same variable serve for the second try, which succeeds once sessions are on
  // again.
  session->EnableSessions(0);
  uint32_t id = 0;
  EXPECT_EQ(session->OpenSession(51000, 0, &id, 0, w, nullptr, nullptr, 0, 0, 0, 1, services), -301);
  EXPECT_EQ(id, 0u);
  session->EnableSessions(1);
  EXPECT_EQ(session->OpenSession(51000, 0, &id, 0, w, nullptr, nullptr, 0, 0, 0, 1, services), 0);
  // Ids grow from one opened session to the next; the refused calls in between do not disturb
  // that.
  EXPECT_GT(id, pending);
}

// The id has the form of a server request but was not offered to this session, so the answer is
// -106. The same call before the log-in gives -103, which is why this test waits for the ready
// event.
TEST_F(SessionManager, ReplyToARequestNeverOfferedIsRefused) {
  Start();
  uint32_t id = Open();
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_READY));
  uint8_t data[2] = {1, 2};
  EXPECT_EQ(session->SendReply(id, 51000, 0x80010001, data, 2, 0), -106);
}

// A server request goes to the first accepting session that claims it; one
// that nobody claims is refused at the server once.
TEST_F(SessionManager, ServerRequestIsOfferedSessionBySession) {
  server.services[51002] = {serviceserver::ServiceKind::kPush};
  Start();
  // Two rounds on one library: in the first the owner with cookie 1 claims, in the second nobody
  // does.
  for (bool firstClaims : {true, false}) {
    SCOPED_TRACE(firstClaims);
    {
      // The lock ends with this block, because Callback and CookiesOf take the same mutex in the
      // steps that follow and it cannot be locked twice by one thread.
      std::lock_guard lock(g_callbackMu);
      g_callbacks.clear();
      g_claimers = firstClaims ? std::set<uint32_t>{1} : std::set<uint32_t>{};
    }
    uint32_t a = 0, b = 0;
    // Neither session has a window or a sink, so cookies 1 and 2 are what tells the two owners
    // apart in the shared callback.
    ASSERT_EQ(session->OpenSession(51002, 0, &a, 0, 0, nullptr, &Callback, 1, 1, 1, 0, nullptr), 0);
    ASSERT_EQ(session->OpenSession(51002, 0, &b, 0, 0, nullptr, &Callback, 2, 1, 1, 0, nullptr), 0);
    ASSERT_TRUE(WaitFor([] { return CookiesOf(VANTOR_SESSION_READY).size() == 2; }));
    uint8_t data[3] = {7, 7, 7};
    uint32_t r = 0;
    // The request is what makes the push service send its own request and notice. Its reply comes
    // under cookie 1, and waiting for it shows that the server has dealt with the request.
    ASSERT_EQ(session->SendRequest(a, 51002, &r, data, 3, 0, 0, 0, nullptr, &Callback, 1, 0, 0), 0);
    ASSERT_TRUE(WaitFor([] { return CookiesOf(VANTOR_REQUEST_REPLY).size() == 1; }));
    // Leaves time for an offer to the second session that should not be made; without the pause
    // the first round could pass too early.
    WaitFor([] { return false; }, 100);
    std::vector<uint32_t> offered = CookiesOf(VANTOR_SERVER_REQUEST);
    if (firstClaims) {
      EXPECT_EQ(offered, std::vector<uint32_t>{1});
    } else {
      // Offers follow the order of opening, and the second session is asked because the first did
      // not claim.
      EXPECT_EQ(offered, (std::vector<uint32_t>{1, 2}));
      // 2147549185 is 0x80010001, the id of the server's request. Exactly one such line is wanted:
      // two sessions turning the request down still make one refusal.
      EXPECT_TRUE(WaitFor([&] { return LogLines("control id=2147549185 code=0").size() == 1; }));
    }
    // The notice nobody claims reaches both and ends there.
    EXPECT_EQ(CookiesOf(VANTOR_SERVER_NOTICE).size(), firstClaims ? 1u : 2u);
    // Both sessions go before the next round, or they would be offered its request and notice as
    // well and spoil the counts.
    session->CloseSession(a);
    session->CloseSession(b);
    WaitFor([] { return false; }, 50);
  }
}

// A claimed server request is answered with SendReply (once: the id is no
// longer pending after it), or refused with CancelRequest; notices of this
// side reach the server.
TEST_F(SessionManager, ServerRequestsAreAnsweredOrRefusedAndNoticesReachTheServer) {
  server.services[51002] = {serviceserver::ServiceKind::kPush};
  Start();
  uint32_t id = Open(0, 51002);
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_READY));
  uint8_t data[2] = {1, 2};
  uint32_t r = 0;
  ASSERT_EQ(session->SendRequest(id, 51002, &r, data, 2, 0, 0, window.m_hWnd, nullptr, nullptr, 0, 0, 0), 0);
  ASSERT_TRUE(WaitForEvent(VANTOR_SERVER_REQUEST));
  // The id is the server's own and arrives in the event; SendReply and CancelRequest must be given
  // this one, not the id of the session's request.
  uint32_t asked = window.Of(VANTOR_SERVER_REQUEST)[0].event.requestId;
  EXPECT_EQ(window.Of(VANTOR_SERVER_REQUEST)[0].body, Bytes({'s', 'e', 'r', 'v', 'e', 'r', '-', 'r', 'e', 'q', 'u', 'e', 's', 't'}));
  const char ok[] = "ok";
  ASSERT_EQ(session->SendReply(id, 51002, asked, ok, 2, 0), 0);
  ASSERT_TRUE(WaitFor([&] { return Logged("reply id=" + std::to_string(asked) + " body=ok"); }));
  // The server's notice of the reply comes back to the session.
  ASSERT_TRUE(WaitForEvent(VANTOR_SERVER_NOTICE, 2));
  // The second notice is the one to look at: the service sends one with its push, and another that
  // repeats the reply's body after "reply:".
  EXPECT_EQ(window.Of(VANTOR_SERVER_NOTICE)[1].body, Bytes({'r', 'e', 'p', 'l', 'y', ':', 'o', 'k'}));
  EXPECT_EQ(session->SendReply(id, 51002, asked, ok, 2, 0), -106) << "answered once";

  // A new variable, since r holds the first request's id and would be refused as already in use.
  uint32_t r2 = 0;
  ASSERT_EQ(session->SendRequest(id, 51002, &r2, data, 2, 0, 0, window.m_hWnd, nullptr, nullptr, 0, 0, 0), 0);
  ASSERT_TRUE(WaitForEvent(VANTOR_SERVER_REQUEST, 2));
  uint32_t refused = window.Of(VANTOR_SERVER_REQUEST)[1].event.requestId;
  // For a request that came from the server, cancelling means refusing: the server receives a
  // control message with code 0. The id stops being pending, so a later SendReply gets -106 and no
  // reply is sent.
  session->CancelRequest(id, refused);
  ASSERT_TRUE(WaitFor([&] { return Logged("control id=" + std::to_string(refused) + " code=0"); }));
  EXPECT_EQ(session->SendReply(id, 51002, refused, ok, 2, 0), -106);
  EXPECT_FALSE(Logged("reply id=" + std::to_string(refused)));

  uint32_t notice = 0;
  const char note[] = "note";
  ASSERT_EQ(session->SendNotice(id, 51002, &notice, note, 4, 0), 0);
  // The two top bits of a notice id from this side are 01. The server request 0x80010001 has 10
  // there, so the two kinds cannot be mixed up.
  EXPECT_EQ(notice >> 30, 1u);
  ASSERT_TRUE(WaitFor([&] { return Logged("notice service=51002 length=4"); }));
}

TEST_F(SessionManager, ServerNoticeForSessionsThatTakeNoneReachesNobody) {
  server.services[51002] = {serviceserver::ServiceKind::kPush};
  Start();
  uint32_t id = 0;
  // The 0 two places after the cookie differs from the 1 that the two-session push test passes;
  // with it, neither the pushed request nor the notice is delivered to this window.
  ASSERT_EQ(session->OpenSession(51002, 0, &id, 0, window.m_hWnd, nullptr, nullptr, 0, 1, 0, 0, nullptr), 0);
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_READY));
  uint8_t data[1] = {1};
  uint32_t r = 0;
  ASSERT_EQ(session->SendRequest(id, 51002, &r, data, 1, 0, 0, window.m_hWnd, nullptr, nullptr, 0, 0, 0), 0);
  // The reply shows that the service ran and had its chance to push; the pause after it leaves
  // time for a late delivery, so the two absences below mean something.
  ASSERT_TRUE(WaitForEvent(VANTOR_REQUEST_REPLY));
  WaitFor([] { return false; }, 100);
  EXPECT_FALSE(window.Has(VANTOR_SERVER_NOTICE));
  EXPECT_FALSE(window.Has(VANTOR_SERVER_REQUEST));
}

// Closing one session of a sink leaves the other session's reply waiting
// for the same sink.
TEST_F(SessionManager, CloseSessionDropsOnlyItsOwnEvents) {
  Start();
  // One sink for three sessions: dropping events by sink instead of by session would lose those of
  // b.
  RecordingSink sink;
  uint32_t a = 0, b = 0;
  ASSERT_EQ(session->OpenSession(51000, 0, &a, 0, 0, &sink, nullptr, 0, 1, 1, 0, nullptr), 0);
  ASSERT_EQ(session->OpenSession(51000, 0, &b, 0, 0, &sink, nullptr, 0, 1, 1, 0, nullptr), 0);
  // WaitFor delivers events while it waits, so the count is taken afresh from the sink on each
  // try.
  ASSERT_TRUE(WaitFor([&] {
    int n = 0;
    for (const SeenEvent& e : sink.events) n += e.event.type == VANTOR_SESSION_READY;
    return n == 2;
  }));
  uint8_t data[5] = {1, 2, 3, 4, 5};
  uint32_t ra = 0, rb = 0;
  ASSERT_EQ(session->SendRequest(a, 51000, &ra, data, 5, 0, 0, 0, &sink, nullptr, 0, 0, 0), 0);
  ASSERT_EQ(session->SendRequest(b, 51000, &rb, data, 5, 0, 0, 0, &sink, nullptr, 0, 0, 0), 0);
  // Both replies are queued while this thread delivers nothing; so is the
  // log-in of a third session, which finds the link logged in.
  ASSERT_TRUE(LoggedWithoutDelivering(
      [&] { return Logged("answer id=" + std::to_string(ra)) && Logged("answer id=" + std::to_string(rb)); }));
  uint32_t c = 0;
  ASSERT_EQ(session->OpenSession(51000, 0, &c, 0, 0, &sink, nullptr, 0, 1, 1, 0, nullptr), 0);
  // A plain sleep and not WaitFor, which would deliver the queue. It gives the replies time to
  // travel from the server's log line to this side, so that closing meets events that are already
  // waiting.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Closing a session drops its own waiting events, such as the log-in of c. The reply to ra
  // belongs to the request and still arrives, so an owner's sink must outlive its requests even
  // after CloseSession.
  session->CloseSession(a);
  session->CloseSession(c);
  // Lists the types from VANTOR_REQUEST_REPLY up that one request received. A request that ended
  // twice, say with a reply and a cancellation, would give two entries and fail the comparison.
  auto finals = [&](uint32_t request) {
    std::vector<int> types;
    for (const SeenEvent& e : sink.events)
      if (e.event.requestId == request && e.event.type >= VANTOR_REQUEST_REPLY) types.push_back(e.event.type);
    return types;
  };
  ASSERT_TRUE(WaitFor([&] { return finals(ra).size() == 1 && finals(rb).size() == 1; }));
  WaitFor([] { return false; }, 200);
  // Each request ends with its reply, the closed session's one too.
  EXPECT_EQ(finals(ra), std::vector<int>{VANTOR_REQUEST_REPLY});
  EXPECT_EQ(finals(rb), std::vector<int>{VANTOR_REQUEST_REPLY});
  for (const SeenEvent& e : sink.events) EXPECT_NE(e.event.sessionId, c) << "the closed session's log-in";
}

// A sink is called for the final events of its session and request, which
// are delivered after both have ended; an address that cannot be an
// object gets nothing, even with a callback.
TEST_F(SessionManager, SinkGetsTheFinalEventOfItsRequest) {
  server.services[51001] = {serviceserver::ServiceKind::kSilent};
  // Time moves by Advance alone, so a time-out of two seconds passes without a real wait.
  wp::ScopedVirtualClock clock;
  Start();
  uint32_t id = Open(0, 51001);
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_READY));
  RecordingSink sink;
  uint8_t data[1] = {1};
  uint32_t r = 0;
  // The session reports to the window and the request to the sink, so the single event counted
  // below can come from the request alone.
  ASSERT_EQ(session->SendRequest(id, 51001, &r, data, 1, 2, 0, 0, &sink, nullptr, 0, 0, 0), 0);
  // The request must have reached the server before the clock moves; otherwise the time-out could
  // strike at an earlier stage.
  ASSERT_TRUE(WaitFor([&] { return Logged("request"); }));
  for (int i = 0; i < 2; ++i) clock->Advance(1000);
  ASSERT_TRUE(WaitFor([&] { return sink.Has(VANTOR_REQUEST_TIMEOUT); }));
  EXPECT_EQ(sink.events.size(), 1u);
  EXPECT_EQ(sink.events[0].event.requestId, r);
}

TEST_F(SessionManager, SinkGetsTheFinalEventOfItsSessionAndABogusOneNothing) {
  silentSign = true;
  wp::ScopedVirtualClock clock;
  Start();
  RecordingSink sink;
  {
    std::lock_guard lock(g_callbackMu);
    // Earlier tests in the same process leave their entries here, and the check below wants none.
    g_callbacks.clear();
  }
  // An address this low is not one an object can have. The library must notice that before it
  // calls through the pointer, since the call itself would crash.
  auto* bogus = reinterpret_cast<IVantorEventSink*>(uintptr_t(0x1234));
  uint32_t mine = 0, lost = 0;
  ASSERT_EQ(session->OpenSession(51000, 0, &mine, 2, 0, &sink, nullptr, 0, 1, 1, 0, nullptr), 0);
  // The callback is given as well, to show that a bad sink silences the session altogether and
  // does not fall back to the callback.
  ASSERT_EQ(session->OpenSession(51000, 0, &lost, 2, 0, bogus, &Callback, 9, 1, 1, 0, nullptr), 0);
  // The connection to the silent sign centre shows that the sign-on is under way before the two
  // seconds are let pass.
  ASSERT_TRUE(WaitFor([&] { return silentPeer->accepted() == 1; }));
  for (int i = 0; i < 2; ++i) clock->Advance(1000);
  ASSERT_TRUE(WaitFor([&] { return sink.Has(VANTOR_SESSION_TIMEOUT); }));
  WaitFor([] { return false; }, 100);
  EXPECT_EQ(sink.events.size(), 1u);
  EXPECT_EQ(sink.events[0].event.sessionId, mine);
  EXPECT_TRUE(CookiesOf(VANTOR_SESSION_TIMEOUT).empty()) << "the callback of a bogus sink is not called";
  EXPECT_FALSE(session->IsSessionReady(lost));
}

// Shutdown asks the worker to stop and waits, serving what the worker
// sends meanwhile; it kills nothing and delivers nothing.
TEST_F(SessionManager, ShutdownWaitsForAWorkerInsideGetLoginInfo) {
  // Atomic because the worker thread sets it while the test thread polls it.
  std::atomic<bool> entered{false};
  HWND owner = 0;
  // Runs inside the client's log-in call on the worker. The pause keeps the worker there while
  // Shutdown begins, and SendMessage then blocks until the window's thread serves it. A Shutdown
  // that waited without serving messages would hang here, each thread waiting for the other.
  client.duringLogin = [&] {
    entered = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::SendMessage(owner, WM_USER + 7, 0, 0);
  };
  owner = window.m_hWnd;
  Start();
  Open();
  // Shutdown must find the worker inside the call; starting it earlier would test an idle library.
  ASSERT_TRUE(WaitFor([&] { return entered.load(); }));
  library->Shutdown();
  EXPECT_TRUE(client.loginReturned);
  EXPECT_EQ(window.probes.load(), 1) << "the worker's message was served during the wait";
  WaitFor([] { return false; }, 100);
  // The log-in completed during the wait, yet no event of the session is delivered, neither by
  // Shutdown nor afterwards.
  EXPECT_TRUE(window.events.empty());
  // The library can start again afterwards.
  session = library->Initialize(&client, &proxy, "", 0, nullptr, window.m_hWnd);
  ASSERT_NE(session, nullptr);
  // The second start is an ordinary one, so the hook with its pause and message is taken out
  // before the session opens.
  client.duringLogin = nullptr;
  Open();
  EXPECT_TRUE(WaitForEvent(VANTOR_SESSION_READY));
}

// The updater shuts the library down when its sheet goes, which may be
// inside the handler of an event: the rest is dropped, nothing breaks, and
// the library starts again.
std::vector<int> g_seenBeforeShutdown;
// Records the type first, then shuts down from within the delivery, while the library is still in
// the middle of handing out this event.
void ShutDownOnFirstEvent(VantorEvent* e) {
  g_seenBeforeShutdown.push_back(e->type);
  GetVantorLibrary()->Shutdown();
}

TEST_F(SessionManager, ShutdownInsideAnEventHandlerDropsTheRest) {
  Start();
  g_seenBeforeShutdown.clear();
  uint32_t a = 0, b = 0;
  // Two sessions, so that a second ready event is waiting when the first one's handler shuts the
  // library down.
  ASSERT_EQ(session->OpenSession(51000, 0, &a, 0, 0, nullptr, &ShutDownOnFirstEvent, 1, 1, 1, 0, nullptr), 0);
  ASSERT_EQ(session->OpenSession(51000, 0, &b, 0, 0, nullptr, &ShutDownOnFirstEvent, 2, 1, 1, 0, nullptr), 0);
  // Both log-ins are queued while this thread delivers nothing.
  ASSERT_TRUE(LoggedWithoutDelivering([&] { return Logged("login"); }));
  // Sleeps without delivering so that both ready events are in the queue; if the second were still
  // on its way, dropping it would prove less.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(WaitFor([] { return !g_seenBeforeShutdown.empty(); }));
  WaitFor([] { return false; }, 200);
  // One entry in all: the other session's event is gone, and the handler was not entered a second
  // time.
  EXPECT_EQ(g_seenBeforeShutdown, std::vector<int>{VANTOR_SESSION_READY});
  EXPECT_FALSE(session->IsSessionReady(a));
  EXPECT_FALSE(session->IsSessionReady(b));
  // Shutdown has ended the old session object's use, so the pointer is taken anew before the next
  // Open.
  session = library->Initialize(&client, &proxy, "", 0, nullptr, window.m_hWnd);
  ASSERT_NE(session, nullptr);
  Open();
  EXPECT_TRUE(WaitForEvent(VANTOR_SESSION_READY));
}

}  // namespace
}  // namespace quill::vantor::testing

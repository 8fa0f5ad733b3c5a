// The updater's calls end to end against the loopback sign centre and
// service server programs, directly and through Debian's SOCKS5 and HTTP
// proxies, a restricted server port, and the terminal's sign-centre client
// at the same sign centre.
#include <gtest/gtest.h>

#include <zlib.h>

#include "gzip_member.h"
#include "session_test_support.h"
#include "sign_center_client.h"
#include "sign_data.h"
#include "text_codec.h"
#include "vantor_packing.h"
#include "winport_raw_socket.h"

namespace quill::vantor::testing {
namespace {

// The path is fixed when the test is built, and both programs must be there before it runs.
const std::string kSignCentre = QUILL_BIN_DIR "/signcentre";
const std::string kServiceServer = QUILL_BIN_DIR "/serviceserver";

enum class Route { kDirect, kSocks5, kHttp };

// Starts the real programs as child processes and drives the library against them. The order
// matters: the service server first, because the sign centre's arguments name its port, then the
// sign centre, the proxy if the route has one, and Initialize last, since it hands the proxy
// record over.
class SessionPeers : public ::testing::TestWithParam<Route> {
 protected:
  void SetUp() override {
    folder = link::testing::MakeTempFolder("session_peers");
    // An address for this test alone, because the sign centre listens on the fixed port 4010 and
    // tests running side by side would collide there.
    address = tools::UniqueLoopbackAddress();
  }
  void TearDown() override {
    // The library goes first, while the client and the window it was given still exist. A test
    // that has shut it down itself may set the pointer to null to skip this.
    if (library) library->Shutdown();
    link::testing::RemoveTempFolderUnlessFailed(folder);
  }

  // A service server on a free port of the address; its port.
  uint16_t StartServer(tools::CPeerProcess& process, const std::vector<std::string>& args, const std::string& log) {
    // Port 0 lets the system choose. The outcome is returned and not asserted, as the function has
    // a result; callers must check for 0.
    std::vector<std::string> argv = {kServiceServer, "--address", address, "--port", "0"};
    argv.insert(argv.end(), args.begin(), args.end());
    uint16_t port = 0;
    EXPECT_TRUE(process.StartServer(argv, folder + "/" + log, &port));
    return port;
  }

  void StartSignCentre(const std::vector<std::string>& args) {
    // Two users: one with the password "secret" and one whose password is empty, for the test that
    // signs on with both.
    std::vector<std::string> argv = {kSignCentre, "--address", address, "--port", "4010", "--error-form", "code",
                                     "--user", "10001:secret", "--user", "10002:"};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_TRUE(sign.StartServer(argv, folder + "/signcentre.log"));
  }

  // The proxy of the route, on an address of its own.
  void StartProxy(Route route) {
    std::string proxyAddress = tools::UniqueLoopbackAddress();
    uint16_t port = 0;
    if (route == Route::kSocks5) port = link::testing::StartMicrosocks(proxyProcess, proxyAddress, folder);
    if (route == Route::kHttp) port = link::testing::StartTinyproxy(proxyProcess, proxyAddress, folder);
    // A direct route leaves the proxy record as it was, all zero.
    if (route == Route::kDirect) return;
    ASSERT_NE(port, 0) << "the proxy did not start";
    proxy.type = route == Route::kSocks5 ? PROXYTYPE_SOCKS5 : PROXYTYPE_HTTP;
    wp::CopyToField(proxy.host, sizeof proxy.host, proxyAddress);
    proxy.port = port;
  }

  // May be called again after a Shutdown: the address list is cleared first so that the sign
  // centre is not entered twice.
  void Initialize() {
    client.addresses.clear();
    client.AddSignCentre(address);
    library = GetVantorLibrary();
    library->SetClientParams(1000, 0);
    // The library starts with an empty record and gets the real one through SetProxyInfo, so the
    // routes also show that a proxy set after Initialize is used for the connections that follow.
    ProxyInfo none{};
    session = library->Initialize(&client, &none, "", 0, nullptr, window.m_hWnd);
    ASSERT_NE(session, nullptr);
    library->SetProxyInfo(&proxy);
  }

  uint32_t Open(uint32_t service = 51000) {
    uint32_t id = 0;
    EXPECT_EQ(session->OpenSession(service, 0, &id, 180, window.m_hWnd, nullptr, nullptr, 0, 1, 1, 0, nullptr), 0);
    return id;
  }

  // Sends one body and returns its reply. The window keeps earlier replies, so the search goes by
  // request id; if none comes, the expectation fails and an empty event is returned.
  SeenEvent Request(uint32_t id, uint32_t service, const std::vector<uint8_t>& body) {
    uint32_t request = 0;
    EXPECT_EQ(session->SendRequest(id, service, &request, body.data(), int(body.size()), 60, 0, window.m_hWnd,
                                   nullptr, nullptr, 0, 0, 1),
              0);
    EXPECT_TRUE(WaitFor([&] {
      for (const SeenEvent& e : window.Of(VANTOR_REQUEST_REPLY))
        if (e.event.requestId == request) return true;
      return false;
    }));
    for (const SeenEvent& e : window.Of(VANTOR_REQUEST_REPLY))
      if (e.event.requestId == request) return e;
    return {};
  }

  std::string folder, address;
  tools::CPeerProcess sign, server, proxyProcess;
  TestClient client;
  EventWindow window;
  ProxyInfo proxy{};
  IVantorLibrary* library = nullptr;
  IVantorSession* session = nullptr;
};

// Text of 17 characters repeated, so it packs well. From byte 4096 on it is combined with 1, from
// 8192 with 2; a sample of 6000 bytes therefore has two differing stretches.
std::vector<uint8_t> Sample(size_t n) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t("upkeeper package "[i % 17] ^ (i / 4096));
  return b;
}

TEST_P(SessionPeers, OpensRequestsDecodesAndCloses) {
  // The echo service returns the bytes as they were sent, so later comparisons need no second copy
  // of the expected reply.
  uint16_t port = StartServer(server, {"--service", "51000:echo"}, "serviceserver.log");
  ASSERT_NE(port, 0);
  StartSignCentre({"--server", address + ":" + std::to_string(port) + ":更新:5:1", "--notice", "42", "--message",
                   "系统公告"});
  StartProxy(GetParam());
  Initialize();
  uint32_t id = Open();
  // Waits for either ending, so a failure is reported with its text straight away and not after
  // the full time limit.
  ASSERT_TRUE(WaitFor([&] { return window.Has(VANTOR_SESSION_READY) || window.Has(VANTOR_SESSION_FAILED); }));
  ASSERT_TRUE(window.Has(VANTOR_SESSION_READY)) << window.Of(VANTOR_SESSION_FAILED)[0].text();
  SeenEvent up = window.Of(VANTOR_SESSION_READY)[0];
  EXPECT_EQ(up.event.sessionId, id);
  EXPECT_EQ(up.event.serverKey, 5);
  EXPECT_EQ(up.event.serverPort, port);
  EXPECT_STREQ(up.event.serverAddress, address.c_str());
  EXPECT_TRUE(ReadSignData(up.body.data(), up.body.size()).valid);
  // The sign centre's notice and message reached the owner window.
  // (The loopback sign centre sends them before and after its signature.)
  ASSERT_FALSE(window.notices.empty());
  for (uint32_t n : window.notices) EXPECT_EQ(n, 42u);
  ASSERT_FALSE(window.messages.empty());
  for (const std::string& m : window.messages) EXPECT_EQ(m, "系统公告");

  // A reply of many fragments, with its progress (a body that does not pack).
  std::vector<uint8_t> big(200000);
  uint32_t x = 1;
  // A simple generator in wrapping 32-bit arithmetic, of which the top byte is kept: x = 1 becomes
  // 1015568748, whose top byte is 60. The noise does not shrink when packed, so the reply really
  // takes many fragments.
  for (uint8_t& b : big) b = uint8_t((x = x * 1664525u + 1013904223u) >> 24);
  SeenEvent echo = Request(id, 51000, big);
  EXPECT_EQ(echo.body, big);
  std::vector<SeenEvent> parts = window.Of(VANTOR_REQUEST_RECEIVED_PART);
  ASSERT_GT(parts.size(), 1u);
  EXPECT_EQ(parts.back().event.partIndex + 1, parts.back().event.partCount);
  // doneBytes is a running total, so at the last part it equals the whole body.
  EXPECT_EQ(parts.back().event.doneBytes, big.size());
  EXPECT_EQ(window.Of(VANTOR_REQUEST_REPLY).size(), 1u);

  // Payloads that carry their own packing, decoded after the round trip.
  std::vector<uint8_t> plain = Sample(6000);
  // Twice the plain size, which leaves room for the packers; the buffers are cut to the real
  // length afterwards, as the request sends the whole vector.
  std::vector<uint8_t> lzo(12000), gzip(12000), zlib(12000);
  size_t lzoLength = 0;
  ASSERT_TRUE(PackLzo(plain.data(), plain.size(), lzo.data(), lzo.size(), &lzoLength));
  lzo.resize(lzoLength);
  // Goes in as the room available and comes back as the length written.
  int gzipLength = int(gzip.size());
  ASSERT_EQ(GzipCompress(plain.data(), int(plain.size()), gzip.data(), &gzipLength), 0);
  gzip.resize(size_t(gzipLength));
  uLongf zlibLength = zlib.size();
  ASSERT_EQ(compress(zlib.data(), &zlibLength, plain.data(), plain.size()), Z_OK);
  zlib.resize(zlibLength);
  const std::pair<uint8_t, std::vector<uint8_t>*> packed[] = {{0, &plain}, {1, &lzo}, {2, &gzip}, {3, &zlib}};
  for (const auto& [method, bytes] : packed) {
    SCOPED_TRACE(int(method));
    SeenEvent back = Request(id, 51000, *bytes);
    ASSERT_EQ(back.body, *bytes);
    // The decoder is told the plain length, 6000, and returns a buffer that is not ours: it goes
    // back through FreeDecodedBody together with the body it was made from.
    const uint8_t* decoded = session->DecodeBody(method, back.body.data(), int(back.body.size()), int(plain.size()));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(decoded, decoded + plain.size()), plain);
    session->FreeDecodedBody(back.body.data(), &decoded);
  }
  session->CloseSession(id);
  EXPECT_FALSE(session->IsSessionReady(id));
  library->Shutdown();
  // Keeps TearDown from shutting the library down a second time.
  library = nullptr;

  if (GetParam() == Route::kDirect) return;
  // Without the proxy nothing gets through: both connections used it.
  proxyProcess.Stop();
  // The ready event of the first run would otherwise still be in the list and fail the check at
  // the end.
  window.events.clear();
  // The record still names the proxy that has just been stopped. The session must fail; becoming
  // ready would mean that the library had gone round the proxy.
  Initialize();
  Open();
  ASSERT_TRUE(WaitFor([&] { return window.Has(VANTOR_SESSION_FAILED); }));
  EXPECT_FALSE(window.Has(VANTOR_SESSION_READY));
}

INSTANTIATE_TEST_SUITE_P(Routes, SessionPeers, ::testing::Values(Route::kDirect, Route::kSocks5, Route::kHttp),
                         [](const auto& info) {
                           return info.param == Route::kDirect ? "Direct" : info.param == Route::kSocks5 ? "Socks5" : "Http";
                         });

using SessionPeerPorts = SessionPeers;

// The proxy record's restricted server port takes the update service to
// that port whatever the sign data names.
TEST_F(SessionPeerPorts, RestrictedServerPortLeadsService51000ThereAndNoOtherService) {
  tools::CPeerProcess restricted;
  // Both servers offer 51000, so either could accept the session; the port in the ready event is
  // what tells where it went.
  uint16_t named = StartServer(server, {"--service", "51000:echo", "--service", "4000:echo"}, "named.log");
  uint16_t fixed = StartServer(restricted, {"--service", "51000:echo"}, "restricted.log");
  ASSERT_TRUE(named && fixed);
  StartSignCentre({"--server", address + ":" + std::to_string(named) + ":named:5:1"});
  // Set before Initialize, which passes the record on. Both halves of the test use the same
  // record, so the difference in port comes from the service number alone.
  proxy.serverPort = fixed;
  // A service below 50000 goes to the port of its sign data.
  Initialize();
  Open(4000);
  ASSERT_TRUE(WaitFor([&] { return window.Has(VANTOR_SESSION_READY) || window.Has(VANTOR_SESSION_FAILED); }));
  ASSERT_TRUE(window.Has(VANTOR_SESSION_READY));
  EXPECT_EQ(window.Of(VANTOR_SESSION_READY)[0].event.serverPort, named);
  library->Shutdown();
  // Without this, the ready event of service 4000 would satisfy the wait and be the one examined.
  window.events.clear();
  Initialize();
  Open(51000);
  ASSERT_TRUE(WaitFor([&] { return window.Has(VANTOR_SESSION_READY) || window.Has(VANTOR_SESSION_FAILED); }));
  ASSERT_TRUE(window.Has(VANTOR_SESSION_READY));
  EXPECT_EQ(window.Of(VANTOR_SESSION_READY)[0].event.serverPort, fixed);
}

// One sign centre serves the terminal's sign-centre client and the
// updater's library alike, also with an empty password.
TEST_F(SessionPeerPorts, TerminalAndUpdaterSignOnAtOneSignCentre) {
  uint16_t port = StartServer(server, {"--service", "51000:echo"}, "serviceserver.log");
  ASSERT_NE(port, 0);
  StartSignCentre({"--server", address + ":" + std::to_string(port) + ":one:5:1"});
  // Both rounds run against the same sign centre process, the second with the empty password.
  for (const char* password : {"secret", ""}) {
    SCOPED_TRACE(password);
    link::SignClientEnvironment env;
    ProxyInfo direct{};
    // The record is handed out by address, so it is declared before the client that reads it and
    // outlives it.
    env.proxyRecord = [&] { return &direct; };
    env.localTime = [](uint32_t& t, uint32_t& d) { t = 93000, d = 20240102; };
    link::CSignCenterClient terminal(link::CWinportRawSocket::Factory(), env);
    link::SignRequest r;
    r.hosts.push_back({address, 4010});
    // "secret" belongs to 10001 and the empty password to 10002, as the sign centre was told at
    // its start.
    r.account = *password ? "10001" : "10002";
    r.loginCode = 0;
    r.serviceId = 5;
    r.cipherKey.assign(password, password + std::strlen(password));
    r.notifyWindow = window.m_hWnd;
    // -1 means that the callback has not run; a value of 0 or more ends the wait, and 0 is the
    // success that is checked.
    int kind = -1;
    ASSERT_EQ(terminal.Apply(r, [&](int k, std::vector<uint8_t>) { kind = k; }), 0);
    ASSERT_TRUE(WaitFor([&] { return kind >= 0; }));
    EXPECT_EQ(kind, 0) << "the terminal's signature";

    client.user = r.account;
    client.password = password;
    window.events.clear();
    // The library is started in the first round and kept for the second, which signs on with the
    // changed user and password of the same client object.
    if (!library) Initialize();
    uint32_t id = Open();
    ASSERT_TRUE(WaitFor([&] { return window.Has(VANTOR_SESSION_READY) || window.Has(VANTOR_SESSION_FAILED); }));
    EXPECT_TRUE(window.Has(VANTOR_SESSION_READY)) << "the updater's session";
    // The session of this round ends before the client's user and password change for the next.
    session->CloseSession(id);
  }
}

}  // namespace
}  // namespace quill::vantor::testing

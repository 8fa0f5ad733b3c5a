// The negotiators against real proxies on loopback: Debian's microsocks,
// dante-server and tinyproxy, and our scripted proxy for the rest.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base64_coder.h"
#include "blocking_transport.h"
#include "byte_io.h"
#include "fake_proxy.h"
#include "ntlm_helper.h"
#include "ntlm_python.h"
#include "peer_support.h"
#include "scripted_transport.h"

using namespace quill::link;
using namespace quill::link::testing;

namespace {

// Starts from an empty record, so serverPort stays 0 and no gateway is asked for. The logon flag
// follows the user name: a password without a user is not offered.
ProxyInfo Record(int type, const std::string& host, uint16_t port, const std::string& user = "",
                 const std::string& password = "") {
  ProxyInfo r{};
  r.type = type;
  SetTextField(r.host, sizeof r.host, host);
  r.port = port;
  SetTextField(r.user, sizeof r.user, user);
  SetTextField(r.password, sizeof r.password, password);
  r.useLogon = user.empty() ? 0 : 1;
  return r;
}

// The tunnel carries bytes both ways to the echo server.
void ExpectTunnel(BlockingTransport& t, const std::string& label) {
  std::string ping = "ping through " + label;
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_TRUE(SendAllBytes(t.fd(), ping)) << label;
  // Reply bytes of the handshake left unread on the connection would come first here and spoil the
  // comparison.
  EXPECT_EQ(ReadBytes(t.fd(), ping.size()), ping) << label;
}

// Gives each test an echo server as the far end of the tunnel, a temporary folder and a loopback
// address. The start methods return the proxy's port, or 0 when it did not start, which the tests
// check before connecting. The processes belong to the fixture and last as long as it does.
class ProxyPeers : public ::testing::Test {
 protected:
  void SetUp() override {
    echo_ = StartEchoServer();
    ASSERT_TRUE(echo_->ok());
    dir_ = MakeTempFolder("proxy");
  }
  void TearDown() override { RemoveTempFolderUnlessFailed(dir_); }
  // Each proxy listens on an address of its own, so that tests running side
  // by side never meet on a port.
  uint16_t StartMicrosocks(const std::string& user = "", const std::string& password = "") {
    // The full name is needed: inside the class the short one finds this method, which hides the
    // namespace's function.
    return quill::link::testing::StartMicrosocks(*Next(), address_, dir_, user, password);
  }
  uint16_t StartDante() { return quill::link::testing::StartDante(*Next(), address_, dir_); }
  uint16_t StartTinyproxy(const std::string& user = "", const std::string& password = "") {
    return quill::link::testing::StartTinyproxy(*Next(), address_, dir_, user, password);
  }

  std::unique_ptr<TcpListener> echo_;
  std::string dir_;
  // Drawn once for each fixture object, so for each test. Proxies within one test share it and
  // differ by port.
  std::string address_ = UniqueLoopbackAddress();

 private:
  // Adds a new process at each call, so one test can run several proxies. The unique_ptr keeps
  // each object in place when the vector grows, so references handed out earlier stay valid.
  CPeerProcess* Next() {
    children_.push_back(std::make_unique<CPeerProcess>());
    return children_.back().get();
  }
  std::vector<std::unique_ptr<CPeerProcess>> children_;
};

}  // namespace

TEST_F(ProxyPeers, MicrosocksWithoutAuthentication) {
  uint16_t port = StartMicrosocks();
  ASSERT_NE(port, 0) << "microsocks did not start";
  BlockingTransport t(Record(PROXYTYPE_SOCKS5, address_, port), "127.0.0.1", echo_->port());
  // The tunnel check uses the descriptor that Run leaves connected, so the test must stop here if
  // it fails.
  ASSERT_TRUE(t.Run()) << t.error;
  ExpectTunnel(t, "microsocks");
}

TEST_F(ProxyPeers, MicrosocksWithUserAndPasswordSpeaksRfc1929) {
  uint16_t port = StartMicrosocks("quser", "qpass");
  ASSERT_NE(port, 0) << "microsocks did not start";
  BlockingTransport t(Record(PROXYTYPE_SOCKS5, address_, port, "quser", "qpass"), "127.0.0.1", echo_->port());
  ASSERT_TRUE(t.Run()) << t.error;
  ExpectTunnel(t, "microsocks with a password");

  // A wrong password passes the choice of method and is refused one step later, at the login.
  BlockingTransport wrong(Record(PROXYTYPE_SOCKS5, address_, port, "quser", "nope"), "127.0.0.1", echo_->port());
  EXPECT_FALSE(wrong.Run());
  EXPECT_EQ(wrong.error, "代理服务器认证失败，请检查代理配置");

  // Without a user only method 0 is offered, so the proxy turns down the greeting itself and the
  // error text is another one.
  BlockingTransport none(Record(PROXYTYPE_SOCKS5, address_, port), "127.0.0.1", echo_->port());
  EXPECT_FALSE(none.Run());
  EXPECT_EQ(none.error, "代理服务器不支持提交的认证类型");
}

TEST_F(ProxyPeers, MicrosocksRefusesVersion5Credentials) {
  // Why a user's SOCKS5 proxy gets version 1: version 5 in the user-name
  // sub-negotiation is refused by an RFC 1929 proxy.
  uint16_t port = StartMicrosocks("quser", "qpass");
  ASSERT_NE(port, 0) << "microsocks did not start";
  // Speaks to the proxy by hand, because the negotiator would send version 1 to a user's proxy.
  int fd = ConnectTcp(address_, port);
  ASSERT_GE(fd, 0);
  // Offers method 2 alone, so the proxy cannot skip the login.
  SendAllBytes(fd, std::string{5, 1, 2});
  EXPECT_EQ(ReadBytes(fd, 2), (std::string{5, 2}));
  // The first 5 is the version under test; the other two are the lengths of quser and qpass. The
  // credentials are right, so a refusal can only be due to the version.
  SendAllBytes(fd, std::string{5, 5} + "quser" + std::string{5} + "qpass");
  std::string reply = ReadBytes(fd, 2, 2000);
  // A refusal may be a status other than 0 or a connection that ends before two bytes; both count.
  EXPECT_TRUE(reply.size() < 2 || reply[1] != 0);
  close(fd);
}

TEST_F(ProxyPeers, DanteSocks4AndSocks5) {
  uint16_t port = StartDante();
  ASSERT_NE(port, 0) << "danted did not start";
  // One danted serves both versions on the same port. The target is numeric, as plain SOCKS4
  // cannot carry a name.
  for (int type : {PROXYTYPE_SOCKS4, PROXYTYPE_SOCKS5}) {
    BlockingTransport t(Record(type, address_, port), "127.0.0.1", echo_->port());
    ASSERT_TRUE(t.Run()) << type << " " << t.error;
    ExpectTunnel(t, "dante type " + std::to_string(type));
  }
}

TEST_F(ProxyPeers, TinyproxyPlainAndBasic) {
  uint16_t plain = StartTinyproxy();
  ASSERT_NE(plain, 0) << "tinyproxy did not start";
  BlockingTransport t(Record(PROXYTYPE_HTTP, address_, plain), "127.0.0.1", echo_->port());
  ASSERT_TRUE(t.Run()) << t.error;
  ExpectTunnel(t, "tinyproxy");

  // Long credentials: the Basic token must stay on its header line.
  std::string user(50, 'u'), password(40, 'p');
  // 50 + 1 + 40 = 91 bytes make 124 Base64 characters, past the 76 of a MIME line. This proxy runs
  // next to the plain one on another port.
  uint16_t basic = StartTinyproxy(user, password);
  ASSERT_NE(basic, 0) << "tinyproxy did not start";
  BlockingTransport b(Record(PROXYTYPE_HTTP, address_, basic, user, password), "127.0.0.1", echo_->port());
  ASSERT_TRUE(b.Run()) << b.error;
  // tinyproxy's 407 says "Connection: close": the request goes on a new connection.
  EXPECT_EQ(b.connects(), 2);
  ExpectTunnel(b, "tinyproxy with Basic");
}

TEST_F(ProxyPeers, FakeSocks4aResolvesTheNameAtTheProxy) {
  FakeProxy proxy(FakeProxyScript::kSocks4a);
  // The key is in upper case because that is how the request carries the name.
  proxy.names["QUOTE.EXAMPLE"] = "127.0.0.1";
  BlockingTransport t(Record(PROXYTYPE_SOCKS4A, "127.0.0.1", proxy.port()), "quote.example", echo_->port());
  ASSERT_TRUE(t.Run()) << t.error;
  ExpectTunnel(t, "SOCKS4A");
  ASSERT_EQ(proxy.requests().size(), 1u);
  // The name in the proxy's log shows that the client passed it on and did not look it up itself.
  EXPECT_NE(proxy.requests()[0].find("|QUOTE.EXAMPLE"), std::string::npos);
}

TEST_F(ProxyPeers, ServersGatewayKeepsVersion5) {
  FakeProxy gateway(FakeProxyScript::kSocks5Gateway);
  ProxyInfo r{};
  // A server port without a proxy type selects gateway mode: the connection goes to the target's
  // host, but to this port.
  r.serverPort = gateway.port();
  BlockingTransport t(r, "127.0.0.1", echo_->port());
  ASSERT_TRUE(t.Run()) << t.error;
  ExpectTunnel(t, "gateway");
  EXPECT_EQ(gateway.requests().at(0), "gateway 5 vetrimo:vetrimo");
  // The connect request still names the port that was asked for, not the gateway's.
  EXPECT_EQ(gateway.requests().at(1), "gateway connect 127.0.0.1:" + std::to_string(echo_->port()));
}

TEST_F(ProxyPeers, FakeHttpScripts) {
  // connections counts the TCP connections to the proxy: two where the 407 announces a close, one
  // elsewhere. NTLM in particular must stay on one, since it authenticates the connection.
  struct Case {
    const char* name;
    FakeProxyScript script;
    std::string user, password;
    int connections;
  } cases[] = {
      {"NTLM", FakeProxyScript::kHttpNtlm, "trader", "Secret-1", 1},
      {"407 with a 40000-byte body", FakeProxyScript::kHttp407LongBody, "u", "p", 1},
      {"Proxy-Connection: close", FakeProxyScript::kHttp407ProxyConnectionClose, "u", "p", 2},
      {"Connection: close", FakeProxyScript::kHttp407ConnectionClose, "u", "p", 2},
      {"502 then 443 and the gateway", FakeProxyScript::kHttp502Then443, "", "", 1},
  };
  for (const Case& c : cases) {
    FakeProxy proxy(c.script);
    // This is the port the client asks for first; after a 502 it tries 443 once.
    proxy.badGatewayPort = echo_->port();
    ProxyInfo r = Record(PROXYTYPE_HTTP, "127.0.0.1", proxy.port(), c.user, c.password);
    // NTLM logons can name a domain; Basic carries just user and password.
    SetTextField(r.domain, sizeof r.domain, "CORP");
    BlockingTransport t(r, "127.0.0.1", echo_->port());
    ASSERT_TRUE(t.Run()) << c.name << ": " << t.error;
    EXPECT_EQ(t.connects(), c.connections) << c.name;
    ExpectTunnel(t, c.name);
  }
}

// NTLM without a user in the record: winbind's helper answers for the
// user who runs the program, here a stand-in that speaks its protocol;
// where none answers, the negotiation ends at once with a word of what to
// set, before anything more is sent to the proxy.
class NtlmHelperPeers : public ProxyPeers {
 protected:
  // The base must run first, because the configuration and the log both go into the folder it
  // makes.
  void SetUp() override {
    ProxyPeers::SetUp();
    conf_ = WriteLegacyOpensslConf(dir_);
    // The helper is asked on behalf of the effective user, so the expected name is looked up in
    // the same way.
    passwd* me = getpwuid(geteuid());
    ASSERT_NE(me, nullptr);
    login = me->pw_name;
    log = dir_ + "/helper.log";
  }
  void TearDown() override {
    // The helper program is a setting of the whole process, so later tests would otherwise start
    // this test's script.
    quill::ntlm::SetNtlmHelperProgram(saved_);
    ProxyPeers::TearDown();
  }
  // A stand-in of the helper for the login, behaving as the mode says; its
  // path.
  std::string StandIn(const std::string& name, const std::string& mode, const std::string& forLogin) {
    const std::string path = dir_ + "/" + name;
    // The values stand in single quotes for the shell, so none may contain one. exec lets Python
    // take the place of the shell, and "$@" hands on the arguments unchanged for the log. The
    // temporary stream closes at the end of the statement, so the script is complete before it can
    // run.
    std::ofstream(path) << "#!/bin/sh\nexport OPENSSL_CONF='" << conf_ << "' STANDIN_LOG='" << log
                        << "' STANDIN_LOGIN='" << forLogin << "' STANDIN_MODE='" << mode
                        << "' STANDIN_ACCOUNT='trader:Secret-1:CORP'\nexec /usr/bin/python3 '" QUILL_TEST_DATA
                           "/ntlm_auth_standin.py' \"$@\"\n";
    // A file made by ofstream has no execute permission.
    chmod(path.c_str(), 0755);
    return path;
  }
  std::vector<std::string> Logged() const {
    std::vector<std::string> lines;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string login, log;

 private:
  // Read while the fixture is being built, before a test can change the setting.
  std::string saved_ = quill::ntlm::NtlmHelperProgram();
  std::string conf_;
};

TEST_F(NtlmHelperPeers, AHelperThatAnswersForTheUserOpensTheTunnel) {
  quill::ntlm::SetNtlmHelperProgram(StandIn("ntlm_auth", "answer", login));
  FakeProxy proxy(FakeProxyScript::kHttpNtlm);
  // No user is given, which is what sends the negotiation to the helper.
  ProxyInfo r = Record(PROXYTYPE_HTTP, "127.0.0.1", proxy.port());
  SetTextField(r.domain, sizeof r.domain, "CORP");
  BlockingTransport t(r, "127.0.0.1", echo_->port());
  ASSERT_TRUE(t.Run()) << t.error;
  ExpectTunnel(t, "NTLM by the helper");
  // Asked as winbind's client for this user, then for the negotiate message
  // and the answer to the proxy's challenge.
  const std::vector<std::string> logged = Logged();
  ASSERT_EQ(logged.size(), 3u);
  EXPECT_EQ(logged[0], "--helper-protocol=ntlmssp-client-1 --use-cached-creds --username=" + login + " --domain=CORP");
  EXPECT_EQ(logged[1], "YR");
  EXPECT_EQ(logged[2].rfind("TT ", 0), 0u);
  // The negotiate message on the wire is the helper's: its answer answers
  // that one.
  ASSERT_EQ(proxy.requests().size(), 3u);
  // Request 0 is the plain CONNECT, 1 has the negotiate message and 2 the answer to the challenge.
  const std::string sent = proxy.requests()[1];
  const size_t at = sent.find("Proxy-Authorization: NTLM ");
  ASSERT_NE(at, std::string::npos);
  CBase64Coder coder;
  std::vector<uint8_t> negotiate;
  // 26 is the length of "Proxy-Authorization: NTLM " with its trailing space.
  ASSERT_TRUE(coder.Decode(sent.substr(at + 26, sent.find('\r', at) - at - 26), negotiate));
  // The reads below take four bytes each at offsets 8 and 12, the message type and the flags, so
  // 16 bytes must be there.
  ASSERT_GE(negotiate.size(), 16u);
  EXPECT_EQ(quill::LoadU32LE(&negotiate[8]), 1u);
  EXPECT_NE(quill::LoadU32LE(&negotiate[12]), 0xA203u) << "not the message the layer builds";
}

TEST_F(NtlmHelperPeers, WithoutAHelperThatAnswersTheNegotiationEndsAtOnceSayingWhatToSet) {
  struct Case {
    const char* name;
    std::function<std::string()> program;
    size_t requests;  // what the proxy got before the end
  } cases[] = {
      {"no helper installed", [&] { return dir_ + "/nowhere/ntlm_auth"; }, 1},
      {"a helper without credentials for the user", [&] { return StandIn("refuses", "refuse", login); }, 1},
      {"a helper for another user", [&] { return StandIn("another", "answer", login + "-other"); }, 1},
      {"a helper that ends after the negotiate message", [&] { return StandIn("ends", "quit", login); }, 2},
      {"a helper that answers nothing in time",
       [&] {
         const std::string path = dir_ + "/silent";
         // Starts but never writes a line, so only a time limit on the caller's side ends the
         // wait. With exec there is no shell left between the caller and sleep.
         std::ofstream(path) << "#!/bin/sh\nexec sleep 30\n";
         chmod(path.c_str(), 0755);
         return path;
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quill::ntlm::SetNtlmHelperProgram(c.program());
    FakeProxy proxy(FakeProxyScript::kHttpNtlm);
    BlockingTransport t(Record(PROXYTYPE_HTTP, "127.0.0.1", proxy.port()), "127.0.0.1", echo_->port());
    EXPECT_FALSE(t.Run());
    EXPECT_EQ(t.error, kTextNtlmNeedsAccount);
    // One request means that the end came after the first 407. The helper that quits has already
    // supplied the negotiate message, so its proxy has seen two.
    EXPECT_EQ(proxy.requests().size(), c.requests);
  }
}

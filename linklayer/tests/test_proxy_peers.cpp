// The negotiators against real proxies on loopback: Debian's microsocks,
// dante-server and tinyproxy, and our scripted proxy for the rest.
#include <gtest/gtest.h>

#include <string>

#include "blocking_transport.h"
#include "fake_proxy.h"
#include "peer_support.h"
#include "scripted_transport.h"

using namespace quill::link;
using namespace quill::link::testing;

namespace {

ProxyInfo Record(int type, uint16_t port, const std::string& user = "", const std::string& password = "") {
  ProxyInfo r{};
  r.type = type;
  SetTextField(r.host, sizeof r.host, "127.0.0.1");
  r.port = port;
  SetTextField(r.user, sizeof r.user, user);
  SetTextField(r.password, sizeof r.password, password);
  r.useLogon = user.empty() ? 0 : 1;
  return r;
}

// The tunnel carries bytes both ways to the echo server.
void ExpectTunnel(BlockingTransport& t, const std::string& label) {
  std::string ping = "ping through " + label;
  ASSERT_TRUE(SendAllBytes(t.fd(), ping)) << label;
  EXPECT_EQ(ReadBytes(t.fd(), ping.size()), ping) << label;
}

class ProxyPeers : public ::testing::Test {
 protected:
  void SetUp() override {
    echo_ = StartEchoServer();
    ASSERT_TRUE(echo_->ok());
    dir_ = MakeTempFolder("proxy");
  }
  uint16_t StartMicrosocks(const std::string& user = "", const std::string& password = "") {
    if (!ProgramExists("/usr/bin/microsocks")) return 0;
    uint16_t port = FreePort();
    std::vector<std::string> argv = {"/usr/bin/microsocks", "-i", "127.0.0.1", "-p", std::to_string(port)};
    if (!user.empty()) argv.insert(argv.end(), {"-u", user, "-P", password});
    return Launch(argv, port);
  }
  uint16_t StartDante() {
    if (!ProgramExists("/usr/sbin/danted")) return 0;
    uint16_t port = FreePort();
    std::string conf = dir_ + "/danted.conf";
    WriteFile(conf, "logoutput: stderr\ninternal: 127.0.0.1 port = " + std::to_string(port) +
                        "\nexternal: 127.0.0.1\nsocksmethod: none\nclientmethod: none\n"
                        "user.privileged: root\nuser.unprivileged: nobody\n"
                        "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                        "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 command: connect }\n");
    return Launch({"/usr/sbin/danted", "-f", conf, "-p", dir_ + "/danted.pid"}, port);
  }
  uint16_t StartTinyproxy(const std::string& user = "", const std::string& password = "") {
    if (!ProgramExists("/usr/bin/tinyproxy")) return 0;
    uint16_t port = FreePort();
    std::string conf = dir_ + "/tinyproxy.conf";
    std::string text = "Port " + std::to_string(port) +
                       "\nListen 127.0.0.1\nTimeout 30\nMaxClients 10\nAllow 127.0.0.1\n"
                       "User nobody\nGroup nogroup\nLogLevel Error\n";
    if (!user.empty()) text += "BasicAuth " + user + " " + password + "\n";
    WriteFile(conf, text);
    return Launch({"/usr/bin/tinyproxy", "-d", "-c", conf}, port);
  }

  std::unique_ptr<TcpListener> echo_;
  std::string dir_;

 private:
  uint16_t Launch(const std::vector<std::string>& argv, uint16_t port) {
    auto child = std::make_unique<ChildProcess>();
    std::string log = dir_ + "/" + std::to_string(port) + ".log";
    if (!child->Start(argv, log) || !WaitForPort("127.0.0.1", port)) return 0;
    children_.push_back(std::move(child));
    return port;
  }
  std::vector<std::unique_ptr<ChildProcess>> children_;
};

}  // namespace

TEST_F(ProxyPeers, MicrosocksWithoutAuthentication) {
  uint16_t port = StartMicrosocks();
  ASSERT_NE(port, 0) << "microsocks did not start";
  BlockingTransport t(Record(PROXYTYPE_SOCKS5, port), "127.0.0.1", echo_->port());
  ASSERT_TRUE(t.Run()) << t.error;
  ExpectTunnel(t, "microsocks");
}

TEST_F(ProxyPeers, MicrosocksWithUserAndPasswordSpeaksRfc1929) {
  uint16_t port = StartMicrosocks("quser", "qpass");
  ASSERT_NE(port, 0) << "microsocks did not start";
  BlockingTransport t(Record(PROXYTYPE_SOCKS5, port, "quser", "qpass"), "127.0.0.1", echo_->port());
  ASSERT_TRUE(t.Run()) << t.error;
  ExpectTunnel(t, "microsocks with a password");

  BlockingTransport wrong(Record(PROXYTYPE_SOCKS5, port, "quser", "nope"), "127.0.0.1", echo_->port());
  EXPECT_FALSE(wrong.Run());
  EXPECT_EQ(wrong.error, "代理服务器认证失败，请检查代理配置");

  BlockingTransport none(Record(PROXYTYPE_SOCKS5, port), "127.0.0.1", echo_->port());
  EXPECT_FALSE(none.Run());
  EXPECT_EQ(none.error, "代理服务器不支持提交的认证类型");
}

TEST_F(ProxyPeers, MicrosocksRefusesVersion5Credentials) {
  // Why a user's SOCKS5 proxy gets version 1: version 5 in the user-name
  // sub-negotiation is refused by an RFC 1929 proxy.
  uint16_t port = StartMicrosocks("quser", "qpass");
  ASSERT_NE(port, 0) << "microsocks did not start";
  int fd = ConnectTcp("127.0.0.1", port);
  ASSERT_GE(fd, 0);
  SendAllBytes(fd, std::string{5, 1, 2});
  EXPECT_EQ(ReadBytes(fd, 2), (std::string{5, 2}));
  SendAllBytes(fd, std::string{5, 5} + "quser" + std::string{5} + "qpass");
  std::string reply = ReadBytes(fd, 2, 2000);
  EXPECT_TRUE(reply.size() < 2 || reply[1] != 0);
  close(fd);
}

TEST_F(ProxyPeers, DanteSocks4AndSocks5) {
  uint16_t port = StartDante();
  ASSERT_NE(port, 0) << "danted did not start";
  for (int type : {PROXYTYPE_SOCKS4, PROXYTYPE_SOCKS5}) {
    BlockingTransport t(Record(type, port), "127.0.0.1", echo_->port());
    ASSERT_TRUE(t.Run()) << type << " " << t.error;
    ExpectTunnel(t, "dante type " + std::to_string(type));
  }
}

TEST_F(ProxyPeers, TinyproxyPlainAndBasic) {
  uint16_t plain = StartTinyproxy();
  ASSERT_NE(plain, 0) << "tinyproxy did not start";
  BlockingTransport t(Record(PROXYTYPE_HTTP, plain), "127.0.0.1", echo_->port());
  ASSERT_TRUE(t.Run()) << t.error;
  ExpectTunnel(t, "tinyproxy");

  // Long credentials: the Basic token must stay on its header line.
  std::string user(50, 'u'), password(40, 'p');
  uint16_t basic = StartTinyproxy(user, password);
  ASSERT_NE(basic, 0) << "tinyproxy did not start";
  BlockingTransport b(Record(PROXYTYPE_HTTP, basic, user, password), "127.0.0.1", echo_->port());
  ASSERT_TRUE(b.Run()) << b.error;
  // tinyproxy's 407 says "Connection: close": the request goes on a new connection.
  EXPECT_EQ(b.connects(), 2);
  ExpectTunnel(b, "tinyproxy with Basic");
}

TEST_F(ProxyPeers, FakeSocks4aResolvesTheNameAtTheProxy) {
  FakeProxy proxy(FakeProxyScript::kSocks4a, echo_->port());
  BlockingTransport t(Record(PROXYTYPE_SOCKS4A, proxy.port()), "quote.example", 7709);
  ASSERT_TRUE(t.Run()) << t.error;
  ExpectTunnel(t, "SOCKS4A");
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_NE(proxy.requests()[0].find("|QUOTE.EXAMPLE"), std::string::npos);
}

TEST_F(ProxyPeers, ServersGatewayKeepsVersion5) {
  FakeProxy gateway(FakeProxyScript::kSocks5Gateway, echo_->port());
  ProxyInfo r{};
  r.serverPort = gateway.port();
  BlockingTransport t(r, "127.0.0.1", 7709);
  ASSERT_TRUE(t.Run()) << t.error;
  ExpectTunnel(t, "gateway");
  EXPECT_EQ(gateway.requests().at(0), "gateway 5 vetrimo:vetrimo");
}

TEST_F(ProxyPeers, FakeHttpScripts) {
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
    FakeProxy proxy(c.script, echo_->port());
    ProxyInfo r = Record(PROXYTYPE_HTTP, proxy.port(), c.user, c.password);
    SetTextField(r.domain, sizeof r.domain, "CORP");
    BlockingTransport t(r, "127.0.0.1", 7709);
    ASSERT_TRUE(t.Run()) << c.name << ": " << t.error;
    EXPECT_EQ(t.connects(), c.connections) << c.name;
    ExpectTunnel(t, c.name);
  }
}

TEST_F(ProxyPeers, NtlmWithoutExplicitCredentialsIsRefusedByTheProxy) {
  FakeProxy proxy(FakeProxyScript::kHttpNtlm, echo_->port());
  BlockingTransport t(Record(PROXYTYPE_HTTP, proxy.port()), "127.0.0.1", 7709);
  EXPECT_FALSE(t.Run());
  EXPECT_EQ(t.error.rfind("从代理服务器收到异常的响应：\r\nHTTP/1.1 407", 0), 0u) << t.error;
  // The authenticate request went out with an empty token.
  ASSERT_EQ(proxy.requests().size(), 3u);
  EXPECT_NE(proxy.requests()[2].find("Proxy-Authorization: NTLM \r\n"), std::string::npos);
}

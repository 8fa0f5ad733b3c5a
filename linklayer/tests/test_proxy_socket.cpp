/*
 * Runs CProxySocket on a scripted raw socket and checks what the proxy receives and what the
 * subclass is told. A test points the socket at a record, calls Create and ConnectHost, and fires
 * the raw connect event, which starts the handshake; Connected does these steps in that order.
 * Arrive then plays the proxy's bytes, written collects the output, and TestSocket logs its
 * callbacks as text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "proxy_socket.h"
#include "scripted_raw_socket.h"
#include "scripted_transport.h"

using namespace quill::link;
using quill::link::testing::ScriptedRawSocket;
using quill::link::testing::SetTextField;

namespace {

class TestSocket : public CProxySocket {
 public:
  explicit TestSocket(ScriptedRawSocket** raw)
      : CProxySocket([raw](IRawSocketEvents& e) {
          // The base owns the raw socket; the test keeps a borrowed pointer, which is set anew
          // each time this factory runs.
          auto r = std::make_unique<ScriptedRawSocket>(e);
          *raw = r.get();
          return r;
        }) {}
  std::vector<std::string> events;
  using CProxySocket::OnRawConnect;
  using CProxySocket::OnRawSend;

 protected:
  void OnConnected(int error, bool had) override {
    events.push_back("connect " + std::to_string(error) + (had ? " handshake" : ""));
  }
  void OnReadable(int) override { events.push_back("read"); }
  void OnWritable(int) override { events.push_back("write"); }
  void OnClosed(int) override { events.push_back("close"); }
  void OnProxyError(int, const std::string& text) override { events.push_back("error " + text); }
  void OnProxyConnected() override { events.push_back("tunnel"); }
};

std::string Raw(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(char(b));
  return s;
}

// A server port other than 0 puts the gateway's handshake behind the proxy's.
ProxyInfo Proxy(int type, int serverPort = 0) {
  ProxyInfo p{};
  p.type = type;
  SetTextField(p.host, sizeof p.host, "127.0.0.9");
  p.port = 1080;
  p.serverPort = serverPort;
  return p;
}

// A socket pointed at the record that has connected to 10.1.2.3:7709 and
// had its connect event.
struct Connected {
  // Must be declared before s, which is given its address.
  ScriptedRawSocket* raw = nullptr;
  TestSocket s{&raw};
  ProxyInfo record;
  Connected(const ProxyInfo& r, int writeLimit = 1 << 30) : record(r) {
    // Points at the copy in this struct, because the argument may be a temporary that is gone
    // after the constructor.
    s.SetProxyInfo(&record);
    s.Create();
    ok = s.ConnectHost("10.1.2.3", 7709);
    // Has to come before the connect event, which already writes the first handshake bytes.
    raw->writeLimit = writeLimit;
    s.OnRawConnect(0);
  }
  bool ok = false;
};

}  // namespace

TEST(ProxySocket, DirectAndGatewayModes) {
  ScriptedRawSocket* raw = nullptr;
  TestSocket s(&raw);
  ProxyInfo direct{};
  s.SetProxyInfo(&direct);
  ASSERT_TRUE(s.Create());
  EXPECT_TRUE(s.ConnectHost("10.1.2.3", 7709));
  EXPECT_EQ(s.mode(), kModeDirect);
  EXPECT_EQ(raw->connects.back(), "10.1.2.3:7709");
  s.OnRawConnect(0);
  EXPECT_EQ(s.events.back(), "connect 0");
  EXPECT_TRUE(raw->written.empty());

  ProxyInfo gateway{};
  // With no proxy type set, the server port alone selects the gateway: same host, but port 8443 in
  // place of 7709.
  gateway.serverPort = 8443;
  s.SetProxyInfo(&gateway);
  s.Close();
  ASSERT_TRUE(s.Create());
  EXPECT_TRUE(s.ConnectHost("10.1.2.3", 7709));
  EXPECT_EQ(s.mode(), kModeGateway);
  EXPECT_EQ(raw->connects.back(), "10.1.2.3:8443");
  s.OnRawConnect(0);
  EXPECT_EQ(s.events.back(), "connect 0 handshake");
  EXPECT_EQ(raw->written, Raw({5, 2, 0, 2}));
}

TEST(ProxySocket, NamesThatDoNotResolveLocally) {
  ScriptedRawSocket* raw = nullptr;
  TestSocket s(&raw);
  ProxyInfo socks4 = Proxy(PROXYTYPE_SOCKS4);
  s.SetProxyInfo(&socks4);
  s.Create();
  // SOCKS4 needs a numeric address, so the call fails before any connection is tried. SOCKS4A
  // below hands the name to the proxy.
  EXPECT_FALSE(s.ConnectHost("quote.example", 7709));
  EXPECT_EQ(s.proxyError(), kProxyErrorResolve);
  EXPECT_EQ(s.LastError(), 10022);
  EXPECT_TRUE(raw->connects.empty());

  ProxyInfo socks4a = Proxy(PROXYTYPE_SOCKS4A);
  s.SetProxyInfo(&socks4a);
  EXPECT_TRUE(s.ConnectHost("quote.example", 7709));
  EXPECT_EQ(raw->connects.back(), "127.0.0.9:1080");
  s.OnRawConnect(0);
  EXPECT_EQ(raw->written, Raw({4, 1, 0x1E, 0x1D, 0, 0, 0, 1, 0}) + "QUOTE.EXAMPLE" + Raw({0}));
}

TEST(ProxySocket, HttpProxyInFrontOfTheGateway) {
  Connected c(Proxy(PROXYTYPE_HTTP, 8443));
  // A reference to the pointer, so it follows if the factory sets another socket.
  ScriptedRawSocket*& raw = c.raw;
  TestSocket& s = c.s;
  ASSERT_TRUE(c.ok);
  EXPECT_EQ(raw->written.rfind("CONNECT 10.1.2.3:8443 HTTP/1.1\r\n", 0), 0u);
  raw->written.clear();
  raw->Arrive("HTTP/1.1 200 OK\r\n\r\n");
  EXPECT_EQ(raw->written, Raw({5, 2, 0, 2}));  // the gateway's greeting through the tunnel
  EXPECT_EQ(s.mode(), kModeGateway);
  // The second handshake runs inside the first tunnel: method 2 chosen, login accepted, connect
  // granted. The owner hears of the tunnel after the last of these.
  raw->Arrive(Raw({5, 2}));
  raw->Arrive(Raw({5, 0}));
  raw->Arrive(Raw({5, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(s.events.back(), "tunnel");
}

TEST(ProxySocket, Http443TypeAsksForPort443) {
  Connected c(Proxy(PROXYTYPE_HTTP443));
  ASSERT_TRUE(c.ok);
  // The type alone replaces the requested 7709 with 443.
  EXPECT_EQ(c.raw->written.rfind("CONNECT 10.1.2.3:443 HTTP/1.1\r\n", 0), 0u);
}

TEST(ProxySocket, SubclassSeesWouldBlockDuringTheHandshake) {
  Connected c(Proxy(PROXYTYPE_SOCKS5));
  ScriptedRawSocket*& raw = c.raw;
  TestSocket& s = c.s;
  // Put in place without Arrive, so no read event lets the negotiator take the bytes. Receive must
  // leave them for it, and Send must not mix the owner's data into the handshake.
  raw->incoming = "xy";
  uint8_t buf[8];
  EXPECT_EQ(s.Receive(buf, 8), -1);
  EXPECT_EQ(s.LastError(), kSocketWouldBlock);
  EXPECT_EQ(raw->incoming, "xy");
  EXPECT_EQ(s.Send(buf, 8), -1);
  EXPECT_EQ(s.LastError(), kSocketWouldBlock);
}

TEST(ProxySocket, HandshakeWritesThatWaitGoOutFirstAndInOrder) {
  // With two bytes allowed, the greeting 5, 1, 0 goes out as 5, 1 and its last byte waits.
  Connected c(Proxy(PROXYTYPE_SOCKS5), 2);
  ScriptedRawSocket*& raw = c.raw;
  TestSocket& s = c.s;
  EXPECT_EQ(raw->written, Raw({5, 1}));
  const uint8_t later[] = {9, 9};
  EXPECT_EQ(s.SendRaw(later, 2), -1);  // queued behind the rest of the greeting
  raw->writeLimit = 100;
  s.OnRawSend(0);
  EXPECT_EQ(raw->written, Raw({5, 1, 0, 9, 9}));
  // The write event served the waiting handshake bytes, so the subclass is not told of it.
  EXPECT_TRUE(std::find(s.events.begin(), s.events.end(), "write") == s.events.end());
}

TEST(ProxySocket, ProxyThatClosesIsReconnectedBeforeTheAuthenticatedRequest) {
  ProxyInfo http = Proxy(PROXYTYPE_HTTP);
  SetTextField(http.user, sizeof http.user, "u");
  SetTextField(http.password, sizeof http.password, "p");
  Connected c(http);
  ScriptedRawSocket*& raw = c.raw;
  TestSocket& s = c.s;
  raw->Arrive("HTTP/1.0 407 x\r\nProxy-Authenticate: Basic realm=x\r\nProxy-Connection: close\r\n\r\n");
  // The second connect is already made while the 407 is being handled.
  EXPECT_EQ(raw->connects.size(), 2u);
  EXPECT_EQ(raw->connects.back(), "127.0.0.9:1080");
  // Cleared so that the search below sees only what the new connection sent.
  raw->written.clear();
  s.OnRawConnect(0);
  EXPECT_NE(raw->written.find("Proxy-Authorization: Basic dTpw\r\n"), std::string::npos);
  raw->Arrive("HTTP/1.0 200 OK\r\n\r\n");
  EXPECT_EQ(s.events.back(), "tunnel");
}

TEST(ProxySocket, FailuresReachTheOwnerWithTheirTexts) {
  Connected c(Proxy(PROXYTYPE_SOCKS4));
  ScriptedRawSocket*& raw = c.raw;
  TestSocket& s = c.s;
  raw->Arrive(Raw({0, 91, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(s.events.back(), "error 发送数据到代理服务器时失败");
  // The refusal also closes the raw socket and ends the negotiation, so the owner has nothing left
  // to stop.
  EXPECT_FALSE(raw->open);
  EXPECT_FALSE(s.negotiating());
}

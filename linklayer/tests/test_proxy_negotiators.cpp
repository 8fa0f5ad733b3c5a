/*
 * Drives the SOCKS4, SOCKS5 and HTTP CONNECT negotiators step by step on a scripted transport. A
 * test sets the proxy record, the mode and the target, calls SendRequest as a connect event would,
 * then puts proxy bytes into incoming and calls HandleReply as a read event would. Results are
 * read back from the same transport: sent and writes hold what went out, errorText and finished
 * the outcome, incoming the bytes left unread. The last test checks the HTTP header parser by
 * itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base64_coder.h"
#include "http_negotiator.h"
#include "ntlm_messages.h"
#include "scripted_transport.h"
#include "socks_negotiator.h"

using namespace quill::link;
using quill::link::testing::ScriptedTransport;
using quill::link::testing::SetTextField;

namespace {

// Takes integers so that zero bytes and values above 127 can be listed; a plain literal would end
// at its first zero when it becomes a std::string.
std::string Raw(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(char(b));
  return s;
}

// Leaves useLogon alone, so a SOCKS5 test that wants these credentials offered must set that flag
// too. The HTTP tests get by without it.
void SetCredentials(ScriptedTransport& t, const std::string& user, const std::string& password) {
  SetTextField(t.record.user, sizeof t.record.user, user);
  SetTextField(t.record.password, sizeof t.record.password, password);
}

}  // namespace

// --- SOCKS4 / SOCKS4A ---

TEST(Socks4Negotiator, RequestCarriesTheAddressOrTheName) {
  ScriptedTransport t;
  t.record.type = PROXYTYPE_SOCKS4;
  t.target.address = 0x7F000001;
  CSocks4Negotiator n(t);
  n.SendRequest();
  // Version 4, command 1, port 0x1E1D = 7709 with the high byte first, the four address bytes and
  // a zero that ends an empty user id.
  EXPECT_EQ(t.sent, Raw({4, 1, 0x1E, 0x1D, 127, 0, 0, 1, 0}));

  ScriptedTransport a;
  a.record.type = PROXYTYPE_SOCKS4A;
  a.target.host = "quote.example";
  CSocks4Negotiator na(a);
  na.SendRequest();
  EXPECT_EQ(a.sent, Raw({4, 1, 0x1E, 0x1D, 0, 0, 0, 1, 0}) + "QUOTE.EXAMPLE" + std::string(1, '\0'));
}

// A reply has eight bytes and succeeds with 0 in the first and 90 in the second.
TEST(Socks4Negotiator, Replies) {
  struct Case {
    const char* name;
    std::string reply;
    bool closed;
    int finished;
    std::string error;
  } cases[] = {
      {"granted", Raw({0, 90, 0, 0, 0, 0, 0, 0}), false, 1, ""},
      {"rejected", Raw({0, 91, 0, 0, 0, 0, 0, 0}), false, 0, "发送数据到代理服务器时失败"},
      {"wrong version byte", Raw({4, 90, 0, 0, 0, 0, 0, 0}), false, 0, "发送数据到代理服务器时失败"},
      {"short then closed", Raw({0, 90, 0}), true, 0, "发送数据到代理服务器时失败"},
  };
  for (const Case& c : cases) {
    ScriptedTransport t;
    t.target.address = 0x7F000001;
    CSocks4Negotiator n(t);
    n.SendRequest();
    // The reply arrives a byte per read event.
    for (char ch : c.reply) {
      t.incoming.push_back(ch);
      // In the granted case this runs seven times on an incomplete reply, which must neither fail
      // nor finish. The count of 1 in finished shows that success is reported once.
      n.HandleReply();
    }
    t.closedByProxy = c.closed;
    // Three of eight bytes are there and no more can come, so this read event must turn the wait
    // into an error.
    if (c.closed) n.HandleReply();
    EXPECT_EQ(t.finished, c.finished) << c.name;
    EXPECT_EQ(t.errorText, c.error) << c.name;
  }
}

TEST(Socks4Negotiator, ReplyBeforeTheRequestIsAStateError) {
  ScriptedTransport t;
  CSocks4Negotiator n(t);
  // No reply bytes are scripted, so the error comes from the negotiator's state alone.
  n.HandleReply();
  EXPECT_EQ(t.errorText, "从代理服务器收到响应，状态错误");
}

// --- SOCKS5 ---

TEST(Socks5Negotiator, GreetingOffersCredentialsOnlyWhenConfiguredOrToTheGateway) {
  // A greeting is the version, the number of methods and the methods: 0 for no authentication, 2
  // for user name and password. Gateway mode offers both even with useLogon at 0, since its login
  // does not come from the record.
  struct Case {
    int mode;
    int useLogon;
    std::string greeting;
  } cases[] = {
      {kModeProxy, 0, Raw({5, 1, 0})},
      {kModeProxy, 1, Raw({5, 2, 0, 2})},
      {kModeGateway, 0, Raw({5, 2, 0, 2})},
  };
  for (const Case& c : cases) {
    ScriptedTransport t;
    t.mode = c.mode;
    t.record.useLogon = c.useLogon;
    CSocks5Negotiator n(t);
    n.SendRequest();
    EXPECT_EQ(t.sent, c.greeting);
  }
}

TEST(Socks5Negotiator, UserProxySpeaksRfc1929AndTheGatewayKeepsVersion5) {
  struct Case {
    const char* name;
    int mode;
    std::string expected;
  } cases[] = {
      {"user proxy", kModeProxy, Raw({1, 4}) + "user" + Raw({6}) + "passwd"},
      {"gateway", kModeGateway, Raw({5, 7}) + "vetrimo" + Raw({7}) + "vetrimo"},
  };
  for (const Case& c : cases) {
    ScriptedTransport t;
    t.mode = c.mode;
    t.record.type = PROXYTYPE_SOCKS5;
    t.record.useLogon = 1;
    // Set in both cases, so the gateway case also shows that the record's user and password are
    // not what is sent there.
    SetCredentials(t, "user", "passwd");
    t.target.address = 0x7F000001;
    CSocks5Negotiator n(t);
    n.SendRequest();
    t.incoming = Raw({5, 2});
    n.HandleReply();
    ASSERT_EQ(t.writes.size(), 2u) << c.name;
    EXPECT_EQ(t.writes[1], c.expected) << c.name;
    // The status answer has the same version byte as the login: 5 from the gateway, 1 from an RFC
    // 1929 proxy. Status 0 releases the connect request as the third write.
    t.incoming = Raw({c.mode == kModeGateway ? 5 : 1, 0});
    n.HandleReply();
    ASSERT_EQ(t.writes.size(), 3u) << c.name;
    EXPECT_EQ(t.writes[2], Raw({5, 1, 0, 1, 127, 0, 0, 1, 0x1E, 0x1D})) << c.name;
  }
}

TEST(Socks5Negotiator, GatewayWordIsASetting) {
  SetGatewayWord("other");
  ScriptedTransport t;
  t.mode = kModeGateway;
  CSocks5Negotiator n(t);
  n.SendRequest();
  t.incoming = Raw({5, 2});
  n.HandleReply();
  // The word is shared by all negotiators in the process, so it is put back for the other tests.
  // The login was already written by HandleReply, so doing this before the check changes nothing.
  SetGatewayWord("vetrimo");
  EXPECT_EQ(t.writes.back(), Raw({5, 5}) + "other" + Raw({5}) + "other");
}

TEST(Socks5Negotiator, MethodAndAuthenticationFailures) {
  struct Case {
    const char* name;
    int useLogon;
    std::string choice;
    std::string authReply;
    std::string error;
  } cases[] = {
      {"no acceptable method", 0, Raw({5, 255}), "", "代理服务器不支持提交的认证类型"},
      {"password wanted, none configured", 0, Raw({5, 2}), "", "代理服务器需要认证信息，请检查代理配置"},
      {"not a SOCKS5 proxy", 0, Raw({4, 0}), "", "连接到代理服务器需要身份认证"},
      {"credentials refused", 1, Raw({5, 2}), Raw({1, 1}), "代理服务器认证失败，请检查代理配置"},
  };
  for (const Case& c : cases) {
    ScriptedTransport t;
    t.record.useLogon = c.useLogon;
    // The record holds credentials in each case, but with useLogon at 0 a proxy that picks method
    // 2 still ends in an error.
    SetCredentials(t, "u", "p");
    CSocks5Negotiator n(t);
    n.SendRequest();
    t.incoming = c.choice;
    n.HandleReply();
    // An empty authReply marks the cases that must already fail on the method choice.
    if (!c.authReply.empty()) {
      t.incoming = c.authReply;
      n.HandleReply();
    }
    EXPECT_EQ(t.errorText, c.error) << c.name;
    EXPECT_EQ(t.finished, 0) << c.name;
  }
}

// The length of a connect reply follows from its address type: 4 + 4 + 2 = 10 bytes for IPv4, 4 +
// 1 + 12 + 2 = 19 for a name of 12, 4 + 16 + 2 = 22 for IPv6. Reading too few or too many would
// show in what is left of "SERVER".
TEST(Socks5Negotiator, ConnectRequestByNameAndReplyLengths) {
  struct Case {
    const char* name;
    std::string reply;
    size_t length;
  } cases[] = {
      {"IPv4", Raw({5, 0, 0, 1, 10, 0, 0, 1, 0, 80}), 10},
      {"name of 12", Raw({5, 0, 0, 3, 12}) + "abcdefghijkl" + Raw({0, 80}), 19},
      {"IPv6", Raw({5, 0, 0, 4}) + std::string(16, '\1') + Raw({0, 80}), 22},
  };
  for (const Case& c : cases) {
    ScriptedTransport t;
    t.target.host = "quote.example";
    CSocks5Negotiator n(t);
    n.SendRequest();
    t.incoming = Raw({5, 0});
    n.HandleReply();
    // Address type 3 is followed by a length byte, here 13 for quote.example, so the proxy
    // resolves the name.
    EXPECT_EQ(t.writes.back(), Raw({5, 1, 0, 3, 13}) + "QUOTE.EXAMPLE" + Raw({0x1E, 0x1D}));
    // The reply, then the server's first bytes: only the reply is read.
    t.incoming = c.reply + "SERVER";
    n.HandleReply();
    EXPECT_EQ(t.finished, 1) << c.name;
    EXPECT_EQ(t.incoming, "SERVER") << c.name;
  }
}

TEST(Socks5Negotiator, RefusedConnect) {
  ScriptedTransport t;
  CSocks5Negotiator n(t);
  n.SendRequest();
  t.incoming = Raw({5, 0});
  n.HandleReply();
  // A complete ten-byte reply, so the failure comes from the 5 in its second byte and not from
  // waiting for data.
  t.incoming = Raw({5, 5, 0, 1, 0, 0, 0, 0, 0, 0});
  n.HandleReply();
  EXPECT_EQ(t.errorText, "发送数据到代理服务器时失败");
}

// --- HTTP CONNECT ---

namespace {

// The HTTP tests set no target, so this host and port are the scripted transport's defaults and
// must change along with them.
const char kPlainRequest[] =
    "CONNECT QSERVER1:7709 HTTP/1.1\r\nHost: QSERVER1:7709\r\nConnection: Keep-Alive\r\n"
    "Proxy-Connection: Keep-Alive\r\n\r\n";

// The negotiator is built on the transport, so t must stay declared before n.
struct HttpRig {
  ScriptedTransport t;
  CHttpNegotiator n{t};
  HttpRig() { t.record.type = PROXYTYPE_HTTP; }
  void Reply(const std::string& text) {
    // Appends, so bytes the negotiator left unread stay in front of the new ones, as on a stream.
    t.incoming += text;
    n.HandleReply();
  }
};

}  // namespace

TEST(HttpNegotiator, PlainTunnel) {
  HttpRig r;
  r.n.SendRequest();
  EXPECT_EQ(r.t.sent, kPlainRequest);
  r.Reply("HTTP/1.1 200 Connection established\r\n\r\nDATA");
  EXPECT_EQ(r.t.finished, 1);
  EXPECT_EQ(r.t.incoming, "DATA");  // nothing behind the header is taken
}

TEST(HttpNegotiator, BasicTokenStaysOnOneLine) {
  HttpRig r;
  // 60 + 1 + 40 = 101 bytes become 136 Base64 characters, more than the 76 after which MIME
  // encoders break the line. A break would cut the header field short.
  std::string user(60, 'u'), password(40, 'p');
  SetCredentials(r.t, user, password);
  r.n.SendRequest();
  r.Reply("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=x\r\n\r\n");
  ASSERT_EQ(r.t.writes.size(), 2u);
  const std::string& req = r.t.writes[1];
  size_t at = req.find("Proxy-Authorization: Basic ");
  ASSERT_NE(at, std::string::npos);
  size_t end = req.find("\r\n", at);
  // 27 is the length of "Proxy-Authorization: Basic " with its trailing space.
  std::string token = req.substr(at + 27, end - at - 27);
  EXPECT_EQ(token.find_first_of("\r\n"), std::string::npos);
  CBase64Coder coder;
  std::vector<uint8_t> decoded;
  ASSERT_TRUE(coder.Decode(token, decoded));
  EXPECT_EQ(std::string(decoded.begin(), decoded.end()), user + ":" + password);
  EXPECT_EQ(req.substr(req.size() - 4), "\r\n\r\n");
  r.Reply("HTTP/1.1 200 OK\r\n\r\n");
  EXPECT_EQ(r.t.finished, 1);
}

TEST(HttpNegotiator, FirstOfferedSchemeDecides) {
  HttpRig r;
  SetCredentials(r.t, "u", "p");
  r.n.SendRequest();
  // The credentials would serve for Basic as well; the order of the Proxy-Authenticate lines alone
  // makes it NTLM.
  r.Reply("HTTP/1.1 407 x\r\nProxy-Authenticate: NTLM\r\nProxy-Authenticate: Basic realm=x\r\n\r\n");
  ASSERT_EQ(r.t.writes.size(), 2u);
  EXPECT_NE(r.t.writes[1].find("Proxy-Authorization: NTLM TlRMTVNTUAAB"), std::string::npos);
  EXPECT_EQ(r.n.state(), CHttpNegotiator::State::kNtlmNegotiateSent);
}

TEST(HttpNegotiator, ProxyThatClosesAfter407IsReconnectedFirst) {
  // The third spelling checks that header name and value are compared without regard to case.
  for (const char* header : {"Proxy-Connection: close", "Connection: close", "proxy-connection: Close"}) {
    HttpRig r;
    SetCredentials(r.t, "u", "p");
    r.n.SendRequest();
    r.Reply(std::string("HTTP/1.0 407 x\r\nProxy-Authenticate: Basic realm=\"tinyproxy\"\r\n") + header +
            "\r\n\r\n");
    EXPECT_EQ(r.t.reconnects, 1) << header;
    EXPECT_EQ(r.t.writes.size(), 1u) << header;  // nothing sent on the closing connection
    // The new connection's connect event sends the authenticated request.
    r.n.SendRequest();
    ASSERT_EQ(r.t.writes.size(), 2u) << header;
    EXPECT_NE(r.t.writes[1].find("Proxy-Authorization: Basic dTpw"), std::string::npos) << header;
  }
}

TEST(HttpNegotiator, BodyAnnouncedByContentLengthIsReadAcrossReadEvents) {
  HttpRig r;
  r.n.SendRequest();
  r.Reply("HTTP/1.1 407 x\r\nProxy-Authenticate: Basic realm=x\r\nContent-Length: 40000\r\n\r\n");
  EXPECT_EQ(r.t.writes.size(), 1u);  // still reading the body
  std::string body(40000, 'b');
  // 26 pieces of 1500 bytes and a last one of 1000. Answering before the last would leave body
  // bytes to be taken for the next response.
  for (size_t at = 0; at < body.size(); at += 1500) r.Reply(body.substr(at, 1500));
  EXPECT_EQ(r.t.writes.size(), 2u);
  EXPECT_FALSE(r.t.failed());
  EXPECT_TRUE(r.t.incoming.empty());
}

TEST(HttpNegotiator, Status502SwitchesToPort443Once) {
  HttpRig r;
  r.n.SendRequest();
  r.Reply("HTTP/1.1 502 Bad Gateway\r\n\r\n");
  // The new port is stored in the record itself, not just used for the repeated request.
  EXPECT_EQ(r.t.record.serverPort, 443);
  ASSERT_EQ(r.t.writes.size(), 2u);
  // rfind with position 0 only matches at the start, so comparing with 0 is a starts-with check.
  EXPECT_EQ(r.t.writes[1].rfind("CONNECT QSERVER1:443 HTTP/1.1\r\n", 0), 0u);
  r.Reply("HTTP/1.1 502 Bad Gateway\r\n\r\n");
  EXPECT_EQ(r.t.errorText, "从代理服务器收到异常的响应：\r\nHTTP/1.1 502 Bad Gateway\r\n\r\n");
}

TEST(HttpNegotiator, ResponsesThatFail) {
  struct Case {
    const char* name;
    std::string reply;
    bool closeAfter;
    std::string error;
  } cases[] = {
      {"not HTTP", "SSH-2.0-x\r\n\r\n", false, "收到未期待的代理响应：SSH-2.0-x\r\n\r\n"},
      {"status 0", "HTTP/1.1 abc\r\n\r\n", false, "从代理服务器收到异常的响应：\r\nHTTP/1.1 abc\r\n\r\n"},
      {"forbidden", "HTTP/1.1 403 Forbidden\r\n\r\n", false,
       "从代理服务器收到异常的响应：\r\nHTTP/1.1 403 Forbidden\r\n\r\n"},
      {"closed in the header", "HTTP/1.1 200", true, "接收代理响应时异常断开：HTTP/1.1 200"},
      {"407 without a scheme", "HTTP/1.1 407 x\r\nProxy-Authenticate: Digest x\r\n\r\n", false,
       "连接到代理服务器需要身份认证"},
  };
  for (const Case& c : cases) {
    HttpRig r;
    r.n.SendRequest();
    r.t.incoming = c.reply;
    // Data and close are both in place before the single read event. A header cut short is an
    // error only because the proxy has closed; otherwise it would be waited for.
    r.t.closedByProxy = c.closeAfter;
    r.n.HandleReply();
    EXPECT_EQ(r.t.errorText, c.error) << c.name;
    EXPECT_EQ(r.t.finished, 0) << c.name;
  }
}

TEST(HttpNegotiator, BasicRefusedAndNtlmOutOfTurn) {
  HttpRig r;
  r.n.SendRequest();
  r.Reply("HTTP/1.1 407 x\r\nProxy-Authenticate: Basic realm=x\r\n\r\n");
  // A second Basic challenge means that the login was refused. It ends the negotiation, as
  // answering again could go on forever.
  r.Reply("HTTP/1.1 407 x\r\nProxy-Authenticate: Basic realm=x\r\n\r\n");
  EXPECT_EQ(r.t.errorText.rfind("收到未期待的代理响应：HTTP/1.1 407", 0), 0u);

  HttpRig s;
  SetCredentials(s.t, "u", "p");
  s.n.SendRequest();
  s.Reply("HTTP/1.1 407 x\r\nProxy-Authenticate: NTLM\r\n\r\n");
  s.Reply("HTTP/1.1 200 OK\r\n\r\n");  // 200 to the negotiate message
  // NTLM still owes its challenge here, so even a success status does not open the tunnel.
  EXPECT_EQ(s.t.finished, 0);
  EXPECT_EQ(s.t.errorText.rfind("从代理服务器收到异常的响应：", 0), 0u);
}

TEST(HttpNegotiator, EndlessHeaderIsRefused) {
  HttpRig r;
  r.n.SendRequest();
  // No empty line ends this header, and the filler alone reaches the limit. Without one the
  // negotiator would go on collecting for as long as the proxy sends.
  r.Reply("HTTP/1.1 200 OK\r\nX: " + std::string(CHttpNegotiator::kMaxResponseHeader, 'x'));
  EXPECT_TRUE(r.t.failed());
  EXPECT_EQ(r.t.errorText.rfind("收到未期待的代理响应：", 0), 0u);
}

TEST(HttpResponseParser, StatusAndHeaders) {
  HttpResponse a = ParseHttpResponse("HTTP/1.1 407 Auth\r\nProxy-Authenticate: NTLM abc\r\n"
                                     "Content-Length: 12\r\nProxy-Connection: keep-alive\r\n\r\n");
  EXPECT_EQ(a.status, 407u);
  // The values are a list because a proxy may offer several schemes, each on its own line.
  EXPECT_EQ(a.authenticate, std::vector<std::string>{"NTLM abc"});
  EXPECT_EQ(a.contentLength, 12u);
  EXPECT_FALSE(a.proxyWillClose);
  // The status is found without an HTTP version in front of it, and an empty status line gives 0.
  EXPECT_EQ(ParseHttpResponse("200 OK\r\n\r\n").status, 200u);
  EXPECT_EQ(ParseHttpResponse("\r\n\r\n").status, 0u);
}

/*
 * Drives CSignCenterClient through sign-ons without a network. Rig gives the client a scripted raw
 * socket and an environment of lambdas; a test applies a request, plays socket events through
 * events(), and may let a CSignCentreSession answer the written bytes through Serve. The outcome
 * reaches the result callback as a kind and data, which Rig keeps beside the notices and messages.
 * The order is Apply, then OnRawConnect, then arriving bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripted_raw_socket.h"
#include "scripted_transport.h"
#include "sign_center_client.h"
#include "sign_centre_session.h"
#include "text_codec.h"

using namespace quill;
using namespace quill::link;
using quill::link::testing::ScriptedRawSocket;

namespace {

struct Rig {
  // Borrowed: the factory passes ownership of the socket to the client, so this is valid only
  // while the client keeps it.
  ScriptedRawSocket* raw = nullptr;
  ProxyInfo proxy{};
  std::vector<uint32_t> notices;
  std::vector<std::string> messages;
  int results = 0;
  int kind = -1;
  std::vector<uint8_t> data;
  // Declared last so that it is destroyed first, while the members its callbacks write to still
  // exist.
  std::unique_ptr<CSignCenterClient> client;

  // The callbacks hold this, so a Rig has to stay where it was built and must not be copied or
  // moved.
  Rig() {
    SignClientEnvironment env;
    env.proxyRecord = [this] { return &proxy; };
    // A fixed clock, 09:30:00 on 2 January 2024, lets a test compare the time that arrives in the
    // sign-on.
    env.localTime = [](uint32_t& t, uint32_t& d) { t = 93000, d = 20240102; };
    env.notify = [this](HWND, uint32_t v) { notices.push_back(v); };
    env.message = [this](HWND, char* text) {
      messages.push_back(text);
      // The receiver owns the text and frees it as an array, so it is copied into messages first.
      delete[] text;
    };
    client = std::make_unique<CSignCenterClient>(
        [this](IRawSocketEvents& e) {
          auto r = std::make_unique<ScriptedRawSocket>(e);
          raw = r.get();
          return r;
        },
        env);
  }
  SignRequest Request(int hosts = 3) {
    SignRequest r;
    for (int i = 0; i < hosts; ++i) r.hosts.push_back({"127.0.0." + std::to_string(i + 2), 4010});
    r.account = "10001";
    r.loginCode = 0;
    r.serviceId = 5;
    r.cipherKey = {'s', 'e', 'c', 'r', 'e', 't'};
    r.notifyWindow = 42;
    return r;
  }
  // Zero means that the exchange has started and the callback will report its end. When every
  // connect call fails at once, the error is the return value and the callback is not used.
  int Apply(const SignRequest& r) {
    return client->Apply(r, [this](int k, std::vector<uint8_t> d) {
      ++results;
      kind = k;
      data = std::move(d);
    });
  }
  void UseProxy(int type, int port) {
    proxy.type = type;
    quill::link::testing::SetTextField(proxy.host, sizeof proxy.host, "127.0.0.9");
    proxy.port = port;
  }
  // Leaves out the last byte, the zero that ends the text.
  std::string Text() const { return data.empty() ? "" : std::string(data.begin(), data.end() - 1); }
  IRawSocketEvents& events() { return raw->events; }
  // Plays the sign centre: what the client wrote goes in, the answer arrives.
  void Serve(signcentre::CSignCentreSession& centre) {
    // Four turns at most keep a client that goes on writing from hanging the test.
    for (int turn = 0; turn < 4 && !raw->written.empty(); ++turn) {
      std::string w = raw->written;
      // Cleared before Arrive, because the client may write its next request during that call.
      raw->written.clear();
      std::vector<uint8_t> answer = centre.OnBytes(reinterpret_cast<const uint8_t*>(w.data()), w.size());
      raw->Arrive(std::string(answer.begin(), answer.end()));
    }
  }
};

signcentre::Script Script() {
  signcentre::Script s;
  s.passwords["10001"] = "secret";
  s.signature.personId = 10001;
  s.signature.servers = {{7709, "127.0.0.1", "x"}};
  // The session sends its texts in code page 936, so a message that reads as UTF-8 at the far end
  // shows that the client converted it.
  s.toWire = [](const std::string& t) { return wp::ToCodePage(t, CP_GBK); };
  return s;
}

}  // namespace

TEST(SignCenterClient, RefusingHostsAreSkippedInOrder) {
  Rig rig;
  ASSERT_EQ(rig.Apply(rig.Request()), 0);
  EXPECT_EQ(rig.raw->connects.back(), "127.0.0.2:4010");
  rig.events().OnRawConnect(10061);
  EXPECT_EQ(rig.raw->connects.back(), "127.0.0.3:4010");
  rig.events().OnRawConnect(10061);
  EXPECT_EQ(rig.raw->connects.back(), "127.0.0.4:4010");
  rig.events().OnRawConnect(0);
  signcentre::Script script = Script();
  script.notices = {11};
  script.messages = {"系统公告"};
  signcentre::CSignCentreSession centre(script);
  rig.Serve(centre);
  ASSERT_EQ(rig.kind, 0) << rig.Text();
  EXPECT_EQ(rig.results, 1);
  // One scripted notice arrives twice, because the session sends it ahead of each of its two
  // replies.
  EXPECT_EQ(rig.notices, (std::vector<uint32_t>{11, 11}));
  EXPECT_EQ(rig.messages.at(0), "系统公告");  // handed on in the program's text
  EXPECT_EQ(centre.signOn().hhmmss, 93000u);
  EXPECT_FALSE(rig.raw->open);
}

TEST(SignCenterClient, AllHostsRefusingGivesTheLastError) {
  Rig rig;
  ASSERT_EQ(rig.Apply(rig.Request()), 0);
  rig.events().OnRawConnect(10061);
  rig.events().OnRawConnect(10061);
  // A code unlike the first two shows that the last error is the one reported.
  rig.events().OnRawConnect(10060);
  EXPECT_EQ(rig.kind, 1);
  EXPECT_EQ(rig.Text(), "服务器主机没有反应，连接尝试失败(10060)。");
}

TEST(SignCenterClient, ConnectCallsThatFailAtOnceAreSkippedToo) {
  Rig rig;
  SignRequest r = rig.Request(2);
  // The raw socket exists once the client does; its refusals are set first.
  rig.raw->refuse["127.0.0.2:4010"] = 10022;
  rig.raw->refuse["127.0.0.3:4010"] = 10065;
  // Both attempts fail inside Apply, so the second host's code comes back directly.
  EXPECT_EQ(rig.Apply(r), 10065);
  EXPECT_EQ(rig.results, 0);
}

TEST(SignCenterClient, RequestsThatAreRefused) {
  Rig rig;
  SignRequest r = rig.Request();
  // Each copy spoils one field of a request that is otherwise accepted, so a refusal can be traced
  // to that field.
  SignRequest noHosts = r, noAccount = r, code99 = r, noService = r, noWindow = r, noNewPassword = r;
  noHosts.hosts.clear();
  noAccount.account.clear();
  code99.loginCode = 99;
  noService.serviceId = 0;
  noWindow.notifyWindow = 0;
  noNewPassword.passwordChange = true;
  for (const SignRequest* bad : {&noHosts, &noAccount, &code99, &noService, &noWindow, &noNewPassword})
    EXPECT_NE(rig.Apply(*bad), 0);
  EXPECT_NE(rig.client->Apply(r, nullptr), 0);
  // The refusals come before any connection attempt.
  EXPECT_TRUE(rig.raw->connects.empty());
}

TEST(SignCenterClient, FailuresAfterTheFirstRequest) {
  struct Case {
    const char* name;
    std::function<void(Rig&)> act;
    std::string text;
  } cases[] = {
      {"close", [](Rig& r) { r.events().OnRawClose(10054); }, "连接已中断，错误代码：10054"},
      {"write error", [](Rig& r) { r.events().OnRawSend(10053); }, "申请签名时发送数据失败，发生套接字错误，错误代码：10053"},
      {"read error", [](Rig& r) { r.events().OnRawReceive(10054); }, "签名中心主动断开连接，请稍后重试(10054)。"},
  };
  for (const Case& c : cases) {
    Rig rig;
    ASSERT_EQ(rig.Apply(rig.Request(1)), 0);
    rig.events().OnRawConnect(0);
    // The sign-on request has gone out by now, so each failure below hits an exchange that is
    // already under way.
    EXPECT_EQ(rig.raw->written.size(), 134u) << c.name;
    c.act(rig);
    EXPECT_EQ(rig.kind, 1) << c.name;
    EXPECT_EQ(rig.Text(), c.text) << c.name;
  }
}

TEST(SignCenterClient, ProxyFailureTriesTheNextHostThenReports) {
  Rig rig;
  rig.UseProxy(PROXYTYPE_SOCKS5, 1080);
  ASSERT_EQ(rig.Apply(rig.Request(2)), 0);
  EXPECT_EQ(rig.raw->connects.back(), "127.0.0.9:1080");
  rig.events().OnRawConnect(0);
  // In SOCKS5 this answer means that none of the offered authentication methods is acceptable, so
  // the handshake fails although the proxy was reached.
  rig.raw->Arrive(std::string{5, char(255)});
  EXPECT_EQ(rig.raw->connects.size(), 2u);  // the second host, through the proxy again
  rig.events().OnRawConnect(0);
  rig.raw->Arrive(std::string{5, char(255)});
  EXPECT_EQ(rig.kind, 1);
  EXPECT_EQ(rig.Text(), "连接代理服务器失败。 代理服务器不支持提交的认证类型");
}

TEST(SignCenterClient, PasswordChangeSendsRequest1251) {
  Rig rig;
  SignRequest r = rig.Request(1);
  r.passwordChange = true;
  r.serviceId = 1400;
  // A password change without a new password would be refused by Apply.
  r.newPassword = {'n', 'e', 'w'};
  ASSERT_EQ(rig.Apply(r), 0);
  rig.events().OnRawConnect(0);
  signcentre::CSignCentreSession centre(Script());
  rig.Serve(centre);
  EXPECT_EQ(rig.kind, 0);
  EXPECT_TRUE(centre.passwordChanged());
  EXPECT_EQ(centre.signOn().serviceId, 1400u);
}

TEST(SignCenterClient, HandshakeChangesStayOutOfTheHostsRecord) {
  // Every channel copies the host's record before it connects: the switch
  // to port 443 that one sign-on's proxy asked for must not reach them.
  Rig rig;
  rig.UseProxy(PROXYTYPE_HTTP, 3128);
  ASSERT_EQ(rig.Apply(rig.Request(1)), 0);
  rig.events().OnRawConnect(0);
  EXPECT_EQ(rig.raw->written.rfind("CONNECT 127.0.0.2:4010 HTTP/1.1\r\n", 0), 0u) << rig.raw->written;
  // Emptied so that the next check sees the second CONNECT alone.
  rig.raw->written.clear();
  // After this refusal the client repeats the CONNECT for the same host with port 443 in place of
  // 4010, with no new OnRawConnect in between.
  rig.raw->Arrive("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
  EXPECT_EQ(rig.raw->written.rfind("CONNECT 127.0.0.2:443 HTTP/1.1\r\n", 0), 0u) << rig.raw->written;
  EXPECT_EQ(rig.proxy.serverPort, 0);
}

TEST(SignCenterClient, ApplyingAgainFromTheResultStartsAFreshExchange) {
  Rig rig;
  SignRequest r = rig.Request(1);
  int firsts = 0;
  std::string seconds;
  ASSERT_EQ(rig.client->Apply(r,
                              [&](int kind, std::vector<uint8_t>) {
                                ++firsts;
                                EXPECT_EQ(kind, 1);
                                // The receiver starts over at once.
                                EXPECT_EQ(rig.client->Apply(r, [&](int k, std::vector<uint8_t> d) {
                                  seconds += std::to_string(k) + ":" + std::to_string(d.size());
                                }),
                                          0);
                              }),
            0);
  // The request has a single host, so one refusal ends the first exchange. When this call returns,
  // the second is already connecting.
  rig.events().OnRawConnect(10061);
  EXPECT_EQ(firsts, 1);
  EXPECT_EQ(rig.client->state(), sign::CSignExchange::State::kConnecting);
  rig.events().OnRawConnect(0);
  signcentre::CSignCentreSession centre(Script());
  rig.Serve(centre);
  EXPECT_EQ(firsts, 1);
  // Only the kind is compared; the size after the colon is left open.
  EXPECT_EQ(seconds.substr(0, 2), "0:");
}

// The whole road as the terminal takes it: Dlls/liblinklayer.so loaded by
// name, ILinklayer from its one export, two named connections whose
// services sign on at the loopback sign centre (after a host that refuses),
// choose their data server by the filters, connect directly or through
// every kind of proxy, and exchange packets that arrive split across reads
// and several to a read; every state reaches ILinkNotify.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "byte_io.h"
#include "data_server_session.h"
#include "fake_host.h"
#include "fake_proxy.h"
#include "linklayer_api.h"
#include "messages.h"
#include "net_errors.h"
#include "packet_cutter.h"
#include "proxy_negotiator.h"
#include "registry.h"
#include "peer_support.h"
#include "scripted_transport.h"
#include "sign_message.h"
#include "user_folders.h"

using namespace quill;
using namespace quill::link::testing;

namespace {

const std::string kSignCentre = QUILL_BIN_DIR "/signcentre";
const std::string kDataServer = QUILL_BIN_DIR "/dataserver";

const char kLibrary[] = QUILL_BIN_DIR "/Dlls/liblinklayer.so";

// The library as the host loads it, and its root object.
ILinklayer* LoadLinklayer(void** module) {
  *module = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!*module) return nullptr;
  auto get = reinterpret_cast<QuillGetDllObjectFn>(dlsym(*module, "QuillGetDllObject"));
  return get ? static_cast<ILinklayer*>(get(OBJID_LINKLAYER, kLinklayerVersion)) : nullptr;
}

bool IsLoaded() {
  void* module = dlopen(kLibrary, RTLD_NOW | RTLD_NOLOAD);
  if (module) dlclose(module);
  return module != nullptr;
}

// Runs the thread's message loop until done() holds or ms have passed.
std::atomic<bool> g_timedOut{false};
void OnTimeout(HWND, UINT, UINT_PTR, DWORD) { g_timedOut = true; }
bool RunUntil(const std::function<bool()>& done, UINT ms = 15000) {
  g_timedOut = false;
  UINT_PTR timer = SetTimer(0, 0, ms, OnTimeout);
  wp::RunModalLoop([&] { return !done() && !g_timedOut; });
  KillTimer(0, timer);
  return done();
}

// The window the connections name: it hears the sign centre's notices.
class SignWindow : public CMessageWindow {
 public:
  std::vector<WPARAM> notices;
  std::vector<std::string> messages;
  SignWindow() { CreateMessageWindow("sign notices"); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == RegisterWindowMessage("Sign Server Notify")) {
      notices.push_back(wParam);
      return 0;
    }
    if (message == RegisterWindowMessage("Sign Server Message")) {
      char* text = reinterpret_cast<char*>(wParam);
      messages.emplace_back(text);
      delete[] text;  // the receiver frees it
      return 0;
    }
    return CMessageWindow::WindowProc(message, wParam, lParam);
  }
};

struct State {
  int state, code, length;
  std::string text;  // the data as text (a failure's text)
  std::string data;  // the data as bytes, as long as length says
};

class RecordingNotify : public ILinkNotify {
 public:
  std::vector<State> states;
  std::vector<std::string> packets;
  void* QueryObject(int) override { return nullptr; }
  void OnServiceState(int, int, int state, int code, const void* data, int length) override {
    State s{state, code, length, "", ""};
    if (data) {
      s.text = static_cast<const char*>(data);
      if (length > 0) s.data.assign(static_cast<const char*>(data), size_t(length));
    }
    states.push_back(s);
  }
  int OnReceive(int, int, int, const BYTE* packet, int length) override {
    packets.emplace_back(reinterpret_cast<const char*>(packet), size_t(length));
    return 1;
  }
  int LastState() const { return states.empty() ? -1 : states.back().state; }
  // For failure messages.
  std::string Describe() const {
    std::string out;
    for (const State& s : states)
      out += "[" + std::to_string(s.state) + " " + std::to_string(s.code) + " " + std::to_string(s.length) + " " +
             (s.code ? s.text : std::string()) + "] ";
    return out;
  }
};

// The data server's opening series, packet by packet.
std::vector<std::string> OpeningPackets() {
  std::vector<uint8_t> stream = tools::CDataServerSession::OpeningPackets();
  link::CPacketCutter cutter;
  cutter.Feed(stream.data(), stream.size());
  std::vector<std::string> out;
  cutter.Cut([&](const uint8_t* p, size_t n) {
    out.emplace_back(reinterpret_cast<const char*>(p), n);
    return true;
  });
  return out;
}

std::string Large(char id, uint32_t total) {
  std::vector<uint8_t> p = tools::CDataServerSession::LargePacket(id, total);
  return std::string(p.begin(), p.end());
}

// Passes connections on to a proxy and counts them, to show that a leg went
// through it.
class CountingRelay {
 public:
  CountingRelay(const std::string& address, uint16_t target)
      : listener_([=](int fd) {
          int out = ConnectTcp(address, target);
          if (out >= 0) {
            Relay(fd, out);
            close(out);
          }
          close(fd);
        },
                  address) {}
  uint16_t port() const { return listener_.port(); }
  int connections() const { return listener_.accepted(); }

 private:
  TcpListener listener_;
};

// The peers of one test: a data server, the sign centre, the proxies, and
// the window the connections name. Public, so that the routes below can
// set themselves up on it.
class LinkRoad : public ::testing::Test {
 public:
  void SetUp() override {
    layer_ = LoadLinklayer(&module_);
    ASSERT_NE(layer_, nullptr) << dlerror();
    layer_->SetHost(&host_);
    dir_ = MakeTempFolder("road");
    // The library reads its settings from the user's registry: this test's.
    wp::SetUserConfigFolder(dir_);
    ASSERT_TRUE(dataServer_.StartServer({kDataServer, "--address", dataAddress_, "--port", "0", "--write-chunk",
                                         "1000"},
                                        dir_ + "/dataserver.log", &dataPort_));
    deadPort_ = FreePortOn(dataAddress_);
  }
  void TearDown() override {
    // As the host's shutdown does: every case starts with the library fresh.
    if (module_) dlclose(module_);
    module_ = nullptr;
    wp::SetUserConfigFolder("");
    RemoveTempFolderUnlessFailed(dir_);
  }

  // The sign centre, listing the data server twice under names the filters
  // tell apart and two dead servers beside them.
  std::string StartCentre(const std::string& serverHost, std::vector<std::string> more = {}) {
    std::string good = serverHost + ":" + std::to_string(dataPort_) + ":";
    std::string dead = serverHost + ":" + std::to_string(deadPort_) + ":";
    std::vector<std::string> args = {"--user", accountA_ + ":secretA", "--user", accountB_ + ":secretB",
                                     "--server", dead + "电信备用", "--server", good + "电信行情",
                                     "--server", dead + "网通备用", "--server", good + "网通行情",
                                     "--person-id", "4321", "--notice", "7", "--message", "欢迎使用",
                                     "--write-chunk", "7"};
    args.insert(args.end(), more.begin(), more.end());
    centre_ = tools::StartSignCentre(centreProcess_, kSignCentre, args, dir_);
    return centre_;
  }

  int Configure(ILinkConnection* c, const char* password, const char* isp, std::vector<std::string> hosts = {}) {
    if (hosts.empty()) hosts = {refusing_, centre_};
    std::vector<const char*> names;
    std::vector<int> ports;
    for (const std::string& h : hosts) {
      names.push_back(h.c_str());
      ports.push_back(4010);
    }
    return c->Configure(password, int(strlen(password)), int(hosts.size()), names.data(), ports.data(),
                        window_.GetSafeHwnd(), isp, "行情", nullptr);
  }

  void* module_ = nullptr;
  ILinklayer* layer_ = nullptr;
  FakeHost host_;
  SignWindow window_;
  std::string dir_;
  std::string dataAddress_ = UniqueLoopbackAddress();
  std::string proxyAddress_ = UniqueLoopbackAddress();
  std::string refusing_ = UniqueLoopbackAddress();  // nothing listens there
  std::string centre_;
  std::string accountA_ = "10001", accountB_ = "trader";
  uint16_t dataPort_ = 0, deadPort_ = 0;
  CPeerProcess dataServer_, centreProcess_;
  std::vector<std::unique_ptr<CPeerProcess>> programs_;
  std::vector<std::shared_ptr<void>> keep_;  // in-process proxies and relays
};

// What a proxy saw: its connections and, for our scripted ones, the
// requests.
struct Seen {
  int connections = 0;
  std::vector<std::string> requests;
};
using SeenFn = std::function<Seen()>;

// How each leg reaches its peer. The sign-centre client tries the refusing
// host through the proxy too, so a service makes three legs of its own.
struct Route {
  const char* name;
  bool serverByName;  // the signature names its servers by a host name only the proxy knows
  // Starts the proxy and fills the host's record; returns what the proxy
  // saw, to be read after the run (null when it did not start).
  std::function<SeenFn(LinkRoad& road, ProxyInfo& record)> setup;
  int connections;  // through the proxy, for two services
  std::vector<std::string> inRequests = {};  // texts some request held
  // When set, every CONNECT request names this port.
  const char* everyConnectTo = nullptr;
};

void SetText(char* field, size_t size, const std::string& text) { SetTextField(field, size, text); }

class LinkRoadRoutes : public LinkRoad, public ::testing::WithParamInterface<Route> {};

// Points the record at a proxy on the road's proxy address.
void PointAt(LinkRoad& road, ProxyInfo& r, int type, uint16_t port, const std::string& user,
             const std::string& pw) {
  r.type = type;
  SetText(r.host, sizeof r.host, road.proxyAddress_);
  r.port = port;
  SetText(r.user, sizeof r.user, user);
  SetText(r.password, sizeof r.password, pw);
  SetText(r.domain, sizeof r.domain, "CORP");
  r.useLogon = type == PROXYTYPE_SOCKS5 && !user.empty();
}

// Puts a counting relay in front of one of Debian's proxies.
SeenFn InFront(LinkRoad& road, ProxyInfo& r, int type, uint16_t port, const std::string& user = "",
               const std::string& pw = "") {
  if (port == 0) return nullptr;
  auto relay = std::make_shared<CountingRelay>(road.proxyAddress_, port);
  road.keep_.push_back(relay);
  PointAt(road, r, type, relay->port(), user, pw);
  return [relay] { return Seen{relay->connections(), {}}; };
}

CPeerProcess& NewProgram(LinkRoad& road) {
  road.programs_.push_back(std::make_unique<CPeerProcess>());
  return *road.programs_.back();
}

SeenFn Microsocks(LinkRoad& road, ProxyInfo& r, const std::string& user, const std::string& pw) {
  uint16_t port = StartMicrosocks(NewProgram(road), road.proxyAddress_, road.dir_, user, pw);
  return InFront(road, r, PROXYTYPE_SOCKS5, port, user, pw);
}

SeenFn Dante(LinkRoad& road, ProxyInfo& r, int type) {
  return InFront(road, r, type, StartDante(NewProgram(road), road.proxyAddress_, road.dir_));
}

SeenFn Tinyproxy(LinkRoad& road, ProxyInfo& r, const std::string& user, const std::string& pw) {
  uint16_t port = StartTinyproxy(NewProgram(road), road.proxyAddress_, road.dir_, user, pw);
  return InFront(road, r, PROXYTYPE_HTTP, port, user, pw);
}

SeenFn Fake(LinkRoad& road, ProxyInfo& r, FakeProxyScript script, int type, const std::string& user = "",
            const std::string& pw = "") {
  auto proxy = std::make_shared<FakeProxy>(script, road.proxyAddress_);
  proxy->names["QUOTE.INVALID"] = road.dataAddress_;
  proxy->badGatewayPort = road.dataPort_;
  road.keep_.push_back(proxy);
  PointAt(road, r, type, proxy->port(), user, pw);
  return [proxy] { return Seen{proxy->connections(), proxy->requests()}; };
}

// A forced server port without a proxy: the sign centre is reached through
// the servers' gateway on that port (on the sign centre's address), the data
// servers directly on it.
SeenFn Gateway(LinkRoad& road, ProxyInfo& p, const std::string& word) {
  auto gateway = std::make_shared<FakeProxy>(FakeProxyScript::kSocks5Gateway, road.centre_, road.dataPort_);
  gateway->gatewayWord = word;
  road.keep_.push_back(gateway);
  p.serverPort = road.dataPort_;
  return [gateway] { return Seen{gateway->connections(), gateway->requests()}; };
}

const Route kRoutes[] = {
    {"Direct", false, [](LinkRoad&, ProxyInfo&) { return SeenFn([] { return Seen{}; }); }, 0},
    {"Microsocks", false, [](LinkRoad& r, ProxyInfo& p) { return Microsocks(r, p, "", ""); }, 6},
    {"MicrosocksWithUserAndPassword", false,
     [](LinkRoad& r, ProxyInfo& p) { return Microsocks(r, p, "quser", "qpass"); }, 6},
    {"DanteSocks4", false, [](LinkRoad& r, ProxyInfo& p) { return Dante(r, p, PROXYTYPE_SOCKS4); }, 6},
    {"DanteSocks5", false, [](LinkRoad& r, ProxyInfo& p) { return Dante(r, p, PROXYTYPE_SOCKS5); }, 6},
    {"Tinyproxy", false, [](LinkRoad& r, ProxyInfo& p) { return Tinyproxy(r, p, "", ""); }, 6},
    // Its 407 closes the connection: every leg connects twice.
    {"TinyproxyWithLongBasicCredentials", false,
     [](LinkRoad& r, ProxyInfo& p) { return Tinyproxy(r, p, std::string(50, 'u'), std::string(40, 'p')); }, 12},
    {"Socks4aNamesTheServer", true,
     [](LinkRoad& r, ProxyInfo& p) { return Fake(r, p, FakeProxyScript::kSocks4a, PROXYTYPE_SOCKS4A); }, 6,
     {"|QUOTE.INVALID"}},
    {"HttpNtlm", false,
     [](LinkRoad& r, ProxyInfo& p) {
       return Fake(r, p, FakeProxyScript::kHttpNtlm, PROXYTYPE_HTTP, "trader", "Secret-1");
     },
     6, {"Proxy-Connection:Keep-Alive\r\nProxy-Authorization: NTLM T"}},
    {"Http502ThenPort443AndTheGateway", false,
     [](LinkRoad& r, ProxyInfo& p) { return Fake(r, p, FakeProxyScript::kHttp502Then443, PROXYTYPE_HTTP); }, 6,
     {":443 HTTP/1.1\r\n", "gateway 5 vetrimo:vetrimo"}},
    // Type 5 asks for port 443 of every target, the servers' gateway there,
    // without waiting for a 502.
    {"Http443Type", false,
     [](LinkRoad& r, ProxyInfo& p) { return Fake(r, p, FakeProxyScript::kHttp502Then443, PROXYTYPE_HTTP443); }, 6,
     {"gateway 5 vetrimo:vetrimo"}, ":443 HTTP/1.1\r\n"},
    {"Http407WithA40000ByteBody", false,
     [](LinkRoad& r, ProxyInfo& p) {
       return Fake(r, p, FakeProxyScript::kHttp407LongBody, PROXYTYPE_HTTP, "u", "p");
     },
     6, {"Proxy-Authorization: Basic dTpw\r\n"}},
    {"Http407WithProxyConnectionClose", false,
     [](LinkRoad& r, ProxyInfo& p) {
       return Fake(r, p, FakeProxyScript::kHttp407ProxyConnectionClose, PROXYTYPE_HTTP, "u", "p");
     },
     12, {"Proxy-Authorization: Basic dTpw\r\n"}},
    {"ServerPortThroughTheGateway", false, [](LinkRoad& r, ProxyInfo& p) { return Gateway(r, p, "vetrimo"); }, 2,
     {"gateway 5 vetrimo:vetrimo"}},
    // The gateway word is a setting; the built-in word is only its default.
    {"GatewayWordFromTheSettings", false,
     [](LinkRoad& r, ProxyInfo& p) {
       HKEY key = nullptr;
       RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Quill\\Calvore\\Linklayer", 0, nullptr, 0, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr);
       const char word[] = "field-word";
       RegSetValueEx(key, "GatewayWord", 0, REG_SZ, reinterpret_cast<const BYTE*>(word), sizeof word);
       RegCloseKey(key);
       return Gateway(r, p, word);
     },
     2, {"gateway 5 field-word:field-word"}},
};

std::string RouteName(const ::testing::TestParamInfo<Route>& info) { return info.param.name; }
void PrintTo(const Route& r, std::ostream* os) { *os << r.name; }

}  // namespace

TEST_P(LinkRoadRoutes, TwoConnectionsSignOnAndExchangePackets) {
  const Route& route = GetParam();
  ASSERT_FALSE(StartCentre(route.serverByName ? "quote.invalid" : dataAddress_).empty());
  SeenFn seen = route.setup(*this, host_.record);
  ASSERT_TRUE(seen) << route.name << " did not start";

  ILinkConnection* a = layer_->GetConnection(0, accountA_.c_str());
  ILinkConnection* b = layer_->GetConnection(1, accountB_.c_str());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, a);
  ASSERT_EQ(Configure(a, "secretA", "电信"), 0);
  ASSERT_EQ(Configure(b, "secretB", "联通"), 0);
  RecordingNotify na, nb;
  ASSERT_EQ(a->OpenService(5, &na, nullptr, 0), 0);
  ASSERT_EQ(b->OpenService(6, &nb, nullptr, 0), 0);
  EXPECT_EQ(a->GetServiceState(5), SERVICESTATE_SIGNING);

  std::vector<std::string> opening = OpeningPackets();
  ASSERT_TRUE(RunUntil([&] {
    return (na.packets.size() >= opening.size() && nb.packets.size() >= opening.size()) ||
           na.LastState() == SERVICESTATE_CREATED || nb.LastState() == SERVICESTATE_CREATED;
  })) << "timed out";
  for (RecordingNotify* n : {&na, &nb}) {
    ASSERT_EQ(n->states.size(), 3u) << n->Describe();
    EXPECT_EQ(n->states[0].state, SERVICESTATE_SIGNING);
    EXPECT_EQ(n->states[1].state, SERVICESTATE_CONNECTING);
    EXPECT_EQ(n->states[2].state, SERVICESTATE_CONNECTED);
    for (const State& s : n->states) EXPECT_EQ(s.code, 0);
    // Connecting and connected carry the signature the sign centre issued.
    const std::string& signature = n->states[2].data;
    EXPECT_EQ(n->states[1].data, signature);
    sign::SignatureView v =
        sign::ReadSignatureBlock(reinterpret_cast<const uint8_t*>(signature.data()), signature.size());
    EXPECT_TRUE(v.consistent);
    EXPECT_EQ(v.servers.size(), 4u);
    // Pieces of 1000 bytes: the 40000-byte packet came over many reads, the
    // small ones several to a read; each is delivered once, whole, in order.
    EXPECT_EQ(n->packets, opening);
  }
  EXPECT_EQ(layer_->GetPersonId(), 4321u);
  EXPECT_LT(std::fabs(layer_->GetServerTimeOffset() * 86400), 120.0);

  // The filters chose: 电信 and 行情 for one, 联通 (or 网通) and 行情 for the other.
  int state = 0, cookie = -1, port = 0;
  char name[256] = {}, host[256] = {};
  ASSERT_EQ(a->GetServiceInfo(5, &state, &cookie, name, host, &port), 0);
  EXPECT_EQ(state, SERVICESTATE_CONNECTED);
  EXPECT_STREQ(name, "电信行情");
  EXPECT_EQ(port, dataPort_);
  ASSERT_EQ(b->GetServiceInfo(6, &state, &cookie, name, host, &port), 0);
  EXPECT_STREQ(name, "网通行情");

  // Two packets in one write come back as two; the large one goes out in
  // writes of 8192 bytes.
  std::string first = Large('I', 20000), second = Large('J', 10);
  ASSERT_EQ(a->Send(5, (first + second).data(), int(first.size() + second.size())), 0);
  ASSERT_TRUE(RunUntil([&] { return na.packets.size() >= opening.size() + 2; }));
  EXPECT_EQ(na.packets[opening.size()], first);
  EXPECT_EQ(na.packets[opening.size() + 1], second);

  // Each sign-on relayed the notice and the message before and after the
  // signature's first part.
  EXPECT_EQ(window_.notices, std::vector<WPARAM>(4, 7));
  EXPECT_EQ(window_.messages, std::vector<std::string>(4, "欢迎使用"));
  Seen proxy = seen();
  EXPECT_EQ(proxy.connections, route.connections);
  for (const std::string& text : route.inRequests) {
    bool found = false;
    for (const std::string& r : proxy.requests) found |= r.find(text) != std::string::npos;
    EXPECT_TRUE(found) << text;
  }
  if (route.everyConnectTo) {
    int connects = 0;
    for (const std::string& r : proxy.requests) {
      if (r.rfind("CONNECT ", 0) != 0) continue;
      ++connects;
      EXPECT_NE(r.substr(0, r.find('\n') + 1).find(route.everyConnectTo), std::string::npos) << r;
    }
    EXPECT_EQ(connects, route.connections);
  }

  EXPECT_EQ(a->CloseService(5), 0);
  EXPECT_EQ(b->CloseService(6), 0);
  for (RecordingNotify* n : {&na, &nb}) {
    EXPECT_EQ(n->states.back().state, SERVICESTATE_CREATED);
    EXPECT_EQ(n->states.back().code, 0);
  }
  EXPECT_EQ(a->Send(5, "x", 1), int(NETERR_NOT_READY));
}

INSTANTIATE_TEST_SUITE_P(Routes, LinkRoadRoutes, ::testing::ValuesIn(kRoutes), RouteName);

namespace {

// A service that does not get through, and what its notify hears last.
struct Failure {
  const char* name;
  std::vector<std::string> centreArgs;
  bool serverByName;
  // Fills the host's record (and starts what the case needs); false when
  // that failed.
  std::function<bool(LinkRoad& road, ProxyInfo& record)> setup;
  std::vector<int> states;  // every state reported, in order
  int code;
  std::string text;  // the last report's text
  int length;        // -1: the text's own length
  bool textIsPrefix = false;  // the text goes on with what the peer sent
};

// A data server that says one thing on connection (or closes at once).
std::function<bool(LinkRoad&, ProxyInfo&)> ServerThatSends(std::string bytes) {
  return [bytes](LinkRoad& road, ProxyInfo&) {
    road.dataServer_.Stop();
    auto server = std::make_shared<TcpListener>(
        [bytes](int fd) {
          if (!bytes.empty()) {
            SendAllBytes(fd, bytes);
            ReadBytes(fd, 1, 5000);  // until the client gives up
          }
          close(fd);
        },
        road.dataAddress_, road.dataPort_);
    road.keep_.push_back(server);
    return server->ok();
  };
}

const Failure kFailures[] = {
    {"WrongPassword", {"--outcome", "wrong-password"}, false, nullptr, {2, 1}, NETERR_SIGN_CENTER, "密码错误", -1},
    {"TemporaryPassword", {"--outcome", "temporary-password"}, false, nullptr, {2, 1}, NETERR_SIGN_CENTER,
     "您使用的是临时密码，请修改密码后重新登录", -1},
    {"SignCentreRefusesWithItsOwnText", {"--outcome", "refusal", "--refusal", "账号已停用"}, false, nullptr, {2, 1},
     NETERR_SIGN_CENTER, "账号已停用", -1},
    // What the sign centre's exchange checks, over the real program.
    {"SignatureDigestDoesNotMatch", {"--outcome", "bad-digest-first"}, false, nullptr, {2, 1}, NETERR_SIGN_CENTER,
     "哈希校验失败，请重试", 0},
    {"ConfirmationDigestDoesNotMatch", {"--outcome", "bad-digest-second"}, false, nullptr, {2, 1},
     NETERR_SIGN_CENTER, "哈希校验失败，请重试。", 0},
    {"ReplyOutOfSequence", {"--outcome", "out-of-sequence"}, false, nullptr, {2, 1}, NETERR_SIGN_CENTER,
     "签名服务包序列错误，请重试", 0},
    {"ReplyWithoutABody", {"--outcome", "bad-length"}, false, nullptr, {2, 1}, NETERR_SIGN_CENTER,
     "申请签名时接收数据失败，包长度不符", 0},
    {"SignCentreClosesWithoutAReply", {"--outcome", "close"}, false, nullptr, {2, 1}, NETERR_SIGN_CENTER,
     "连接已中断，错误代码：0", 0},
    {"EverySignCentreHostRefuses", {}, false,
     [](LinkRoad& road, ProxyInfo&) {
       road.centre_ = UniqueLoopbackAddress();  // the list names two hosts without a sign centre
       return true;
     },
     {2, 1}, NETERR_SIGN_CENTER, "签名中心拒绝了客户端的连接申请，请稍候再试(10061)。", 0},
    {"ProxyRefusesTheCredentials", {}, false,
     [](LinkRoad& road, ProxyInfo& p) {
       if (!Microsocks(road, p, "quser", "qpass")) return false;
       SetText(p.password, sizeof p.password, "wrong");
       return true;
     },
     {2, 1}, NETERR_SIGN_CENTER, "连接代理服务器失败。 代理服务器认证失败，请检查代理配置", 0},
    // An NTLM proxy and a record without a user: the library asks winbind's
    // helper at its installed place, which the tests' machine lacks (the
    // stand-in helper is the proxy peers' test), so the first 407 ends the
    // negotiation with the text saying what to set.
    {"NtlmWithoutAUserAndWithoutTheHelper", {}, false,
     [](LinkRoad& road, ProxyInfo& p) {
       if (access("/usr/bin/ntlm_auth", F_OK) == 0) {
         ADD_FAILURE() << "winbind's ntlm_auth is installed here; this case is for a machine without it";
         return false;
       }
       return Fake(road, p, FakeProxyScript::kHttpNtlm, PROXYTYPE_HTTP) != nullptr;
     },
     {2, 1}, NETERR_SIGN_CENTER, std::string("连接代理服务器失败。 ") + link::kTextNtlmNeedsAccount, 0},
    // The sign centre's address goes as an address, the data server's name
    // is one the proxy does not know.
    {"ProxyCannotReachTheDataServer", {}, true,
     [](LinkRoad& road, ProxyInfo& p) {
       if (!Fake(road, p, FakeProxyScript::kSocks4a, PROXYTYPE_SOCKS4A)) return false;
       std::static_pointer_cast<FakeProxy>(road.keep_.back())->names.clear();
       return true;
     },
     {2, 3, 1}, NETERR_PROXY, "发送数据到代理服务器时失败", 0},
    // SOCKS4 needs the address here.
    {"Socks4AndANameThatDoesNotResolve", {}, true,
     [](LinkRoad& road, ProxyInfo& p) { return Dante(road, p, PROXYTYPE_SOCKS4) != nullptr; }, {2, 1},
     NETERR_SERVER_CONNECT, "", 0},
    {"DataServerRefuses", {}, false, [](LinkRoad& road, ProxyInfo&) {
       road.dataServer_.Stop();
       return true;
     },
     {2, 3, 1}, NETERR_SERVER_ERROR, "", 10061},
    {"DataServerCloses", {}, false, ServerThatSends(""), {2, 3, 4, 1}, NETERR_SERVER_LOST, "", 0},
    {"PacketLengthShorterThanItsHeader", {}, false,
     ServerThatSends(std::string{'E', 0, 5, 0, 0, 0, 5, 0, 0, 0}), {2, 3, 4, 1}, NETERR_RECEIVE, "", 0},
};

class LinkRoadFailures : public LinkRoad, public ::testing::WithParamInterface<Failure> {};

std::string FailureName(const ::testing::TestParamInfo<Failure>& info) { return info.param.name; }
void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

}  // namespace

TEST_P(LinkRoadFailures, ReachTheNotifyWithTheirCodesAndTexts) {
  const Failure& f = GetParam();
  ASSERT_FALSE(StartCentre(f.serverByName ? "quote.invalid" : dataAddress_, f.centreArgs).empty());
  if (f.setup) {
    ASSERT_TRUE(f.setup(*this, host_.record)) << f.name << ": set-up failed";
  }
  ILinkConnection* c = layer_->GetConnection(0, accountA_.c_str());
  ASSERT_EQ(Configure(c, "secretA", "电信"), 0);
  RecordingNotify n;
  ASSERT_EQ(c->OpenService(5, &n, nullptr, 0), 0);
  ASSERT_TRUE(RunUntil([&] { return n.LastState() == SERVICESTATE_CREATED; })) << n.Describe();

  std::vector<int> states;
  for (const State& s : n.states) states.push_back(s.state);
  EXPECT_EQ(states, f.states) << n.Describe();
  const State& last = n.states.back();
  EXPECT_EQ(last.code, f.code) << n.Describe();
  if (f.textIsPrefix)
    EXPECT_EQ(last.text.rfind(f.text, 0), 0u) << last.text;
  else
    EXPECT_EQ(last.text, f.text);
  EXPECT_EQ(last.length, f.length < 0 ? int(f.text.size()) : f.length);
  EXPECT_EQ(c->GetServiceState(5), SERVICESTATE_CREATED);
}

INSTANTIATE_TEST_SUITE_P(Failures, LinkRoadFailures, ::testing::ValuesIn(kFailures), FailureName);

TEST_F(LinkRoad, PasswordChangeIsConfirmedAndHoldsForTheNextSignOn) {
  ASSERT_FALSE(StartCentre(dataAddress_).empty());
  ILinkConnection* c = layer_->GetConnection(0, accountA_.c_str());
  ASSERT_EQ(Configure(c, "secretA", "电信"), 0);
  RecordingNotify change;
  EXPECT_EQ(c->ChangePassword("wrong", 5, "fresh-pw", 8, &change), int(NETERR_OLD_PASSWORD));
  ASSERT_EQ(c->ChangePassword("secretA", 7, "fresh-pw", 8, &change), 0);
  ASSERT_TRUE(RunUntil([&] { return change.LastState() == SERVICESTATE_CREATED; })) << change.Describe();
  // The confirmed block first, then the end of the exchange with code 0.
  ASSERT_EQ(change.packets.size(), 1u);
  sign::SignatureView v = sign::ReadSignatureBlock(reinterpret_cast<const uint8_t*>(change.packets[0].data()),
                                                   change.packets[0].size());
  EXPECT_TRUE(v.consistent);
  EXPECT_EQ(change.states.back().code, 0) << change.Describe();

  // The connection signs on with the new password now; the sign centre
  // knows it too.
  RecordingNotify quotes;
  ASSERT_EQ(c->OpenService(5, &quotes, nullptr, 0), 0);
  ASSERT_TRUE(RunUntil([&] {
    return quotes.LastState() == SERVICESTATE_CONNECTED || quotes.LastState() == SERVICESTATE_CREATED;
  }));
  EXPECT_EQ(quotes.LastState(), SERVICESTATE_CONNECTED) << quotes.Describe();
  EXPECT_EQ(c->ChangePassword("secretA", 7, "other", 5, &change), int(NETERR_OLD_PASSWORD));
  c->CloseService(5);
}

// The host frees the library at its shutdown, and a second host in the same
// process (the terminal's restart) loads it again: the library has really
// gone, its connections with it, and the same account signs on afresh with
// a notify object of its own.
TEST_F(LinkRoad, ASecondLoadAfterTheHostFreedTheLibraryStartsClean) {
  ASSERT_FALSE(StartCentre(dataAddress_).empty());
  RecordingNotify first, second;
  for (RecordingNotify* n : {&first, &second}) {
    if (n == &second) {
      ASSERT_EQ(dlclose(module_), 0);
      module_ = nullptr;
      EXPECT_FALSE(IsLoaded()) << "the library stayed in memory";
      layer_ = LoadLinklayer(&module_);
      ASSERT_NE(layer_, nullptr) << dlerror();
      layer_->SetHost(&host_);
      EXPECT_EQ(layer_->GetPersonId(), 0u) << "the values of the last signature went with the library";
    }
    ILinkConnection* c = layer_->GetConnection(0, accountA_.c_str());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetServiceState(5), SERVICESTATE_NONE);
    ASSERT_EQ(Configure(c, "secretA", "电信"), 0);
    ASSERT_EQ(c->OpenService(5, n, nullptr, 0), 0);
    ASSERT_TRUE(RunUntil([&] {
      return n->LastState() == SERVICESTATE_CONNECTED || n->LastState() == SERVICESTATE_CREATED;
    }));
    EXPECT_EQ(n->LastState(), SERVICESTATE_CONNECTED) << n->Describe();
    EXPECT_EQ(layer_->GetPersonId(), 4321u);
  }
  // The first load's service was not closed by anyone: it ended with its
  // library, without a word to a notify object that may be gone.
  EXPECT_EQ(first.LastState(), SERVICESTATE_CONNECTED);
}

// The root object, named connections and service channels, with the socket
// and the sign-centre client played by scripted fakes.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "byte_io.h"
#include "fake_host.h"
#include "link_connection.h"
#include "linklayer.h"
#include "market_time.h"
#include "net_errors.h"
#include "scripted_bytes.h"
#include "service_channel.h"
#include "sign_message.h"
#include "text_codec.h"

using namespace quill::link;
using quill::link::testing::FakeHost;

namespace {

// Drives the link layer's connections and service channels by hand, without a network or timers. A
// test opens a service and then plays the outside world. It runs the callback the sign client
// stored, with a signature or a failure, then calls the channel's OnSocket... methods to report
// connecting, reading, writing or loss. The factory keeps raw pointers to the fakes it hands out,
// which is how a test reaches the socket and the sign client of a service. Reports and packets
// collect in a recording notify object, against which the expectations are checked. The order
// open, signature, socket connect has to be kept, since each step acts on the state the previous
// one left.
struct Event {
  int service, cookie, state, code, length;
  std::string data;
};

class RecordingNotify : public ILinkNotify {
 public:
  std::vector<Event> states;
  std::vector<std::string> packets;
  // Both hooks run after the event or packet has been recorded, so a hook that calls back into the
  // connection adds its nested reports behind the one being handled. Without onPacket the receiver
  // answers 1.
  std::function<int(const std::string&)> onPacket;
  std::function<void(int state)> onState;
  void* QueryObject(int) override { return nullptr; }
  void OnServiceState(int service, int cookie, int state, int code, const void* data, int length) override {
    // Data is zero-terminated text; the length is its length or a socket error.
    std::string d = data ? std::string(static_cast<const char*>(data)) : std::string();
    states.push_back({service, cookie, state, code, length, d});
    if (onState) onState(state);
  }
  int OnReceive(int, int, int, const BYTE* packet, int length) override {
    packets.emplace_back(reinterpret_cast<const char*>(packet), size_t(length));
    return onPacket ? onPacket(packets.back()) : 1;
  }
  // Needs at least one recorded report; check states for emptiness first where none may have come.
  const Event& last() const { return states.back(); }
};

class FakeSocket : public IChannelSocket {
 public:
  bool handle = false;
  bool createFails = false;
  bool connectFails = false;
  std::string host;
  int port = 0;
  ProxyInfo proxy{};
  // The references below alias this object's members, so what a test sets or reads through
  // incoming, written and writeLimit is what Send and Receive work on.
  quill::link::testing::ScriptedBytes bytes;
  std::string& incoming = bytes.incoming;
  std::string& written = bytes.written;
  int& writeLimit = bytes.writeLimit;
  int lastError = 0;
  int closes = 0;

  // Assigns and returns in one step: with createFails set, the handle stays false and the caller
  // sees the failure.
  bool Create() override { return handle = !createFails; }
  void Close() override {
    handle = false;
    ++closes;
  }
  bool HasHandle() const override { return handle; }
  void SetProxy(ProxyInfo* record) override { proxy = *record; }
  // Returns false in both cases, so the caller has to tell a pending connect from a failed one by
  // LastError: 10035 means wait, 10061 means failed at once. A pending connect is finished by the
  // test calling OnSocketConnect.
  bool ConnectHost(const std::string& h, int p) override {
    host = h;
    port = p;
    lastError = connectFails ? 10061 : 10035;
    return false;  // asynchronous: would-block
  }
  int Send(const uint8_t* data, int length) override { return bytes.Write(data, length, lastError); }
  int Receive(uint8_t* data, int length) override { return bytes.Read(data, length, lastError); }
  int LastError() const override { return lastError; }
};

class FakeSignClient : public ISignCenterClient {
 public:
  // Returned by Apply; a nonzero value stands for a sign-on that could not even be started.
  int refuse = 0;
  SignRequest request;
  SignResultCallback callback;
  int closes = 0;
  // Stores the request and the callback and answers at once, so a sign-on stays pending until the
  // test runs the callback. A later Apply on the same client overwrites both, including any
  // reference a test holds to request.
  int Apply(const SignRequest& r, SignResultCallback cb) override {
    request = r;
    callback = std::move(cb);
    return refuse;
  }
  void Close() override { ++closes; }
};

class FakeFactory : public ILinkFactory {
 public:
  // The pointers here are borrowed: the unique_ptr goes to the caller, and an entry is good as
  // long as that owner keeps the object. A second fake made for the same service id replaces the
  // entry.
  std::map<int, FakeSocket*> sockets;
  std::map<int, FakeSignClient*> clients;
  std::map<int, CServiceChannel*> channels;
  int refuse = 0;
  std::unique_ptr<IChannelSocket> MakeChannelSocket(CServiceChannel& c) override {
    // Channels are noted as a side effect of asking for a socket, so FindChannel finds a service
    // once its socket has been made, and yields null before that.
    channels[c.serviceId()] = &c;
    auto s = std::make_unique<FakeSocket>();
    sockets[c.serviceId()] = s.get();
    return s;
  }
  std::unique_ptr<ISignCenterClient> MakeSignCenterClient(CServiceChannel& c) override {
    auto s = std::make_unique<FakeSignClient>();
    // The value is copied when the client is made. Set the factory's refuse before a service is
    // first opened; changing it afterwards does not reach an existing client.
    s->refuse = refuse;
    clients[c.serviceId()] = s.get();
    return s;
  }
};

std::string Gbk(const char* utf8) { return wp::ToCodePage(utf8, CP_GBK); }

// Joins the two parts of a signature block into the byte string the sign client would deliver,
// stamped 2024-01-02 10:00:00. padTo is the number of trailer payload bytes, not the final size:
// the case for a block of 32768 bytes passes 32768 - 166 - 4 = 32598.
std::vector<uint8_t> Signature(std::vector<quill::sign::ServerRecord> servers, uint32_t personId = 4321,
                               size_t padTo = 0) {
  quill::sign::SignatureInfo info;
  info.hhmmss = 100000;
  info.yyyymmdd = 20240102;
  info.personId = personId;
  info.servers = std::move(servers);
  info.trailerPayload = std::vector<uint8_t>(padTo, 7);
  std::vector<uint8_t> first, trailer;
  quill::sign::BuildSignatureBlock(info, first, trailer);
  first.insert(first.end(), trailer.begin(), trailer.end());
  return first;
}

// Builds a packet of the long form: the id in byte 0 and the total length, header included, in
// bytes 2 to 5, low byte first. Large('C', 12) thus carries 0C 00 00 00 there. The total must be
// at least 6 for the length field to fit.
std::string Large(char id, uint32_t total) {
  std::string p(total, 'x');
  p[0] = id;
  quill::StoreU32LE(reinterpret_cast<uint8_t*>(&p[2]), total);
  return p;
}

class LinkObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    root_.SetFactory(&factory_);
    root_.SetHost(&host_);
    // The lambda reads now_ when it is called, so a test may move the time by changing the field.
    root_.SetClock([this] { return now_; });
    conn_ = static_cast<CLinkConnection*>(root_.GetConnection(0, "10001"));
  }
  // The password goes with its explicit size, so "" arrives as a length of 0, which leaves the
  // connection without a kept password. The window value 77 is what OpeningServices looks for in
  // the sign request.
  int Configure(const std::string& password = "secret", const char* isp = "") {
    const char* hosts[] = {"127.0.0.2", "127.0.0.3"};
    int ports[] = {4010, 4010};
    return conn_->Configure(password.data(), int(password.size()), 2, hosts, ports, 77, isp, nullptr, nullptr);
  }
  // Opens service 5 and takes it to CONNECTED.
  void Connect(int service = 5) {
    // A failing ASSERT here returns from Connect and not from the test that called it, so the
    // test's later lines still run. Connect may be repeated in one test, provided the service has
    // fallen back to CREATED in between.
    ASSERT_EQ(Configure(), 0);
    ASSERT_EQ(conn_->OpenService(service, &notify_, nullptr, 0), 0);
    factory_.clients[service]->callback(0, Signature({{7709, "127.0.0.1", "电信"}}));
    ASSERT_EQ(conn_->GetServiceState(service), SERVICESTATE_CONNECTING);
    // The fake socket leaves the connect pending, so without this call the service would remain in
    // CONNECTING.
    FindChannel(service)->OnSocketConnect(0);
    ASSERT_EQ(conn_->GetServiceState(service), SERVICESTATE_CONNECTED);
  }
  // The connection keeps its channels; the factory saw them made.
  CServiceChannel* FindChannel(int service) { return factory_.channels[service]; }
  // Dereferences the map entry, so the service must have been opened first. Opening is enough:
  // ConnectFailures sets flags on the socket before any signature has arrived.
  FakeSocket& Socket(int service = 5) { return *factory_.sockets[service]; }

  CLinklayer root_;
  FakeFactory factory_;
  FakeHost host_;
  RecordingNotify notify_;
  CLinkConnection* conn_ = nullptr;
  // One minute before the time in Signature, which gives a server offset of 60 / 86400 of a day,
  // about 0.00069.
  int64_t now_ = quill::mkt::TimeFromCstDateHms(20240102, 95900);
};

}  // namespace

// A connection is identified by its number and its name together: the same pair returns the same
// object, while 0 and 1 with the same name give two. An empty name gives none.
TEST(Linklayer, RootObjectAndItsConnections) {
  CLinklayer root;
  EXPECT_EQ(root.QueryObject(0), root.QueryObject(OBJID_LINKLAYER));
  EXPECT_NE(root.QueryObject(0), nullptr);
  EXPECT_EQ(root.QueryObject(101), nullptr);
  ILinkConnection* a = root.GetConnection(0, "10001");
  ILinkConnection* b = root.GetConnection(1, "10001");
  EXPECT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(root.GetConnection(0, "10001"), a);
  EXPECT_EQ(root.GetConnection(1, "10001"), b);
  EXPECT_EQ(root.GetConnection(0, ""), nullptr);
  EXPECT_EQ(a->QueryObject(OBJID_LINKCONNECTION), a);
  EXPECT_EQ(root.GetPersonId(), 0u);
  EXPECT_EQ(root.GetServerTimeOffset(), 0.0);
  // The bucket table is replaced only while the map is empty.
  size_t before = root.BucketCount();
  root.InitConnectionMap(401);
  EXPECT_EQ(root.BucketCount(), before);
  CLinklayer fresh;
  fresh.InitConnectionMap(401);
  EXPECT_GE(fresh.BucketCount(), 401u);
}

// Each refused call spoils one argument: the host count, the host name, the port or the window.
// The first call takes both ports, 4010 and 0, so a port of 0 is accepted while 65000 is not.
TEST_F(LinkObjects, ConfigureChecksItsArguments) {
  const char* hosts[] = {"127.0.0.2", "127.0.0.3"};
  const char* empty[] = {""};
  int ports[] = {4010, 0};
  int badPort[] = {65000};
  EXPECT_EQ(conn_->Configure("pw", 2, 2, hosts, ports, 77, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(conn_->Configure("pw", 2, 0, hosts, ports, 77, nullptr, nullptr, nullptr), int(NETERR_BAD_PARAMETER));
  EXPECT_EQ(conn_->Configure("pw", 2, 1, empty, ports, 77, nullptr, nullptr, nullptr), int(NETERR_BAD_PARAMETER));
  EXPECT_EQ(conn_->Configure("pw", 2, 1, hosts, badPort, 77, nullptr, nullptr, nullptr), int(NETERR_BAD_PARAMETER));
  EXPECT_EQ(conn_->Configure("pw", 2, 1, hosts, ports, 0, nullptr, nullptr, nullptr), int(NETERR_BAD_PARAMETER));
}

TEST_F(LinkObjects, OpeningServices) {
  // Incomplete: no sign-centre host yet; nothing is reported.
  EXPECT_EQ(conn_->OpenService(5, &notify_, nullptr, 0), int(NETERR_INCOMPLETE_INFO));
  EXPECT_TRUE(notify_.states.empty());
  EXPECT_EQ(conn_->OpenService(0, &notify_, nullptr, 0), int(NETERR_BAD_PARAMETER));
  EXPECT_EQ(conn_->OpenService(5, nullptr, nullptr, 0), int(NETERR_BAD_PARAMETER));
  ASSERT_EQ(Configure(), 0);
  ASSERT_EQ(conn_->OpenService(5, &notify_, nullptr, 0), 0);
  EXPECT_EQ(notify_.last().state, SERVICESTATE_SIGNING);
  // A reference into the fake client, which shows the request of the latest Apply. The later
  // OpenService calls in this test must not start another sign-on, or these values would be
  // replaced.
  const SignRequest& r = factory_.clients[5]->request;
  EXPECT_EQ(r.account, "10001");
  EXPECT_EQ(r.loginCode, 0);
  EXPECT_EQ(r.serviceId, 5);
  EXPECT_EQ(r.hosts.size(), 2u);
  EXPECT_EQ(std::string(r.cipherKey.begin(), r.cipherKey.end()), "secret");
  EXPECT_EQ(r.notifyWindow, 77u);
  // A service that is under way stays bound to the notify object it was opened with: another one
  // is refused, while the same one gets 0 and no second report.
  RecordingNotify other;
  EXPECT_EQ(conn_->OpenService(5, &other, nullptr, 0), int(NETERR_BAD_SINK));
  EXPECT_EQ(conn_->OpenService(5, &notify_, nullptr, 0), 0);  // under way: nothing happens
  EXPECT_EQ(notify_.states.size(), 1u);
}

TEST_F(LinkObjects, RefusedSignOnStaysCreated) {
  // Has to precede OpenService, because the client takes its copy of the flag when it is made. The
  // failure then shows up twice, as the return value and as a report.
  factory_.refuse = 1;
  ASSERT_EQ(Configure(), 0);
  EXPECT_EQ(conn_->OpenService(5, &notify_, nullptr, 0), int(NETERR_SIGN_CENTER));
  EXPECT_EQ(notify_.last().state, SERVICESTATE_CREATED);
  EXPECT_EQ(notify_.last().code, int(NETERR_SIGN_CENTER));
  EXPECT_EQ(conn_->GetServiceState(5), SERVICESTATE_CREATED);
}

TEST_F(LinkObjects, LogInTypesMapToTheSignCentresCodes) {
  // The position is the log-in type, the value its code: 1 becomes 3, 2 becomes 1, 3 becomes 2, 4
  // becomes 5, and 5 and 6 both become 99. A type can therefore not be passed on unchanged.
  const int expected[] = {0, 3, 1, 2, 5, 99, 99};
  for (int type = 0; type < 7; ++type) EXPECT_EQ(SignCentreLoginCode(type), expected[type]) << type;
}

TEST_F(LinkObjects, SignCentreFailuresReachTheCaller) {
  std::string wrong = "\xC3\xDC\xC2\xEB\xB4\xED\xCE\xF3";  // 密码错误 in code page 936
  // An error reply is a two-byte length, low byte first, and then the text in code page 936. Here
  // that is 8 bytes for four characters; converted to UTF-8 they take 12, which is the length the
  // case expects in the report.
  std::vector<uint8_t> errorBody = {uint8_t(wrong.size()), 0};
  errorBody.insert(errorBody.end(), wrong.begin(), wrong.end());
  // The text is cut to what really arrived, so a claim of 200 with two bytes behind it gives "ab"
  // and a length of 2 instead of a read past the end.
  std::vector<uint8_t> lyingBody = {200, 0, 'a', 'b'};  // says 200, brings 2
  std::string failure = "签名中心拒绝了客户端的连接申请，请稍候再试(10061)。";
  std::vector<uint8_t> failureData(failure.begin(), failure.end());
  failureData.push_back(0);
  struct Case {
    const char* name;
    // As the cases use it: 0 brings a signature, 1 a failure text made on this side, 2 an error
    // reply from the sign centre.
    int kind;
    std::vector<uint8_t> data;
    int code;
    std::string text;
    // What the report's length holds depends on the failure: 0 for a local text, the converted
    // text's size for an error reply, and the received size for a signature of a wrong length. The
    // upper bound is inclusive: 32769 bytes give the length error, 32768 get past that check and
    // fail later with another code.
    int length;
  } cases[] = {
      {"local failure text", 1, failureData, int(NETERR_SIGN_CENTER), failure, 0},
      {"error reply", 2, errorBody, int(NETERR_SIGN_CENTER), "密码错误", 12},
      {"error reply shorter than it says", 2, lyingBody, int(NETERR_SIGN_CENTER), "ab", 2},
      {"signature too short", 0, std::vector<uint8_t>(105, 0), int(NETERR_SIGN_LENGTH), "", 105},
      {"signature too long", 0, std::vector<uint8_t>(32769, 0), int(NETERR_SIGN_LENGTH), "", 32769},
      {"no server", 0, Signature({}, 1, 10), int(NETERR_NO_SERVER), "", 0},
      {"exactly 32768 bytes", 0, Signature({{7709, "127.0.0.1", "a"}}, 1, 32768 - 166 - 4), int(NETERR_SYSTEM), "", 0},
  };
  ASSERT_EQ(Configure(), 0);
  // All cases share service 5, so each one must end in CREATED for the next OpenService to start a
  // new sign-on.
  for (const Case& c : cases) {
    notify_.states.clear();
    ASSERT_EQ(conn_->OpenService(5, &notify_, nullptr, 0), 0) << c.name;
    factory_.clients[5]->callback(c.kind, c.data);
    EXPECT_EQ(notify_.last().state, SERVICESTATE_CREATED) << c.name;
    EXPECT_EQ(notify_.last().code, c.code) << c.name;
    EXPECT_EQ(notify_.last().data, c.text) << c.name;
    EXPECT_EQ(notify_.last().length, c.length) << c.name;
  }
}

TEST_F(LinkObjects, SignatureLeadsToTheServerAndItsState) {
  ASSERT_EQ(Configure(), 0);
  ASSERT_EQ(conn_->OpenService(5, &notify_, nullptr, 0), 0);
  // Set after opening and before the signature, so the reports that follow carry 99.
  conn_->SetServiceCookie(5, 99);
  std::vector<uint8_t> sig = Signature({{7709, "127.0.0.1", Gbk("电信行情")}}, 555);
  factory_.clients[5]->callback(0, sig);
  EXPECT_EQ(notify_.last().state, SERVICESTATE_CONNECTING);
  EXPECT_EQ(notify_.last().cookie, 99);
  EXPECT_EQ(notify_.last().length, int(sig.size()));
  EXPECT_EQ(Socket().host, "127.0.0.1");
  EXPECT_EQ(Socket().port, 7709);
  EXPECT_EQ(root_.GetPersonId(), 555u);
  EXPECT_NEAR(root_.GetServerTimeOffset(), 60.0 / 86400.0, 1e-9);  // 10:00:00 against 09:59:00

  int state = 0, cookie = 0, port = -1;
  // Marker values that show what GetServiceInfo leaves alone: while the service is still
  // connecting it fills in the state but not the name, host or port. They are written once it is
  // connected.
  char name[256] = "untouched", host[256] = "untouched";
  EXPECT_EQ(conn_->GetServiceInfo(5, &state, &cookie, name, host, &port), 0);
  EXPECT_EQ(state, SERVICESTATE_CONNECTING);
  EXPECT_STREQ(name, "untouched");
  EXPECT_EQ(port, -1);
  FindChannel(5)->OnSocketConnect(0);
  EXPECT_EQ(notify_.last().state, SERVICESTATE_CONNECTED);
  EXPECT_EQ(conn_->GetServiceInfo(5, &state, &cookie, name, host, &port), 0);
  EXPECT_STREQ(name, "电信行情");
  EXPECT_STREQ(host, "127.0.0.1");
  EXPECT_EQ(port, 7709);
  EXPECT_EQ(conn_->GetServiceInfo(6, &state, &cookie, name, host, &port), int(NETERR_NO_CONNECTION));
}

TEST_F(LinkObjects, PreferredServerAndIspFilter) {
  const char* hosts[] = {"127.0.0.2"};
  int ports[] = {4010};
  ASSERT_EQ(conn_->Configure("", 0, 1, hosts, ports, 77, "电信", nullptr, nullptr), 0);
  // The names travel in code page 936 while the filter was given as UTF-8, so a match depends on
  // the conversion. The filter looks for its text within the name: "电信" selects "电信B".
  std::vector<uint8_t> sig = Signature({{7701, "10.0.0.1", Gbk("网通A")}, {7702, "10.0.0.2", Gbk("电信B")},
                                        {7703, "10.0.0.3", Gbk("网通C")}});
  ASSERT_EQ(conn_->OpenService(5, &notify_, "10.0.0.3", 7703), 0);
  factory_.clients[5]->callback(0, sig);
  EXPECT_EQ(Socket(5).host, "10.0.0.3");  // preferred, whatever the filter says
  ASSERT_EQ(conn_->OpenService(6, &notify_, nullptr, 0), 0);
  factory_.clients[6]->callback(0, sig);
  EXPECT_EQ(Socket(6).host, "10.0.0.2");  // the only 电信 server
}

TEST_F(LinkObjects, ProxyRecordIsCopiedAndTheServerPortReplacesTheServers) {
  host_.record.type = PROXYTYPE_HTTP;
  std::strcpy(host_.record.host, "127.0.0.9");
  host_.record.port = 3128;
  // A nonzero server port wins over the one in the signature, so the socket is sent to 8443 and
  // not 7709. In the copy handed to the socket the field is back to 0, since it has been applied
  // by then.
  host_.record.serverPort = 8443;
  ASSERT_EQ(Configure(), 0);
  ASSERT_EQ(conn_->OpenService(5, &notify_, nullptr, 0), 0);
  factory_.clients[5]->callback(0, Signature({{7709, "127.0.0.1", "a"}}));
  EXPECT_EQ(host_.proxyCalls, 1);
  EXPECT_EQ(Socket().port, 8443);
  EXPECT_EQ(Socket().proxy.serverPort, 0);
  EXPECT_EQ(Socket().proxy.port, 3128);
  EXPECT_EQ(host_.record.serverPort, 8443);  // the host's own record is left alone
}

// Walks through the failures in the order a connect can meet them: no socket, an immediate connect
// error, an error after waiting, and a proxy's refusal. Each ends in CREATED, from where
// OpenService starts over. The flags are set before reopening, so the test also relies on the
// channel keeping the same socket object.
TEST_F(LinkObjects, ConnectFailures) {
  ASSERT_EQ(Configure(), 0);
  ASSERT_EQ(conn_->OpenService(5, &notify_, nullptr, 0), 0);
  Socket().createFails = true;
  factory_.clients[5]->callback(0, Signature({{7709, "127.0.0.1", "a"}}));
  EXPECT_EQ(notify_.last().code, int(NETERR_SOCKET_CREATE));
  Socket().createFails = false;
  Socket().connectFails = true;
  ASSERT_EQ(conn_->OpenService(5, &notify_, nullptr, 0), 0);
  factory_.clients[5]->callback(0, Signature({{7709, "127.0.0.1", "a"}}));
  EXPECT_EQ(notify_.last().code, int(NETERR_SERVER_CONNECT));
  Socket().connectFails = false;
  ASSERT_EQ(conn_->OpenService(5, &notify_, nullptr, 0), 0);
  factory_.clients[5]->callback(0, Signature({{7709, "127.0.0.1", "a"}}));
  // The connect was pending, so the error arrives as an event: it gives NETERR_SERVER_ERROR with
  // the socket error in the length, where an immediate failure gave NETERR_SERVER_CONNECT.
  FindChannel(5)->OnSocketConnect(10061);
  EXPECT_EQ(notify_.last().code, int(NETERR_SERVER_ERROR));
  EXPECT_EQ(notify_.last().length, 10061);
  ASSERT_EQ(conn_->OpenService(5, &notify_, nullptr, 0), 0);
  factory_.clients[5]->callback(0, Signature({{7709, "127.0.0.1", "a"}}));
  FindChannel(5)->OnProxyFailure("连接失败！", 10061);
  EXPECT_EQ(notify_.last().code, int(NETERR_PROXY));
  EXPECT_EQ(notify_.last().data, "连接失败！");
}

TEST_F(LinkObjects, SendingQueuesOnlyWhenConnected) {
  ASSERT_EQ(Configure(), 0);
  EXPECT_EQ(conn_->Send(99, "x", 1), int(NETERR_NO_CONNECTION));
  ASSERT_EQ(conn_->OpenService(5, &notify_, nullptr, 0), 0);
  EXPECT_EQ(conn_->Send(5, "x", 1), int(NETERR_NOT_READY));
  factory_.clients[5]->callback(0, Signature({{7709, "127.0.0.1", "a"}}));
  FindChannel(5)->OnSocketConnect(0);
  EXPECT_TRUE(Socket().written.empty());  // nothing was queued before

  std::string big(20000, 'q');
  // A running pattern exposes a wrong resume point. The first write stops after 10000 bytes, and
  // 10000 = 26 * 384 + 16, so the rest must go on with 'q'; starting over from the front would
  // show an 'a'.
  for (size_t i = 0; i < big.size(); ++i) big[i] = char('a' + i % 26);
  Socket().writeLimit = 10000;
  // The 0 means the data was accepted, not that it was written: 10000 bytes have gone out and the
  // other 10000 wait in the channel until OnSocketSend(0).
  EXPECT_EQ(conn_->Send(5, big.data(), int(big.size())), 0);
  EXPECT_EQ(Socket().written, big.substr(0, 10000));
  EXPECT_EQ(conn_->Send(5, "tail", 4), 0);  // queued behind the rest
  EXPECT_EQ(Socket().written.size(), 10000u);
  Socket().writeLimit = 1 << 30;
  FindChannel(5)->OnSocketSend(0);
  EXPECT_EQ(Socket().written, big + "tail");
  FindChannel(5)->OnSocketSend(10054);
  EXPECT_EQ(notify_.last().code, int(NETERR_SEND));
}

TEST_F(LinkObjects, ReceivedStreamIsCutIntoPackets) {
  Connect();
  // Two packet forms are mixed: a and c carry a four-byte length from byte 2, while b starts with
  // 1 and has its total length, 5, in byte 1.
  std::string a = Large('E', 30000), b = std::string{1, 5, 1, 2, 3}, c = Large('C', 12);
  Socket().incoming = a.substr(0, 16384);
  FindChannel(5)->OnSocketReceive(0);
  EXPECT_TRUE(notify_.packets.empty());
  // The first read held 16384 of the 30000 bytes. This one brings the other 13616, then 5 and 12
  // more, so a single event has to finish one packet and deliver two whole ones.
  Socket().incoming = a.substr(16384) + b + c;
  FindChannel(5)->OnSocketReceive(0);
  ASSERT_EQ(notify_.packets.size(), 3u);
  EXPECT_EQ(notify_.packets[0], a);
  EXPECT_EQ(notify_.packets[1], b);
  EXPECT_EQ(notify_.packets[2], c);
  // A read event with nothing to read changes nothing.
  FindChannel(5)->OnSocketReceive(0);
  EXPECT_EQ(conn_->GetServiceState(5), SERVICESTATE_CONNECTED);
}

TEST_F(LinkObjects, ImpossiblePacketLengthClosesTheChannel) {
  Connect();
  Socket().incoming = Large('E', 10);
  // Overwrites the length of 10 with 0, which is less than the header itself and would not move
  // the cutter forward in the stream. Such a stream cannot be brought back in step, so the channel
  // closes.
  quill::StoreU32LE(reinterpret_cast<uint8_t*>(&Socket().incoming[2]), 0);
  FindChannel(5)->OnSocketReceive(0);
  EXPECT_EQ(notify_.last().state, SERVICESTATE_CREATED);
  EXPECT_EQ(notify_.last().code, int(NETERR_RECEIVE));
}

TEST_F(LinkObjects, ReceiverClosingTheServiceStopsTheCutting) {
  Connect();
  notify_.onPacket = [this](const std::string&) {
    conn_->CloseService(5);
    // The same answer as the default, so what stops the cutting is the closed service and not the
    // return value. The second three-byte packet of the read is dropped.
    return 1;
  };
  Socket().incoming = std::string{1, 3, 0} + std::string{1, 3, 0};
  FindChannel(5)->OnSocketReceive(0);
  EXPECT_EQ(notify_.packets.size(), 1u);
  EXPECT_EQ(notify_.last().code, 0);
}

TEST_F(LinkObjects, LossAndCloseReports) {
  Connect();
  FindChannel(5)->OnSocketClose(10054);
  EXPECT_EQ(notify_.last().code, int(NETERR_SERVER_LOST));
  EXPECT_EQ(notify_.last().length, 10054);
  // The service has already fallen back to CREATED through the loss, so closing it succeeds
  // without adding a report. A service that was not opened gives an error instead.
  size_t n = notify_.states.size();
  EXPECT_EQ(conn_->CloseService(5), 0);  // already CREATED: nothing
  EXPECT_EQ(notify_.states.size(), n);
  EXPECT_EQ(conn_->CloseService(8), int(NETERR_NO_CONNECTION));
  Connect();
  Socket().incoming.clear();
  FindChannel(5)->OnSocketReceive(10053);
  EXPECT_EQ(notify_.last().code, int(NETERR_RECEIVE));
  Connect();
  EXPECT_EQ(conn_->CloseService(5), 0);
  EXPECT_EQ(notify_.last().state, SERVICESTATE_CREATED);
  EXPECT_EQ(notify_.last().code, 0);
}

TEST_F(LinkObjects, PasswordChange) {
  ASSERT_EQ(Configure("old"), 0);
  // "bad" has the same length as "old", so the refusal must come from comparing the contents. The
  // request further down signs with the old password as its key and carries the new one beside it.
  EXPECT_EQ(conn_->ChangePassword("bad", 3, "new", 3, &notify_), int(NETERR_OLD_PASSWORD));
  EXPECT_EQ(conn_->ChangePassword("old", 3, "new", 3, nullptr), int(NETERR_BAD_PARAMETER));
  ASSERT_EQ(conn_->ChangePassword("old", 3, "new", 3, &notify_), 0);
  const SignRequest& r = factory_.clients[SERVICEID_PASSWORD]->request;
  EXPECT_TRUE(r.passwordChange);
  EXPECT_EQ(r.serviceId, SERVICEID_PASSWORD);
  EXPECT_EQ(std::string(r.cipherKey.begin(), r.cipherKey.end()), "old");
  EXPECT_EQ(std::string(r.newPassword.begin(), r.newPassword.end()), "new");
  EXPECT_EQ(conn_->ChangePassword("old", 3, "new", 3, &notify_), int(NETERR_PASSWORD_BUSY));
  // Wrong old password is refused before the channel is looked at.
  EXPECT_EQ(conn_->ChangePassword("xyz", 3, "new", 3, &notify_), int(NETERR_OLD_PASSWORD));

  // A block without servers is enough here: a password change ends with the block delivered as a
  // packet and does not go on to connect. The same block for service 5 would end in
  // NETERR_NO_SERVER.
  std::vector<uint8_t> block = Signature({}, 1, 10);
  factory_.clients[SERVICEID_PASSWORD]->callback(0, block);
  ASSERT_EQ(notify_.packets.size(), 1u);
  EXPECT_EQ(notify_.packets[0], std::string(block.begin(), block.end()));
  EXPECT_EQ(notify_.last().state, SERVICESTATE_CREATED);
  EXPECT_EQ(notify_.last().code, 0);
  // The new password is the connection's now.
  EXPECT_EQ(conn_->ChangePassword("old", 3, "n2", 2, &notify_), int(NETERR_OLD_PASSWORD));
  EXPECT_EQ(conn_->ChangePassword("new", 3, "n2", 2, &notify_), 0);
}

TEST_F(LinkObjects, PasswordChangeWithoutAKeptPasswordAcceptsAnyOld) {
  ASSERT_EQ(Configure(""), 0);
  EXPECT_EQ(conn_->ChangePassword("whatever", 8, "new", 3, &notify_), 0);
  // Commits the new password that the pending change left behind. The fresh connection below has
  // had no change started, so there is nothing to commit.
  EXPECT_EQ(conn_->CommitPassword(), 0);
  CLinkConnection fresh(0, "2", root_);
  EXPECT_EQ(fresh.CommitPassword(), int(NETERR_EMPTY_NEW_PASSWORD));
}

TEST_F(LinkObjects, SettingsAreReadBeforeEverySignOn) {
  int reads = 0;
  root_.SetSettingsLoader([&] { ++reads; });
  ASSERT_EQ(Configure(), 0);
  ASSERT_EQ(conn_->OpenService(5, &notify_, nullptr, 0), 0);
  EXPECT_EQ(reads, 1);
  ASSERT_EQ(conn_->OpenService(5, &notify_, nullptr, 0), 0);  // under way: no new sign-on
  EXPECT_EQ(reads, 1);
  // Ends the pending sign-on with a local failure, so the service is back in CREATED and the next
  // OpenService is a real sign-on that reads the settings a second time.
  factory_.clients[5]->callback(1, {'x', 0});
  ASSERT_EQ(conn_->OpenService(5, &notify_, nullptr, 0), 0);
  EXPECT_EQ(reads, 2);
}

TEST_F(LinkObjects, ServiceStartedAgainFromItsFailureReportKeepsItsNewSignOn) {
  ASSERT_EQ(Configure(), 0);
  ASSERT_EQ(conn_->OpenService(5, &notify_, nullptr, 0), 0);
  FakeSignClient& client = *factory_.clients[5];
  // Limits the restart to the first failure; without it, a later CREATED report would open the
  // service yet again.
  bool again = true;
  notify_.onState = [&](int state) {
    if (state == SERVICESTATE_CREATED && again) {
      again = false;
      EXPECT_EQ(conn_->OpenService(5, &notify_, nullptr, 0), 0);
    }
  };
  // Closing has to come before the report. If the channel closed its client after reporting, it
  // would end the sign-on just started from inside the report, and the count would rise by 2
  // instead of 1.
  int closesBefore = client.closes;
  // Calling the stored callback directly would let the nested Apply assign over a std::function
  // while it is running, so a copy is run instead.
  SignResultCallback deliver = client.callback;  // as the client does: Apply replaces it
  deliver(1, {'x', 0});
  EXPECT_EQ(conn_->GetServiceState(5), SERVICESTATE_SIGNING);
  // Fail closed the old exchange; nothing closed the new one after it.
  EXPECT_EQ(client.closes, closesBefore + 1);
}

// The two libraries as the terminal loads them, against the loopback
// sign-centre and quote server: log-in to two quote services, the static
// data, history, minutes and trades by request id, pushes to registered
// windows, a batch, the flush and heartbeat timers, a new trading day and
// the server's close.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>

#include <sys/stat.h>

#include "byte_io.h"
#include "clock.h"
#include "host_doubles.h"
#include "net_errors.h"
#include "packet_ids.h"
#include "peer_process.h"

namespace qn_test {
namespace {

using quill::tools::CPeerProcess;

// QUILL_BIN_DIR has to be a string literal from the build, since it is joined to the name beside
// it at compile time.
const std::string kQuoteServer = QUILL_BIN_DIR "/quoteserver";
const std::string kSignCentre = QUILL_BIN_DIR "/signcentre";
// A ranking table of the server's MktData.
constexpr uint32_t kRankingField = 120;

// The receiver of a test host: it learns the securities from the static
// data as the terminal's receiver does (type-6 items, byte planes).
class StaticReceiver : public ReceiverDouble {
 public:
  // Walks the packet by fixed offsets: the total length at 2, the item count at 10, the first item
  // at 14. Each item has 35 bytes of header, with its type at 4, payload length at 23 and record
  // count at 27, then the payload.
  void OnStaticData(const BYTE* packet) override {
    ReceiverDouble::OnStaticData(packet);
    const size_t total = quill::LoadU32LE(packet + 2);
    const uint32_t count = quill::LoadU32LE(packet + 10);
    size_t at = 14;
    // The walk ends at the item count or at the stated total, whichever comes first, so a header
    // is read only when all 35 bytes lie within the total.
    for (uint32_t i = 0; i < count && at + 35 <= total; ++i) {
      const uint8_t type = packet[at + 4];
      const uint32_t length = quill::LoadU32LE(packet + at + 23);
      const uint32_t n = quill::LoadU32LE(packet + at + 27);
      if (at + 35 + length > total) break;
      const uint8_t* payload = packet + at + 35;
      // n is tested before the division. A record needs at least 48 bytes because the last field
      // read, the name, starts at 21 and takes up to 27.
      if (type == 6 && n > 0 && length / n >= 48) {
        const uint32_t r = length / n;
        std::vector<uint8_t> rec(r);
        for (uint32_t k = 0; k < n; ++k) {
          // The payload holds byte 0 of every record, then byte 1 of every record, and so on. With
          // n = 3, byte 2 of record 1 is at 2 * 3 + 1 = 7. The size_t cast keeps the product from
          // wrapping at 32 bits.
          for (uint32_t b = 0; b < r; ++b) rec[b] = payload[size_t(b) * n + k];
          const uint32_t stkId = quill::LoadU32LE(rec.data());
          // The market is taken as four whole bytes, while the code and the name end at their
          // first NUL or at the full width of their fields.
          std::string market(reinterpret_cast<const char*>(rec.data() + 4), 4);
          std::string code(reinterpret_cast<const char*>(rec.data() + 8), strnlen(reinterpret_cast<const char*>(rec.data() + 8), 13));
          std::string name(reinterpret_cast<const char*>(rec.data() + 21), strnlen(reinterpret_cast<const char*>(rec.data() + 21), 27));
          AddStock(stkId, market + code, name);
          // Nothing here drops repeats, so a security sent by both services is listed twice.
          codes.push_back({stkId, market + code});
        }
      }
      // Runs for every item type, so items that are not type 6 are stepped over by their length.
      at += 35 + length;
    }
  }
  std::vector<std::pair<uint32_t, std::string>> codes;
};

// What the layer reports to the service, recorded on the way through.
class RecordingNotify : public ILinkNotify {
 public:
  struct State {
    int serviceId, state, code, length;
  };
  void* QueryObject(int objectId) override { return inner->QueryObject(objectId); }
  // The state is kept before it is passed on, so it is already in the list when the receiving side
  // reacts to it. Of the data only the length is kept, not the bytes.
  void OnServiceState(int serviceId, int cookie, int state, int code, const void* data, int length) override {
    states.push_back({serviceId, state, code, length});
    inner->OnServiceState(serviceId, cookie, state, code, data, length);
  }
  int OnReceive(int serviceId, int cookie, int code, const BYTE* packet, int length) override {
    return inner->OnReceive(serviceId, cookie, code, packet, length);
  }
  // Not owned. CountingConnection::OpenService sets it, and it must be set before the layer calls
  // any method here.
  ILinkNotify* inner = nullptr;
  std::vector<State> states;
};

// The connection layer as the host hands it on, with the packets sent on
// each service counted by id and the states reported kept on the way
// through.
class CountingConnection : public ILinkConnection {
 public:
  void* QueryObject(int objectId) override { return inner->QueryObject(objectId); }
  int Configure(const void* password, int passwordLength, int hostCount, const char** hostNames, const int* ports,
                HWND notifyWindow, const char* ispWord, const char* filter2, const char* filter3) override {
    return inner->Configure(password, passwordLength, hostCount, hostNames, ports, notifyWindow, ispWord, filter2,
                            filter3);
  }
  // Puts the recorder between the layer and the caller's notify. The notify is stored before the
  // call, so a state reported during the call already has a target. There is one recorder for all
  // services, so the notify of the latest call gets the reports of every service.
  int OpenService(int serviceId, ILinkNotify* notify, const char* host, int port) override {
    reported.inner = notify;
    return inner->OpenService(serviceId, &reported, host, port);
  }
  // The notify goes straight through here, so what is reported to it is not recorded.
  int ChangePassword(const void* o, int ol, const void* n, int nl, ILinkNotify* notify) override {
    return inner->ChangePassword(o, ol, n, nl, notify);
  }
  int CommitPassword() override { return inner->CommitPassword(); }
  int SetServiceCookie(int serviceId, int cookie) override { return inner->SetServiceCookie(serviceId, cookie); }
  int GetServiceState(int serviceId) override { return inner->GetServiceState(serviceId); }
  int GetServiceInfo(int serviceId, int* state, int* cookie, char* name, char* host, int* port) override {
    return inner->GetServiceInfo(serviceId, state, cookie, name, host, port);
  }
  int CloseService(int serviceId) override { return inner->CloseService(serviceId); }
  // Only sends that the inner connection accepts with 0 are counted, under the first byte of the
  // data, which is the packet id. The length is tested before that byte is read.
  int Send(int serviceId, const void* data, int length) override {
    const int r = inner->Send(serviceId, data, length);
    if (r == 0 && length > 0) ++sent[{serviceId, *static_cast<const uint8_t*>(data)}];
    return r;
  }
  // Looks up with find because operator[] would add an entry and cannot be used in a const method.
  // An id never sent gives 0.
  int Sent(int serviceId, uint8_t id) const {
    auto it = sent.find({serviceId, id});
    return it == sent.end() ? 0 : it->second;
  }
  ILinkConnection* inner = nullptr;
  std::map<std::pair<int, uint8_t>, int> sent;
  RecordingNotify reported;
};

class CountingLinklayer : public ILinklayer {
 public:
  void* QueryObject(int objectId) override { return inner->QueryObject(objectId); }
  // The same wrapper is handed out for every login type and account, with its inner connection
  // replaced on each call. A null from the inner layer stays null, so the caller still sees the
  // failure.
  ILinkConnection* GetConnection(int loginType, const char* account) override {
    connection.inner = inner->GetConnection(loginType, account);
    return connection.inner ? &connection : nullptr;
  }
  void InitConnectionMap(int buckets) override { inner->InitConnectionMap(buckets); }
  int Compress(uint8_t a, const void* s, int n, void* d, int* dn) override { return inner->Compress(a, s, n, d, dn); }
  int Decompress(uint8_t a, const void* s, int n, void* d, int raw) override {
    return inner->Decompress(a, s, n, d, raw);
  }
  uint32_t GetPersonId() override { return inner->GetPersonId(); }
  double GetServerTimeOffset() override { return inner->GetServerTimeOffset(); }
  void SetHost(IHostServices* host) override { inner->SetHost(host); }
  ILinklayer* inner = nullptr;
  CountingConnection connection;
};

// One for the process, made before the libraries are loaded: they keep the
// connection and the notify it hands on past each test, up to the exit.
CountingLinklayer g_counting;

// The cast is unchecked: T must be the interface that the id stands for.
template <class T>
T* Object(QuillGetDllObjectFn get, int id) {
  return static_cast<T*>(get(id, 31));
}

class EndToEnd : public ::testing::Test {
 protected:
  // The quote server starts first because the sign-centre is told its port. A failed ASSERT leaves
  // SetUp early and skips the test body, but TearDown still runs, which is why the pointers start
  // as null.
  void SetUp() override {
    // The pid keeps parallel runs apart. Tests in the same process share the directory, and the
    // result of mkdir is ignored because the later ones find it already made.
    dir_ = ::testing::TempDir() + "quotenet_e2e_" + std::to_string(getpid());
    mkdir(dir_.c_str(), 0700);
    frame_.CreateMessageWindow("frame");
    signAddress_ = quill::tools::UniqueLoopbackAddress();
    uint16_t port = 0;
    // Port 0 leaves the choice to the system, and the port in use comes back through the last
    // argument. The date and clock given here are what the tests expect later, 20240105 as the
    // last bar and 11:30 as the end of the minutes.
    ASSERT_TRUE(server_.StartServer({kQuoteServer, "--port", "0", "--stocks", "300", "--date", "20240105",
                                     "--clock", "113000", "--speed", "0", "--push-rate", "40"},
                                    dir_ + "/quoteserver.log", &port));
    // The server entry is address, port and display name. The name is the one that GetServiceInfo
    // is expected to return after the log-in.
    ASSERT_TRUE(sign_.StartServer({kSignCentre, "--address", signAddress_, "--user", "10001:secret", "--server",
                                   "127.0.0.1:" + std::to_string(port) + ":电信行情"},
                                  dir_ + "/signcentre.log"));

    // As the host loads them: by name from Dlls/, through their one export.
    linkModule_ = dlopen(QUILL_BIN_DIR "/Dlls/liblinklayer.so", RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW makes an unresolved symbol fail here and not at some later call. RTLD_LOCAL keeps
    // each library's symbols out of the other's lookups, as both export the same name.
    quoteModule_ = dlopen(QUILL_BIN_DIR "/Dlls/libquotenet.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(linkModule_, nullptr) << dlerror();
    ASSERT_NE(quoteModule_, nullptr) << dlerror();
    auto linkGet = reinterpret_cast<QuillGetDllObjectFn>(dlsym(linkModule_, "QuillGetDllObject"));
    auto quoteGet = reinterpret_cast<QuillGetDllObjectFn>(dlsym(quoteModule_, "QuillGetDllObject"));
    ASSERT_TRUE(linkGet && quoteGet);
    layer_ = Object<ILinklayer>(linkGet, OBJID_LINKLAYER);
    quotenet_ = Object<IQuotenet>(quoteGet, OBJID_QUOTENET);
    request_ = Object<INetAsyncRequest>(quoteGet, OBJID_NETASYNCREQUEST);
    ASSERT_TRUE(layer_ && quotenet_ && request_);
    layer_->SetHost(&host_);
    quotenet_->Init(&host_);
    // The inner layer has to be in place before SetLinklayer, since every call on the wrapper goes
    // through it.
    g_counting.inner = layer_;
    // The wrapper outlives the tests, so counts and states of an earlier test would otherwise be
    // added to this one's.
    g_counting.connection.sent.clear();
    g_counting.connection.reported.states.clear();
    request_->SetLinklayer(&g_counting);
    request_->AddNotifySink(&sink_);
    // Registering for kind 0 alone is enough for this window to get the reports, ranking tables
    // and reset notices checked below.
    const int zero[] = {0};
    request_->RegisterReceiver(window_.GetSafeHwnd(), zero, 1);
  }
  // The libraries stay loaded after the test, while the sink and the window are members that end
  // with it. Both are therefore taken off after the log-out, or the libraries would keep
  // references to objects that are gone.
  void TearDown() override {
    if (request_) {
      request_->Logout();
      request_->RemoveAllNotifySinks();
      request_->UnregisterReceiver(window_.GetSafeHwnd(), std::vector<int>{0}.data(), 1);
    }
    sign_.Stop();
    server_.Stop();
  }

  // Tests the condition first, so one that already holds returns without pumping. The deadline is
  // in real time, also while a virtual clock is in force, because the servers are separate
  // processes that need real time to answer.
  bool PumpUntil(const std::function<bool()>& done, int ms = 15000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      wp::PumpMessages();
      usleep(2000);
    }
    return true;
  }
  // What the sinks were told, for failure messages.
  std::string Told() const {
    std::string out;
    for (const Notice& n : sink_.notices)
      out += "\n" + std::to_string(n.kind) + " " + std::to_string(n.serviceId) + " " + n.text + " (" +
             std::to_string(n.code) + ")";
    return out;
  }
  // The password length is 6 for "secret", without the NUL. SetUp gives the sign-centre an address
  // but no port, so 4010 has to match the port it listens on by itself.
  int LoginBoth() {
    const int services[] = {5, 6};
    const char* hosts[] = {signAddress_.c_str()};
    return request_->Login(2, services, 0, "10001", "secret", 6, frame_.GetSafeHwnd(), 4010, 1, hosts, "", "", "");
  }
  // The packet of a request id the window got, when it came.
  const PacketWindow::Got* Reply(int requestId) const {
    // The result points into window_.got, so it should be fetched again after pumping, which may
    // add entries.
    for (const PacketWindow::Got& g : window_.got)
      if (!g.batch && g.hasPacket && g.packet.header.m_nRequestId == uint32_t(requestId)) return &g;
    return nullptr;
  }
  // Counts from the start of the test. To see something new, a caller remembers the count and
  // waits for it to grow.
  size_t KindsGot(unsigned kind) const {
    size_t n = 0;
    for (const PacketWindow::Got& g : window_.got) n += !g.batch && g.wParam == kind;
    return n;
  }
  // The first security on the SHHQ market whose code starts with 60; rfind with position 0 is a
  // prefix test. When there is none the id is 0, which the caller has to check.
  std::pair<uint32_t, std::string> AShare() const {
    for (const auto& c : receiver_.codes)
      if (c.second.rfind("SHHQ60", 0) == 0) return c;
    return {};
  }

  std::string signAddress_;
  std::string dir_;
  CPeerProcess server_, sign_;
  void* linkModule_ = nullptr;
  void* quoteModule_ = nullptr;
  ILinklayer* layer_ = nullptr;
  CountingLinklayer& counting_ = g_counting;
  IQuotenet* quotenet_ = nullptr;
  INetAsyncRequest* request_ = nullptr;
  // Declared before host_, which takes its address on construction and must not outlive it.
  StaticReceiver receiver_;
  HostDouble host_{&receiver_};
  SinkDouble sink_;
  PacketWindow window_;
  CMessageWindow frame_;  // the main frame that the sign-centre's notices go to
};

// The stages share one session and their order matters: the static data gives the stock that the
// requests and subscriptions use, the subscription is what the flush timer repeats, and the close
// comes last because it ends both services.
TEST_F(EndToEnd, TwoServicesLogInAndServeHistoryPushesBatchesTimersAndTheClose) {
  ASSERT_EQ(LoginBoth(), 1) << dir_ << Told();
  EXPECT_EQ(request_->IsServiceConnected(5), 1);
  EXPECT_EQ(request_->IsServiceConnected(6), 1);
  // Each service's states in order, and the log-in's texts of them.
  for (int service : {5, 6}) {
    // Notices of the two services may be mixed in the sink, so each service's states are picked
    // out first. The exact comparison fails on a repeated state as well as on a missing one.
    std::vector<int> states;
    bool signingTold = false, connectedTold = false;
    for (const Notice& n : sink_.notices) {
      if (n.serviceId != service) continue;
      if (n.kind == NETNOTIFY_STATE) {
        states.push_back(n.state);
        if (n.state == SERVICESTATE_CONNECTED) {
          EXPECT_EQ(n.text, "连接服务器成功.");
          EXPECT_GT(n.code, 0) << "the signature's length";
        }
      }
      if (n.kind == NETNOTIFY_MESSAGE) {
        signingTold = signingTold || n.text == "正在连接签名中心...";
        connectedTold = connectedTold || n.text == "连接服务器成功.";
      }
    }
    EXPECT_EQ(states, (std::vector<int>{SERVICESTATE_SIGNING, SERVICESTATE_CONNECTING, SERVICESTATE_CONNECTED}))
        << service << Told();
    EXPECT_TRUE(signingTold) << service;
    EXPECT_TRUE(connectedTold) << service;
    EXPECT_EQ(counting_.connection.Sent(service, PKT_LOGIN), 1) << service;
  }
  ServiceInfo info;
  ASSERT_EQ(request_->GetServiceInfo(6, &info), 1);
  EXPECT_STREQ(info.serverName, "电信行情");

  // The static data, with the pump running.
  ASSERT_EQ(request_->WaitStaticData(30000), 1);
  ASSERT_EQ(receiver_.staticPackets.size(), 2u) << "one per service";
  // The server was started with 300 stocks, so a count above 300 shows that other securities came
  // too.
  EXPECT_GT(receiver_.GetStockObjectCount(), 300);
  EXPECT_EQ(receiver_.tradeDate, 20240105u);
  bool toldNodes = false;
  for (const Notice& n : sink_.notices) toldNodes = toldNodes || n.text.rfind("收到 动态数据信息包，共 ", 0) == 0;
  EXPECT_TRUE(toldNodes);
  const auto [stkId, code] = AShare();
  ASSERT_NE(stkId, 0u);

  // History, minutes and trades, each matched by its request id.
  const int days = request_->RequestHistory(DATAKIND_KDATA, code.c_str(), 0, 120, 0, 120);
  const int minutes = request_->RequestHistory(DATAKIND_MINUTE, code.c_str(), 0, 0, 0, 241);
  const int trades = request_->RequestById(DATAKIND_TRADE, 0, stkId, 20240105, 93000, 113000, 0);
  // Rising positive ids are also distinct, so no reply can be taken for another request's.
  ASSERT_GT(days, 0);
  ASSERT_GT(minutes, days);
  ASSERT_GT(trades, minutes);
  // The replies may come in any order, so all three are awaited together. The ASSERT also guards
  // the uses of Reply below, which do not test for null.
  ASSERT_TRUE(PumpUntil([&] { return Reply(days) && Reply(minutes) && Reply(trades); })) << dir_;
  const ReceivedPacket& k = Reply(days)->packet;
  EXPECT_EQ(k.header.m_nKind, DATAKIND_KDATA);
  ASSERT_EQ(k.header.m_nCount, 120u);
  EXPECT_EQ(k.header.m_nFlag, 0u);
  // The records are raw bytes viewed as kdata_t. Reading bars[119] relies on the count of 120
  // asserted above.
  const auto* bars = reinterpret_cast<const kdata_t*>(k.records.data());
  EXPECT_EQ(std::string(bars[0].m_szCode), code.substr(0, 10));
  EXPECT_EQ(bars[119].m_date, 20240105u) << "the last bar is the open date";
  EXPECT_GT(bars[119].m_fClose, 0.0f);
  EXPECT_LT(bars[0].m_date, bars[119].m_date);
  const ReceivedPacket& m = Reply(minutes)->packet;
  EXPECT_EQ(m.header.m_nKind, DATAKIND_MINUTE);
  // The session so far is 120 minutes long, and one either way is allowed for how its ends are
  // counted.
  EXPECT_GE(m.header.m_nCount, 119u) << "09:30 to 11:30 with the clock at 11:30";
  EXPECT_LE(m.header.m_nCount, 121u);
  EXPECT_EQ(m.header.m_nFlag, 1u) << "fewer than the 241 expected";
  EXPECT_EQ(Reply(trades)->packet.header.m_nKind, DATAKIND_TRADE);
  EXPECT_GT(Reply(trades)->packet.header.m_nCount, 0u);

  // Pushes of a subscribed stock reach the window and the receiver.
  SubscriptionItem subs[2] = {{quill::LoadU32LE(reinterpret_cast<const uint8_t*>("SHHQ")), stkId, DATAKIND_REPORT, 0,
                               0, 1, {}},
                              {0, 0, kRankingField, 0, 1, 1, {}}};
  // LoadU32LE packs the four market characters with the first in the lowest byte, so "SHHQ"
  // becomes 0x51484853.
  ASSERT_EQ(quotenet_->HasRequestKind(quill::LoadU32LE(reinterpret_cast<const uint8_t*>("SHHQ")), kRankingField), 1);
  request_->SetSubscription(subs, 2, 0);
  // Three reports are awaited, so a single answer to the subscription is not enough to pass.
  ASSERT_TRUE(PumpUntil([&] { return KindsGot(DATAKIND_REPORT) >= 3 && KindsGot(DATAKIND_SERVERSORT) >= 1; }))
      << dir_;
  for (const PacketWindow::Got& g : window_.got)
    if (g.wParam == DATAKIND_REPORT) {
      const auto* r = reinterpret_cast<const report_t*>(g.packet.records.data());
      EXPECT_EQ(std::string(r->m_szCode), code.substr(0, 10));
      EXPECT_GT(r->m_fNew, 0.0f);
    }

  // A batch's parts go to their window only, the last one marked.
  PacketWindow target;
  BatchItem items[2] = {{stkId, 20231201, 20240105}, {receiver_.codes.back().first, 20231201, 20240105}};
  const int batch = request_->RequestBatch(target.GetSafeHwnd(), items, 2,
                                           quill::LoadU32LE(reinterpret_cast<const uint8_t*>("SHHQ")), DATAKIND_KDATA, 0);
  ASSERT_GT(batch, 0);
  // An lParam of 1 marks the last part, so the wait ends only when the newest message is that one.
  ASSERT_TRUE(PumpUntil([&] { return !target.got.empty() && target.got.back().lParam == 1; })) << dir_;
  int lasts = 0;
  for (const PacketWindow::Got& g : target.got) {
    EXPECT_TRUE(g.batch);
    lasts += g.lParam == 1;
    // A part may come without a packet, so the request id is checked only where there is one.
    if (g.hasPacket) {
      EXPECT_EQ(g.packet.header.m_nRequestId, uint32_t(batch));
    }
  }
  EXPECT_EQ(lasts, 1);

  // The timers on the virtual clock: the flush asks for the tables again,
  // and the heartbeats keep both services connected.
  {
    // The virtual clock holds for this block only; the stages after it run on real time again.
    wp::ScopedVirtualClock clock;
    // Taken before the clock moves, so only tables that arrive after the advance can satisfy the
    // wait.
    const size_t sorts = KindsGot(DATAKIND_SERVERSORT);
    clock->Advance(6000);
    EXPECT_TRUE(PumpUntil([&] { return KindsGot(DATAKIND_SERVERSORT) > sorts; })) << "the 6000 ms flush";
    // Counted after the flush, because the 6000 ms advance may itself have sent heartbeats.
    const int beats5 = counting_.connection.Sent(5, PKT_HEARTBEAT), beats6 = counting_.connection.Sent(6, PKT_HEARTBEAT);
    // One second at a time with a pump after each, so a tick is handled before the next falls due.
    for (int second = 0; second < 9; ++second) {
      clock->Advance(1000);
      wp::PumpMessages();
    }
    // The condition is never true, so this simply pumps for 300 ms of real time and its result is
    // not used. It gives the server time to drop a connection whose heartbeats it did not accept.
    PumpUntil([] { return false; }, 300);
    EXPECT_GT(counting_.connection.Sent(5, PKT_HEARTBEAT), beats5) << "the 1000 ms heartbeat timer";
    EXPECT_GT(counting_.connection.Sent(6, PKT_HEARTBEAT), beats6);
    EXPECT_EQ(request_->IsServiceConnected(5), 1) << "the heartbeat is a request the server takes";
    EXPECT_EQ(request_->IsServiceConnected(6), 1);
  }

  // A new trading day reaches every window as the reset notice.
  const size_t resets = KindsGot(DATAKIND_RESET);
  kill(server_.pid(), SIGUSR1);
  EXPECT_TRUE(PumpUntil([&] { return KindsGot(DATAKIND_RESET) > resets; })) << dir_;
  EXPECT_GT(receiver_.tradeDate, 20240105u);

  // The server's close: the error packet's text, and each service down.
  kill(server_.pid(), SIGUSR2);
  // Counts over the whole test, so the wait for 2 also requires that no service was disconnected
  // earlier.
  auto disconnects = [&] {
    int n = 0;
    for (const Notice& x : sink_.notices) n += x.kind == NETNOTIFY_DISCONNECT;
    return n;
  };
  ASSERT_TRUE(PumpUntil([&] { return disconnects() == 2; })) << dir_;
  for (const Notice& x : sink_.notices)
    if (x.kind == NETNOTIFY_DISCONNECT) {
      EXPECT_EQ(x.text, "收到错误包，断开连接。\n错误描述：服务器维护，连接关闭");
      EXPECT_EQ(x.state, 5);
    }
  // Waited for and not tested at once, as the notice may arrive before the service stops counting
  // as connected.
  EXPECT_TRUE(PumpUntil([&] { return !request_->IsServiceConnected(5) && !request_->IsServiceConnected(6); }));
  for (int service : {5, 6}) {
    bool down = false;
    // The log-in's states were checked to be exactly three, none of them SERVICESTATE_CREATED, so
    // finding it now can only come from later in the session.
    for (const Notice& x : sink_.notices)
      down = down || (x.kind == NETNOTIFY_STATE && x.serviceId == service && x.state == SERVICESTATE_CREATED);
    EXPECT_TRUE(down) << service << ": the close reaches the sinks as the service's state";
  }
}

TEST_F(EndToEnd, ServerThatGoesAwayIsReportedAsAFailedService) {
  const int services[] = {5};
  const char* hosts[] = {signAddress_.c_str()};
  ASSERT_EQ(request_->Login(1, services, 0, "10001", "secret", 6, frame_.GetSafeHwnd(), 4010, 1, hosts, "", "", ""), 1);
  // Drops the log-in's notices, so a match below belongs to the loss.
  sink_.notices.clear();
  // Here the process is stopped without SIGUSR2, the signal that asks for the announced close in
  // the test above.
  server_.Stop();
  // Points into sink_.notices. PumpUntil returns as soon as it is set, without pumping again, so
  // the list does not change under it.
  const Notice* lost = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    for (const Notice& n : sink_.notices)
      if (n.kind == NETNOTIFY_STATE && n.serviceId == 5 && n.state == SERVICESTATE_CREATED) lost = &n;
    return lost != nullptr;
  }));
  // The code goes with the state as the layer reported it: the reason of
  // the loss, and the socket error that the sinks are given.
  const RecordingNotify::State* reported = nullptr;
  // The recorded states were not cleared after the log-in, so the last match is the one taken.
  for (const RecordingNotify::State& r : counting_.connection.reported.states)
    if (r.serviceId == 5 && r.state == SERVICESTATE_CREATED) reported = &r;
  ASSERT_NE(reported, nullptr);
  // Either code is accepted, since the loss can be noticed as a closed connection or as a failed
  // receive.
  EXPECT_TRUE(reported->code == NETERR_SERVER_LOST || reported->code == NETERR_RECEIVE) << reported->code;
  // The sink's code is compared with the length argument of the layer's report, not with its code,
  // because the socket error travels in the length.
  EXPECT_EQ(lost->code, reported->length);
  EXPECT_EQ(request_->IsServiceConnected(5), 0);
}

}  // namespace
}  // namespace qn_test

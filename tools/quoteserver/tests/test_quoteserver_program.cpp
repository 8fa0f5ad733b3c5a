// The loopback quote server as a program on a loopback port chosen at run
// time, spoken to over real sockets: its start, the static data, a reply in
// parts split across reads, pushes at the rate of its command line and at
// a rate set by a signal, the signals that move the day and close every
// connection, refusals, and a
// log-in with the signature of the loopback sign centre.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "decoded_records.h"
#include "peer_process.h"
#include "quote_test_client.h"
#include "market.h"
#include "sign_centre_session.h"
#include "sign_exchange.h"
#include "text_codec.h"

using namespace quill;
using namespace quill::quoteserver::testing;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kQuoteServer = QUILL_BIN_DIR "/quoteserver";

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

int ConnectTcp(const std::string& host, uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  if (fd < 0 || inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1 ||
      connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// One client connection: packets as they arrive, cut and decompressed.
class Client {
 public:
  explicit Client(int fd) : fd_(fd) {}
  ~Client() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  void Send(const Bytes& packet) {
    for (size_t at = 0; fd_ >= 0 && at < packet.size();) {
      const ssize_t n = send(fd_, packet.data() + at, packet.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return;
      at += size_t(n);
    }
  }

  // Reads until `done` says so about the packets so far, the peer closes or
  // the time runs out; returns the packets read.
  std::vector<Bytes> ReadUntil(const std::function<bool(const std::vector<Bytes>&)>& done, int timeoutMs = 5000) {
    std::vector<Bytes> got;
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done(got)) {
      const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
      pollfd p{fd_, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, left) <= 0) break;
      uint8_t buf[65536];
      const ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        closed_ = true;
        break;
      }
      pending_.insert(pending_.end(), buf, buf + n);
      // Whole packets leave the buffer; a partial one waits for more.
      size_t used = 0;
      while (true) {
        const FrameProbe probe = ProbeFrame(pending_.data() + used, pending_.size() - used);
        if (probe.status != FrameStatus::kComplete) break;
        const Bytes one(pending_.begin() + ptrdiff_t(used), pending_.begin() + ptrdiff_t(used + size_t(probe.length)));
        for (Bytes& packet : Packets(one)) got.push_back(std::move(packet));
        used += size_t(probe.length);
      }
      pending_.erase(pending_.begin(), pending_.begin() + ptrdiff_t(used));
    }
    return got;
  }
  std::vector<Bytes> Count(size_t n, int timeoutMs = 5000) {
    return ReadUntil([n](const std::vector<Bytes>& got) { return got.size() >= n; }, timeoutMs);
  }
  bool closed() const { return closed_; }

 private:
  int fd_;
  Bytes pending_;
  bool closed_ = false;
};

class QuoteServerProgram : public ::testing::Test {
 protected:
  // Starts the server on a port of its choosing; false when it did not
  // say it listens.
  bool Start(std::vector<std::string> args) {
    std::vector<std::string> argv = {kQuoteServer, "--port", "0", "--seed", "5", "--date", "20240520",
                                     "--clock", "100000", "--speed", "0"};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto started = Clock::now();
    uint16_t port = 0;
    log_ = ::testing::TempDir() + "quoteserver_" + std::to_string(getpid()) + ".log";
    if (!server_.StartServer(argv, log_, &port)) return false;
    startMs_ = MsSince(started);
    port_ = port;
    return port_ != 0;
  }
  Client Connect() { return Client(ConnectTcp("127.0.0.1", uint16_t(port_))); }
  // Logs in; the log-in reply.
  proto::LoginReply LogIn(Client& c, const Bytes& login = LoginPacket()) {
    c.Send(login);
    const std::vector<Bytes> r = c.Count(1);
    proto::LoginReply reply;
    EXPECT_TRUE(!r.empty() && proto::ParseLoginReply(r[0].data(), r[0].size(), reply));
    return reply;
  }
  void Signal(int sig) { kill(server_.pid(), sig); }
  // The pushes that come in the next second.
  std::vector<Bytes> PushesOfASecond(Client& c) {
    return c.ReadUntil([](const std::vector<Bytes>&) { return false; }, 1000);
  }
  std::string Log() const {
    std::string text;
    if (FILE* f = std::fopen(log_.c_str(), "r")) {
      char buf[4096];
      for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
      std::fclose(f);
    }
    return text;
  }

  tools::CPeerProcess server_;
  std::string log_;
  int port_ = 0;
  double startMs_ = 0;
};

// The market the server makes of the same seed, to pick its stocks.
const market::Security& OldShare(int shareCount, int nth) {
  static std::map<int, std::unique_ptr<market::CMarket>> markets;
  auto& m = markets[shareCount];
  if (!m) m = std::make_unique<market::CMarket>(market::MarketConfig{5, shareCount, 20240520});
  int seen = 0;
  for (const market::Security* s : m->Listed())
    if (s->kind == market::SecurityKind::kAShare && s->listDate < 20080101 && seen++ == nth) return *s;
  return *m->Listed().front();
}

bool IsPush(const Bytes& p) {
  return p[0] == PKT_PUSH || p[0] == PKT_PUSH_DELTA || p[0] == PKT_SMALL_PUSH || p[0] == PKT_SMALL_PUSH_DELTA;
}

}  // namespace

TEST_F(QuoteServerProgram, StartsAtOnceAndServesTheFullStaticData) {
  ASSERT_TRUE(Start({"--stocks", "3000"}));
  Client c = Connect();
  ASSERT_TRUE(c.ok());
  const auto t0 = Clock::now();
  const proto::LoginReply login = LogIn(c);
  const double loginMs = MsSince(t0);
  // Three items of each of SHHQ, SZHQ and BARD, the market-wide series' list.
  ASSERT_EQ(login.staticList.size(), 10u);
  std::vector<proto::StaticDataKey> keys;
  for (const StaticDataListEntry& e : login.staticList) keys.push_back({e.m_dwMarket, e.m_nType});
  const auto t1 = Clock::now();
  c.Send(proto::BuildStaticDataRequest(keys.data(), int(keys.size())));
  const std::vector<Bytes> r = c.Count(1);
  const double staticMs = MsSince(t1);
  ASSERT_EQ(r.size(), 1u);
  uint32_t items = 0;
  ASSERT_TRUE(proto::ParseStaticDataReply(r[0].data(), r[0].size(), items));
  EXPECT_EQ(items, 10u);
  EXPECT_GT(r[0].size(), 3000u * 48) << "a few thousand securities";
  // A ranking table of a whole exchange.
  proto::MktDataItem table;
  table.kind = 127;
  table.market = market::kShanghai;
  const auto t2 = Clock::now();
  c.Send(proto::BuildMktDataRequest(&table, 1));
  const std::vector<Bytes> ranked = c.Count(1);
  const double tableMs = MsSince(t2);
  std::vector<proto::MktDataBlock> blocks;
  ASSERT_TRUE(!ranked.empty() && proto::ParseMktDataReply(ranked[0].data(), ranked[0].size(), blocks));
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_GT(blocks[0].count, 1000u);
  std::printf("quoteserver: port after %.1f ms, log-in reply %.1f ms, static data (%zu bytes) %.1f ms, "
              "a ranking table of %u stocks %.1f ms\n",
              startMs_, loginMs, r[0].size(), staticMs, blocks[0].count, tableMs);
  RecordProperty("start_ms", int(startMs_));
  RecordProperty("static_data_ms", int(staticMs));
}

TEST_F(QuoteServerProgram, KLineReplyInPartsAcrossSplitReads) {
  ASSERT_TRUE(Start({"--stocks", "400", "--part-records", "200", "--write-chunk", "700"}));
  Client c = Connect();
  LogIn(c);
  const uint32_t stock = OldShare(400, 0).stkId;
  c.Send(proto::BuildDataRequest(77, 0, 12, stock, 20240520, 20240520, -1000));
  const std::vector<Bytes> parts = c.ReadUntil([](const std::vector<Bytes>& got) {
    proto::ReplyPartHeader h;
    return !got.empty() && proto::ParseReplyPart(got.back().data(), got.back().size(), h) && h.partIndex == h.partCount;
  });
  ASSERT_EQ(parts.size(), 5u);
  std::string why;
  const codec::DecodedRecords r = DecodeParts(parts, &why);
  ASSERT_EQ(r.count, 1000) << why;
  uint32_t date = 0;
  for (int i = 0; i < r.count; ++i) {
    const auto k = RecordAt<codec::KLineRecord>(r, i);
    EXPECT_EQ(k.m_header.m_dwStockId, stock);
    EXPECT_GT(k.m_header.m_dwDate, date);
    date = k.m_header.m_dwDate;
    EXPECT_LE(k.m_nLow, std::min(k.m_nOpen, k.m_nClose));
  }
  EXPECT_EQ(date, 20240520u);
}

TEST_F(QuoteServerProgram, PushesAtTheRateOfItsCommandLine) {
  ASSERT_TRUE(Start({"--stocks", "400", "--push-rate", "40", "--speed", "60"}));
  Client c = Connect();
  LogIn(c);
  const std::vector<codec::SubscribeItem> items = {{OldShare(400, 1).stkId, 83, 1}, {OldShare(400, 2).stkId, 82, 1}};
  c.Send(proto::BuildSubscription(items.data(), 2));
  const std::vector<Bytes> first = c.Count(2);
  ASSERT_EQ(first.size(), 2u);
  const auto t0 = Clock::now();
  const std::vector<Bytes> pushes = PushesOfASecond(c);
  const double seconds = MsSince(t0) / 1000.0;
  for (const Bytes& p : pushes) EXPECT_TRUE(IsPush(p));
  const double rate = double(pushes.size()) / seconds;
  std::printf("quoteserver: %zu pushes in %.2f s\n", pushes.size(), seconds);
  EXPECT_GT(rate, 20.0);
  EXPECT_LT(rate, 60.0);
}

// The rate queued with SIGRTMIN holds from then on, and the change logs
// the pushes made so far, none dropped for a client that reads them.
TEST_F(QuoteServerProgram, ARateQueuedWithItsSignalChangesThePushesAndLogsTheirCount) {
  ASSERT_TRUE(Start({"--stocks", "400", "--push-rate", "10", "--speed", "60"}));
  Client c = Connect();
  LogIn(c);
  const std::vector<codec::SubscribeItem> items = {{OldShare(400, 1).stkId, 83, 1}};
  c.Send(proto::BuildSubscription(items.data(), 1));
  ASSERT_EQ(c.Count(1).size(), 1u);
  const size_t before = PushesOfASecond(c).size();
  EXPECT_GE(before, 5u);
  EXPECT_LE(before, 15u);
  ASSERT_EQ(sigqueue(server_.pid(), SIGRTMIN, sigval{.sival_int = 100}), 0);
  PushesOfASecond(c);  // the change reaches the server's loop within this one
  const size_t after = PushesOfASecond(c).size();
  EXPECT_GE(after, 60u);
  EXPECT_LE(after, 140u);
  const std::string log = Log();
  const size_t at = log.find("push rate 100 a second; so far ");
  ASSERT_NE(at, std::string::npos) << log;
  long long made = -1, dropped = -1;
  ASSERT_EQ(std::sscanf(log.c_str() + at, "push rate 100 a second; so far %lld pushes made, %lld dropped", &made,
                        &dropped), 2);
  EXPECT_GE(made, (long long)before);
  EXPECT_EQ(dropped, 0);
  EXPECT_EQ(log.find("fell behind"), std::string::npos);
}

TEST_F(QuoteServerProgram, SignalsMoveTheDayAndCloseEveryConnection) {
  ASSERT_TRUE(Start({"--stocks", "300", "--close-text", "系统维护"}));
  Client a = Connect(), b = Connect();
  LogIn(a);
  LogIn(b);
  Signal(SIGUSR1);
  for (Client* c : {&a, &b}) {
    const std::vector<Bytes> r = c->Count(1);
    ASSERT_EQ(r.size(), 1u);
    std::vector<MarketOpenEntry> opens;
    ASSERT_TRUE(proto::ParseMarketInfo(r[0].data(), r[0].size(), opens));
    ASSERT_FALSE(opens.empty());
    EXPECT_EQ(opens[0].date, 20240521u);
  }
  // A log-in after the change finds the new date.
  Client late = Connect();
  EXPECT_EQ(LogIn(late).opens.at(0).date, 20240521u);

  Signal(SIGUSR2);
  for (Client* c : {&a, &b, &late}) {
    const std::vector<Bytes> r = c->ReadUntil([](const std::vector<Bytes>&) { return false; }, 3000);
    ASSERT_EQ(r.size(), 1u);
    bool ends = false;
    std::string text;
    ASSERT_TRUE(proto::ParseError(r[0].data(), r[0].size(), ends, text));
    EXPECT_TRUE(ends);
    EXPECT_EQ(wp::FromCodePage(text), "系统维护");
    EXPECT_TRUE(c->closed());
  }
}

TEST_F(QuoteServerProgram, RefusesTheLogInWithThePacketItWasGiven) {
  ASSERT_TRUE(Start({"--stocks", "100", "--login", "fail-j", "--login-result", "3"}));
  Client c = Connect();
  c.Send(LoginPacket());
  const std::vector<Bytes> r = c.ReadUntil([](const std::vector<Bytes>&) { return false; }, 3000);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0][0], PKT_LOGINFAIL_J);
  uint16_t result = 0;
  std::string reason;
  ASSERT_TRUE(proto::ParseLoginFail(r[0].data(), r[0].size(), result, reason));
  EXPECT_EQ(result, 3);
  EXPECT_TRUE(c.closed());
}

TEST_F(QuoteServerProgram, TheSignCentresSignatureLogsInAtTheAddressItHandsOut) {
  ASSERT_TRUE(Start({"--stocks", "100"}));
  // The sign centre lists this server; its signature block is what a
  // client's channel passes on with the log-in.
  signcentre::Script script;
  script.checkPasswords = false;
  script.toWire = [](const std::string& s) { return wp::ToCodePage(s); };
  script.signature.personId = 4242;
  script.signature.servers.push_back({uint32_t(port_), "127.0.0.1", wp::ToCodePage("行情主站")});
  script.signature.trailerPayload = Bytes(32, 0x51);
  signcentre::CSignCentreSession centre(script);
  struct Sink : sign::ISignExchangeSink {
    std::vector<Bytes> requests;
    Bytes signature;
    void SendRequest(Bytes r) override { requests.push_back(std::move(r)); }
    void OnNotice(uint32_t) override {}
    void OnMessage(const std::string&) override {}
    void OnResult(int kind, Bytes data) override {
      if (kind == sign::kResultSignature) signature = std::move(data);
    }
  } sink;
  sign::CSignExchange exchange(sink);
  exchange.Begin({0, "10001", 5, {}, false, {}});
  const uint8_t key[sign::kRandomKeySize] = {1, 2, 3};
  exchange.OnConnected(100000, 20240520, key);
  for (size_t i = 0; i < sink.requests.size() && i < 4; ++i) {
    const Bytes reply = centre.OnBytes(sink.requests[i].data(), sink.requests[i].size());
    exchange.OnBytes(reply.data(), reply.size());
  }
  ASSERT_FALSE(sink.signature.empty());
  const sign::SignatureView view = sign::ReadSignatureBlock(sink.signature.data(), sink.signature.size());
  ASSERT_EQ(view.servers.size(), 1u);

  Client c(ConnectTcp(view.servers[0].host, uint16_t(view.servers[0].port)));
  ASSERT_TRUE(c.ok());
  const proto::LoginReply reply = LogIn(c, proto::BuildLogin(sink.signature.data(), sink.signature.size()));
  EXPECT_EQ(reply.result, 0);
  EXPECT_EQ(reply.staticList.size(), 10u);
}

// The sets a replay asks for answer a past day. The quote and queue sets
// asked for that whole day (the form of a request by id) give its states:
// the quote after every second in which the stock traded, from the opening
// auction on, and each side's queue whenever it changed; asked for less
// than the whole day they keep their one record.
TEST_F(QuoteServerProgram, APastDayAskedWholeGivesItsStatesAndEverySetOfTheReplayAnswersThatDay) {
  ASSERT_TRUE(Start({"--stocks", "400"}));
  Client c = Connect();
  LogIn(c);
  const uint32_t past = 20240517;  // the Friday before the open date
  const market::Security& s = OldShare(400, 1);
  static market::CMarket local(market::MarketConfig{5, 400, 20240520});
  const market::DayPath* path = local.Path(*local.ById(s.stkId), int(past));
  ASSERT_NE(path, nullptr);
  std::vector<int> seconds;
  for (const market::Tick& t : path->ticks)
    if (seconds.empty() || seconds.back() != t.second) seconds.push_back(t.second);
  ASSERT_GT(seconds.size(), 100u);
  ASSERT_EQ(seconds.front(), 0) << "the opening auction at 09:30:00";

  uint32_t id = 300;
  auto ask = [&](const Bytes& request) {
    c.Send(request);
    const std::vector<Bytes> parts = c.ReadUntil([](const std::vector<Bytes>& got) {
      proto::ReplyPartHeader h;
      return !got.empty() && proto::ParseReplyPart(got.back().data(), got.back().size(), h) &&
             h.partIndex == h.partCount;
    });
    std::string why;
    codec::DecodedRecords r = DecodeParts(parts, &why);
    EXPECT_TRUE(why.empty()) << why;
    return r;
  };
  auto whole = [&](uint8_t dyn, uint32_t stock) {
    const codec::ListItem item{dyn, stock, past, 0, 0, past, codec::kNoEnd};
    return ask(proto::BuildListRequest(++id, 1, &item, 1));
  };
  auto dateOf = [](const codec::DecodedRecords& r, int i) { return LoadU32LE(r.Record(i) + 4); };
  auto timeOf = [](const codec::DecodedRecords& r, int i) { return LoadU32LE(r.Record(i) + 10); };

  for (uint8_t dyn : {82, 83, 18}) {
    const codec::DecodedRecords r = whole(dyn, s.stkId);
    ASSERT_EQ(size_t(r.count), seconds.size()) << int(dyn) << ": one state a traded second";
    EXPECT_EQ(timeOf(r, 0), 93000u) << int(dyn);
    for (int i = 0; i < r.count; ++i) {
      EXPECT_EQ(dateOf(r, i), past);
      EXPECT_EQ(timeOf(r, i), uint32_t(market::ClockOfSessionSecond(seconds[size_t(i)]))) << int(dyn) << " " << i;
    }
    if (dyn == 82) {
      EXPECT_EQ(RecordAt<codec::L2QuoteRecord>(r, r.count - 1).m_last.m_nVolume, path->bar.volume);
    }
  }
  const market::Security* index = local.ByCode(market::kShanghai, "000001");
  ASSERT_NE(index, nullptr);
  const codec::DecodedRecords indexDay = whole(19, index->stkId);
  EXPECT_GT(indexDay.count, 100) << "the index's day";
  // A queue set's day: rising times, fewer records than traded seconds,
  // each record a change of the queue.
  auto changes = [&](uint8_t dyn, auto same) {
    const codec::DecodedRecords r = whole(dyn, s.stkId);
    ASSERT_GT(r.count, 1) << int(dyn);
    EXPECT_LT(size_t(r.count), seconds.size() + 1) << int(dyn);
    for (int i = 1; i < r.count; ++i) {
      EXPECT_GT(timeOf(r, i), timeOf(r, i - 1)) << int(dyn) << " " << i;
      EXPECT_FALSE(same(r, i)) << int(dyn) << ": a queue comes only when it changed, " << i;
    }
  };
  for (uint8_t dyn : {38, 37})
    changes(dyn, [](const codec::DecodedRecords& r, int i) {
      const auto a = RecordAt<codec::OrderQueueExRecord>(r, i - 1), b = RecordAt<codec::OrderQueueExRecord>(r, i);
      const size_t ops = 1 + ((b.m_wFlags >> 1) & 0x1FF);
      bool same = a.m_wFlags == b.m_wFlags;
      for (size_t k = 0; same && k < ops && k < std::size(a.m_ops); ++k)
        same = a.m_ops[k].m_dwWord == b.m_ops[k].m_dwWord && a.m_ops[k].m_nPrice == b.m_ops[k].m_nPrice &&
               a.m_ops[k].m_nVolume == b.m_ops[k].m_nVolume;
      return same;
    });
  for (uint8_t dyn : {22, 21})
    changes(dyn, [](const codec::DecodedRecords& r, int i) {
      const auto a = RecordAt<codec::OrderQueueRecord>(r, i - 1), b = RecordAt<codec::OrderQueueRecord>(r, i);
      bool same = a.m_nOrders == b.m_nOrders && a.m_nPrice == b.m_nPrice && a.m_nListed == b.m_nListed;
      for (int k = 0; same && k < a.m_nListed && k < 50; ++k) same = a.m_nVolumes[k] == b.m_nVolumes[k];
      return same;
    });
  // Less than the whole day: the state at its end.
  const codec::ListItem morning{82, s.stkId, past, 0, 0, past, 113000};
  EXPECT_EQ(ask(proto::BuildListRequest(++id, 1, &morning, 1)).count, 1);

  // The series of the replay answer that day.
  for (uint8_t dyn : {13, 27, 24, 25, 20, 103, 74, 128, 130, 131}) {
    const codec::DecodedRecords r = whole(dyn, s.stkId);
    ASSERT_GT(r.count, 0) << int(dyn);
    for (int i = 0; i < r.count; ++i) ASSERT_EQ(dateOf(r, i), past) << int(dyn) << " " << i;
  }
  // Day K-lines by count end at the date; ex-rights reach up to it.
  const codec::DecodedRecords days = ask(proto::BuildDataRequest(++id, 1, 12, s.stkId, 0, int(past), -2));
  ASSERT_EQ(days.count, 2);
  EXPECT_EQ(dateOf(days, 1), past);
  EXPECT_LT(dateOf(days, 0), past);
  const codec::ListItem events{23, s.stkId, 0, 0, 0, past, 0};
  const codec::DecodedRecords exRights = ask(proto::BuildListRequest(++id, 1, &events, 1));
  for (int i = 0; i < exRights.count; ++i) EXPECT_LE(dateOf(exRights, i), past);
}

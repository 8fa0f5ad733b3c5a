// Double sign-ins and the client's optional extensions: the first half
// kept, the second renewed at the sign centre the observer names, every
// sign data shown to the observer, and the server of the sign data and
// the texts of locally built sign data chosen by the client.
#include "session_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "byte_io.h"
#include "peer_process.h"
#include "sign_data.h"
#include "vantor_sign_socket.h"
#include "winport_raw_socket.h"

namespace quill::vantor::testing {
namespace {

// Runs sessions that sign in twice, and sessions whose client picks servers and texts, against
// sign centres inside the test process. StartBoth sets up two of them: the first signs in user
// 10001, then the session asks Observer for a host and renews there as 20002, and the link logs in
// with the renewed data. Observer, Chooser and the renewal script keep what they were asked or
// given, under a mutex or in an atomic, for the test to compare. The double sign-in flag is set
// after StartBoth, which provides the library, and before Open.
struct Observer : IVantorSignObserver {
  std::string host;
  int port = 4010;
  // Returned from GetResignData: 1 accepts the renewal, 0 declines it.
  int answer = 1;
  struct Record {
    std::string user;
    uint32_t number;
    int resigned;
  };
  std::mutex mu;
  std::vector<Record> records;
  std::atomic<int> asked{0};

  void* QueryInterface(int id) override { return id == VANTOR_IID_SIGN_OBSERVER ? this : nullptr; }
  // Host and port are written even when the answer is 0, so the return value alone tells the
  // caller that the renewal was declined.
  int GetResignData(char out[256], int* p) override {
    ++asked;
    std::strncpy(out, host.c_str(), 255);
    *p = port;
    return answer;
  }
  void OnSignRecord(const char* user, uint32_t number, int resigned) override {
    std::lock_guard lock(mu);
    // The user text is copied into the record, which therefore does not depend on the caller's
    // pointer later on.
    records.push_back({user, number, resigned});
  }
};

class SessionDoubleSign : public SessionFixture {
 protected:
  // The library's settings outlive its sessions: back to the defaults.
  void TearDown() override {
    // The check covers a test that ended before the library was set.
    if (library) {
      library->SetSessionFlagDefault(0);
      session->SetServiceSessionFlag(51001, 0);
    }
    SessionFixture::TearDown();
  }
  // Call this before touching library or session. The renewal script begins as a copy of the first
  // one, with another person and user text so that the two halves can be told apart in what the
  // session reports.
  void StartBoth() {
    renewAddress = tools::UniqueLoopbackAddress();
    renew = sign;
    renew.signature.personId = 20002;
    renew.signature.userText = "renewed";
    // Keeps the sign data that arrives with a renewal, under the lock the tests take to read it.
    renew.onRenewal = [this](const Bytes& old) {
      std::lock_guard lock(renewMu);
      renewed.push_back(old);
    };
    sign.signature.userText = "first";
    observer.host = renewAddress;
    client.observer = &observer;
    Start();
    // The renewal's sign centre names the same service server.
    renew.signature.servers = sign.signature.servers;
    renewPeer = std::make_unique<InProcessPeer<signcentre::CSignCentreSession>>(
        renewAddress, 4010, [this] { return std::make_unique<signcentre::CSignCentreSession>(renew); });
    ASSERT_TRUE(renewPeer->ok());
  }

  std::string renewAddress;
  signcentre::Script renew;
  std::unique_ptr<InProcessPeer<signcentre::CSignCentreSession>> renewPeer;
  std::mutex renewMu;
  std::vector<Bytes> renewed;
  Observer observer;
};

TEST_F(SessionDoubleSign, KeepsTheFirstHalfRenewsAtTheObserversHostAndReportsOnce) {
  client.extraFlags = 3;  // both halves keyed
  client.extraKey.fill(0x33);
  StartBoth();
  library->SetSessionFlagDefault(1);
  uint32_t id = Open(30);
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_READY)) << ::testing::PrintToString(window.Types());
  // The condition is never true, so this waits out its full limit and gives a wrongly repeated
  // ready event time to arrive before the count.
  WaitFor([] { return false; }, 300);
  ASSERT_EQ(window.Of(VANTOR_SESSION_READY).size(), 1u);
  SeenEvent up = window.Of(VANTOR_SESSION_READY)[0];
  EXPECT_EQ(up.event.sessionId, id);
  SignDataView v = ReadSignData(up.body.data(), up.body.size());
  ASSERT_TRUE(v.valid);
  // The two halves carry different numbers, so 20002 rather than 10001 shows which sign data
  // reached the link.
  EXPECT_EQ(v.userNumber, 20002u) << "the link logs in with the renewed sign data";
  EXPECT_EQ(signPeer->accepted(), 1);
  EXPECT_EQ(renewPeer->accepted(), 1);
  {
    // The renewal carried the first half's sign data.
    std::lock_guard lock(renewMu);
    ASSERT_EQ(renewed.size(), 1u);
    SignDataView first = ReadSignData(renewed[0].data(), renewed[0].size());
    EXPECT_TRUE(first.valid);
    EXPECT_EQ(first.userNumber, 10001u);
    EXPECT_EQ(first.user, "first");
  }
  {
    std::lock_guard lock(observer.mu);
    ASSERT_EQ(observer.records.size(), 2u);
    EXPECT_EQ(observer.records[0].number, 10001u);
    EXPECT_EQ(observer.records[0].user, "first");
    EXPECT_EQ(observer.records[0].resigned, 0);
    EXPECT_EQ(observer.records[1].number, 20002u);
    EXPECT_EQ(observer.records[1].user, "renewed");
    EXPECT_EQ(observer.records[1].resigned, 1);
  }
  {
    // Each keyed half handed its new key to the client.
    std::lock_guard keys(client.keysMu);
    // One key comes from the first sign-in and one from the renewal; a single entry would mean
    // that one half ran without its key exchange.
    EXPECT_EQ(client.releasedKeys.size(), 2u);
  }

  // A service made an exception signs in once.
  session->SetServiceSessionFlag(51001, 0);
  // The flag set for service 51001 outweighs the default of 1. The first sign centre goes from one
  // connection to two, while the renewal's stays at one.
  uint32_t single = Open(30, 51001);
  ASSERT_TRUE(WaitFor([&] { return session->IsSessionReady(single) != 0; }));
  EXPECT_EQ(signPeer->accepted(), 2);
  EXPECT_EQ(renewPeer->accepted(), 1);

  // A sign-only session renews too and hands over the renewed data.
  uint32_t only = 0;
  // No service link is opened here, so the renewed data arrives in the body of the sign-ready
  // event.
  ASSERT_EQ(session->RequestSignature(&only, 51000, 30, window.m_hWnd, nullptr, nullptr, 0), 0);
  ASSERT_TRUE(WaitForEvent(VANTOR_SIGN_READY));
  SeenEvent signed_ = window.Of(VANTOR_SIGN_READY)[0];
  EXPECT_EQ(ReadSignData(signed_.body.data(), signed_.body.size()).userNumber, 20002u);
  EXPECT_EQ(renewPeer->accepted(), 2);
}

TEST_F(SessionDoubleSign, SecondHalfWithoutARenewalHostIsDeclined) {
  StartBoth();
  library->SetSessionFlagDefault(1);
  observer.answer = 0;
  Open(30);
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_FAILED)) << ::testing::PrintToString(window.Types());
  SeenEvent failed = window.Of(VANTOR_SESSION_FAILED)[0];
  EXPECT_EQ(failed.event.declined, 1);
  // The text says that signing failed because the user cancelled.
  EXPECT_EQ(failed.text(), "签名过程错误：用户取消");
  // The observer is asked once and its refusal is final: neither the renewal's sign centre nor the
  // service server sees a connection.
  EXPECT_EQ(observer.asked.load(), 1);
  EXPECT_EQ(renewPeer->accepted(), 0);
  EXPECT_EQ(servicePeer->accepted(), 0);

  // A renewal the sign centre refuses ends the session with its code.
  observer.answer = 1;
  renew.outcome = signcentre::Outcome::kRefusal;
  renew.refusalCode = 6;
  Open(30, 51001);
  // The window still holds the failure from the first part, so this waits for a second one and
  // reads index 1.
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_FAILED, 2)) << ::testing::PrintToString(window.Types());
  EXPECT_EQ(window.Of(VANTOR_SESSION_FAILED)[1].event.signCode, 6);
  EXPECT_EQ(renewPeer->accepted(), 1);
}

TEST(RenewalStart, RefusesWhatCannotRenew) {
  EventWindow owner;
  CVantorSignSocket socket(link::CWinportRawSocket::Factory());
  // The smallest data whose parts add up: a first part of 101 bytes that counts its own length
  // field, then a second of 4 bytes that is nothing but its length field. 101 + 4 = 105, so one
  // byte more breaks the sum.
  Bytes good(105, 0);
  StoreU32LE(good.data(), 101);
  StoreU32LE(good.data() + 101, 4);
  Bytes longer = good;
  longer.push_back(0);
  uint8_t key[32] = {};
  auto done = [](int, Bytes) {};
  auto released = [](const uint8_t*) {};
  HWND w = owner.m_hWnd;
  ProxyInfo direct{};
  // The calls are wrapped in functions so that they run inside the loop, where a failure carries
  // the case's name.
  struct Case {
    const char* name;
    std::function<int()> start;
  } cases[] = {
      {"parts that do not add up", [&] { return socket.StartRenewal("127.0.0.1", 1, longer, 51000, w, direct, done); }},
      {"no sign data", [&] { return socket.StartRenewal("127.0.0.1", 1, {}, 51000, w, direct, done); }},
      {"service 0", [&] { return socket.StartRenewal("127.0.0.1", 1, good, 0, w, direct, done); }},
      {"no owner", [&] { return socket.StartRenewal("127.0.0.1", 1, good, 51000, 0, direct, done); }},
      {"no callback", [&] { return socket.StartRenewal("127.0.0.1", 1, good, 51000, w, direct, nullptr); }},
      {"keyed without its key", [&] { return socket.StartRenewal("127.0.0.1", 1, good, 51000, w, direct, done, 3, nullptr, released); }},
      {"a key without a mode", [&] { return socket.StartRenewal("127.0.0.1", 1, good, 51000, w, direct, done, 0, key, released); }},
      {"sign-on: keyed without its callback", [&] { return socket.StartSign({{"127.0.0.1", 1}}, "10001", 0, 51000, {}, w, direct, done, 3, key); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A refusal is the return value 1, given at once and not through the done callback.
    EXPECT_EQ(c.start(), 1);
  }
}

struct Chooser : IVantorServerChooser {
  int index = 0;
  std::string text1, text2;
  std::atomic<int> asked{0};
  void* QueryInterface(int id) override { return id == VANTOR_IID_SERVER_CHOOSER ? this : nullptr; }
  int ChooseSignedServer(int count, const uint8_t*) override {
    ++asked;
    // An index beyond the servers offered becomes -1, so a choice never points past the list.
    return index < count ? index : -1;
  }
  void GetLocalSignText(char a[256], char b[256]) override {
    std::strncpy(a, text1.c_str(), 255);
    std::strncpy(b, text2.c_str(), 255);
  }
};

using SessionChooser = SessionFixture;

TEST_F(SessionChooser, TheClientChoosesTheServerAndGivesTheTextsOfLocalSignData) {
  // The first server of the sign data answers nowhere; the client picks
  // the second, the service server.
  sign.signature.servers.push_back({1, address, "空", 9, 1});
  Chooser chooser;
  // Indexes count from 0, so 1 means the second server, the one Start() adds after the entry
  // pushed above.
  chooser.index = 1;
  client.chooser = &chooser;
  Start();
  Open(30);
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_READY)) << ::testing::PrintToString(window.Types());
  // Key 5 belongs to the service server, so the link followed the chooser and not the order of the
  // list.
  EXPECT_EQ(window.Of(VANTOR_SESSION_READY)[0].event.serverKey, 5);
  EXPECT_EQ(chooser.asked.load(), 1);

  // The process id in the name keeps test processes running side by side from sharing the file.
  std::filesystem::path list = std::filesystem::temp_directory_path() /
                               ("session-chooser-" + std::to_string(::getpid()) + ".xml");
  std::ofstream(list) << "<fakesigncenter><service id=\"51000\"><server id=\"5\" port=\"" +
                             std::to_string(servicePeer->port()) + "\" ip=\"" + address +
                             "\"/></service></fakesigncenter>";
  library->LoadSignCenterList(list.c_str());
  // The file is gone before the request below, so the list has to be in memory once loading
  // returns.
  std::filesystem::remove(list);
  chooser.text1 = "abcd";
  chooser.text2 = "12345678901";
  uint32_t only = 0;
  ASSERT_EQ(session->RequestSignature(&only, 51000, 30, window.m_hWnd, nullptr, nullptr, 0), 0);
  ASSERT_TRUE(WaitForEvent(VANTOR_SIGN_READY));
  Bytes local = window.Of(VANTOR_SIGN_READY)[0].body;
  EXPECT_EQ(local.size(), 107u + 65 + 4 + 5);
  SignDataView v = ReadSignData(local.data(), local.size());
  ASSERT_TRUE(v.valid);
  // The user text is read as a number and cut to 32 bits: 12345678901 less twice 4294967296 leaves
  // 3755744309. The text itself stays whole, as the next check shows.
  EXPECT_EQ(v.userNumber, uint32_t(12345678901ull));
  EXPECT_EQ(v.user, "12345678901");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(local.data()) + 89, 4), "abcd");
  // The one connection is from the first Open; the local sign data was made without asking the
  // sign centre.
  EXPECT_EQ(signPeer->accepted(), 1);
}

}  // namespace
}  // namespace quill::vantor::testing

// The sign-centre client the library hands out: signing with the client's
// log-in data by the exchange its mode or the library's default picks,
// its posted refusals, the answers of a loaded sign-centre list, and
// signing with log-in data the caller gives.
#include "session_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "byte_io.h"
#include "sign_data.h"
#include "vantor_sign_client.h"

namespace quill::vantor::testing {
namespace {

struct Result {
  int kind = -1;
  int value = -1;
  Bytes data;
  std::string text() const { return data.empty() ? "" : std::string(reinterpret_cast<const char*>(data.data())); }
};

struct Sink : IVantorSignSink {
  std::vector<Result> results;
  void* seenClient = nullptr;
  void* QueryInterface(int) override { return this; }
  void OnSignResult(int kind, int value, void* cookie, const uint8_t* data, int length, void* client) override {
    EXPECT_EQ(cookie, this);
    seenClient = client;
    results.push_back({kind, value, Bytes(data, data + length)});
  }
};

class SessionSignClient : public SessionFixture {
 protected:
  void TearDown() override {
    if (signer) signer->Release();
    SessionFixture::TearDown();
  }
  Result SignOnce(uint32_t service = 51000) {
    size_t before = sink.results.size();
    int answer = signer->Sign(service, &sink, &sink);
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(sink.results.size() == before) << "results never come from inside the call";
    EXPECT_TRUE(WaitFor([&] { return sink.results.size() > before; }));
    return sink.results.empty() ? Result{} : sink.results.back();
  }
  IVantorSignClient* signer = nullptr;
  Sink sink;
};

TEST_F(SessionSignClient, SignsByTheExchangeItsModeOrTheLibrarysDefaultPicks) {
  std::atomic<int> keyed{0};
  sign.onKeyIssued = [&](const Bytes&) { ++keyed; };
  Start();
  signer = static_cast<IVantorSignClient*>(library->CreateSignClient());
  ASSERT_NE(signer, nullptr);
  EXPECT_EQ(signer->QueryInterface(0x101), signer);
  EXPECT_EQ(signer->QueryInterface(0x4020), nullptr);

  Result plain = SignOnce();
  ASSERT_EQ(plain.kind, 0) << plain.text();
  EXPECT_EQ(sink.seenClient, signer);
  SignDataView v = ReadSignData(plain.data.data(), plain.data.size());
  ASSERT_TRUE(v.valid);
  EXPECT_EQ(v.userNumber, 10001u);
  EXPECT_EQ(keyed.load(), 0);

  // Mode 2 of the library: the alternative exchange, which the sign
  // centre answers with a new key for the client.
  EXPECT_NE(library->SetSignMode(2), 0);
  ASSERT_EQ(SignOnce().kind, 0);
  EXPECT_EQ(keyed.load(), 1);
  {
    std::lock_guard keys(client.keysMu);
    EXPECT_EQ(client.releasedKeys.size(), 1u);
  }
  // A client's own mode 1 keeps the normal exchange.
  signer->SetSignMode(1);
  ASSERT_EQ(SignOnce().kind, 0);
  EXPECT_EQ(keyed.load(), 1);
  EXPECT_EQ(library->SetSignMode(0), 0);
  signer->SetSignMode(0);
  ASSERT_EQ(SignOnce().kind, 0);
  EXPECT_EQ(keyed.load(), 1);
  EXPECT_EQ(signPeer->accepted(), 4);

  // A refusal of the sign centre comes as its error body.
  sign.outcome = signcentre::Outcome::kRefusal;
  sign.refusalCode = 6;
  Result refused = SignOnce();
  EXPECT_EQ(refused.kind, 2);
  ASSERT_GE(refused.data.size(), 2u);
  EXPECT_EQ(LoadU16LE(refused.data.data()), 6);
}

TEST_F(SessionSignClient, RefusedLogInDataAndNoSignCentreArePostedTexts) {
  Start();
  signer = static_cast<IVantorSignClient*>(library->CreateSignClient());
  client.supply = false;
  Result cancelled = SignOnce();
  EXPECT_EQ(cancelled.kind, 1);
  EXPECT_EQ(cancelled.value, 0);
  EXPECT_EQ(cancelled.text(), "用户取消");
  EXPECT_EQ(cancelled.data.size(), std::string("用户取消").size() + 1) << "the length counts the NUL";
  client.supply = true;
  client.addresses.clear();
  EXPECT_EQ(SignOnce().text(), "系统故障，无签名中心");
  EXPECT_EQ(signPeer->accepted(), 0);
  // A SOCKS4 proxy needs the sign centre's address here: a name that does
  // not resolve fails the start at once, and the failure is posted too.
  client.AddSignCentre("no-such-host.invalid");
  proxy.type = PROXYTYPE_SOCKS4;
  std::strcpy(proxy.host, "127.0.0.1");
  proxy.port = 1;
  library->SetProxyInfo(&proxy);
  size_t before = sink.results.size();
  EXPECT_EQ(signer->Sign(51000, &sink, &sink), 10022);
  ASSERT_TRUE(WaitFor([&] { return sink.results.size() > before; }));
  EXPECT_EQ(sink.results.back().kind, 1);
  EXPECT_EQ(sink.results.back().value, 1);
  EXPECT_EQ(sink.results.back().text(), "10022 域名解析失败，检查您的DNS设置是否正常。");
  EXPECT_EQ(SignStartFailureText(10061), "10061 签名中心主动拒绝连接，请稍后重试。");
  EXPECT_EQ(SignStartFailureText(7), "无法连接签名中心，网络错误，错误代码：7请稍后再试，。");
}

TEST_F(SessionSignClient, ALoadedListAnswersWithoutASocket) {
  Start();
  signer = static_cast<IVantorSignClient*>(library->CreateSignClient());
  std::filesystem::path list = std::filesystem::temp_directory_path() /
                               ("session-sign-client-" + std::to_string(::getpid()) + ".xml");
  std::ofstream(list) << "<fakesigncenter><service id=\"51001\"><server id=\"1\" port=\"9\" ip=\"127.0.0.1\"/>"
                         "<server id=\"2\" port=\"9\" ip=\"127.0.0.1\"/></service></fakesigncenter>";
  library->LoadSignCenterList(list.c_str());
  std::filesystem::remove(list);
  Result none = SignOnce(51000);
  EXPECT_EQ(none.kind, 1);
  EXPECT_EQ(none.text(), "服务[51000]不被支持，没有可用的服务器");
  Result two = SignOnce(51001);
  ASSERT_EQ(two.kind, 0);
  ASSERT_GE(two.data.size(), 101u);
  EXPECT_EQ(LoadU16LE(two.data.data() + 99), 2);
  EXPECT_TRUE(ReadSignData(two.data.data(), two.data.size()).valid);
  EXPECT_EQ(signPeer->accepted(), 0);
}

struct Callback {
  static std::vector<Result>* results;
  static std::vector<Bytes>* keys;
  static void OnResult(int kind, void* cookie, uint8_t* data, int length, void*) {
    EXPECT_EQ(cookie, results);
    results->push_back({kind, 0, Bytes(data, data + length)});
    GetVantorLibrary()->GetSession()->FreeBuffer(data);
  }
  static void OnKey(const uint8_t key[32], void*) { keys->emplace_back(key, key + 32); }
};
std::vector<Result>* Callback::results = nullptr;
std::vector<Bytes>* Callback::keys = nullptr;

TEST_F(SessionSignClient, WithLogInDataTheCallerGives) {
  std::vector<Bytes> issued;
  std::mutex issuedMu;
  sign.onKeyIssued = [&](const Bytes& key) {
    std::lock_guard lock(issuedMu);
    issued.push_back(key);
  };
  Start();
  signer = static_cast<IVantorSignClient*>(library->CreateSignClient());
  std::vector<Result> results;
  std::vector<Bytes> keys;
  Callback::results = &results;
  Callback::keys = &keys;
  SignCenterAddress* centres = client.addresses.data();
  HWND w = window.m_hWnd;
  // Arguments a start refuses: 1, and nothing is posted.
  EXPECT_EQ(signer->SignWithLoginInfo(centres, 1, "10001", 99, 51000, &results, "secret", 6, w, &Callback::OnResult,
                                      0, nullptr, nullptr),
            1);
  EXPECT_EQ(signer->SignWithLoginInfo(centres, 1, "", 0, 51000, &results, "secret", 6, w, &Callback::OnResult, 0,
                                      nullptr, nullptr),
            1);
  uint8_t key[32] = {};
  EXPECT_EQ(signer->SignWithLoginInfo(centres, 1, "10001", 0, 51000, &results, "secret", 6, w, &Callback::OnResult,
                                      5, nullptr, &Callback::OnKey),
            1)
      << "a keyed exchange needs its key";
  ASSERT_EQ(signer->SignWithLoginInfo(centres, 1, "10001", 0, 51000, &results, "secret", 6, w, &Callback::OnResult,
                                      0, nullptr, nullptr),
            0);
  ASSERT_TRUE(WaitFor([&] { return results.size() == 1; }));
  EXPECT_EQ(results[0].kind, 0);
  EXPECT_TRUE(ReadSignData(results[0].data.data(), results[0].data.size()).valid);

  std::memset(key, 0x21, sizeof key);
  ASSERT_EQ(signer->SignWithLoginInfo(centres, 1, "10001", 0, 51000, &results, "secret", 6, w, &Callback::OnResult,
                                      5, key, &Callback::OnKey),
            0);
  ASSERT_TRUE(WaitFor([&] { return results.size() == 2; }));
  EXPECT_EQ(results[1].kind, 0);
  std::lock_guard lock(issuedMu);
  ASSERT_EQ(issued.size(), 1u);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], issued[0]);

  // A wrong password: the sign centre's error body.
  ASSERT_EQ(signer->SignWithLoginInfo(centres, 1, "10001", 0, 51000, &results, "wrong", 5, w, &Callback::OnResult,
                                      0, nullptr, nullptr),
            0);
  ASSERT_TRUE(WaitFor([&] { return results.size() == 3; }));
  EXPECT_EQ(results[2].kind, 2);
  EXPECT_EQ(LoadU16LE(results[2].data.data()), 7);
}

}  // namespace
}  // namespace quill::vantor::testing

// The shutdown's bound. A worker waiting for a name look-up is let go at
// once; one stuck in a call that nothing can cut short is left behind when
// the bound is up: Shutdown returns, the caller frees its client, and the
// worker, once its call returns, ends by itself without touching the
// client, after which the library starts again. The same cases run once
// more under ThreadSanitizer.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "name_lookup.h"
#include "session_test_support.h"
#include "vantor_session_manager.h"

namespace quill::vantor::testing {
namespace {

// A call held until the test opens it; never destroyed, as a look-up
// thread may come back to it after the test.
class Latch {
 public:
  void Enter() {
    std::unique_lock lock(mu_);
    ++entered_;
    cv_.notify_all();
    cv_.wait_for(lock, std::chrono::seconds(30), [this] { return open_; });
  }
  void Open() {
    std::lock_guard lock(mu_);
    open_ = true;
    cv_.notify_all();
  }
  int entered() {
    std::lock_guard lock(mu_);
    return entered_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool open_ = false;
  int entered_ = 0;
};

Latch* g_lookUpLatch = nullptr;

bool SlowLookUp(const std::string&, uint32_t& ipv4) {
  g_lookUpLatch->Enter();
  ipv4 = 0x7F000001;
  return true;
}

// A stream whose connect does not return until the latch opens, then
// fails as refused; the rest does nothing.
class StuckSocket : public link::IRawSocket {
 public:
  explicit StuckSocket(Latch& latch) : latch_(latch) {}
  bool Create() override {
    open_ = true;
    return true;
  }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  bool ConnectName(const std::string&, uint16_t) override { return Stuck(); }
  bool ConnectAddress(uint32_t, uint16_t) override { return Stuck(); }
  int Send(const uint8_t*, int) override { return -1; }
  int Receive(uint8_t*, int) override { return -1; }
  int LastError() const override { return error_; }
  void SetLastError(int error) override { error_ = error; }
  std::string ErrorText(int error) const override { return "error " + std::to_string(error); }
  bool Resolve(const std::string&, uint32_t& ipv4) override {
    ipv4 = 0x7F000001;
    return true;
  }
  std::u16string Utf16FromCodePage(const std::string&) const override { return {}; }

 private:
  bool Stuck() {
    latch_.Enter();
    error_ = 10061;
    return false;
  }
  Latch& latch_;
  bool open_ = false;
  int error_ = 0;
};

class SessionShutdown : public ::testing::Test {
 protected:
  void TearDown() override {
    CVantorSessionManager& m = CVantorSessionManager::Instance();
    // A worker still left behind would keep the next test from starting.
    WaitFor([&] { return !m.WorkerLeftBehind(); }, 10000);
    SetLookUpFunction(nullptr);
    m.SetSocketFactory(nullptr);
    m.SetShutdownBound(10000);
  }
  IVantorSession* Start(TestClient& client, EventWindow& window) {
    library = GetVantorLibrary();
    ProxyInfo none{};
    return library->Initialize(&client, &none, "", 0, nullptr, window.m_hWnd);
  }
  static double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  IVantorLibrary* library = nullptr;
};

TEST_F(SessionShutdown, AWorkerWaitingForASlowNameLookUpEndsAtOnce) {
  static Latch* latch = new Latch;
  g_lookUpLatch = latch;
  SetLookUpFunction(&SlowLookUp);
  TestClient client;
  client.AddSignCentre("sign-centre.invalid");
  EventWindow window;
  IVantorSession* session = Start(client, window);
  ASSERT_NE(session, nullptr);
  uint32_t id = 0;
  ASSERT_EQ(session->OpenSession(51000, 0, &id, 180, window.m_hWnd, nullptr, nullptr, 0, 1, 1, 0, nullptr), 0);
  ASSERT_TRUE(WaitFor([&] { return latch->entered() == 1; }, 10000)) << "the worker looks the sign centre up";
  auto start = std::chrono::steady_clock::now();
  library->Shutdown();
  EXPECT_LT(SecondsSince(start), 2.0);
  EXPECT_FALSE(CVantorSessionManager::Instance().WorkerLeftBehind()) << "the worker ended";
  EXPECT_TRUE(window.events.empty()) << "nothing delivered after the shutdown";
  // The look-up comes back to its own record only.
  latch->Open();
  WaitFor([] { return false; }, 100);
  // A look-up after the next start is not cut short.
  SetLookUpFunction(nullptr);
  ASSERT_NE(Start(client, window), nullptr);
  uint32_t ipv4 = 0;
  int error = 0;
  EXPECT_TRUE(LookUpName("127.0.0.9", ipv4, &error));
  EXPECT_EQ(ipv4, 0x7F000009u);
  library->Shutdown();
}

TEST_F(SessionShutdown, AWorkerStuckPastTheBoundIsLeftBehindAndEndsByItself) {
  static Latch* latch = new Latch;
  CVantorSessionManager& m = CVantorSessionManager::Instance();
  m.SetShutdownBound(300);
  m.SetSocketFactory([](link::IRawSocketEvents&) { return std::make_unique<StuckSocket>(*latch); });
  auto client = std::make_unique<TestClient>();
  client->AddSignCentre("127.0.0.1");
  EventWindow window;
  IVantorSession* session = Start(*client, window);
  ASSERT_NE(session, nullptr);
  uint32_t id = 0;
  ASSERT_EQ(session->OpenSession(51000, 0, &id, 180, window.m_hWnd, nullptr, nullptr, 0, 1, 1, 0, nullptr), 0);
  ASSERT_TRUE(WaitFor([&] { return latch->entered() == 1; }, 10000)) << "the worker connects to the sign centre";
  auto start = std::chrono::steady_clock::now();
  library->Shutdown();
  double waited = SecondsSince(start);
  EXPECT_GE(waited, 0.3);
  EXPECT_LT(waited, 3.0);
  ASSERT_TRUE(m.WorkerLeftBehind());
  // Not again while the worker runs.
  TestClient second;
  EXPECT_EQ(Start(second, window), nullptr);
  // The caller frees its client; the worker's call returns and it ends,
  // touching none of it.
  const int loginCalls = client->loginCalls;
  client.reset();
  latch->Open();
  ASSERT_TRUE(WaitFor([&] { return !m.WorkerLeftBehind(); }, 10000)) << "the worker ended by itself";
  EXPECT_EQ(loginCalls, 1);
  EXPECT_TRUE(window.events.empty()) << "nothing delivered after the shutdown";
  // Then the library starts and stops as before.
  m.SetSocketFactory(nullptr);
  ASSERT_NE(Start(second, window), nullptr);
  start = std::chrono::steady_clock::now();
  library->Shutdown();
  EXPECT_LT(SecondsSince(start), 2.0);
  EXPECT_FALSE(m.WorkerLeftBehind());
}

}  // namespace
}  // namespace quill::vantor::testing

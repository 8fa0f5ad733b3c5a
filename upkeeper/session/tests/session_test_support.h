// What the session library's tests share: a scripted IVantorClient, a
// window that keeps the events it is sent, peers that run the sign centre's
// and the service server's sessions on real loopback sockets inside the
// test process, and a wait that serves the thread's messages.
#pragma once

#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "messages.h"
#include "peer_support.h"
#include "qt_wait.h"
#include "vantor_api.h"

namespace quill::vantor::testing {

// What the library asks, answered from fields the test sets.
class TestClient : public IVantorClient {
 public:
  std::vector<SignCenterAddress> addresses;
  int loginType = 0;
  std::string user = "10001";
  std::string password = "secret";
  bool supply = true;
  std::deque<int> askPasswordAnswers;  // then 0
  int temporaryAnswer = 0;
  int selectAnswer = 0;  // 0: the user gives up
  int selectIndex = 0;
  int regionId = 7;
  int testServers = 0;
  // Runs inside GetLoginInfo, on the worker.
  std::function<void()> duringLogin;
  std::atomic<int> loginCalls{0}, askPasswordCalls{0}, selectCalls{0}, temporaryCalls{0};
  std::atomic<int> freed{0};
  std::atomic<bool> loginReturned{false};

  void AddSignCentre(const std::string& host, int port = 4010) {
    SignCenterAddress a{};
    std::strncpy(a.host, host.c_str(), sizeof a.host - 1);
    a.port = port;
    addresses.push_back(a);
  }

  // The optional extensions the client answers (none unless set).
  IVantorSignObserver* observer = nullptr;
  IVantorServerChooser* chooser = nullptr;
  void* QueryInterface(int id) override {
    if (id == VANTOR_IID_SIGN_OBSERVER) return observer;
    if (id == VANTOR_IID_SERVER_CHOOSER) return chooser;
    return id == VANTOR_IID_CLIENT ? this : nullptr;
  }
  int GetLoginInfo(SignCenterAddress** out, int* count, int* type, char userOut[256], char passwordOut[32],
                   int* passwordLength, int) override {
    ++loginCalls;
    if (duringLogin) duringLogin();
    loginReturned = true;
    if (!supply) return 0;
    *out = new SignCenterAddress[addresses.size()];
    std::copy(addresses.begin(), addresses.end(), *out);
    *count = int(addresses.size());
    *type = loginType;
    std::strncpy(userOut, user.c_str(), 255);
    int n = int(std::min<size_t>(password.size(), size_t(*passwordLength)));
    std::memcpy(passwordOut, password.data(), size_t(n));
    *passwordLength = n;
    return 1;
  }
  void FreeBuffer(SignCenterAddress* a) override {
    ++freed;
    delete[] a;
  }
  int OnTemporaryPassword(int, const char*) override {
    ++temporaryCalls;
    return temporaryAnswer;
  }
  int GetRegionId() override {
    if (regionHook) regionHook();
    return regionId;
  }
  std::function<void()> regionHook;
  int SelectServer(uint32_t, const char*, int, ServerListRecord*, int* index) override {
    ++selectCalls;
    *index = selectIndex;
    return selectAnswer;
  }
  int AskPassword() override {
    ++askPasswordCalls;
    if (askPasswordAnswers.empty()) return 0;
    int a = askPasswordAnswers.front();
    askPasswordAnswers.pop_front();
    return a;
  }
  int IncludeTestServers() override { return testServers; }
  void GetExtraSignData(uint8_t key[32], uint32_t* flags) override {
    std::memcpy(key, extraKey.data(), 32);
    *flags = extraFlags;
  }
  void ReleaseExtraSignData(const uint8_t* key) override {
    std::lock_guard lock(keysMu);
    releasedKeys.emplace_back(key, key + 32);
  }
  // The keyed exchange: a nonzero low half of the flags is its mode value.
  std::array<uint8_t, 32> extraKey{};
  uint32_t extraFlags = 0;
  std::mutex keysMu;
  std::vector<std::vector<uint8_t>> releasedKeys;
};

// An event as the receiver saw it, with a copy of its body.
struct SeenEvent {
  VantorEvent event{};
  std::vector<uint8_t> body;
  std::string text() const { return event.text; }
};

inline SeenEvent Copy(const VantorEvent* e) {
  SeenEvent s;
  s.event = *e;
  if (e->body && e->bodyLength) s.body.assign(e->body, e->body + e->bodyLength);
  s.event.body = nullptr;
  return s;
}

// The owner window: keeps every library event and sign-centre notice.
class EventWindow : public CMessageWindow {
 public:
  EventWindow() {
    sessionMessage = RegisterWindowMessage(kVantorSessionEventMessage);
    signMessage = RegisterWindowMessage(kVantorSignEventMessage);
    requestMessage = RegisterWindowMessage(kVantorRequestEventMessage);
    notifyMessage = RegisterWindowMessage("Sign Server Notify");
    textMessage = RegisterWindowMessage("Sign Server Message");
    passwordMessage = RegisterWindowMessage(kVantorChangePasswordMessage);
    CreateMessageWindow("session test owner");
  }
  ~EventWindow() override { DestroyWindow(); }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == sessionMessage || message == signMessage || message == requestMessage) {
      auto* e = reinterpret_cast<VantorEvent*>(wParam);
      std::lock_guard lock(mu);
      events.push_back(Copy(e));
      if (claim && (e->type == VANTOR_SERVER_REQUEST || e->type == VANTOR_SERVER_NOTICE)) e->handled = 1;
      if (onEvent) onEvent(*e);
      return 0;
    }
    if (message == WM_USER + 7) {
      ++probes;
      return 0;
    }
    if (message == passwordMessage) {
      std::lock_guard lock(mu);
      passwordTexts.emplace_back(reinterpret_cast<const char*>(wParam));
      return 0;
    }
    if (message == notifyMessage) {
      std::lock_guard lock(mu);
      notices.push_back(uint32_t(wParam));
      return 0;
    }
    if (message == textMessage) {
      char* text = reinterpret_cast<char*>(wParam);
      std::lock_guard lock(mu);
      messages.emplace_back(text);
      delete[] text;
      return 0;
    }
    return CMessageWindow::WindowProc(message, wParam, lParam);
  }

  std::vector<SeenEvent> Of(int type) {
    std::lock_guard lock(mu);
    std::vector<SeenEvent> out;
    for (const SeenEvent& e : events)
      if (e.event.type == type) out.push_back(e);
    return out;
  }
  bool Has(int type) { return !Of(type).empty(); }
  std::vector<int> Types() {
    std::lock_guard lock(mu);
    std::vector<int> out;
    for (const SeenEvent& e : events) out.push_back(e.event.type);
    return out;
  }

  std::mutex mu;
  std::vector<SeenEvent> events;
  std::vector<uint32_t> notices;
  std::vector<std::string> messages;
  std::vector<std::string> passwordTexts;  // ends of password changes
  bool claim = true;
  std::atomic<int> probes{0};
  std::function<void(VantorEvent&)> onEvent;
  UINT sessionMessage, signMessage, requestMessage, notifyMessage, textMessage, passwordMessage;
};

// Any session object with OnBytes and Finished, served on a loopback
// listener of the test process, one object per connection.
template <class Session>
class InProcessPeer {
 public:
  using Factory = std::function<std::unique_ptr<Session>()>;
  InProcessPeer(const std::string& address, uint16_t port, Factory factory)
      : factory_(std::move(factory)),
        listener_([this](int fd) { Serve(fd); }, address, port) {}
  uint16_t port() const { return listener_.port(); }
  bool ok() const { return listener_.ok(); }
  int accepted() const { return listener_.accepted(); }
  int closed() const { return closed_; }

 private:
  void Serve(int fd);
  Factory factory_;
  std::atomic<int> closed_{0};
  link::testing::TcpListener listener_;
};

// A peer that takes everything and never answers.
struct SilentSession {
  std::vector<uint8_t> OnBytes(const uint8_t*, size_t) { return {}; }
  bool Finished() const { return false; }
};

void ServeBytes(int fd, const std::function<std::vector<uint8_t>(const uint8_t*, size_t)>& onBytes,
                const std::function<bool()>& finished, const std::function<bool()>& reset);

template <class Session>
void InProcessPeer<Session>::Serve(int fd) {
  std::unique_ptr<Session> s = factory_();
  ServeBytes(
      fd, [&](const uint8_t* d, size_t n) { return s->OnBytes(d, n); }, [&] { return s->Finished(); },
      [&] {
        if constexpr (requires { s->ResetWanted(); }) return s->ResetWanted();
        return false;
      });
  ++closed_;
}

}  // namespace quill::vantor::testing

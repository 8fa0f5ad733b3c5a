// A sign centre and a service server inside the test process, on real
// loopback sockets of an address of their own, and the library initialised
// with a scripted client and an owner window.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "service_server_session.h"
#include "session_test_support.h"
#include "sign_centre_session.h"
#include "vantor_session_manager.h"

namespace quill::vantor::testing {

class SessionFixture : public ::testing::Test {
 public:
  // Tests change the scripts before Start().
  void SetUp() override {
    address = tools::UniqueLoopbackAddress();
    sign.errorForm = signcentre::ErrorForm::kRefusalCode;
    sign.passwords["10001"] = "secret";
    sign.signature.personId = 10001;
    sign.signature.trailerPayload.assign(32, 0x51);
    server.services[51000] = {};
    server.log = [this](const std::string& line) {
      std::lock_guard lock(logMu);
      log.push_back(line);
    };
    client.AddSignCentre(address);
  }

  // withServer: the sign data names the service server (key 5).
  void Start(bool withServer = true) {
    servicePeer = std::make_unique<InProcessPeer<serviceserver::CServiceServerSession>>(
        address, 0, [this] { return std::make_unique<serviceserver::CServiceServerSession>(server); });
    ASSERT_TRUE(servicePeer->ok());
    if (withServer) sign.signature.servers.push_back({servicePeer->port(), address, "更新服务器", 5, 1});
    if (silentSign) {
      silentPeer = std::make_unique<InProcessPeer<SilentSession>>(
          address, 4010, [] { return std::make_unique<SilentSession>(); });
      ASSERT_TRUE(silentPeer->ok());
    } else {
      signPeer = std::make_unique<InProcessPeer<signcentre::CSignCentreSession>>(
          address, 4010, [this] { return std::make_unique<signcentre::CSignCentreSession>(sign); });
      ASSERT_TRUE(signPeer->ok());
    }
    library = GetVantorLibrary();
    library->SetClientParams(1000, 0);
    session = library->Initialize(&client, &proxy, cacheFolder.c_str(), 0, nullptr, window.m_hWnd);
    ASSERT_NE(session, nullptr);
  }

  void TearDown() override {
    if (library) library->Shutdown();
  }

  uint32_t Open(int timeout = 180, uint32_t service = 51000) {
    uint32_t id = 0;
    EXPECT_EQ(session->OpenSession(service, 0, &id, timeout, window.m_hWnd, nullptr, nullptr, 0, 1, 1, 0, nullptr),
              0);
    return id;
  }

  bool WaitForEvent(int type, size_t count = 1, int ms = 20000) {
    return WaitFor([&] { return window.Of(type).size() >= count; }, ms);
  }

  // Waits for the peer's log to show what the worker did, delivering
  // nothing to this thread meanwhile (its events stay queued).
  bool LoggedWithoutDelivering(const std::function<bool()>& done, int ms = 20000) {
    for (int waited = 0; !done() && waited < ms; waited += 10)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
  }

  bool Logged(const std::string& prefix) {
    std::lock_guard lock(logMu);
    for (const std::string& l : log)
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  }
  std::vector<std::string> LogLines(const std::string& prefix) {
    std::lock_guard lock(logMu);
    std::vector<std::string> out;
    for (const std::string& l : log)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }

  std::string address;
  std::mutex logMu;
  std::vector<std::string> log;
  bool silentSign = false;  // a sign centre that never answers
  signcentre::Script sign;
  serviceserver::Script server;
  TestClient client;
  EventWindow window;
  ProxyInfo proxy{};
  std::string cacheFolder;  // empty: no sign cache
  IVantorLibrary* library = nullptr;
  IVantorSession* session = nullptr;
  std::unique_ptr<InProcessPeer<serviceserver::CServiceServerSession>> servicePeer;
  std::unique_ptr<InProcessPeer<signcentre::CSignCentreSession>> signPeer;
  std::unique_ptr<InProcessPeer<SilentSession>> silentPeer;
  // A second service server, for redirections.
  serviceserver::Script secondScript;
  std::unique_ptr<InProcessPeer<serviceserver::CServiceServerSession>> secondPeer;
};

}  // namespace quill::vantor::testing

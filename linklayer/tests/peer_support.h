// What the peer tests share besides tools/common/peer_process.h: listeners
// of their own in the test process (a TCP echo server behind the proxies,
// the scripted proxy) and blocking helpers over descriptors.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "peer_process.h"

namespace quill::link::testing {

using tools::CPeerProcess;
using tools::FreePortOn;
using tools::UniqueLoopbackAddress;
using tools::WaitForPort;

// A fresh folder under the test's temporary folder, and its removal once
// the test is over (kept, with the peers' logs, when it failed).
std::string MakeTempFolder(const std::string& name);
void RemoveTempFolderUnlessFailed(const std::string& folder);
void WriteFile(const std::string& path, const std::string& text);
bool ProgramExists(const std::string& path);

// Debian's proxies, listening on a free port of `address` with a
// configuration written into `folder`; the port, or 0 when the program is
// missing or did not come up.
uint16_t StartMicrosocks(CPeerProcess& process, const std::string& address, const std::string& folder,
                         const std::string& user = "", const std::string& password = "");
// SOCKS4 and SOCKS5 without authentication.
uint16_t StartDante(CPeerProcess& process, const std::string& address, const std::string& folder);
// HTTP CONNECT, with Basic authentication when a user is given.
uint16_t StartTinyproxy(CPeerProcess& process, const std::string& address, const std::string& folder,
                        const std::string& user = "", const std::string& password = "");

// Accepts on 127.0.0.1 and hands each connection to a handler on its own
// thread; the handler owns the descriptor.
class TcpListener {
 public:
  using Handler = std::function<void(int fd)>;
  explicit TcpListener(Handler handler, const std::string& address = "127.0.0.1", uint16_t port = 0);
  ~TcpListener();
  uint16_t port() const { return port_; }
  bool ok() const { return fd_ >= 0; }
  int accepted() const { return accepted_; }

 private:
  void Loop();
  Handler handler_;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::thread thread_;
  std::vector<std::thread> workers_;
};

// Echoes every byte back until the peer closes.
std::unique_ptr<TcpListener> StartEchoServer(const std::string& address = "127.0.0.1", uint16_t port = 0);

// Blocking helpers over a descriptor.
bool SendAllBytes(int fd, const std::string& bytes);
// Reads exactly n bytes, or returns what came before the close or timeout.
std::string ReadBytes(int fd, size_t n, int timeoutMs = 5000);
// Reads up to and including "\r\n\r\n".
std::string ReadHttpHeader(int fd, int timeoutMs = 5000);
int ConnectTcp(const std::string& host, uint16_t port);
// Copies both ways between two descriptors until either side closes.
void Relay(int a, int b);

}  // namespace quill::link::testing

// What the peer tests share: free loopback ports, outside programs (the
// Debian proxies) started for one test and stopped after it, and a TCP echo
// server that stands behind the proxies.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace quill::link::testing {

// A port on 127.0.0.1 that nothing listens on right now.
uint16_t FreePort();
// Waits until something accepts on host:port; false after timeoutMs.
bool WaitForPort(const std::string& host, uint16_t port, int timeoutMs = 5000);
// A fresh folder under the test's temporary folder.
std::string MakeTempFolder(const std::string& name);
void WriteFile(const std::string& path, const std::string& text);
bool ProgramExists(const std::string& path);

// One outside program, stopped (by its own pid) when this goes away.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { Stop(); }
  bool Start(const std::vector<std::string>& argv, const std::string& logPath);
  void Stop();
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
};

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

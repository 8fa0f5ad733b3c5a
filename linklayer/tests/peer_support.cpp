/*
 * Gives the tests their network peers: proxy programs run as child processes, listeners inside the
 * test process, and blocking helpers over descriptors. Each proxy starter picks a free port,
 * builds the arguments or configuration around it and goes through Launch, which hands the port
 * back only once something answers there. TcpListener accepts on one thread and runs its handler
 * on another for each connection. The handler must close its descriptor, and destroying the
 * listener waits for every handler to return.
 */
#include "peer_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

namespace quill::link::testing {

// The host must be dotted IPv4 text, since inet_pton looks up no names. The caller owns the
// returned descriptor; -1 means the connection was refused or failed.
int ConnectTcp(const std::string& host, uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  inet_pton(AF_INET, host.c_str(), &a.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  // Without Nagle's delay, the small writes of a handshake leave at once instead of waiting for an
  // acknowledgement.
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

std::string MakeTempFolder(const std::string& name) {
  std::string base = ::testing::TempDir() + "quill_" + std::to_string(getpid()) + "_" + name;
  std::string dir = base;
  // mkdir itself tests whether the name is free, so two callers can't end up sharing a folder. A
  // second request for "x" in the same process gets the name ending in "_x_1".
  for (int i = 1; mkdir(dir.c_str(), 0700) != 0; ++i) dir = base + "_" + std::to_string(i);
  return dir;
}

void RemoveTempFolderUnlessFailed(const std::string& folder) {
  if (folder.empty() || ::testing::Test::HasFailure()) return;
  // With an error_code, a removal that fails stays silent instead of throwing during cleanup.
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the
// file, so a program launched next reads the whole text.
void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

bool ProgramExists(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

namespace {

uint16_t Launch(CPeerProcess& process, const std::vector<std::string>& argv, const std::string& address,
                uint16_t port, const std::string& log) {
  // Evaluated left to right: nothing is started without a port and an executable, and the wait
  // begins only after a successful start. Stop then ends a child that runs but never opened its
  // port.
  if (port == 0 || !ProgramExists(argv[0]) || !process.Start(argv, log) || !WaitForPort(address, port)) {
    process.Stop();
    return 0;
  }
  return port;
}

// The user and group the tests run as: a proxy that kept them never changes
// its credentials, so it still ends with the test process.
std::string UserName() {
  // A user id without a passwd entry, as in some containers, gives null here.
  const passwd* p = getpwuid(getuid());
  return p ? p->pw_name : "nobody";
}
std::string GroupName() {
  const group* g = getgrgid(getgid());
  return g ? g->gr_name : "nogroup";
}

}  // namespace

uint16_t StartMicrosocks(CPeerProcess& process, const std::string& address, const std::string& folder,
                         const std::string& user, const std::string& password) {
  uint16_t port = FreePortOn(address);
  std::vector<std::string> argv = {"/usr/bin/microsocks", "-i", address, "-p", std::to_string(port)};
  if (!user.empty()) argv.insert(argv.end(), {"-u", user, "-P", password});
  return Launch(process, argv, address, port, folder + "/microsocks_" + std::to_string(port) + ".log");
}

uint16_t StartDante(CPeerProcess& process, const std::string& address, const std::string& folder) {
  uint16_t port = FreePortOn(address);
  // The port in the name keeps the configuration, pid and log files of several instances in one
  // folder apart.
  std::string name = folder + "/danted_" + std::to_string(port);
  // Its user-name method checks system accounts: without authentication.
  WriteFile(name + ".conf", "logoutput: stderr\ninternal: " + address + " port = " + std::to_string(port) +
                                "\nexternal: 127.0.0.1\nsocksmethod: none\nclientmethod: none\n"
                                "user.privileged: " + UserName() + "\nuser.unprivileged: " + UserName() + "\n"
                                "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                                "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 command: connect }\n");
  return Launch(process, {"/usr/sbin/danted", "-f", name + ".conf", "-p", name + ".pid"}, address, port,
                name + ".log");
}

uint16_t StartTinyproxy(CPeerProcess& process, const std::string& address, const std::string& folder,
                        const std::string& user, const std::string& password) {
  uint16_t port = FreePortOn(address);
  std::string name = folder + "/tinyproxy_" + std::to_string(port);
  // Connections to an address of 127.0.0.0/8 come from that address.
  std::string text = "Port " + std::to_string(port) + "\nListen " + address +
                     "\nTimeout 30\nMaxClients 10\nAllow 127.0.0.0/8\n"
                     "User " + UserName() + "\nGroup " + GroupName() + "\nLogLevel Error\n";
  if (!user.empty()) text += "BasicAuth " + user + " " + password + "\n";
  WriteFile(name + ".conf", text);
  // The -d option keeps tinyproxy in the foreground, so the process object holds the proxy itself
  // and not a parent that exits.
  return Launch(process, {"/usr/bin/tinyproxy", "-d", "-c", name + ".conf"}, address, port, name + ".log");
}

TcpListener::TcpListener(Handler handler, const std::string& address, uint16_t port)
    : handler_(std::move(handler)) {
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  // Lets a fixed port be bound again while connections of an earlier listener are still in
  // TIME_WAIT.
  setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  inet_pton(AF_INET, address.c_str(), &a.sin_addr);
  // On failure fd_ goes back to -1 and no thread starts, so ok() is false and the destructor has
  // nothing to join.
  if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 16) != 0) {
    close(fd_);
    fd_ = -1;
    return;
  }
  // For port 0 the kernel has chosen one; getsockname tells which.
  socklen_t len = sizeof a;
  getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  // Started last, because Loop uses fd_ from its first step.
  thread_ = std::thread([this] { Loop(); });
}

// The order matters. The accept thread is joined before workers_ is walked, since Loop appends to
// that vector without a lock, and fd_ is closed only after the join, so Loop never polls a
// descriptor number that has been reused.
TcpListener::~TcpListener() {
  stop_ = true;
  if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) close(fd_);
  for (std::thread& w : workers_)
    if (w.joinable()) w.join();
}

void TcpListener::Loop() {
  while (!stop_) {
    pollfd p{fd_, POLLIN, 0};
    // The 50 ms limit bounds how long a set stop_ can go unnoticed.
    if (poll(&p, 1, 50) <= 0) continue;
    int c = accept(fd_, nullptr, nullptr);
    if (c < 0) continue;
    int one = 1;
    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Counted before the handler starts, so a client that has received an answer already finds its
    // connection in accepted().
    ++accepted_;
    workers_.emplace_back([this, c] { handler_(c); });
  }
}

std::unique_ptr<TcpListener> StartEchoServer(const std::string& address, uint16_t port) {
  return std::make_unique<TcpListener>(
      [](int fd) {
        char buf[4096];
        for (;;) {
          pollfd p{fd, POLLIN, 0};
          // Ten seconds of silence also end the echo, which keeps an idle client from holding up
          // the listener's destructor for longer.
          if (poll(&p, 1, 10000) <= 0) break;
          ssize_t n = recv(fd, buf, sizeof buf, 0);
          if (n <= 0 || !SendAllBytes(fd, std::string(buf, size_t(n)))) break;
        }
        close(fd);
      },
      address, port);
}

bool SendAllBytes(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a closed
    // peer into an error instead of a SIGPIPE that would end the test process.
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += size_t(n);
  }
  return true;
}

// The timeout applies to each wait, not to the whole read: with 5000 ms, ten bytes arriving 4
// seconds apart are all still read.
std::string ReadBytes(int fd, size_t n, int timeoutMs) {
  std::string out;
  while (out.size() < n) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) break;
    char buf[4096];
    // Asks for no more than is missing, so later bytes stay in the socket for the next reader.
    ssize_t got = recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
    if (got <= 0) break;
    out.append(buf, size_t(got));
  }
  return out;
}

// Reads one byte at a time so that a body or tunnel data right behind the header stays unread. A
// close, a timeout or the 65536 byte limit returns text without the final blank line.
std::string ReadHttpHeader(int fd, int timeoutMs) {
  std::string out;
  while (out.size() < 65536 && (out.size() < 4 || out.compare(out.size() - 4, 4, "\r\n\r\n") != 0)) {
    std::string c = ReadBytes(fd, 1, timeoutMs);
    if (c.empty()) break;
    out += c;
  }
  return out;
}

void Relay(int a, int b) {
  char buf[16384];
  for (;;) {
    pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    if (poll(p, 2, 10000) <= 0) break;
    bool done = false;
    for (int i = 0; i < 2 && !done; ++i) {
      // Hang-up and error count as readable, so that recv reports them and ends the loop.
      if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = recv(p[i].fd, buf, sizeof buf, 0);
      if (n <= 0 || !SendAllBytes(p[1 - i].fd, std::string(buf, size_t(n)))) done = true;
    }
    if (done) break;
  }
  // Only shuts both sides down; closing the descriptors remains the caller's task.
  shutdown(a, SHUT_RDWR);
  shutdown(b, SHUT_RDWR);
}

}  // namespace quill::link::testing

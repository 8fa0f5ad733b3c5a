/*
 * Serves all connections from one thread around a single poll call. Each turn runs the sessions'
 * due timers, waits for traffic, accepts at most one connection, then reads and writes for the
 * others and closes those that are done. Whatever a session returns is queued in its connection's
 * out buffer and leaves from there, so sessions never touch a socket. A signal only sets g_stop,
 * which the loop checks at the top of each turn.
 */
#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>

namespace quill::tools {
namespace {

volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

// Output waits in out until the socket takes it. Once closing is set the session gets no more
// input or timer calls, and the connection is dropped after out has emptied.
struct Connection {
  std::unique_ptr<ILoopbackSession> session;
  std::vector<uint8_t> out;
  bool closing = false;
};

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) {
  out.insert(out.end(), more.begin(), more.end());
}

}  // namespace

// NextTimerMs must answer on this clock; it is steady, so setting the system time moves no timer.
int64_t LoopNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string Option(int argc, char** argv, const std::string& name, const std::string& fallback) {
  // Stopping one short of argc means a name given last, without a value, yields the fallback.
  for (int i = 1; i + 1 < argc; ++i)
    if (name == argv[i]) return argv[i + 1];
  return fallback;
}

std::vector<std::string> Options(int argc, char** argv, const std::string& name) {
  std::vector<std::string> out;
  for (int i = 1; i + 1 < argc; ++i)
    if (name == argv[i]) out.push_back(argv[++i]);
  return out;
}

int RunLoopbackServer(const std::string& address, uint16_t port, const SessionFactory& factory,
                      const LoopOptions& options) {
  const size_t writeChunk = options.writeChunk;
  signal(SIGTERM, OnSignal);
  signal(SIGINT, OnSignal);
  signal(SIGPIPE, SIG_IGN);
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  // Lets a restarted server bind while old connections on the port are still in TIME_WAIT.
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1 ||
      bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 16) != 0) {
    std::fprintf(stderr, "cannot listen on %s:%u: %s\n", address.c_str(), port, std::strerror(errno));
    return 2;
  }
  // The line a starter waits for; with port 0 it names the port taken.
  socklen_t alen = sizeof a;
  if (getsockname(listener, reinterpret_cast<sockaddr*>(&a), &alen) == 0) port = ntohs(a.sin_port);
  // Runs before the line below is written, so a starter that has seen the line can count on the
  // callback having finished.
  if (options.onListening) options.onListening(port);
  // CPeerProcess::StartServer searches for "listening on " and reads the port after the line's
  // last colon, so the two must change together.
  std::fprintf(stderr, "listening on %s:%u\n", address.c_str(), port);
  std::fflush(stderr);
  std::map<int, Connection> conns;
  while (!g_stop) {
    int64_t now = LoopNowMs();
    if (options.onTurn) options.onTurn(now);
    // Sessions whose timer is due produce their timed output first.
    int timeout = 200;
    for (auto& [fd, c] : conns) {
      if (c.closing) continue;
      int64_t due = c.session->NextTimerMs();
      if (due >= 0 && due <= now) {
        Append(c.out, c.session->OnTimer(now, c.out.size()));
        c.closing = c.session->Finished();
        due = c.session->NextTimerMs();
      }
      // The nearest timer shortens the wait: due in 30 ms gives 30, and a later one due in 120
      // leaves it at 30. One already overdue gives 0, so poll returns at once.
      if (due >= 0) timeout = int(std::clamp<int64_t>(due - now, 0, timeout));
    }
    std::vector<pollfd> fds = {{listener, POLLIN, 0}};
    // POLLOUT is asked for only while output waits; an idle socket is nearly always writable and
    // would keep the loop spinning.
    for (auto& [fd, c] : conns) fds.push_back({fd, short(POLLIN | (c.out.empty() ? 0 : POLLOUT)), 0});
    if (poll(fds.data(), fds.size(), timeout) <= 0) continue;
    if (fds[0].revents & POLLIN) {
      int fd = accept(listener, nullptr, nullptr);
      if (fd >= 0) {
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        Connection c;
        c.session = factory();
        c.out = c.session->OnOpen();
        c.closing = c.session->Finished();
        // The new connection is not in fds yet, so its greeting goes out on a later turn.
        conns.emplace(fd, std::move(c));
      }
    }
    std::vector<int> dead;
    for (size_t i = 1; i < fds.size(); ++i) {
      int fd = fds[i].fd;
      Connection& c = conns[fd];
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
        uint8_t buf[16384];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        // The client's end or an error drops the connection together with any output still queued.
        if (n <= 0) {
          dead.push_back(fd);
          continue;
        }
        // Bytes arriving after the session finished are read but discarded; left unread, they
        // would make poll report them again and again.
        if (!c.closing) {
          std::vector<uint8_t> answer = c.session->OnBytes(buf, size_t(n));
          c.out.insert(c.out.end(), answer.begin(), answer.end());
          c.closing = c.session->Finished();
        }
      }
      if (!c.out.empty()) {
        // With writeChunk 100 and 250 bytes waiting, three turns send 100, 100 and 50.
        size_t n = writeChunk ? std::min(writeChunk, c.out.size()) : c.out.size();
        ssize_t sent = send(fd, c.out.data(), n, MSG_NOSIGNAL);
        if (sent < 0 && errno != EAGAIN) {
          dead.push_back(fd);
          continue;
        }
        if (sent > 0) c.out.erase(c.out.begin(), c.out.begin() + sent);
        if (writeChunk) usleep(1000);  // let the pieces arrive as separate reads
        if (c.out.empty() && !c.closing) {
          // Queued for the next turn, which hands received bytes to the session before it sends.
          // An empty answer ends the series until other output has been sent.
          Append(c.out, c.session->OnDrained());
          c.closing = c.session->Finished();
        }
      }
      if (c.closing && c.out.empty()) dead.push_back(fd);
    }
    for (int fd : dead) {
      // Looking up a missing key with conns[fd] would create an entry whose session is null.
      if (!conns.count(fd)) continue;
      if (conns[fd].session->ResetWanted()) {
        // Lingering for zero seconds makes close send a reset instead of an orderly end.
        linger hard{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
      }
      close(fd);
      conns.erase(fd);
    }
  }
  for (auto& [fd, c] : conns) close(fd);
  close(listener);
  return 0;
}

}  // namespace quill::tools

/*
 * Starts helper programs for tests, feeds them lines, waits until they are ready and ends them.
 * Start forks, and the child goes through Exec while the parent keeps pid_ and the write end of
 * the input pipe in input_. StartServer adds a wait for the ready line, which it reads back from
 * the log file. Exited and Stop both collect the child and set pid_ to -1, so a number the system
 * may have reused is never signalled.
 */
#include "peer_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

namespace quill::tools {
namespace {

// Takes numeric IPv4 addresses only; a host name gives false.
bool MakeAddress(const std::string& address, uint16_t port, sockaddr_in& a) {
  a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  return inet_pton(AF_INET, address.c_str(), &a.sin_addr) == 1;
}

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Child side of a start: output to `out`, input from `in` (else nothing),
// then the program, which ends with the test process even when that one is
// killed.
[[noreturn]] void Exec(const std::vector<std::string>& argv, int out, pid_t parent, const std::vector<int>& keep = {},
                       int in = -1) {
  // Linux sends this signal when the thread that forked ends, so Start must be called from a
  // thread that outlives the program.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // If the parent ended before prctl took effect, no signal would ever come; a changed parent id
  // reveals that.
  if (getppid() != parent) _exit(127);
  // Clears close-on-exec in the child alone; the parent's descriptors keep their flag.
  for (int fd : keep) fcntl(fd, F_SETFD, 0);
  if (out >= 0) {
    // Both streams share one open file and its offset, so their output follows on instead of
    // overwriting.
    dup2(out, 1);
    dup2(out, 2);
  }
  if (in >= 0) {
    dup2(in, 0);
  } else {
    int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, 0);
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Takes argv[0] as a path, without searching PATH, and returns only on failure. _exit then skips
  // the exit handlers and buffered output copied from the parent.
  execv(args[0], args.data());
  _exit(127);
}

}  // namespace

std::string UniqueLoopbackAddress() {
  static std::mt19937 random{std::random_device{}() ^ uint32_t(getpid())};
  std::uniform_int_distribution<int> second(100, 250), third(0, 255), fourth(1, 254);
  return "127." + std::to_string(second(random)) + "." + std::to_string(third(random)) + "." +
         std::to_string(fourth(random));
}

// Binding to port 0 lets the system choose. The port is released again on return, so it was free
// but is not reserved; 0 means failure.
uint16_t FreePortOn(const std::string& address) {
  sockaddr_in a;
  if (!MakeAddress(address, 0, a)) return 0;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  uint16_t port = 0;
  socklen_t len = sizeof a;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

bool WaitForPort(const std::string& address, uint16_t port, int timeoutMs) {
  sockaddr_in a;
  if (!MakeAddress(address, port, a)) return false;
  int64_t end = NowMs() + timeoutMs;
  // The program gives no sign when it is ready: ask until it answers.
  for (;;) {
    // Each try takes a fresh socket. The one that succeeds is closed at once, so the server sees a
    // short connection without data.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool up = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (fd >= 0) close(fd);
    if (up) return true;
    if (NowMs() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// True means only that the fork worked: a program that cannot be run shows up later as exit code
// 127 through Exited.
bool CPeerProcess::Start(const std::vector<std::string>& argv, const std::string& logPath,
                         const std::vector<int>& keepFds, bool withInput) {
  Stop();
  int input[2] = {-1, -1};
  // Close-on-exec keeps the write end out of the started program; holding it, the program would
  // never see the end of its own input.
  if (withInput && pipe2(input, O_CLOEXEC) != 0) return false;
  // Truncated before the fork, so StartServer cannot find the ready line of an earlier run. If the
  // open fails, the child keeps the parent's output.
  int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  pid_t self = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    if (log >= 0) close(log);
    for (int fd : input)
      if (fd >= 0) close(fd);
    return false;
  }
  if (pid == 0) Exec(argv, log, self, keepFds, input[0]);
  if (log >= 0) close(log);
  // With the parent's copy of the read end closed, writing to an ended program fails instead of
  // filling the pipe.
  if (input[0] >= 0) close(input[0]);
  input_ = input[1];
  pid_ = pid;
  return true;
}

bool CPeerProcess::Send(const std::string& line) {
  if (input_ < 0) return false;
  // A peer that ended makes the write fail, not the test process end.
  static const bool ignorePipe = (signal(SIGPIPE, SIG_IGN), true);
  (void)ignorePipe;
  const std::string bytes = line + "\n";
  size_t done = 0;
  // A write may take only part of the line, so the rest is sent in further rounds; after a failure
  // part of it may already have gone out.
  while (done < bytes.size()) {
    ssize_t n = write(input_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Also true when nothing was started or the end was already collected; status is filled only by
// the call that collects it, as the raw waitpid value.
bool CPeerProcess::Exited(int* status) {
  if (pid_ <= 0) return true;
  int st = 0;
  if (waitpid(pid_, &st, WNOHANG) != pid_) return false;
  pid_ = -1;
  if (status) *status = st;
  return true;
}

bool CPeerProcess::StartServer(const std::vector<std::string>& argv, const std::string& logPath, uint16_t* port,
                               int timeoutMs) {
  // All its output goes to the log, what it says after the ready line too
  // (the quote server's counts of pushes); the ready line is read from there.
  if (!Start(argv, logPath)) return false;
  int log = open(logPath.c_str(), O_RDONLY | O_CLOEXEC);
  std::string seen;
  int64_t end = NowMs() + timeoutMs;
  bool ready = false;
  while (!ready && log >= 0) {
    char buf[512];
    ssize_t n = read(log, buf, sizeof buf);
    if (n > 0) {
      seen.append(buf, size_t(n));
      size_t at = seen.find("listening on ");
      if (at != std::string::npos && seen.find('\n', at) != std::string::npos) {
        std::string line = seen.substr(at, seen.find('\n', at) - at);
        size_t colon = line.rfind(':');
        if (port) *port = colon == std::string::npos ? 0 : uint16_t(std::strtoul(line.c_str() + colon + 1, nullptr, 10));
        ready = true;
      }
      continue;
    }
    // Nothing more written yet: it may still be starting, or have ended.
    if (NowMs() >= end || Exited()) break;
    // At the end of the file read gives 0, but a later read returns what has been appended since.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (log >= 0) close(log);
  if (!ready) Stop();
  return ready;
}

void CPeerProcess::Stop() {
  // Closing the pipe gives the program the end of its input before the signal. It then has two
  // seconds to end before SIGKILL, after which the blocking wait collects it.
  if (input_ >= 0) close(input_);
  input_ = -1;
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int64_t end = NowMs() + 2000;
  while (waitpid(pid_, nullptr, WNOHANG) != pid_) {
    if (NowMs() >= end) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_ = -1;
}

std::string StartSignCentre(CPeerProcess& process, const std::string& program, const std::vector<std::string>& args,
                            const std::string& logFolder) {
  // Another test may hold an address already; a few draws find a free one.
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::string address = UniqueLoopbackAddress();
    std::vector<std::string> argv = {program, "--address", address, "--port", "4010"};
    argv.insert(argv.end(), args.begin(), args.end());
    // The port is fixed, so only a new address avoids a clash. A program that ends early ends the
    // wait too, and after five failures the result is empty.
    if (process.StartServer(argv, logFolder + "/signcentre_" + address + ".log")) return address;
  }
  return {};
}

}  // namespace quill::tools

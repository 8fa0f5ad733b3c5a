#include "process.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "messages.h"
#include "paths.h"
#include "winport_log.h"

HMODULE LoadLibrary(const char* path) {
  if (!path || !*path) return nullptr;
  void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    qCWarning(lcProcess) << "cannot load" << path << ":" << dlerror();
    SetLastError(ERROR_FILE_NOT_FOUND);
  }
  return h;
}

void* GetProcAddress(HMODULE module, const char* name) {
  if (!module || !name) return nullptr;
  dlerror();
  return dlsym(module, name);
}

BOOL FreeLibrary(HMODULE module) { return module && dlclose(module) == 0 ? TRUE : FALSE; }

const char* GetCommandLine() {
  static const std::string line = [] {
    std::ifstream f("/proc/self/cmdline", std::ios::binary);
    std::string raw{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    std::string out;
    size_t start = 0;
    while (start < raw.size()) {
      size_t end = raw.find('\0', start);
      if (end == std::string::npos) end = raw.size();
      if (!out.empty()) out += ' ';
      out += wp::QuoteArgument(raw.substr(start, end - start));
      start = end + 1;
    }
    return out;
  }();
  return line.c_str();
}

namespace wp {

std::string LibraryFileName(const std::string& name) { return "lib" + name + ".so"; }

int64_t StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& workFolder) {
  QStringList args;
  for (const auto& a : arguments) args << QString::fromStdString(a);
  qint64 pid = 0;
  if (!QProcess::startDetached(QString::fromStdString(program), args, QString::fromStdString(workFolder), &pid)) {
    qCWarning(lcProcess) << "cannot start" << program.c_str();
    return 0;
  }
  return pid;
}

namespace {

// Where the started process finds the reading end of its hand-over pipe.
constexpr char kHandOverVariable[] = "QUILL_HANDOVER_FD";

void CloseBoth(int fds[2]) {
  for (int i = 0; i < 2; ++i)
    if (fds[i] >= 0) close(fds[i]);
}

// Moves exactly length bytes to or from a pipe; false at an early end.
bool TransferAll(int fd, void* data, size_t length, bool writing) {
  auto* p = static_cast<char*>(data);
  while (length > 0) {
    ssize_t n = writing ? write(fd, p, length) : read(fd, p, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    length -= size_t(n);
  }
  return true;
}

}  // namespace

int64_t StartProgramWithHandOver(const std::string& program, const std::vector<std::string>& arguments,
                                 const std::string& workFolder, const std::string& handOver) {
  if (program.empty() || handOver.size() > kMaxHandOver) return 0;
  // Everything the new process needs is made before fork: a threaded
  // process may only make async-signal-safe calls between fork and exec.
  int secret[2] = {-1, -1}, report[2] = {-1, -1};
  if (pipe2(secret, O_CLOEXEC) != 0) return 0;
  if (pipe2(report, O_CLOEXEC) != 0) {
    CloseBoth(secret);
    return 0;
  }
  std::vector<std::string> argStore{program};
  argStore.insert(argStore.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore;
  const std::string prefix = std::string(kHandOverVariable) + "=";
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) envStore.emplace_back(*e);
  envStore.push_back(prefix + std::to_string(secret[0]));
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  const char* folder = workFolder.empty() ? nullptr : workFolder.c_str();

  // A middle process detaches the program (new session, reaped by init)
  // and reports its id; the program reports a failed start by its errno.
  pid_t middle = fork();
  if (middle < 0) {
    CloseBoth(secret);
    CloseBoth(report);
    return 0;
  }
  if (middle == 0) {
    setsid();
    pid_t child = fork();
    if (child == 0) {
      int err = 0;
      if (folder && chdir(folder) != 0) err = errno;
      if (!err && fcntl(secret[0], F_SETFD, 0) != 0) err = errno;
      if (!err) {
        execve(argv[0], argv.data(), envp.data());
        err = errno;
      }
      int64_t failed = -int64_t(err ? err : 1);
      (void)!write(report[1], &failed, sizeof failed);
      _exit(127);
    }
    int64_t id = child;
    (void)!write(report[1], &id, sizeof id);
    _exit(child > 0 ? 0 : 1);
  }
  close(secret[0]);
  close(report[1]);
  int status = 0;
  while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  int64_t id = 0, failed = 0;
  bool started = TransferAll(report[0], &id, sizeof id, false) && id > 0;
  // Nothing more arrives once the program's exec closed the pipe.
  if (started && TransferAll(report[0], &failed, sizeof failed, false)) {
    qCWarning(lcProcess) << "cannot start" << program.c_str() << ":" << std::strerror(int(-failed));
    started = false;
  }
  close(report[0]);
  // Fits the pipe's buffer, so the write never waits for the reader. A
  // program that has already ended closed the reader: the write then fails
  // with EPIPE and its SIGPIPE, held back here, must not end this process.
  sigset_t pipeSignal, previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  if (started && !TransferAll(secret[1], const_cast<char*>(handOver.data()), handOver.size(), true)) started = false;
  close(secret[1]);
  const timespec noWait{0, 0};
  while (sigtimedwait(&pipeSignal, nullptr, &noWait) == SIGPIPE) {
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return started ? id : 0;
}

std::optional<std::string> TakeHandOver() {
  const char* value = std::getenv(kHandOverVariable);
  if (!value) return std::nullopt;
  char* end = nullptr;
  long fd = std::strtol(value, &end, 10);
  unsetenv(kHandOverVariable);
  struct stat st;
  if (!end || *end || fd < 0 || fd > INT_MAX || fstat(int(fd), &st) != 0 || !S_ISFIFO(st.st_mode))
    return std::nullopt;
  std::string bytes;
  char buffer[512];
  for (;;) {
    ssize_t n = read(int(fd), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buffer, size_t(n));
    if (bytes.size() > kMaxHandOver) break;
  }
  close(int(fd));
  if (bytes.size() > kMaxHandOver) return std::nullopt;
  return bytes;
}

bool OpenWithDesktop(const std::string& target) {
  if (target.empty() || target[0] == '-') {
    qCWarning(lcProcess) << "refused to open a target that reads as an option";
    return false;
  }
  return StartProgram("xdg-open", {target}) != 0;
}

std::string ProcessImageName(DWORD processId) {
  char path[PATH_MAX];
  std::string link = "/proc/" + std::to_string(processId) + "/exe";
  ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
  if (n <= 0) return std::string();
  std::string image(path, size_t(n));
  // A replaced executable still runs: the link then carries a suffix.
  const std::string deleted = " (deleted)";
  if (image.size() > deleted.size() && image.compare(image.size() - deleted.size(), deleted.size(), deleted) == 0)
    image.resize(image.size() - deleted.size());
  return image;
}

std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> args;
  std::string current;
  bool inArgument = false, quoted = false;
  for (size_t i = 0; i < line.size();) {
    char c = line[i];
    if (!quoted && (c == ' ' || c == '\t')) {
      if (inArgument) args.push_back(current);
      current.clear();
      inArgument = false;
      ++i;
      continue;
    }
    inArgument = true;
    if (c == '\\') {
      size_t n = 0;
      while (i < line.size() && line[i] == '\\') ++n, ++i;
      if (i < line.size() && line[i] == '"') {
        // 2n backslashes and a quote: n backslashes, the quote toggles;
        // 2n + 1: n backslashes and a literal quote.
        current.append(n / 2, '\\');
        if (n % 2) {
          current += '"';
          ++i;
        }
      } else {
        current.append(n, '\\');
      }
      continue;
    }
    if (c == '"') {
      quoted = !quoted;
      ++i;
      continue;
    }
    current += c;
    ++i;
  }
  if (inArgument) args.push_back(current);
  return args;
}

std::string QuoteArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');  // before the closing quote
  out += '"';
  return out;
}

int64_t StartProgramWithCommandLine(const std::string& program, const std::string& commandLine,
                                    const std::string& workFolder) {
  return StartProgram(program, SplitCommandLine(commandLine), workFolder);
}

HMODULE ModuleOfAddress(const void* address) {
  Dl_info info{};
  link_map* owner = nullptr;
  if (!address || !dladdr1(address, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) || !owner)
    return nullptr;
  link_map* program = nullptr;
  if (void* self = dlopen(nullptr, RTLD_NOW | RTLD_NOLOAD)) {
    dlinfo(self, RTLD_DI_LINKMAP, &program);
    dlclose(self);
  }
  if (owner == program) return ProgramModuleHandle();
  // A library answers by the handle its loader gives out; the look-up took
  // a reference of its own.
  void* handle = owner->l_name && *owner->l_name ? dlopen(owner->l_name, RTLD_NOW | RTLD_NOLOAD) : nullptr;
  if (handle) dlclose(handle);
  return handle;
}

bool IsReadableMemory(const void* address, size_t length) {
  if (!address) return false;
  if (length == 0) return true;
  // The kernel copies from our own address space and reports a fault as
  // EFAULT instead of a signal.
  std::vector<uint8_t> scratch(std::min<size_t>(length, 4096));
  auto* p = static_cast<const uint8_t*>(address);
  for (size_t done = 0; done < length;) {
    size_t n = std::min(scratch.size(), length - done);
    iovec local{scratch.data(), n};
    iovec remote{const_cast<uint8_t*>(p + done), n};
    ssize_t got = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    if (got < 0 && (errno == ENOSYS || errno == EPERM)) {
      // Where the call is not allowed, a pipe reads the bytes instead.
      int fds[2];
      if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
      got = write(fds[1], p + done, n);
      close(fds[0]);
      close(fds[1]);
    }
    if (got <= 0) return false;
    done += size_t(got);
  }
  return true;
}

bool IsProcessAlive(DWORD processId) {
  return processId != 0 && (kill(pid_t(processId), 0) == 0 || errno == EPERM);
}

}  // namespace wp

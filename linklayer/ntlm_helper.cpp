/*
 * Has an external helper program answer NTLM for the user who runs this process, so no password
 * passes through here. Start launches the helper on a socket and fetches the negotiate message;
 * Respond then hands over the proxy's challenge and fetches the authenticate message. Both use
 * Exchange, which sends one line and reads one back. A failed step ends the helper, and Respond
 * then refuses until Start succeeds again.
 */
#include "ntlm_helper.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

#include "base64_coder.h"
#include "byte_io.h"

extern char** environ;

namespace quill::ntlm {
namespace {

std::mutex g_programLock;
std::string& ProgramStore() {
  static std::string program = "/usr/bin/ntlm_auth";
  return program;
}

// An answer line longer than this is not the helper talking.
constexpr size_t kMaxLine = 65536;

// The name of the user who runs the program.
std::string LoginName() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // The entry's strings lie in the local buffer, so the name is copied out on return.
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
    return found->pw_name;
  return {};
}

// The Base64 text of an NTLM message of the type, as Base64 again in one
// line without blanks; empty when the text is not such a message.
std::string CheckedMessage(const std::string& base64, uint32_t type) {
  CBase64Coder coder;
  std::vector<uint8_t> raw;
  // The length is tested first because the signature takes bytes 0 to 7 and the type bytes 8 to
  // 11.
  if (!coder.Decode(base64, raw) || raw.size() < 12 || std::memcmp(raw.data(), "NTLMSSP\0", 8) != 0 ||
      quill::LoadU32LE(raw.data() + 8) != type)
    return {};
  const std::vector<uint8_t> text = coder.Encode(raw);
  return std::string(text.begin(), text.end());
}

}  // namespace

std::string NtlmHelperProgram() {
  std::lock_guard<std::mutex> lock(g_programLock);
  return ProgramStore();
}

void SetNtlmHelperProgram(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_programLock);
  ProgramStore() = path;
}

CNtlmHelper::~CNtlmHelper() { Stop(); }

void CNtlmHelper::Stop() {
  // Resetting both members makes a second Stop harmless, as when the destructor follows a failed
  // Respond.
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (pid_ <= 0) return;
  // The end of its input ends the helper; one that lingers is killed.
  for (int i = 0; i < 20; ++i) {
    // Zero means the helper still runs; any other result means it was reaped or cannot be waited
    // for. Twenty tries 5 ms apart allow it about 100 ms.
    if (waitpid(pid_, nullptr, WNOHANG) != 0) {
      pid_ = -1;
      return;
    }
    usleep(5000);
  }
  kill(pid_, SIGKILL);
  // The killed child must still be reaped or it stays a zombie; a wait broken off by a signal is
  // repeated.
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

bool CNtlmHelper::Start(const std::string& recordDomain, std::string& negotiate) {
  negotiate.clear();
  // Ends an earlier helper first, so one object runs at most one.
  Stop();
  const std::string program = NtlmHelperProgram();
  if (program.empty() || access(program.c_str(), X_OK) != 0) return false;
  std::string user = LoginName(), domain = recordDomain;
  if (user.empty()) return false;
  // A winbind user's name may carry its domain: DOMAIN\user.
  if (const size_t slash = user.find('\\'); slash != std::string::npos) {
    // "CORP\bob" gives domain "CORP" and user "bob", and the record's domain is then not used.
    domain = user.substr(0, slash);
    user = user.substr(slash + 1);
  }
  std::vector<std::string> args = {program, "--helper-protocol=ntlmssp-client-1", "--use-cached-creds",
                                   "--username=" + user};
  if (!domain.empty()) args.push_back("--domain=" + domain);
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must stay unchanged until the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int pair[2];
  // Close-on-exec keeps our end out of the helper, which would otherwise hold its own input open
  // and never see it end.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
  posix_spawn_file_actions_adddup2(&actions, pair[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With our copy of the helper's end closed, a helper that exits shows up as end of file in
  // Exchange.
  close(pair[1]);
  if (spawned != 0) {
    close(pair[0]);
    return false;
  }
  fd_ = pair[0];
  pid_ = pid;

  std::string answer;
  if (!Exchange("YR", answer) || answer.compare(0, 3, "YR ") != 0) {
    Stop();
    return false;
  }
  negotiate = CheckedMessage(answer.substr(3), 1);
  if (negotiate.empty()) Stop();
  return !negotiate.empty();
}

bool CNtlmHelper::Respond(const std::string& challenge, std::string& authenticate) {
  authenticate.clear();
  if (fd_ < 0) return false;
  // What goes to the helper is our own Base64 of a well-formed challenge,
  // never the proxy's text.
  const std::string checked = CheckedMessage(challenge, 2);
  std::string answer;
  // Both accepted prefixes are three characters long with their blank, which is why the message
  // starts at offset 3.
  if (checked.empty() || !Exchange("TT " + checked, answer) ||
      (answer.compare(0, 3, "KK ") != 0 && answer.compare(0, 3, "AF ") != 0)) {
    Stop();
    return false;
  }
  authenticate = CheckedMessage(answer.substr(3), 3);
  if (authenticate.empty()) Stop();
  return !authenticate.empty();
}

bool CNtlmHelper::Exchange(const std::string& line, std::string& answer) {
  answer.clear();
  const std::string out = line + "\n";
  for (size_t sent = 0; sent < out.size();) {
    // A send may take only part of the line, and MSG_NOSIGNAL turns a vanished helper into an
    // error instead of a SIGPIPE.
    const ssize_t n = send(fd_, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += size_t(n);
  }
  // One deadline covers the whole answer, so a helper that sends byte by byte cannot stretch the
  // wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMs);
  for (;;) {
    const size_t end = answer.find('\n');
    if (end != std::string::npos) {
      answer.resize(end);
      if (!answer.empty() && answer.back() == '\r') answer.pop_back();
      return true;
    }
    // The size is tested before each read of up to 4096 bytes, so the buffer never grows past
    // 69632.
    if (answer.size() > kMaxLine) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    const int ready = poll(&p, 1, int(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char buffer[4096];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the helper closed its end before finishing the line, so the partial answer is
    // refused.
    if (n <= 0) return false;
    answer.append(buffer, size_t(n));
  }
}

}  // namespace quill::ntlm

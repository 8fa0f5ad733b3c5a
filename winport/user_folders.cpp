/*
 * Finds and creates the configuration folder, and reads or replaces whole files. The folder is
 * worked out anew on each call: first the override, shared under a mutex, then the environment,
 * then a per-user path in /tmp. The file functions share no state and report failure by returning
 * false.
 */
#include "user_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "winport_log.h"

namespace wp {
namespace {

std::mutex g_mu;
std::string g_override;

}  // namespace

std::string UserConfigFolder() {
  std::string folder;
  {
    std::lock_guard lock(g_mu);
    folder = g_override;
  }
  if (folder.empty()) {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) folder = std::string(xdg) + "/quill";
    else if (const char* home = std::getenv("HOME"); home && *home) folder = std::string(home) + "/.config/quill";
    else folder = "/tmp/quill-config-" + std::to_string(getuid());
  }
  // Parents first: ~/.config may not exist yet.
  for (size_t p = folder.find('/', 1); p != std::string::npos; p = folder.find('/', p + 1))
    mkdir(folder.substr(0, p).c_str(), 0700);
  mkdir(folder.c_str(), 0700);
  return folder;
}

void SetUserConfigFolder(const std::string& folder) {
  std::lock_guard lock(g_mu);
  g_override = folder;
}

bool ReplaceFileAtomically(const std::string& path, std::string_view bytes, unsigned newMode) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // For /a/b.reg this gives /a/.b.reg.XXXXXX, whose X's mkstemp fills in. The temporary file sits
  // in the target's own directory because rename cannot cross file systems.
  std::string tmp = dir + "/." + base + ".XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) {
    qCWarning(lcConfig) << "cannot write beside" << path.c_str() << ":" << strerror(errno);
    return false;
  }
  struct stat st;
  // mkstemp creates the file with mode 0600, so the mode is set here, before the rename; fchmod is
  // not subject to the umask.
  fchmod(fd, stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : newMode);
  size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += size_t(n);
  }
  ok = ok && fsync(fd) == 0;
  // close stands first so that the descriptor is released even when a write or fsync has failed.
  ok = close(fd) == 0 && ok;
  if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
    qCWarning(lcConfig) << "cannot replace" << path.c_str() << ":" << strerror(errno);
    unlink(tmp.c_str());
    return false;
  }
  return true;
}

// An empty file gives true with bytes empty; after a read error bytes still holds what was read
// before it.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[16384];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.append(buf, size_t(n));
  }
  close(fd);
  return true;
}

}  // namespace wp

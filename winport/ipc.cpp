// Machine-unique handles and the local socket through which other
// processes reach this process's windows.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "random_source.h"
#include "thread_state.h"
#include "winport_log.h"

namespace wp::detail {

// The user's folder of live-process files: blocks, sockets, named mutexes.
// Refused (empty) unless it is a real folder of ours that nobody else may
// enter.
std::string RuntimeFolder() {
  static std::string folder = [] {
    std::string base;
    if (const char* env = std::getenv("QUILL_WINPORT_RUNTIME")) base = env;
    else if (const char* xdg = std::getenv("XDG_RUNTIME_DIR")) base = std::string(xdg) + "/quill-winport";
    else base = "/tmp/quill-winport-" + std::to_string(getuid());
    mkdir(base.c_str(), 0700);
    struct stat st;
    if (lstat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077) != 0) {
      qCWarning(lcIpc) << "runtime folder" << base.c_str() << "is not private; messages between processes are off";
      return std::string();
    }
    return base;
  }();
  return folder;
}

}  // namespace wp::detail

namespace wp::ipc {
namespace {

constexpr unsigned kBlockBits = 12;
constexpr unsigned kCounterBits = 32 - kBlockBits;
constexpr uint32_t kCounterMask = (1u << kCounterBits) - 1;
constexpr uint32_t kBlocks = 1u << kBlockBits;
// Counters are reserved in the block file in steps, so that the next
// process to take the block starts above every number this one used.
constexpr uint32_t kReserveStep = 256;

struct Block {
  std::mutex mu;
  bool ready = false;
  uint32_t block = 0;
  int lockFd = -1;
  uint32_t next = 1;
  uint32_t reservedUpTo = 0;
};

Block& Self() {
  static auto* b = new Block;
  return *b;
}

void Reserve(Block& b) {
  b.reservedUpTo = b.next + kReserveStep;
  if (b.lockFd < 0) return;
  uint32_t mark = b.reservedUpTo & kCounterMask;
  if (pwrite(b.lockFd, &mark, sizeof mark, 0) != ssize_t(sizeof mark))
    qCWarning(lcIpc) << "cannot record the handle reservation";
}

void TakeBlockLocked(Block& b) {
  if (b.ready) return;
  b.ready = true;
  uint32_t start = 0;
  quill::RandomBytes(&start, sizeof start);
  std::string folder = detail::RuntimeFolder();
  for (uint32_t k = 0; k < kBlocks - 1 && !folder.empty(); ++k) {
    uint32_t block = 1 + (start + k) % (kBlocks - 1);
    char name[32];
    std::snprintf(name, sizeof name, "/blk-%03x.lock", block);
    std::string path = folder + name;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      continue;
    }
    // The block is ours while the lock is held: the kernel lets go of it
    // when the process ends, however it ends.
    uint32_t mark = 0;
    if (pread(fd, &mark, sizeof mark, 0) == ssize_t(sizeof mark)) b.next = mark & kCounterMask;
    if (b.next == 0) b.next = 1;
    b.block = block;
    b.lockFd = fd;
    Reserve(b);
    return;
  }
  // Without a shared folder the handles are unique within the process only.
  b.block = 1 + start % (kBlocks - 1);
  b.next = 1;
  Reserve(b);
}

}  // namespace

uint32_t OwnBlock() {
  Block& b = Self();
  std::lock_guard lock(b.mu);
  TakeBlockLocked(b);
  return b.block;
}

HWND AllocateHandle() {
  Block& b = Self();
  std::lock_guard lock(b.mu);
  TakeBlockLocked(b);
  uint32_t counter = b.next;
  b.next = (b.next + 1) & kCounterMask;
  if (b.next == 0) b.next = 1;
  if (b.next >= b.reservedUpTo || b.next < counter) Reserve(b);
  return HWND((b.block << kCounterBits) | counter);
}

bool IsLocalHandle(HWND hwnd) { return (hwnd >> kCounterBits) == OwnBlock(); }

bool PostRemote(HWND, UINT, WPARAM, LPARAM) { return false; }

LRESULT SendRemote(HWND, UINT, WPARAM, LPARAM, bool& ok) {
  ok = false;
  return 0;
}

bool QueryRemote(HWND, WindowInfo&) { return false; }

}  // namespace wp::ipc

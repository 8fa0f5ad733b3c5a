// Machine-unique handles and the local socket through which other
// processes reach this process's windows.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "ipc_wire.h"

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

void StartServer(uint32_t block);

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
    StartServer(block);
    return;
  }
  // Without a shared folder the handles are unique within the process only.
  b.block = 1 + start % (kBlocks - 1);
  b.next = 1;
  Reserve(b);
}

// Once taken, the block stays the process's own: every send asks for it.
std::atomic<uint32_t> g_ownBlock{0};

}  // namespace

uint32_t OwnBlock() {
  if (uint32_t block = g_ownBlock.load(std::memory_order_acquire)) return block;
  Block& b = Self();
  std::lock_guard lock(b.mu);
  TakeBlockLocked(b);
  g_ownBlock.store(b.block, std::memory_order_release);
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

namespace {

std::string SocketPath(uint32_t block) {
  char name[32];
  std::snprintf(name, sizeof name, "/blk-%03x.sock", block);
  return detail::RuntimeFolder() + name;
}

bool PeerIsUs(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Reads exactly n bytes, waiting at most timeoutMs in all; while it waits,
// serveSent runs now and then so the caller keeps answering messages sent
// to it.
bool ReadAll(int fd, uint8_t* out, size_t n, int timeoutMs, bool serveSent) {
  size_t done = 0;
  int waited = 0;
  while (done < n) {
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, 10);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) {
      if (serveSent) detail::ServeSent(*detail::Current());
      waited += 10;
      if (timeoutMs >= 0 && waited > timeoutMs) return false;
      continue;
    }
    ssize_t k = recv(fd, out + done, n - done, 0);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    done += size_t(k);
  }
  return true;
}

void Answer(int fd, const Reply& reply) {
  WriteAll(fd, EncodeReply(reply));
  close(fd);
}

void Serve(int fd) {
  timeval tv{2, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  Reply reply;
  reply.processId = uint32_t(getpid());
  if (!PeerIsUs(fd)) {
    qCWarning(lcIpc) << "refused a message from another user";
    close(fd);
    return;
  }
  std::vector<uint8_t> bytes(kRequestHeader);
  Request req;
  bool ok = ReadAll(fd, bytes.data(), bytes.size(), 2000, false);
  size_t total = ok ? RequestLength(bytes.data(), bytes.size()) : 0;
  if (total > 0) {
    bytes.resize(total);
    ok = ReadAll(fd, bytes.data() + kRequestHeader, total - kRequestHeader, 5000, false) &&
         DecodeRequest(bytes.data(), bytes.size(), req);
  } else {
    ok = false;
  }
  if (!ok) {
    qCWarning(lcIpc) << "malformed message request refused";
    Answer(fd, reply);
    return;
  }
  UINT message = req.name.empty() ? req.message : RegisterWindowMessage(req.name.c_str());
  WindowInfo info;
  bool known = detail::LocalWindowInfo(req.hwnd, info);
  reply.status = known ? Status::Done : Status::NoWindow;
  reply.threadId = info.threadId;
  reply.style = info.style;
  if (!known || req.kind == Kind::Query) {
    Answer(fd, reply);
    return;
  }
  if (req.kind == Kind::Post) {
    bool k = false;
    if (!detail::PostLocal(req.hwnd, message, WPARAM(req.wParam), LPARAM(req.lParam), k))
      reply.status = Status::NoWindow;
    Answer(fd, reply);
    return;
  }
  // Sent messages: the owner thread answers when its handler returned (or
  // at once through ReplyMessage).
  struct CopyData {
    COPYDATASTRUCT cds;
    std::vector<uint8_t> bytes;
  };
  auto payload = std::make_shared<CopyData>();
  auto item = std::make_shared<detail::SentItem>();
  item->hwnd = req.hwnd;
  item->message = message;
  item->wParam = WPARAM(req.wParam);
  item->lParam = LPARAM(req.lParam);
  item->fromOtherProcess = true;
  if (req.kind == Kind::CopyData) {
    payload->bytes = std::move(req.data);
    payload->cds.dwData = UINT_PTR(req.copyDataTag);
    payload->cds.cbData = DWORD(payload->bytes.size());
    payload->cds.lpData = payload->bytes.empty() ? nullptr : payload->bytes.data();
    item->message = WM_COPYDATA;
    item->lParam = reinterpret_cast<LPARAM>(&payload->cds);
  }
  item->onDone = [fd, reply, payload](LRESULT result, bool delivered) mutable {
    reply.status = delivered ? Status::Done : Status::NoWindow;
    reply.result = int64_t(result);
    Answer(fd, reply);
  };
  if (!detail::SendLocalAsync(req.hwnd, item)) {
    item->onDone = nullptr;
    reply.status = Status::NoWindow;
    Answer(fd, reply);
  }
}

void ServerLoop(int listenFd) {
  for (;;) {
    int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      qCWarning(lcIpc) << "message socket stopped:" << strerror(errno);
      return;
    }
    Serve(fd);
  }
}

void StartServer(uint32_t block) {
  std::string path = SocketPath(block);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    qCWarning(lcIpc) << "runtime folder path too long for a socket";
    return;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  // We hold the block: a socket file left there belongs to a dead process.
  unlink(path.c_str());
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0) {
    qCWarning(lcIpc) << "cannot listen for messages:" << strerror(errno);
    close(fd);
    return;
  }
  chmod(path.c_str(), 0600);
  std::thread(ServerLoop, fd).detach();
}

int ConnectTo(HWND hwnd) {
  uint32_t block = hwnd >> kCounterBits;
  if (block == 0 || detail::RuntimeFolder().empty()) return -1;
  std::string path = SocketPath(block);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return -1;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || !PeerIsUs(fd)) {
    close(fd);
    return -1;
  }
  return fd;
}

// One request to the process that owns hwnd. False when the handle is
// stale (no process behind its block, or it does not know the window).
bool Exchange(HWND hwnd, const Request& req, Reply& reply, bool serveWhileWaiting) {
  int fd = ConnectTo(hwnd);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, EncodeRequest(req));
  uint8_t bytes[kReplySize];
  // A sent message waits as long as the handler runs; the rest are quick.
  ok = ok && ReadAll(fd, bytes, sizeof bytes, serveWhileWaiting ? -1 : 5000, serveWhileWaiting);
  close(fd);
  ok = ok && DecodeReply(bytes, sizeof bytes, reply);
  return ok && reply.status == Status::Done;
}

Request MakeRequest(Kind kind, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Request req;
  req.kind = kind;
  req.hwnd = hwnd;
  req.message = message;
  req.wParam = uint64_t(wParam);
  req.lParam = uint64_t(lParam);
  // Registered numbers differ between processes: their names travel.
  if (message >= kFirstRegisteredMessage) req.name = RegisteredMessageName(message);
  return req;
}

}  // namespace

bool PostRemote(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The bytes behind WM_COPYDATA must be sent, never posted.
  if (message == WM_COPYDATA) return false;
  Reply reply;
  return Exchange(hwnd, MakeRequest(Kind::Post, hwnd, message, wParam, lParam), reply, false);
}

LRESULT SendRemote(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool& ok) {
  Request req = MakeRequest(Kind::Send, hwnd, message, wParam, lParam);
  if (message == WM_COPYDATA) {
    auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!cds || cds->cbData > kMaxData || (cds->cbData && !cds->lpData)) {
      ok = false;
      return 0;
    }
    req.kind = Kind::CopyData;
    req.lParam = 0;
    req.copyDataTag = cds->dwData;
    auto* p = static_cast<const uint8_t*>(cds->lpData);
    req.data.assign(p, p + cds->cbData);
  }
  Reply reply;
  ok = Exchange(hwnd, req, reply, true);
  return ok ? LRESULT(reply.result) : 0;
}

bool QueryRemote(HWND hwnd, WindowInfo& info) {
  Reply reply;
  if (!Exchange(hwnd, MakeRequest(Kind::Query, hwnd, 0, 0, 0), reply, false)) return false;
  info.processId = reply.processId;
  info.threadId = reply.threadId;
  info.style = reply.style;
  return true;
}

}  // namespace wp::ipc

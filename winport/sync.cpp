/*
 * Emulates Win32 events, mutexes, thread handles and files on POSIX, with one process-wide table
 * that maps handle numbers to shared objects. Lock() guards the table and the wait state;
 * functions ending in Locked expect the caller to hold it. A wait registers the calling thread on
 * each object, then loops: try to acquire, serve sent messages, sleep on the thread's condition
 * variable. Signalling or freeing an object wakes its registered waiters, which check again for
 * themselves. File calls take the lock just to find or add the object and do their I/O outside it.
 */
#include "sync.h"

#include <errno.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "file_handle.h"
#include "md5.h"
#include "messages.h"
#include "paths.h"
#include "thread_state.h"
#include "winport_log.h"

namespace wp::detail {

std::string RuntimeFolder();  // ipc.cpp

namespace {

enum class Kind { Event, Mutex, Thread, File };

struct KernelObject {
  Kind kind = Kind::Event;
  bool manualReset = false;
  bool signalled = false;
  DWORD owner = 0;  // mutex
  int recursion = 0;
  std::string name;
  int lockFd = -1;  // a named mutex holds its lock file open
  // Raw pointers: a wait adds its thread here and removes it before returning, and
  // DropThreadObjects clears what is left, so that no finished thread is notified.
  std::vector<ThreadState*> waiters;
  int fd = -1;  // a file
  // Sticky: set by a failed write or flush and not cleared by a later success, so one
  // FileWriteFailed call at the end covers the whole sequence.
  bool writeFailed = false;

  ~KernelObject() {
    if (lockFd >= 0) close(lockFd);
    if (fd >= 0) close(fd);
  }
};

struct ObjectTable {
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> byHandle;
  // Weak, so a name doesn't keep its object alive; an expired entry counts as absent and is
  // overwritten on the next create. Keys start with event: or mutex:, which lets an event and a
  // mutex share a name.
  std::unordered_map<std::string, std::weak_ptr<KernelObject>> byName;
  uintptr_t next = 0x100;
};

ObjectTable& Objects() {
  static auto* t = new ObjectTable;
  return *t;
}

HANDLE AddLocked(std::shared_ptr<KernelObject> object) {
  auto& t = Objects();
  uintptr_t h = t.next;
  // Handles run 0x100, 0x104, 0x108 and are not reused, so a stale handle is not found instead of
  // reaching a newer object.
  t.next += 4;
  t.byHandle[h] = std::move(object);
  return reinterpret_cast<HANDLE>(h);
}

std::shared_ptr<KernelObject> FindLocked(HANDLE h) {
  auto& t = Objects();
  auto it = t.byHandle.find(reinterpret_cast<uintptr_t>(h));
  return it == t.byHandle.end() ? nullptr : it->second;
}

void NotifyLocked(KernelObject& o) {
  for (ThreadState* ts : o.waiters) ts->cv.notify_all();
}

bool AvailableLocked(const KernelObject& o, DWORD me) {
  if (o.kind == Kind::Mutex) return o.owner == 0 || o.owner == me;
  return o.signalled;
}

// Call only after AvailableLocked said yes under the same lock hold. An auto-reset event is
// consumed here, so of several threads woken by one SetEvent just the first to get the lock
// passes; manual events and ended threads stay signalled.
void AcquireLocked(KernelObject& o, DWORD me) {
  if (o.kind == Kind::Mutex) {
    o.owner = me;
    ++o.recursion;
  } else if (o.kind == Kind::Event && !o.manualReset) {
    o.signalled = false;
  }
}

// The other processes of the user see a named mutex through a lock file.
int LockNamedMutex(const std::string& name, bool& existed) {
  existed = false;
  std::string folder = RuntimeFolder();
  if (folder.empty()) return -1;
  uint8_t digest[16];
  // Hashing turns a name of any length, slashes included, into 32 hex digits that fit a file name.
  Md5Digest(reinterpret_cast<const uint8_t*>(name.data()), int(name.size()), digest);
  char hex[33];
  for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  std::string path = folder + "/mutex-" + hex + ".lock";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  // The flock, not the file's existence, marks the name as taken: the file stays on disk, and the
  // lock goes when the descriptor is closed or the process ends. Only this failure sets existed; a
  // missing folder or failed open also returns -1 but leaves it false.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    existed = true;
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

void DropThreadObjects(ThreadState& ts) {
  std::lock_guard lock(Lock());
  for (auto& [h, o] : Objects().byHandle) {
    auto& w = o->waiters;
    w.erase(std::remove(w.begin(), w.end(), &ts), w.end());
    // A mutex its owner left behind is free again.
    if (o->kind == Kind::Mutex && o->owner == ts.id) {
      o->owner = 0;
      o->recursion = 0;
      NotifyLocked(*o);
    }
  }
}

HANDLE CreateThreadObject() {
  auto o = std::make_shared<KernelObject>();
  o->kind = Kind::Thread;
  o->manualReset = true;
  std::lock_guard lock(Lock());
  return AddLocked(std::move(o));
}

void SignalThreadObject(HANDLE h) {
  std::lock_guard lock(Lock());
  if (auto o = FindLocked(h)) {
    o->signalled = true;
    NotifyLocked(*o);
  }
}

}  // namespace wp::detail

using namespace wp::detail;

HANDLE CreateEvent(SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, const char* name) {
  auto o = std::make_shared<KernelObject>();
  o->manualReset = manualReset != FALSE;
  o->signalled = initialState != FALSE;
  std::lock_guard lock(Lock());
  if (name && *name) {
    auto& byName = Objects().byName;
    auto it = byName.find(std::string("event:") + name);
    if (it != byName.end())
      if (auto existing = it->second.lock()) {
        SetLastError(ERROR_ALREADY_EXISTS);
        // A second open gets its own handle to the same object, and its manualReset and
        // initialState are ignored.
        return AddLocked(existing);
      }
    byName[std::string("event:") + name] = o;
  }
  SetLastError(ERROR_SUCCESS);
  return AddLocked(std::move(o));
}

BOOL SetEvent(HANDLE event) {
  std::lock_guard lock(Lock());
  auto o = FindLocked(event);
  if (!o || o->kind != Kind::Event) return FALSE;
  o->signalled = true;
  NotifyLocked(*o);
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  std::lock_guard lock(Lock());
  auto o = FindLocked(event);
  if (!o || o->kind != Kind::Event) return FALSE;
  o->signalled = false;
  return TRUE;
}

HANDLE CreateMutex(SECURITY_ATTRIBUTES*, BOOL initialOwner, const char* name) {
  std::string key = name && *name ? std::string("mutex:") + name : std::string();
  {
    std::lock_guard lock(Lock());
    if (!key.empty()) {
      auto& byName = Objects().byName;
      auto it = byName.find(key);
      if (it != byName.end())
        if (auto existing = it->second.lock()) {
          SetLastError(ERROR_ALREADY_EXISTS);
          return AddLocked(existing);
        }
    }
  }
  auto o = std::make_shared<KernelObject>();
  o->kind = Kind::Mutex;
  o->name = key;
  bool existed = false;
  // Done without the lock, so file system calls don't hold up other threads. If another process
  // holds the file, lockFd stays -1 and the caller doesn't become owner even with initialOwner
  // set.
  if (!key.empty()) o->lockFd = LockNamedMutex(name, existed);
  if (initialOwner && !existed) {
    o->owner = GetCurrentThreadId();
    o->recursion = 1;
  }
  std::lock_guard lock(Lock());
  if (!key.empty()) Objects().byName[key] = o;
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return AddLocked(std::move(o));
}

BOOL ReleaseMutex(HANDLE mutex) {
  std::lock_guard lock(Lock());
  auto o = FindLocked(mutex);
  if (!o || o->kind != Kind::Mutex || o->owner != GetCurrentThreadId()) return FALSE;
  // With initialOwner and one further wait the count is 2, so two releases are needed to free it.
  // The lock file isn't touched: the name stays taken until the object itself is destroyed.
  if (--o->recursion == 0) {
    o->owner = 0;
    NotifyLocked(*o);
  }
  return TRUE;
}

BOOL CloseHandle(HANDLE object) {
  // Declared before the guard so it is destroyed after it: when this is the last reference,
  // ~KernelObject closes its descriptors with the lock released.
  std::shared_ptr<KernelObject> last;
  std::lock_guard lock(Lock());
  auto& t = Objects();
  auto it = t.byHandle.find(reinterpret_cast<uintptr_t>(object));
  if (it == t.byHandle.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  last = std::move(it->second);
  t.byHandle.erase(it);
  if (last.use_count() == 1 && !last->name.empty()) t.byName.erase(last->name);
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD timeoutMs) {
  return WaitForMultipleObjects(1, &object, FALSE, timeoutMs);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  auto ts = Current();
  DWORD me = ts->id;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Shared pointers keep the objects alive through the wait even if another thread closes the
  // handles. All handles are resolved before the thread registers anywhere, so an unknown one can
  // return without cleanup.
  std::vector<std::shared_ptr<KernelObject>> objects;
  std::unique_lock lock(Lock());
  for (DWORD i = 0; i < count; ++i) {
    auto o = FindLocked(handles[i]);
    if (!o) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(std::move(o));
  }
  for (auto& o : objects) o->waiters.push_back(ts.get());
  DWORD result = WAIT_TIMEOUT;
  for (;;) {
    if (waitAll) {
      bool all = true;
      // Nothing is taken until all are available at once, so this wait never acquires some of its
      // objects and then sleeps for the rest.
      for (auto& o : objects) all = all && AvailableLocked(*o, me);
      if (all) {
        for (auto& o : objects) AcquireLocked(*o, me);
        result = WAIT_OBJECT_0;
        break;
      }
    } else {
      bool got = false;
      // The lowest index wins: if only handles 1 and 2 are signalled, the result is WAIT_OBJECT_0
      // + 1 and handle 2 is left untouched.
      for (DWORD i = 0; i < count; ++i) {
        if (!AvailableLocked(*objects[i], me)) continue;
        AcquireLocked(*objects[i], me);
        result = WAIT_OBJECT_0 + i;
        got = true;
        break;
      }
      if (got) break;
    }
    // Messages sent to this thread are served while it waits.
    if (!ts->sent.empty()) {
      // Served messages may call back into these functions, and other threads need the lock to
      // signal, so it is released. The objects are tried again afterwards, since their state may
      // have changed.
      lock.unlock();
      ServeSent(*ts);
      lock.lock();
      continue;
    }
    if (timeoutMs == 0) break;
    if (timeoutMs == INFINITE) {
      ts->cv.wait(lock);
    } else if (ts->cv.wait_until(lock, deadline) == std::cv_status::timeout) {
      if (std::chrono::steady_clock::now() >= deadline) {
        // One last look, as the timeout and a signal may coincide.
        timeoutMs = 0;
      }
    }
  }
  for (auto& o : objects) {
    auto& w = o->waiters;
    // Removes one entry per pass, matching the one added per handle, so a handle listed twice is
    // balanced.
    auto it = std::find(w.begin(), w.end(), ts.get());
    if (it != w.end()) w.erase(it);
  }
  return result;
}

// CreateEvent takes these two flags in the opposite order.
CEvent::CEvent(BOOL initiallySignalled, BOOL manualReset)
    : handle_(CreateEvent(nullptr, manualReset, initiallySignalled, nullptr)) {}

CEvent::~CEvent() { CloseHandle(handle_); }

BOOL CEvent::SetEvent() { return ::SetEvent(handle_); }

BOOL CEvent::ResetEvent() { return ::ResetEvent(handle_); }

BOOL CEvent::Lock(DWORD timeoutMs) { return WaitForSingleObject(handle_, timeoutMs) == WAIT_OBJECT_0; }

// ---- files ----

namespace {

DWORD FileError(int error) {
  switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return ERROR_WRITE_FAULT;
  }
}

// Returning a shared pointer keeps the descriptor open for the caller's I/O even if CloseHandle
// runs meanwhile.
std::shared_ptr<KernelObject> FindFile(HANDLE file) {
  std::lock_guard lock(Lock());
  auto o = FindLocked(file);
  if (!o || o->kind != Kind::File) return nullptr;
  return o;
}

}  // namespace

HANDLE CreateFile(const char* path, DWORD access, DWORD, SECURITY_ATTRIBUTES*, DWORD disposition, DWORD, HANDLE) {
  if (!path || !*path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const bool read = access & GENERIC_READ, write = access & GENERIC_WRITE;
  int flags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
  switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  const int fd = open(path, flags, 0644);
  if (fd < 0) {
    SetLastError(FileError(errno));
    return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  auto o = std::make_shared<KernelObject>();
  o->kind = Kind::File;
  o->fd = fd;
  SetLastError(ERROR_SUCCESS);
  std::lock_guard lock(Lock());
  return AddLocked(std::move(o));
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* read, void*) {
  if (read) *read = 0;
  auto o = FindFile(file);
  if (!o || (!buffer && size)) {
    SetLastError(o ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DWORD done = 0;
  while (done < size) {
    const ssize_t n = ::read(o->fd, static_cast<char*>(buffer) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastError(FileError(errno));
      if (read) *read = done;
      return FALSE;
    }
    // End of file is success with a short count: asking 16 bytes of a 10-byte file gives TRUE and
    // a count of 10.
    if (n == 0) break;
    done += DWORD(n);
  }
  if (read) *read = done;
  return TRUE;
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD size, DWORD* written, void*) {
  if (written) *written = 0;
  auto o = FindFile(file);
  if (!o || (!buffer && size)) {
    if (o) o->writeFailed = true;
    SetLastError(o ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DWORD done = 0;
  while (done < size) {
    const ssize_t n = ::write(o->fd, static_cast<const char*>(buffer) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      o->writeFailed = true;
      SetLastError(n < 0 ? FileError(errno) : ERROR_WRITE_FAULT);
      if (written) *written = done;
      return FALSE;
    }
    done += DWORD(n);
  }
  if (written) *written = done;
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
  auto o = FindFile(file);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // EINVAL and EROFS say the descriptor doesn't support syncing, as with a pipe, so they aren't
  // treated as a failed write.
  if (fsync(o->fd) != 0 && errno != EINVAL && errno != EROFS) {
    o->writeFailed = true;
    SetLastError(FileError(errno));
    return FALSE;
  }
  return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod) {
  auto o = FindFile(file);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  const int whence = moveMethod == FILE_BEGIN ? SEEK_SET : moveMethod == FILE_CURRENT ? SEEK_CUR
                     : moveMethod == FILE_END ? SEEK_END : -1;
  if (whence < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  // Without the high half the distance is a signed 32-bit move.
  const int64_t move = distanceHigh ? int64_t((uint64_t(uint32_t(*distanceHigh)) << 32) | uint32_t(distance))
                                    : int64_t(distance);
  // With a high half of 0, a distance of -1 means 4294967295 forward; without a high half it means
  // one byte back.
  const off_t at = lseek(o->fd, off_t(move), whence);
  if (at < 0) {
    SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : FileError(errno));
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh) *distanceHigh = LONG(uint64_t(at) >> 32);
  // A valid position can have a low half equal to INVALID_SET_FILE_POINTER, so the cleared last
  // error is what tells success from failure. Position 0x100000005 returns 5 with a high half of
  // 1.
  SetLastError(ERROR_SUCCESS);
  return DWORD(uint64_t(at) & 0xFFFFFFFFu);
}

namespace wp {
bool FileWriteFailed(HANDLE file) {
  auto o = FindFile(file);
  // A closed or unknown handle counts as failed, so ask before CloseHandle.
  return !o || o->writeFailed;
}
}  // namespace wp

#include "sync.h"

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

#include "md5.h"
#include "thread_state.h"
#include "winport_log.h"

namespace wp::detail {

std::string RuntimeFolder();  // ipc.cpp

namespace {

enum class Kind { Event, Mutex, Thread };

struct KernelObject {
  Kind kind = Kind::Event;
  bool manualReset = false;
  bool signalled = false;
  DWORD owner = 0;  // mutex
  int recursion = 0;
  std::string name;
  int lockFd = -1;  // a named mutex holds its lock file open
  std::vector<ThreadState*> waiters;

  ~KernelObject() {
    if (lockFd >= 0) close(lockFd);
  }
};

struct ObjectTable {
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> byHandle;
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
  Md5Digest(reinterpret_cast<const uint8_t*>(name.data()), int(name.size()), digest);
  char hex[33];
  for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  std::string path = folder + "/mutex-" + hex + ".lock";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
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
  if (--o->recursion == 0) {
    o->owner = 0;
    NotifyLocked(*o);
  }
  return TRUE;
}

BOOL CloseHandle(HANDLE object) {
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
      for (auto& o : objects) all = all && AvailableLocked(*o, me);
      if (all) {
        for (auto& o : objects) AcquireLocked(*o, me);
        result = WAIT_OBJECT_0;
        break;
      }
    } else {
      bool got = false;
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
    auto it = std::find(w.begin(), w.end(), ts.get());
    if (it != w.end()) w.erase(it);
  }
  return result;
}

CEvent::CEvent(BOOL initiallySignalled, BOOL manualReset)
    : handle_(CreateEvent(nullptr, manualReset, initiallySignalled, nullptr)) {}

CEvent::~CEvent() { CloseHandle(handle_); }

BOOL CEvent::SetEvent() { return ::SetEvent(handle_); }

BOOL CEvent::ResetEvent() { return ::ResetEvent(handle_); }

BOOL CEvent::Lock(DWORD timeoutMs) { return WaitForSingleObject(handle_, timeoutMs) == WAIT_OBJECT_0; }

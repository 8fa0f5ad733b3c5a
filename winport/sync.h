// Kernel objects and locks: auto-reset and manual events, mutexes (named
// ones are single per user across processes), waits on them, and
// recursive critical sections. A wait of a thread that has a message queue
// keeps serving the messages sent to it, so a worker that SendMessages to
// a waiting thread is never stuck.
#pragma once

#include <mutex>

#include "win_types.h"
#include "winport_export.h"

enum : DWORD {
  WAIT_OBJECT_0 = 0,
  WAIT_ABANDONED = 0x80,
  WAIT_TIMEOUT = 258,
  WAIT_FAILED = 0xFFFFFFFFu,
};
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

struct SECURITY_ATTRIBUTES;

WINPORT_API HANDLE CreateEvent(SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState,
                               const char* name);
WINPORT_API BOOL SetEvent(HANDLE event);
WINPORT_API BOOL ResetEvent(HANDLE event);
// A named mutex that another process (or this one) already holds open
// answers its handle with ERROR_ALREADY_EXISTS in the last error.
WINPORT_API HANDLE CreateMutex(SECURITY_ATTRIBUTES* attributes, BOOL initialOwner, const char* name);
WINPORT_API BOOL ReleaseMutex(HANDLE mutex);
WINPORT_API BOOL CloseHandle(HANDLE object);

// WAIT_OBJECT_0 + index, WAIT_TIMEOUT, or WAIT_FAILED for a closed or
// unknown handle. A thread's handle is signalled once the thread ended.
WINPORT_API DWORD WaitForSingleObject(HANDLE object, DWORD timeoutMs);
WINPORT_API DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll,
                                         DWORD timeoutMs);

// A recursive lock (the original's critical section).
class WINPORT_API CCriticalSection {
 public:
  BOOL Lock() {
    mu_.lock();
    return TRUE;
  }
  BOOL Unlock() {
    mu_.unlock();
    return TRUE;
  }

 private:
  std::recursive_mutex mu_;
};

// Holds a critical section for a scope.
class CCriticalSectionLock {
 public:
  explicit CCriticalSectionLock(CCriticalSection& cs) : cs_(cs) { cs_.Lock(); }
  ~CCriticalSectionLock() { cs_.Unlock(); }
  CCriticalSectionLock(const CCriticalSectionLock&) = delete;
  CCriticalSectionLock& operator=(const CCriticalSectionLock&) = delete;

 private:
  CCriticalSection& cs_;
};

// An event object owning its handle.
class WINPORT_API CEvent {
 public:
  explicit CEvent(BOOL initiallySignalled = FALSE, BOOL manualReset = FALSE);
  ~CEvent();
  CEvent(const CEvent&) = delete;
  CEvent& operator=(const CEvent&) = delete;

  BOOL SetEvent();
  BOOL ResetEvent();
  // TRUE when the event was signalled within the time.
  BOOL Lock(DWORD timeoutMs = INFINITE);
  operator HANDLE() const { return handle_; }

 private:
  HANDLE handle_;
};

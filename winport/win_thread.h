// Worker and user-interface threads with their own message queue. A thread
// is asked to stop (WM_QUIT) and joined; nothing here kills a thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "cmd_target.h"
#include "messages.h"
#include "sync.h"
#include "win_types.h"
#include "winport_export.h"

constexpr DWORD CREATE_SUSPENDED = 0x4;

class CWnd;

class WINPORT_API CWinThread : public CCmdTarget {
  DECLARE_DYNAMIC(CWinThread)

 public:
  using ThreadProc = UINT (*)(void* param);

  // A thread that runs InitInstance, then its message loop (Run).
  CWinThread();
  // A worker that runs proc(param) and ends with its result.
  CWinThread(ThreadProc proc, void* param);
  // Joins a thread that still runs (after asking it to stop).
  ~CWinThread() override;

  // Starts the thread; when this returns, its id is set and its queue
  // exists, so PostThreadMessage cannot be lost. With CREATE_SUSPENDED it
  // waits for ResumeThread before running anything.
  BOOL CreateThread(DWORD flags = 0);
  // The previous suspend count (1 when this resumed it), 0 when it ran.
  DWORD ResumeThread();
  BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // Posts WM_QUIT and waits for the thread's end; TRUE when it ended in time.
  BOOL StopAndJoin(DWORD timeoutMs = INFINITE);
  DWORD GetExitCode() const;

  virtual BOOL InitInstance() { return TRUE; }
  // The message loop: thread messages go to PreTranslateMessage; when the
  // queue is empty OnIdle is called with a growing count, the count of 0 at
  // most once in kIdleUpdateInterval (a later one comes when it is over).
  // Ends at WM_QUIT and returns ExitInstance().
  static constexpr std::chrono::milliseconds kIdleUpdateInterval{16};
  virtual int Run();
  virtual BOOL PreTranslateMessage(MSG* msg) { return FALSE; }
  virtual BOOL OnIdle(LONG count) { return FALSE; }
  virtual int ExitInstance() { return int(exitCode_); }

  // The thread's main window (the application's frame): messages of its
  // windows are offered to it before they are dispatched.
  CWnd* m_pMainWnd = nullptr;
  virtual CWnd* GetMainWnd() { return m_pMainWnd; }

  HANDLE m_hThread = nullptr;
  DWORD m_nThreadID = 0;
  // Deletes the object when the thread ends (then m_hThread goes stale and
  // waits on it fail).
  BOOL m_bAutoDelete = TRUE;

 private:
  void Body();

  ThreadProc proc_ = nullptr;
  void* param_ = nullptr;
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool started_ = false;
  bool handedOver_ = false;
  bool suspended_ = false;
  DWORD exitCode_ = 0;
};

// Starts a worker running proc(param); the object deletes itself at the end.
WINPORT_API CWinThread* AfxBeginThread(CWinThread::ThreadProc proc, void* param, int priority = 0,
                                       UINT stackSize = 0, DWORD flags = 0);

// Starts a user-interface thread of a creatable class derived from
// CWinThread; null when the class is none or the thread cannot start.
WINPORT_API CWinThread* AfxBeginThread(const CRuntimeClass* threadClass, int priority = 0, UINT stackSize = 0,
                                       DWORD flags = 0);

// The thread object of the calling thread (the application object on the
// program's main thread), null for a thread without one.
WINPORT_API CWinThread* AfxGetThread();

namespace wp {
// Makes object the calling thread's thread object (the application does
// this for the main thread).
WINPORT_API void SetCurrentThreadObject(CWinThread* object);
}  // namespace wp

// Starts a thread of class T (the original's run-time class form).
template <class T>
T* AfxBeginThread(DWORD flags = 0) {
  T* t = new T;
  t->m_bAutoDelete = TRUE;
  if (!t->CreateThread(flags)) {
    delete t;
    return nullptr;
  }
  return t;
}

#include "win_thread.h"

#include <QTimer>

#include <chrono>

#include "thread_state.h"
#include "winport_log.h"

namespace wp::detail {
HANDLE CreateThreadObject();
void SignalThreadObject(HANDLE h);
}  // namespace wp::detail

using namespace wp::detail;

namespace {
thread_local CWinThread* t_threadObject = nullptr;
}  // namespace

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

CWinThread* AfxGetThread() { return t_threadObject; }

void wp::SetCurrentThreadObject(CWinThread* object) { t_threadObject = object; }

CWinThread::CWinThread() = default;

CWinThread::CWinThread(ThreadProc proc, void* param) : proc_(proc), param_(param) {}

CWinThread::~CWinThread() {
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      ResumeThread();
      ::PostThreadMessage(m_nThreadID, WM_QUIT, 0, 0);
      thread_.join();
    }
  }
  if (m_hThread) CloseHandle(m_hThread);
}

BOOL CWinThread::CreateThread(DWORD flags) {
  if (thread_.joinable() || m_hThread) return FALSE;
  m_hThread = CreateThreadObject();
  suspended_ = (flags & CREATE_SUSPENDED) != 0;
  try {
    thread_ = std::thread([this] { Body(); });
  } catch (const std::system_error&) {
    CloseHandle(m_hThread);
    m_hThread = nullptr;
    return FALSE;
  }
  std::unique_lock lock(mu_);
  cv_.wait(lock, [this] { return started_; });
  // An auto-deleting thread is never joined: it may delete itself as soon
  // as it is handed over.
  if (m_bAutoDelete) thread_.detach();
  handedOver_ = true;
  cv_.notify_all();
  return TRUE;
}

DWORD CWinThread::ResumeThread() {
  std::lock_guard lock(mu_);
  if (!suspended_) return 0;
  suspended_ = false;
  cv_.notify_all();
  return 1;
}

BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostThreadMessage(m_nThreadID, message, wParam, lParam);
}

BOOL CWinThread::StopAndJoin(DWORD timeoutMs) {
  if (!m_hThread) return TRUE;
  ResumeThread();
  ::PostThreadMessage(m_nThreadID, WM_QUIT, 0, 0);
  DWORD r = WaitForSingleObject(m_hThread, timeoutMs);
  if (r != WAIT_OBJECT_0) return FALSE;
  if (thread_.joinable()) thread_.join();
  return TRUE;
}

DWORD CWinThread::GetExitCode() const { return exitCode_; }

int CWinThread::Run() {
  auto ts = Current();
  ts->threadMessageHandler = [this](const MSG& m) {
    MSG copy = m;
    if (copy.message == WM_QUIT) return;
    PreTranslateMessage(&copy);
  };
  // The first idle call after messages (count 0) brings every bar's command
  // states up to date through the thread's whole window tree. A busy market
  // empties the queue hundreds of times a second: that call comes at most
  // once a frame, and an idle that comes sooner has the loop woken when the
  // frame is due, so no state is shown more than a frame late.
  using Clock = std::chrono::steady_clock;
  Clock::time_point lastUpdate{};
  QTimer wake;
  wake.setSingleShot(true);
  wp::RunModalLoop([] { return true; }, [&](LONG count) {
    if (count == 0) {
      const Clock::duration since = Clock::now() - lastUpdate;
      if (since < kIdleUpdateInterval) {
        if (!wake.isActive())
          wake.start(int(std::chrono::ceil<std::chrono::milliseconds>(kIdleUpdateInterval - since).count()));
        return false;
      }
      lastUpdate = Clock::now();
    }
    return OnIdle(count) != FALSE;
  });
  // The loop ends at WM_QUIT; take it so the thread's queue is clean.
  MSG quit;
  ::PeekMessage(&quit, 0, WM_QUIT, WM_QUIT, PM_REMOVE);
  exitCode_ = DWORD(quit.wParam);
  ts->threadMessageHandler = nullptr;
  return ExitInstance();
}

void CWinThread::Body() {
  m_nThreadID = GetCurrentThreadId();
  Current();
  {
    std::unique_lock lock(mu_);
    started_ = true;
    cv_.notify_all();
    cv_.wait(lock, [this] { return handedOver_ && !suspended_; });
  }
  DWORD code;
  t_threadObject = this;
  if (proc_) {
    code = proc_(param_);
  } else if (InitInstance()) {
    code = DWORD(Run());
  } else {
    code = DWORD(ExitInstance());
  }
  exitCode_ = code;
  t_threadObject = nullptr;
  HANDLE handle = m_hThread;
  bool autoDelete = m_bAutoDelete;
  // The handle is signalled only after the thread let go of its queue,
  // windows and timers.
  wp::detail::ReleaseCurrentThread();
  if (autoDelete) {
    // The handle must outlive the object for the signal below.
    m_hThread = nullptr;
    delete this;
  }
  SignalThreadObject(handle);
  if (autoDelete) CloseHandle(handle);
}

CWinThread* AfxBeginThread(CWinThread::ThreadProc proc, void* param, int, UINT, DWORD flags) {
  auto* t = new CWinThread(proc, param);
  t->m_bAutoDelete = TRUE;
  if (!t->CreateThread(flags)) {
    delete t;
    return nullptr;
  }
  return t;
}

CWinThread* AfxBeginThread(const CRuntimeClass* threadClass, int, UINT, DWORD flags) {
  if (!threadClass || !threadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread))) return nullptr;
  auto* t = static_cast<CWinThread*>(threadClass->CreateObject());
  if (!t) return nullptr;
  t->m_bAutoDelete = TRUE;
  if (!t->CreateThread(flags)) {
    delete t;
    return nullptr;
  }
  return t;
}

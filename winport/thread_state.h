// Internal: the per-thread message queue, the window and object tables and
// the one lock that guards them.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "messages.h"

class QObject;
class QTimer;
class QEventLoop;

namespace wp::detail {

struct ThreadState;

// A message (or a call) sent to a thread, completed once by its owner.
struct SentItem {
  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::function<LRESULT()> call;  // runs instead of a window message when set
  std::shared_ptr<ThreadState> sender;
  std::function<void(LRESULT result, bool delivered)> onDone;  // another process waits
  bool fromOtherProcess = false;  // came over the process's local socket
  bool done = false;
  bool delivered = false;
  LRESULT result = 0;
};

struct ThreadState {
  DWORD id = 0;
  bool alive = true;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentItem>> sent;
  bool quit = false;
  int quitCode = 0;
  std::condition_variable cv;  // waits of this thread, with Lock()
  QObject* waker = nullptr;
  bool wakePosted = false;
  bool rearmTimers = false;

  // Touched only by the thread itself.
  // The messages being handled, innermost last: the item of a send from
  // elsewhere, null for a send from the same thread, PostedMarker() for a
  // message taken from the queue.
  std::vector<SentItem*> inSend;
  std::function<void(const MSG&)> threadMessageHandler;
  std::vector<QEventLoop*> loops;
  QTimer* timer = nullptr;
  // Inside PeekMessage or GetMessage: window timers are queued as WM_TIMER
  // for the caller instead of being dispatched, and the passes leave input
  // to the caller.
  int peekDepth = 0;
};

// Stands in inSend for a posted message being dispatched.
SentItem* PostedMarker();

// Input (mouse and keyboard) and timer messages: a PeekMessage pass leaves
// them queued for its caller, whose own loop reads them.
bool IsCallerMessage(UINT message);

std::mutex& Lock();
std::shared_ptr<ThreadState> Current();
// Lets go of the calling thread's queue, windows and timers now.
void ReleaseCurrentThread();
std::shared_ptr<ThreadState> FindThread(DWORD id);  // with Lock() held

// With Lock() held: notifies waits and the thread's event loop.
void WakeLocked(ThreadState& ts);

// Queues a sent item for ts and waits for its completion while serving the
// caller's own sent queue. Returns false when ts is gone.
bool SendAndWait(const std::shared_ptr<ThreadState>& ts, const std::shared_ptr<SentItem>& item);
// Queues an item that another process waits for; false when ts is gone.
bool QueueSent(const std::shared_ptr<ThreadState>& ts, const std::shared_ptr<SentItem>& item);
void ServeSent(ThreadState& ts);

// Local windows, for requests of other processes (messages.cpp).
bool LocalWindowInfo(HWND hwnd, WindowInfo& info);
bool PostLocal(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool& known);
// A timer's WM_TIMER for a loop reading its own messages, unless one for
// the same timer still waits in the queue: a timer that fell due many
// times while nobody read gives one message, as the system's timers do.
void PostTimerOnce(HWND hwnd, UINT_PTR id);
// True once this thread's state was torn down at its exit.
bool QueueTornDown();
bool SendLocalAsync(HWND hwnd, const std::shared_ptr<SentItem>& item);

// Timers (timers.cpp).
void FireDueTimers(ThreadState& ts);
void ArmThreadTimer(ThreadState& ts);
void DropTimersOf(DWORD threadId, HWND hwnd);  // with Lock() held; hwnd 0 = all of the thread
void RescheduleAllTimers();
bool AdvanceVirtualTimers(uint64_t targetMs, std::function<void(uint64_t)> setNow);

// Kernel objects (sync.cpp): wake waits on them when a thread's queue fills.
void DropThreadObjects(ThreadState& ts);

}  // namespace wp::detail

namespace wp::ipc {

// Handles are machine-unique: a block of numbers reserved for the process.
HWND AllocateHandle();
bool IsLocalHandle(HWND hwnd);
bool PostRemote(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// ok is false when the handle reaches no live window.
LRESULT SendRemote(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool& ok);
bool QueryRemote(HWND hwnd, WindowInfo& info);

}  // namespace wp::ipc

// Windows, messages and message loops without pixels. A window is an object
// with a 32-bit handle that belongs to the thread that created it; its
// messages are handled only on that thread. SendMessage is synchronous
// across threads (and processes): the sender waits until the owner ran the
// handler, and serves messages sent to itself meanwhile, so two threads that
// send to each other never deadlock. A message to a dead handle fails.
#pragma once

#include <functional>
#include <string>

#include "win_types.h"
#include "winport_export.h"

using TIMERPROC = void (*)(HWND hwnd, UINT message, UINT_PTR id, DWORD tickCount);

// A window without pixels: the hidden receivers of the Parts, and the base
// that the window library's widgets attach to.
class WINPORT_API CMessageWindow {
 public:
  CMessageWindow();
  CMessageWindow(const CMessageWindow&) = delete;
  CMessageWindow& operator=(const CMessageWindow&) = delete;
  // A window still alive is destroyed here (without PostNcDestroy).
  virtual ~CMessageWindow();

  // Gives the object a handle owned by the calling thread. Fails when it
  // has one already.
  BOOL CreateMessageWindow(const char* windowName = nullptr, DWORD style = 0);
  // WM_DESTROY, the handle dies (later messages to it fail), WM_NCDESTROY,
  // then PostNcDestroy. Only on the owner thread.
  BOOL DestroyWindow();

  HWND GetSafeHwnd() const { return m_hWnd; }
  DWORD GetStyle() const;
  void SetStyle(DWORD style);
  const std::string& GetWindowName() const { return name_; }

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc = nullptr);
  BOOL KillTimer(UINT_PTR id);

  // The object of a live handle owned by the calling thread, else null.
  static CMessageWindow* FromHandlePermanent(HWND hwnd);

  // Every message of the window arrives here.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  HWND m_hWnd = 0;

 protected:
  virtual void PostNcDestroy() {}

 private:
  std::string name_;
};

// Same number for the same name (without regard to case) in every module
// of the process; 0 for an empty name.
WINPORT_API UINT RegisterWindowMessage(const char* name);

WINPORT_API LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
WINPORT_API BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
WINPORT_API BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
WINPORT_API void PostQuitMessage(int exitCode);
// Inside a handler: true when the message was sent by another thread or
// process; ReplyMessage then releases the sender with the result at once.
WINPORT_API BOOL InSendMessage();
WINPORT_API BOOL ReplyMessage(LRESULT result);

// One pass for the calling thread: messages sent to it, then the posted
// messages queued when the pass began (window messages are dispatched, and
// thread messages too when the thread has a handler), then the thread's
// other events (sockets, timers). Then the first message still queued that
// matches the filter is returned (and removed with PM_REMOVE); WM_QUIT
// after PostQuitMessage. Mouse, keyboard and window-timer messages are not
// dispatched by the pass: they are returned, as the local loops of mouse
// drags read them.
WINPORT_API BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Blocks until a message is there; FALSE for WM_QUIT, -1 on a bad argument.
WINPORT_API BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
WINPORT_API BOOL TranslateMessage(const MSG* msg);
WINPORT_API LRESULT DispatchMessage(const MSG* msg);

// Local handles are looked up here; another process's handles are asked
// of that process.
WINPORT_API BOOL IsWindow(HWND hwnd);
WINPORT_API DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);
WINPORT_API BOOL DestroyWindow(HWND hwnd);

WINPORT_API UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
WINPORT_API BOOL KillTimer(HWND hwnd, UINT_PTR id);

WINPORT_API DWORD GetCurrentThreadId();
WINPORT_API DWORD GetCurrentProcessId();
WINPORT_API DWORD GetLastError();
WINPORT_API void SetLastError(DWORD error);

namespace wp {

// The facts about a window that another process may ask for.
struct WindowInfo {
  DWORD processId = 0;
  DWORD threadId = 0;
  DWORD style = 0;
};
WINPORT_API bool QueryWindow(HWND hwnd, WindowInfo& info);
WINPORT_API DWORD GetWindowStyle(HWND hwnd);

// Inside a handler: where its message came from. InSendMessage is true for
// a send from another thread and from another process alike; a handler
// that takes a pointer or a function from its message tells them apart
// here, since another process's addresses mean nothing in this one.
enum class MessageSource {
  None,          // not inside a message handler
  Posted,        // taken from the queue (posted here or by another process)
  ThisThread,    // sent by the thread that handles it
  OtherThread,   // sent by another thread of this process
  OtherProcess,  // sent by another process over the local socket
};
WINPORT_API MessageSource CurrentMessageSource();

// The name a registered message number stands for ("" when none).
WINPORT_API std::string RegisteredMessageName(UINT message);

// One pass as PeekMessage makes it, without taking a message out. Returns
// false once WM_QUIT is pending (it stays pending for the outer loop).
WINPORT_API bool PumpMessages();

// The thread's main loop: runs until PostQuitMessage and returns its code.
WINPORT_API int RunMessageLoop();

// A nested loop for waits and modal states: runs while keepGoing() holds.
// When nothing is waiting, onIdle(count) is called with a growing count
// until it returns false, then the loop blocks for the next event. Returns
// false when WM_QUIT arrived (it stays pending for the outer loop).
WINPORT_API bool RunModalLoop(const std::function<bool()>& keepGoing,
                              const std::function<bool(LONG)>& onIdle = {});

// Wakes a thread blocked in one of the loops above, so that it looks at
// its condition again.
WINPORT_API void WakeThread(DWORD threadId);

// Thread messages (no window) of the calling thread go to this handler
// during the passes; without one they stay queued for PeekMessage.
WINPORT_API void SetThreadMessageHandler(std::function<void(const MSG&)> handler);

// Called for every posted window message before a pass dispatches it (the
// window library's pre-translation of keys and mouse clicks); a hook that
// returns TRUE has consumed the message. Null removes it.
using PreTranslateHook = BOOL (*)(MSG* msg);
WINPORT_API void SetPreTranslateHook(PreTranslateHook hook);

// TranslateMessage asks this for the characters a key-down made (the
// window library keeps the text of each key it posted), at most capacity
// UTF-16 units into chars; they come as WM_CHAR (WM_SYSCHAR for a system
// key) before any other message still queued. A key-down that a
// pre-translation consumed is never translated, so it makes no character.
using TranslateHook = size_t (*)(const MSG* msg, char16_t* chars, size_t capacity);
WINPORT_API void SetTranslateHook(TranslateHook hook);

// Called by PumpMessages when its pass leaves nothing queued: the window
// library sends WM_PAINT for what is invalid, as a PeekMessage that finds
// the queue empty would. Null removes it.
using QueueEmptyHook = void (*)();
WINPORT_API void SetQueueEmptyHook(QueueEmptyHook hook);

}  // namespace wp

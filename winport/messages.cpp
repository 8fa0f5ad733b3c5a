/*
 * Keeps a message queue per thread and a process-wide table of windows, and brings each message to
 * the window's WindowProc on the thread that owns it. Current() makes the calling thread's state
 * on first use; the tables, the queues and the quit flag are guarded by the one mutex of Lock(),
 * which is released before handlers run. A send within a thread is a direct call, while a send to
 * another thread queues a SentItem and waits until Complete() marks it done. The loops repeat
 * passes over sent items, posted messages and Qt events, and WakeLocked() makes a sleeping thread
 * start one. Handles that are not local go to wp::ipc.
 */
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "clock.h"
#include "thread_state.h"
#include "winport_log.h"

namespace wp::detail {
namespace {

// The object is not owned: its destructor takes the entry out. The shared owner keeps the thread's
// state in memory as long as the entry exists.
struct WindowEntry {
  CMessageWindow* object = nullptr;
  std::shared_ptr<ThreadState> owner;
  DWORD style = 0;
};

// Allocated once and never freed, so destructors of static objects that run late can still look
// windows up. The caller holds Lock().
std::unordered_map<HWND, WindowEntry>& Windows() {
  static auto* windows = new std::unordered_map<HWND, WindowEntry>;
  return *windows;
}

std::unordered_map<DWORD, std::shared_ptr<ThreadState>>& Threads() {
  static auto* threads = new std::unordered_map<DWORD, std::shared_ptr<ThreadState>>;
  return *threads;
}

// An offset into Qt's user range, 1000 + 22352 = 23352, which stays below the limit of 65535 for
// event types.
const QEvent::Type kWakeEvent = QEvent::Type(QEvent::User + 0x5750);

// The hooks serve all threads and may be changed while passes run. Users load the pointer once
// into a local, so the pointer tested for null is the one called.
std::atomic<PreTranslateHook> g_preTranslate{nullptr};
std::atomic<TranslateHook> g_translate{nullptr};
std::atomic<QueueEmptyHook> g_queueEmpty{nullptr};

void RunPass(ThreadState& ts);

// Lives on its thread and runs a pass whenever the queue was filled from
// outside, so an idle event loop notices sent and posted messages.
class Waker : public QObject {
 public:
  explicit Waker(ThreadState* ts) : ts_(ts) {}
  bool event(QEvent* e) override {
    if (e->type() != kWakeEvent) return QObject::event(e);
    {
      // The flag is cleared before the pass, not after it: a message queued while the pass runs
      // then posts a new wake event instead of relying on the one being used up here.
      std::lock_guard lock(Lock());
      ts_->wakePosted = false;
    }
    RunPass(*ts_);
    return true;
  }

 private:
  // A plain pointer is enough, as Teardown deletes the waker while its caller still holds the
  // state.
  ThreadState* ts_;
};

// Ends a thread's state in two steps: under one lock it is marked dead and taken out of the
// tables, so nothing new can be queued, then what was left is released without the lock. The
// caller's reference keeps ts valid throughout.
void Teardown(const std::shared_ptr<ThreadState>& ts) {
  std::deque<std::shared_ptr<SentItem>> orphans;
  QObject* waker = nullptr;
  QTimer* timer = nullptr;
  {
    std::lock_guard lock(Lock());
    ts->alive = false;
    Threads().erase(ts->id);
    auto& windows = Windows();
    // Only the table entries go; the window objects live on. Their destructors later call
    // UnregisterWindow, which finds no entry and returns.
    for (auto it = windows.begin(); it != windows.end();) {
      if (it->second.owner == ts) it = windows.erase(it);
      else ++it;
    }
    DropTimersOf(ts->id, 0);
    // The pending sends are moved out so that they can be finished after unlocking, because their
    // onDone callbacks run without Lock().
    orphans.swap(ts->sent);
    ts->posted.clear();
    waker = ts->waker;
    // Cleared under the lock, so WakeLocked cannot post to a waker that is about to be deleted.
    ts->waker = nullptr;
    timer = ts->timer;
    ts->timer = nullptr;
  }
  DropThreadObjects(*ts);
  for (auto& item : orphans) {
    // Nobody will run them: release their senders with 0.
    std::lock_guard lock(Lock());
    item->done = true;
    if (item->sender) item->sender->cv.notify_all();
  }
  for (auto& item : orphans)
    if (item->onDone) item->onDone(0, false);
  delete timer;
  // Deleting a QObject also removes the events still posted to it, so a pending wake event never
  // reaches the dead state.
  delete waker;
}

// The live state of the thread without a reference, for the paths that
// run for every message; null before it is made and after its teardown.
thread_local ThreadState* t_state = nullptr;
// Set once the thread's state was torn down at its exit. Static objects of
// libraries are destroyed after that on the main thread; they must never
// reach the freed state.
thread_local bool t_tornDown = false;

// Its destructor runs at thread exit. While Teardown works, ts is still set and t_tornDown is not,
// so code called from there gets this same state from Current() rather than a detached one.
struct ThreadHolder {
  std::shared_ptr<ThreadState> ts;
  ~ThreadHolder() {
    if (ts) Teardown(ts);
    t_state = nullptr;
    t_tornDown = true;
  }
};

thread_local ThreadHolder t_holder;
thread_local DWORD t_lastError = 0;

// A thread that calls in after its teardown gets a state of its own that
// is dead and belongs to nobody: its windows, timers and messages fail
// cleanly. Said once per thread, on stderr, since Qt's logging may be gone
// by then; it is a fault of the caller.
std::shared_ptr<ThreadState> DetachedState() {
  thread_local bool told = false;
  if (!told) {
    told = true;
    std::fprintf(stderr, "winport: thread %u used its message queue after the queue was torn down\n",
                 unsigned(GetCurrentThreadId()));
  }
  auto ts = std::make_shared<ThreadState>();
  ts->id = GetCurrentThreadId();
  // This is what makes later use fail: QueueSent and PostLocal refuse a state that is not alive,
  // and it is not entered in Threads().
  ts->alive = false;
  return ts;
}

}  // namespace

// The mutex is not recursive: a function that takes it must not be called with it held.
// WakeLocked, OwnedObjectLocked and FindThread expect the caller to hold it already.
std::mutex& Lock() {
  static auto* mu = new std::mutex;
  return *mu;
}

// Takes Lock() itself when it makes the state, so call it before locking, as the functions below
// do.
std::shared_ptr<ThreadState> Current() {
  if (t_tornDown) return DetachedState();
  if (!t_holder.ts) {
    auto ts = std::make_shared<ThreadState>();
    ts->id = GetCurrentThreadId();
    // A thread not started by Qt gets its event dispatcher here, so that
    // socket notifiers and timers work on it.
    if (QCoreApplication::instance() && !QAbstractEventDispatcher::instance()) QEventLoop make;
    // Made on the calling thread, because a QObject receives its events on the thread that created
    // it. That is how an event posted by another thread starts a pass here.
    ts->waker = new Waker(ts.get());
    {
      std::lock_guard lock(Lock());
      Threads()[ts->id] = ts;
    }
    t_holder.ts = ts;
    t_state = ts.get();
  }
  return t_holder.ts;
}

bool QueueTornDown() { return t_tornDown; }

// Tears the state down before the thread ends. Moving the pointer out keeps the holder's
// destructor from doing it twice, and as t_tornDown stays false, a later Current() makes a fresh
// state.
void ReleaseCurrentThread() {
  if (t_tornDown) return;
  t_state = nullptr;
  if (auto ts = std::move(t_holder.ts)) Teardown(ts);
}

// The caller holds Lock(), which guards the table; null when the thread has no state.
std::shared_ptr<ThreadState> FindThread(DWORD id) {
  auto& threads = Threads();
  auto it = threads.find(id);
  return it == threads.end() ? nullptr : it->second;
}

// Wakes both kinds of sleeper: the condition variable serves SendAndWait and threads without a Qt
// dispatcher, the event serves a Qt loop. wakePosted merges events: three messages queued before
// the waker runs notify three times but post one event.
void WakeLocked(ThreadState& ts) {
  ts.cv.notify_all();
  if (ts.waker && !ts.wakePosted) {
    ts.wakePosted = true;
    QCoreApplication::postEvent(ts.waker, new QEvent(kWakeEvent));
  }
}

namespace {

void Complete(SentItem& item, LRESULT result, bool delivered) {
  std::function<void(LRESULT, bool)> onDone;
  {
    std::lock_guard lock(Lock());
    // The first completion wins. After a handler called ReplyMessage, the completion that
    // DeliverSent makes when the handler returns ends here, and the handler's return value is
    // dropped.
    if (item.done) return;
    item.done = true;
    item.delivered = delivered;
    item.result = result;
    if (item.sender) item.sender->cv.notify_all();
    // Moved out and called after unlocking, so the callback may itself use functions that take
    // Lock().
    onDone = std::move(item.onDone);
  }
  if (onDone) onDone(result, delivered);
}

}  // namespace

// Only the address matters. The top of inSend has three kinds of value: null for a send from the
// same thread, this marker for a posted message, and otherwise the item of a sender that may be
// waiting.
SentItem* PostedMarker() {
  static SentItem marker;
  return &marker;
}

namespace {

// The send that a handler may reply to: none for a send from the same
// thread or a posted message.
SentItem* RepliableSend(const ThreadState& ts) {
  if (ts.inSend.empty() || ts.inSend.back() == PostedMarker()) return nullptr;
  // This is null for a send from the same thread, which callers treat like no send at all.
  return ts.inSend.back();
}

// The object of a live handle owned by ts, with Lock() held.
CMessageWindow* OwnedObjectLocked(HWND hwnd, const ThreadState& ts) {
  auto& windows = Windows();
  auto it = windows.find(hwnd);
  if (it == windows.end() || it->second.owner.get() != &ts) return nullptr;
  return it->second.object;
}

// inSend is a stack because handlers nest: a handler that sends to another window of its thread
// pushes a second entry, and its own source is on top again after the pop. The object is not
// touched after WindowProc, since a handler may delete it.
LRESULT CallWindow(ThreadState& ts, CMessageWindow* object, SentItem* item, UINT message, WPARAM wParam,
                   LPARAM lParam) {
  ts.inSend.push_back(item);
  LRESULT r = object->WindowProc(message, wParam, lParam);
  ts.inSend.pop_back();
  return r;
}

void DeliverSent(ThreadState& ts, const std::shared_ptr<SentItem>& item) {
  // An item that carries a function runs it instead of a window's handler; hwnd and message are
  // then not looked at.
  if (item->call) {
    ts.inSend.push_back(item.get());
    LRESULT r = item->call();
    ts.inSend.pop_back();
    Complete(*item, r, true);
    return;
  }
  CMessageWindow* object;
  {
    std::lock_guard lock(Lock());
    // Looked up at delivery, not when queued, as the window may have been destroyed in between.
    // The sender then gets delivered false, which SendMessage turns into
    // ERROR_INVALID_WINDOW_HANDLE.
    object = OwnedObjectLocked(item->hwnd, ts);
  }
  if (!object) {
    Complete(*item, 0, false);
    return;
  }
  LRESULT r = CallWindow(ts, object, item.get(), item->message, item->wParam, item->lParam);
  Complete(*item, r, true);
}

// Posted messages queued when the pass began. Thread messages go to the
// thread's handler; without one they stay for PeekMessage, as do the
// caller's messages of a PeekMessage pass.
bool DispatchPosted(ThreadState& ts, bool leaveCallerMessages) {
  size_t n;
  {
    std::lock_guard lock(Lock());
    // The count is fixed here so that a handler that posts to itself again cannot keep the pass
    // going forever. With three messages queued, a fourth posted by a handler normally waits for
    // the next pass.
    n = ts.posted.size();
  }
  bool any = false;
  std::deque<MSG> kept;
  while (n-- > 0) {
    MSG msg;
    {
      std::lock_guard lock(Lock());
      // A handler may have run a nested loop that emptied the queue, so the count can be higher
      // than what is left.
      if (ts.posted.empty()) break;
      msg = ts.posted.front();
      ts.posted.pop_front();
      if ((msg.hwnd == 0 && !ts.threadMessageHandler) ||
          (msg.hwnd != 0 && leaveCallerMessages && IsCallerMessage(msg.message))) {
        kept.push_back(msg);
        continue;
      }
    }
    any = true;
    if (msg.hwnd == 0) {
      ts.threadMessageHandler(msg);
    } else {
      PreTranslateHook hook = g_preTranslate.load();
      if (!hook || !hook(&msg)) {
        // Characters made here go to the front of the queue and use up the fixed count: with a
        // key-down and X queued, the pass handles the key-down and its character, and X waits for
        // the next pass.
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
    }
  }
  if (!kept.empty()) {
    std::lock_guard lock(Lock());
    // Put back in front and in their old order, ahead of messages that came during the pass. If A
    // was kept and D arrived meanwhile, the queue is A, D.
    ts.posted.insert(ts.posted.begin(), kept.begin(), kept.end());
  }
  return any;
}

bool QuitPending(ThreadState& ts) {
  std::lock_guard lock(Lock());
  return ts.quit;
}

// Ends the Qt loops that RunMessageLoop entered on this thread. The quit flag stays set, so outer
// loops see it too until one of them consumes it.
void ExitLoopsOnQuit(ThreadState& ts) {
  if (!QuitPending(ts)) return;
  for (QEventLoop* loop : ts.loops) loop->exit(0);
}

// The flag is read and cleared in one locked step, so a request made after that is kept for the
// next pass; ArmThreadTimer is called with the lock released.
void RearmIfAsked(ThreadState& ts) {
  bool rearm;
  {
    std::lock_guard lock(Lock());
    rearm = ts.rearmTimers;
    ts.rearmTimers = false;
  }
  if (rearm) ArmThreadTimer(ts);
}

// Leaves out Qt's own events, since the Waker calls this from within Qt's event processing.
void RunPass(ThreadState& ts) {
  RearmIfAsked(ts);
  ServeSent(ts);
  // Inside GetMessage or PeekMessage the caller reads the input itself.
  DispatchPosted(ts, ts.peekDepth > 0);
  ExitLoopsOnQuit(ts);
}

bool HasQueued(ThreadState& ts) {
  std::lock_guard lock(Lock());
  return !ts.sent.empty() || !ts.posted.empty();
}

// Sent and posted messages, then the thread's Qt events (sockets, timers,
// the waker). True when anything was handled.
bool FullPass(ThreadState& ts, bool leaveCallerMessages = false) {
  RearmIfAsked(ts);
  ServeSent(ts);
  bool any = DispatchPosted(ts, leaveCallerMessages);
  if (auto* dispatcher = QAbstractEventDispatcher::instance())
    any |= dispatcher->processEvents(QEventLoop::AllEvents);
  ExitLoopsOnQuit(ts);
  return any;
}

void BlockForEvents(ThreadState& ts) {
  // A message that arrives after this check is not missed: WakeLocked posts an event to the waker,
  // and that ends the wait in processEvents.
  if (HasQueued(ts) || QuitPending(ts)) return;
  if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
    dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
    return;
  }
  std::unique_lock lock(Lock());
  // The condition is tested under the mutex that senders hold while they queue and notify, so no
  // notification can fall between the test and the sleep.
  ts.cv.wait(lock, [&] { return !ts.sent.empty() || !ts.posted.empty() || ts.quit; });
}

// A zero hwnd accepts messages of any window and of none; lo and hi both zero accept any number.
// Otherwise both ends of the range are included.
bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
  if (hwnd && m.hwnd != hwnd) return false;
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

bool TakeQueued(ThreadState& ts, MSG* msg, HWND hwnd, UINT lo, UINT hi, bool remove) {
  std::lock_guard lock(Lock());
  for (auto it = ts.posted.begin(); it != ts.posted.end(); ++it) {
    if (!Matches(*it, hwnd, lo, hi)) continue;
    *msg = *it;
    if (remove) ts.posted.erase(it);
    return true;
  }
  // Reached only when no posted message matches, so queued messages are read before the quit. The
  // number filter applies to WM_QUIT, the window filter does not.
  if (ts.quit && (lo == 0 && hi == 0 ? true : (WM_QUIT >= lo && WM_QUIT <= hi))) {
    *msg = MSG{};
    msg->message = WM_QUIT;
    msg->wParam = WPARAM(ts.quitCode);
    msg->time = GetTickCount();
    // A look without removal leaves the quit pending, so the next call reports it again.
    if (remove) ts.quit = false;
    return true;
  }
  return false;
}

// Has a mutex of its own, apart from Lock(). Names are only appended, since a name's position is
// its message number and must not change.
struct RegisteredNames {
  std::mutex mu;
  std::vector<std::string> names;  // index + kFirstRegisteredMessage
};

RegisteredNames& Registered() {
  static auto* r = new RegisteredNames;
  return *r;
}

// Only the letters A to Z are folded: "Ready" equals "READY", while bytes outside ASCII must be
// identical.
bool SameNameNoCase(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

bool IsCallerMessage(UINT message) {
  return (message >= 0x0100 && message <= 0x0109) ||  // keys and characters
         (message >= 0x0200 && message <= 0x020E) ||  // mouse buttons, moves and wheels
         message == 0x02A1 || message == 0x02A3 ||     // mouse hover and leave
         message == WM_TIMER;
}

// The test of alive and the push share one lock with Teardown. An item is therefore either refused
// here or found by Teardown and completed, and its sender is not left waiting.
bool QueueSent(const std::shared_ptr<ThreadState>& ts, const std::shared_ptr<SentItem>& item) {
  std::lock_guard lock(Lock());
  if (!ts->alive) return false;
  ts->sent.push_back(item);
  WakeLocked(*ts);
  return true;
}

bool SendAndWait(const std::shared_ptr<ThreadState>& ts, const std::shared_ptr<SentItem>& item) {
  auto me = Current();
  // Set before the item is queued, because the owner may complete it at once and needs to know
  // whom to notify.
  item->sender = me;
  if (!QueueSent(ts, item)) return false;
  std::unique_lock lock(Lock());
  // While waiting, the thread serves sends to itself. If A sends to B and B's handler sends back
  // to A, that item wakes A here, A runs it, B continues and then completes A's item. Posted
  // messages are not handled meanwhile.
  while (!item->done) {
    if (!me->sent.empty()) {
      // ServeSent takes Lock() itself, so it is released first. Afterwards done is tested again,
      // as the answer may have come in the meantime.
      lock.unlock();
      ServeSent(*me);
      lock.lock();
      continue;
    }
    me->cv.wait(lock);
  }
  return item->delivered;
}

// Takes one item at a time and delivers it unlocked, so a handler that waits or pumps can serve
// the later ones itself. Items that arrive meanwhile are run before it returns.
void ServeSent(ThreadState& ts) {
  for (;;) {
    std::shared_ptr<SentItem> item;
    {
      std::lock_guard lock(Lock());
      if (ts.sent.empty()) return;
      item = ts.sent.front();
      ts.sent.pop_front();
    }
    DeliverSent(ts, item);
  }
}

// Called by the window library and by the handle owner.
HWND RegisterWindow(CMessageWindow* object, DWORD style) {
  auto ts = Current();
  HWND h = ipc::AllocateHandle();
  std::lock_guard lock(Lock());
  Windows()[h] = WindowEntry{object, ts, style};
  return h;
}

void UnregisterWindow(HWND hwnd) {
  std::lock_guard lock(Lock());
  auto& windows = Windows();
  auto it = windows.find(hwnd);
  if (it == windows.end()) return;
  // Before the erase, because the entry supplies the owner's id. Without this the timers would
  // outlive the handle.
  DropTimersOf(it->second.owner->id, hwnd);
  windows.erase(it);
}

bool LocalWindowInfo(HWND hwnd, WindowInfo& info) {
  std::lock_guard lock(Lock());
  auto& windows = Windows();
  auto it = windows.find(hwnd);
  if (it == windows.end()) return false;
  info.processId = GetCurrentProcessId();
  info.threadId = it->second.owner->id;
  info.style = it->second.style;
  return true;
}

bool SetLocalStyle(HWND hwnd, DWORD style) {
  std::lock_guard lock(Lock());
  auto& windows = Windows();
  auto it = windows.find(hwnd);
  if (it == windows.end()) return false;
  it->second.style = style;
  return true;
}

// Delivers a message to a local window: directly on its thread, else as a
// sent item. ok is false when no live window has the handle.
LRESULT SendLocal(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool& ok) {
  // A window of the sending thread is called directly, without taking a
  // reference to either thread: data packets go this way by the thousand.
  std::shared_ptr<ThreadState> kept;
  ThreadState* me = t_state;
  if (!me) {
    kept = Current();
    me = kept.get();
  }
  std::shared_ptr<ThreadState> owner;  // another thread's, else empty
  CMessageWindow* object = nullptr;
  {
    std::lock_guard lock(Lock());
    auto& windows = Windows();
    auto it = windows.find(hwnd);
    if (it == windows.end()) {
      ok = false;
      return 0;
    }
    // Only another thread's state needs a reference: it could be torn down once the lock is
    // released, while the calling thread's own state stays.
    if (it->second.owner.get() != me) owner = it->second.owner;
    object = it->second.object;
  }
  ok = true;
  // The null item marks a send within the thread, so InSendMessage is false in the handler and
  // ReplyMessage refuses.
  if (!owner) return CallWindow(*me, object, nullptr, message, wParam, lParam);
  auto item = std::make_shared<SentItem>();
  item->hwnd = hwnd;
  item->message = message;
  item->wParam = wParam;
  item->lParam = lParam;
  // The handle was live when looked up, but the window can be gone before its thread runs the
  // item, so ok is set again from the delivery.
  ok = SendAndWait(owner, item);
  return item->result;
}

// Queues an item of another process for a local window; false when none.
bool SendLocalAsync(HWND hwnd, const std::shared_ptr<SentItem>& item) {
  std::shared_ptr<ThreadState> owner;
  {
    std::lock_guard lock(Lock());
    auto& windows = Windows();
    auto it = windows.find(hwnd);
    if (it == windows.end()) return false;
    owner = it->second.owner;
  }
  return QueueSent(owner, item);
}

// known tells an unknown handle apart from a known window whose thread no longer takes messages;
// the result is false for both.
bool PostLocal(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool& known) {
  std::lock_guard lock(Lock());
  auto& windows = Windows();
  auto it = windows.find(hwnd);
  known = it != windows.end();
  if (!known) return false;
  ThreadState& ts = *it->second.owner;
  if (!ts.alive) return false;
  MSG m;
  m.hwnd = hwnd;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetTickCount();
  ts.posted.push_back(m);
  WakeLocked(ts);
  return true;
}

// Keeps at most one waiting tick per timer: if a timer fires five times while its thread is busy,
// one WM_TIMER is queued. The zero lParam sends it to WindowProc instead of a TIMERPROC.
void PostTimerOnce(HWND hwnd, UINT_PTR id) {
  {
    std::lock_guard lock(Lock());
    auto it = Windows().find(hwnd);
    if (it == Windows().end()) return;
    for (const MSG& m : it->second.owner->posted)
      if (m.hwnd == hwnd && m.message == WM_TIMER && m.wParam == id) return;
  }
  bool known = false;
  PostLocal(hwnd, WM_TIMER, id, 0, known);
}

}  // namespace wp::detail

using namespace wp::detail;

// ---- the window object ----

CMessageWindow::CMessageWindow() = default;

// No WM_DESTROY is sent, as the derived part is already gone and the call would reach this class's
// own WindowProc.
CMessageWindow::~CMessageWindow() {
  if (m_hWnd) {
    HWND h = m_hWnd;
    m_hWnd = 0;
    UnregisterWindow(h);
  }
}

BOOL CMessageWindow::CreateMessageWindow(const char* windowName, DWORD style) {
  if (m_hWnd) return FALSE;
  name_ = windowName ? windowName : "";
  // The handle is stored before WM_CREATE so that the handler can already use it for timers and
  // messages. What WM_CREATE returns is ignored.
  m_hWnd = RegisterWindow(this, style);
  WindowProc(WM_CREATE, 0, 0);
  return TRUE;
}

BOOL CMessageWindow::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  if (!FromHandlePermanent(m_hWnd)) {
    qCWarning(lcMsg) << "DestroyWindow of" << m_hWnd << "outside its owner thread refused";
    return FALSE;
  }
  WindowProc(WM_DESTROY, 0, 0);
  HWND h = m_hWnd;
  // During WM_DESTROY the handle still works. From here sends to it fail, but m_hWnd keeps its
  // number through WM_NCDESTROY so that the handler can still read it.
  UnregisterWindow(h);
  WindowProc(WM_NCDESTROY, 0, 0);
  m_hWnd = 0;
  // Comes last because an override may delete the object; no member is touched after it.
  PostNcDestroy();
  return TRUE;
}

DWORD CMessageWindow::GetStyle() const { return wp::GetWindowStyle(m_hWnd); }

void CMessageWindow::SetStyle(DWORD style) { SetLocalStyle(m_hWnd, style); }

LRESULT CMessageWindow::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CMessageWindow::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessage(m_hWnd, message, wParam, lParam);
}

UINT_PTR CMessageWindow::SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  return ::SetTimer(m_hWnd, id, elapseMs, proc);
}

BOOL CMessageWindow::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

CMessageWindow* CMessageWindow::FromHandlePermanent(HWND hwnd) {
  // Called before locking, since it takes Lock() itself on the thread's first use.
  auto ts = Current();
  std::lock_guard lock(Lock());
  return OwnedObjectLocked(hwnd, *ts);
}

LRESULT CMessageWindow::WindowProc(UINT, WPARAM, LPARAM) { return 0; }

// ---- free functions ----

UINT RegisterWindowMessage(const char* name) {
  if (!name || !*name) return 0;
  auto& r = Registered();
  std::lock_guard lock(r.mu);
  for (size_t i = 0; i < r.names.size(); ++i)
    if (SameNameNoCase(r.names[i], name)) return UINT(kFirstRegisteredMessage + i);
  // The limit is 16384 names; after that new names get 0, while known ones are still found above.
  if (r.names.size() >= 0x4000) return 0;
  r.names.emplace_back(name);
  return UINT(kFirstRegisteredMessage + r.names.size() - 1);
}

std::string wp::RegisteredMessageName(UINT message) {
  // Tested before the subtraction below, which is unsigned and would wrap for a smaller number.
  if (message < kFirstRegisteredMessage) return {};
  auto& r = Registered();
  std::lock_guard lock(r.mu);
  size_t i = message - kFirstRegisteredMessage;
  return i < r.names.size() ? r.names[i] : std::string();
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  bool ok = false;
  LRESULT r = 0;
  if (!hwnd) {
  } else if (wp::ipc::IsLocalHandle(hwnd)) {
    r = SendLocal(hwnd, message, wParam, lParam, ok);
  } else {
    r = wp::ipc::SendRemote(hwnd, message, wParam, lParam, ok);
  }
  // A handler may return 0 as well, so the last error is what marks a failure. It is not cleared
  // on success; a caller that needs the difference resets it first.
  if (!ok) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return r;
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Without a window it becomes a message to the calling thread itself.
  if (!hwnd) return PostThreadMessage(GetCurrentThreadId(), message, wParam, lParam);
  bool known = false;
  bool ok = wp::ipc::IsLocalHandle(hwnd) ? PostLocal(hwnd, message, wParam, lParam, known)
                                          : wp::ipc::PostRemote(hwnd, message, wParam, lParam);
  if (!ok) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return ok ? TRUE : FALSE;
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  // Makes the caller's own state first, so that a thread can post to itself before it has used its
  // queue. It must come before the lock, which Current() may take.
  if (threadId == GetCurrentThreadId()) Current();
  std::lock_guard lock(Lock());
  auto ts = FindThread(threadId);
  if (!ts || !ts->alive) {
    t_lastError = ERROR_INVALID_PARAMETER;
    return FALSE;
  }
  // A quit is a flag, not a queue entry: TakeQueued builds the WM_QUIT message from it when no
  // posted message matches.
  if (message == WM_QUIT) {
    // A posted quit ends the thread's loops like PostQuitMessage.
    ts->quit = true;
    ts->quitCode = int(wParam);
  } else {
    MSG m;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    ts->posted.push_back(m);
  }
  WakeLocked(*ts);
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  auto ts = Current();
  std::lock_guard lock(Lock());
  ts->quit = true;
  ts->quitCode = exitCode;
  WakeLocked(*ts);
}

BOOL InSendMessage() { return RepliableSend(*Current()) != nullptr; }

wp::MessageSource wp::CurrentMessageSource() {
  auto ts = Current();
  if (ts->inSend.empty()) return MessageSource::None;
  const SentItem* item = ts->inSend.back();
  if (!item) return MessageSource::ThisThread;
  if (item == PostedMarker()) return MessageSource::Posted;
  return item->fromOtherProcess ? MessageSource::OtherProcess : MessageSource::OtherThread;
}

BOOL ReplyMessage(LRESULT result) {
  auto ts = Current();
  SentItem* item = RepliableSend(*ts);
  if (!item) return FALSE;
  {
    std::lock_guard lock(Lock());
    // A second reply to the same send is refused, as the first already released the sender.
    if (item->done) return FALSE;
  }
  Complete(*item, result, true);
  return TRUE;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) return FALSE;
  auto ts = Current();
  bool remove = (removeFlags & PM_REMOVE) != 0;
  // Raised during the pass because Qt's event processing may run the Waker, whose RunPass must
  // then leave keys, mouse and timer messages for this caller too.
  ++ts->peekDepth;
  FullPass(*ts, true);
  --ts->peekDepth;
  return TakeQueued(*ts, msg, hwnd, filterMin, filterMax, remove) ? TRUE : FALSE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) return -1;
  auto ts = Current();
  // Held across BlockForEvents as well, where the Waker can also run. It is a count because
  // PeekMessage raises it again: it goes from 1 to 2 and back to 1.
  ++ts->peekDepth;
  for (;;) {
    if (PeekMessage(msg, hwnd, filterMin, filterMax, PM_REMOVE)) {
      --ts->peekDepth;
      return msg->message == WM_QUIT ? FALSE : TRUE;
    }
    BlockForEvents(*ts);
  }
}

BOOL TranslateMessage(const MSG* msg) {
  // The keyboard messages' numbers; their names live with the window library.
  constexpr UINT kKeyDown = 0x0100, kChar = 0x0102, kSysKeyDown = 0x0104, kSysChar = 0x0106;
  if (!msg || !msg->hwnd || (msg->message != kKeyDown && msg->message != kSysKeyDown)) return FALSE;
  wp::TranslateHook hook = wp::detail::g_translate.load();
  if (!hook) return FALSE;
  char16_t chars[16];
  // The hook's count is capped to the buffer: a returned 20 is read as 16.
  size_t n = std::min(hook(msg, chars, std::size(chars)), std::size(chars));
  if (n == 0) return FALSE;
  const UINT charMessage = msg->message == kSysKeyDown ? kSysChar : kChar;
  auto ts = Current();
  std::lock_guard lock(Lock());
  // The characters are read next, ahead of keys typed after this one.
  std::vector<MSG> made;
  for (size_t i = 0; i < n; ++i) {
    MSG m;
    m.hwnd = msg->hwnd;
    m.message = charMessage;
    m.wParam = WPARAM(chars[i]);
    m.lParam = msg->lParam;
    m.time = msg->time;
    made.push_back(m);
  }
  // Inserted as one block to keep the order: characters a and b come out as a, b, then the older
  // messages.
  ts->posted.insert(ts->posted.begin(), made.begin(), made.end());
  WakeLocked(*ts);
  return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    // A timer with a callback goes straight to it, before any look-up of the window.
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (!msg->hwnd) return 0;
  auto ts = Current();
  CMessageWindow* object;
  {
    std::lock_guard lock(Lock());
    object = OwnedObjectLocked(msg->hwnd, *ts);
  }
  if (!object) return 0;
  return CallWindow(*ts, object, PostedMarker(), msg->message, msg->wParam, msg->lParam);
}

BOOL IsWindow(HWND hwnd) {
  wp::WindowInfo info;
  return wp::QueryWindow(hwnd, info) ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
  wp::WindowInfo info;
  if (!wp::QueryWindow(hwnd, info)) {
    if (processId) *processId = 0;
    return 0;
  }
  if (processId) *processId = info.processId;
  return info.threadId;
}

BOOL DestroyWindow(HWND hwnd) {
  CMessageWindow* object = CMessageWindow::FromHandlePermanent(hwnd);
  return object ? object->DestroyWindow() : FALSE;
}

DWORD GetCurrentThreadId() {
  thread_local DWORD id = DWORD(syscall(SYS_gettid));
  return id;
}

namespace {
// getpid is a system call each time, and every look-up of a window asks for
// it: the number is read once, and again in a child after fork.
pid_t g_processId = 0;
void ReadProcessId() { g_processId = getpid(); }
}  // namespace

DWORD GetCurrentProcessId() {
  static const bool once = [] {
    ReadProcessId();
    // Registered as the child's handler, so a forked process reads its own number instead of
    // keeping the parent's.
    return pthread_atfork(nullptr, nullptr, &ReadProcessId) == 0;
  }();
  (void)once;
  return DWORD(g_processId);
}

DWORD GetLastError() { return t_lastError; }

void SetLastError(DWORD error) { t_lastError = error; }

bool wp::QueryWindow(HWND hwnd, WindowInfo& info) {
  if (!hwnd) return false;
  if (ipc::IsLocalHandle(hwnd)) return LocalWindowInfo(hwnd, info);
  return ipc::QueryRemote(hwnd, info);
}

DWORD wp::GetWindowStyle(HWND hwnd) {
  WindowInfo info;
  return QueryWindow(hwnd, info) ? info.style : 0;
}

bool wp::PumpMessages() {
  auto ts = Current();
  FullPass(*ts);
  // Asked after the pass, because handlers may have queued new messages; the hook then waits until
  // a pass leaves nothing.
  if (QueueEmptyHook hook = g_queueEmpty.load(); hook && !HasQueued(*ts)) hook();
  return !QuitPending(*ts);
}

int wp::RunMessageLoop() {
  auto ts = Current();
  RunPass(*ts);
  while (!QuitPending(*ts)) {
    QEventLoop loop;
    // Registered so that ExitLoopsOnQuit can end it from a pass that runs inside exec().
    ts->loops.push_back(&loop);
    RunPass(*ts);
    // Tested again because the pass above may have brought the quit: an exit() made before exec()
    // has no effect, and the loop would keep running.
    if (!QuitPending(*ts)) loop.exec();
    ts->loops.pop_back();
  }
  std::lock_guard lock(Lock());
  // Consumes the quit, so the thread can start another loop later.
  ts->quit = false;
  return ts->quitCode;
}

bool wp::RunModalLoop(const std::function<bool()>& keepGoing, const std::function<bool(LONG)>& onIdle) {
  auto ts = Current();
  LONG idle = 0;
  while (keepGoing()) {
    bool any = FullPass(*ts);
    if (QuitPending(*ts)) return false;
    // Handlers of the pass may have ended the condition; without this test onIdle would still be
    // called.
    if (!keepGoing()) break;
    if (any) {
      idle = 0;
      continue;
    }
    // Counts 0, 1, 2 while nothing happens, with a pass between the calls. Any handled event
    // starts the count at 0 again.
    if (onIdle && onIdle(idle++)) continue;
    idle = 0;
    // onIdle may have ended the condition too, and blocking then could wait for an event that
    // never comes.
    if (!keepGoing()) break;
    BlockForEvents(*ts);
    if (QuitPending(*ts)) return false;
  }
  return true;
}

void wp::WakeThread(DWORD threadId) {
  std::lock_guard lock(Lock());
  if (auto ts = FindThread(threadId)) WakeLocked(*ts);
}

// Stored without the lock, since the passes of the calling thread are what read it.
void wp::SetThreadMessageHandler(std::function<void(const MSG&)> handler) {
  Current()->threadMessageHandler = std::move(handler);
}

void wp::SetPreTranslateHook(PreTranslateHook hook) { g_preTranslate.store(hook); }
void wp::SetTranslateHook(TranslateHook hook) { g_translate.store(hook); }

void wp::SetQueueEmptyHook(QueueEmptyHook hook) { g_queueEmpty.store(hook); }

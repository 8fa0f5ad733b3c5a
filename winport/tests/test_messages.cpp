/*
 * Tests the port's windows, message queues, threads and wait objects inside one process. A
 * TestWindow records each message it gets and passes it to a lambda set by the test, so a test can
 * send or post from this or another thread and then compare the record. Posted messages wait until
 * the owning thread pumps, while a message sent from another thread is served as soon as the owner
 * waits or runs a loop. Plain fields written on another thread are read after that thread was
 * joined.
 */
#include "messages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "clock.h"
#include "sync.h"
#include "win_thread.h"

namespace {

// A window whose handler the test sets.
class TestWindow : public CMessageWindow {
 public:
  // May be empty, which answers 0. Set after the window was created it does not see WM_CREATE.
  std::function<LRESULT(UINT, WPARAM, LPARAM)> handler;
  // Holds WM_CREATE too, so a test that compares the whole record either expects it or clears this
  // first.
  std::vector<UINT> seen;
  DWORD lastThread = 0;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    seen.push_back(message);
    lastThread = GetCurrentThreadId();
    return handler ? handler(message, wParam, lParam) : 0;
  }
};

TEST(Messages, RegisteredNumbersAreStablePerNameWithoutRegardToCase) {
  UINT a = RegisterWindowMessage("_QUILL_WM_APP_STKRECEIVER_DATA");
  EXPECT_GE(a, kFirstRegisteredMessage);
  EXPECT_EQ(RegisterWindowMessage("_quill_wm_app_stkreceiver_data"), a);
  EXPECT_NE(RegisterWindowMessage("Sign Server Notify"), a);
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
  EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
  // The spelling registered first is kept; the lower-case call above found the same entry and did
  // not replace it.
  EXPECT_EQ(wp::RegisteredMessageName(a), "_QUILL_WM_APP_STKRECEIVER_DATA");
  EXPECT_EQ(wp::RegisteredMessageName(WM_USER), "");
}

TEST(Messages, WorkerSendsToTheMainThreadWhileItWaitsForTheWorker) {
  TestWindow w;
  ASSERT_TRUE(w.CreateMessageWindow("link"));
  w.handler = [](UINT m, WPARAM wp, LPARAM) -> LRESULT { return m == WM_USER + 1 ? LRESULT(wp * 2) : 0; };
  HWND h = w.GetSafeHwnd();
  std::atomic<LRESULT> got{0};
  std::atomic<DWORD> workerId{0};
  // The worker gets a pointer to this pair, so it has to live until the thread has ended.
  std::pair<HWND, std::atomic<LRESULT>*> args{h, &got};
  CWinThread worker2(
      [](void* p) -> UINT {
        auto* a = static_cast<std::pair<HWND, std::atomic<LRESULT>*>*>(p);
        *a->second = SendMessage(a->first, WM_USER + 1, 21, 0);
        return 7;
      },
      &args);
  // The object is on the stack and its handle and exit code are read after the thread ended, so it
  // must not delete itself.
  worker2.m_bAutoDelete = FALSE;
  ASSERT_TRUE(worker2.CreateThread());
  workerId = worker2.m_nThreadID;
  // The main thread blocks on the worker; the worker blocks on the main
  // thread's window. The wait serves the sent message.
  EXPECT_EQ(WaitForSingleObject(worker2.m_hThread, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(got.load(), 42);
  EXPECT_EQ(worker2.GetExitCode(), 7u);
  EXPECT_EQ(w.lastThread, GetCurrentThreadId());
  EXPECT_NE(workerId.load(), GetCurrentThreadId());
}

TEST(Messages, ADeadHandleFailsAndIsNeverReused) {
  auto w = std::make_unique<TestWindow>();
  w->CreateMessageWindow();
  HWND dead = w->GetSafeHwnd();
  EXPECT_TRUE(IsWindow(dead));
  EXPECT_TRUE(w->DestroyWindow());
  EXPECT_FALSE(IsWindow(dead));
  SetLastError(0);
  EXPECT_EQ(SendMessage(dead, WM_USER, 0, 0), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(PostMessage(dead, WM_USER, 0, 0));
  // Keeps the 50 windows alive together, so a handle given out again would turn up among them.
  std::vector<std::unique_ptr<TestWindow>> later;
  for (int i = 0; i < 50; ++i) {
    later.push_back(std::make_unique<TestWindow>());
    later.back()->CreateMessageWindow();
    EXPECT_NE(later.back()->GetSafeHwnd(), dead);
  }
  EXPECT_EQ(SendMessage(0, WM_USER, 0, 0), 0);
  EXPECT_FALSE(IsWindow(0));
}

TEST(Messages, DestroyDeliversDestroyMessagesAndDropsQueuedOnes) {
  TestWindow w;
  w.CreateMessageWindow();
  // Still queued when the window is destroyed: WM_USER + 5 must be missing from the record
  // although the queue is pumped afterwards.
  PostMessage(w.GetSafeHwnd(), WM_USER + 5, 0, 0);
  w.DestroyWindow();
  wp::PumpMessages();
  std::vector<UINT> expected = {WM_CREATE, WM_DESTROY, WM_NCDESTROY};
  EXPECT_EQ(w.seen, expected);
}

TEST(Messages, PostedMessagesArriveInOrderAndThreadMessagesStayForPeek) {
  TestWindow w;
  w.CreateMessageWindow();
  w.seen.clear();
  for (UINT i = 0; i < 3; ++i) EXPECT_TRUE(w.PostMessage(WM_USER + i));
  EXPECT_TRUE(PostThreadMessage(GetCurrentThreadId(), WM_APP + 9, 4, 5));
  MSG msg;
  // One call does both: the three window messages go straight to WindowProc with no
  // DispatchMessage, and the thread message, which has no window, is handed to the caller.
  ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, 0u);
  EXPECT_EQ(msg.message, UINT(WM_APP + 9));
  EXPECT_EQ(msg.wParam, 4u);
  std::vector<UINT> expected = {WM_USER, WM_USER + 1, WM_USER + 2};
  EXPECT_EQ(w.seen, expected);
  EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PostThreadMessage(0x7FFFFFF0, WM_USER, 0, 0));
}

TEST(Messages, ReplyMessageReleasesTheSenderBeforeTheHandlerEnds) {
  TestWindow w;
  w.CreateMessageWindow();
  CEvent senderGotReply(FALSE, TRUE);
  bool inSend = false;
  bool waitedOk = false;
  w.handler = [&](UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m != WM_USER) return 0;
    inSend = InSendMessage();
    // The first reply sends 5 to the waiting thread and uses up the answer: the second call is
    // refused, and the 9 returned later is dropped.
    EXPECT_TRUE(ReplyMessage(5));
    EXPECT_FALSE(ReplyMessage(6));
    // Without the reply the sender would never set the event.
    waitedOk = senderGotReply.Lock(5000);
    return 9;
  };
  HWND h = w.GetSafeHwnd();
  LRESULT result = 0;
  std::thread sender([&] {
    result = SendMessage(h, WM_USER, 0, 0);
    senderGotReply.SetEvent();
  });
  // The handler runs on this thread inside the loop, so it can set waitedOk without a lock.
  wp::RunModalLoop([&] { return !waitedOk; });
  sender.join();
  EXPECT_TRUE(inSend);
  EXPECT_TRUE(waitedOk);
  EXPECT_EQ(result, 5);
  // A message sent on the same thread is not "in send".
  w.handler = [&](UINT, WPARAM, LPARAM) -> LRESULT { return InSendMessage() ? 1 : 2; };
  EXPECT_EQ(w.SendMessage(WM_USER), 2);
  EXPECT_FALSE(ReplyMessage(0));
}

// The worker sends WM_USER to this thread and blocks. The handler here sends WM_USER + 1 back,
// which the blocked worker serves with 40, and adds 1, so the worker gets 41. If a blocked sender
// did not serve incoming sends, both would wait for each other.
TEST(Messages, TwoThreadsSendingToEachOtherDoNotDeadlock) {
  TestWindow mainWindow;
  mainWindow.CreateMessageWindow();
  std::atomic<HWND> workerWindow{0};
  CEvent ready(FALSE, TRUE);
  std::atomic<LRESULT> answer{0};
  DWORD mainThread = GetCurrentThreadId();
  mainWindow.handler = [&](UINT m, WPARAM, LPARAM) -> LRESULT {
    // The worker is blocked sending to us; send back to it.
    return m == WM_USER ? SendMessage(workerWindow.load(), WM_USER + 1, 0, 0) + 1 : 0;
  };
  HWND mainHandle = mainWindow.GetSafeHwnd();
  std::thread worker([&] {
    TestWindow mine;
    mine.CreateMessageWindow();
    mine.handler = [](UINT m, WPARAM, LPARAM) -> LRESULT { return m == WM_USER + 1 ? 40 : 0; };
    // Stored before the event is set and before the send, so the main handler finds a valid
    // handle.
    workerWindow = mine.GetSafeHwnd();
    ready.SetEvent();
    answer = SendMessage(mainHandle, WM_USER, 0, 0);
    // The answer is stored after the main thread has finished its handler, so its loop may already
    // sleep; the wake makes it test the condition again.
    wp::WakeThread(mainThread);
  });
  ASSERT_TRUE(ready.Lock(5000));
  wp::RunModalLoop([&] { return answer.load() == 0; });
  worker.join();
  EXPECT_EQ(answer.load(), 41);
}

TEST(Messages, SendToAWindowWhoseThreadEndedFailsCleanly) {
  HWND orphan = 0;
  std::thread t([&] {
    auto* w = new TestWindow;  // never destroyed: the thread's end lets go of it
    w->CreateMessageWindow();
    orphan = w->GetSafeHwnd();
  });
  t.join();
  EXPECT_FALSE(IsWindow(orphan));
  EXPECT_EQ(SendMessage(orphan, WM_USER, 0, 0), 0);
}

TEST(Messages, QuitInANestedLoopEndsItAndReachesTheOuterLoop) {
  TestWindow w;
  w.CreateMessageWindow();
  bool nestedResult = true;
  w.handler = [&](UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m == WM_USER) {
      w.PostMessage(WM_USER + 1);
      // The condition never turns false, so only the quit message can end this loop. Handling
      // WM_USER + 1 inside it posts the quit with 3; the nested loop returns false, and the outer
      // one still gets the 3.
      nestedResult = wp::RunModalLoop([] { return true; });
    } else if (m == WM_USER + 1) {
      PostQuitMessage(3);
    }
    return 0;
  };
  w.PostMessage(WM_USER);
  EXPECT_EQ(wp::RunMessageLoop(), 3);
  EXPECT_FALSE(nestedResult);
  MSG msg;
  // The outer loop has taken the quit message, so no second one is left behind for later tests.
  EXPECT_FALSE(PeekMessage(&msg, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST(Messages, ModalLoopCallsIdleWithAGrowingCountUntilItDeclines) {
  std::vector<LONG> counts;
  bool done = false;
  wp::RunModalLoop([&] { return !done; },
                   [&](LONG n) {
                     counts.push_back(n);
                     // Set in the same call that declines further idle work, so the loop has to
                     // test its condition once more before it blocks.
                     if (n == 3) done = true;
                     return n < 3;
                   });
  std::vector<LONG> expected = {0, 1, 2, 3};
  EXPECT_EQ(counts, expected);
}

// A user-interface thread with its own loop: thread messages, a thread
// timer with a callback, a suspended start, and a stop that joins.
class CounterThread : public CWinThread {
 public:
  std::atomic<int> hits{0};
  std::atomic<DWORD> timerThread{0};
  BOOL InitInstance() override { return TRUE; }
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_USER + 1) {
      hits += int(msg->wParam);
      return TRUE;
    }
    return FALSE;
  }
  int ExitInstance() override { return 11; }
};

TEST(Threads, SuspendedStartThreadMessagesAndJoin) {
  CounterThread t;
  t.m_bAutoDelete = FALSE;
  ASSERT_TRUE(t.CreateThread(CREATE_SUSPENDED));
  EXPECT_NE(t.m_nThreadID, 0u);
  // The queue exists before the thread runs: nothing posted now is lost.
  EXPECT_TRUE(t.PostThreadMessage(WM_USER + 1, 2, 0));
  EXPECT_TRUE(t.PostThreadMessage(WM_USER + 1, 3, 0));
  // Proves that the thread is still suspended with two messages waiting.
  EXPECT_EQ(WaitForSingleObject(t.m_hThread, 50), WAIT_TIMEOUT);
  EXPECT_EQ(t.hits.load(), 0);
  EXPECT_EQ(t.ResumeThread(), 1u);
  // The stop comes after the messages already queued, so both are added up: 2 + 3 = 5.
  EXPECT_TRUE(t.StopAndJoin(5000));
  EXPECT_EQ(t.hits.load(), 5);
  EXPECT_EQ(t.GetExitCode(), 11u);
  EXPECT_EQ(WaitForSingleObject(t.m_hThread, 0), WAIT_OBJECT_0);
}

// A thread whose queue goes idle after every message of a busy sender.
class IdleCountingThread : public CWinThread {
 public:
  using Clock = std::chrono::steady_clock;
  std::vector<Clock::time_point> updates;  // the idle calls of count 0
  Clock::time_point lastMessage;
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message != WM_USER + 2) return FALSE;
    lastMessage = Clock::now();
    return TRUE;
  }
  // FALSE asks for no more idle calls until another message arrives, so each idle period adds one
  // entry at most.
  BOOL OnIdle(LONG count) override {
    if (count == 0) updates.push_back(Clock::now());
    return FALSE;
  }
};

TEST(Threads, TheFirstIdleCallComesAtMostOnceAFrameAndAfterTheLastMessage) {
  using Clock = IdleCountingThread::Clock;
  IdleCountingThread t;
  t.m_bAutoDelete = FALSE;
  ASSERT_TRUE(t.CreateThread());
  // A message every millisecond for 400 ms, each finding the queue idle.
  const Clock::time_point from = Clock::now();
  while (Clock::now() - from < std::chrono::milliseconds(400)) {
    t.PostThreadMessage(WM_USER + 2, 0, 0);
    Sleep(1);
  }
  // Measured, because the loop can run well over 400 ms on a busy machine and the limit on idle
  // calls grows with the time.
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - from).count();
  // Leaves time for an idle call that was put off until its frame interval had passed.
  Sleep(200);
  ASSERT_TRUE(t.StopAndJoin(5000));
  ASSERT_FALSE(t.updates.empty());
  // With an interval of 20 ms, for example, 400 ms would be 20 frames and allow 23 calls.
  const double frames = ms / double(CWinThread::kIdleUpdateInterval.count());
  EXPECT_LE(double(t.updates.size()), frames + 3) << "over " << ms << " ms";
  for (size_t i = 1; i < t.updates.size(); ++i)
    EXPECT_GE(t.updates[i] - t.updates[i - 1], CWinThread::kIdleUpdateInterval) << "call " << i;
  // The states are brought up to date after the last message too.
  EXPECT_GT(t.updates.back(), t.lastMessage);
}

TEST(Threads, AutoDeletingWorkerSignalsItsEnd) {
  static std::atomic<int> ran{0};
  ran = 0;  // a repeated run starts afresh
  // The worker deletes its own object when it ends, so the pointer may be compared with null but
  // not used again; the loop below polls the counter instead.
  CWinThread* t = AfxBeginThread([](void*) -> UINT { return UINT(++ran); }, nullptr);
  ASSERT_NE(t, nullptr);
  for (int i = 0; i < 500 && ran.load() == 0; ++i) Sleep(2);
  EXPECT_EQ(ran.load(), 1);
}

TEST(Sync, AutoResetEventsWakeOneWaitManualOnesStay) {
  HANDLE autoEvent = CreateEvent(nullptr, FALSE, TRUE, nullptr);
  HANDLE manual = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_TIMEOUT);
  SetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  ResetEvent(manual);
  HANDLE both[2] = {autoEvent, manual};
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 10), WAIT_TIMEOUT);
  SetEvent(manual);
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
  SetEvent(autoEvent);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(CloseHandle(autoEvent));
  EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_FAILED);
  EXPECT_FALSE(CloseHandle(autoEvent));
  CloseHandle(manual);
}

// Static and thread-local objects of libraries may call in after the
// thread's message queue was torn down (at process exit, after the main
// thread's): every call then fails cleanly and nothing of the old queue is
// reached.
TEST(Messages, CallsAfterTheThreadsQueueWasTornDownFailCleanly) {
  struct AtThreadExit {
    std::function<void()> run;
    ~AtThreadExit() {
      if (run) run();
    }
  };
  std::unique_ptr<TestWindow> window;
  HWND hwnd = 0;
  struct Late {
    const char* call;
    bool failedCleanly;
  };
  std::vector<Late> late;
  // What the thread says on stderr, in a file of its own.
  std::FILE* said = std::tmpfile();
  ASSERT_NE(said, nullptr);
  // Flushed before each switch of the descriptor, so that buffered text ends up on the side it was
  // written for.
  std::fflush(stderr);
  const int savedStderr = dup(2);
  dup2(fileno(said), 2);
  std::thread t([&] {
    // Made before the queue, so destroyed after it.
    static thread_local AtThreadExit atExit;
    window = std::make_unique<TestWindow>();
    window->CreateMessageWindow("left open");
    hwnd = window->GetSafeHwnd();
    ASSERT_EQ(window->SetTimer(7, 1000), 7u);
    // Thread-local objects are destroyed in reverse order of construction. Filled in now but run
    // by the destructor of atExit, these calls come after the queue is gone.
    atExit.run = [&] {
      late.push_back({"IsWindow", !IsWindow(hwnd)});
      SetLastError(0);
      late.push_back({"SendMessage", SendMessage(hwnd, WM_USER, 0, 0) == 0 &&
                                         GetLastError() == DWORD(ERROR_INVALID_WINDOW_HANDLE)});
      late.push_back({"PostMessage", !PostMessage(hwnd, WM_USER, 0, 0)});
      late.push_back({"KillTimer", !KillTimer(hwnd, 7)});
      late.push_back({"SetTimer", SetTimer(0, 0, 10, nullptr) == 0});
      late.push_back({"PostThreadMessage", !PostThreadMessage(GetCurrentThreadId(), WM_USER, 0, 0)});
      late.push_back({"InSendMessage", !InSendMessage()});
    };
  });
  // The join also waits for the thread-local destructors, so the seven records are complete.
  t.join();
  std::fflush(stderr);
  dup2(savedStderr, 2);
  close(savedStderr);
  std::string text(4096, '\0');
  std::rewind(said);
  text.resize(std::fread(text.data(), 1, text.size(), said));
  std::fclose(said);

  ASSERT_EQ(late.size(), 7u);
  for (const Late& l : late) EXPECT_TRUE(l.failedCleanly) << l.call;
  // No WM_DESTROY either: the thread's end lets go of the window without telling it.
  EXPECT_EQ(window->seen, std::vector<UINT>{WM_CREATE}) << "nothing reached the window";
  // Said once, however many calls came late: it is the caller's fault.
  const std::string notice = "used its message queue after the queue was torn down";
  const size_t first = text.find(notice);
  EXPECT_NE(first, std::string::npos) << text;
  EXPECT_EQ(text.find(notice, first + 1), std::string::npos) << text;
}

TEST(Sync, AnEventSetByAnotherThreadEndsTheWait) {
  CEvent e;
  std::thread t([&] {
    Sleep(20);
    e.SetEvent();
  });
  EXPECT_TRUE(e.Lock(5000));
  t.join();
}

TEST(Sync, NamedMutexReportsThatItExists) {
  // The process number keeps test runs at the same time from sharing the name.
  std::string name = "quill-test-mutex-" + std::to_string(GetCurrentProcessId());
  HANDLE first = CreateMutex(nullptr, FALSE, name.c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
  HANDLE second = CreateMutex(nullptr, FALSE, name.c_str());
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  CloseHandle(second);
  CloseHandle(first);
  // Closing the last handle ended the name, so this creates it anew.
  HANDLE again = CreateMutex(nullptr, FALSE, name.c_str());
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_OBJECT_0);  // recursive for its owner
  EXPECT_TRUE(ReleaseMutex(again));
  EXPECT_TRUE(ReleaseMutex(again));
  EXPECT_FALSE(ReleaseMutex(again));
  CloseHandle(again);
}

TEST(Sync, CriticalSectionIsRecursive) {
  CCriticalSection cs;
  CCriticalSectionLock outer(cs);
  CCriticalSectionLock inner(cs);
  std::atomic<bool> entered{false};
  std::thread t([&] {
    CCriticalSectionLock l(cs);
    entered = true;
  });
  Sleep(20);
  EXPECT_FALSE(entered.load());
  // Both levels have to be released before the other thread gets in; one would leave it blocked.
  cs.Unlock();
  cs.Unlock();
  t.join();
  EXPECT_TRUE(entered.load());
  // The destructors of outer and inner unlock once each, so the two levels taken back here balance
  // them.
  cs.Lock();
  cs.Lock();
}

}  // namespace

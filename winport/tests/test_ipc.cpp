/*
 * Exchanges window messages with a helper program started as a second process, and checks the byte
 * format of the requests and replies by itself. Peer starts the helper, polls a file for its
 * window handle and posts WM_CLOSE to it at the end. The message windows here record what the
 * helper sends back; that arrives while this thread waits inside SendMessage or runs a modal loop,
 * so the waiting loops carry a deadline. The wire test encodes, decodes and then damages single
 * bytes, with no second process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <thread>
#include <string>
#include <vector>

#include "clock.h"
#include "ipc_wire.h"
#include "messages.h"
#include "process.h"
#include "temp_folder.h"

namespace {

// Starts the peer program and reads the handle it wrote as "%u".
class Peer {
 public:
  // StartProgram may return before the helper has written its file, so this polls for up to 10
  // seconds. After a failed start or a timeout handle() stays 0, which a test has to check before
  // it uses it.
  Peer() {
    std::string file = dir_ / "peer.handle";
    pid_ = DWORD(wp::StartProgram(QUILL_IPC_PEER, {"peer", file}));
    DWORD start = GetTickCount();
    while (pid_ && handle_ == 0 && GetTickCount() - start < 10000) {
      std::ifstream in(file);
      in >> handle_;
      if (handle_ == 0) Sleep(10);
    }
  }
  // Posts instead of sending, so the helper may still be running when this returns; a test that
  // needs its window gone has to poll for that.
  ~Peer() {
    if (handle_) PostMessage(handle_, WM_CLOSE, 0, 0);
  }
  HWND handle() const { return handle_; }
  DWORD pid() const { return pid_; }

 private:
  TempFolder dir_;
  DWORD pid_ = 0;
  HWND handle_ = 0;
};

class AckWindow : public CMessageWindow {
 public:
  std::vector<WPARAM> acks;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override {
    if (message == RegisterWindowMessage("WINPORT_TEST_ACK")) {
      acks.push_back(wParam);
      return LRESULT(wParam * 2);
    }
    return 0;
  }
};

TEST(Ipc, RegisteredMessagesAndCopyDataReachAnotherProcess) {
  // Make this process's numbers differ from the peer's: names must travel.
  RegisterWindowMessage("WINPORT_TEST_SHIFT_1");
  RegisterWindowMessage("WINPORT_TEST_SHIFT_2");
  Peer peer;
  HWND h = peer.handle();
  ASSERT_NE(h, 0u);

  EXPECT_TRUE(IsWindow(h));
  DWORD pid = 0;
  EXPECT_NE(GetWindowThreadProcessId(h, &pid), 0u);
  EXPECT_EQ(pid, peer.pid());
  EXPECT_NE(pid, GetCurrentProcessId());
  EXPECT_EQ(wp::ProcessImageName(pid), QUILL_IPC_PEER);
  EXPECT_EQ(wp::GetWindowStyle(h), 0x10000000u);

  EXPECT_EQ(SendMessage(h, RegisterWindowMessage("WINPORT_TEST_PING"), 40, 2), 42);
  const uint8_t bytes[] = {1, 2, 3};
  COPYDATASTRUCT cds;
  cds.dwData = 10;
  cds.cbData = sizeof bytes;
  cds.lpData = const_cast<uint8_t*>(bytes);
  // 16 is the tag 10 plus the bytes 1 + 2 + 3, so a tag or byte lost on the way would change the
  // answer.
  EXPECT_EQ(SendMessage(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 16);
  // The bytes are lent for the length of the call, so this message can be sent but not posted.
  EXPECT_FALSE(PostMessage(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)));

  AckWindow mine;
  mine.CreateMessageWindow();
  // The peer sends back to us while we wait for its answer.
  EXPECT_EQ(SendMessage(h, RegisterWindowMessage("WINPORT_TEST_CALLBACK"), 4, LPARAM(mine.GetSafeHwnd())), 108);
  EXPECT_TRUE(PostMessage(h, RegisterWindowMessage("WINPORT_TEST_POST"), 5, LPARAM(mine.GetSafeHwnd())));
  DWORD start = GetTickCount();
  // The idle callback returns true to be called again instead of letting the loop block, so the 5
  // second deadline is tested even when no message comes.
  wp::RunModalLoop([&] { return mine.acks.size() < 2 && GetTickCount() - start < 5000; },
                   [](LONG) {
                     Sleep(1);
                     return true;
                   });
  EXPECT_EQ(mine.acks, (std::vector<WPARAM>{4, 6}));
}

// Each WINPORT_TEST_ACK with where it came from and whether it reads as sent.
class SourceWindow : public CMessageWindow {
 public:
  struct Seen {
    WPARAM tag;
    wp::MessageSource source;
    BOOL inSend;
  };
  std::vector<Seen> seen;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override {
    // Messages such as WM_CREATE are skipped, so the count of records equals the count of
    // acknowledgements.
    if (message == RegisterWindowMessage("WINPORT_TEST_ACK"))
      seen.push_back({wParam, wp::CurrentMessageSource(), InSendMessage()});
    return 0;
  }
};

TEST(Ipc, AHandlerTellsAMessageOfAnotherProcessFromOneOfAnotherThread) {
  Peer peer;
  ASSERT_NE(peer.handle(), 0u);
  SourceWindow mine;
  ASSERT_TRUE(mine.CreateMessageWindow());
  const HWND me = mine.GetSafeHwnd();
  const UINT ack = RegisterWindowMessage("WINPORT_TEST_ACK");
  EXPECT_EQ(wp::CurrentMessageSource(), wp::MessageSource::None);

  SendMessage(me, ack, 1, 0);
  // This send blocks until the window's own thread serves it, so the loop has to run before the
  // join.
  std::thread worker([me, ack] { SendMessage(me, ack, 2, 0); });
  DWORD start = GetTickCount();
  wp::RunModalLoop([&] { return mine.seen.size() < 2 && GetTickCount() - start < 5000; });
  worker.join();
  PostMessage(me, ack, 3, 0);
  SendMessage(peer.handle(), RegisterWindowMessage("WINPORT_TEST_CALLBACK"), 4, LPARAM(me));
  PostMessage(peer.handle(), RegisterWindowMessage("WINPORT_TEST_POSTBACK"), 5, LPARAM(me));
  start = GetTickCount();
  wp::RunModalLoop([&] { return mine.seen.size() < 5 && GetTickCount() - start < 5000; },
                   [](LONG) {
                     Sleep(1);
                     return true;
                   });

  using S = wp::MessageSource;
  // How a message came counts before where it came from: tag 5 is from the helper, yet reads
  // Posted and not in a send, just like tag 3.
  struct Expected {
    WPARAM tag;
    S source;
    BOOL inSend;
    const char* name;
  } expected[] = {{1, S::ThisThread, FALSE, "a send of the same thread"},
                  {2, S::OtherThread, TRUE, "a send of another thread"},
                  {3, S::Posted, FALSE, "a posted message"},
                  {4, S::OtherProcess, TRUE, "a send of another process"},
                  {5, S::Posted, FALSE, "a message another process posted"}};
  ASSERT_EQ(mine.seen.size(), std::size(expected));
  for (const Expected& e : expected) {
    // Looked up by tag because the order is not fixed: the send with tag 4 can be served while the
    // posted 3 still waits in the queue.
    auto it = std::find_if(mine.seen.begin(), mine.seen.end(), [&](const auto& s) { return s.tag == e.tag; });
    ASSERT_NE(it, mine.seen.end()) << e.name;
    EXPECT_EQ(it->source, e.source) << e.name;
    EXPECT_EQ(it->inSend, e.inSend) << e.name;
  }
}

TEST(Ipc, AStaleHandleFailsCleanly) {
  HWND h;
  {
    Peer peer;
    h = peer.handle();
    ASSERT_TRUE(IsWindow(h));
  }  // the peer closes its window and ends
  DWORD start = GetTickCount();
  while (IsWindow(h) && GetTickCount() - start < 5000) Sleep(10);
  EXPECT_FALSE(IsWindow(h));
  SetLastError(0);
  EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));
  // Starts at 1 so that the 0 below proves the failing call wrote it.
  DWORD pid = 1;
  EXPECT_EQ(GetWindowThreadProcessId(h, &pid), 0u);
  EXPECT_EQ(pid, 0u);
}

TEST(IpcWire, RequestsRoundTripAndMalformedOnesAreRefused) {
  wp::ipc::Request r;
  r.kind = wp::ipc::Kind::CopyData;
  r.hwnd = 0x00312345;
  r.message = WM_COPYDATA;
  r.wParam = 7;
  r.copyDataTag = 9;
  r.data = {1, 2, 3};
  auto bytes = wp::ipc::EncodeRequest(r);
  ASSERT_EQ(wp::ipc::RequestLength(bytes.data(), bytes.size()), bytes.size());
  wp::ipc::Request back;
  ASSERT_TRUE(wp::ipc::DecodeRequest(bytes.data(), bytes.size(), back));
  EXPECT_EQ(back.hwnd, r.hwnd);
  EXPECT_EQ(back.data, r.data);
  EXPECT_EQ(back.copyDataTag, 9u);

  // Each case overwrites one byte of a fresh copy, such as offset 4 with 9 for the kind. The
  // offsets follow the wire layout and must move with it.
  struct Case {
    const char* name;
    size_t offset;
    uint8_t value;
  } cases[] = {{"magic", 0, 'X'}, {"kind", 4, 9}, {"long name", 7, 0x01}, {"huge data", 43, 0x7F}};
  for (auto c : cases) {
    auto bad = bytes;
    bad[c.offset] = c.value;
    EXPECT_FALSE(wp::ipc::DecodeRequest(bad.data(), bad.size(), back)) << c.name;
  }
  EXPECT_FALSE(wp::ipc::DecodeRequest(bytes.data(), bytes.size() - 1, back));
  wp::ipc::Request post = r;
  post.kind = wp::ipc::Kind::Post;  // only WM_COPYDATA carries bytes
  auto postBytes = wp::ipc::EncodeRequest(post);
  EXPECT_FALSE(wp::ipc::DecodeRequest(postBytes.data(), postBytes.size(), back));

  wp::ipc::Reply reply;
  reply.status = wp::ipc::Status::Done;
  reply.result = -5;
  reply.processId = 77;
  auto rb = wp::ipc::EncodeReply(reply);
  wp::ipc::Reply got;
  ASSERT_TRUE(wp::ipc::DecodeReply(rb.data(), rb.size(), got));
  EXPECT_EQ(got.result, -5);
  EXPECT_EQ(got.processId, 77u);
  rb[4] = 7;
  EXPECT_FALSE(wp::ipc::DecodeReply(rb.data(), rb.size(), got));
}

}  // namespace

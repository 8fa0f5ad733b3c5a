/*
 * Runs CAsyncSocket over real loopback connections, first with both ends on the test's thread,
 * then with the client on a worker thread. Probe sockets note their events and hand them to
 * lambdas that the test sets, and RunUntil pumps the thread's messages so that these callbacks can
 * run while the test waits. A listener's onAccept takes the connection into a second Probe, which
 * then plays the server. The lambdas must be set before the events they answer are pumped. The
 * last test checks the error numbers and texts without a socket.
 */
#include "async_socket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "clock.h"
#include "messages.h"
#include "win_thread.h"

namespace {

// A socket whose events the test records and reacts to.
class Probe : public CAsyncSocket {
 public:
  std::vector<std::string> events;
  std::function<void(Probe&)> onSend, onReceive, onAccept;
  // -1 stands for "not reported yet", because 0 is a successful result; the tests wait for a value
  // of 0 or more.
  int connectError = -1, closeError = -1;

 protected:
  void OnConnect(int error) override {
    connectError = error;
    events.push_back("connect " + std::to_string(error));
  }
  void OnSend(int error) override {
    events.push_back("send");
    if (onSend) onSend(*this);
  }
  void OnReceive(int error) override {
    events.push_back("receive");
    if (onReceive) onReceive(*this);
  }
  void OnAccept(int error) override {
    if (onAccept) onAccept(*this);
  }
  void OnClose(int error) override {
    closeError = error;
    events.push_back("close " + std::to_string(error));
  }
};

// The condition is tested before the time, so one that already holds succeeds without pumping. The
// unsigned subtraction stays right when the tick count wraps around.
bool RunUntil(const std::function<bool()>& done, DWORD ms = 5000) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > ms) return false;
    wp::PumpMessages();
    Sleep(1);
  }
  return true;
}

// Port 0 lets the system pick a free port, which GetSockName then reads back. The checks are
// EXPECT because ASSERT cannot be used in a function that returns a value.
UINT ListenOnLoopback(Probe& listener) {
  EXPECT_TRUE(listener.Create(0, SOCK_STREAM, FD_ALL_EVENTS, "127.0.0.1"));
  EXPECT_TRUE(listener.Listen());
  std::string address;
  UINT port = 0;
  EXPECT_TRUE(listener.GetSockName(address, port));
  EXPECT_EQ(address, "127.0.0.1");
  return port;
}

TEST(AsyncSocket, WouldBlockIsReportedAndOnSendComesAgain) {
  Probe listener, server, client;
  UINT port = ListenOnLoopback(listener);
  bool accepted = false;
  listener.onAccept = [&](Probe& l) { accepted = l.Accept(server); };

  // The client writes until the socket says 10035, then waits for OnSend.
  std::string chunk(65536, 'q');
  size_t sent = 0;
  int wouldBlocks = 0;
  int sendsAfterBlock = 0;
  client.onSend = [&](Probe& s) {
    if (wouldBlocks > 0) ++sendsAfterBlock;
    // Writing stops for good at the first OnSend after the block, so sent no longer changes and
    // received can come to equal it.
    if (sendsAfterBlock > 0) return;
    for (;;) {
      int n = s.Send(chunk.data(), int(chunk.size()));
      if (n == SOCKET_ERROR) {
        EXPECT_EQ(CAsyncSocket::GetLastError(), WSAEWOULDBLOCK);
        ++wouldBlocks;
        return;
      }
      sent += size_t(n);
    }
  };
  ASSERT_TRUE(client.Create());
  // A false result with WSAEWOULDBLOCK means the connect is under way; its outcome comes later
  // through OnConnect.
  EXPECT_FALSE(client.Connect("127.0.0.1", port));
  EXPECT_EQ(CAsyncSocket::GetLastError(), WSAEWOULDBLOCK);
  ASSERT_TRUE(RunUntil([&] { return accepted && wouldBlocks > 0; }));
  EXPECT_EQ(client.connectError, 0);

  std::string local;
  UINT localPort = 0;
  EXPECT_TRUE(client.GetSockName(local, localPort));
  EXPECT_EQ(local, "127.0.0.1");
  EXPECT_NE(localPort, 0u);

  // Only when the server drains does the client get OnSend again.
  size_t received = 0;
  server.onReceive = [&](Probe& s) {
    char buf[65536];
    for (;;) {
      int n = s.Receive(buf, sizeof buf);
      // Ends on an error, such as nothing left to read for now, as well as on 0 at the end of the
      // connection.
      if (n <= 0) break;
      received += size_t(n);
    }
  };
  // Data that came before onReceive was set has not been read, so its event may already be spent.
  // Asking for events again reports the waiting data.
  server.AsyncSelect();
  ASSERT_TRUE(RunUntil([&] { return sendsAfterBlock > 0 && received == sent; }));
  EXPECT_EQ(sendsAfterBlock, 1);
  EXPECT_GT(sent, chunk.size());
}

TEST(AsyncSocket, OneReceivePerArrivalAndCloseWithZeroAtTheEnd) {
  Probe listener, server, client;
  UINT port = ListenOnLoopback(listener);
  listener.onAccept = [&](Probe& l) { l.Accept(server); };
  std::string got;
  int receives = 0;
  server.onReceive = [&](Probe& s) {
    ++receives;
    char buf[4];  // smaller than what came: the rest brings another event
    int n = s.Receive(buf, sizeof buf);
    if (n > 0) got.append(buf, size_t(n));
  };
  ASSERT_TRUE(client.Create());
  client.Connect("localhost", port);
  ASSERT_TRUE(RunUntil([&] { return server.m_hSocket != INVALID_SOCKET && client.connectError == 0; }));
  ASSERT_EQ(client.Send("hello", 5), 5);
  ASSERT_TRUE(RunUntil([&] { return got == "hello"; }));
  // The 4-byte buffer takes "hell" on the first event and "o" on the second, which makes two
  // receives for one send.
  EXPECT_EQ(receives, 2);
  client.Close();
  ASSERT_TRUE(RunUntil([&] { return server.closeError >= 0; }));
  EXPECT_EQ(server.closeError, 0);
  // The close came as OnClose alone, with no further receive for the end of the stream.
  EXPECT_EQ(receives, 2);
}

// A worker thread with its own loop owns a connection, as the updater's
// session worker owns its server links: the socket's events arrive on the
// worker, and the worker ends when asked.
class SocketWorker : public CWinThread {
 public:
  UINT port = 0;
  // The atomics are written on the worker and read by the test's thread. The string got is touched
  // by the worker alone, and gotAll tells the test that it is complete.
  std::atomic<DWORD> eventThread{0};
  std::atomic<int> connectError{-1};
  std::string got;
  std::atomic<bool> gotAll{false};

  BOOL InitInstance() override {
    socket_.owner = this;
    if (!socket_.Create()) return FALSE;
    // The result is not checked here: the connect finishes later, in OnConnect, once the worker's
    // loop runs.
    socket_.Connect("127.0.0.1", port);
    return TRUE;
  }
  int ExitInstance() override {
    // Closing here, still on the worker, is what the server later sees as OnClose.
    socket_.Close();
    return 0;
  }

 private:
  struct Socket : CAsyncSocket {
    SocketWorker* owner = nullptr;
    void OnConnect(int error) override {
      owner->eventThread = GetCurrentThreadId();
      owner->connectError = error;
      Send("ping", 4);
    }
    void OnReceive(int) override {
      char buf[16];
      int n = Receive(buf, sizeof buf);
      if (n > 0) owner->got.append(buf, size_t(n));
      if (owner->got == "pong") owner->gotAll = true;
    }
  } socket_;
};

TEST(AsyncSocket, AWorkersSocketGetsItsEventsOnTheWorker) {
  Probe listener, server;
  UINT port = ListenOnLoopback(listener);
  listener.onAccept = [&](Probe& l) { l.Accept(server); };
  std::string heard;
  server.onReceive = [&](Probe& s) {
    char buf[16];
    int n = s.Receive(buf, sizeof buf);
    if (n > 0) heard.append(buf, size_t(n));
    if (heard == "ping") s.Send("pong", 4);
  };
  auto* worker = new SocketWorker;
  // Without this the thread object could delete itself at its end, while the test still reads its
  // fields and deletes it below.
  worker->m_bAutoDelete = FALSE;
  worker->port = port;
  ASSERT_TRUE(worker->CreateThread());
  ASSERT_TRUE(RunUntil([&] { return worker->gotAll.load(); }));
  EXPECT_EQ(worker->connectError, 0);
  EXPECT_EQ(worker->eventThread, worker->m_nThreadID);
  EXPECT_NE(worker->eventThread, GetCurrentThreadId());
  EXPECT_TRUE(worker->StopAndJoin(5000));
  // The worker closed its end on the way out.
  ASSERT_TRUE(RunUntil([&] { return server.closeError >= 0; }));
  delete worker;
}

TEST(AsyncSocket, ARefusedConnectReports10061) {
  UINT port;
  {
    Probe probe;
    port = ListenOnLoopback(probe);
  }  // closed: nobody listens there now
  Probe client;
  ASSERT_TRUE(client.Create());
  if (client.Connect("127.0.0.1", port)) FAIL() << "connected to a closed port";
  int immediate = CAsyncSocket::GetLastError();
  // A refusal on loopback may be known at once or come later through OnConnect; either way the
  // number must be the same.
  if (immediate == WSAEWOULDBLOCK) {
    ASSERT_TRUE(RunUntil([&] { return client.connectError >= 0; }));
    EXPECT_EQ(client.connectError, WSAECONNREFUSED);
  } else {
    EXPECT_EQ(immediate, WSAECONNREFUSED);
  }
}

TEST(AsyncSocket, UnresolvableNamesAndMisuseFailWithSocketErrors) {
  Probe s;
  // No Create has been called yet, so there is no socket to send on.
  EXPECT_EQ(s.Send("x", 1), SOCKET_ERROR);
  EXPECT_EQ(CAsyncSocket::GetLastError(), WSAENOTSOCK);
  ASSERT_TRUE(s.Create());
  EXPECT_FALSE(s.Connect("no-such-host.invalid", 80));
  EXPECT_EQ(CAsyncSocket::GetLastError(), WSAEINVAL);
  // s already has a socket from the Create above when these two calls are made.
  EXPECT_FALSE(s.Create());
  EXPECT_FALSE(s.Create(0, SOCK_DGRAM));
}

TEST(SocketErrors, ErrnoMapsToTheNumbersTheCallersName) {
  // Several errno values share one number: EAGAIN and EINPROGRESS give 10035, ECONNRESET and EPIPE
  // give 10054. The unknown 12345 falls back to 10022, the number for EINVAL.
  struct Case {
    int err;
    int wsa;
  } cases[] = {{EINVAL, 10022},     {EMFILE, 10024},       {EAGAIN, 10035},   {EINPROGRESS, 10035},
               {ECONNABORTED, 10053}, {ECONNRESET, 10054}, {EPIPE, 10054},    {ENOBUFS, 10055},
               {ETIMEDOUT, 10060},  {ECONNREFUSED, 10061}, {EHOSTUNREACH, 10065}, {12345, 10022}};
  for (auto c : cases) EXPECT_EQ(wp::WsaErrorFromErrno(c.err), c.wsa) << c.err;
  EXPECT_EQ(wp::FormatSystemError(10061), "目标计算机积极拒绝，无法连接。(10061)");
  EXPECT_EQ(wp::SystemErrorText(99999), "未知错误。");
  for (int code : {10022, 10024, 10035, 10053, 10054, 10055, 10060, 10061})
    EXPECT_EQ(wp::SystemErrorText(code).find('\n'), std::string::npos);
}

}  // namespace

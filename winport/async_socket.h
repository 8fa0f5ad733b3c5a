// The asynchronous socket of the original framework: a non-blocking TCP
// socket whose events are delivered on the thread that created it, from
// its message loop. Operations fail with the socket error in
// GetLastError(); WSAEWOULDBLOCK (10035) means "later": OnSend follows
// when a send that would block can go on, OnReceive comes once per arrival
// (again only after Receive was called), OnClose reports the end of the
// stream with 0 or the error.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>
#include <string>

#include "socket_errors.h"
#include "win_types.h"
#include "winport_export.h"

using SOCKET = int;
using SOCKADDR = sockaddr;
using SOCKADDR_IN = sockaddr_in;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

enum : long {
  FD_READ = 0x01,
  FD_WRITE = 0x02,
  FD_OOB = 0x04,
  FD_ACCEPT = 0x08,
  FD_CONNECT = 0x10,
  FD_CLOSE = 0x20,
  FD_ALL_EVENTS = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE,
};

class WINPORT_API CAsyncSocket {
 public:
  CAsyncSocket();
  CAsyncSocket(const CAsyncSocket&) = delete;
  CAsyncSocket& operator=(const CAsyncSocket&) = delete;
  virtual ~CAsyncSocket();

  // A stream socket (the only kind the callers use), bound to port and
  // address when given; events are those of the mask.
  BOOL Create(UINT port = 0, int type = SOCK_STREAM, long events = FD_ALL_EVENTS,
              const char* address = nullptr);
  // Dotted addresses are used as they are; names are resolved now, on the
  // calling thread. A name that does not resolve fails with WSAEINVAL.
  // Returns FALSE with WSAEWOULDBLOCK while the connection is under way.
  BOOL Connect(const char* host, UINT port);
  BOOL Connect(const SOCKADDR* address, int length);
  BOOL Listen(int backlog = 5);
  virtual BOOL Accept(CAsyncSocket& connected, SOCKADDR* address = nullptr, int* length = nullptr);
  // Bytes written or read, or SOCKET_ERROR. Receive returns 0 at the end
  // of the stream.
  virtual int Send(const void* data, int length, int flags = 0);
  virtual int Receive(void* buffer, int length, int flags = 0);
  BOOL ShutDown(int how = 1);
  virtual void Close();
  BOOL AsyncSelect(long events = FD_ALL_EVENTS);

  BOOL GetSockName(std::string& address, UINT& port);
  BOOL GetSockName(SOCKADDR* address, int* length);
  BOOL GetPeerName(std::string& address, UINT& port);

  static int GetLastError();

  SOCKET m_hSocket = INVALID_SOCKET;

 protected:
  virtual void OnReceive(int error) {}
  virtual void OnSend(int error) {}
  virtual void OnOutOfBandData(int error) {}
  virtual void OnAccept(int error) {}
  virtual void OnConnect(int error) {}
  virtual void OnClose(int error) {}

 private:
  struct Notifiers;
  void Attach(SOCKET fd, long events, bool writable);
  void Arm();
  void ReadReady();
  void WriteReady();

  long events_ = 0;
  bool connecting_ = false;
  bool listening_ = false;
  bool readArmed_ = true;
  bool writeArmed_ = false;
  bool closed_ = false;
  std::unique_ptr<Notifiers> notifiers_;
};

namespace wp {

// IPv4 address of a dotted text or a host name, looked up now. In network
// byte order; false when it does not resolve.
WINPORT_API bool ResolveIPv4(const char* host, in_addr& out);

}  // namespace wp

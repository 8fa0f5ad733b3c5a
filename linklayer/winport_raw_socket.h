// The proxy-capable socket's stream over winport's asynchronous socket: the
// events arrive on the thread that made it, from its message loop.
#pragma once

#include "async_socket.h"
#include "proxy_socket.h"

namespace quill::link {

class CWinportRawSocket : public IRawSocket, private CAsyncSocket {
 public:
  explicit CWinportRawSocket(IRawSocketEvents& events) : events_(events) {}
  ~CWinportRawSocket() override { CAsyncSocket::Close(); }

  bool Create() override;
  void Close() override { CAsyncSocket::Close(); }
  bool IsOpen() const override { return m_hSocket != INVALID_SOCKET; }
  bool ConnectName(const std::string& host, uint16_t port) override;
  bool ConnectAddress(uint32_t ipv4, uint16_t port) override;
  int Send(const uint8_t* data, int length) override;
  int Receive(uint8_t* data, int length) override;
  int LastError() const override { return lastError_; }
  void SetLastError(int error) override;
  std::string ErrorText(int error) const override;
  bool Resolve(const std::string& host, uint32_t& ipv4) override;
  std::u16string Utf16FromCodePage(const std::string& text) const override;
  bool LocalName(uint32_t& ipv4, uint16_t& port) override;

  // The factory the proxy-capable sockets of the library use.
  static RawSocketFactory Factory();

 private:
  void OnConnect(int error) override { events_.OnRawConnect(error); }
  void OnReceive(int error) override { events_.OnRawReceive(error); }
  void OnSend(int error) override { events_.OnRawSend(error); }
  void OnClose(int error) override { events_.OnRawClose(error); }
  // The call's own error, kept per socket: winport's is per thread.
  bool Kept(BOOL ok);

  IRawSocketEvents& events_;
  int lastError_ = 0;
};

}  // namespace quill::link

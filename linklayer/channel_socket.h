// The service channel's socket: a proxy-capable socket whose events go to
// its channel.
#pragma once

#include "channel_ports.h"
#include "proxy_socket.h"

namespace quill::link {

// Joins two bases that declare the same operations, so that the channel can use a proxy-capable
// socket through the plain port interface. Each forwarding override names CProxySocket, because an
// unqualified Close() or Send() here would call itself without end.
class CChannelSocket : public CProxySocket, public IChannelSocket {
 public:
  CChannelSocket(CServiceChannel& channel, RawSocketFactory factory)
      : CProxySocket(std::move(factory)), channel_(channel) {}

  // IChannelSocket
  bool Create() override { return CProxySocket::Create(); }
  void Close() override { CProxySocket::Close(); }
  bool HasHandle() const override { return IsOpen(); }
  void SetProxy(ProxyInfo* record) override { SetProxyInfo(record); }
  bool ConnectHost(const std::string& host, int port) override { return CProxySocket::ConnectHost(host, port); }
  int Send(const uint8_t* data, int length) override { return CProxySocket::Send(data, length); }
  int Receive(uint8_t* data, int length) override { return CProxySocket::Receive(data, length); }
  int LastError() const override { return CProxySocket::LastError(); }

 protected:
  // hadNegotiator separates a proxied connect, which still needs its handshake, from a direct one,
  // which is final.
  void OnConnected(int error, bool hadNegotiator) override;
  void OnReadable(int error) override;
  void OnWritable(int error) override;
  void OnClosed(int error) override;
  void OnProxyError(int kind, const std::string& text) override;
  void OnProxyConnected() override;

 private:
  // Held by reference, so the channel must outlive this socket.
  CServiceChannel& channel_;
};

inline constexpr const char kTextConnectFailed[] = "连接失败！";

}  // namespace quill::link

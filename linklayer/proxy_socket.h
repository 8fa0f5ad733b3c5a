// A TCP socket that reaches its target directly, through the user's proxy
// (SOCKS4, SOCKS4A, SOCKS5, HTTP CONNECT) or through the servers' SOCKS5
// gateway on a fixed server port, as the proxy record says. While a
// handshake runs the socket owns the connection: its subclass's reads and
// writes fail with would-block, and it is told of the connection only when
// the tunnel is open.
//
// The asynchronous socket underneath is an IRawSocket: winport's socket in
// the library, a scripted one in tests.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "proxy_negotiator.h"

namespace quill::link {

class IRawSocketEvents {
 public:
  virtual ~IRawSocketEvents() = default;
  virtual void OnRawConnect(int error) = 0;
  virtual void OnRawReceive(int error) = 0;
  virtual void OnRawSend(int error) = 0;
  virtual void OnRawClose(int error) = 0;
};

// An asynchronous stream socket with Winsock error numbers.
class IRawSocket {
 public:
  virtual ~IRawSocket() = default;
  virtual bool Create() = 0;  // a stream socket with every notification
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // false with LastError(); 10035 means the connect is under way.
  virtual bool ConnectName(const std::string& host, uint16_t port) = 0;
  virtual bool ConnectAddress(uint32_t ipv4, uint16_t port) = 0;  // host order
  virtual int Send(const uint8_t* data, int length) = 0;
  virtual int Receive(uint8_t* data, int length) = 0;
  virtual int LastError() const = 0;
  virtual void SetLastError(int error) = 0;
  // The system's message text of a socket error.
  virtual std::string ErrorText(int error) const = 0;
  // Dotted addresses as they are, other names by the system's lookup.
  virtual bool Resolve(const std::string& host, uint32_t& ipv4) = 0;
  // Code-page text in UTF-16, for NTLM.
  virtual std::u16string Utf16FromCodePage(const std::string& text) const = 0;
  // The local IPv4 address and port of the connection, in network byte
  // order; false when the stream has none.
  virtual bool LocalName(uint32_t& ipv4, uint16_t& port) {
    ipv4 = 0;
    port = 0;
    return false;
  }
};

using RawSocketFactory = std::function<std::unique_ptr<IRawSocket>(IRawSocketEvents& events)>;

class CProxySocket : public IProxyTransport, protected IRawSocketEvents {
 public:
  explicit CProxySocket(RawSocketFactory factory);
  ~CProxySocket() override;
  CProxySocket(const CProxySocket&) = delete;
  CProxySocket& operator=(const CProxySocket&) = delete;

  bool Create();
  virtual void Close();
  bool IsOpen() const { return raw_ && raw_->IsOpen(); }
  // The local end of the connection (network byte order); false without one.
  bool LocalName(uint32_t& ipv4, uint16_t& port) const {
    ipv4 = 0;
    port = 0;
    return raw_ && raw_->LocalName(ipv4, port);
  }
  // The subclass's reads and writes: would-block while a handshake runs.
  int Send(const uint8_t* data, int length);
  int Receive(uint8_t* data, int length);
  int LastError() const override;
  void SetLastError(int error);

  // Points the socket at a proxy record (null: the all-zero record, direct).
  void SetProxyInfo(ProxyInfo* record);
  bool ConnectHost(const std::string& host, int port);
  bool ConnectAddr(uint32_t ipv4, int port);
  int proxyError() const { return proxyError_; }
  int mode() const { return mode_; }
  bool negotiating() const { return negotiator_ != nullptr; }

  // IProxyTransport, for the negotiators.
  ProxyInfo& Proxy() override { return *proxy_; }
  int Mode() const override { return mode_; }
  ProxyTarget GetTarget() const override;
  int SendRaw(const uint8_t* data, int length) override;
  int ReceiveRaw(uint8_t* data, int length) override;
  std::string SocketErrorText(int error) const override;
  void FinishNegotiation() override;
  void ReportProxyError(int code, const std::string& detail) override;
  bool Reconnect() override;
  std::u16string Utf16FromCodePage(const std::string& text) const override;

 protected:
  // What the subclass hears. hadNegotiator tells a connection made from
  // the start of a handshake (whose end comes as OnProxyConnected).
  virtual void OnConnected(int error, bool hadNegotiator) = 0;
  virtual void OnReadable(int error) = 0;
  virtual void OnWritable(int error) = 0;
  virtual void OnClosed(int error) = 0;
  virtual void OnProxyError(int kind, const std::string& text) = 0;
  virtual void OnProxyConnected() = 0;

  // IRawSocketEvents
  void OnRawConnect(int error) override;
  void OnRawReceive(int error) override;
  void OnRawSend(int error) override;
  void OnRawClose(int error) override;

 private:
  int ServerPort() const;
  void ChooseMode();
  bool ConnectProxyHost(const std::string& host, int port);
  bool ConnectProxyAddr(uint32_t ipv4, int port);
  bool Started(bool ok) const;
  void FlushQueue();
  void Retire();

  RawSocketFactory factory_;
  std::unique_ptr<IRawSocket> raw_;
  std::string targetHost_;
  ProxyInfo* proxy_;
  uint16_t targetPort_ = 0;
  uint32_t targetAddress_ = 0;
  int proxyError_ = 0;
  int mode_ = kModeDirect;
  int lastError_ = 0;
  std::deque<std::vector<uint8_t>> queue_;
  std::unique_ptr<CProxyNegotiator> negotiator_;
  // A negotiator that ended inside its own call is kept until the call returns.
  std::vector<std::unique_ptr<CProxyNegotiator>> retired_;
};

// "a.b.c.d" for a host-order IPv4 address.
std::string DottedAddress(uint32_t ipv4);

}  // namespace quill::link

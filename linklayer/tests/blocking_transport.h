// Runs a negotiator over a plain blocking socket, for checking the
// handshakes against real proxies on loopback. It follows the proxy
// socket's rules for the mode, the target and the gateway after a tunnel.
#pragma once

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "peer_support.h"
#include "proxy_negotiator.h"

namespace quill::link::testing {

// Drives a handshake to its end on the calling thread. Run connects, starts a negotiator and calls
// HandleReply each time poll reports data; the negotiator calls back to send, receive, finish,
// fail or ask for a new connection. The last three leave their outcome in flags, which the loop
// acts on once the negotiator has returned. The transport owns the descriptor and closes it on
// destruction, so it must outlive any use of fd().
class BlockingTransport : public IProxyTransport {
 public:
  BlockingTransport(const ProxyInfo& record, const std::string& targetHost, uint16_t targetPort)
      : record_(record) {
    target_.host = targetHost;
    target_.port = targetPort;
    in_addr a{};
    // A dotted address is kept as a host-order number, the form PutAddress expects; for a name the
    // field is left alone.
    if (inet_pton(AF_INET, targetHost.c_str(), &a) == 1) target_.address = ntohl(a.s_addr);
    mode_ = record_.type ? kModeProxy : ServerPort() ? kModeGateway : kModeDirect;
  }
  ~BlockingTransport() override {
    if (fd_ >= 0) close(fd_);
  }

  // Connects and runs the handshake; true when the tunnel is open. The
  // descriptor then carries the target's bytes.
  bool Run() {
    if (!Connect()) return false;
    negotiator_ = MakeNegotiator(mode_, record_.type, *this);
    if (!negotiator_) return true;
    negotiator_->SendRequest();
    while (!finished_ && !failed_) {
      if (reconnect_) {
        reconnect_ = false;
        if (!Connect()) return false;
        negotiator_->SendRequest();
        continue;
      }
      if (toGateway_) {
        toGateway_ = false;
        // The proxy's tunnel is already open, so the gateway's handshake starts on the same
        // descriptor, with no new Connect.
        retired_ = std::move(negotiator_);
        negotiator_ = MakeNegotiator(kModeGateway, record_.type, *this);
        negotiator_->SendRequest();
        continue;
      }
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) {
        error = "timeout";
        return false;
      }
      negotiator_->HandleReply();
    }
    return finished_;
  }

  int fd() const { return fd_; }
  int connects() const { return connects_; }
  std::string error;

  ProxyInfo& Proxy() override { return record_; }
  int Mode() const override { return mode_; }
  ProxyTarget GetTarget() const override {
    ProxyTarget t = target_;
    // While the proxy is being asked, the tunnel must lead to the gateway's port; once
    // FinishNegotiation has switched the mode, the same call gives the real one. With target port
    // 8000 and server port 443, the proxy is asked for 443 and the gateway for 8000.
    if (mode_ == kModeProxy && ServerPort()) t.port = uint16_t(ServerPort());
    return t;
  }
  int SendRaw(const uint8_t* data, int length) override {
    // Without MSG_NOSIGNAL a send on a closed connection would raise SIGPIPE and could end the
    // test program.
    ssize_t n = send(fd_, data, size_t(length), MSG_NOSIGNAL);
    lastError_ = n < 0 ? 10053 : 0;
    return int(n);
  }
  int ReceiveRaw(uint8_t* data, int length) override {
    // Does not wait although the socket is blocking: a negotiator that wants more than has arrived
    // gets kSocketWouldBlock, and the loop goes back to poll.
    ssize_t n = recv(fd_, data, size_t(length), MSG_DONTWAIT);
    if (n < 0) lastError_ = (errno == EAGAIN || errno == EWOULDBLOCK) ? kSocketWouldBlock : 10054;
    return int(n);
  }
  int LastError() const override { return lastError_; }
  std::string SocketErrorText(int e) const override { return "socket error(" + std::to_string(e) + ")"; }
  void FinishNegotiation() override {
    if (mode_ == kModeProxy && ServerPort()) {
      mode_ = kModeGateway;
      toGateway_ = true;
      return;
    }
    finished_ = true;
  }
  void ReportProxyError(int code, const std::string& detail) override {
    failed_ = true;
    error = ProxyErrorText(code, detail);
  }
  bool Reconnect() override {
    reconnect_ = true;
    return true;
  }

 private:
  int ServerPort() const { return record_.type == PROXYTYPE_HTTP443 ? 443 : record_.serverPort; }
  bool Connect() {
    if (fd_ >= 0) close(fd_);
    ++connects_;
    if (mode_ == kModeProxy)
      fd_ = ConnectTcp(record_.host, uint16_t(record_.port));
    else if (mode_ == kModeGateway)
      fd_ = ConnectTcp(target_.host, uint16_t(ServerPort()));
    else
      fd_ = ConnectTcp(target_.host, target_.port);
    if (fd_ < 0) error = "connect failed";
    return fd_ >= 0;
  }

  ProxyInfo record_;
  ProxyTarget target_;
  int mode_ = kModeDirect;
  int fd_ = -1;
  int lastError_ = 0;
  int connects_ = 0;
  bool finished_ = false, failed_ = false, reconnect_ = false, toGateway_ = false;
  std::unique_ptr<CProxyNegotiator> negotiator_, retired_;
};

}  // namespace quill::link::testing

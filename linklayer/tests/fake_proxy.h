// A scripted proxy for what no Debian proxy does: SOCKS4A, the servers'
// SOCKS5 gateway (credentials under version 5), NTLM challenges, 502 then a
// tunnel to port 443 with the gateway behind it, a 407 with a long body and
// a 407 that closes the connection. After its handshake it relays to a
// fixed target on 127.0.0.1, whatever the client asked for.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "peer_support.h"

namespace quill::link::testing {

enum class FakeProxyScript {
  kSocks4a,
  kSocks5Gateway,
  kHttpNtlm,
  kHttp502Then443,
  kHttp407LongBody,
  kHttp407ProxyConnectionClose,
  kHttp407ConnectionClose,
};

class FakeProxy {
 public:
  FakeProxy(FakeProxyScript script, uint16_t relayPort, const std::string& address = "127.0.0.1",
            uint16_t port = 0);
  uint16_t port() const { return listener_->port(); }
  int connections() const { return listener_->accepted(); }
  // Every request line block or SOCKS request the proxy read, in order.
  std::vector<std::string> requests() const;
  // Credentials the NTLM script accepts.
  std::string ntlmUser = "trader", ntlmPassword = "Secret-1", ntlmDomain = "CORP";
  std::string gatewayWord = "vetrimo";

 private:
  void Serve(int fd);
  bool ServeGateway(int fd);
  void ServeHttp(int fd);
  bool NtlmAuthenticateValid(const std::string& request);
  void Record(const std::string& s);
  void RelayToTarget(int fd);

  FakeProxyScript script_;
  uint16_t relayPort_;
  mutable std::mutex lock_;
  std::vector<std::string> requests_;
  int httpConnection_ = 0;
  std::unique_ptr<TcpListener> listener_;
};

}  // namespace quill::link::testing

// A scripted proxy for what no Debian proxy does: SOCKS4A, the servers'
// SOCKS5 gateway (credentials under version 5), NTLM challenges, 502 then a
// tunnel to port 443 with the gateway behind it, a 407 with a long body and
// a 407 that closes the connection. Like a real proxy it reaches the target
// the client asks for before it grants the request, then relays to it.
#pragma once

#include <cstdint>
#include <map>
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
  explicit FakeProxy(FakeProxyScript script, const std::string& address = "127.0.0.1", uint16_t port = 0);
  ~FakeProxy();
  bool ok() const { return listener_->ok(); }
  uint16_t port() const { return listener_->port(); }
  int connections() const { return listener_->accepted(); }
  // Every request line block or SOCKS request the proxy read, in order.
  std::vector<std::string> requests() const;
  // Upper-case names that the SOCKS4A proxy resolves, and their addresses.
  std::map<std::string, std::string> names;
  // The 502 script refuses CONNECT requests for this port.
  uint16_t badGatewayPort = 0;
  // Credentials the NTLM script accepts.
  std::string ntlmUser = "trader", ntlmPassword = "Secret-1", ntlmDomain = "CORP";
  std::string gatewayWord = "vetrimo";

 private:
  struct Target {
    std::string host;
    uint16_t port = 0;
  };
  void Serve(int fd);
  // The gateway's handshake; the connection to the target it was asked for.
  int ServeGateway(int fd);
  void ServeHttp(int fd);
  bool NtlmAuthenticateValid(const std::string& request);
  void Record(const std::string& s);
  int Open(const Target& target);
  void RelayTo(int fd, int out);

  FakeProxyScript script_;
  mutable std::mutex lock_;
  std::vector<std::string> requests_;
  std::unique_ptr<TcpListener> listener_;
};

}  // namespace quill::link::testing

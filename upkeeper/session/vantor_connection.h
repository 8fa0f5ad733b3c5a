// One server link: a connection, direct or through a proxy, to a server of
// a service, shared by every session of that service. On top of the
// request layer it runs the log-in dialogue (the log-in message with the
// sign data, the server's answers, a redirection to another server) and
// turns replies, server requests and notices, failures and progress into
// events of the session manager.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "vantor_login.h"
#include "vantor_packet_socket.h"

namespace quill::vantor {

class CVantorSessionManager;

class CVantorConnection : public CVantorPacketSocket {
 public:
  CVantorConnection(CVantorSessionManager& manager, link::RawSocketFactory factory);
  ~CVantorConnection() override;

  // Sets the session key from the sign data, the proxy record for the host
  // and the server-port rule; then creates the socket and connects. 0 when
  // the connection is made or under way, else the error (10022 when no
  // socket could be made: *socketFailed).
  int Connect(bool* socketFailed = nullptr);

  uint32_t linkId = 0;
  uint32_t service = 0;
  uint32_t param = 0;
  std::vector<uint32_t> services;     // further services the sessions asked for
  std::vector<uint32_t> serviceSet;   // every service the link serves
  uint16_t serverKey = 0;
  std::string host;
  int port = 0;
  std::string serverName;  // UTF-8
  std::string errorText;   // UTF-8
  ProxyInfo proxy{};
  Bytes signData;
  std::set<uint32_t> inboundRequests;
  bool serverChoiceFailed = false;
  bool extraLink = false;
  bool fromCache = false;
  // Redirections that led to this link (a server may send it on forever).
  int redirects = 0;

  bool Serves(uint32_t s) const;

 protected:
  void OnConnected(int error, bool hadNegotiator) override;
  void OnReadable(int error) override;
  void OnWritable(int error) override;
  void OnClosed(int error) override;
  void OnProxyError(int kind, const std::string& text) override;
  void OnProxyConnected() override;

  bool OnFragment(Bytes& fragment) override;
  bool OnDeliver(Bytes& body, uint32_t service, uint32_t id) override;
  void OnLinkClosed(int code) override;
  bool IsServiceSupported(uint32_t) override { return true; }
  void OnRequestFailed(uint32_t id, uint32_t service, uint16_t code) override;
  void OnPeerCancelled(uint32_t id, uint32_t service, uint16_t code) override;
  void OnFragmentSent(uint32_t id, uint16_t count, uint16_t index, uint16_t length) override;
  void OnFragmentReceived(uint32_t id, uint16_t count, uint16_t index, uint16_t length) override;

 private:
  bool OnLoginFragment(Bytes& fragment);
  bool Redirect(const LoginAnswer& answer);

  CVantorSessionManager& manager_;
  link::RawSocketFactory factory_;
  bool reported_ = false;
};

// A link follows at most this many redirections in a row; the next one
// ends it with "重定向方案不正确".
inline constexpr int kMaxRedirects = 8;

// The text of a link's connection error.
std::string LinkErrorText(int error);

// The library's socket events run inside this count (on the worker); no
// link or signer is deleted while it is above 0.
int SocketDepth();
struct SocketDepthGuard {
  SocketDepthGuard();
  ~SocketDepthGuard();
  SocketDepthGuard(const SocketDepthGuard&) = delete;
  SocketDepthGuard& operator=(const SocketDepthGuard&) = delete;
};

}  // namespace quill::vantor

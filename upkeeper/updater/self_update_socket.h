// The self-update exchange on a proxy-capable socket: the 28-byte request
// out, the 8-byte head in, then the whole answer; the sheet hears the
// progress, the answer or the failure's text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "proxy_info.h"
#include "proxy_socket.h"

class CUpdateSheet;

class CSelfUpdateSocket : public quill::link::CProxySocket {
 public:
  explicit CSelfUpdateSocket(CUpdateSheet& owner);
  ~CSelfUpdateSocket() override;

  // False when the socket could not be made or the connect failed at once
  // (the sheet has been told).
  bool Start(const std::string& host, int port, const ProxyInfo& proxy, uint32_t toolId, const uint8_t md5[16]);
  // One second of the exchange, false once it is over. After the stall
  // time without a byte from the server (connecting included) it fails
  // as a timed-out connection: a silent server holds nobody.
  bool CountSecond();
  // The stall time: 60 s at start; tests shorten it.
  static void SetStallSeconds(int seconds);
  static int StallSeconds();

 protected:
  void OnConnected(int error, bool hadNegotiator) override;
  void OnReadable(int error) override;
  void OnWritable(int error) override;
  void OnClosed(int error) override;
  void OnProxyError(int kind, const std::string& text) override;
  void OnProxyConnected() override;

 private:
  void SendRequest();
  void Fail(const std::string& text);
  std::string Text(unsigned id) const;

  CUpdateSheet& owner_;
  ProxyInfo proxy_{};
  std::vector<uint8_t> request_;
  size_t sentBytes_ = 0;
  uint8_t replyHead_[8] = {};
  std::vector<uint8_t> replyBody_;
  size_t receivedBytes_ = 0;
  size_t seenBytes_ = 0;  // receivedBytes_ at the last counted second
  int silentSeconds_ = 0;
  bool done_ = false;
};

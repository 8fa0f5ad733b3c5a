// Arbitrary proxy replies to each negotiator (SOCKS4, SOCKS5 in both modes,
// HTTP CONNECT). The first byte picks the negotiator and its settings; the
// rest arrives in reads of varying size. A negotiator must end at most once
// and never act after it ended.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "proxy_negotiator.h"

namespace {

using namespace quill::link;

struct Transport : IProxyTransport {
  ProxyInfo record{};
  int mode = kModeProxy;
  const uint8_t* data = nullptr;
  size_t left = 0;     // bytes of this read event
  size_t rest = 0;     // bytes still to come after it
  bool ended = false;
  bool reconnecting = false;

  ProxyInfo& Proxy() override { return record; }
  int Mode() const override { return mode; }
  ProxyTarget GetTarget() const override {
    ProxyTarget t;
    t.host = "qserver1";
    t.port = uint16_t(record.serverPort ? record.serverPort : 7709);
    return t;
  }
  int SendRaw(const uint8_t*, int length) override {
    if (ended) __builtin_trap();
    return length;
  }
  int ReceiveRaw(uint8_t* out, int length) override {
    if (ended) __builtin_trap();
    if (left == 0) return rest == 0 && !reconnecting ? 0 : -1;
    size_t n = left < size_t(length) ? left : size_t(length);
    std::memcpy(out, data, n);
    data += n;
    left -= n;
    return int(n);
  }
  int LastError() const override { return kSocketWouldBlock; }
  std::string SocketErrorText(int e) const override { return std::to_string(e); }
  void FinishNegotiation() override { End(); }
  void ReportProxyError(int, const std::string&) override { End(); }
  bool Reconnect() override {
    reconnecting = true;
    return true;
  }
  void End() {
    if (ended) __builtin_trap();
    ended = true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t pick = data[0];
  Transport t;
  static const int kTypes[] = {PROXYTYPE_SOCKS4, PROXYTYPE_SOCKS4A, PROXYTYPE_SOCKS5, PROXYTYPE_HTTP};
  t.record.type = kTypes[pick & 3];
  t.mode = (pick & 4) ? kModeGateway : kModeProxy;
  t.record.useLogon = (pick >> 3) & 1;
  std::strcpy(t.record.user, "user");
  std::strcpy(t.record.password, "password");
  std::strcpy(t.record.domain, "CORP");
  std::unique_ptr<CProxyNegotiator> n = MakeNegotiator(t.mode, t.record.type, t);
  if (!n) return 0;
  n->SendRequest();
  size_t pos = 1, step = size_t(pick >> 4) + 1;
  while (pos < size && !t.ended) {
    size_t len = size - pos < step ? size - pos : step;
    t.data = data + pos;
    t.left = len;
    pos += len;
    t.rest = size - pos;
    if (t.reconnecting) {
      t.reconnecting = false;
      n->SendRequest();
    }
    n->HandleReply();
    step = step * 3 % 61 + 1;
  }
  return 0;
}

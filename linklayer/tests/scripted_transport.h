// A proxy transport that plays the proxy's side from bytes the test queues,
// for driving negotiators without sockets.
#pragma once

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "proxy_negotiator.h"
#include "scripted_bytes.h"

namespace quill::link::testing {

// A negotiator under test reads from incoming and writes into sent and writes, while its outcome
// shows in finished, reconnects and errorCode. The test queues the replies beforehand or between
// steps.
class ScriptedTransport : public IProxyTransport {
 public:
  ProxyInfo record{};
  int mode = kModeProxy;
  ProxyTarget target;
  std::string incoming;      // what the proxy has sent and we have not read
  std::string sent;          // everything written, in order
  std::vector<std::string> writes;
  bool closedByProxy = false;  // reads return 0 once incoming is empty
  int finished = 0;
  int reconnects = 0;
  // -1 stands for no error; failed() counts every code from 0 up.
  int errorCode = -1;
  std::string errorText;
  int lastError = 0;

  ScriptedTransport() {
    target.host = "qserver1";
    target.port = 7709;
  }

  ProxyInfo& Proxy() override { return record; }
  int Mode() const override { return mode; }
  ProxyTarget GetTarget() const override {
    // In proxy mode a nonzero server port replaces the target's own: 7709 becomes 443 for
    // PROXYTYPE_HTTP443, while a serverPort of 0 leaves 7709.
    ProxyTarget t = target;
    if (mode == kModeProxy && ServerPort()) t.port = uint16_t(ServerPort());
    return t;
  }
  int ServerPort() const { return record.type == PROXYTYPE_HTTP443 ? 443 : record.serverPort; }
  int SendRaw(const uint8_t* data, int length) override {
    std::string s(reinterpret_cast<const char*>(data), size_t(length));
    sent += s;
    // Kept per call as well, so a test can check how the messages were split.
    writes.push_back(s);
    return length;
  }
  int ReceiveRaw(uint8_t* data, int length) override {
    // Queued bytes are delivered before the close shows. Without a close, an empty queue gives -1
    // with error 10035.
    if (incoming.empty() && closedByProxy) return 0;
    ScriptedBytes in;
    // Lends the queue to ScriptedBytes for its Read, then takes the unread rest back.
    in.incoming.swap(incoming);
    int n = in.Read(data, length, lastError);
    incoming.swap(in.incoming);
    return n;
  }
  int LastError() const override { return lastError; }
  std::string SocketErrorText(int error) const override {
    return "socket error(" + std::to_string(error) + ")";
  }
  void FinishNegotiation() override { ++finished; }
  void ReportProxyError(int code, const std::string& detail) override {
    errorCode = code;
    errorText = ProxyErrorText(code, detail);
  }
  bool Reconnect() override {
    ++reconnects;
    return true;
  }

  bool failed() const { return errorCode >= 0; }
};

inline void SetTextField(char* field, size_t width, const std::string& text) {
  std::memset(field, 0, width);
  // Copies at most width - 1 bytes, so the zero fill leaves a terminator: a field of 8 holds 7
  // characters. The width must be at least 1.
  std::memcpy(field, text.data(), std::min(text.size(), width - 1));
}

}  // namespace quill::link::testing

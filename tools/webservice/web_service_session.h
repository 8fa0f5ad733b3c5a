// The product's web service as a loopback peer: the pop-up notices, the
// page of each web notice, the information view's pages (F10, cover, news,
// and stand-ins for the outside sites under "/site/<name>/"), and a plain
// page for every other address of the service (web actions, help, account
// pages), so that the terminal's web dialogs and views have something to
// show. Every request is logged.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "loopback_server.h"

namespace quill::webservice {

struct ServiceNotice {
  uint32_t id = 0;
  int32_t type = 1001;
  std::string time;  // "2026-12-17 9:30:00"
  std::string title, content;  // UTF-8
};

struct ServiceScript {
  std::vector<ServiceNotice> notices;
  // Called with each request line's target (path and query).
  std::function<void(const std::string& target)> onRequest;
};

// The notice reply of the service: one line per notice, fields joined by
// "|$|", lines ended by CR LF, text in code page 936.
std::string NoticeReply(const std::vector<ServiceNotice>& notices);

// One HTTP/1.1 connection: requests are answered in order, then it closes.
class CWebServiceSession : public tools::ILoopbackSession {
 public:
  explicit CWebServiceSession(const ServiceScript& script) : script_(script) {}
  std::vector<uint8_t> OnBytes(const uint8_t* data, size_t n) override;
  bool Finished() const override { return finished_; }

  // The answer to one request target: status and body.
  static void Answer(const ServiceScript& script, const std::string& target, int& status, std::string& contentType,
                     std::string& body);

 private:
  const ServiceScript& script_;
  std::string buffer_;
  bool finished_ = false;
};

}  // namespace quill::webservice

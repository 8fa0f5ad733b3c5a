// One sign-in of a session: the sign socket and the log-in data the client
// gave for it (kept only while the sign-in runs).
#pragma once

#include <cstdint>
#include <string>

#include "vantor_sign_socket.h"

namespace quill::vantor {

class CVantorSessionSigner {
 public:
  CVantorSessionSigner(uint32_t session, link::RawSocketFactory factory)
      : sessionId(session), socket(std::move(factory)) {}
  ~CVantorSessionSigner() { password.assign(password.size(), 0); }

  uint32_t sessionId = 0;
  ProxyInfo proxy{};
  Bytes password;
  int loginType = 99;
  std::string user;  // code-page bytes
  int altSign = 0;
  CVantorSignSocket socket;
};

}  // namespace quill::vantor

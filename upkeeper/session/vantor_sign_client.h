// The sign-centre client that IVantorLibrary::CreateSignClient hands out:
// signs for a service with the log-in data of the library's client (or
// with data the caller gives), over its own sign connection on the thread
// that made it, or answers from a loaded sign-centre list without
// connecting. Results that cannot come from the connection (local answers,
// refusals, starts that failed) are posted to the client's own hidden
// window, so that none arrives from inside a call.
#pragma once

#include <cstdint>
#include <string>

#include "vantor_api.h"
#include "vantor_sign_socket.h"

namespace quill::vantor {

class CVantorSessionManager;

class CVantorSignClient final : public IVantorSignClient {
 public:
  explicit CVantorSignClient(CVantorSessionManager& manager);
  ~CVantorSignClient();

  void* QueryInterface(int id) override;
  int Sign(uint32_t service, IVantorSignSink* sink, void* cookie) override;
  void Release() override;
  void SetSignMode(int mode) override { mode_ = mode; }
  int SignWithLoginInfo(const SignCenterAddress* addresses, int count, const char* user, int loginType,
                        uint32_t service, void* cookie, const char* password, int passwordLength, HWND ownerWindow,
                        VantorSignResultCallback resultCallback, uint16_t modeValue, const uint8_t* suppliedKey32,
                        VantorSignKeyCallback keyCallback) override;

 private:
  // From a loaded list: the sign data of the service, or the text that it
  // has no server. False when no list is loaded.
  bool AnswerFromList(uint32_t service);
  static std::vector<SignCentre> Centres(const SignCenterAddress* addresses, int count);
  ProxyInfo ProxyFor(const std::string& host);
  void Post(int kind, int value, Bytes data);
  void Deliver(int kind, int value, Bytes data);

  CVantorSessionManager& manager_;
  CVantorSignSocket socket_;
  int mode_ = 0;
  IVantorSignSink* sink_ = nullptr;
  VantorSignResultCallback callback_ = nullptr;
  void* cookie_ = nullptr;
};

// The failure text of a sign start that failed at once with this error.
std::string SignStartFailureText(int error);

}  // namespace quill::vantor

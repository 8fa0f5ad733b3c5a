// The sign-centre exchange of the session library: tries the sign centres
// of the address list in order, directly or through the proxy, and runs
// the normal exchange (1600, 1101, 1201, 1301; notices and messages at any
// time; a 9999 body handed on unread). Its results reach the callback from
// socket events only, never from inside a start.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "proxy_socket.h"
#include "sign_exchange.h"
#include "win_types.h"

namespace quill::vantor {

using Bytes = std::vector<uint8_t>;

struct SignCentre {
  std::string host;
  int port = 0;
};

// kind 0: the sign data; 1: a failure text (UTF-8); 2: the 9999 body.
using SignResultCallback = std::function<void(int kind, Bytes data)>;

class CVantorSignSocket : public link::CProxySocket, private sign::ISignExchangeSink {
 public:
  enum State { kIdle = 0, kConnecting = 1, kAwaitGrant = 2, kAwaitCompletion = 3, kFinished = 4 };

  explicit CVantorSignSocket(link::RawSocketFactory factory);
  ~CVantorSignSocket() override;

  // The normal exchange. 0: a connection attempt is under way; 1: an
  // argument is missing or wrong; else the WinSock error of the last
  // attempt. The proxy record is copied.
  // A nonzero mode value makes it the keyed exchange: the supplied key is
  // the session key, and the new key of the answer goes to keyCallback.
  // The key and its callback come together with a nonzero mode value and
  // never without one.
  int StartSign(const std::vector<SignCentre>& addresses, const std::string& user, int loginType,
                uint32_t service, const Bytes& password, HWND ownerWindow, const ProxyInfo& proxy,
                SignResultCallback callback, uint16_t modeValue = 0, const uint8_t* suppliedKey = nullptr,
                std::function<void(const uint8_t* key)> keyCallback = {});
  // The alternative exchange: mode value 200, opened with the 4 bytes of
  // value (which must not be 0), flag byte 0; the supplied key and the key
  // callback are required.
  int StartAlternativeSign(const std::vector<SignCentre>& addresses, const std::string& user, int loginType,
                           uint32_t service, const uint8_t value[4], const uint8_t* suppliedKey, HWND ownerWindow,
                           const ProxyInfo& proxy, SignResultCallback callback,
                           std::function<void(const uint8_t* key)> keyCallback);
  // A password change at one sign centre: service 1400, the new password
  // travelling in the 1251. The same results as StartSign.
  int StartChangePassword(const std::string& host, int port, const std::string& user, int loginType,
                          const Bytes& password, const Bytes& newPassword, HWND ownerWindow, const ProxyInfo& proxy,
                          SignResultCallback callback);
  // The renewal (the second half of a double sign-in): one sign centre,
  // opened with 1700 and the old sign data, whose length must be its two
  // parts' own; a mode value asks for the keyed answer as in StartSign.
  int StartRenewal(const std::string& host, int port, const Bytes& signData, uint32_t service, HWND ownerWindow,
                   const ProxyInfo& proxy, SignResultCallback callback, uint16_t modeValue = 0,
                   const uint8_t* suppliedKey = nullptr, std::function<void(const uint8_t* key)> keyCallback = {});
  // An answer made without a sign centre (from the sign-centre list): it
  // reaches the callback from a posted message of the thread that owns
  // this socket, never from inside the call.
  void PostLocalResult(int kind, Bytes data, SignResultCallback callback);
  void Close() override;
  State state() const { return state_; }
  // The local address and port of the connection the exchange ran on, in
  // network byte order (0 before it connected).
  uint32_t localAddress() const { return localAddress_; }
  uint16_t localPort() const { return localPort_; }

 protected:
  void OnConnected(int error, bool hadNegotiator) override;
  void OnReadable(int error) override;
  void OnWritable(int error) override;
  void OnClosed(int error) override;
  void OnProxyError(int kind, const std::string& text) override;
  void OnProxyConnected() override;

 private:
  // sign::ISignExchangeSink
  std::string FailureText(sign::SignFailure failure) const override;
  void SendRequest(sign::Bytes request) override;
  void OnNotice(uint32_t value) override;
  void OnMessage(const std::string& text) override;
  void OnResult(int kind, sign::Bytes data) override;
  void OnNewKey(const uint8_t key[sign::kRandomKeySize]) override;

  int Start(const std::vector<SignCentre>& addresses, sign::CSignExchange::Request request, HWND ownerWindow,
            const ProxyInfo& proxy, SignResultCallback callback);
  int TryNext(int lastError);
  void StartExchange();
  void FailWith(const std::string& text);
  void Flush();
  void SyncState();

  sign::CSignExchange exchange_;
  State state_ = kIdle;
  std::vector<SignCentre> addresses_;
  int index_ = -1;
  HWND owner_ = 0;
  ProxyInfo proxy_{};
  SignResultCallback callback_;
  std::vector<Bytes> queue_;
  size_t headSent_ = 0;
  class NotifyWindow;
  std::unique_ptr<NotifyWindow> notify_;
  int pendingKind_ = 0;
  Bytes pending_;
  uint16_t modeValue_ = 0;
  uint8_t suppliedKey_[sign::kRandomKeySize] = {};
  std::function<void(const uint8_t* key)> keyCallback_;
  uint32_t localAddress_ = 0;
  uint16_t localPort_ = 0;
};

// The texts of a failed connection: table A 13, 14 or 15, else 8.
std::string SignConnectFailureText(int error);

}  // namespace quill::vantor

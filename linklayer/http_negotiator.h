// HTTP CONNECT through a proxy (types 4 and 5), with Basic or NTLM
// authentication when the proxy answers 407.
//
//   CONNECT HOST:port HTTP/1.1\r\n
//   Host: HOST:port\r\n
//   Connection: Keep-Alive\r\n
//   Proxy-Connection: Keep-Alive\r\n
//   [Proxy-Authorization: Basic|NTLM token\r\n]
//   \r\n
//
//   reply: HTTP/1.x status text\r\n, header lines, \r\n, then a body of
//   Content-Length bytes when one is announced
#pragma once

#include <memory>
#include <string>

#include "ntlm_auth.h"
#include "ntlm_helper.h"
#include "proxy_negotiator.h"

namespace quill::link {

class CHttpNegotiator : public CProxyNegotiator {
 public:
  // The largest response header we wait for; more is not a proxy talking.
  static constexpr size_t kMaxResponseHeader = 65536;

  explicit CHttpNegotiator(IProxyTransport& socket, const ntlm::Environment& ntlm = {})
      : CProxyNegotiator(socket), ntlm_(ntlm) {}

  void SendRequest() override;
  void HandleReply() override;
  void Reset() override;

  enum class State {
    kNothingSent = 0,
    kPlainSent = 1,
    kBasicDue = 2,
    kNtlmNegotiateDue = 3,
    kBasicSent = 4,
    kNtlmNegotiateSent = 5,
    kNtlmAuthenticateSent = 6,
  };
  State state() const { return state_; }

 private:
  enum class Phase { kHeader, kBody };

  void SetState(State s) { state_ = s; }
  std::string HeaderLines(bool upper) const;
  void Evaluate();
  // A read that produced nothing: waits or fails; true when the caller stops.
  bool StopAfterRead(int n);
  void Resend(bool proxyWillClose);
  void SendNtlmAuthenticate(const std::string& challenge);
  // NTLM without a user in the record: winbind's helper answers for the
  // user who runs the program, or the negotiation fails at once.
  bool StartNtlmHelper();

  State state_ = State::kNothingSent;
  Phase phase_ = Phase::kHeader;
  std::string response_;
  uint64_t bodyLeft_ = 0;
  ntlm::Environment ntlm_;
  // Kept from the proxy's first 407 to its challenge, across a reconnect.
  std::unique_ptr<ntlm::CNtlmHelper> helper_;
  std::string helperNegotiate_;
};

// Parts of a proxy response, exposed for tests and the fuzz target.
struct HttpResponse {
  unsigned status = 0;
  bool proxyWillClose = false;
  std::vector<std::string> authenticate;  // values of Proxy-Authenticate lines
  uint64_t contentLength = 0;
};
HttpResponse ParseHttpResponse(const std::string& headerBlock);

}  // namespace quill::link

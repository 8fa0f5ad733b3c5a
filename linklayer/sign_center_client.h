// The client of the sign centre: tries the configured hosts in order,
// directly or through the proxy, runs the sign-centre exchange and hands the
// signature or a failure text to its channel. Notices and messages of the
// sign centre go to the connection's window.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "channel_ports.h"
#include "one_shot_timer.h"
#include "proxy_socket.h"
#include "sign_exchange.h"

namespace quill::link {

// What the client needs around it: the host's proxy record (fetched before
// every attempt, and copied), the clock, and the window messages
// "Sign Server Notify" and "Sign Server Message".
struct SignClientEnvironment {
  std::function<ProxyInfo*()> proxyRecord;               // null result: direct
  std::function<void(uint32_t& hhmmss, uint32_t& yyyymmdd)> localTime;
  std::function<void(HWND window, uint32_t value)> notify;        // SendMessage, synchronous
  // The text is allocated with new char[] and freed by the receiving window.
  std::function<void(HWND window, char* text)> message;
};

// A sign centre that took the connection and never completes the exchange
// fails it after this long, with the socket's time-out text.
inline constexpr unsigned kSignExchangeTimeoutMs = 30000;

class CSignCenterClient : public CProxySocket, public ISignCenterClient, private sign::ISignExchangeSink {
 public:
  CSignCenterClient(RawSocketFactory factory, SignClientEnvironment env);

  // ISignCenterClient
  int Apply(const SignRequest& request, SignResultCallback callback) override;
  void Close() override;

  sign::CSignExchange::State state() const { return exchange_.state(); }

 protected:
  void OnConnected(int error, bool hadNegotiator) override;
  void OnReadable(int error) override;
  void OnWritable(int error) override;
  void OnClosed(int error) override;
  void OnProxyError(int kind, const std::string& text) override;
  void OnProxyConnected() override;

 private:
  // sign::ISignExchangeSink
  void SendRequest(sign::Bytes request) override;
  void OnNotice(uint32_t value) override;
  void OnMessage(const std::string& text) override;
  void OnResult(int kind, sign::Bytes data) override;

  bool Connecting() const { return exchange_.state() == sign::CSignExchange::State::kConnecting; }
  bool Finished() const { return exchange_.state() == sign::CSignExchange::State::kFinished; }
  int TryNextSignCenter(int lastError);
  void StartExchange();
  void FailWith(const std::string& text);
  void Flush();

  SignClientEnvironment env_;
  sign::CSignExchange exchange_;
  SignRequest request_;
  SignResultCallback callback_;
  int index_ = -1;
  ProxyInfo proxy_{};  // the record of the attempt under way
  uint32_t applies_ = 0;
  std::deque<std::vector<uint8_t>> queue_;
  size_t headSent_ = 0;
  wp::COneShotTimer timeout_;  // from Apply to the result
};

// The text of a socket error as the sign-on shows it.
std::string SignSocketErrorText(int error);

}  // namespace quill::link

// SOCKS4 / SOCKS4A (proxy types 1 and 2) and SOCKS5 (type 3, and the
// servers' gateway of mode 2). Multi-byte numbers are in network order.
#pragma once

#include "proxy_negotiator.h"

namespace quill::link {

//   request:  u8 4 | u8 1 (connect) | u16 port | 4-byte address | user id ""
//             (SOCKS4A: address 0.0.0.1, then the host name and a zero)
//   reply:    u8 0 | u8 status (90 granted) | u16 port | 4-byte address
class CSocks4Negotiator : public CProxyNegotiator {
 public:
  using CProxyNegotiator::CProxyNegotiator;
  void SendRequest() override;
  void HandleReply() override;

 private:
  enum class State { kNothingSent, kRequestSent };
  void SetState(State s) { state_ = s; }
  State state_ = State::kNothingSent;
};

//   greeting: u8 5 | u8 n | n methods (0 none, 2 user name/password)
//   choice:   u8 5 | u8 method (255: none acceptable)
//   user/pw:  u8 version | u8 ulen | user | u8 plen | password
//             version 1 (RFC 1929) to a user's proxy, 5 to the gateway
//   auth:     u8 version | u8 status (0 success)
//   connect:  u8 5 | u8 1 | u8 0 | u8 atyp | address | u16 port
//             atyp 1: 4 bytes; 3: u8 length and the name
//   reply:    u8 5 | u8 status (0) | u8 0 | u8 atyp | bound address | u16 port
//             atyp 1: 10 bytes in all; 3: 7 + name length; 4 (IPv6): 22
class CSocks5Negotiator : public CProxyNegotiator {
 public:
  using CProxyNegotiator::CProxyNegotiator;
  void SendRequest() override;
  void HandleReply() override;

 private:
  enum class State { kNothingSent, kGreetingSent, kCredentialsSent, kConnectSent };
  void SetState(State s) { state_ = s; }
  bool OffersCredentials();
  void SendCredentials();
  void SendConnect();

  State state_ = State::kNothingSent;
};

}  // namespace quill::link

/*
 * Runs the client side of the SOCKS4/4A and SOCKS5 handshakes as state machines over the transport
 * socket_. SendRequest must come first and writes the opening message; HandleReply is then called
 * as reply bytes arrive, and a short read leaves the state unchanged so that the next call
 * continues with the same reply. SOCKS4 has a single request and reply, while SOCKS5 goes through
 * greeting, optional credentials and connect. A dialogue ends in Fail or in FinishNegotiation,
 * which hands the connection back to the transport.
 */
#include "socks_negotiator.h"

#include <cctype>
#include <cstring>

namespace quill::link {
namespace {

std::string UpperAscii(std::string s) {
  // The cast matters because toupper is undefined for negative values, which bytes above 127 are
  // where char is signed.
  for (char& c : s) c = char(std::toupper(uint8_t(c)));
  return s;
}

void PutPort(std::vector<uint8_t>& out, uint16_t port) {
  out.push_back(uint8_t(port >> 8));
  out.push_back(uint8_t(port));
}

void PutAddress(std::vector<uint8_t>& out, uint32_t address) {
  // Takes a host-order number and puts the high byte first: 0x7F000001 goes out as 127, 0, 0, 1.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(address >> shift));
}


}  // namespace

void CSocks4Negotiator::SendRequest() {
  if (state_ != State::kNothingSent) return;
  ProxyTarget t = socket_.GetTarget();
  std::string host = UpperAscii(t.host);
  std::vector<uint8_t> req = {4, 1};
  PutPort(req, t.port);
  PutAddress(req, t.address ? t.address : 1);
  req.push_back(0);  // empty user id
  if (!t.address) {
    // SOCKS4A: the proxy resolves the name.
    req.insert(req.end(), host.begin(), host.end());
    req.push_back(0);
  }
  if (!SendAll(req)) {
    Fail(kProxyErrorRequest);
    return;
  }
  SetState(State::kRequestSent);
}

void CSocks4Negotiator::HandleReply() {
  if (state_ == State::kNothingSent) {
    Fail(kProxyErrorRequest, kTextBadState);
    return;
  }
  switch (ReadUpTo(8)) {
    case ReadOutcome::kWaiting:
      return;
    case ReadOutcome::kFailed:
      Fail(kProxyErrorRequest, SystemText());
      return;
    case ReadOutcome::kClosed:
      Fail(kProxyErrorRequest);
      return;
    case ReadOutcome::kComplete:
      break;
  }
  if (buffer_[0] != 0 || buffer_[1] != 90) {
    Fail(kProxyErrorRequest);
    return;
  }
  Reset();
  socket_.FinishNegotiation();
}

bool CSocks5Negotiator::OffersCredentials() {
  // Consulted twice: for the methods listed in the greeting, and again when the proxy picks method
  // 2, so that a proxy choosing it unasked gets an error and no credentials.
  return socket_.Mode() == kModeGateway || socket_.Proxy().useLogon != 0;
}

void CSocks5Negotiator::SendRequest() {
  if (state_ != State::kNothingSent) return;
  std::vector<uint8_t> greeting =
      OffersCredentials() ? std::vector<uint8_t>{5, 2, 0, 2} : std::vector<uint8_t>{5, 1, 0};
  if (!SendAll(greeting)) {
    Fail(kProxyErrorRequest);
    return;
  }
  SetState(State::kGreetingSent);
}

void CSocks5Negotiator::SendCredentials() {
  bool gateway = socket_.Mode() == kModeGateway;
  std::string user, password;
  if (gateway) {
    user = password = GatewayWord();
  } else {
    user = ProxyText(socket_.Proxy().user);
    password = ProxyText(socket_.Proxy().password);
  }
  // A user's proxy speaks RFC 1929 (version 1); the servers' gateway expects 5.
  std::vector<uint8_t> req = {uint8_t(gateway ? 5 : 1), uint8_t(user.size() > 255 ? 255 : user.size())};
  // The stored length byte also bounds the copy, so the two agree: a 300-byte name goes out as 255
  // and its first 255 bytes.
  req.insert(req.end(), user.begin(), user.begin() + req[1]);
  uint8_t plen = uint8_t(password.size() > 255 ? 255 : password.size());
  req.push_back(plen);
  req.insert(req.end(), password.begin(), password.begin() + plen);
  if (!SendAll(req)) {
    Fail(kProxyErrorRequest);
    return;
  }
  // Drops the two-byte method choice, so that the answer to the credentials starts at buffer_[0]
  // again.
  Reset();
  SetState(State::kCredentialsSent);
}

void CSocks5Negotiator::SendConnect() {
  ProxyTarget t = socket_.GetTarget();
  std::string host = UpperAscii(t.host);
  std::vector<uint8_t> req = {5, 1, 0};
  if (t.address) {
    req.push_back(1);
    PutAddress(req, t.address);
  } else {
    if (host.size() > 255) host.resize(255);
    req.push_back(3);
    req.push_back(uint8_t(host.size()));
    req.insert(req.end(), host.begin(), host.end());
  }
  PutPort(req, t.port);
  if (!SendAll(req)) {
    Fail(kProxyErrorRequest);
    return;
  }
  Reset();
  SetState(State::kConnectSent);
}

void CSocks5Negotiator::HandleReply() {
  switch (state_) {
    case State::kNothingSent:
      Fail(kProxyErrorRequest, kTextBadState);
      return;

    case State::kGreetingSent: {
      ReadOutcome r = ReadUpTo(2);
      if (r == ReadOutcome::kWaiting) return;
      if (r != ReadOutcome::kComplete) {
        Fail(kProxyErrorRequest, r == ReadOutcome::kFailed ? SystemText() : std::string());
        return;
      }
      if (buffer_[0] != 5) {
        Fail(kProxyErrorAuthRequired);
        return;
      }
      if (buffer_[1] == 0) {
        SendConnect();
      } else if (buffer_[1] == 2) {
        if (OffersCredentials())
          SendCredentials();
        else
          Fail(kProxyErrorNoCredentials);
      } else {
        Fail(kProxyErrorAuthUnsupported);
      }
      return;
    }

    case State::kCredentialsSent: {
      ReadOutcome r = ReadUpTo(2);
      if (r == ReadOutcome::kWaiting) return;
      if (r != ReadOutcome::kComplete || buffer_[1] != 0) {
        Fail(kProxyErrorAuthFailed);
        return;
      }
      SendConnect();
      return;
    }

    case State::kConnectSent: {
      ReadOutcome r = ReadUpTo(5);
      if (r == ReadOutcome::kWaiting) return;
      if (r != ReadOutcome::kComplete) {
        Fail(kProxyErrorRequest, r == ReadOutcome::kFailed ? SystemText() : std::string());
        return;
      }
      if (buffer_[1] != 0 || buffer_[0] != 5) {
        Fail(kProxyErrorRequest);
        return;
      }
      // The fifth byte is the name length for type 3 and the first address byte otherwise. The
      // total counts from the start of the reply, those five bytes included: 4 + 4 + 2 = 10 for
      // IPv4, 4 + 16 + 2 = 22 for IPv6, and 4 + 1 + 9 + 2 = 16 for a name of 9 bytes.
      size_t total = buffer_[3] == 1 ? 10 : buffer_[3] == 4 ? 22 : 7 + size_t(buffer_[4]);
      r = ReadUpTo(total);
      if (r == ReadOutcome::kWaiting) return;
      if (r != ReadOutcome::kComplete) {
        Fail(kProxyErrorRequest, r == ReadOutcome::kFailed ? SystemText() : std::string());
        return;
      }
      Reset();
      socket_.FinishNegotiation();
      return;
    }
  }
}

}  // namespace quill::link

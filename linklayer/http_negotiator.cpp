/*
 * Opens a tunnel through an HTTP proxy as a state machine driven by socket events. SendRequest
 * writes the CONNECT that state_ calls for; HandleReply collects the header, drains the body and
 * calls Evaluate, which finishes, fails or chooses the next request from the status and state_. A
 * reply may come in pieces, so response_, phase_ and bodyLeft_ keep the progress between read
 * events. They are cleared before each request, while state_ survives, so that authentication can
 * go on over a new connection.
 */
#include "http_negotiator.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "base64_coder.h"
#include "ntlm_messages.h"

namespace quill::link {
namespace {

std::string UpperAscii(std::string s) {
  // The cast keeps bytes above 127 from reaching toupper as negative values, for which its
  // behaviour is undefined.
  for (char& c : s) c = char(std::toupper(uint8_t(c)));
  return s;
}

bool StartsWithNoCase(const std::string& s, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(uint8_t(s[i])) != std::tolower(uint8_t(prefix[i]))) return false;
  return true;
}

bool EqualsNoCase(const std::string& a, const char* b) {
  return a.size() == std::strlen(b) && StartsWithNoCase(a, b);
}

std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

// The value of "Name: value": the text after the name and the one character
// that follows it.
std::string HeaderValue(const std::string& line, size_t nameLength) {
  return nameLength + 1 <= line.size() ? line.substr(nameLength + 1) : std::string();
}

// Digits at the front as an unsigned number; false when there are none.
bool LeadingNumber(const std::string& s, size_t from, uint64_t& out) {
  size_t i = from;
  uint64_t v = 0;
  while (i < s.size() && std::isdigit(uint8_t(s[i]))) {
    // Stops while v * 10 + 9 still fits in 64 bits; a longer number counts as none and leaves out
    // untouched.
    if (v > (UINT64_MAX - 9) / 10) return false;
    v = v * 10 + uint64_t(s[i] - '0');
    ++i;
  }
  if (i == from) return false;
  out = v;
  return true;
}


}  // namespace

// Splits the block at line feeds and drops carriage returns and empty lines, so lines[0] is the
// status line whichever line ending the proxy uses. An empty block gives the default response with
// status 0.
HttpResponse ParseHttpResponse(const std::string& block) {
  HttpResponse r;
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < block.size()) {
    size_t end = block.find('\n', pos);
    if (end == std::string::npos) end = block.size();
    std::string line;
    for (size_t i = pos; i < end; ++i)
      if (block[i] != '\r') line.push_back(block[i]);
    if (!line.empty()) lines.push_back(std::move(line));
    pos = end + 1;
  }
  if (lines.empty()) return r;
  uint64_t status = 0;
  // "HTTP/1.1 407 Denied" has no digit in front, so the number is read behind the first space and
  // gives 407.
  if (!LeadingNumber(lines[0], 0, status)) {
    size_t space = lines[0].find(' ');
    if (space == std::string::npos || !LeadingNumber(lines[0], space + 1, status)) status = 0;
  }
  // Status 0 stands for an unusable status line; Evaluate refuses it.
  r.status = status > 0xFFFFFFFFu ? 0 : unsigned(status);
  static const char kProxyConnection[] = "Proxy-Connection:";
  static const char kConnection[] = "Connection:";
  static const char kAuthenticate[] = "Proxy-Authenticate:";
  static const char kContentLength[] = "Content-Length: ";
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (StartsWithNoCase(line, kProxyConnection)) {
      if (EqualsNoCase(TrimRight(HeaderValue(line, sizeof kProxyConnection - 1)), "close"))
        r.proxyWillClose = true;
    } else if (StartsWithNoCase(line, kConnection)) {
      // tinyproxy closes after its 407 with this header alone.
      if (EqualsNoCase(TrimRight(HeaderValue(line, sizeof kConnection - 1)), "close"))
        r.proxyWillClose = true;
    } else if (StartsWithNoCase(line, kAuthenticate)) {
      // Kept in the order received, because Evaluate takes the first scheme it knows and reads an
      // NTLM challenge from the first value.
      r.authenticate.push_back(HeaderValue(line, sizeof kAuthenticate - 1));
    } else if (StartsWithNoCase(line, kContentLength)) {
      uint64_t n = 0;
      if (LeadingNumber(line, sizeof kContentLength - 1, n)) r.contentLength = n;
    }
  }
  return r;
}

// Forgets the reply but keeps state_ and the helper, which the next request still needs. Without
// this, phase_ would stay at kBody with nothing left to read, and HandleReply would evaluate the
// old reply again.
void CHttpNegotiator::Reset() {
  CProxyNegotiator::Reset();
  response_.clear();
  phase_ = Phase::kHeader;
  bodyLeft_ = 0;
}

// For host srv and port 443 with upper set, the lines are "CONNECT SRV:443 HTTP/1.1" and "Host:
// SRV:443". The caller adds the remaining headers and the blank line.
std::string CHttpNegotiator::HeaderLines(bool upper) const {
  ProxyTarget t = socket_.GetTarget();
  std::string host = upper ? UpperAscii(t.host) : t.host;
  std::string at = host + ":" + std::to_string(t.port);
  return "CONNECT " + at + " HTTP/1.1\r\nHost: " + at + "\r\n";
}

// Builds the request for the current state and enters the matching sent state only after SendAll
// succeeds. States that already wait for a reply send nothing.
void CHttpNegotiator::SendRequest() {
  Reset();
  std::string request = HeaderLines(true) + "Connection: Keep-Alive\r\nProxy-Connection: Keep-Alive\r\n";
  State next;
  CBase64Coder coder;
  switch (state_) {
    case State::kNothingSent:
      request += "\r\n";
      next = State::kPlainSent;
      break;
    case State::kBasicDue: {
      // User "u" with password "p" becomes "u:p", in Base64 "dTpw".
      const ProxyInfo& p = socket_.Proxy();
      std::string credentials = ProxyText(p.user) + ":" +
                                ProxyText(p.password);
      // One line: a line break inside the header would end the request.
      std::vector<uint8_t> token = coder.Encode(std::vector<uint8_t>(credentials.begin(), credentials.end()));
      request += "Proxy-Authorization: Basic " + std::string(token.begin(), token.end()) + "\r\n\r\n";
      next = State::kBasicSent;
      break;
    }
    case State::kNtlmNegotiateDue: {
      // The helper's authenticate message answers the negotiate message it
      // made itself (its integrity code covers it): that one goes out.
      std::string token = helperNegotiate_;
      // Without a helper the negotiate message is built here from the target host and the record's
      // domain; SendNtlmAuthenticate then answers through its own context.
      if (!helper_) {
        const ProxyInfo& p = socket_.Proxy();
        std::vector<uint8_t> built = coder.Encode(
            ntlm::BuildNtlmNegotiate(UpperAscii(socket_.GetTarget().host), ProxyText(p.domain)));
        token.assign(built.begin(), built.end());
      }
      request += "Proxy-Authorization: NTLM " + token + "\r\n\r\n";
      next = State::kNtlmNegotiateSent;
      break;
    }
    default:
      return;
  }
  if (!SendAll(std::vector<uint8_t>(request.begin(), request.end()))) {
    Fail(kProxyErrorRequest, SystemText());
    return;
  }
  SetState(next);
}

void CHttpNegotiator::HandleReply() {
  // Data that arrives before a request has gone out cannot be a reply to one.
  if (state_ == State::kNothingSent) {
    Fail(kProxyErrorRequest, kTextBadState);
    return;
  }
  // The header is read a byte at a time, so that nothing behind it is taken
  // from the stream.
  while (phase_ == Phase::kHeader) {
    uint8_t c;
    // On would-block the bytes so far stay in response_, and the next read event goes on from
    // there.
    if (StopAfterRead(socket_.ReceiveRaw(&c, 1))) return;
    response_.push_back(char(c));
    // Bounds the memory a proxy can claim by never ending its header. Exactly 65536 bytes still
    // pass; the failure text quotes the first 256.
    if (response_.size() > kMaxResponseHeader) {
      Fail(kProxyErrorRequest, WithText(kTextUnexpected, response_.substr(0, 256)));
      return;
    }
    if (response_.size() >= 4 && response_.compare(response_.size() - 4, 4, "\r\n\r\n") == 0) {
      bodyLeft_ = ParseHttpResponse(response_).contentLength;
      phase_ = Phase::kBody;
    }
  }
  // A body announced by Content-Length is read and dropped, across as many
  // read events as it takes.
  uint8_t sink[4096];
  while (bodyLeft_ > 0) {
    // Cut to the buffer size before the conversion to int, since bodyLeft_ has 64 bits. A body of
    // 10000 bytes takes at least three reads, at most 4096, 4096 and 1808 bytes.
    int want = int(bodyLeft_ < sizeof sink ? bodyLeft_ : sizeof sink);
    int n = socket_.ReceiveRaw(sink, want);
    if (StopAfterRead(n)) return;
    bodyLeft_ -= uint64_t(n);
  }
  Evaluate();
}

// A positive count lets the caller go on and would-block waits for the next event. Another error
// fails with the system's text, a closed stream (0) with the part of the reply that came.
bool CHttpNegotiator::StopAfterRead(int n) {
  if (n > 0) return false;
  if (n < 0 && socket_.LastError() == kSocketWouldBlock) return true;
  Fail(kProxyErrorRequest, n < 0 ? SystemText() : WithText(kTextConnectionLost, response_));
  return true;
}

// Callers set state_ first, because it selects the request, whether that is sent here or after the
// reconnect.
void CHttpNegotiator::Resend(bool proxyWillClose) {
  if (proxyWillClose) {
    // The connect event of the new connection sends the request.
    Reset();
    if (!socket_.Reconnect()) Fail(kProxyErrorSocket, SystemText());
    return;
  }
  SendRequest();
}

void CHttpNegotiator::Evaluate() {
  // Checked before parsing, because ParseHttpResponse would also take a status from a first line
  // that starts with digits.
  if (response_.compare(0, 5, "HTTP/") != 0) {
    Fail(kProxyErrorRequest, WithText(kTextUnexpected, response_));
    return;
  }
  HttpResponse r = ParseHttpResponse(response_);
  const std::string abnormal = WithText(kTextAbnormal, response_);
  if (r.status == 0) {
    Fail(kProxyErrorRequest, abnormal);
    return;
  }
  switch (r.status) {
    case 200:
      // Success counts only after a request that may be the last one. After an NTLM negotiate
      // message a challenge is due, so a 200 there is an error.
      if (state_ == State::kPlainSent || state_ == State::kBasicSent ||
          state_ == State::kNtlmAuthenticateSent) {
        Reset();
        socket_.FinishNegotiation();
      } else {
        Fail(kProxyErrorRequest, abnormal);
      }
      return;

    case 502:
      // The proxy may not reach the server's port: try the server's 443,
      // once; the tunnel is then followed by the gateway handshake.
      if (socket_.Proxy().serverPort != 443) {
        // Storing the port also ends the retries: a second 502 finds 443 here and fails.
        // Authentication starts again from the plain request.
        socket_.Proxy().serverPort = 443;
        SetState(State::kNothingSent);
        Resend(r.proxyWillClose);
      } else {
        Fail(kProxyErrorRequest, abnormal);
      }
      return;

    case 407:
      switch (state_) {
        case State::kPlainSent:
          for (const std::string& value : r.authenticate) {
            // The scheme is the first word: "Basic realm=x" gives "Basic". A value without a blank
            // is taken whole.
            std::string scheme = value.substr(0, value.find_first_of(" \t"));
            if (EqualsNoCase(scheme, "Basic")) {
              SetState(State::kBasicDue);
              Resend(r.proxyWillClose);
              return;
            }
            if (EqualsNoCase(scheme, "NTLM")) {
              // StartNtlmHelper has already reported the failure when it returns false.
              if (!StartNtlmHelper()) return;
              SetState(State::kNtlmNegotiateDue);
              Resend(r.proxyWillClose);
              return;
            }
          }
          // Neither scheme offered: nothing we send would be accepted.
          Fail(kProxyErrorAuthRequired);
          return;
        case State::kBasicSent:
          // A second 407 means that the Basic credentials were refused; no other scheme is tried.
          Fail(kProxyErrorRequest, WithText(kTextUnexpected, response_));
          return;
        case State::kNtlmNegotiateSent:
          // The first value must carry the proxy's challenge; without one there is nothing to
          // answer.
          if (r.authenticate.empty() || r.authenticate.front().empty()) {
            Fail(kProxyErrorRequest, abnormal);
            return;
          }
          SendNtlmAuthenticate(r.authenticate.front());
          return;
        case State::kNtlmAuthenticateSent:
          Fail(kProxyErrorRequest, abnormal);
          return;
        default:
          return;
      }

    default:
      Fail(kProxyErrorRequest, abnormal);
      return;
  }
}

// Drops what an earlier attempt left. With a user in the record it succeeds with helper_ empty,
// and that emptiness is what makes the later steps build their own messages. helper_ is set only
// once the helper has started.
bool CHttpNegotiator::StartNtlmHelper() {
  helper_.reset();
  helperNegotiate_.clear();
  const ProxyInfo& p = socket_.Proxy();
  if (!ProxyText(p.user).empty()) return true;
  auto helper = std::make_unique<ntlm::CNtlmHelper>();
  if (!helper->Start(ProxyText(p.domain), helperNegotiate_)) {
    Fail(kProxyErrorRequest, kTextNtlmNeedsAccount);
    return false;
  }
  helper_ = std::move(helper);
  return true;
}

void CHttpNegotiator::SendNtlmAuthenticate(const std::string& challenge) {
  std::string token;
  if (helper_) {
    std::string base64;
    const bool answered = ntlm::ChallengeToken(challenge, base64) && helper_->Respond(base64, token);
    // The helper serves a single challenge, so it is released here, before the result is checked,
    // on success and failure alike.
    helper_.reset();
    if (!answered) {
      Fail(kProxyErrorRequest, kTextNtlmNeedsAccount);
      return;
    }
  } else {
    // On failure the token stays empty and the proxy's refusal decides.
    ntlm::Environment env = ntlm_;
    // Only fills a converter that the environment lacks. The lambda refers to this object, but it
    // is put in the local copy and not in ntlm_.
    if (!env.toUtf16)
      env.toUtf16 = [this](std::string_view text) { return socket_.Utf16FromCodePage(std::string(text)); };
    ntlm::CNtlmContext context(env);
    // Respond gets a pointer to a copy, so nothing it writes there reaches the socket's record.
    ProxyInfo record = socket_.Proxy();
    context.Respond(challenge, &record, token);
  }
  // Clears the 407 just evaluated, so that the next read event starts a new header.
  Reset();
  std::string request = HeaderLines(false) + "Proxy-Connection:Keep-Alive\r\nProxy-Authorization: NTLM " +
                        token + "\r\n\r\n";
  if (!SendAll(std::vector<uint8_t>(request.begin(), request.end()))) {
    Fail(kProxyErrorRequest);
    return;
  }
  SetState(State::kNtlmAuthenticateSent);
}

}  // namespace quill::link

/*
 * Plays the proxy's end of the handshakes for tests, with script_ choosing the behaviour. The
 * listener passes each accepted descriptor to Serve, which speaks SOCKS4A, the servers' gateway or
 * HTTP CONNECT, connects to the real target before granting the tunnel, and then relays bytes both
 * ways. What the client sent is kept through Record for the test to read with requests(). Serve
 * closes the client's descriptor on the way out, and RelayTo closes the target's, so the helpers
 * in between close neither.
 */
#include "fake_proxy.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "base64_coder.h"
#include "byte_io.h"
#include "ntlm_auth.h"
#include "ntlm_messages.h"

namespace quill::link::testing {
namespace {

const uint8_t kServerChallenge[8] = {1, 2, 3, 4, 5, 6, 7, 8};

// The name is matched exactly, case included, and carries everything up to the value, such as
// "Proxy-Authorization: Basic ", so the result is the bare credential text. A missing header gives
// an empty string, which the callers treat as no credentials.
std::string Header(const std::string& request, const std::string& name) {
  size_t at = request.find(name);
  if (at == std::string::npos) return {};
  size_t from = at + name.size();
  return request.substr(from, request.find("\r\n", from) - from);
}

// Needs at least four bytes. The casts keep bytes above 127 from printing as negative numbers.
std::string Dotted(const std::string& b) {
  return std::to_string(uint8_t(b[0])) + "." + std::to_string(uint8_t(b[1])) + "." +
         std::to_string(uint8_t(b[2])) + "." + std::to_string(uint8_t(b[3]));
}

uint16_t Port(const std::string& b) { return uint16_t(uint8_t(b[0]) << 8 | uint8_t(b[1])); }

// "CONNECT host:port HTTP/1.1"
bool ConnectTarget(const std::string& request, std::string& host, uint16_t& port) {
  // rfind with position 0 only tests the prefix, whose 8 characters are skipped below. For
  // "CONNECT host:443 HTTP/1.1" the next space ends "host:443", and the last colon splits it.
  if (request.rfind("CONNECT ", 0) != 0) return false;
  size_t end = request.find(' ', 8);
  std::string at = request.substr(8, end - 8);
  size_t colon = at.rfind(':');
  if (colon == std::string::npos) return false;
  host = at.substr(0, colon);
  port = uint16_t(std::strtoul(at.c_str() + colon + 1, nullptr, 10));
  return true;
}

// A challenge with a timestamp-free target information block.
std::string ChallengeMessage() {
  ntlm::Bytes info;
  // Appends one entry: id and byte length as little-endian 16-bit numbers, then the UTF-16 text.
  // Both high bytes are written as zero, so a value must stay under 256 bytes; "CORP" takes 8.
  auto av = [&](uint16_t id, std::u16string_view text) {
    ntlm::Bytes v = ntlm::Utf16Bytes(text);
    info.push_back(uint8_t(id));
    info.push_back(0);
    info.push_back(uint8_t(v.size()));
    info.push_back(0);
    info.insert(info.end(), v.begin(), v.end());
  };
  av(2, u"CORP");
  av(1, u"PROXY");
  info.insert(info.end(), {0, 0, 0, 0});
  // The fixed part is 8 signature + 4 type + 8 target name fields + 4 flags + 8 challenge + 8
  // reserved + 8 target information fields = 48 bytes, hence the offset 48 in both descriptors.
  // The information block is 12 + 14 + 4 = 30 bytes, so the message has 78 before Base64.
  ByteWriter w;
  w.bytes("NTLMSSP\0", 8);
  w.u32(2);
  w.u16(0), w.u16(0), w.u32(48);
  w.u32(0x00828201 | 0x00800000);  // unicode, NTLM, always sign, target info
  w.bytes(kServerChallenge, 8);
  w.zeros(8);
  w.u16(uint16_t(info.size())), w.u16(uint16_t(info.size())), w.u32(48);
  w.bytes(info.data(), info.size());
  CBase64Coder coder;
  ntlm::Bytes text = coder.Encode(w.bytes());
  return std::string(text.begin(), text.end());
}

}  // namespace

FakeProxy::FakeProxy(FakeProxyScript script, const std::string& address, uint16_t port) : script_(script) {
  listener_ = std::make_unique<TcpListener>([this](int fd) { Serve(fd); }, address, port);
}

// The listener's workers use the members: they go first.
FakeProxy::~FakeProxy() { listener_.reset(); }

std::vector<std::string> FakeProxy::requests() const {
  // Connections are served on the listener's workers while the test reads, so the list is copied
  // under the lock.
  std::lock_guard<std::mutex> lock(lock_);
  return requests_;
}

void FakeProxy::Record(const std::string& s) {
  std::lock_guard<std::mutex> lock(lock_);
  requests_.push_back(s);
}

int FakeProxy::Open(const Target& target) {
  // An empty host marks a name that was not found and counts as an unreachable target.
  return target.host.empty() ? -1 : ConnectTcp(target.host, target.port);
}

void FakeProxy::RelayTo(int fd, int out) {
  Relay(fd, out);
  close(out);
}

void FakeProxy::Serve(int fd) {
  switch (script_) {
    case FakeProxyScript::kSocks4a: {
      std::string head = ReadBytes(fd, 8);
      std::string user, name;
      // Reads up to the zero that ends the user id; an empty read means the stream has ended and
      // stops the loop too. The terminator is built by count because a "\0" literal would compare
      // as an empty string.
      for (std::string c; (c = ReadBytes(fd, 1)) != std::string(1, '\0') && !c.empty();) user += c;
      bool byName = head.size() == 8 && head[4] == 0 && head[5] == 0 && head[6] == 0 && head[7] != 0;
      if (byName)
        for (std::string c; (c = ReadBytes(fd, 1)) != std::string(1, '\0') && !c.empty();) name += c;
      Record(head + user + '|' + name);
      Target t;
      if (head.size() == 8) {
        t.port = Port(head.substr(2, 2));
        auto known = names.find(name);
        // A name is looked up as it was sent, and CSocks4Negotiator sends it in upper case. An
        // unknown one leaves the host empty, so Open gives -1 and the client gets status 91.
        t.host = !byName ? Dotted(head.substr(4, 4)) : known != names.end() ? known->second : std::string();
      }
      // Like a real proxy it reaches the target before it answers.
      int out = head.size() == 8 && head[0] == 4 && head[1] == 1 ? Open(t) : -1;
      SendAllBytes(fd, std::string{0, char(out >= 0 ? 90 : 91), 0, 0, 0, 0, 0, 0});
      if (out >= 0) RelayTo(fd, out);
      break;
    }
    case FakeProxyScript::kSocks5Gateway: {
      int out = ServeGateway(fd);
      if (out >= 0) RelayTo(fd, out);
      break;
    }
    default:
      ServeHttp(fd);
      break;
  }
  close(fd);
}

// The servers' gateway: user name/password under version 5, both the word.
// The connection to the target it was asked for, or -1.
int FakeProxy::ServeGateway(int fd) {
  Target target;
  std::string g = ReadBytes(fd, 2);
  if (g.size() < 2 || g[0] != 5) return -1;
  std::string methods = ReadBytes(fd, uint8_t(g[1]));
  if (methods.find('\2') == std::string::npos) {
    SendAllBytes(fd, std::string{5, char(255)});
    return -1;
  }
  SendAllBytes(fd, std::string{5, 2});
  std::string a = ReadBytes(fd, 2);
  // A length byte that never came counts as 0, so a client that stops halfway is still recorded
  // and then refused.
  std::string user = ReadBytes(fd, a.size() == 2 ? uint8_t(a[1]) : 0);
  std::string plen = ReadBytes(fd, 1);
  std::string pass = ReadBytes(fd, plen.size() ? uint8_t(plen[0]) : 0);
  Record("gateway " + std::to_string(a.empty() ? -1 : int(a[0])) + " " + user + ":" + pass);
  bool fine = a.size() == 2 && a[0] == 5 && user == gatewayWord && pass == gatewayWord;
  SendAllBytes(fd, std::string{5, char(fine ? 0 : 1)});
  if (!fine) return -1;
  std::string c = ReadBytes(fd, 4);
  if (c.size() < 4) return -1;
  if (c[3] == 1) {
    std::string where = ReadBytes(fd, 6);
    if (where.size() < 6) return -1;
    target.host = Dotted(where);
    target.port = Port(where.substr(4));
  } else if (c[3] == 3) {
    std::string n = ReadBytes(fd, 1);
    // The length byte covers the name only, so two more bytes are read for the port: for a name of
    // 9 bytes, 11 are read and the last two are the port.
    std::string where = ReadBytes(fd, n.empty() ? 0 : size_t(uint8_t(n[0])) + 2);
    if (n.empty() || where.size() < 2) return -1;
    target.host = where.substr(0, where.size() - 2);
    target.port = Port(where.substr(where.size() - 2));
  } else {
    return -1;
  }
  Record("gateway connect " + target.host + ":" + std::to_string(target.port));
  int out = Open(target);
  // Reply 5: connection refused.
  SendAllBytes(fd, std::string{5, char(out >= 0 ? 0 : 5), 0, 1, 127, 0, 0, 1, 0, 0});
  return out;
}

// Checks the third NTLM message by computing the NTLMv2 response again from the expected account
// and the fixed challenge. The client's own timestamp, client challenge and target information are
// taken out of its response, since they are inputs to the proof.
bool FakeProxy::NtlmAuthenticateValid(const std::string& request) {
  std::string value = Header(request, "Proxy-Authorization: NTLM ");
  CBase64Coder coder;
  ntlm::Bytes m;
  if (value.empty() || !coder.Decode(value, m) || m.size() < 64 || LoadU32LE(&m[8]) != 3) return false;
  uint16_t len = LoadU16LE(&m[20]);
  uint32_t off = LoadU32LE(&m[24]);
  // The response must hold at least a 16-byte proof, the 28 fixed bytes after it and 4 closing
  // bytes, 48 in all; a shorter one would make the slices below run past its ends.
  if (!FitsIn(m.size(), off, len) || len < 16 + 28 + 4) return false;
  ntlm::Bytes nt(m.begin() + off, m.begin() + off + len);
  // Positions count from the start of the response: the time is at 16 + 8 = 24, the client
  // challenge at 16 + 16 = 32, and the target information at 16 + 28 = 44.
  uint64_t time = LoadU64LE(&nt[24]);
  ntlm::Bytes info(nt.begin() + 44, nt.end() - 4);
  // Widens byte by byte, which gives correct UTF-16 for ASCII accounts only.
  std::u16string user(ntlmUser.begin(), ntlmUser.end()), pw(ntlmPassword.begin(), ntlmPassword.end()),
      domain(ntlmDomain.begin(), ntlmDomain.end());
  ntlm::V2Responses r = ntlm::ComputeV2(ntlm::NtowfV2(pw, user, domain), kServerChallenge, &nt[32], time, info);
  return r.ntResponse == nt;
}

void FakeProxy::ServeHttp(int fd) {
  const std::string tunnel = "HTTP/1.1 200 Connection established\r\n\r\n";
  const std::string unreachable = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n";
  // Reaches the target, then opens the tunnel to it or says it cannot.
  auto open = [&](const Target& t) {
    int out = Open(t);
    if (out < 0) {
      SendAllBytes(fd, unreachable);
      return;
    }
    SendAllBytes(fd, tunnel);
    RelayTo(fd, out);
  };
  // Requests are counted per connection, so a client that reconnects starts again at step 1. In
  // the switch below, a break goes on to the next request on the same connection, while a return
  // ends it and lets Serve close the descriptor.
  for (int step = 1;; ++step) {
    std::string req = ReadHttpHeader(fd);
    if (req.empty()) return;
    Record(req);
    Target t;
    if (!ConnectTarget(req, t.host, t.port)) {
      SendAllBytes(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
      return;
    }
    switch (script_) {
      case FakeProxyScript::kHttpNtlm:
        // The sequence is a bare 407, then the challenge, then the check. The second request is
        // answered by its position alone, without a look at its NTLM message.
        if (step == 1) {
          SendAllBytes(fd, "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: NTLM\r\n"
                           "Content-Length: 0\r\n\r\n");
        } else if (step == 2) {
          SendAllBytes(fd, "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: NTLM " +
                               ChallengeMessage() + "\r\nContent-Length: 0\r\n\r\n");
        } else if (NtlmAuthenticateValid(req)) {
          open(t);
          return;
        } else {
          SendAllBytes(fd, "HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n");
          return;
        }
        break;
      case FakeProxyScript::kHttp502Then443:
        if (t.port == 443) {
          // Port 443 of a server is its gateway: the real target follows.
          SendAllBytes(fd, tunnel);
          // The gateway's SOCKS5 dialogue runs inside the tunnel just granted, on the same
          // descriptor, and names the target that is really connected to.
          int out = ServeGateway(fd);
          if (out >= 0) RelayTo(fd, out);
          return;
        }
        if (t.port == badGatewayPort) {
          // The connection stays open after the 502, so the client may send its next CONNECT, for
          // port 443, on it.
          SendAllBytes(fd, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
          break;
        }
        open(t);
        return;
      case FakeProxyScript::kHttp407LongBody:
        // Only the presence of Basic credentials is tested here; their content is left to the
        // test, which finds it in the recorded request.
        if (Header(req, "Proxy-Authorization: Basic ").empty()) {
          SendAllBytes(fd, "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic "
                           "realm=\"quill\"\r\nContent-Length: 40000\r\n\r\n");
          // The body comes in pieces, as over a slow link.
          std::string body(40000, 'x');
          // Sends 8 pieces of 5000 bytes, 2 ms apart. The client has to skip all 40000 before the
          // answer to its next request begins.
          for (size_t at = 0; at < body.size(); at += 5000) {
            SendAllBytes(fd, body.substr(at, 5000));
            usleep(2000);
          }
          break;
        }
        open(t);
        return;
      case FakeProxyScript::kHttp407ProxyConnectionClose:
      case FakeProxyScript::kHttp407ConnectionClose:
        if (Header(req, "Proxy-Authorization: Basic ").empty()) {
          // No Content-Length is given: the announced close is what ends this reply, so the client
          // must open a new connection to send its credentials.
          SendAllBytes(fd, std::string("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic "
                                       "realm=\"quill\"\r\n") +
                               (script_ == FakeProxyScript::kHttp407ConnectionClose ? "Connection: close"
                                                                                   : "Proxy-Connection: close") +
                               "\r\n\r\n");
          return;  // and closes
        }
        // Credentials on a connection that announced its close are ignored.
        if (step > 1) return;
        open(t);
        return;
      default:
        return;
    }
  }
}

}  // namespace quill::link::testing

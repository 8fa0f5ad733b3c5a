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

std::string Header(const std::string& request, const std::string& name) {
  size_t at = request.find(name);
  if (at == std::string::npos) return {};
  size_t from = at + name.size();
  return request.substr(from, request.find("\r\n", from) - from);
}

// A challenge with a timestamp-free target information block.
std::string ChallengeMessage() {
  ntlm::Bytes info;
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

FakeProxy::FakeProxy(FakeProxyScript script, uint16_t relayPort, const std::string& address, uint16_t port)
    : script_(script), relayPort_(relayPort) {
  listener_ = std::make_unique<TcpListener>([this](int fd) { Serve(fd); }, address, port);
}

std::vector<std::string> FakeProxy::requests() const {
  std::lock_guard<std::mutex> lock(lock_);
  return requests_;
}

void FakeProxy::Record(const std::string& s) {
  std::lock_guard<std::mutex> lock(lock_);
  requests_.push_back(s);
}

void FakeProxy::RelayToTarget(int fd) {
  int target = ConnectTcp("127.0.0.1", relayPort_);
  if (target >= 0) {
    Relay(fd, target);
    close(target);
  }
}

void FakeProxy::Serve(int fd) {
  switch (script_) {
    case FakeProxyScript::kSocks4a: {
      std::string head = ReadBytes(fd, 8);
      std::string user, name;
      for (std::string c; (c = ReadBytes(fd, 1)) != std::string(1, '\0') && !c.empty();) user += c;
      if (head.size() == 8 && head[4] == 0 && head[5] == 0 && head[6] == 0 && head[7] != 0)
        for (std::string c; (c = ReadBytes(fd, 1)) != std::string(1, '\0') && !c.empty();) name += c;
      Record(head + user + '|' + name);
      bool fine = head.size() == 8 && head[0] == 4 && head[1] == 1 && !name.empty();
      SendAllBytes(fd, std::string{0, char(fine ? 90 : 91), 0, 0, 0, 0, 0, 0});
      if (fine) RelayToTarget(fd);
      break;
    }
    case FakeProxyScript::kSocks5Gateway:
      if (ServeGateway(fd)) RelayToTarget(fd);
      break;
    default:
      ServeHttp(fd);
      break;
  }
  close(fd);
}

// The servers' gateway: user name/password under version 5, both the word.
bool FakeProxy::ServeGateway(int fd) {
  std::string g = ReadBytes(fd, 2);
  if (g.size() < 2 || g[0] != 5) return false;
  std::string methods = ReadBytes(fd, uint8_t(g[1]));
  if (methods.find('\2') == std::string::npos) {
    SendAllBytes(fd, std::string{5, char(255)});
    return false;
  }
  SendAllBytes(fd, std::string{5, 2});
  std::string a = ReadBytes(fd, 2);
  std::string user = ReadBytes(fd, a.size() == 2 ? uint8_t(a[1]) : 0);
  std::string plen = ReadBytes(fd, 1);
  std::string pass = ReadBytes(fd, plen.size() ? uint8_t(plen[0]) : 0);
  Record("gateway " + std::to_string(a.empty() ? -1 : int(a[0])) + " " + user + ":" + pass);
  bool fine = a.size() == 2 && a[0] == 5 && user == gatewayWord && pass == gatewayWord;
  SendAllBytes(fd, std::string{5, char(fine ? 0 : 1)});
  if (!fine) return false;
  std::string c = ReadBytes(fd, 4);
  if (c.size() < 4) return false;
  size_t rest = c[3] == 1 ? 6 : c[3] == 3 ? size_t(uint8_t(ReadBytes(fd, 1)[0])) + 2 : 18;
  std::string where = ReadBytes(fd, rest);
  Record("gateway connect " + where);
  SendAllBytes(fd, std::string{5, 0, 0, 1, 127, 0, 0, 1, 0, 0});
  return true;
}

bool FakeProxy::NtlmAuthenticateValid(const std::string& request) {
  std::string value = Header(request, "Proxy-Authorization: NTLM ");
  CBase64Coder coder;
  ntlm::Bytes m;
  if (value.empty() || !coder.Decode(value, m) || m.size() < 64 || LoadU32LE(&m[8]) != 3) return false;
  uint16_t len = LoadU16LE(&m[20]);
  uint32_t off = LoadU32LE(&m[24]);
  if (!FitsIn(m.size(), off, len) || len < 16 + 28 + 4) return false;
  ntlm::Bytes nt(m.begin() + off, m.begin() + off + len);
  uint64_t time = LoadU64LE(&nt[24]);
  ntlm::Bytes info(nt.begin() + 44, nt.end() - 4);
  std::u16string user(ntlmUser.begin(), ntlmUser.end()), pw(ntlmPassword.begin(), ntlmPassword.end()),
      domain(ntlmDomain.begin(), ntlmDomain.end());
  ntlm::V2Responses r = ntlm::ComputeV2(ntlm::NtowfV2(pw, user, domain), kServerChallenge, &nt[32], time, info);
  return r.ntResponse == nt;
}

void FakeProxy::ServeHttp(int fd) {
  int connection;
  {
    std::lock_guard<std::mutex> lock(lock_);
    connection = ++httpConnection_;
  }
  const std::string tunnel = "HTTP/1.1 200 Connection established\r\n\r\n";
  for (int step = 1;; ++step) {
    std::string req = ReadHttpHeader(fd);
    if (req.empty()) return;
    Record(req);
    switch (script_) {
      case FakeProxyScript::kHttpNtlm:
        if (step == 1) {
          SendAllBytes(fd, "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: NTLM\r\n"
                           "Content-Length: 0\r\n\r\n");
        } else if (step == 2) {
          SendAllBytes(fd, "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: NTLM " +
                               ChallengeMessage() + "\r\nContent-Length: 0\r\n\r\n");
        } else if (NtlmAuthenticateValid(req)) {
          SendAllBytes(fd, tunnel);
          RelayToTarget(fd);
          return;
        } else {
          SendAllBytes(fd, "HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n");
          return;
        }
        break;
      case FakeProxyScript::kHttp502Then443:
        if (req.find(":443 HTTP/1.1") == std::string::npos) {
          SendAllBytes(fd, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
          break;
        }
        SendAllBytes(fd, tunnel);
        if (ServeGateway(fd)) RelayToTarget(fd);
        return;
      case FakeProxyScript::kHttp407LongBody:
        if (Header(req, "Proxy-Authorization: Basic ").empty()) {
          SendAllBytes(fd, "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic "
                           "realm=\"quill\"\r\nContent-Length: 40000\r\n\r\n");
          std::string body(40000, 'x');
          for (size_t at = 0; at < body.size(); at += 5000) {
            SendAllBytes(fd, body.substr(at, 5000));
            usleep(2000);
          }
          break;
        }
        SendAllBytes(fd, tunnel);
        RelayToTarget(fd);
        return;
      case FakeProxyScript::kHttp407ProxyConnectionClose:
      case FakeProxyScript::kHttp407ConnectionClose:
        if (Header(req, "Proxy-Authorization: Basic ").empty()) {
          SendAllBytes(fd, std::string("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic "
                                       "realm=\"quill\"\r\n") +
                               (script_ == FakeProxyScript::kHttp407ConnectionClose ? "Connection: close"
                                                                                   : "Proxy-Connection: close") +
                               "\r\n\r\n");
          return;  // and closes
        }
        // Credentials on the connection that announced its close are ignored.
        if (connection == 1) return;
        SendAllBytes(fd, tunnel);
        RelayToTarget(fd);
        return;
      default:
        return;
    }
  }
}

}  // namespace quill::link::testing

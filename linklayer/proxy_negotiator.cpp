/*
 * Holds what the SOCKS and HTTP handshakes share: choosing the negotiator, reading a reply in
 * stages, sending, and the error texts. Replies arrive over several read events, so a handshake
 * may stop in the middle of one and resume from received_. The gateway word is process-wide state
 * and is read and written under a lock.
 */
#include "proxy_negotiator.h"

#include <mutex>

#include "http_negotiator.h"
#include "socks_negotiator.h"

namespace quill::link {
namespace {

std::mutex g_gatewayLock;
std::string& GatewayWordStore() {
  static std::string word = kBuiltInGatewayWord;
  return word;
}

}  // namespace

std::string ProxyErrorText(int code, const std::string& detail) {
  switch (code) {
    case kProxyErrorSocket:
      return detail;
    case kProxyErrorRequest:
      return detail.empty() ? "发送数据到代理服务器时失败" : detail;
    case kProxyErrorAuthRequired:
      return "连接到代理服务器需要身份认证";
    case kProxyErrorAuthUnsupported:
      return "代理服务器不支持提交的认证类型";
    case kProxyErrorAuthFailed:
      return "代理服务器认证失败，请检查代理配置";
    case kProxyErrorNoCredentials:
      return "代理服务器需要认证信息，请检查代理配置";
    case kProxyErrorResolve:
      return "代理服务器不能解析到主机域名，请检查代理配置";
    default:
      return "连接到代理服务器错误代码：" + std::to_string(unsigned(code));
  }
}

std::string GatewayWord() {
  std::lock_guard<std::mutex> lock(g_gatewayLock);
  return GatewayWordStore();
}

void SetGatewayWord(const std::string& word) {
  std::lock_guard<std::mutex> lock(g_gatewayLock);
  GatewayWordStore() = word;
}

std::string WithText(const char* format, const std::string& text) {
  std::string out(format);
  size_t at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, text);
  return out;
}

std::u16string IProxyTransport::Utf16FromCodePage(const std::string& text) const {
  std::u16string out;
  // One byte becomes one code unit, which is right only for ASCII and Latin-1. Without the uint8_t
  // cast a byte such as 0xC4 could sign-extend to 0xFFC4.
  for (char c : text) out.push_back(char16_t(uint8_t(c)));
  return out;
}

// received_ has to return to 0 with the buffer, or the next ReadUpTo would count bytes of the old
// reply as already read.
void CProxyNegotiator::Reset() {
  buffer_.clear();
  buffer_.shrink_to_fit();
  expected_ = 0;
  received_ = 0;
}

// total counts from the start of the reply, not from the last call: after ReadUpTo(2),
// ReadUpTo(10) asks for 8 more bytes. On kWaiting the bytes so far stay, and the same call goes on
// at the next read event.
CProxyNegotiator::ReadOutcome CProxyNegotiator::ReadUpTo(size_t total) {
  if (buffer_.size() < total) buffer_.resize(total);
  expected_ = total;
  while (received_ < total) {
    int n = socket_.ReceiveRaw(buffer_.data() + received_, int(total - received_));
    if (n > 0) {
      received_ += size_t(n);
      continue;
    }
    if (n == 0) return ReadOutcome::kClosed;
    return socket_.LastError() == kSocketWouldBlock ? ReadOutcome::kWaiting : ReadOutcome::kFailed;
  }
  return ReadOutcome::kComplete;
}

bool CProxyNegotiator::SendAll(const std::vector<uint8_t>& bytes) {
  int n = socket_.SendRaw(bytes.data(), int(bytes.size()));
  return n == int(bytes.size()) || socket_.LastError() == kSocketWouldBlock;
}

void CProxyNegotiator::Fail(int code, const std::string& detail) {
  socket_.ReportProxyError(code, detail);
}

std::unique_ptr<CProxyNegotiator> MakeNegotiator(int mode, int proxyType, IProxyTransport& socket) {
  // Gateway mode ignores proxyType, because after a proxy tunnel the record still names the user's
  // proxy.
  if (mode == kModeGateway) return std::make_unique<CSocks5Negotiator>(socket);
  if (mode != kModeProxy) return nullptr;
  switch (proxyType) {
    case PROXYTYPE_SOCKS4:
    case PROXYTYPE_SOCKS4A:
      return std::make_unique<CSocks4Negotiator>(socket);
    case PROXYTYPE_SOCKS5:
      return std::make_unique<CSocks5Negotiator>(socket);
    case PROXYTYPE_HTTP:
    case PROXYTYPE_HTTP443:
      return std::make_unique<CHttpNegotiator>(socket);
    default:
      return nullptr;
  }
}

}  // namespace quill::link

// Proxy handshakes run on behalf of a proxy-capable socket. A negotiator is
// byte-in/byte-out: it reads and writes only through IProxyTransport, which
// the socket implements over its connection (and tests over a script).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "proxy_info.h"

namespace quill::link {

constexpr int kSocketWouldBlock = 10035;
constexpr int kSocketInvalidArgument = 10022;

// Modes of a proxy socket: direct, through the user's proxy, or through the
// SOCKS5 gateway that the servers run on a fixed server port.
enum ProxyMode : int { kModeDirect = 0, kModeProxy = 1, kModeGateway = 2 };

// Proxy error codes, reported to the socket's owner with their texts.
enum ProxyErrorCode : int {
  kProxyErrorNone = 0,
  kProxyErrorSocket = 1,
  kProxyErrorRequest = 2,
  kProxyErrorAuthRequired = 3,
  kProxyErrorAuthUnsupported = 4,
  kProxyErrorAuthFailed = 5,
  kProxyErrorNoCredentials = 6,
  kProxyErrorResolve = 7,
};

// The text handed to the owner for a proxy error. For code 1 and for code 2
// with a text of the negotiator's own, `detail` is that text.
std::string ProxyErrorText(int code, const std::string& detail);

// The gateway word: SOCKS5 user name and password of the servers' gateway.
// A setting of the connection layer; the shipped value is the default.
inline constexpr const char kBuiltInGatewayWord[] = "vetrimo";
std::string GatewayWord();
void SetGatewayWord(const std::string& word);

struct ProxyTarget {
  std::string host;      // as given to connect, or the dotted address
  uint16_t port = 0;     // host order; the server port when one applies
  uint32_t address = 0;  // IPv4, host order (a.b.c.d = a << 24 | ...); 0 unresolved
};

class IProxyTransport {
 public:
  virtual ~IProxyTransport() = default;
  // The record the socket uses; the HTTP negotiator may set its serverPort.
  virtual ProxyInfo& Proxy() = 0;
  virtual int Mode() const = 0;
  virtual ProxyTarget GetTarget() const = 0;
  // Returns the length when all went out, the count written when the rest
  // was queued (LastError() is then would-block), or -1 with LastError().
  virtual int SendRaw(const uint8_t* data, int length) = 0;
  // Bytes read, 0 when the proxy closed, -1 with LastError().
  virtual int ReceiveRaw(uint8_t* data, int length) = 0;
  virtual int LastError() const = 0;
  // The system's text of a socket error followed by "(%d)".
  virtual std::string SocketErrorText(int error) const = 0;
  virtual void FinishNegotiation() = 0;
  // Closes and reports; the negotiator must not touch anything afterwards.
  virtual void ReportProxyError(int code, const std::string& detail) = 0;
  // Closes and connects to the proxy again; the connect event then makes the
  // negotiator send its request again.
  virtual bool Reconnect() = 0;
  // Code-page text of the record in UTF-16, for NTLM.
  virtual std::u16string Utf16FromCodePage(const std::string& text) const;
};

class CProxyNegotiator {
 public:
  explicit CProxyNegotiator(IProxyTransport& socket) : socket_(socket) {}
  CProxyNegotiator(const CProxyNegotiator&) = delete;
  CProxyNegotiator& operator=(const CProxyNegotiator&) = delete;

  // Called when the connection to the proxy is made.
  virtual void SendRequest() = 0;
  // Called on every read event while the handshake runs.
  virtual void HandleReply() = 0;
  virtual ~CProxyNegotiator() = default;
  virtual void Reset();

 protected:
  enum class ReadOutcome { kComplete, kWaiting, kFailed, kClosed };

  // Reads until the buffer holds `total` bytes.
  ReadOutcome ReadUpTo(size_t total);
  // True when the socket took all of it, or queued what it could not write.
  bool SendAll(const std::vector<uint8_t>& bytes);
  void Fail(int code, const std::string& detail = {});
  std::string SystemText() const { return socket_.SocketErrorText(socket_.LastError()); }

  IProxyTransport& socket_;
  std::vector<uint8_t> buffer_;
  size_t expected_ = 0;
  size_t received_ = 0;
};

// The negotiator for a socket's mode and record type; null when the mode or
// type needs no handshake.
std::unique_ptr<CProxyNegotiator> MakeNegotiator(int mode, int proxyType, IProxyTransport& socket);

// Texts of the negotiators (UTF-8).
inline constexpr const char kTextBadState[] = "从代理服务器收到响应，状态错误";
inline constexpr const char kTextBase64Failed[] = "对帐号密码进行Base64编码失败";
inline constexpr const char kTextConnectionLost[] = "接收代理响应时异常断开：%s";
inline constexpr const char kTextUnexpected[] = "收到未期待的代理响应：%s";
inline constexpr const char kTextAbnormal[] = "从代理服务器收到异常的响应：\r\n%s";
inline constexpr const char kTextNtlmNeedsAccount[] =
    "代理服务器要求NTLM身份认证，请在通讯设置中填写代理服务器的用户名和密码";

// Replaces the first "%s" of a text.
std::string WithText(const char* format, const std::string& text);

}  // namespace quill::link

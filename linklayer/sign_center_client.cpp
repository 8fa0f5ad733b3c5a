/*
 * Carries one sign-on at a time from Apply to its callback. Apply begins the exchange and connects
 * to the first host it can; the socket handlers then pass received bytes to exchange_, which calls
 * back into SendRequest, OnNotice, OnMessage and OnResult. The exchange's state is the shared
 * switch: hosts are changed only while it is connecting, and socket events that arrive after it
 * has finished start nothing more. Whatever result the exchange delivers leaves through OnResult,
 * which closes the socket before it calls the receiver.
 */
#include "sign_center_client.h"

#include <cstring>

#include "random_source.h"
#include "socket_errors.h"
#include "text_codec.h"

namespace quill::link {
namespace {

std::string Format(const char* format, const std::string& value) { return WithText(format, value); }

}  // namespace

// Each format holds one %d, which is replaced by the number: 10060 ends its text with (10060). A
// format added without %d would make replace throw, as find would return npos.
std::string SignSocketErrorText(int error) {
  const char* format;
  switch (error) {
    case 10022: format = "域名解析失败，检查您的DNS设置是否正常(%d)。"; break;
    case 10024: format = "打开的连接太多，请退出部分程序或者重启电脑以释放资源(%d)。"; break;
    case 10054: format = "签名中心主动断开连接，请稍后重试(%d)。"; break;
    case 10055: format = "系统资源不足，请尝试退出部分程序或者重启电脑以释放资源(%d)。"; break;
    case 10060: format = "服务器主机没有反应，连接尝试失败(%d)。"; break;
    case 10061: format = "签名中心拒绝了客户端的连接申请，请稍候再试(%d)。"; break;
    default: format = "发生套接字错误，错误代码：%d"; break;
  }
  std::string out(format);
  size_t at = out.find("%d");
  out.replace(at, 2, std::to_string(error));
  return out;
}

CSignCenterClient::CSignCenterClient(RawSocketFactory factory, SignClientEnvironment env)
    : CProxySocket(std::move(factory)), env_(std::move(env)), exchange_(*this) {}

// Returns 0 once a connection attempt is under way. A refused request returns 1 before anything
// changes, so an exchange already running goes on.
int CSignCenterClient::Apply(const SignRequest& r, SignResultCallback callback) {
  if (!callback || r.hosts.empty() || r.account.empty() || r.loginCode == 99) return 1;
  if (!r.passwordChange && (r.serviceId == 0 || r.notifyWindow == 0)) return 1;
  if (r.passwordChange && r.newPassword.empty()) return 1;
  Close();
  ++applies_;
  queue_.clear();
  // OnResult empties the queue but leaves this count, so a new exchange has to start it at 0.
  headSent_ = 0;
  request_ = r;
  callback_ = std::move(callback);
  sign::CSignExchange::Request x;
  x.loginCode = r.loginCode;
  x.account = r.account.substr(0, sign::kMaxAccountLength);
  x.serviceId = uint32_t(r.passwordChange ? 1400 : r.serviceId);
  x.cipherKey = r.cipherKey;
  x.passwordChange = r.passwordChange;
  x.newPassword = r.newPassword;
  exchange_.Begin(x);
  index_ = -1;
  const int started = TryNextSignCenter(0);
  // One timer spans all hosts and is not restarted for the next one; it is skipped if the attempt
  // has already brought a result.
  if (started == 0 && !Finished())
    timeout_.Start(kSignExchangeTimeoutMs, [this] {
      if (!Finished()) FailWith(SignSocketErrorText(WSAETIMEDOUT));
    });
  return started;
}

// Returns 0 when an attempt has started, else the last error, or 1 if there is no code. If the
// first of two hosts fails at once with 10061 and the second with 10060, the result is 10060.
int CSignCenterClient::TryNextSignCenter(int lastError) {
  while (Connecting() && index_ + 1 < int(request_.hosts.size())) {
    ++index_;
    // The base class's Close: this class's own would finish the exchange and so end the loop.
    CProxySocket::Close();
    // A copy of the host's record: what a handshake changes in it (the
    // switch to port 443) must not reach the host's record, which every
    // other channel copies before it connects.
    const ProxyInfo* record = env_.proxyRecord ? env_.proxyRecord() : nullptr;
    proxy_ = record ? *record : ProxyInfo{};
    SetProxyInfo(&proxy_);
    const SignCenterAddress& a = request_.hosts[size_t(index_)];
    if (Create() && ConnectHost(a.host, a.port)) return 0;
    lastError = LastError();
  }
  return lastError ? lastError : 1;
}

void CSignCenterClient::Close() {
  timeout_.Stop();
  CProxySocket::Close();
  exchange_.Close();
}

// The receiver may apply again from inside Fail, so callers return right after this and touch no
// more state.
void CSignCenterClient::FailWith(const std::string& text) {
  CProxySocket::Close();
  exchange_.Fail(text);  // delivers through OnResult
}

void CSignCenterClient::StartExchange() {
  uint8_t key[sign::kRandomKeySize] = {};
  RandomBytes(key, sizeof key);
  uint32_t hhmmss = 0, yyyymmdd = 0;
  if (env_.localTime) env_.localTime(hhmmss, yyyymmdd);
  exchange_.OnConnected(hhmmss, yyyymmdd, key);
}

// Without a negotiator the connection already reaches the sign centre; with one, success here
// starts nothing and StartExchange waits for OnProxyConnected.
void CSignCenterClient::OnConnected(int error, bool hadNegotiator) {
  if (Finished()) return;
  if (!hadNegotiator) {
    if (error == 0) {
      StartExchange();
      return;
    }
    int last = error;
    if (Connecting()) {
      last = TryNextSignCenter(error);
      if (last == 0) return;
      // 1 means the next host failed without a code, so the first error is shown instead.
      if (last == 1) last = error;
    }
    FailWith(SignSocketErrorText(last));
    return;
  }
  if (error != 0 && error != kSocketWouldBlock) {
    if (Connecting() && TryNextSignCenter(error) == 0) return;
    FailWith(Format("连接到代理服务器出现错误，%s", SignSocketErrorText(error)));
  }
}

void CSignCenterClient::OnProxyConnected() {
  if (!Finished()) StartExchange();
}

void CSignCenterClient::OnProxyError(int, const std::string& text) {
  if (Finished()) return;
  if (Connecting() && TryNextSignCenter(0) == 0) return;
  FailWith(Format("连接代理服务器失败。 %s", text.substr(0, 4999)));
}

// Once a request has gone out, a close no longer leads to the next host but fails the exchange.
void CSignCenterClient::OnClosed(int error) {
  if (Finished()) {
    CProxySocket::Close();
    return;
  }
  if (Connecting() && TryNextSignCenter(error) == 0) return;
  FailWith("连接已中断，错误代码：" + std::to_string(error));
}

void CSignCenterClient::OnReadable(int error) {
  if (Finished()) return;
  if (error != 0) {
    FailWith(SignSocketErrorText(error));
    return;
  }
  uint8_t buf[16384];
  // A result delivered on the way may have started a new exchange, whose
  // socket is not this read's.
  uint32_t exchange = applies_;
  while (!Finished() && exchange == applies_) {
    int n = Receive(buf, sizeof buf);
    if (n > 0) {
      exchange_.OnBytes(buf, size_t(n));
      continue;
    }
    if (n < 0 && LastError() == kSocketWouldBlock) return;
    if (n == 0) {
      OnClosed(0);
      return;
    }
    FailWith(SignSocketErrorText(LastError()));
    return;
  }
}

void CSignCenterClient::OnWritable(int error) {
  if (Finished()) return;
  if (error != 0) {
    FailWith(Format("申请签名时发送数据失败，%s", SignSocketErrorText(error)));
    return;
  }
  Flush();
}

void CSignCenterClient::SendRequest(sign::Bytes request) {
  queue_.push_back(std::move(request));
  // A longer queue means an earlier message still waits for OnWritable, which sends this one in
  // its turn.
  if (queue_.size() == 1) Flush();
}

// Sends in order until the socket takes no more. If 100 bytes of a 134-byte request go out,
// headSent_ is 100 and the next OnWritable sends the remaining 34, then the message is dropped and
// the count returns to 0.
void CSignCenterClient::Flush() {
  while (!queue_.empty() && !Finished()) {
    std::vector<uint8_t>& head = queue_.front();
    int n = Send(head.data() + headSent_, int(head.size() - headSent_));
    if (n < 0) {
      int e = LastError();
      if (e == kSocketWouldBlock) return;
      FailWith(SignSocketErrorText(e));
      return;
    }
    headSent_ += size_t(n);
    if (headSent_ < head.size()) return;
    queue_.pop_front();
    headSent_ = 0;
  }
}

void CSignCenterClient::OnNotice(uint32_t value) {
  if (request_.notifyWindow && env_.notify) env_.notify(request_.notifyWindow, value);
}

void CSignCenterClient::OnMessage(const std::string& text) {
  if (!request_.notifyWindow || !env_.message) return;
  std::string utf8 = wp::FromCodePage(text, CP_GBK);
  // Allocated only after the window and the handler are known to exist, since the receiving window
  // is the one to free it.
  char* copy = new char[utf8.size() + 1];
  std::memcpy(copy, utf8.c_str(), utf8.size() + 1);
  env_.message(request_.notifyWindow, copy);
}

void CSignCenterClient::OnResult(int kind, sign::Bytes data) {
  timeout_.Stop();
  CProxySocket::Close();
  queue_.clear();
  // Taken out first: the receiver may apply again from inside the call,
  // which puts a new callback in its place.
  SignResultCallback deliver = std::move(callback_);
  callback_ = nullptr;
  if (deliver) deliver(kind, std::move(data));
}

}  // namespace quill::link

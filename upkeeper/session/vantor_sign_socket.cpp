/*
 * Carries one sign-in exchange at a time between a sign centre and a callback. The public start
 * methods fill a request and hand it to Start, which resets the object; TryNext then walks the
 * address list until a connection attempt is under way. Socket events feed received bytes to
 * exchange_, which calls back through the sink methods to send requests, pass on notices and
 * deliver the result. state_ mirrors the state of exchange_, and the socket handlers take
 * kFinished as the sign that nothing is left to do. Answers made locally skip the connection and
 * arrive through a posted window message.
 */
#include "vantor_sign_socket.h"

#include <algorithm>
#include <cstring>

#include "byte_io.h"
#include "clock.h"
#include "messages.h"
#include "random_source.h"
#include "session_texts.h"
#include "text_codec.h"
#include "vantor_api.h"

namespace quill::vantor {
namespace {

// The service a password change asks the sign centre for.
constexpr uint32_t kChangePasswordService = 1400;
constexpr uint16_t kAlternativeMode = 200;

// Windows gives the same id to whoever registers the same string, so the owner window can
// recognise the message by registering it too.
UINT NotifyMessage() {
  static const UINT id = RegisterWindowMessage(kSignServerNotifyMessage);
  return id;
}

UINT MessageMessage() {
  static const UINT id = RegisterWindowMessage(kSignServerTextMessage);
  return id;
}

// A keyed exchange needs its key and the callback for the new one; the
// others take neither.
bool KeyPairFits(uint16_t modeValue, const uint8_t* key, const std::function<void(const uint8_t*)>& callback) {
  // Mode 0 with a key is refused just as a nonzero mode without its callback is.
  return modeValue != 0 ? key && callback : !key && !callback;
}

}  // namespace

std::string SignConnectFailureText(int error) {
  // 10061 gives text 15 and 10060 text 14, while a code without a text of its own, such as 10054,
  // gets text 8. The number itself goes into the text in each case.
  int code = error == 10022 ? 13 : error == 10060 ? 14 : error == 10061 ? 15 : 8;
  return WithNumber(GetSignErrorText(code), error);
}

// The hidden window local answers are posted to.
class CVantorSignSocket::NotifyWindow : public CMessageWindow {
 public:
  explicit NotifyWindow(CVantorSignSocket& socket) : socket_(socket) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_USER + 100) return CMessageWindow::WindowProc(message, wParam, lParam);
    // Callback and data leave the socket before the call, because the callback may start another
    // sign-in that fills both members again. If two answers were posted in a row, the first
    // message delivers the later one and the second finds no callback.
    SignResultCallback deliver = std::move(socket_.callback_);
    socket_.callback_ = nullptr;
    Bytes data = std::move(socket_.pending_);
    socket_.pending_.clear();
    if (deliver) deliver(socket_.pendingKind_, std::move(data));
    return 0;
  }

 private:
  CVantorSignSocket& socket_;
};

// Closes a running exchange first, so that it cannot answer as well. The message is posted, not
// sent, so the callback runs when the thread is back in its message loop.
void CVantorSignSocket::PostLocalResult(int kind, Bytes data, SignResultCallback callback) {
  CProxySocket::Close();
  exchange_.Close();
  state_ = kFinished;
  callback_ = std::move(callback);
  pendingKind_ = kind;
  pending_ = std::move(data);
  if (!notify_) {
    notify_ = std::make_unique<NotifyWindow>(*this);
    notify_->CreateMessageWindow("");
  }
  notify_->PostMessage(WM_USER + 100);
}

CVantorSignSocket::CVantorSignSocket(link::RawSocketFactory factory)
    : CProxySocket(std::move(factory)), exchange_(*this) {
  NotifyMessage();
  MessageMessage();
}

CVantorSignSocket::~CVantorSignSocket() {
  // The qualified call closes the connection alone. The window holds a reference to this socket
  // and has to go before the members do.
  CProxySocket::Close();
  if (notify_) notify_->DestroyWindow();
}

void CVantorSignSocket::SyncState() {
  switch (exchange_.state()) {
    case sign::CSignExchange::State::kIdle: state_ = kIdle; break;
    case sign::CSignExchange::State::kConnecting: state_ = kConnecting; break;
    case sign::CSignExchange::State::kFirstSent: state_ = kAwaitGrant; break;
    case sign::CSignExchange::State::kSecondSent: state_ = kAwaitCompletion; break;
    case sign::CSignExchange::State::kFinished: state_ = kFinished; break;
  }
}

int CVantorSignSocket::StartSign(const std::vector<SignCentre>& addresses, const std::string& user, int loginType,
                                 uint32_t service, const Bytes& password, HWND ownerWindow, const ProxyInfo& proxy,
                                 SignResultCallback callback, uint16_t modeValue, const uint8_t* suppliedKey,
                                 std::function<void(const uint8_t* key)> keyCallback) {
  sign::CSignExchange::Request r;
  r.loginCode = uint8_t(loginType);
  r.account = user.substr(0, sign::kMaxAccountLength);
  r.serviceId = service;
  r.cipherKey = password;
  r.modeValue = modeValue;
  // Service 0 marks unusable arguments: Start returns 1 for it, but only after it has closed the
  // previous exchange.
  if (user.empty() || loginType == 99 || !KeyPairFits(modeValue, suppliedKey, keyCallback)) r.serviceId = 0;
  int answer = Start(addresses, std::move(r), ownerWindow, proxy, std::move(callback));
  // Start wipes mode, key and key callback, so they are stored after it; StartExchange reads mode
  // and key once the connection stands.
  modeValue_ = modeValue;
  if (suppliedKey) std::memcpy(suppliedKey_, suppliedKey, sizeof suppliedKey_);
  keyCallback_ = std::move(keyCallback);
  return answer;
}

int CVantorSignSocket::StartAlternativeSign(const std::vector<SignCentre>& addresses, const std::string& user,
                                            int loginType, uint32_t service, const uint8_t value[4],
                                            const uint8_t* suppliedKey, HWND ownerWindow, const ProxyInfo& proxy,
                                            SignResultCallback callback,
                                            std::function<void(const uint8_t* key)> keyCallback) {
  sign::CSignExchange::Request r;
  r.loginCode = uint8_t(loginType);
  r.account = user.substr(0, sign::kMaxAccountLength);
  r.serviceId = service;
  bool usable = value && (value[0] | value[1] | value[2] | value[3]) && suppliedKey && keyCallback;
  if (usable) r.cipherKey.assign(value, value + 4);
  r.modeValue = kAlternativeMode;
  r.flag = 0;
  if (!usable || user.empty() || loginType == 99) r.serviceId = 0;
  int answer = Start(addresses, std::move(r), ownerWindow, proxy, std::move(callback));
  modeValue_ = kAlternativeMode;
  if (suppliedKey) std::memcpy(suppliedKey_, suppliedKey, sizeof suppliedKey_);
  keyCallback_ = std::move(keyCallback);
  return answer;
}

int CVantorSignSocket::StartRenewal(const std::string& host, int port, const Bytes& signData, uint32_t service,
                                    HWND ownerWindow, const ProxyInfo& proxy, SignResultCallback callback,
                                    uint16_t modeValue, const uint8_t* suppliedKey,
                                    std::function<void(const uint8_t* key)> keyCallback) {
  sign::CSignExchange::Request r;
  r.serviceId = service;
  r.modeValue = modeValue;
  r.renewalBlock = signData;
  // Sign data whose length is not its two parts' own is no use as a key.
  uint64_t h = signData.size() >= 4 ? LoadU32LE(signData.data()) : 0;
  uint32_t t = 0;
  // Each part opens with its own length, that field included: with h = 40 and t = 100 the data
  // must be 140 bytes long. h is 64 bits wide, so the sum cannot wrap, and an h below 4 stops the
  // test before t is read.
  bool whole = h >= 4 && ReadU32LE(signData.data(), signData.size(), size_t(h), t) && h + t == signData.size();
  if (!whole || host.empty() || !KeyPairFits(modeValue, suppliedKey, keyCallback)) r.serviceId = 0;
  int answer = Start({{host, port}}, std::move(r), ownerWindow, proxy, std::move(callback));
  modeValue_ = modeValue;
  if (suppliedKey) std::memcpy(suppliedKey_, suppliedKey, sizeof suppliedKey_);
  keyCallback_ = std::move(keyCallback);
  return answer;
}

int CVantorSignSocket::StartChangePassword(const std::string& host, int port, const std::string& user,
                                           int loginType, const Bytes& password, const Bytes& newPassword,
                                           HWND ownerWindow, const ProxyInfo& proxy, SignResultCallback callback) {
  sign::CSignExchange::Request r;
  r.loginCode = uint8_t(loginType);
  r.account = user.substr(0, sign::kMaxAccountLength);
  r.serviceId = kChangePasswordService;
  r.cipherKey = Bytes(password.begin(), password.begin() + std::min<size_t>(password.size(), 32));
  r.passwordChange = true;
  r.newPassword = Bytes(newPassword.begin(), newPassword.begin() + std::min<size_t>(newPassword.size(), 32));
  if (host.empty() || user.empty() || loginType == 99) r.serviceId = 0;
  // modeValue_ stays 0 from the reset in Start, so this exchange opens with a random key.
  return Start({{host, port}}, std::move(r), ownerWindow, proxy, std::move(callback));
}

int CVantorSignSocket::Start(const std::vector<SignCentre>& addresses, sign::CSignExchange::Request request,
                             HWND ownerWindow, const ProxyInfo& proxy, SignResultCallback callback) {
  CProxySocket::Close();
  exchange_.Close();
  queue_.clear();
  // Counts the bytes of the front request already sent; a leftover value would make the next
  // request start in its middle.
  headSent_ = 0;
  state_ = kIdle;
  modeValue_ = 0;
  std::memset(suppliedKey_, 0, sizeof suppliedKey_);
  keyCallback_ = nullptr;
  // A password change may go without an owner window for notices.
  if (!callback || addresses.empty() || request.serviceId == 0 || (!ownerWindow && !request.passwordChange)) return 1;
  addresses_ = addresses;
  owner_ = ownerWindow;
  proxy_ = proxy;
  callback_ = std::move(callback);
  // An empty password is a key of no bytes here.
  request.emptyKey = sign::EmptyKey::kNoBytes;
  // TryNext does nothing unless the exchange is connecting, so Begin and the index reset come
  // before it.
  exchange_.Begin(std::move(request));
  SyncState();
  index_ = -1;
  return TryNext(0);
}

// Goes on after the last address tried and returns 0 once an attempt is under way. index_ survives
// between calls: with three centres, a later failure of the first leads to the second. When the
// list is used up the last error comes back, or 1 if none is known, because 0 would mean success.
int CVantorSignSocket::TryNext(int lastError) {
  while (exchange_.state() == sign::CSignExchange::State::kConnecting && index_ + 1 < int(addresses_.size())) {
    ++index_;
    // This class's own Close would also close the exchange, which the next address still needs.
    CProxySocket::Close();
    SetProxyInfo(&proxy_);
    const SignCentre& a = addresses_[size_t(index_)];
    if (Create() && ConnectHost(a.host, a.port)) return 0;
    lastError = LastError();
  }
  return lastError ? lastError : 1;
}

void CVantorSignSocket::Close() {
  CProxySocket::Close();
  exchange_.Close();
  SyncState();
}

void CVantorSignSocket::FailWith(const std::string& text) {
  CProxySocket::Close();
  exchange_.Fail(text);
}

void CVantorSignSocket::StartExchange() {
  // The local end, as a sign-only session hands it on with its sign data.
  LocalName(localAddress_, localPort_);
  // The keyed exchange opens with the supplied key, the others with a
  // fresh one.
  uint8_t key[sign::kRandomKeySize] = {};
  if (modeValue_ != 0) std::memcpy(key, suppliedKey_, sizeof key);
  else RandomBytes(key, sizeof key);
  exchange_.OnConnected(uint32_t(wp::MarketHms()), uint32_t(wp::MarketDate()), key);
  SyncState();
}

void CVantorSignSocket::OnConnected(int error, bool hadNegotiator) {
  if (state_ == kFinished) return;
  if (error == 0) {
    // With a negotiator the connection reaches only the proxy so far; OnProxyConnected starts the
    // exchange later.
    if (!hadNegotiator) StartExchange();
    return;
  }
  if (error == link::kSocketWouldBlock) return;
  // Another centre is tried only while no request has gone out; after that a failure ends the
  // sign-in.
  if (state_ == kConnecting && TryNext(error) == 0) return;
  if (hadNegotiator)
    FailWith(WithNumber(GetSignErrorText(6), error));
  else
    FailWith(SignConnectFailureText(error));
}

void CVantorSignSocket::OnProxyConnected() {
  if (state_ != kFinished) StartExchange();
}

void CVantorSignSocket::OnProxyError(int, const std::string& text) {
  if (state_ == kFinished) return;
  // There is no socket error to pass on here, and TryNext turns the 0 into 1 when no address is
  // left.
  if (state_ == kConnecting && TryNext(0) == 0) return;
  FailWith(GetSignErrorText(4) + " " + text);
}

void CVantorSignSocket::OnClosed(int error) {
  if (state_ == kFinished || state_ == kIdle) {
    CProxySocket::Close();
    return;
  }
  if (state_ == kConnecting && TryNext(error) == 0) return;
  FailWith(WithNumber(GetSignErrorText(5), error));
}

void CVantorSignSocket::OnReadable(int error) {
  if (state_ == kFinished) return;
  if (error != 0) {
    FailWith(SignConnectFailureText(error));
    return;
  }
  uint8_t buffer[16384];
  // OnBytes may finish the exchange and close the socket; the state is tested before each Receive
  // for that reason.
  while (state_ != kFinished) {
    int n = Receive(buffer, sizeof buffer);
    if (n > 0) {
      exchange_.OnBytes(buffer, size_t(n));
      SyncState();
      continue;
    }
    if (n < 0 && LastError() == link::kSocketWouldBlock) return;
    if (n == 0) {
      OnClosed(0);
      return;
    }
    FailWith(SignConnectFailureText(LastError()));
    return;
  }
}

void CVantorSignSocket::OnWritable(int error) {
  if (state_ == kFinished) return;
  if (error != 0) {
    FailWith(WithNumber(GetSignErrorText(7), error));
    return;
  }
  Flush();
}

void CVantorSignSocket::SendRequest(sign::Bytes request) {
  queue_.push_back(std::move(request));
  // A request behind another one waits for Flush to reach it, so the bytes of two requests never
  // mix.
  if (queue_.size() == 1) Flush();
}

void CVantorSignSocket::Flush() {
  while (!queue_.empty() && state_ != kFinished) {
    Bytes& head = queue_.front();
    // If Send takes 60 of 100 bytes, headSent_ becomes 60 and the next writable event goes on from
    // there.
    int n = Send(head.data() + headSent_, int(head.size() - headSent_));
    if (n < 0) {
      int e = LastError();
      // FailWith can lead to OnResult, which empties queue_ and leaves head dangling, hence the
      // return right after it.
      if (e != link::kSocketWouldBlock) FailWith(SignConnectFailureText(e));
      return;
    }
    headSent_ += size_t(n);
    if (headSent_ < head.size()) return;
    queue_.erase(queue_.begin());
    headSent_ = 0;
  }
}

std::string CVantorSignSocket::FailureText(sign::SignFailure failure) const {
  switch (failure) {
    case sign::SignFailure::kBadLength:
    case sign::SignFailure::kTrailerLength: return GetSignErrorText(10);
    case sign::SignFailure::kUnknownCipher: return GetSignErrorText(11);
    case sign::SignFailure::kUnknownHash: return GetSignErrorText(3);
    case sign::SignFailure::kFirstDigest:
    case sign::SignFailure::kSecondDigest: return GetSignErrorText(2);
    case sign::SignFailure::kFirstSequence:
    case sign::SignFailure::kSecondSequence: return GetSignErrorText(12);
  }
  return GetSignErrorText(10);
}

void CVantorSignSocket::OnNotice(uint32_t value) {
  if (owner_) ::SendMessage(owner_, NotifyMessage(), WPARAM(value), 0);
}

void CVantorSignSocket::OnMessage(const std::string& text) {
  if (!owner_) return;
  // The receiver frees the text (delete[]).
  std::string utf8 = wp::FromCodePage(text, CP_GBK);
  char* copy = new char[utf8.size() + 1];
  std::memcpy(copy, utf8.c_str(), utf8.size() + 1);
  // The text is freed here only if the window is gone; a 0 from a living window still counts as
  // taken.
  if (!::SendMessage(owner_, MessageMessage(), WPARAM(copy), 0) && !IsWindow(owner_)) delete[] copy;
}

void CVantorSignSocket::OnNewKey(const uint8_t key[sign::kRandomKeySize]) {
  if (keyCallback_) keyCallback_(key);
}

// The callback runs last, with the socket closed and callback_ empty, so it may start the next
// sign-in or retire the object that holds this socket.
void CVantorSignSocket::OnResult(int kind, sign::Bytes data) {
  CProxySocket::Close();
  queue_.clear();
  state_ = kFinished;
  SignResultCallback deliver = std::move(callback_);
  callback_ = nullptr;
  if (kind == sign::kResultFailure && !data.empty() && data.back() == 0) data.pop_back();
  if (deliver) deliver(kind, std::move(data));
}

}  // namespace quill::vantor

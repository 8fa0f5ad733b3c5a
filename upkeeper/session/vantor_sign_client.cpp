/*
 * Signs for a service in one of two ways: from a loaded sign-centre list, or over the client's own
 * sign socket. Both entry points first store where the result goes, try the list, and only then
 * copy the addresses, choose a proxy and start the socket. Results made here are posted through
 * the socket and come back through Deliver, while the socket's own results pass through a
 * forwarding lambda. Shared settings of the manager are read in short spans under its lock, which
 * is released before the client is called or the socket started.
 */
#include "vantor_sign_client.h"

#include <algorithm>
#include <cstring>

#include "sign_data.h"
#include "vantor_session_manager.h"

namespace quill::vantor {
namespace {

constexpr int kSignClientId = 0x101;

// The terminator is part of the size, so "ab" becomes three bytes and the receiver can read the
// data as a C string.
Bytes TextBytes(const std::string& text) {
  Bytes b(text.begin(), text.end());
  b.push_back(0);
  return b;
}

}  // namespace

// Takes Winsock error codes. An unlisted code is printed unsigned, so -1 would show as 4294967295.
std::string SignStartFailureText(int error) {
  switch (error) {
    case 10022: return "10022 域名解析失败，检查您的DNS设置是否正常。";
    case 10024: return "10024 打开的连接太多，请退出部分程序或者重启电脑以释放资源。";
    case 10053: return "您的主机中的软件中止了一个已建立的连接";
    case 10054: return "10054 签名中心断开连接，请稍后重试。";
    case 10055: return "10055 系统资源不足，请尝试退出部分程序或者重启电脑以释放资源。";
    case 10060: return "10060 签名中心没有响应，请稍后重试。";
    case 10061: return "10061 签名中心主动拒绝连接，请稍后重试。";
    default:
      return "无法连接签名中心，网络错误，错误代码：" + std::to_string(uint32_t(error)) + "请稍后再试，。";
  }
}

// The socket factory is taken once here, so a factory set on the manager later does not reach this
// client.
CVantorSignClient::CVantorSignClient(CVantorSessionManager& manager)
    : manager_(manager), socket_(manager.SocketFactory()) {}

CVantorSignClient::~CVantorSignClient() { socket_.Close(); }

void* CVantorSignClient::QueryInterface(int id) {
  return id == 0 || id == kSignClientId ? static_cast<IVantorSignClient*>(this) : nullptr;
}

// Ends the object itself, so it must have been made with new and no pointer to it may be used
// afterwards.
void CVantorSignClient::Release() { delete this; }

// A sink gets a view of data that lasts only for the call, and takes precedence over a callback.
// The callback form passes no value on.
void CVantorSignClient::Deliver(int kind, int value, Bytes data) {
  if (sink_) {
    sink_->OnSignResult(kind, value, cookie_, data.data(), int(data.size()), static_cast<IVantorSignClient*>(this));
  } else if (callback_) {
    // The receiver owns the copy (IVantorSession::FreeBuffer).
    auto* copy = new uint8_t[std::max<size_t>(data.size(), 1)];
    std::memcpy(copy, data.data(), data.size());
    callback_(kind, cookie_, copy, int(data.size()), &socket_);
  }
}

// The socket hands back only kind and data, so value travels inside the lambda. Sink, callback and
// cookie are read at delivery, not here.
void CVantorSignClient::Post(int kind, int value, Bytes data) {
  socket_.PostLocalResult(kind, std::move(data),
                          [this, value](int k, Bytes d) { Deliver(k, value, std::move(d)); });
}

// strnlen stops at the end of the host field, so a name that fills it without a terminator is
// still read within bounds.
std::vector<SignCentre> CVantorSignClient::Centres(const SignCenterAddress* addresses, int count) {
  std::vector<SignCentre> centres;
  for (int i = 0; i < count; ++i)
    centres.push_back({std::string(addresses[i].host, strnlen(addresses[i].host, sizeof addresses[i].host)),
                       addresses[i].port});
  return centres;
}

// The record that applies to the first sign centre; the restricted server
// port names no gateway for sign connections.
ProxyInfo CVantorSignClient::ProxyFor(const std::string& host) {
  ProxyInfo proxy;
  {
    std::lock_guard lock(manager_.Lock());
    proxy = manager_.ChooseProxy(host);
  }
  proxy.serverPort = 0;
  return proxy;
}

// True means an answer was posted, even if it is the text that no server exists, so the caller
// must not connect as well. The check and the build share one hold of the lock, so both see the
// same list.
bool CVantorSignClient::AnswerFromList(uint32_t service) {
  Bytes local;
  {
    std::lock_guard lock(manager_.Lock());
    if (!manager_.SignListLoaded()) return false;
    local = manager_.BuildLocalSignData(service);
  }
  if (ReadSignData(local.data(), local.size()).servers.empty())
    Post(1, 0, TextBytes("服务[" + std::to_string(service) + "]不被支持，没有可用的服务器"));
  else
    Post(0, 0, std::move(local));
  return true;
}

// Returns 0 when the outcome comes through the sink, including a cancelled log-in. A start that
// fails at once returns its error and also posts a text.
int CVantorSignClient::Sign(uint32_t service, IVantorSignSink* sink, void* cookie) {
  sink_ = sink;
  cookie_ = cookie;
  callback_ = nullptr;
  if (AnswerFromList(service)) return 0;
  IVantorClient* client = nullptr;
  int alternative = 0;
  HWND owner = 0;
  {
    std::lock_guard lock(manager_.Lock());
    client = manager_.Client();
    // Mode 2 forces the alternative sign and mode 1 the ordinary one; any other mode follows the
    // library's default.
    alternative = mode_ == 2 ? 1 : mode_ == 1 ? 0 : manager_.SignModeDefault();
    owner = manager_.OwnerWindow();
  }
  SignCenterAddress* addresses = nullptr;
  int count = 0, loginType = 99, passwordLength = 32;
  char user[256] = {};
  char password[32] = {};
  int supplied =
      client ? client->GetLoginInfo(&addresses, &count, &loginType, user, password, &passwordLength, alternative) : 0;
  // Clears the pointer after freeing, so the client's address array is given back once at most.
  // The centres hold their own copies of the host names.
  auto giveBack = [&] {
    if (client && addresses) client->FreeBuffer(addresses);
    addresses = nullptr;
  };
  if (!supplied) {
    giveBack();
    Post(1, 0, TextBytes("用户取消"));
    return 0;
  }
  if (count < 1 || !addresses) {
    giveBack();
    Post(1, 0, TextBytes("系统故障，无签名中心"));
    return 0;
  }
  user[255] = 0;
  std::vector<SignCentre> centres = Centres(addresses, count);
  ProxyInfo proxy = ProxyFor(centres.front().host);
  uint8_t key[32] = {};
  uint32_t flags = 0;
  client->GetExtraSignData(key, &flags);
  // Only the low 16 bits count: flags of 0x20005 give 5. With 0 the ordinary sign below passes
  // neither key nor release function, while the alternative sign passes both regardless.
  uint16_t modeValue = uint16_t(flags & 0xFFFF);
  // The socket's results reach the sink from its events.
  auto forward = [this](int kind, Bytes data) {
    if (kind == 1) data.push_back(0);
    if (sink_)
      sink_->OnSignResult(kind, 0, cookie_, data.data(), int(data.size()), static_cast<IVantorSignClient*>(this));
  };
  auto released = [client](const uint8_t* newKey) { client->ReleaseExtraSignData(newKey); };
  // The length comes back from the client, so it is held to the buffer: 40 becomes 32 and -1
  // becomes 0.
  Bytes secret(password, password + std::clamp(passwordLength, 0, 32));
  std::memset(password, 0, sizeof password);
  int answer;
  if (alternative) {
    uint8_t value[4] = {};
    // The alternative sign takes at most four password bytes; a shorter password leaves the rest
    // zero.
    std::memcpy(value, secret.data(), std::min<size_t>(secret.size(), 4));
    answer = socket_.StartAlternativeSign(centres, user, loginType, service, value, key, owner, proxy, forward,
                                          released);
    std::memset(value, 0, sizeof value);
  } else {
    answer = socket_.StartSign(centres, user, loginType, service, secret, owner, proxy, forward, modeValue,
                               modeValue ? key : nullptr,
                               modeValue ? released : std::function<void(const uint8_t*)>{});
  }
  // Both kinds of start reach these wipes, whatever their answer.
  std::fill(secret.begin(), secret.end(), 0);
  std::memset(key, 0, sizeof key);
  giveBack();
  // The value 1 marks a failed start; the other results posted in this file carry 0.
  if (answer != 0) Post(1, 1, TextBytes(SignStartFailureText(answer)));
  return answer;
}

// Returns 1 without calling back when the callback is missing or the arguments are unusable. The
// list is tried before the addresses and password are checked, so with a loaded list they may be
// absent.
int CVantorSignClient::SignWithLoginInfo(const SignCenterAddress* addresses, int count, const char* user,
                                         int loginType, uint32_t service, void* cookie, const char* password,
                                         int passwordLength, HWND ownerWindow, VantorSignResultCallback resultCallback,
                                         uint16_t modeValue, const uint8_t* suppliedKey32,
                                         VantorSignKeyCallback keyCallback) {
  sink_ = nullptr;
  callback_ = resultCallback;
  cookie_ = cookie;
  if (!resultCallback) return 1;
  if (AnswerFromList(service)) return 0;
  if (!addresses || count < 1 || passwordLength < 0 || (passwordLength > 0 && !password)) return 1;
  std::vector<SignCentre> centres = Centres(addresses, count);
  ProxyInfo proxy = ProxyFor(centres.front().host);
  auto forward = [this](int kind, Bytes data) {
    if (kind == 1) data.push_back(0);
    Deliver(kind, 0, std::move(data));
  };
  std::function<void(const uint8_t*)> released;
  if (keyCallback) released = [keyCallback, cookie](const uint8_t* newKey) { keyCallback(newKey, cookie); };
  // Negative lengths were refused above, so only the upper bound is needed; a null password is
  // possible only with length 0 and gives an empty secret.
  Bytes secret(password, password + std::min(passwordLength, 32));
  // An immediate failure is told by the return value alone; unlike Sign, nothing is posted for it.
  int answer = socket_.StartSign(centres, user ? user : "", loginType, service, secret, ownerWindow, proxy, forward,
                                 modeValue, suppliedKey32, released);
  std::fill(secret.begin(), secret.end(), 0);
  return answer;
}

}  // namespace quill::vantor

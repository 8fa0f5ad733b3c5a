/*
 * Drives one service from sign-on to an open packet stream as a small state machine: created,
 * signing, connecting, connected. A signature result leads to the choice of a server and a
 * connect; socket events then move bytes between the buffers and the receiver. Handlers first
 * check the state, so late events of an ended attempt are dropped. An attempt that has got past
 * the created state ends in Fail, which goes back to created, from where the service can be
 * started again.
 */
#include "service_channel.h"

#include <algorithm>
#include <cstring>

#include "diag.h"
#include "host_services.h"
#include "link_connection.h"
#include "market_time.h"
#include "net_errors.h"
#include "server_choice.h"
#include "sign_exchange.h"
#include "sign_message.h"
#include "text_codec.h"

namespace quill::link {
namespace {

constexpr int kWouldBlock = 10035;
constexpr size_t kMinSignature = 106;
constexpr size_t kMaxSignature = 32768;

// Converted before it is cut, so the limit of 255 counts UTF-8 bytes; out must have room for 256.
void CopyOut(char* out, const std::string& codePageText) {
  if (!out) return;
  std::string text = wp::TruncateBytes(wp::FromCodePage(codePageText, CP_GBK), 255, CP_UTF8);
  std::memcpy(out, text.c_str(), text.size() + 1);
}

}  // namespace

uint8_t SignCentreLoginCode(int loginType) {
  switch (loginType) {
    case 0: return 0;
    case 1: return 3;
    case 2: return 1;
    case 3: return 2;
    case 4: return 5;
    default: return 99;
  }
}

double ServerTimeOffsetDays(uint32_t yyyymmdd, uint32_t hhmmss, int64_t now) {
  // Positive when the server is ahead: 43200 seconds give 0.5.
  int64_t server = mkt::TimeFromCstDateHms(int(yyyymmdd), int(hhmmss));
  return double(server - now) / 86400.0;
}

CServiceChannel::CServiceChannel(int serviceId, const std::string& preferredHost, int preferredPort,
                                 CLinkConnection* connection, ILinkNotify* notify)
    : serviceId_(serviceId),
      preferredHost_(preferredHost),
      preferredPort_(preferredPort),
      connection_(connection),
      notify_(notify),
      send_(4096, false) {
  ILinkFactory& factory = connection_->context().Factory();
  signClient_ = factory.MakeSignCenterClient(*this);
  socket_ = factory.MakeChannelSocket(*this);
}

CServiceChannel::~CServiceChannel() {
  // Destroyed only with its connection: nothing is reported.
  if (socket_) socket_->Close();
  if (signClient_) signClient_->Close();
}

void CServiceChannel::Report(int state, int code, const void* data, int length) {
  notify_->OnServiceState(serviceId_, cookie_, state, code, data, length);
}

int CServiceChannel::Start() { return StartSigning(false, nullptr, 0, nullptr, 0); }

int CServiceChannel::StartPasswordChange(const void* oldPassword, int oldLength, const void* newPassword,
                                         int newLength) {
  return StartSigning(true, oldPassword, oldLength, newPassword, newLength);
}

int CServiceChannel::StartSigning(bool passwordChange, const void* oldPassword, int oldLength,
                                  const void* newPassword, int newLength) {
  if (!connection_->Complete()) return NETERR_INCOMPLETE_INFO;
  // A service already under way is not signed on twice. A plain start then counts as success,
  // while a password change is refused because its passwords would not be used.
  if (state_ != SERVICESTATE_CREATED) return passwordChange ? int(NETERR_SYSTEM) : 0;
  connection_->context().RefreshSettings();
  CLinkConnection::LoginData login = connection_->Login();
  SignRequest r;
  r.hosts = login.signCentres;
  r.account = login.account;
  r.loginCode = SignCentreLoginCode(login.loginType);
  r.serviceId = serviceId_;
  r.notifyWindow = login.notifyWindow;
  if (passwordChange) {
    const auto* o = static_cast<const uint8_t*>(oldPassword);
    const auto* n = static_cast<const uint8_t*>(newPassword);
    r.passwordChange = true;
    // For a password change the old password is the cipher key; a plain sign-on uses the log-in
    // password. Both texts are copied, so the caller's buffers are needed only during this call.
    r.cipherKey.assign(o, o + oldLength);
    r.newPassword.assign(n, n + newLength);
  } else {
    r.cipherKey = login.password;
  }
  int result = 0;
  // The callback carries its own number. If the receiver restarts the service inside the report,
  // exchanges_ goes from 1 to 2, and the callback holding 1 leaves the client open for the new
  // exchange.
  uint32_t exchange = ++exchanges_;
  if (signClient_ && signClient_->Apply(r, [this, exchange](int kind, std::vector<uint8_t> data) {
        OnSignResult(kind, data);
        // The receiver may have started the service again from inside the
        // report: that exchange is not this one's to close.
        if (exchange == exchanges_) signClient_->Close();
      }) == 0) {
    SetState(SERVICESTATE_SIGNING);
  } else {
    result = NETERR_SIGN_CENTER;
  }
  // Reported in both cases: a failed Apply leaves the state at created, and the receiver gets the
  // error code as well as the caller.
  Report(state_, result, nullptr, 0);
  return result;
}

void CServiceChannel::OnSignResult(int kind, const std::vector<uint8_t>& data) {
  if (state_ != SERVICESTATE_SIGNING) return;
  if (kind == sign::kResultFailure) {
    // The length is bounded by the data received, so a text without a terminator is not read past
    // its end.
    std::string text(reinterpret_cast<const char*>(data.data()), strnlen(reinterpret_cast<const char*>(data.data()), data.size()));
    Fail(NETERR_SIGN_CENTER, text.c_str(), 0);
    return;
  }
  if (kind == sign::kResultErrorReply) {
    // The sign centre's own text, cut to what arrived, in the program's text.
    std::string text = wp::FromCodePage(sign::ErrorReplyText(data), CP_GBK);
    Fail(NETERR_SIGN_CENTER, text.c_str(), int(text.size()));
    return;
  }
  if (kind != sign::kResultSignature) {
    Fail(NETERR_SIGN_CENTER, nullptr, 0);
    return;
  }
  if (data.size() < kMinSignature || data.size() > kMaxSignature) {
    // With no data to pass, the length argument carries the size that was refused.
    Fail(NETERR_SIGN_LENGTH, nullptr, int(data.size()));
    return;
  }
  // The password service needs no data server. Its signature confirms the change and goes to the
  // receiver as a packet, and Fail with code 0 then ends the exchange as a normal finish.
  if (serviceId_ == SERVICEID_PASSWORD) {
    connection_->CommitPassword();
    notify_->OnReceive(serviceId_, cookie_, 0, data.data(), int(data.size()));
    Fail(0, nullptr, 0);
    return;
  }
  // Stored before the server is chosen, because ChooseServer and ConnectServer read the member and
  // not the argument.
  signature_ = data;
  sign::SignatureView v = sign::ReadSignatureBlock(data.data(), data.size());
  ILinkContext& context = connection_->context();
  // The person id is taken only from a consistent block, whereas the time offset is set either
  // way.
  if (v.consistent) context.SetPersonId(v.personId);
  context.SetServerTimeOffset(ServerTimeOffsetDays(v.yyyymmdd, v.hhmmss, context.Now()));
  int code = ChooseServer(true);
  if (code == 0) code = ConnectServer();
  if (code != 0) Fail(code, nullptr, 0);
}

int CServiceChannel::ChooseServer(bool allowPreference) {
  sign::SignatureView v = sign::ReadSignatureBlock(signature_.data(), signature_.size());
  ServerFilters filters = connection_->Login().filters;
  std::vector<size_t> candidates =
      ServerCandidates(v.servers, allowPreference ? preferredHost_ : std::string(),
                       allowPreference ? preferredPort_ : 0, filters);
  if (candidates.empty()) return NETERR_NO_SERVER;
  // A random value is drawn only when there is a real choice, so a single candidate does not
  // advance the shared generator.
  size_t pick = candidates.size() < 2 ? 0 : PickCandidate(candidates.size(), NextServerChoiceValue());
  const sign::ServerRecord& r = v.servers[candidates[pick]];
  serverHost_ = r.host;
  serverPort_ = int(r.port);
  serverName_ = r.name;
  return 0;
}

int CServiceChannel::ConnectServer() {
  if (serverHost_.empty() || serverPort_ <= 0 || serverPort_ >= 65000 || signature_.empty() ||
      signature_.size() <= 105 || signature_.size() >= kMaxSignature)
    return NETERR_SYSTEM;
  if (!socket_) return NETERR_SOCKET_CREATE;
  // The socket object is reused between attempts, so an old handle has to be closed before Create.
  if (socket_->HasHandle()) socket_->Close();
  if (!socket_->Create()) return NETERR_SOCKET_CREATE;
  if (IHostServices* host = connection_->context().Host()) {
    // A fresh copy for each connect picks up changed proxy settings. When the host gives no
    // record, the copy from the last connect stays in use.
    if (const ProxyInfo* p = host->GetProxyInfo()) std::memcpy(&proxy_, p, sizeof proxy_);
  }
  int port = serverPort_;
  // A server port in the proxy record replaces the one from the signature: 8001 with a record of
  // 443 connects to 443. It is cleared only in this copy, so the host's record keeps it.
  if (proxy_.serverPort != 0) {
    port = proxy_.serverPort;
    proxy_.serverPort = 0;
  }
  // The socket gets a pointer to the member, which is declared before socket_ and therefore
  // outlives it.
  socket_->SetProxy(&proxy_);
  // Would-block means the connect is under way; its outcome arrives in OnSocketConnect.
  if (!socket_->ConnectHost(serverHost_, port) && socket_->LastError() != kWouldBlock)
    return NETERR_SERVER_CONNECT;
  SetState(SERVICESTATE_CONNECTING);
  Report(SERVICESTATE_CONNECTING, 0, signature_.data(), int(signature_.size()));
  return 0;
}

void CServiceChannel::OnSocketConnect(int error) {
  if (state_ != SERVICESTATE_CONNECTING) return;
  if (error != 0) {
    Fail(NETERR_SERVER_ERROR, nullptr, error);
    return;
  }
  // Fail does not empty the buffers, so leftovers of an earlier connection are dropped here,
  // before the receiver hears of the new one and can send.
  send_.Release();
  receive_.Release();
  SetState(SERVICESTATE_CONNECTED);
  Report(SERVICESTATE_CONNECTED, 0, signature_.data(), int(signature_.size()));
}

int CServiceChannel::Send(const void* data, int length) {
  if (state_ != SERVICESTATE_CONNECTED) return NETERR_NOT_READY;
  if (!socket_ || !socket_->HasHandle()) return NETERR_SYSTEM;
  if (length <= 0 || !data) return 0;
  bool wasEmpty = send_.Empty();
  send_.Append(static_cast<const uint8_t*>(data), size_t(length));
  // If bytes were already waiting, an earlier write is held up, and the new ones go out behind
  // them at the next write event. The 0 returned means accepted, not sent; a write error reaches
  // the receiver through Fail.
  if (wasEmpty) OnSocketSend(0);
  return 0;
}

void CServiceChannel::OnSocketSend(int error) {
  if (state_ != SERVICESTATE_CONNECTED) return;
  if (error == kWouldBlock) return;
  if (error != 0) {
    Fail(NETERR_SEND, nullptr, error);
    return;
  }
  size_t sent = 0;
  // Writes until the socket takes less than offered. Of 20000 bytes, pieces of 8192, 8192 and 3616
  // are offered; if the second takes only 1000, sent is 9192 and 10808 bytes wait for the next
  // write event.
  while (sent < send_.Size()) {
    int piece = int(std::min<size_t>(kWriteChunk, send_.Size() - sent));
    int n = socket_->Send(send_.Data() + sent, piece);
    if (n < 0) {
      int e = socket_->LastError();
      if (e != 0 && e != kWouldBlock) {
        Fail(NETERR_SEND, nullptr, e);
        return;
      }
      break;
    }
    sent += size_t(n);
    if (n < piece) break;
  }
  if (sent >= send_.Size()) {
    // One very large send should not keep its memory for the rest of the connection.
    if (send_.Capacity() <= kKeptSendCapacity)
      send_.Clear();
    else
      send_.Release();
  } else if (sent > 0) {
    send_.EraseFront(0, sent);
  }
}

void CServiceChannel::OnSocketReceive(int error) {
  if (state_ != SERVICESTATE_CONNECTED) return;
  if (error == kWouldBlock) return;
  if (error != 0) {
    Fail(NETERR_RECEIVE, nullptr, error);
    return;
  }
  uint8_t* at = receive_.BeginRead();
  int n = socket_->Receive(at, int(CPacketCutter::kReadChunk));
  if (n <= 0) {
    // BeginRead is paired with EndRead on failure too, here with no bytes added.
    receive_.EndRead(0);
    int e = n < 0 ? socket_->LastError() : 0;
    // A read event with nothing to read is not the end of the stream.
    if (n < 0 && e == kWouldBlock) return;
    // Zero bytes mean that the peer ended the stream, which is reported with error 0.
    Fail(NETERR_RECEIVE, nullptr, e);
    return;
  }
  receive_.EndRead(size_t(n));
  CPacketCutter::CutResult r = receive_.Cut([this](const uint8_t* packet, size_t length) {
    int goOn = notify_->OnReceive(serviceId_, cookie_, 0, packet, int(length));
    // The receiver may have closed the service from inside the call.
    return goOn != 0 && state_ == SERVICESTATE_CONNECTED;
  });
  // The state is checked again because the receiver may have closed the service during Cut, and
  // that end has already been reported.
  if (!r.ok && state_ == SERVICESTATE_CONNECTED) {
    DiagLog("linklayer.channel", "packet length " + std::to_string(r.badLength) + " from service " +
                                     std::to_string(serviceId_) + " cannot be a packet; closing");
    Fail(NETERR_RECEIVE, nullptr, 0);
  }
}

void CServiceChannel::OnSocketClose(int error) {
  if (state_ == SERVICESTATE_CONNECTED || state_ == SERVICESTATE_CONNECTING)
    Fail(NETERR_SERVER_LOST, nullptr, error);
}

void CServiceChannel::OnProxyFailure(const char* text, int value) {
  if (state_ == SERVICESTATE_CONNECTING || state_ == SERVICESTATE_CONNECTED)
    Fail(NETERR_PROXY, text, value);
}

void CServiceChannel::Fail(int code, const void* data, int length) {
  if (state_ == SERVICESTATE_CREATED) return;
  // The state changes before the closes, so an event raised by them finds the service created and
  // is ignored. The report comes last, so the receiver may start the service again from inside it.
  // data is passed on uncopied and must stay valid until then.
  SetState(SERVICESTATE_CREATED);
  if (signClient_) signClient_->Close();
  if (socket_) socket_->Close();
  Report(SERVICESTATE_CREATED, code, data, length);
}

void CServiceChannel::GetInfo(int* state, int* cookie, char* name, char* host, int* port) const {
  if (state) *state = state_;
  if (cookie) *cookie = cookie_;
  // Unless connected, name, host and port are left untouched, so the caller has to initialise
  // them.
  if (state_ != SERVICESTATE_CONNECTED) return;
  CopyOut(name, serverName_);
  CopyOut(host, serverHost_);
  if (port) *port = serverPort_;
}

}  // namespace quill::link

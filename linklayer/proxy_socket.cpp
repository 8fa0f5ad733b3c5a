/*
 * Puts an optional proxy or gateway handshake between a raw socket and its owner. A connect call
 * picks the mode and the negotiator, then connects to the proxy, the gateway or the target itself.
 * While negotiator_ is set, raw read and write events without an error go to the handshake, and
 * Send and Receive refuse the owner; once it is gone they pass straight through. Negotiators that
 * are done wait in retired_ until the next raw event.
 */
#include "proxy_socket.h"

namespace quill::link {
namespace {

const ProxyInfo kDirect{};

}  // namespace

std::string DottedAddress(uint32_t a) {
  return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." + std::to_string((a >> 8) & 255) +
         "." + std::to_string(a & 255);
}

CProxySocket::CProxySocket(RawSocketFactory factory)
    : factory_(std::move(factory)), proxy_(const_cast<ProxyInfo*>(&kDirect)) {
  raw_ = factory_(*this);
}

CProxySocket::~CProxySocket() {
  queue_.clear();
  negotiator_.reset();
  if (raw_) raw_->Close();
}

bool CProxySocket::Create() { return raw_ && raw_->Create(); }

void CProxySocket::Close() {
  queue_.clear();
  Retire();
  if (raw_) raw_->Close();
}

// The negotiator may still be on the call stack, since its HandleReply can lead to
// FinishNegotiation or ReportProxyError. Destroying it at once would return into a dead object, so
// it is only moved aside here.
void CProxySocket::Retire() {
  if (negotiator_) retired_.push_back(std::move(negotiator_));
}

int CProxySocket::LastError() const { return raw_ ? raw_->LastError() : kSocketInvalidArgument; }
void CProxySocket::SetLastError(int error) {
  if (raw_) raw_->SetLastError(error);
}

void CProxySocket::SetProxyInfo(ProxyInfo* record) { proxy_ = record ? record : const_cast<ProxyInfo*>(&kDirect); }

int CProxySocket::ServerPort() const { return proxy_->type == PROXYTYPE_HTTP443 ? 443 : proxy_->serverPort; }

void CProxySocket::ChooseMode() {
  proxyError_ = 0;
  // The proxy type wins over the server port: with both set, the proxy's handshake runs first and
  // FinishNegotiation moves on to the gateway. With no type, a server port of 22223 gives gateway
  // mode and 0 gives a direct connection.
  mode_ = proxy_->type != PROXYTYPE_NONE ? kModeProxy : ServerPort() != 0 ? kModeGateway : kModeDirect;
  Retire();
  queue_.clear();
  negotiator_ = MakeNegotiator(mode_, proxy_->type, *this);
}

bool CProxySocket::Started(bool ok) const { return ok || LastError() == kSocketWouldBlock; }

bool CProxySocket::ConnectHost(const std::string& host, int port) {
  ChooseMode();
  if (mode_ == kModeDirect) return Started(raw_->ConnectName(host, uint16_t(port)));
  if (!ConnectProxyHost(host, port)) return false;
  // ConnectProxyHost stores the host only when the name stayed unresolved, so it is set here for
  // both ways; Reconnect starts from it.
  targetHost_ = host;
  targetPort_ = uint16_t(port);
  return true;
}

bool CProxySocket::ConnectAddr(uint32_t ipv4, int port) {
  ChooseMode();
  if (mode_ == kModeDirect) return Started(raw_->ConnectAddress(ipv4, uint16_t(port)));
  if (!ConnectProxyAddr(ipv4, port)) return false;
  targetHost_ = DottedAddress(ipv4);
  return true;
}

bool CProxySocket::ConnectProxyHost(const std::string& host, int port) {
  uint32_t address = 0;
  if (raw_->Resolve(host, address)) return ConnectProxyAddr(address, port);
  int type = proxy_->type;
  if (mode_ == kModeProxy && type != PROXYTYPE_SOCKS4A && type != PROXYTYPE_SOCKS5 && type != PROXYTYPE_HTTP) {
    // SOCKS4 and the port-443 HTTP type need an address resolved here.
    proxyError_ = kProxyErrorResolve;
    raw_->SetLastError(kSocketInvalidArgument);
    return false;
  }
  // The name goes on unresolved, and the address 0 stored below tells the negotiator so through
  // GetTarget. In gateway mode the raw socket connects to the host by name at the server port.
  bool ok = mode_ == kModeProxy ? raw_->ConnectName(ProxyText(proxy_->host), uint16_t(proxy_->port))
                                : raw_->ConnectName(host, uint16_t(ServerPort()));
  if (!Started(ok)) {
    proxyError_ = kProxyErrorSocket;
    return false;
  }
  targetPort_ = uint16_t(port);
  targetAddress_ = 0;
  targetHost_ = host;
  return true;
}

bool CProxySocket::ConnectProxyAddr(uint32_t ipv4, int port) {
  bool ok = mode_ == kModeGateway ? raw_->ConnectAddress(ipv4, uint16_t(ServerPort()))
                                  : raw_->ConnectName(ProxyText(proxy_->host), uint16_t(proxy_->port));
  if (!Started(ok)) {
    proxyError_ = kProxyErrorSocket;
    return false;
  }
  targetAddress_ = ipv4;
  targetPort_ = uint16_t(port);
  return true;
}

ProxyTarget CProxySocket::GetTarget() const {
  ProxyTarget t;
  t.host = targetHost_;
  t.port = targetPort_;
  t.address = targetAddress_;
  // A proxy in front of the servers' gateway is asked for the gateway.
  if (mode_ == kModeProxy && ServerPort() != 0) t.port = uint16_t(ServerPort());
  return t;
}

int CProxySocket::Send(const uint8_t* data, int length) {
  if (negotiator_) {
    // Holds the owner's data back so that it cannot mix with handshake bytes; the owner sees an
    // ordinary would-block.
    raw_->SetLastError(kSocketWouldBlock);
    return -1;
  }
  return raw_->Send(data, length);
}

int CProxySocket::Receive(uint8_t* data, int length) {
  if (negotiator_) {
    raw_->SetLastError(kSocketWouldBlock);
    return -1;
  }
  return raw_->Receive(data, length);
}

int CProxySocket::SendRaw(const uint8_t* data, int length) {
  if (!negotiator_) {
    raw_->SetLastError(kSocketInvalidArgument);
    return -1;
  }
  if (!queue_.empty()) {
    queue_.emplace_back(data, data + length);
    raw_->SetLastError(kSocketWouldBlock);
    return -1;
  }
  int n = raw_->Send(data, length);
  if (n == length) return n;
  if (n >= 0) {
    // With 4 of 10 bytes taken, 6 are queued and 4 is returned; would-block is what lets SendAll
    // count that as sent.
    queue_.emplace_back(data + n, data + length);
    raw_->SetLastError(kSocketWouldBlock);
    return n;
  }
  int error = raw_->LastError();
  queue_.emplace_back(data, data + length);
  raw_->SetLastError(error);
  return -1;
}

int CProxySocket::ReceiveRaw(uint8_t* data, int length) { return raw_->Receive(data, length); }

std::string CProxySocket::SocketErrorText(int error) const {
  return raw_->ErrorText(error) + "(" + std::to_string(error) + ")";
}

std::u16string CProxySocket::Utf16FromCodePage(const std::string& text) const {
  return raw_->Utf16FromCodePage(text);
}

void CProxySocket::FlushQueue() {
  while (!queue_.empty()) {
    std::vector<uint8_t>& head = queue_.front();
    int n = raw_->Send(head.data(), int(head.size()));
    if (n < 0) return;  // stays at the head for the next write event
    if (size_t(n) < head.size()) {
      head.erase(head.begin(), head.begin() + n);
      return;
    }
    queue_.pop_front();
  }
}

void CProxySocket::FinishNegotiation() {
  Retire();
  if (mode_ == kModeProxy && ServerPort() != 0) {
    // The tunnel leads to the servers' gateway: its handshake follows.
    mode_ = kModeGateway;
    // The connection is already up, so no connect event will start the second handshake and its
    // request is sent at once. With mode_ now gateway, the next FinishNegotiation ends at
    // OnProxyConnected.
    negotiator_ = MakeNegotiator(kModeGateway, proxy_->type, *this);
    negotiator_->SendRequest();
    return;
  }
  OnProxyConnected();
}

void CProxySocket::ReportProxyError(int code, const std::string& detail) {
  proxyError_ = code;
  std::string d = detail;
  if (code == kProxyErrorSocket && d.empty()) d = SocketErrorText(LastError());
  // The socket's own close: the owner decides what the failure means.
  CProxySocket::Close();
  OnProxyError(1, ProxyErrorText(code, d));
}

bool CProxySocket::Reconnect() {
  // Held apart so that the same negotiator serves the new connection; ChooseMode is not run again,
  // and OnRawConnect has it send its request anew.
  std::unique_ptr<CProxyNegotiator> kept = std::move(negotiator_);
  queue_.clear();
  raw_->Close();
  if (!raw_->Create()) {
    if (kept) retired_.push_back(std::move(kept));
    return false;
  }
  negotiator_ = std::move(kept);
  if (!targetHost_.empty()) return ConnectProxyHost(targetHost_, targetPort_);
  return ConnectProxyAddr(targetAddress_, targetPort_);
}

void CProxySocket::OnRawConnect(int error) {
  retired_.clear();
  proxyError_ = 0;
  // Remembered before Retire, so the owner learns whether a handshake was pending even when the
  // connect failed.
  bool had = negotiator_ != nullptr;
  if (error != 0) {
    queue_.clear();
    Retire();
  }
  OnConnected(error, had);
  // Tested again because the owner may have called Close in OnConnected, which retires the
  // negotiator.
  if (error == 0 && negotiator_) negotiator_->SendRequest();
}

void CProxySocket::OnRawReceive(int error) {
  retired_.clear();
  if (negotiator_ && error == 0) {
    negotiator_->HandleReply();
    return;
  }
  OnReadable(error);
}

void CProxySocket::OnRawSend(int error) {
  retired_.clear();
  if (negotiator_ && error == 0) {
    FlushQueue();
    return;
  }
  OnWritable(error);
}

void CProxySocket::OnRawClose(int error) {
  retired_.clear();
  OnClosed(error);
}

}  // namespace quill::link

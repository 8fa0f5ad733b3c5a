/*
 * Runs one server link from the first connect to its end. Connect derives the session key from the
 * sign data and opens the socket; once the line is up, OnProxyConnected queues the log-in request.
 * Until the server accepts, OnFragment hands answers to OnLoginFragment; afterwards the packet
 * layer reassembles fragments and calls OnDeliver, which passes bodies to the session manager. A
 * server list makes Redirect build a successor that takes over the link id. The end of a link
 * reaches the manager once, through OnLinkClosed.
 */
#include "vantor_connection.h"

#include <algorithm>
#include <cstring>

#include "byte_io.h"

#include "md5.h"
#include "session_texts.h"
#include "text_codec.h"
#include "vantor_session_manager.h"

namespace quill::vantor {
namespace {

// Each thread counts for itself, so SocketDepth called on another thread does not show the
// worker's depth. Events nest (OnConnected can call OnProxyConnected), hence a count and not a
// flag.
thread_local int g_depth = 0;

}  // namespace

int SocketDepth() { return g_depth; }
SocketDepthGuard::SocketDepthGuard() { ++g_depth; }
SocketDepthGuard::~SocketDepthGuard() { --g_depth; }

std::string LinkErrorText(int error) {
  switch (error) {
    case 0: return {};
    case 10022: return "域名解析失败，检查您的DNS设置是否正常。";
    case 10024: return "打开的连接太多，请退出部分程序或者重启电脑以释放资源。";
    case 10054: return "服务器主动断开连接，请稍后重试。";
    case 10055: return "系统资源不足，请尝试退出部分程序或者重启电脑以释放资源。";
    case 10060: return "服务器没有响应，请稍后重试。";
    case 10061: return "服务器主动拒绝连接，请稍后重试。";
    default: return FormatSystemError(error);
  }
}

CVantorConnection::CVantorConnection(CVantorSessionManager& manager, link::RawSocketFactory factory)
    : CVantorPacketSocket(factory), manager_(manager), factory_(factory) {}

CVantorConnection::~CVantorConnection() = default;

bool CVantorConnection::Serves(uint32_t s) const {
  return std::find(serviceSet.begin(), serviceSet.end(), s) != serviceSet.end();
}

int CVantorConnection::Connect(bool* socketFailed) {
  // The key depends on the sign data alone, so a redirected link, which is handed the same bytes,
  // gets the same key.
  uint8_t key[16];
  Md5Digest(signData.data(), int(signData.size()), key);
  SetSessionKey(key);
  // The update and sign services take the restricted server port; it names
  // no gateway here, so the socket never sees it.
  if (proxy.serverPort != 0 && service >= 50000) port = proxy.serverPort;
  proxy.serverPort = 0;
  SetProxyInfo(&proxy);
  if (!Create()) {
    if (socketFailed) *socketFailed = true;
    int error = LastError();
    return error ? error : 10055;
  }
  if (ConnectHost(wp::ToCodePage(host, CP_GBK), port)) return 0;
  int error = LastError();
  return error ? error : 10022;
}

void CVantorConnection::OnConnected(int error, bool hadNegotiator) {
  SocketDepthGuard depth;
  if (error == 0) {
    // With a negotiator the proxy dialogue is still to come, and the log-in waits for
    // OnProxyConnected at its end; a direct link starts it here.
    if (!hadNegotiator) OnProxyConnected();
    return;
  }
  if (error == link::kSocketWouldBlock) return;
  Fail(error);
}

void CVantorConnection::OnReadable(int error) {
  SocketDepthGuard depth;
  CVantorPacketSocket::OnReadable(error);
}

void CVantorConnection::OnWritable(int error) {
  SocketDepthGuard depth;
  CVantorPacketSocket::OnWritable(error);
}

void CVantorConnection::OnClosed(int error) {
  SocketDepthGuard depth;
  Fail(error);
}

void CVantorConnection::OnProxyError(int, const std::string& text) {
  SocketDepthGuard depth;
  // Set before Fail, because OnLinkClosed keeps a text that is already there and adds none for
  // code 0.
  errorText = GetCommErrorText(kCommProxyFailed) + " " + text;
  Fail(0);
}

void CVantorConnection::OnProxyConnected() {
  SocketDepthGuard depth;
  SetMaxFragment(2, 4096);
  LoginRequest r;
  {
    std::lock_guard lock(manager_.Lock());
    manager_.ClientParams(r.firstParam, r.secondParam);
  }
  r.service = service;
  r.param = param;
  r.signData = signData;
  Bytes login = BuildLoginRequest(r);
  // Empty when the sign data exceeds 65451 bytes: 84 + 65451 = 65535 is the largest length a
  // fragment head can hold.
  if (login.empty()) {
    errorText = GetCommErrorText(kCommBadSignData);
    Fail(0);
    return;
  }
  QueueEcho(std::move(login));
}

bool CVantorConnection::OnFragment(Bytes& fragment) {
  // Checked ahead of the log-in state, since a put-out may come in either phase and the packet
  // layer refuses ids this low. Returning true keeps FeedBytes from failing the link here.
  if (fragment.size() >= kFragmentHeadSize && LowBits(ReadFragmentHead(fragment.data()).id) == kPutOutId) {
    manager_.LinkPutOut(*this);
    return true;
  }
  if (loggedIn()) return CVantorPacketSocket::OnFragment(fragment);
  return OnLoginFragment(fragment);
}

// A false result makes FeedBytes call Fail(0), which brings no text, so the refusals below store
// errorText first.
bool CVantorConnection::OnLoginFragment(Bytes& fragment) {
  LoginAnswer a = ReadLoginAnswer(fragment);
  switch (a.kind) {
    case LoginAnswer::kAccepted:
      SetMaxInboundFragment(a.maxInbound);
      // Set before the manager is told: from here on fragments go to the packet layer and
      // heartbeats are allowed.
      SetLoggedIn(true);
      fromCache = false;
      manager_.LinkLoggedIn(*this);
      return true;
    case LoginAnswer::kDetails: {
      int region = 0, tests = 0;
      manager_.CallClient([&](IVantorClient& client) {
        region = client.GetRegionId();
        tests = client.IncludeTestServers();
      });
      QueueEcho(BuildDetailsAnswer(region, service, tests, extraLink));
      return true;
    }
    case LoginAnswer::kServers:
      return Redirect(a);
    case LoginAnswer::kError: errorText = wp::FromCodePage(a.text, CP_GBK); return false;
    case LoginAnswer::kBadProtocol: errorText = GetCommErrorText(kCommBadProtocol); return false;
    case LoginAnswer::kBadVersion: errorText = GetCommErrorText(kCommVersion); return false;
    case LoginAnswer::kBadScheme: errorText = GetCommErrorText(kCommBadScheme); return false;
    case LoginAnswer::kNoServers: errorText = GetCommErrorText(kCommNoServers); return false;
    case LoginAnswer::kUnknown: errorText = GetCommErrorText(kCommUnknownHandshake); return false;
    case LoginAnswer::kBadData:
    default: errorText = GetCommErrorText(kCommBadData); return false;
  }
}

// The server names the servers of the service: the link moves to one of
// them, its sessions keep their link id, and this connection ends.
bool CVantorConnection::Redirect(const LoginAnswer& a) {
  // Closed without the close notice: the link ends when this returns.
  link::CProxySocket::Close();
  // Closing through CProxySocket leaves closed_ false, so the Fail(0) that follows the false
  // returned here still runs OnLinkClosed. CVantorPacketSocket::Close would set the flag, and the
  // manager would not hear of this link's end.
  const int n = int(a.servers.size());
  // The client and the sign cache see them as 80-byte records.
  std::vector<ServerListRecord> records(a.servers.size());
  for (size_t i = 0; i < records.size(); ++i) {
    const ServerEntry& e = a.servers[i];
    uint8_t* r = records[i].bytes;
    // The zero fill ends both texts, of which at most 49 and 15 bytes are copied. A wire entry has
    // 78 bytes; here two spare bytes after the address move port from 70 to 72 and last from 74 to
    // 76.
    std::memset(r, 0, sizeof records[i].bytes);
    StoreU32LE(r, e.first);
    std::memcpy(r + 4, e.name.data(), std::min<size_t>(e.name.size(), 49));
    std::memcpy(r + 54, e.address.data(), std::min<size_t>(e.address.size(), 15));
    StoreU32LE(r + 72, e.port);
    StoreU32LE(r + 76, e.last);
  }
  {
    std::lock_guard lock(manager_.Lock());
    manager_.WriteCachedServers(service, records, a.serviceName);
  }
  // A link no session uses (an extra link) only refreshes the cache.
  if (!manager_.LinkInUse(linkId)) return false;
  // A server that redirects to itself (or a ring of them) is left.
  if (redirects >= kMaxRedirects) {
    // The first link carries 0 and a successor one more than its predecessor, so links with 0 to 7
    // may move on and one with 8 stops here.
    errorText = GetCommErrorText(kCommBadScheme);
    return false;
  }
  auto address = [&](int i) { return a.servers[size_t(i)].address; };
  std::vector<std::string> addresses;
  for (const ServerEntry& e : a.servers) addresses.push_back(e.address);
  // One entry, or a server that another logged-in link of a wanted service
  // already uses.
  int index = n == 1 ? 0 : manager_.EntryInUse(addresses, services, this);
  if (index < 0) {
    int chosen = -1;
    bool picked = false;
    std::string name = a.serviceName;
    manager_.CallClient(
        [&](IVantorClient& client) { picked = client.SelectServer(service, name.c_str(), n, records.data(), &chosen); });
    // An answer outside 0 to n - 1 counts as no choice. The records and the name are locals, so
    // their pointers are good for this call and not beyond Redirect.
    if (picked && chosen >= 0 && chosen < n) index = chosen;
  }
  if (index < 0) {
    serverChoiceFailed = true;
    errorText = GetCommErrorText(kCommNoServerChosen);
    fromCache = false;
    return false;
  }
  const ServerEntry& r = a.servers[size_t(index)];
  auto next = std::make_unique<CVantorConnection>(manager_, factory_);
  next->fromCache = fromCache;
  next->redirects = redirects + 1;
  next->service = service;
  next->serviceSet = serviceSet;
  next->param = param;
  next->services = services;
  next->linkId = linkId;
  next->serverKey = serverKey;
  next->host = wp::FromCodePage(address(index), CP_GBK);
  next->port = int(r.port);
  next->serverName = wp::FromCodePage(r.name, CP_GBK);
  next->signData = std::move(signData);
  {
    std::lock_guard lock(manager_.Lock());
    next->proxy = manager_.ChooseProxy(next->host);
  }
  // The identity is given up before the successor is added; otherwise two links would carry one
  // linkId, and the coming LinkClosed for this one would name the link the sessions have moved to.
  service = 0;
  linkId = 0;
  param = 0;
  CVantorConnection* successor = next.get();
  manager_.AddLink(std::move(next));
  if (int error = successor->Connect()) successor->Fail(error);
  return false;
}

bool CVantorConnection::OnDeliver(Bytes& body, uint32_t packetService, uint32_t id) {
  // An empty body makes Deliver answer with kCodeRefused; the link stays up.
  if (body.empty()) return false;
  switch (KindOf(id)) {
    case kOwnRequest: manager_.OnReply(*this, id, packetService, std::move(body)); return true;
    case kServerRequest:
    case kServerNotice: manager_.OnServerPacket(*this, id, packetService, std::move(body)); return true;
    default: return true;
  }
}

void CVantorConnection::OnLinkClosed(int code) {
  if (reported_) return;
  reported_ = true;
  if (errorText.empty() && code != 0) errorText = LinkErrorText(code);
  manager_.LinkClosed(*this, code);
}

void CVantorConnection::OnRequestFailed(uint32_t id, uint32_t packetService, uint16_t code) {
  manager_.OnRequestFailed(*this, id, packetService, code);
}

// Comes for a request that had arrived whole; HandleControl drops a half-received one without this
// call.
void CVantorConnection::OnPeerCancelled(uint32_t id, uint32_t, uint16_t) { inboundRequests.erase(id); }

void CVantorConnection::OnFragmentSent(uint32_t id, uint16_t count, uint16_t index, uint16_t length) {
  manager_.OnProgress(*this, true, id, count, index, length);
}

void CVantorConnection::OnFragmentReceived(uint32_t id, uint16_t count, uint16_t index, uint16_t length) {
  manager_.OnProgress(*this, false, id, count, index, length);
}

}  // namespace quill::vantor

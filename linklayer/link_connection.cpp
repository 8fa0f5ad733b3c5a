/*
 * Holds the login data of one account and the channels of its services, found by service id.
 * Configure fills the login data, and OpenService and ChangePassword create channels on demand and
 * start them. serviceLock_ guards the channel map and stays held during calls into a channel;
 * lock_ guards the login data. Where both are needed, serviceLock_ is taken first, and new code
 * must keep that order to avoid a deadlock.
 */
#include "link_connection.h"

#include <cstring>

#include "net_errors.h"
#include "service_channel.h"
#include "text_codec.h"

namespace quill::link {
namespace {

constexpr size_t kMaxHostName = 40;

// Null gives an empty string, so the filters and the preferred host may be left out.
std::string CodePage(const char* utf8) { return utf8 ? wp::ToCodePage(utf8, CP_GBK) : std::string(); }

}  // namespace

CLinkConnection::CLinkConnection(int loginType, const std::string& account, ILinkContext& context)
    : loginType_(loginType), account_(wp::ToCodePage(account, CP_GBK)), context_(context) {}

// The channels were given a pointer to this connection, so they are destroyed here, while its
// members still exist.
CLinkConnection::~CLinkConnection() {
  std::lock_guard<std::recursive_mutex> lock(serviceLock_);
  services_.clear();
}

void* CLinkConnection::QueryObject(int objectId) {
  return objectId == 0 || objectId == OBJID_LINKCONNECTION ? static_cast<ILinkConnection*>(this) : nullptr;
}

// Replaces the whole configuration. Everything is checked before the first change, so a refused
// call leaves the earlier settings in place.
int CLinkConnection::Configure(const void* password, int passwordLength, int hostCount, const char** hostNames,
                               const int* ports, HWND notifyWindow, const char* ispWord, const char* filter2,
                               const char* filter3) {
  // Only the first entry's port is checked, as the callers expect.
  if (hostCount <= 0 || !hostNames || !ports || !hostNames[0] || !hostNames[0][0] || ports[0] == 0 ||
      ports[0] >= 65000 || notifyWindow == 0 || passwordLength < 0 || (passwordLength && !password))
    return NETERR_BAD_PARAMETER;
  std::lock_guard<std::recursive_mutex> lock(lock_);
  notifyWindow_ = notifyWindow;
  filters_.ispWord = CodePage(ispWord);
  filters_.filter2 = CodePage(filter2);
  filters_.filter3 = CodePage(filter3);
  signCentres_.clear();
  for (int i = 0; i < hostCount; ++i) {
    SignCenterAddress a;
    // Only the first name has been checked; a null name further on is stored as an empty host. The
    // cut counts bytes of UTF-8, not characters.
    a.host = wp::TruncateBytes(hostNames[i] ? hostNames[i] : "", kMaxHostName, CP_UTF8);
    a.port = ports[i];
    signCentres_.push_back(a);
  }
  const auto* p = static_cast<const uint8_t*>(password);
  password_.assign(p, p + passwordLength);
  SeedServerChoice(context_.TickCount());
  return 0;
}

// True once Configure has supplied a sign centre and the account is not empty; an empty password
// does not matter here.
bool CLinkConnection::Complete() const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return !signCentres_.empty() && !account_.empty();
}

// Returns a copy taken under the lock, so the caller can use it unlocked and a later Configure or
// CommitPassword does not alter it.
CLinkConnection::LoginData CLinkConnection::Login() const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  LoginData d;
  d.loginType = loginType_;
  d.account = account_;
  d.password = password_;
  d.signCentres = signCentres_;
  d.notifyWindow = notifyWindow_;
  d.filters = filters_;
  return d;
}

// Takes no lock itself: the caller must hold serviceLock_ for as long as it uses the pointer,
// which the map owns.
CServiceChannel* CLinkConnection::Find(int serviceId) {
  auto it = services_.find(serviceId);
  return it == services_.end() ? nullptr : it->second.get();
}

// An existing channel is reused, but only for the same notify object. If it is idle it starts
// again; if it is already signing, connecting or connected, the call succeeds without doing
// anything.
int CLinkConnection::OpenService(int serviceId, ILinkNotify* notify, const char* preferredHost,
                                 int preferredPort) {
  if (serviceId == 0 || !notify) return NETERR_BAD_PARAMETER;
  std::lock_guard<std::recursive_mutex> lock(serviceLock_);
  if (CServiceChannel* c = Find(serviceId)) {
    if (c->notify() != notify) return NETERR_BAD_SINK;
    // A later call's preferred server is ignored.
    return c->state() == SERVICESTATE_CREATED ? c->Start() : 0;
  }
  auto channel = std::make_unique<CServiceChannel>(serviceId, CodePage(preferredHost), preferredPort, this, notify);
  CServiceChannel* c = channel.get();
  // Entered in the map before Start, so a lookup of this id during Start finds the channel. It
  // stays there whatever Start returns, and a later call takes the branch above.
  services_[serviceId] = std::move(channel);
  return c->Start();
}

int CLinkConnection::ChangePassword(const void* oldPassword, int oldLength, const void* newPassword,
                                    int newLength, ILinkNotify* notify) {
  if (!notify || oldLength < 0 || newLength < 0 || (oldLength && !oldPassword) || (newLength && !newPassword))
    return NETERR_BAD_PARAMETER;
  std::lock_guard<std::recursive_mutex> lock(serviceLock_);
  {
    std::lock_guard<std::recursive_mutex> login(lock_);
    if (!password_.empty() &&
        (size_t(oldLength) != password_.size() || std::memcmp(oldPassword, password_.data(), password_.size()) != 0))
      return NETERR_OLD_PASSWORD;
  }
  CServiceChannel* c = Find(SERVICEID_PASSWORD);
  if (c) {
    // One password change runs at a time; the channel must be back in its created state before the
    // next.
    if (c->state() != SERVICESTATE_CREATED) return NETERR_PASSWORD_BUSY;
    if (c->notify() != notify) return NETERR_BAD_SINK;
  } else {
    auto channel = std::make_unique<CServiceChannel>(SERVICEID_PASSWORD, "", 0, this, notify);
    c = channel.get();
    services_[SERVICEID_PASSWORD] = std::move(channel);
  }
  {
    std::lock_guard<std::recursive_mutex> login(lock_);
    const auto* p = static_cast<const uint8_t*>(newPassword);
    // Kept apart from password_, which stays in force until CommitPassword. It is stored before
    // the exchange starts, so that a commit made during the exchange already finds it.
    pendingPassword_.assign(p, p + newLength);
    hasPendingPassword_ = true;
  }
  return c->StartPasswordChange(oldPassword, oldLength, newPassword, newLength);
}

int CLinkConnection::CommitPassword() {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  // A flag and not a test for emptiness, because an empty new password is also stored as pending.
  if (!hasPendingPassword_) return NETERR_EMPTY_NEW_PASSWORD;
  password_ = pendingPassword_;
  return 0;
}

int CLinkConnection::SetServiceCookie(int serviceId, int cookie) {
  std::lock_guard<std::recursive_mutex> lock(serviceLock_);
  CServiceChannel* c = Find(serviceId);
  if (!c) return NETERR_NO_CONNECTION;
  c->SetCookie(cookie);
  return 0;
}

int CLinkConnection::GetServiceState(int serviceId) {
  std::lock_guard<std::recursive_mutex> lock(serviceLock_);
  CServiceChannel* c = Find(serviceId);
  // The result is a state and not an error code, so an unknown id has a state of its own.
  return c ? c->state() : SERVICESTATE_NONE;
}

int CLinkConnection::GetServiceInfo(int serviceId, int* state, int* cookie, char* serverName, char* serverHost,
                                    int* serverPort) {
  std::lock_guard<std::recursive_mutex> lock(serviceLock_);
  CServiceChannel* c = Find(serviceId);
  if (!c) return NETERR_NO_CONNECTION;
  c->GetInfo(state, cookie, serverName, serverHost, serverPort);
  return 0;
}

int CLinkConnection::CloseService(int serviceId) {
  std::lock_guard<std::recursive_mutex> lock(serviceLock_);
  CServiceChannel* c = Find(serviceId);
  if (!c) return NETERR_NO_CONNECTION;
  // Ends the service through the channel's failure path with code 0 and no text. The channel stays
  // in the map, so the id can still be queried and opened again.
  c->Fail(0, nullptr, 0);
  return 0;
}

int CLinkConnection::Send(int serviceId, const void* data, int length) {
  std::lock_guard<std::recursive_mutex> lock(serviceLock_);
  CServiceChannel* c = Find(serviceId);
  if (!c) return NETERR_NO_CONNECTION;
  // An id that was never opened and a service that is not connected yet give different codes. The
  // lock is held through the send, so the channel cannot be removed from the map meanwhile.
  if (c->state() != SERVICESTATE_CONNECTED) return NETERR_NOT_READY;
  return c->Send(data, length);
}

}  // namespace quill::link

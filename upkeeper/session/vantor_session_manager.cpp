/*
 * Keeps the sessions, requests, outgoing packets and events of the service links, and stands
 * between the callers' threads and one worker thread. A call checks its arguments, changes the
 * records under mu_ and posts the worker a message; results come back as queued events, which the
 * notification window delivers on its own thread with mu_ released. The waiting forms make the
 * manager itself the event sink and run a modal loop until their waiter record is settled.
 * Initialize has to come before work can progress, and Shutdown stops delivery first, then the
 * worker, then frees the records.
 */
#include "vantor_session_manager.h"

#include <QLoggingCategory>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "clock.h"
#include "info_popup.h"
#include "name_lookup.h"
#include "object.h"
#include "session_texts.h"
#include "text_codec.h"
#include "vantor_connection.h"
#include "vantor_login.h"
#include "vantor_packet_socket.h"
#include "vantor_packing.h"
#include "vantor_sign_client.h"
#include "vantor_signer.h"
#include "vantor_thread.h"
#include "win_thread.h"
#include "winport_raw_socket.h"

Q_LOGGING_CATEGORY(lcVantor, "upkeeper.session")

namespace quill::vantor {
namespace {

// The largest fragment of the priority requests go at.
constexpr uint16_t kRequestFragment = 4096;

// One receiver is enough. A cookie alone does not count, since an event would have nowhere to go.
bool HasOwner(const Owner& o) { return o.window || o.sink || o.callback; }

// The registered ids are looked up once and kept. A type outside the first two ranges gets the
// request message, so a caller that may hold an unknown type has to ask Family first, as Deliver
// does.
UINT FamilyMessage(int type) {
  static const UINT session = RegisterWindowMessage(kVantorSessionEventMessage);
  static const UINT sign = RegisterWindowMessage(kVantorSignEventMessage);
  static const UINT request = RegisterWindowMessage(kVantorRequestEventMessage);
  if (type >= 100 && type <= 106) return session;
  if (type == 200 || type == 201 || type == 203) return sign;
  return request;
}

// Sorts an event type into session (1), sign (2) or request (3). Zero means no family, and Deliver
// drops such an event: 203 gives 2, while 202 gives 0.
int Family(int type) {
  if (type >= 100 && type <= 106) return 1;
  if (type == 200 || type == 201 || type == 203) return 2;
  if (type >= 300 && type <= 307) return 3;
  return 0;
}

}  // namespace

// The registered messages exist from the start, in every module alike.
static const bool g_messagesRegistered = [] {
  RegisterWindowMessage(kSignServerNotifyMessage);
  RegisterWindowMessage(kSignServerTextMessage);
  RegisterWindowMessage(kVantorSessionEventMessage);
  RegisterWindowMessage(kVantorSignEventMessage);
  RegisterWindowMessage(kVantorRequestEventMessage);
  RegisterWindowMessage(kVantorChangePasswordMessage);
  return true;
}();

// Moves event delivery onto the thread that created the window. The posted message carries no
// data; the events wait in the manager's queue, so one message too many finds an empty queue and
// does no harm.
class CVantorSessionManager::NotifyWindow : public CMessageWindow {
 public:
  explicit NotifyWindow(CVantorSessionManager& m) : manager_(m) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kDeliverEvents) {
      manager_.DeliverEvents();
      return 0;
    }
    return CMessageWindow::WindowProc(message, wParam, lParam);
  }

 private:
  CVantorSessionManager& manager_;
};

// Never destroyed: a worker that a shutdown left behind may still run
// when the program ends.
CVantorSessionManager& CVantorSessionManager::Instance() {
  static CVantorSessionManager* manager = new CVantorSessionManager;
  return *manager;
}

CVantorSessionManager::CVantorSessionManager() = default;

// The waiting forms call the hook with mu_ held, after the waiter is recorded and before the modal
// loop starts. A hook that waits for another thread to enter the manager would therefore block
// both.
void CVantorSessionManager::SetWaitStartHook(std::function<void()> hook) {
  std::lock_guard lock(mu_);
  waitStartHook_ = std::move(hook);
}

// Zero or a negative number brings back the 60 seconds.
void CVantorSessionManager::SetRequestStallSeconds(int seconds) {
  std::lock_guard lock(mu_);
  stallSeconds_ = seconds > 0 ? seconds : 60;
}

int CVantorSessionManager::RequestStallSeconds() {
  std::lock_guard lock(mu_);
  return stallSeconds_;
}

void CVantorSessionManager::SetSocketFactory(link::RawSocketFactory factory) {
  std::lock_guard lock(mu_);
  factory_ = std::move(factory);
}

link::RawSocketFactory CVantorSessionManager::SocketFactory() {
  std::lock_guard lock(mu_);
  return factory_ ? factory_ : LookUpSocketFactory();
}

// Takes no lock, because Shutdown reads the bound without mu_ as well. Zero or less gives 10,000
// ms.
void CVantorSessionManager::SetShutdownBound(int milliseconds) { shutdownBoundMs_ = milliseconds > 0 ? milliseconds : 10000; }

// clientMu_ stays held for the whole call into the client. LeaveWorkerBehind relies on this: once
// it gets that mutex, no call is running, and after it sets clientGone_ no later one starts. False
// means the client was not called, so whatever the callback would have filled in keeps its old
// value.
bool CVantorSessionManager::CallClient(const std::function<void(IVantorClient&)>& call) {
  std::lock_guard lock(clientMu_);
  if (clientGone_ || !client_) return false;
  call(*client_);
  return true;
}

IVantorSignObserver* CVantorSessionManager::Observer(IVantorClient& client) {
  return static_cast<IVantorSignObserver*>(client.QueryInterface(VANTOR_IID_SIGN_OBSERVER));
}

IVantorServerChooser* CVantorSessionManager::Chooser(IVantorClient& client) {
  return static_cast<IVantorServerChooser*>(client.QueryInterface(VANTOR_IID_SERVER_CHOOSER));
}

// The casts matter: the manager has several base classes, and a void pointer carries no type, so
// the caller must receive the address of the very base it will use. Ids 0x4001 to 0x4005 and 0 all
// lead to the same session interface.
void* CVantorSessionManager::QueryInterface(int id) {
  if (id == 0 || (id >= 0x4001 && id <= 0x4005)) return static_cast<IVantorSession*>(this);
  if (id == VANTOR_IID_EVENT_SINK) return static_cast<IVantorEventSink*>(this);
  return nullptr;
}

// --- the library root ---

IVantorSession* CVantorSessionManager::Initialize(void* clientObject, const ProxyInfo* proxy,
                                                  const char* cacheFolder, int serviceCount,
                                                  const uint32_t* services, HWND ownerWindow) {
  if (!clientObject) return nullptr;
  auto* asked = static_cast<IVantorClient*>(clientObject);
  // The object is asked for the client interface itself, and that answer is what gets stored. An
  // object that does not offer it ends the start before any state has changed.
  auto* client = static_cast<IVantorClient*>(asked->QueryInterface(VANTOR_IID_CLIENT));
  if (!client) return nullptr;
  // A worker left behind by the last shutdown still owns the records.
  if (workerLeft_) {
    qCWarning(lcVantor) << "the session worker of the last shutdown has not ended yet";
    return nullptr;
  }
  // Workers left behind earlier have ended: their threads are joined.
  for (CWinThread* left : leftBehind_) {
    left->StopAndJoin();
    delete left;
  }
  leftBehind_.clear();
  // Counterpart of the CancelLookUps call in Shutdown, made before a new worker is started.
  AllowLookUps();
  {
    std::lock_guard lock(mu_);
    {
      std::lock_guard clientLock(clientMu_);
      client_ = client;
      clientGone_ = false;
    }
    cacheFolder_ = cacheFolder ? cacheFolder : "";
    if (!cacheFolder_.empty() && cacheFolder_.back() != '/') cacheFolder_ += '/';
    cacheBypass_.clear();
    // The bypass list is taken for 1 to 99 services and just when there is a cache folder. With
    // 100 or more, or a null array, it stays empty rather than being cut short.
    if (!cacheFolder_.empty() && serviceCount > 0 && serviceCount < 100 && services)
      cacheBypass_.assign(services, services + serviceCount);
    signCache_.Configure(cacheFolder_, cacheBypass_);
    ownerWindow_ = ownerWindow;
    proxy_ = proxy ? *proxy : ProxyInfo{};
    // Cleared before the worker starts, because DeliverEvents returns at once while it is set.
    // After a shutdown that left its worker behind, this is the place where delivery is turned on
    // again.
    stopping_ = false;
  }
  // The window may already be there: a shutdown that leaves its worker behind returns before
  // destroying it. The same holds for a second Initialize without a shutdown, which also keeps the
  // running worker.
  if (!window_) {
    window_ = std::make_unique<NotifyWindow>(*this);
    window_->CreateMessageWindow("Vantor Notification Sink");
  }
  if (!worker_) {
    {
      // Reset before the thread is started. Done afterwards, it could wipe out the mark of a
      // worker that ended straight away.
      std::lock_guard lock(exitMu_);
      workerEnded_ = false;
    }
    worker_ = StartVantorThread(*this);
    // With no thread the id is 0, and PostWorker then does nothing.
    workerId_ = worker_ ? worker_->m_nThreadID : 0;
  }
  return this;
}

// Must run on the thread of the notification window, since it pumps that thread's messages and
// destroys the window. There are two ways out: the worker is joined and all records are freed, or
// it outlasts the bound and keeps them.
void CVantorSessionManager::Shutdown() {
  // No event is delivered from here on; a worker waiting for a name
  // look-up has its answer at once. Neither takes the lock, which a worker
  // in a long call may hold.
  stopping_ = true;
  CancelLookUps();
  if (worker_) {
    // Asked to stop and joined, never killed: a worker inside a client
    // call may wait for this thread, which keeps serving what is sent to
    // it. One that has not ended within the bound is left behind.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(shutdownBoundMs_.load());
    bool ended = false;
    while (!(ended = worker_->StopAndJoin(10)) && std::chrono::steady_clock::now() < deadline) wp::PumpMessages();
    // The deadline and the worker's end can fall together. Looking at workerEnded_ and setting
    // workerLeft_ under one hold of exitMu_ makes it a single decision: the worker is either
    // joined below or marked as left, not both.
    if (!ended) {
      std::lock_guard lock(exitMu_);
      ended = workerEnded_;
      if (!ended) workerLeft_ = true;
    }
    if (!ended) {
      LeaveWorkerBehind();
      return;
    }
    // Joined without a bound this time: when the end was learnt from workerEnded_, the loop above
    // has not joined the thread, and its object may not be deleted before that.
    worker_->StopAndJoin();
    delete worker_;
    worker_ = nullptr;
    workerId_ = 0;
  }
  // The window goes after the worker, which may post to it up to its last moment through
  // QueueEvent and WakeWaiters.
  if (window_) {
    window_->DestroyWindow();
    window_.reset();
  }
  std::lock_guard lock(mu_);
  FreeRecords();
  for (CVantorSessionSigner* s : passwordChanges_) delete s;
  passwordChanges_.clear();
  // The path through LeaveWorkerBehind returned earlier and leaves the flag set, so events queued
  // by a worker still running are not delivered.
  stopping_ = false;
}

// The worker keeps its thread object, the records and the notification
// window (which delivers nothing while stopping); the client, once no call
// of the worker runs into it, is let go, so that the caller may free it.
void CVantorSessionManager::LeaveWorkerBehind() {
  qCWarning(lcVantor) << "the session worker has not ended within" << shutdownBoundMs_.load()
                      << "ms; it is left to end by itself";
  // A plain lock could hang for good: a client call on the worker that sends a message to this
  // thread holds clientMu_ until the message is answered. Trying the lock and pumping in between
  // lets that call finish.
  for (;;) {
    if (clientMu_.try_lock()) {
      clientGone_ = true;
      clientMu_.unlock();
      break;
    }
    // A client call that waits for this thread is served meanwhile.
    wp::PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  leftBehind_.push_back(worker_);
  worker_ = nullptr;
  workerId_ = 0;
}

// Shutdown calls this with the worker joined and mu_ held, as signers and links are destroyed here
// while nobody may still be using them. The sign centre list goes too and counts as not loaded, so
// the next run has to load it again.
void CVantorSessionManager::FreeRecords() {
  signCenterList_.clear();
  signCenterListLoaded_ = false;
  openWaiters_.clear();
  requestWaiters_.clear();
  sessions_.clear();
  requests_.clear();
  events_.clear();
  packets_.clear();
  signedStarts_.clear();
  liveSinks_.clear();
  for (CVantorSessionSigner* s : retiredSigners_) delete s;
  retiredSigners_.clear();
  delete signer_;
  signer_ = nullptr;
  retiredLinks_.clear();
  links_.clear();
}

void CVantorSessionManager::SetProxyInfo(const ProxyInfo* proxy) {
  std::lock_guard lock(mu_);
  proxy_ = proxy ? *proxy : ProxyInfo{};
}

// Setting the alternative proxy also forgets all address ranges, so the ranges have to be given
// after it, not before.
void CVantorSessionManager::SetAltProxyInfo(const ProxyInfo* proxy) {
  std::lock_guard lock(mu_);
  altProxy_ = proxy ? *proxy : ProxyInfo{};
  ranges_.clear();
}

void CVantorSessionManager::SetAddressRange(uint32_t address, uint32_t mask, int add) {
  std::lock_guard lock(mu_);
  auto it = std::find(ranges_.begin(), ranges_.end(), std::make_pair(address, mask));
  if (add && it == ranges_.end()) ranges_.emplace_back(address, mask);
  if (!add && it != ranges_.end()) ranges_.erase(it);
}

void CVantorSessionManager::SetClientParams(int first, int second) {
  std::lock_guard lock(mu_);
  clientFirst_ = first;
  clientSecond_ = second;
}

void CVantorSessionManager::ClientParams(int& first, int& second) const {
  first = clientFirst_;
  second = clientSecond_;
}

void CVantorSessionManager::SetSessionFlagDefault(int flag) {
  std::lock_guard lock(mu_);
  doubleSignDefault_ = flag;
}

void CVantorSessionManager::DeleteSignCache() {
  std::lock_guard lock(mu_);
  signCache_.DeleteAll();
}

// A password change runs on the caller's thread (its socket's events come
// from that thread's message loop); its end is sent to the window.
int CVantorSessionManager::ChangePassword(const char* host, int port, const char* user, int loginType,
                                          const char* password, const char* newPassword, HWND window) {
  // Signers of earlier changes that have finished are freed here. Otherwise they stay until
  // Shutdown, because a signer cannot be deleted from within its own socket's callback.
  ReapPasswordChanges();
  auto* signer = new CVantorSessionSigner(0, SocketFactory());
  std::string hostText = host ? host : "";
  HWND owner = 0;
  {
    std::lock_guard lock(mu_);
    signer->proxy = ChooseProxy(hostText);
    owner = ownerWindow_;
  }
  signer->proxy.serverPort = 0;
  // Takes at most 32 bytes and stops at a terminating zero. A null pointer gives an empty password
  // rather than a crash.
  auto bytes = [](const char* text) {
    return text ? Bytes(text, text + strnlen(text, 32)) : Bytes{};
  };
  signer->password = bytes(password);
  Bytes next = bytes(newPassword);
  int answer = signer->socket.StartChangePassword(
      hostText, port, user ? user : "", loginType, signer->password, next, owner, signer->proxy,
      [this, window](int kind, Bytes data) { PasswordChanged(window, kind, data); });
  std::fill(next.begin(), next.end(), 0);
  std::lock_guard lock(mu_);
  // Listed whatever the answer was, so that a change that could not start has an owner too and is
  // freed later.
  passwordChanges_.push_back(signer);
  return answer;
}

// Kind 0 is success: the cached signatures and servers are dropped and the window gets an empty
// text. Kind 2 is a refusal by the sign server with a code in front, and other kinds carry plain
// text that is placed into a general message. An empty text is thus how the window recognises
// success.
void CVantorSessionManager::PasswordChanged(HWND window, int kind, const Bytes& data) {
  std::string text;
  if (kind == 0) {
    std::lock_guard lock(mu_);
    signCache_.DeleteSignAndServers();
  } else if (kind == 2) {
    // The code is little-endian and the text runs to the first zero byte: 05 00 61 62 00 gives
    // code 5 and "ab". With fewer than two bytes the code is 0, and the clamped offset keeps the
    // text from starting beyond the end.
    uint16_t code = data.size() >= 2 ? uint16_t(data[0] | data[1] << 8) : 0;
    std::string carried(data.begin() + std::min<size_t>(2, data.size()), data.end());
    carried.resize(strnlen(carried.c_str(), carried.size()));
    std::string refusal = GetSignServerErrorText(code, carried);
    text = code == 0 ? refusal : GetCommErrorText(kCommSignError) + refusal;
  } else {
    text = WithString(GetCommErrorText(kCommPasswordChange), std::string(data.begin(), data.end()));
  }
  static const UINT message = RegisterWindowMessage(kVantorChangePasswordMessage);
  // Sent, not posted: the pointer belongs to a local string, which lives just until the receiver
  // has returned. A receiver that needs the text later must copy it.
  if (window) ::SendMessage(window, message, WPARAM(text.c_str()), 0);
}

// Finished changes are deleted outside their own socket's events.
void CVantorSessionManager::ReapPasswordChanges() {
  std::vector<CVantorSessionSigner*> done;
  {
    std::lock_guard lock(mu_);
    // Three states count as still running: connecting, waiting for the grant and waiting for
    // completion. Any other state, success or failure, lets the signer go.
    auto finished = [](CVantorSessionSigner* s) { return s->socket.state() != CVantorSignSocket::kConnecting &&
                                                         s->socket.state() != CVantorSignSocket::kAwaitGrant &&
                                                         s->socket.state() != CVantorSignSocket::kAwaitCompletion; };
    // The pointers are gathered before erase_if drops them from the list, and deleted after the
    // lock is released, so a signer's destructor does not run under mu_.
    for (CVantorSessionSigner* s : passwordChanges_)
      if (finished(s)) done.push_back(s);
    std::erase_if(passwordChanges_, finished);
  }
  for (CVantorSessionSigner* s : done) delete s;
}

// Marked as loaded whatever the file holds: from now on sign requests are
// answered from the list.
void CVantorSessionManager::LoadSignCenterList(const char* path) {
  {
    std::lock_guard lock(mu_);
    signCenterListLoaded_ = true;
  }
  // The resolver may wait; the lock is not held meanwhile.
  std::vector<SignCenterService> loaded;
  {
    std::lock_guard lock(mu_);
    // The file is read into a copy that replaces the list in one move, so other threads find
    // either the old list or the new one and not a half-filled mixture.
    loaded = signCenterList_;
  }
  LoadSignCenterXml(loaded, path);
  std::lock_guard lock(mu_);
  signCenterList_ = std::move(loaded);
}

// Reads signCenterList_ without locking, so the caller has to hold mu_. When several entries name
// the service the last one wins, as the loop does not stop at a match; with no match the server
// list stays empty.
Bytes CVantorSessionManager::BuildLocalSignData(uint32_t service) {
  std::vector<SignServerBytes> servers;
  for (const SignCenterService& e : signCenterList_)
    if (e.service == service) servers = e.servers;
  // The client may give the two texts; both are empty otherwise.
  char text1[256] = {}, text2[256] = {};
  CallClient([&](IVantorClient& client) {
    if (IVantorServerChooser* chooser = Chooser(client)) chooser->GetLocalSignText(text1, text2);
  });
  // The client writes into plain 256-byte arrays. The forced zero at the end keeps the texts
  // terminated even if it filled them completely.
  text1[255] = text2[255] = 0;
  // The qualified name is needed: without it the call would find this member function instead of
  // the free one.
  return quill::vantor::BuildLocalSignData(service, servers, text1, text2, uint32_t(wp::MarketHms()),
                                           uint32_t(wp::MarketDate()));
}

void CVantorSessionManager::WriteCachedServers(uint32_t service, const std::vector<ServerListRecord>& records,
                                               const std::string& name) {
  std::vector<std::array<uint8_t, kServerRecordSize>> copies(records.size());
  for (size_t i = 0; i < records.size(); ++i) std::memcpy(copies[i].data(), records[i].bytes, kServerRecordSize);
  signCache_.WriteServers(service, copies, name, wp::CurrentClock().UnixSeconds());
}

int CVantorSessionManager::IsSignCenterListLoaded() {
  std::lock_guard lock(mu_);
  return signCenterListLoaded_;
}

int CVantorSessionManager::SetSignMode(int mode) {
  std::lock_guard lock(mu_);
  signModeDefault_ = mode == 2;
  return signModeDefault_;
}

// The list holds the services that differ from the default, not their flags. Open gives a listed
// service the opposite: with default 0, a flag of 1 lists the service and its sessions get 1.
// Changing the default later therefore turns over the listed services as well.
void CVantorSessionManager::SetServiceSessionFlag(uint32_t service, int flag) {
  std::lock_guard lock(mu_);
  auto it = std::find(serviceExceptions_.begin(), serviceExceptions_.end(), service);
  if (flag == doubleSignDefault_) {
    if (it != serviceExceptions_.end()) serviceExceptions_.erase(it);
  } else if (it == serviceExceptions_.end()) {
    serviceExceptions_.push_back(service);
  }
}

// A numeric host inside a listed range keeps the first record; everything
// else takes the alternative one, once that is set.
ProxyInfo CVantorSessionManager::ChooseProxy(const std::string& host) {
  // The caller holds mu_. An alternative record with type 0 and port 0 counts as not set, and then
  // the first record serves all hosts.
  ProxyInfo chosen = proxy_;
  if (altProxy_.type == 0 && altProxy_.serverPort == 0) return chosen;
  // The added dot lets the last part end like the others. "10.1.2.3." gives four parts, the
  // address 0x0A010203 and a position of 9, the full length; a fifth part would leave the position
  // short of the end, and the host would count as a name.
  std::string text = host + ".";
  uint32_t address = 0;
  int parts = 0;
  size_t at = 0;
  bool numeric = true;
  while (parts < 4) {
    size_t dot = text.find('.', at);
    if (dot == std::string::npos) break;
    std::string part = text.substr(at, dot - at);
    unsigned long value = std::strtoul(part.c_str(), nullptr, 10);
    // strtoul returns 0 for letters too, so a zero is accepted just where the part is written "0".
    if (value == 0 && part != "0") numeric = false;
    address = address * 256 + uint32_t(value);
    ++parts;
    at = dot + 1;
  }
  numeric = numeric && parts == 4 && at == text.size();
  if (!numeric || ranges_.empty()) return altProxy_;
  for (const auto& [a, m] : ranges_)
    if ((address & m) == (a & m)) return chosen;
  return altProxy_;
}

// --- sinks and events ---

// The sinks the library may call: its own, and a caller's from the call
// that names it until its last session, request and queued event are done.
// Nothing is probed; an address in the first 64 KiB is never an object.
static bool PlausibleSink(IVantorEventSink* sink) { return reinterpret_cast<uintptr_t>(sink) >= 0x10000; }

// Counts the reasons to keep a caller's sink: one for each session, request and queued event that
// names it. A sink with an open session and one waiting event stands at 2. The manager's own sink
// is not counted, since SinkLive accepts it anyway. Callers hold mu_.
void CVantorSessionManager::RetainSink(IVantorEventSink* sink) {
  if (PlausibleSink(sink) && sink != this) ++liveSinks_[sink];
}

// Each call must match one RetainSink. One too few would leave a dead sink callable, one too many
// would silence a sink that still has work under way. An unknown or null sink is ignored.
void CVantorSessionManager::ReleaseSink(IVantorEventSink* sink) {
  if (!sink || sink == this) return;
  auto it = liveSinks_.find(sink);
  if (it != liveSinks_.end() && --it->second <= 0) liveSinks_.erase(it);
}

// Uses the pointer as a key and does not follow it, so the question can be asked about an object
// that has been destroyed. It locks for itself because Deliver runs without mu_.
bool CVantorSessionManager::SinkLive(IVantorEventSink* sink) {
  std::lock_guard lock(mu_);
  return sink == this || (PlausibleSink(sink) && liveSinks_.count(sink) != 0);
}

// Called with mu_ held. The body pointer refers to the event's own buffer, which stays put because
// the event lives on the heap and just its owner pointer moves through the queue. Without a window
// the event waits in the queue.
void CVantorSessionManager::QueueEvent(std::unique_ptr<QueuedEvent> event) {
  if (!event->body.empty()) {
    event->event.body = event->body.data();
    event->event.bodyLength = uint32_t(event->body.size());
  }
  RetainSink(event->event.sink);
  events_.push_back(std::move(event));
  if (window_) window_->PostMessage(kDeliverEvents);
}

// Removes waiting events and gives back the hold each has on its sink. An event that DeliverEvents
// has already taken out is beyond reach here and still arrives.
void CVantorSessionManager::DropEvents(const std::function<bool(const VantorEvent&)>& match) {
  for (auto it = events_.begin(); it != events_.end();) {
    if (match((*it)->event)) {
      ReleaseSink((*it)->event.sink);
      it = events_.erase(it);
    } else {
      ++it;
    }
  }
}

static void CopyText(char* field, size_t size, const std::string& utf8) {
  // At most size - 1 bytes are copied, plus the zero. The three bytes of "aé" in a field of 3
  // start with a cut at 2; the byte there continues the é, so the cut moves back to 1 and the
  // field holds "a".
  size_t n = std::min(utf8.size(), size - 1);
  // Cut on a whole character.
  while (n > 0 && n < utf8.size() && (uint8_t(utf8[n]) & 0xC0) == 0x80) --n;
  std::memcpy(field, utf8.data(), n);
  field[n] = 0;
}

// The receiver and cookie are copied into the event, so it can still be delivered after its
// session is removed. The service is not filled in; callers that report it set it themselves.
std::unique_ptr<QueuedEvent> CVantorSessionManager::SessionEvent(const SessionRecord& s, int type) {
  auto e = std::make_unique<QueuedEvent>();
  e->event.type = type;
  e->event.sessionId = s.id;
  e->event.linkId = s.linkId;
  e->event.window = s.owner.window;
  e->event.sink = s.owner.sink;
  e->event.callback = s.owner.callback;
  e->event.cookie = s.owner.cookie;
  e->event.retriesLeft = s.retryCount != 0;
  return e;
}

// A request event carries its request id, which is not 0. CloseSession depends on that to tell a
// session's own events from those of its requests.
std::unique_ptr<QueuedEvent> CVantorSessionManager::RequestEvent(const RequestRecord& r, int type) {
  auto e = std::make_unique<QueuedEvent>();
  e->event.type = type;
  e->event.sessionId = r.sessionId;
  e->event.linkId = r.linkId;
  e->event.requestId = r.id;
  e->event.serviceId = r.service;
  e->event.window = r.owner.window;
  e->event.sink = r.owner.sink;
  e->event.callback = r.owner.callback;
  e->event.cookie = r.owner.cookie;
  return e;
}

// The event is queued before the session goes: it takes its own hold on the sink, so the count
// does not touch zero in between and the last event can still be delivered. The record is
// destroyed on return, and the caller's reference with it.
void CVantorSessionManager::EndSession(SessionRecord& s, int type, const std::string& text, bool declined) {
  auto e = SessionEvent(s, type);
  CopyText(e->event.text, sizeof e->event.text, text);
  e->event.declined = declined;
  if (type != VANTOR_SESSION_FAILED && type != VANTOR_SIGN_FAILED) e->event.serviceId = s.service;
  QueueEvent(std::move(e));
  RemoveSession(s.id);
}

SessionRecord* CVantorSessionManager::FindSession(uint32_t id) {
  auto it = sessions_.find(id);
  return it == sessions_.end() ? nullptr : &it->second;
}

// Sessions leave the map through here so that the hold Open took on their sink is given back.
// Pointers from FindSession are dead afterwards. An unknown id changes nothing.
void CVantorSessionManager::RemoveSession(uint32_t id) {
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return;
  ReleaseSink(it->second.owner.sink);
  sessions_.erase(it);
}

// Gives back the hold SendRequest took on the sink. It tells nobody: a final event has to be
// queued before the call, while the record can still be read.
void CVantorSessionManager::ForgetRequest(uint32_t id) {
  auto it = requests_.find(id);
  if (it == requests_.end()) return;
  ReleaseSink(it->second.owner.sink);
  requests_.erase(it);
}

// Stores the packet without waking the worker. Callers follow with PostWorker(kWorkerSend), once
// for a whole batch where they queue several.
void CVantorSessionManager::QueuePacket(QueuedPacket packet) { packets_.push_back(std::move(packet)); }

// A wait runs on the thread of the notification window: a message to the
// window makes it look at its waiter again.
void CVantorSessionManager::WakeWaiters() {
  if (window_ && (!openWaiters_.empty() || !requestWaiters_.empty())) window_->PostMessage(kDeliverEvents);
}

// The message carries no data, so the work must already be in the records when it is posted.
// Without a worker it is dropped silently and the records simply wait.
void CVantorSessionManager::PostWorker(UINT message) {
  if (workerId_) ::PostThreadMessage(workerId_, message, 0, 0);
}

// The ids are collected first because ForgetRequest erases from the map being walked. They come
// from a rising counter, so sorting them lets the owners hear of their requests in the order they
// were made. Queued packets of any kind for the session go as well.
void CVantorSessionManager::FailSessionRequests(uint32_t sessionId) {
  std::vector<uint32_t> ids;
  for (const auto& [id, r] : requests_)
    if (r.sessionId == sessionId) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  for (uint32_t id : ids) {
    QueueEvent(RequestEvent(requests_[id], VANTOR_REQUEST_NO_SESSION));
    ForgetRequest(id);
  }
  packets_.erase(std::remove_if(packets_.begin(), packets_.end(),
                                [&](const QueuedPacket& p) { return p.sessionId == sessionId; }),
                 packets_.end());
}

// --- operations ---

int CVantorSessionManager::Open(uint32_t service, uint32_t param, uint32_t* sessionId, int logonTimeoutSeconds,
                                const Owner& owner, int notifyOnClose, int acceptServerRequests, int count,
                                const uint32_t* services, bool altSign, bool signOnly) {
  // The caller's id variable must hold 0 on entry. A variable still carrying the id of an earlier
  // session is refused, so that id is not overwritten and lost. A log-on time-out of 0 is
  // accepted.
  if (!HasOwner(owner) || !sessionId || *sessionId != 0 || service == 0 || logonTimeoutSeconds < 0 ||
      (count > 0 && !services))
    return VANTOR_E_ARGUMENT;
  std::lock_guard lock(mu_);
  if (disabled_) return VANTOR_E_DISABLED;
  SessionRecord s;
  s.id = ++sessionCounter_;
  s.altSign = altSign;
  s.signOnly = signOnly;
  s.cacheAllowed = !signOnly;
  s.service = service;
  s.param = param;
  bool exception = std::find(serviceExceptions_.begin(), serviceExceptions_.end(), service) !=
                   serviceExceptions_.end();
  s.doubleSign = exception ? !doubleSignDefault_ : doubleSignDefault_;
  s.logonTimeout = logonTimeoutSeconds;
  s.owner = owner;
  s.notifyOnClose = notifyOnClose;
  s.acceptServerRequests = acceptServerRequests;
  if (count > 0) s.services.assign(services, services + count);
  *sessionId = s.id;
  // The hold lasts until RemoveSession. It is taken after the checks, so a refused call leaves no
  // trace in the sink counts.
  RetainSink(owner.sink);
  sessions_.emplace(s.id, std::move(s));
  PostWorker(kWorkerStartSignIn);
  return VANTOR_OK;
}

int CVantorSessionManager::OpenSession(uint32_t service, uint32_t param, uint32_t* sessionId,
                                       int logonTimeoutSeconds, HWND window, IVantorEventSink* sink,
                                       VantorCallback callback, uint32_t cookie, int notifyOnClose,
                                       int acceptServerRequests, int count, const uint32_t* services) {
  return Open(service, param, sessionId, logonTimeoutSeconds, {window, sink, callback, cookie}, notifyOnClose,
              acceptServerRequests, count, services, false);
}

int CVantorSessionManager::IsSessionReady(uint32_t sessionId) {
  std::lock_guard lock(mu_);
  SessionRecord* s = FindSession(sessionId);
  return s ? s->ready : 0;
}

int CVantorSessionManager::HasServiceSession(uint32_t service) {
  std::lock_guard lock(mu_);
  for (const auto& [id, s] : sessions_)
    if (s.service == service) return 1;
  return 0;
}

void CVantorSessionManager::EnableSessions(int flag) {
  std::lock_guard lock(mu_);
  disabled_ = flag == 0;
}

// Called with mu_ held; *out is written just on success, and the pointer is good until the lock is
// released or the session removed. Callers test the result as a truth value, which relies on
// VANTOR_OK being 0.
int CVantorSessionManager::CheckSession(uint32_t sessionId, uint32_t service, SessionRecord** out) {
  SessionRecord* s = FindSession(sessionId);
  if (!s) return VANTOR_E_NO_SESSION;
  if (s->service != service) return VANTOR_E_SERVICE;
  if (!s->ready) {
    // An attempt to send on a session that waits to reconnect cuts the waiting short and wakes the
    // worker. The call itself still fails, and the caller has to try again once the session is
    // ready.
    if (s->retryCount > 0) {
      s->retryCountdown = 0;
      PostWorker(kWorkerStartSignIn);
    }
    return VANTOR_E_NOT_READY;
  }
  *out = s;
  return VANTOR_OK;
}

int CVantorSessionManager::SendRequest(uint32_t sessionId, uint32_t service, uint32_t* requestId, const void* data,
                                       int length, int timeoutSeconds, int encipher, HWND window,
                                       IVantorEventSink* sink, VantorCallback callback, uint32_t cookie,
                                       int sendProgress, int receiveProgress) {
  // The size tests come before the lock and any record. The 64 MiB ceiling is the tighter of the
  // two: 65,535 fragments of 4,096 bytes would carry 267,776,010 bytes, head included.
  Owner owner{window, sink, callback, cookie};
  if (service == 0 || !data || length < 1 || !requestId || *requestId != 0 || !HasOwner(owner) || timeoutSeconds < 0)
    return VANTOR_E_ARGUMENT;
  // A body beyond the ceiling, or one that would need 65,536 fragments or
  // more, cannot travel.
  if (uint64_t(length) > kMaxPacketBytes ||
      FragmentCount(kPacketHeadSize + uint64_t(length), kRequestFragment) > kMaxFragmentsPerPacket)
    return VANTOR_E_ARGUMENT;
  std::lock_guard lock(mu_);
  SessionRecord* s = nullptr;
  if (int error = CheckSession(sessionId, service, &s)) return error;
  RequestRecord r;
  r.sessionId = sessionId;
  r.linkId = s->linkId;
  r.service = service;
  r.id = ++requestCounter_;
  r.timeout = timeoutSeconds;
  r.owner = owner;
  r.sendProgress = sendProgress;
  r.receiveProgress = receiveProgress;
  r.sendTotal = uint32_t(length);
  *requestId = r.id;
  RetainSink(sink);
  // Kind 1 is a request, 2 a reply, 3 a notice and 4 a cancellation. CancelRequest and
  // CloseSession search the queue by kind and id to learn whether the worker has taken a packet
  // yet.
  QueuedPacket p;
  p.kind = 1;
  p.linkId = s->linkId;
  p.sessionId = sessionId;
  p.id = r.id;
  p.service = service;
  p.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
  p.encipher = encipher;
  // Record and packet are stored under one hold of mu_, so the worker cannot meet the packet
  // without the record that its answer will need.
  requests_.emplace(r.id, r);
  QueuePacket(std::move(p));
  PostWorker(kWorkerSend);
  return VANTOR_OK;
}

int CVantorSessionManager::SendRequestSimple(uint32_t sessionId, uint32_t service, uint32_t* requestId,
                                             const void* data, int length, int timeoutSeconds, int encipher,
                                             HWND window) {
  // The window is the sole receiver here, and progress in both directions is switched on.
  return SendRequest(sessionId, service, requestId, data, length, timeoutSeconds, encipher, window, nullptr,
                     nullptr, 0, 1, 1);
}

int CVantorSessionManager::SendReply(uint32_t sessionId, uint32_t service, uint32_t serverRequestId,
                                     const void* data, int length, int encipher) {
  if (service == 0 || !data || length <= 0 || serverRequestId == 0) return VANTOR_E_ARGUMENT;
  if (uint64_t(length) > kMaxPacketBytes) return VANTOR_E_ARGUMENT;
  std::lock_guard lock(mu_);
  SessionRecord* s = nullptr;
  if (int error = CheckSession(sessionId, service, &s)) return error;
  // A reply is taken just for a server request that was offered to this session and is still open.
  // DeliverEvents enters the id before it calls the receiver, so replying from inside the event
  // works.
  if (!s->pendingServerRequests.count(serverRequestId)) return VANTOR_E_REQUEST_ID;
  QueuedPacket p;
  p.kind = 2;
  p.linkId = s->linkId;
  p.sessionId = sessionId;
  p.id = serverRequestId;
  p.service = service;
  p.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
  p.encipher = encipher;
  QueuePacket(std::move(p));
  PostWorker(kWorkerSend);
  return VANTOR_OK;
}

int CVantorSessionManager::SendNotice(uint32_t sessionId, uint32_t service, uint32_t* noticeId, const void* data,
                                      int length, int encipher) {
  if (service == 0 || !data || length <= 0 || !noticeId || *noticeId != 0) return VANTOR_E_ARGUMENT;
  if (uint64_t(length) > kMaxPacketBytes) return VANTOR_E_ARGUMENT;
  std::lock_guard lock(mu_);
  SessionRecord* s = nullptr;
  if (int error = CheckSession(sessionId, service, &s)) return error;
  QueuedPacket p;
  p.kind = 3;
  p.linkId = s->linkId;
  p.sessionId = sessionId;
  // A notice gets an id but no record, so unlike a request it has no time-out and no owner to be
  // told of its end.
  p.id = ++noticeCounter_;
  p.service = service;
  p.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
  p.encipher = encipher;
  *noticeId = p.id;
  QueuePacket(std::move(p));
  PostWorker(kWorkerSend);
  return VANTOR_OK;
}

void CVantorSessionManager::CancelRequest(uint32_t sessionId, uint32_t requestId) {
  std::lock_guard lock(mu_);
  // A waiting form asleep on this request gets its result here. Its events are about to be
  // dropped, so nothing else would end the wait.
  if (auto w = requestWaiters_.find(requestId); w != requestWaiters_.end()) {
    w->second.result = VANTOR_E_CANCELLED;
    WakeWaiters();
  }
  // The top two bits of the id decide. Below 0x40000000 it is a request of this side, from
  // 0x80000000 to 0xBFFFFFFF one of the server's. For ids of notices, in either direction, neither
  // branch applies.
  if (requestId < 0x40000000) {
    DropEvents([&](const VantorEvent& e) { return e.requestId == requestId; });
    auto it = requests_.find(requestId);
    if (it == requests_.end()) return;
    RequestRecord r = it->second;
    auto queued = std::find_if(packets_.begin(), packets_.end(), [&](const QueuedPacket& p) {
      return p.kind == 1 && p.id == requestId && p.sessionId == r.sessionId && p.linkId == r.linkId;
    });
    bool told = false;
    // A packet still in the queue is taken out and the server hears nothing. Otherwise it may have
    // been sent, and a cancellation follows it. For the owner both end alike: the record goes and
    // no final event is queued.
    if (queued != packets_.end()) {
      packets_.erase(queued);
    } else {
      QueuePacket({4, r.linkId, r.sessionId, requestId, r.service, {}, 0, 0});
      told = true;
    }
    ForgetRequest(requestId);
    if (told) PostWorker(kWorkerSend);
    return;
  }
  if (requestId >= 0x80000000 && requestId <= 0xBFFFFFFF) {
    SessionRecord* s = FindSession(sessionId);
    if (!s) return;
    // An open server request is withdrawn from the session; if it is no longer listed, a reply
    // still waiting in the queue is removed. In either case the server is sent a cancellation.
    if (!s->pendingServerRequests.erase(requestId)) {
      auto reply = std::find_if(packets_.begin(), packets_.end(),
                                [&](const QueuedPacket& p) { return p.kind == 2 && p.id == requestId; });
      if (reply != packets_.end()) packets_.erase(reply);
    }
    QueuePacket({4, s->linkId, sessionId, requestId, s->service, {}, 0, 0});
    PostWorker(kWorkerSend);
  }
}

void CVantorSessionManager::CloseSession(uint32_t sessionId) {
  std::lock_guard lock(mu_);
  SessionRecord* found = FindSession(sessionId);
  if (!found) return;
  SessionRecord s = *found;
  // A waiter marked done has ended its wait and stays just to pass later events to the window, so
  // it can go. One not yet done has a modal loop running: it gets a result and is left for that
  // loop to find and erase.
  if (auto w = openWaiters_.find(sessionId); w != openWaiters_.end()) {
    if (w->second.done) openWaiters_.erase(w);
    else w->second.result = VANTOR_E_NO_SESSION;
  }
  for (auto& [id, w] : requestWaiters_)
    if (w.sessionId == sessionId) w.result = VANTOR_E_NO_SESSION;
  WakeWaiters();
  // Only the closed session's own session events go: other sessions of the
  // same owner keep theirs, and a reply already queued for one of its
  // requests still reaches that request's owner as its final event.
  DropEvents([&](const VantorEvent& e) { return e.sessionId == sessionId && e.requestId == 0; });
  std::vector<uint32_t> ids;
  for (const auto& [id, r] : requests_)
    if (r.sessionId == sessionId) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  bool sent = false;
  for (uint32_t id : ids) {
    const RequestRecord& r = requests_[id];
    // A sink that owns both the session and the request, with no window on either, is not told
    // about the request, as its session is going anyway. Any other owner gets a final event,
    // because the close may not have been its doing.
    bool sameSink = !s.owner.window && !r.owner.window && s.owner.sink && s.owner.sink == r.owner.sink;
    if (!sameSink) QueueEvent(RequestEvent(r, VANTOR_REQUEST_NO_SESSION));
    auto queued = std::find_if(packets_.begin(), packets_.end(),
                               [&](const QueuedPacket& p) { return p.kind == 1 && p.id == id; });
    if (queued != packets_.end()) {
      packets_.erase(queued);
    } else {
      QueuePacket({4, r.linkId, sessionId, id, r.service, {}, 0, 0});
      sent = true;
    }
    ForgetRequest(id);
  }
  for (uint32_t id : s.pendingServerRequests) {
    QueuePacket({4, s.linkId, sessionId, id, s.service, {}, 0, 1});
    sent = true;
  }
  RemoveSession(sessionId);
  // Posted messages keep their order, so the worker is asked to send the cancellations before it
  // is asked to look for links that are no longer used.
  if (sent) PostWorker(kWorkerSend);
  PostWorker(kWorkerCloseUnused);
}

// Reports a broken link to the owners: a session still signing in is told that it failed, a ready
// one that it ended, and the latter just if it asked for that. Waits are not settled here
// directly; their own sink gets these same events and ends them. No cancellations are sent, since
// the packet queue is emptied.
void CVantorSessionManager::CloseAllSessions() {
  std::lock_guard lock(mu_);
  std::string text = GetCommErrorText(kCommLinkBroken);
  std::vector<uint32_t> ids;
  for (const auto& [id, s] : sessions_) ids.push_back(id);
  for (uint32_t id : ids) {
    SessionRecord& s = sessions_[id];
    if (!s.ready || s.notifyOnClose) {
      auto e = SessionEvent(s, s.ready ? VANTOR_SESSION_ENDED : VANTOR_SESSION_FAILED);
      CopyText(e->event.text, sizeof e->event.text, text);
      e->event.serviceId = s.service;
      QueueEvent(std::move(e));
    }
    RemoveSession(id);
  }
  std::vector<uint32_t> requests;
  for (const auto& [id, r] : requests_) requests.push_back(id);
  std::sort(requests.begin(), requests.end());
  for (uint32_t id : requests) {
    QueueEvent(RequestEvent(requests_[id], VANTOR_REQUEST_NO_SESSION));
    ForgetRequest(id);
  }
  packets_.clear();
  PostWorker(kWorkerCloseUnused);
}

// Accepted just for a ready session and a delay other than 0; the answer is 1 when the values were
// stored. A count above 0 is what lets CheckSession bring the next attempt forward.
int CVantorSessionManager::SetSessionReconnect(uint32_t sessionId, uint32_t retryCount, int retryDelaySeconds) {
  std::lock_guard lock(mu_);
  SessionRecord* s = FindSession(sessionId);
  if (!s || !s->ready || retryDelaySeconds == 0) return 0;
  s->retryCount = retryCount;
  s->retryDelay = retryDelaySeconds;
  return 1;
}

void CVantorSessionManager::GetErrorText(int code, char* buffer, int size) {
  if (!buffer || size <= 0) return;
  std::string text = ResultText(code);
  if (text.size() > 1024) text.resize(1024);
  CopyText(buffer, size_t(size), text);
}

const uint8_t* CVantorSessionManager::DecodeBody(uint8_t method, const void* data, int packedLength, int length) {
  if (!data || length <= 0 || uint64_t(length) > kMaxPacketBytes) return nullptr;
  const auto* bytes = static_cast<const uint8_t*>(data);
  // A stored body is returned as the caller's own pointer, without a copy; the other methods
  // return a new array. The result must therefore go back through FreeDecodedBody together with
  // the original data, which tells the two apart.
  if (method == kStored) return packedLength == length ? bytes : nullptr;
  Bytes out;
  if (!DecodeBodyTo(method, bytes, packedLength, length, out)) return nullptr;
  auto* copy = new uint8_t[out.size()];
  std::memcpy(copy, out.data(), out.size());
  return copy;
}

// Frees the array unless it is the caller's own data, then clears the pointer, so a second call
// finds null and does nothing.
void CVantorSessionManager::FreeDecodedBody(const void* data, const uint8_t** decoded) {
  if (!decoded) return;
  if (*decoded && *decoded != data) delete[] *decoded;
  *decoded = nullptr;
}

// Takes back the reply buffer of SendRequestAndWait, which is allocated as an array of uint8_t;
// the cast restores that type for delete[]. Null is allowed.
void CVantorSessionManager::FreeBuffer(void* buffer) { delete[] static_cast<uint8_t*>(buffer); }

// A sign-only session: signs in at a sign centre and hands the sign data
// to its owner; no server link is made.
int CVantorSessionManager::RequestSignature(uint32_t* sessionId, uint32_t service, int logonTimeoutSeconds,
                                            HWND window, IVantorEventSink* sink, VantorCallback callback,
                                            uint32_t cookie) {
  return Open(service, 0, sessionId, logonTimeoutSeconds, {window, sink, callback, cookie}, 0, 0, 0, nullptr, false,
              true);
}

int CVantorSessionManager::RequestSignatureAltSign(uint32_t* sessionId, uint32_t service, int logonTimeoutSeconds,
                                                   HWND window, IVantorEventSink* sink, VantorCallback callback,
                                                   uint32_t cookie) {
  return Open(service, 0, sessionId, logonTimeoutSeconds, {window, sink, callback, cookie}, 0, 0, 0, nullptr, true,
              true);
}

// The alternative forms sign in by the alternative exchange.
int CVantorSessionManager::OpenSessionAltSign(uint32_t service, uint32_t param, uint32_t* sessionId,
                                              int logonTimeoutSeconds, HWND window, IVantorEventSink* sink,
                                              VantorCallback callback, uint32_t cookie, int notifyOnClose,
                                              int acceptServerRequests, int count, const uint32_t* services) {
  return Open(service, param, sessionId, logonTimeoutSeconds, {window, sink, callback, cookie}, notifyOnClose,
              acceptServerRequests, count, services, true);
}

int CVantorSessionManager::OpenSessionAltSignAndWait(uint32_t service, uint32_t* sessionId, int logonTimeoutSeconds,
                                                     HWND window, char errorText[256], const char* waitText) {
  return OpenAndWait(service, sessionId, logonTimeoutSeconds, window, errorText, waitText, true);
}

int CVantorSessionManager::OpenSignedSession(const void* signData, int signDataLength, const char* host, int port,
                                             uint16_t serverKey, uint32_t service, uint32_t param,
                                             uint32_t* sessionId, int logonTimeoutSeconds, HWND window,
                                             IVantorEventSink* sink, VantorCallback callback, uint32_t cookie,
                                             int notifyOnClose, int acceptServerRequests, int count,
                                             const uint32_t* services) {
  // Sign data that cannot travel in one log-in fragment is refused here.
  if (!signData || signDataLength < 0 || !host ||
      kLoginHeadSize + uint64_t(uint32_t(signDataLength)) > 0xFFFF)
    return VANTOR_E_ARGUMENT;
  // Held across Open, which locks mu_ again on the same thread, so the mutex has to be recursive.
  // Open already posts the ordinary start of sign-in; holding on keeps the worker from seeing the
  // session before it is marked below.
  std::lock_guard lock(mu_);
  int error = Open(service, param, sessionId, logonTimeoutSeconds, {window, sink, callback, cookie}, notifyOnClose,
                   acceptServerRequests, count, services, false);
  if (error) return error;
  SessionRecord* s = FindSession(*sessionId);
  // The session brings its own sign data, so the cache is closed to it, and the sign-in is marked
  // as begun although no sign centre is asked.
  s->cacheAllowed = 0;
  s->signStarted = 1;
  SignedStart start;
  start.sessionId = s->id;
  const auto* bytes = static_cast<const uint8_t*>(signData);
  start.data.assign(bytes, bytes + signDataLength);
  start.host = host;
  start.port = port;
  start.serverKey = serverKey;
  signedStarts_.push_back(std::move(start));
  PostWorker(kWorkerStartSigned);
  return VANTOR_OK;
}

void CVantorSessionManager::Release(int) { Shutdown(); }

// --- the waiting forms, on the caller's thread ---

bool CVantorSessionManager::RunWait(HWND window, const char* waitText, const std::function<bool()>& finished) {
  // The popup comes from its run-time class, so the library links no
  // window code; without it the wait runs all the same.
  IInfoPopup* popup = nullptr;
  HWND popupWindow = 0;
  if (const CRuntimeClass* cls = CRuntimeClass::FromName("CInfoWnd")) {
    CObject* object = cls->CreateObject();
    // An object that is no popup, or whose window cannot be created, is deleted at once and the
    // wait goes on without one. Once the window exists, the end of the wait destroys the window
    // and not the object.
    popup = dynamic_cast<IInfoPopup*>(object);
    if (popup && popup->CreatePopup(window)) {
      popup->SetText(waitText ? waitText : "");
      popupWindow = popup->PopupWindow();
    } else {
      delete object;
      popup = nullptr;
    }
  }
  CWinThread* thread = AfxGetThread();
  // The loop asks finished() between messages. This is why WakeWaiters posts to the notification
  // window: a result set without a message could stay unnoticed until some other message came. A
  // false return means the loop was broken off by a quit.
  bool ended = wp::RunModalLoop([&] { return !finished(); },
                                [&](LONG count) { return thread && thread->OnIdle(count); });
  // A quit stays pending, so the application's own loop still ends.
  if (popupWindow && ::IsWindow(popupWindow)) ::DestroyWindow(popupWindow);
  return ended;
}

int CVantorSessionManager::OpenAndWait(uint32_t service, uint32_t* sessionId, int logonTimeoutSeconds, HWND window,
                                       char errorText[256], const char* waitText, bool altSign) {
  if (errorText) errorText[0] = 0;
  // The manager is the owner of the session and the caller's window goes into the waiter, so
  // events first pass through OnSessionEvent, which decides between ending the wait and passing
  // them on.
  Owner own{0, static_cast<IVantorEventSink*>(this), nullptr, 0};
  uint32_t id = 0;
  {
    // The waiter stands before the worker may look at the session: a close,
    // a failure or a time-out that comes at once still finds it and ends
    // the wait, where it would otherwise go unheard and the wait run on.
    std::lock_guard lock(mu_);
    int error = Open(service, 0, sessionId, logonTimeoutSeconds, own, 1, 1, 0, nullptr, altSign);
    if (error) return error;
    id = *sessionId;
    OpenWaiter w;
    w.sessionId = id;
    w.window = window;
    openWaiters_[id] = w;
    if (waitStartHook_) waitStartHook_();
  }
  int result = VANTOR_E_UNKNOWN;
  // Runs on the waiting thread, again and again, and takes mu_ just for each look. A result other
  // than 0 is a failure; done is success. A waiter that has vanished ends the wait too and leaves
  // the unknown error standing.
  bool ended = RunWait(window, waitText, [&] {
    std::lock_guard lock(mu_);
    auto it = openWaiters_.find(id);
    if (it == openWaiters_.end()) return true;
    if (it->second.result) {
      result = it->second.result;
      if (errorText) CopyText(errorText, 256, it->second.text);
      return true;
    }
    if (it->second.done) {
      result = VANTOR_OK;
      return true;
    }
    return false;
  });
  std::lock_guard lock(mu_);
  auto it = openWaiters_.find(id);
  if (!ended) result = VANTOR_E_UNKNOWN;
  if (it == openWaiters_.end()) return VANTOR_E_UNKNOWN;
  // After success the waiter stays, since OnSessionEvent needs it to pass later events of the
  // session to the window. It goes when the session ends or is closed.
  if (!it->second.done) openWaiters_.erase(it);
  return result;
}

int CVantorSessionManager::OpenSessionAndWait(uint32_t service, uint32_t* sessionId, int logonTimeoutSeconds,
                                              HWND window, char errorText[256], const char* waitText) {
  return OpenAndWait(service, sessionId, logonTimeoutSeconds, window, errorText, waitText, false);
}

// On success the caller owns *reply and returns it through FreeBuffer; on any failure it is null
// and the length 0. The window given here receives progress events while the wait runs, but not
// the final one, which becomes the return value.
int CVantorSessionManager::SendRequestAndWait(uint32_t sessionId, uint32_t service, uint32_t* requestId,
                                              const void* data, int length, uint8_t** reply, int* replyLength,
                                              int timeoutSeconds, int encipher, HWND window, const char* waitText) {
  if (!reply || !replyLength) return VANTOR_E_ARGUMENT;
  *reply = nullptr;
  *replyLength = 0;
  uint32_t id = 0;
  {
    // As for the open: the waiter stands before the worker sees the request.
    std::lock_guard lock(mu_);
    int error = SendRequest(sessionId, service, requestId, data, length, timeoutSeconds, encipher, 0,
                            static_cast<IVantorEventSink*>(this), nullptr, 0, 1, 1);
    if (error) return error;
    id = *requestId;
    RequestWaiter w;
    w.sessionId = sessionId;
    w.requestId = id;
    w.window = window;
    requestWaiters_[id] = std::move(w);
    if (waitStartHook_) waitStartHook_();
  }
  int result = VANTOR_E_UNKNOWN;
  bool ended = RunWait(window, waitText, [&] {
    std::lock_guard lock(mu_);
    auto it = requestWaiters_.find(id);
    if (it == requestWaiters_.end()) return true;
    if (it->second.result) {
      result = it->second.result;
      return true;
    }
    if (it->second.replied) {
      result = VANTOR_OK;
      // An empty reply still gets a one-byte array, so success gives a pointer that is not null
      // along with a length of 0.
      Bytes& body = it->second.reply;
      *reply = new uint8_t[std::max<size_t>(body.size(), 1)];
      std::memcpy(*reply, body.data(), body.size());
      *replyLength = int(body.size());
      return true;
    }
    return false;
  });
  std::lock_guard lock(mu_);
  // Unlike the waiter of an open, this one is finished with in all cases: a request has nothing
  // more to report after its end.
  requestWaiters_.erase(id);
  // A quit can break the loop off after the reply was copied out, so the copy is freed and the
  // outputs are cleared again.
  if (!ended) {
    delete[] *reply;
    *reply = nullptr;
    *replyLength = 0;
    return VANTOR_E_UNKNOWN;
  }
  return result;
}

// The library's own sink: the events of the waiting forms' sessions and
// requests end their waits, and reach the waiting window afterwards.
void CVantorSessionManager::OnSessionEvent(VantorEvent* e) {
  HWND window = 0;
  {
    std::lock_guard lock(mu_);
    auto it = openWaiters_.find(e->sessionId);
    if (it == openWaiters_.end()) return;
    OpenWaiter& w = it->second;
    switch (e->type) {
      case VANTOR_SESSION_READY:
        // The first ready event ends the wait and is not passed on. A later one, after a
        // reconnect, finds done set and goes to the window.
        if (w.done) window = w.window;
        w.done = true;
        break;
      case VANTOR_SERVER_REQUEST:
      case VANTOR_SERVER_NOTICE:
        window = w.window;
        break;
      case VANTOR_SESSION_FAILED:
      case VANTOR_SESSION_TIMEOUT:
        // Once done, a failure is news for the window and the waiter goes. Before that it is the
        // result of the wait; the text is copied because the event is freed after delivery.
        if (w.done) {
          window = w.window;
          openWaiters_.erase(it);
        } else {
          w.result = e->type == VANTOR_SESSION_FAILED ? VANTOR_E_SESSION_FAILED : VANTOR_E_TIMEOUT;
          if (e->type == VANTOR_SESSION_FAILED) w.text = e->text;
        }
        break;
      default:  // 103, 106: the session has ended
        window = w.window;
        openWaiters_.erase(it);
        break;
    }
  }
  if (window) ::SendMessage(window, FamilyMessage(e->type), WPARAM(e), 0);
}

void CVantorSessionManager::OnSignEvent(VantorEvent*) {}

// Progress goes straight to the window, while a final event just marks the waiter, and the
// predicate in SendRequestAndWait picks that up at its next look. An event that comes after the
// wait has ended finds no waiter and is ignored.
void CVantorSessionManager::OnRequestEvent(VantorEvent* e) {
  HWND window = 0;
  {
    std::lock_guard lock(mu_);
    auto it = requestWaiters_.find(e->requestId);
    if (it == requestWaiters_.end()) return;
    RequestWaiter& w = it->second;
    switch (e->type) {
      case VANTOR_REQUEST_SENT_PART:
      case VANTOR_REQUEST_RECEIVED_PART: window = w.window; break;
      case VANTOR_REQUEST_REPLY:
        // Copied, since the body belongs to the queued event and is gone when delivery returns.
        w.reply.assign(e->body, e->body + e->bodyLength);
        w.replied = true;
        break;
      case VANTOR_REQUEST_TIMEOUT: w.result = VANTOR_E_TIMEOUT; break;
      case VANTOR_REQUEST_REPLY_ERROR: w.result = VANTOR_E_REPLY_ERROR; break;
      case VANTOR_REQUEST_PEER_CANCELLED: w.result = VANTOR_E_PEER_CANCELLED; break;
      case VANTOR_REQUEST_NO_SERVICE: w.result = VANTOR_E_NO_SERVICE; break;
      case VANTOR_REQUEST_NO_SESSION: w.result = VANTOR_E_NO_SESSION; break;
      default: break;
    }
  }
  if (window) ::SendMessage(window, FamilyMessage(e->type), WPARAM(e), 0);
}

// --- delivery, on the window's thread ---

void CVantorSessionManager::Deliver(VantorEvent& e) {
  int family = Family(e.type);
  if (family == 0) return;
  try {
    if (e.window) {
      ::SendMessage(e.window, FamilyMessage(e.type), WPARAM(&e), 0);
    } else if (e.sink) {
      // Only a sink the library knows to be alive gets anything.
      if (!SinkLive(e.sink)) return;
      if (family == 1) e.sink->OnSessionEvent(&e);
      else if (family == 2) e.sink->OnSignEvent(&e);
      else e.sink->OnRequestEvent(&e);
    } else if (e.callback) {
      e.callback(&e);
    }
  } catch (...) {
    qCWarning(lcVantor) << "an event receiver threw; ignored";
  }
}

// Takes one event at a time out of the queue under the lock and delivers it with the lock
// released. A receiver that runs its own message loop can thus enter here again and continue with
// the next event, without meeting the current one twice. Once a shutdown has begun, the rest stays
// in the queue.
void CVantorSessionManager::DeliverEvents() {
  for (;;) {
    std::unique_ptr<QueuedEvent> q;
    {
      std::lock_guard lock(mu_);
      if (stopping_ || events_.empty()) return;
      q = std::move(events_.front());
      events_.pop_front();
    }
    VantorEvent& e = q->event;
    if (e.type != VANTOR_SERVER_REQUEST && e.type != VANTOR_SERVER_NOTICE) {
      Deliver(e);
      std::lock_guard lock(mu_);
      // The hold from QueueEvent ends after the delivery and not when the event is taken out, or
      // Deliver might find the sink already gone.
      ReleaseSink(e.sink);
      continue;
    }
    // Offered to the logged-in sessions of the service on the link that
    // accept them, one at a time, until one claims it.
    std::set<uint32_t> offered;
    uint32_t last = 0;
    bool claimed = false;
    for (;;) {
      Owner owner;
      {
        std::lock_guard lock(mu_);
        SessionRecord* pick = nullptr;
        // The search starts from the beginning each time, because the map may have changed while
        // the receiver ran; an iterator kept across the call could be invalid. The set of offered
        // ids keeps a session from being asked twice and so ends the loop.
        for (auto& [id, s] : sessions_) {
          if (offered.count(id) || !s.ready || s.service != e.serviceId || s.linkId != e.linkId ||
              !s.acceptServerRequests)
            continue;
          pick = &s;
          break;
        }
        if (!pick) break;
        offered.insert(pick->id);
        last = pick->id;
        owner = pick->owner;
        // Entered before the receiver is called, so that it may answer with SendReply during the
        // event itself.
        if (e.type == VANTOR_SERVER_REQUEST) pick->pendingServerRequests.insert(e.requestId);
        // An extra hold for the length of the delivery: the session can be closed by another
        // thread once the lock is released, and its own hold goes with it.
        RetainSink(owner.sink);
      }
      e.sessionId = last;
      e.window = owner.window;
      e.sink = owner.sink;
      e.callback = owner.callback;
      e.cookie = owner.cookie;
      e.handled = 0;
      Deliver(e);
      std::lock_guard lock(mu_);
      ReleaseSink(owner.sink);
      if (e.handled) {
        claimed = true;
        break;
      }
      // A session that did not claim the request may not answer it either. It is looked up anew
      // because it may have been closed during its own event.
      if (e.type == VANTOR_SERVER_REQUEST)
        if (SessionRecord* s = FindSession(last)) s->pendingServerRequests.erase(e.requestId);
    }
    // A request nobody claims is answered with a cancellation, so the server is not left waiting;
    // the session id in it is 0 when no session qualified. An unclaimed notice needs no answer and
    // is simply dropped.
    if (e.type == VANTOR_SERVER_REQUEST && !claimed) {
      std::lock_guard lock(mu_);
      QueuePacket({4, e.linkId, last, e.requestId, e.serviceId, {}, 0, 0});
      PostWorker(kWorkerSend);
    }
  }
}

}  // namespace quill::vantor

// Returns one shared object that hands its calls on to the single manager. It is not counted or
// freed: Release and Shutdown both shut the manager down, and the object can be used again with
// Initialize. CreateSignClient, in contrast, makes a new object at each call.
IVantorLibrary* GetVantorLibrary() {
  using quill::vantor::CVantorSessionManager;
  struct Library final : IVantorLibrary {
    CVantorSessionManager& m = CVantorSessionManager::Instance();
    void* QueryInterface(int id) override {
      return id == 0 || id == VANTOR_IID_LIBRARY ? static_cast<IVantorLibrary*>(this) : nullptr;
    }
    IVantorSession* Initialize(void* client, const ProxyInfo* proxy, const char* folder, int count,
                               const uint32_t* services, HWND owner) override {
      return m.Initialize(client, proxy, folder, count, services, owner);
    }
    IVantorSession* GetSession() override { return &m; }
    void Shutdown() override { m.Shutdown(); }
    void DeleteSignCache() override { m.DeleteSignCache(); }
    void SetProxyInfo(const ProxyInfo* proxy) override { m.SetProxyInfo(proxy); }
    void SetAltProxyInfo(const ProxyInfo* proxy) override { m.SetAltProxyInfo(proxy); }
    void SetAddressRange(uint32_t address, uint32_t mask, int add) override { m.SetAddressRange(address, mask, add); }
    void SetClientParams(int first, int second) override { m.SetClientParams(first, second); }
    int ChangePassword(const char* host, int port, const char* user, int loginType, const char* password,
                       const char* newPassword, HWND window) override {
      return m.ChangePassword(host, port, user, loginType, password, newPassword, window);
    }
    void SetSessionFlagDefault(int flag) override { m.SetSessionFlagDefault(flag); }
    void* CreateSignClient() override { return static_cast<IVantorSignClient*>(new quill::vantor::CVantorSignClient(m)); }
    void LoadSignCenterList(const char* path) override { m.LoadSignCenterList(path); }
    int IsSignCenterListLoaded() override { return m.IsSignCenterListLoaded(); }
    int SetSignMode(int mode) override { return m.SetSignMode(mode); }
    void Release() override { m.Shutdown(); }
  };
  static Library library;
  return &library;
}

// The worker's side of the session manager: sign-ins one at a time, their
// completion, the links' fates, the sending of queued packets and the
// one-second timer.
#include "vantor_thread.h"

#include <algorithm>
#include <cstring>

#include "clock.h"
#include "md5.h"
#include "session_texts.h"
#include "sign_data.h"
#include "text_codec.h"
#include "vantor_connection.h"
#include "vantor_login.h"
#include "vantor_session_manager.h"
#include "vantor_signer.h"
#include "win_thread.h"

namespace quill::vantor {
namespace {

// Work reaches this thread as posted messages and timer ticks. Each posted message reaps retired
// objects first, before new work can retire more.
class CVantorThread : public CWinThread {
 public:
  explicit CVantorThread(CVantorSessionManager& m) : manager_(m) {}

  BOOL InitInstance() override {
    // A timer without a window belongs to the thread that sets it, so it is set here, on the
    // worker itself.
    timer_ = ::SetTimer(0, 0, 1000, &CVantorThread::Tick);
    return TRUE;
  }

  BOOL PreTranslateMessage(MSG* msg) override {
    // Messages posted to the thread carry no window. The timer's own message has none either; it
    // falls to the default below, so that normal dispatch can call Tick.
    if (msg->hwnd != 0) return FALSE;
    switch (msg->message) {
      case kWorkerStartSignIn: manager_.ReapRetired(); manager_.StartNextSignIn(); return TRUE;
      case kWorkerSend: manager_.ReapRetired(); manager_.SendQueued(); return TRUE;
      case kWorkerCloseUnused: manager_.ReapRetired(); manager_.CloseUnusedLinks(); return TRUE;
      case kWorkerStartSigned: manager_.ReapRetired(); manager_.StartSignedSessions(); return TRUE;
      default: return FALSE;
    }
  }

  int ExitInstance() override {
    if (timer_) ::KillTimer(0, timer_);
    manager_.OnWorkerExit();
    return CWinThread::ExitInstance();
  }

 private:
  // A timer procedure gets no pointer of the caller's, so the manager is reached through its
  // single instance.
  static void Tick(HWND, UINT, UINT_PTR, DWORD) { CVantorSessionManager::Instance().OnTimer(); }

  CVantorSessionManager& manager_;
  UINT_PTR timer_ = 0;
};

// Cuts text to size - 1 bytes and adds the null, without splitting a UTF-8 character. With size 16
// and a three-byte character at bytes 14 to 16, n starts at 15, finds a continuation byte there,
// and steps back to 14, so the whole character is left out. size must be at least 1.
void Fill(char* field, size_t size, const std::string& text) {
  size_t n = std::min(text.size(), size - 1);
  while (n > 0 && n < text.size() && (uint8_t(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}

void FillServer(VantorEvent& e, const CVantorConnection& link) {
  e.serverKey = link.serverKey;
  Fill(e.serverAddress, sizeof e.serverAddress, link.host);
  e.serverPort = uint32_t(link.port);
  Fill(e.serverName, sizeof e.serverName, link.serverName);
}

void SetText(VantorEvent& e, const std::string& text) { Fill(e.text, sizeof e.text, text); }

}  // namespace

CWinThread* StartVantorThread(CVantorSessionManager& manager) {
  auto* thread = new CVantorThread(manager);
  // Otherwise the object would delete itself when the thread ends, and the pointer returned here
  // would dangle.
  thread->m_bAutoDelete = FALSE;
  if (!thread->CreateThread(CREATE_SUSPENDED)) {
    delete thread;
    return nullptr;
  }
  thread->ResumeThread();
  return thread;
}

// --- retired objects ---

void CVantorSessionManager::ReleaseSigner() {
  // The signer is parked, not deleted, because the callback of its own socket may be what is
  // running now. Clearing signer_ lets the next sign-in start. The callers here hold mu_.
  if (!signer_) return;
  signer_->socket.Close();
  retiredSigners_.push_back(signer_);
  signer_ = nullptr;
}

// Ownership moves to retiredLinks_, so pointers to the link stay valid until the next reaping. A
// link that is not listed, such as one retired before, is left alone.
void CVantorSessionManager::RetireLink(CVantorConnection* link) {
  auto it = std::find_if(links_.begin(), links_.end(), [&](const auto& l) { return l.get() == link; });
  if (it == links_.end()) return;
  retiredLinks_.push_back(std::move(*it));
  links_.erase(it);
}

// Deleted only when no socket event of theirs is running.
void CVantorSessionManager::ReapRetired() {
  if (SocketDepth() > 0) return;
  // Both lists are swapped out under the lock and destroyed after it, so the destructors run
  // without mu_.
  std::vector<std::unique_ptr<CVantorConnection>> links;
  std::vector<CVantorSessionSigner*> signers;
  {
    std::lock_guard lock(mu_);
    links.swap(retiredLinks_);
    signers.swap(retiredSigners_);
  }
  for (CVantorSessionSigner* s : signers) delete s;
}

void CVantorSessionManager::OnWorkerExit() {
  {
    // Declared before the lock, so it is destroyed after the lock is released and the links die
    // outside mu_.
    std::vector<std::unique_ptr<CVantorConnection>> links;
    std::lock_guard lock(mu_);
    ReleaseSigner();
    for (CVantorSessionSigner* s : retiredSigners_) delete s;
    retiredSigners_.clear();
    for (auto& l : links_) l->Close();
    links.swap(links_);
    for (auto& l : retiredLinks_) links.push_back(std::move(l));
    retiredLinks_.clear();
  }
  // Left behind by a shutdown, the worker frees what the shutdown left
  // to it; then the library may be initialised again.
  std::lock_guard exit(exitMu_);
  // exitMu_ guards both flags. When the shutdown did not leave the worker behind, the records stay
  // untouched and workerEnded_ reports the end.
  if (workerLeft_) {
    {
      std::lock_guard lock(mu_);
      FreeRecords();
    }
    workerLeft_ = false;
  } else {
    workerEnded_ = true;
  }
}

void CVantorSessionManager::AddLink(std::unique_ptr<CVantorConnection> link) {
  std::lock_guard lock(mu_);
  links_.push_back(std::move(link));
}

// Id 0 means no link, as a session has before it is attached. The pointer outlives the lock; on
// the worker it holds until the next reaping.
CVantorConnection* CVantorSessionManager::FindLink(uint32_t linkId, bool loggedInOnly) {
  std::lock_guard lock(mu_);
  if (linkId == 0) return nullptr;
  for (auto& l : links_)
    if (l->linkId == linkId && (!loggedInOnly || l->loggedIn())) return l.get();
  return nullptr;
}

// Takes no lock itself: the callers here hold mu_. A link that is still logging in is returned
// too.
CVantorConnection* CVantorSessionManager::FindLinkByKey(uint16_t key) {
  for (auto& l : links_)
    if (l->serverKey == key) return l.get();
  return nullptr;
}

bool CVantorSessionManager::LinkInUse(uint32_t linkId) {
  std::lock_guard lock(mu_);
  if (linkId == 0) return false;
  for (const auto& [id, s] : sessions_)
    if (s.linkId == linkId) return true;
  return false;
}

// A snapshot, so that a caller can walk it while links are closed and taken out of links_.
std::vector<CVantorConnection*> CVantorSessionManager::Links() {
  std::lock_guard lock(mu_);
  std::vector<CVantorConnection*> out;
  for (auto& l : links_) out.push_back(l.get());
  return out;
}

// --- sign-ins ---

void CVantorSessionManager::StartNextSignIn() {
  std::unique_lock lock(mu_);
  // signer_ doubles as the busy mark: while it is set no other sign-in starts. Whoever ends a
  // sign-in posts kWorkerStartSignIn, and that message brings the next waiting session here.
  if (signer_ || !client_) return;
  SessionRecord* s = nullptr;
  for (auto& [id, candidate] : sessions_) {
    // A double sign-in whose first half is kept waits for its second.
    bool pending = !candidate.signStarted ||
                   (candidate.doubleSign && !candidate.secondSign && !candidate.kept.empty());
    if (pending && candidate.retryCountdown == 0) {
      s = &candidate;
      break;
    }
  }
  if (!s) return;
  // A try is counted when it starts. With a count of 2 the first start leaves 1, so a failure is
  // retried; the second leaves 0, and a failure then ends the session. The second half of a double
  // sign-in uses up one as well.
  if (s->retryCount > 0) --s->retryCount;
  auto* signer = new CVantorSessionSigner(s->id, SocketFactory());
  // Set before the lock is given up below, so that no second sign-in begins while the client is
  // being asked.
  signer_ = signer;
  if (!s->signOnly) {
    CVantorConnection* serving = nullptr;
    for (auto& l : links_)
      if (l->Serves(s->service)) {
        serving = l.get();
        break;
      }
    // A link that already serves the service makes a sign-in needless. If it is still logging in,
    // the session just keeps its id, and LinkLoggedIn reports it ready later.
    if (serving) {
      s->signStarted = 1;
      s->linkId = serving->linkId;
      if (serving->loggedIn()) {
        s->ready = 1;
        s->logonTimeout = 0;
        auto e = SessionEvent(*s, VANTOR_SESSION_READY);
        FillServer(e->event, *serving);
        QueueEvent(std::move(e));
      }
      ReleaseSigner();
      PostWorker(kWorkerStartSignIn);
      return;
    }
  }
  // The search above takes a session already started only when its first half is kept, so the flag
  // alone tells the halves apart.
  const bool second = s->signStarted;
  if (second) s->secondSign = 1;
  else s->signStarted = 1;
  // Once the lock is open the session may be removed, so s must not be used again before
  // FindSession has found it anew.
  uint32_t sessionId = s->id;
  int altSign = s->altSign;
  lock.unlock();

  SignCenterAddress* addresses = nullptr;
  int count = 0, loginType = 99, passwordLength = 32;
  char user[256] = {};
  char password[32] = {};
  int supplied = 0;
  // The second half renews at the sign centre the observer names; what
  // GetLoginInfo answered does not count for it.
  char resignHost[256] = {};
  int resignPort = 0;
  // The addresses are copied and the client's buffer given back at once.
  std::vector<SignCenterAddress> given;
  CallClient([&](IVantorClient& client) {
    supplied = client.GetLoginInfo(&addresses, &count, &loginType, user, password, &passwordLength, altSign);
    if (addresses && count > 0) given.assign(addresses, addresses + count);
    if (addresses) client.FreeBuffer(addresses);
    if (second) {
      IVantorSignObserver* observer = Observer(client);
      supplied = observer && observer->GetResignData(resignHost, &resignPort) && resignHost[0];
      // A host that fills the whole buffer is cut by one byte, so that it can be used as a C
      // string.
      resignHost[sizeof resignHost - 1] = 0;
    }
  });

  lock.lock();
  s = FindSession(sessionId);
  // The signer may have been retired while the lock was open, so it is compared by address before
  // anything in it is touched.
  if (!s || signer_ != signer) {
    if (signer_ == signer) ReleaseSigner();
    PostWorker(kWorkerStartSignIn);
    std::memset(password, 0, sizeof password);
    return;
  }
  // The client writes this length back: 40 is taken as 32 and -1 as 0, which keeps the copy inside
  // the buffer.
  passwordLength = std::clamp(passwordLength, 0, 32);
  signer->password.assign(password, password + passwordLength);
  std::memset(password, 0, sizeof password);
  signer->loginType = loginType;
  signer->user.assign(user, strnlen(user, sizeof user));
  signer->altSign = altSign;
  // An empty address list counts as a refusal, except in the second half, which has its own host.
  if (!supplied || (!second && given.empty())) {
    auto e = SessionEvent(*s, s->signOnly ? VANTOR_SIGN_FAILED : VANTOR_SESSION_FAILED);
    e->event.declined = 1;
    SetText(e->event, GetCommErrorText(kCommUserCancelled));
    QueueEvent(std::move(e));
    RemoveSession(sessionId);
    ReleaseSigner();
    PostWorker(kWorkerStartSignIn);
    return;
  }
  // Sign data of this user kept from an earlier sign-in serves at once.
  if (s->cacheAllowed && !s->signOnly && !second) {
    Bytes cached = signCache_.ReadSign(altSign, loginType, signer->user, signer->password, s->service,
                                       wp::CurrentClock().UnixSeconds());
    if (!cached.empty()) {
      // Cached data is the final one of a double sign-in.
      if (s->doubleSign) s->secondSign = 1;
      // SignCompleted gives up its lock around client calls. If this one were still held, its
      // unlock would not free mu_, which is locked in nested fashion.
      lock.unlock();
      SignCompleted(signer, 0, std::move(cached), true);
      lock.lock();
      return;
    }
  }
  std::vector<SignCentre> centres;
  if (second) centres.push_back({resignHost, resignPort});
  else
    for (const SignCenterAddress& a : given)
      centres.push_back({std::string(a.host, strnlen(a.host, sizeof a.host)), a.port});
  uint8_t key[32] = {};
  uint32_t flags = 0;
  CallClient([&](IVantorClient& client) { client.GetExtraSignData(key, &flags); });
  // The low 16 bits are the mode: 0x10005 gives mode 5, and 0x10000 gives mode 0, an exchange
  // without the key.
  uint16_t modeValue = uint16_t(flags & 0xFFFF);
  signer->proxy = ChooseProxy(centres.front().host);
  // The restricted server port names no gateway for this library.
  signer->proxy.serverPort = 0;
  // Holds the bare signer pointer; SignCompleted compares it with signer_ first, so the answer of
  // a sign-in that is no longer current is dropped.
  auto completion = [this, signer](int kind, Bytes data) { SignCompleted(signer, kind, std::move(data), false); };
  int answer = 0;
  if (second) {
    auto released = [this](const uint8_t* newKey) {
      CallClient([&](IVantorClient& client) { client.ReleaseExtraSignData(newKey); });
    };
    // s->kept is the sign data of the first half. Key and callback are passed only with a nonzero
    // mode, because StartRenewal refuses them with mode 0.
    answer = signer->socket.StartRenewal(resignHost, resignPort, s->kept, s->service, ownerWindow_, signer->proxy,
                                         completion, modeValue, modeValue ? key : nullptr,
                                         modeValue ? released : std::function<void(const uint8_t*)>{});
  } else if (signCenterListLoaded_) {
    // A loaded sign-centre list answers for every sign centre.
    Bytes local = BuildLocalSignData(s->service);
    // Both outcomes are posted, so they reach SignCompleted after this method has returned and
    // given up its lock, just as an answer from a sign centre does.
    if (ReadSignData(local.data(), local.size()).servers.empty()) {
      std::string text = "服务[" + std::to_string(s->service) + "]不被支持，没有可用的服务器";
      signer->socket.PostLocalResult(1, Bytes(text.begin(), text.end()), completion);
    } else {
      signer->socket.PostLocalResult(0, std::move(local), completion);
    }
  } else {
    // The client learns the new key of a keyed exchange, outside the lock.
    auto released = [this](const uint8_t* newKey) {
      CallClient([&](IVantorClient& client) { client.ReleaseExtraSignData(newKey); });
    };
    if (altSign) {
      // The first 4 password bytes become the value, padded with zeros if the password is shorter.
      // An empty password gives four zeros, which StartAlternativeSign answers with 1.
      uint8_t value[4] = {};
      std::memcpy(value, signer->password.data(), std::min<size_t>(signer->password.size(), 4));
      answer = signer->socket.StartAlternativeSign(centres, signer->user, loginType, s->service, value, key,
                                                   ownerWindow_, signer->proxy, completion, released);
      std::memset(value, 0, sizeof value);
    } else {
      answer = signer->socket.StartSign(centres, signer->user, loginType, s->service, signer->password,
                                        ownerWindow_, signer->proxy, completion, modeValue, modeValue ? key : nullptr,
                                        modeValue ? released : std::function<void(const uint8_t*)>{});
    }
  }
  std::memset(key, 0, sizeof key);
  // Either a connection attempt or a posted local answer is on its way; signer_ stays set until
  // SignCompleted has taken the result.
  if (answer == 0) return;
  // The start failed at once: retried after the delay, or the end.
  if (answer != 1 && s->retryCount > 0) {
    // Clearing both flags sends a double sign-in back to its first half. With a delay of 5 the
    // session is passed over until the fifth tick of OnTimer; with 0 the message posted below
    // starts it again.
    s->signStarted = 0;
    if (s->doubleSign) s->secondSign = 0;
    s->retryCountdown = s->retryDelay;
    s->cacheAllowed = 1;
  } else {
    auto e = SessionEvent(*s, s->signOnly ? VANTOR_SIGN_FAILED : VANTOR_SESSION_FAILED);
    if (answer == 1) {
      SetText(e->event, GetCommErrorText(kCommSignError));
    } else if (answer == 2) {
      SetText(e->event, GetCommErrorText(kCommSignInternal));
      e->event.signCode = 4;
    } else if (answer == 10022 || answer == 10060 || answer == 10061) {
      int code = answer == 10022 ? kCommNetworkDown : answer == 10060 ? kCommNoResponse : kCommCannotConnect;
      SetText(e->event, WithNumber(GetCommErrorText(code), answer));
    } else {
      SetText(e->event, WithNumber(GetCommErrorText(kCommSignUndefined), answer));
    }
    QueueEvent(std::move(e));
    RemoveSession(sessionId);
  }
  ReleaseSigner();
  PostWorker(kWorkerStartSignIn);
}

// Sessions opened with sign data the caller holds: no sign-in, straight to
// the link that serves the service, the link of the server key, or a new
// one at the given host.
void CVantorSessionManager::StartSignedSessions() {
  // While the depth is raised ReapRetired deletes nothing, so links retired during this pass stay
  // valid to its end.
  SocketDepthGuard depth;
  std::lock_guard lock(mu_);
  std::deque<SignedStart> starts;
  starts.swap(signedStarts_);
  for (SignedStart& start : starts) {
    SessionRecord* s = FindSession(start.sessionId);
    if (!s) continue;
    CVantorConnection* link = nullptr;
    for (auto& l : links_)
      if (l->Serves(s->service)) {
        link = l.get();
        break;
      }
    if (!link && start.serverKey != 0) {
      link = FindLinkByKey(start.serverKey);
      // The link is entered as serving this service too, so later sessions for it can share the
      // connection.
      if (link && !link->Serves(s->service)) link->serviceSet.push_back(s->service);
    }
    if (link) {
      s->linkId = link->linkId;
      if (link->loggedIn()) {
        s->ready = 1;
        s->logonTimeout = 0;
        auto e = SessionEvent(*s, VANTOR_SESSION_READY);
        FillServer(e->event, *link);
        QueueEvent(std::move(e));
      }
      continue;
    }
    SignServer server;
    server.key = start.serverKey;
    server.port = uint32_t(start.port);
    server.address = start.host;
    AttachNewLink(*s, std::move(start.data), server, false);
  }
}

// Takes the outcome of a sign-in, whether from a sign centre, a local answer or the cache: 0 is
// sign data, 2 a code with text, anything else a failure text. While the signer is still current
// each path ends in finish, which frees the place for the next sign-in.
void CVantorSessionManager::SignCompleted(CVantorSessionSigner* signer, int result, Bytes data, bool fromCache) {
  SocketDepthGuard depth;
  std::unique_lock lock(mu_);
  // Only a sign-in still current ends here. An empty block ends it too
  // (as sign data that does not add up, or a failure without a text):
  // ignored, it would keep every later sign-in waiting.
  if (!signer_ || signer != signer_) return;
  SessionRecord* s = FindSession(signer->sessionId);
  auto finish = [&] {
    ReleaseSigner();
    PostWorker(kWorkerStartSignIn);
  };
  if (!s) {
    finish();
    return;
  }
  uint32_t sessionId = s->id;
  if (result == 0) {
    if (s->signOnly) CompleteSignOnly(*s, std::move(data), *signer);
    else CompleteNormal(*s, std::move(data), fromCache, signer);
    finish();
    return;
  }
  if (result == 2) {
    // The code is two bytes, low byte first: 07 00 reads as 7. A shorter block reads as code 0
    // with an empty text.
    uint16_t code = data.size() >= 2 ? uint16_t(data[0] | data[1] << 8) : 0;
    std::string carried(data.begin() + std::min<size_t>(2, data.size()), data.end());
    carried.resize(strnlen(carried.c_str(), carried.size()));
    if (code == 7 || code == 25) {
      // Copied because the signer may be retired while the client is asked without the lock.
      int loginType = signer->loginType;
      std::string user = signer->user;
      lock.unlock();
      int renewed = 0;
      CallClient([&](IVantorClient& client) {
        renewed = code == 7 ? client.AskPassword() : client.OnTemporaryPassword(loginType, user.c_str());
      });
      lock.lock();
      s = FindSession(sessionId);
      if (!s) {
        // The current signer may be another one by now, and finish would release that one instead.
        if (signer_ == signer) finish();
        return;
      }
      if (renewed) {
        // The next start asks the client for its log-in data again.
        s->signStarted = 0;
        if (s->doubleSign) s->secondSign = 0;
        if (signer_ == signer) finish();
        return;
      }
    }
    auto e = SessionEvent(*s, s->signOnly ? VANTOR_SIGN_FAILED : VANTOR_SESSION_FAILED);
    e->event.signCode = code;
    SetText(e->event, GetSignServerErrorText(code, carried));
    QueueEvent(std::move(e));
    RemoveSession(sessionId);
    if (signer_ == signer) finish();
    return;
  }
  // The failure text is dropped while a retry is left, so the client hears of the last failure
  // alone.
  if (s->retryCount > 0) {
    s->signStarted = 0;
    if (s->doubleSign) s->secondSign = 0;
    s->retryCountdown = s->retryDelay;
  } else {
    auto e = SessionEvent(*s, s->signOnly ? VANTOR_SIGN_FAILED : VANTOR_SESSION_FAILED);
    SetText(e->event, std::string(data.begin(), data.end()));
    QueueEvent(std::move(e));
    RemoveSession(sessionId);
  }
  finish();
}

// Every valid sign data is shown to an observing client, with the mark of
// a double sign-in's second half.
void CVantorSessionManager::TellObserver(const SessionRecord& s, const Bytes& data) {
  SignDataView v = ReadSignData(data.data(), data.size());
  // Data that does not parse is passed over in silence; the callers decide what becomes of the
  // session.
  if (!v.valid) return;
  CallClient([&](IVantorClient& client) {
    if (IVantorSignObserver* observer = Observer(client))
      observer->OnSignRecord(v.user.c_str(), v.userNumber, s.doubleSign && s.secondSign);
  });
}

// The sign data goes to the owner with the local end of the sign
// connection; the session ends with it.
void CVantorSessionManager::CompleteSignOnly(SessionRecord& s, Bytes data, const CVantorSessionSigner& signer) {
  TellObserver(s, data);
  if (s.doubleSign && !s.secondSign) {
    // The first half: kept for the renewal the worker starts next.
    s.kept = std::move(data);
    // The session stays. With kept filled and secondSign still 0, StartNextSignIn picks it again
    // on the message finish posts.
    return;
  }
  s.ready = 1;
  auto e = SessionEvent(s, VANTOR_SIGN_READY);
  e->event.linkId = 0;
  e->event.localAddress = signer.socket.localAddress();
  e->event.localPort = signer.socket.localPort();
  e->body = std::move(data);
  QueueEvent(std::move(e));
  // Destroys the record behind s, so it comes last.
  RemoveSession(s.id);
}

// Turns sign data into a link: checks it, shows it to the observer, caches it, lets the client
// choose a server, then joins the link with that server key or opens a new one. Failures leave the
// signer alone, since SignCompleted releases it afterwards in each case.
void CVantorSessionManager::CompleteNormal(SessionRecord& s, Bytes data, bool fromCache,
                                           const CVantorSessionSigner* signer) {
  SignDataView v = ReadSignData(data.data(), data.size());
  // Sign data that cannot travel in one log-in fragment is no use either.
  bool usable = v.valid && kLoginHeadSize + data.size() <= 0xFFFF;
  const bool firstHalf = s.doubleSign && !s.secondSign;
  if (usable) TellObserver(s, data);
  // A first half may name no servers, because it serves merely to open the renewal; final sign
  // data without a server leads nowhere.
  if (!usable || (v.servers.empty() && !firstHalf)) {
    if (fromCache) {
      // Cached data that leads nowhere: a fresh sign-in without the cache.
      s.cacheAllowed = 0;
      s.signStarted = 0;
      if (s.doubleSign) s.secondSign = 0;
      s.linkId = 0;
      return;
    }
    EndSession(s, VANTOR_SESSION_FAILED, GetCommErrorText(usable ? kCommNoServiceServer : kCommBadSignData), false);
    return;
  }
  // Sign data that came from the cache is not written again, as that would store it under a new
  // time; a first half is not final and stays out.
  if (!fromCache && !firstHalf && signer)
    signCache_.WriteSign(signer->altSign, signer->loginType, signer->user, signer->password, s.service, data,
                         wp::CurrentClock().UnixSeconds());
  if (firstHalf) {
    // Kept for the renewal the worker starts next; no link yet.
    s.kept = std::move(data);
    return;
  }
  size_t index = 0;
  CallClient([&](IVantorClient& client) {
    IVantorServerChooser* chooser = Chooser(client);
    if (!chooser) return;
    int asked = chooser->ChooseSignedServer(int(v.servers.size()), data.data() + kSignDataMinimum);
    // An answer outside the list keeps the first server: with three servers, -1 and 3 both leave
    // index at 0.
    if (asked >= 0 && size_t(asked) < v.servers.size()) index = size_t(asked);
  });
  const SignServer chosen = v.servers[index];
  // Key 0 identifies no server, so such an entry gets a new link even if another link goes to the
  // same host.
  if (chosen.key != 0) {
    if (CVantorConnection* link = FindLinkByKey(chosen.key)) {
      if (!link->Serves(s.service)) link->serviceSet.push_back(s.service);
      s.linkId = link->linkId;
      if (link->loggedIn()) {
        s.ready = 1;
        s.logonTimeout = 0;
        auto e = SessionEvent(s, VANTOR_SESSION_READY);
        FillServer(e->event, *link);
        QueueEvent(std::move(e));
      }
      return;
    }
  }
  AttachNewLink(s, std::move(data), chosen, fromCache);
}

// Sets up a link for the session and puts it in links_ once its connection attempt has begun. If
// the attempt fails at once, the session is scheduled again or ends with an event. Called with mu_
// held.
void CVantorSessionManager::AttachNewLink(SessionRecord& s, Bytes data, const SignServer& chosen, bool fromCache) {
  auto link = std::make_unique<CVantorConnection>(*this, SocketFactory());
  link->linkId = NextLinkId();
  link->fromCache = fromCache;
  link->services = s.services;
  link->service = s.service;
  link->serviceSet = {s.service};
  link->param = s.param;
  link->serverKey = chosen.key;
  link->host = wp::FromCodePage(chosen.address, CP_GBK);
  link->port = int(chosen.port);
  link->signData = std::move(data);
  link->proxy = ChooseProxy(link->host);
  // Set before anything can fail, because LinkClosed finds the sessions of a link by this id.
  s.linkId = link->linkId;
  if (fromCache) {
    // Sign data from the cache: the server list cached with it decides
    // where the link goes, and an extra link to the sign data's server
    // brings that list up to date.
    CachedServers cached;
    if (signCache_.ReadServers(s.service, wp::CurrentClock().UnixSeconds(), cached) && !cached.records.empty()) {
      // On false the record behind s is gone, so nothing on the way back may use it.
      if (!ChooseCachedServer(s.id, *link, cached)) return;
      if (link->serverChoiceFailed) {
        // Closed at once: the session is retried or fails, declined.
        CVantorConnection* failed = link.get();
        // The link has to be listed before LinkClosed, so that RetireLink finds it and takes over
        // its ownership.
        links_.push_back(std::move(link));
        LinkClosed(*failed, 0);
        return;
      }
      auto extra = std::make_unique<CVantorConnection>(*this, SocketFactory());
      extra->linkId = NextLinkId();
      extra->extraLink = true;
      extra->service = s.service;
      extra->host = wp::FromCodePage(chosen.address, CP_GBK);
      extra->port = int(chosen.port);
      extra->signData = link->signData;
      extra->proxy = ChooseProxy(extra->host);
      // No session carries the id of this extra link. If it cannot start it is dropped without an
      // event, and the session's own link goes on.
      if (extra->Connect() == 0) links_.push_back(std::move(extra));
    }
  }
  bool socketFailed = false;
  int error = link->Connect(&socketFailed);
  if (error == 0) {
    links_.push_back(std::move(link));
    return;
  }
  // A failed socket is not retried even when tries are left; other connection errors are.
  if (s.retryCount > 0 && !socketFailed) {
    s.signStarted = 0;
    if (s.doubleSign) s.secondSign = 0;
    s.linkId = 0;
    s.cacheAllowed = 1;
    s.retryCountdown = s.retryDelay;
    PostWorker(kWorkerStartSignIn);
    return;
  }
  auto e = SessionEvent(s, VANTOR_SESSION_FAILED);
  SetText(e->event, socketFailed ? GetCommErrorText(kCommSocketFailed)
                                 : WithNumber(GetCommErrorText(kCommConnectFailed), error));
  QueueEvent(std::move(e));
  RemoveSession(s.id);
}

// The entry of a server list that another logged-in link of one of the
// wanted services (in their order) already uses; -1 when none.
int CVantorSessionManager::EntryInUse(const std::vector<std::string>& addresses, const std::vector<uint32_t>& wanted,
                                      const CVantorConnection* except) {
  // Taken although ChooseCachedServer is entered with mu_ held, so mu_ has to allow nested locking
  // by one thread.
  std::lock_guard lock(mu_);
  for (uint32_t service : wanted)
    for (auto& other : links_) {
      if (other.get() == except || !other->loggedIn() || other->service != service) continue;
      // Link hosts are kept in UTF-8 and the listed addresses in the code page, so the host is
      // converted back before comparing.
      std::string host = wp::ToCodePage(other->host, CP_GBK);
      for (size_t i = 0; i < addresses.size(); ++i)
        if (addresses[i] == host) return int(i);
    }
  return -1;
}

// Picks the server of a link from the cached list: the one entry, an entry
// another link already uses, or the client's choice (asked without the
// lock). A valid choice moves the link there; none marks it failed. False
// when the session went meanwhile (the link is then dropped).
bool CVantorSessionManager::ChooseCachedServer(uint32_t sessionId, CVantorConnection& link,
                                               const CachedServers& cached) {
  const int n = int(cached.records.size());
  std::vector<ServerListRecord> records(cached.records.size());
  std::vector<std::string> addresses;
  for (size_t i = 0; i < records.size(); ++i) {
    std::memcpy(records[i].bytes, cached.records[i].data(), kServerRecordSize);
    // The address is the 16-byte field at offset 54 of a record; the port is read further down
    // from the 4 bytes at offset 72.
    addresses.emplace_back(wp::FieldText(reinterpret_cast<const char*>(records[i].bytes + 54), 16));
  }
  int index = n == 1 ? 0 : EntryInUse(addresses, link.services, &link);
  if (index < 0) {
    int chosen = -1;
    bool picked = false;
    // One unlock frees the mutex only if it is held once. SignCompleted's lock is the only one
    // here, because StartNextSignIn opens its own before passing on cached data.
    mu_.unlock();
    CallClient([&](IVantorClient& client) {
      picked = client.SelectServer(link.service, cached.name.c_str(), n, records.data(), &chosen);
    });
    mu_.lock();
    if (picked && chosen >= 0 && chosen < n) index = chosen;
  }
  if (!FindSession(sessionId)) return false;
  if (index < 0) {
    link.serverChoiceFailed = true;
    link.errorText = GetCommErrorText(kCommNoServerChosen);
    // Lets LinkClosed treat this as an ordinary failure and use the session's remaining retries;
    // with the mark left set, the retry branch would be skipped.
    link.fromCache = false;
    return true;
  }
  const ServerListRecord& r = records[size_t(index)];
  link.host = wp::FromCodePage(addresses[size_t(index)], CP_GBK);
  link.port = int(LoadU32LE(r.bytes + 72));
  link.serverName = ServerName(r);
  link.proxy = ChooseProxy(link.host);
  return true;
}

// --- sending, closing, the timer ---

void CVantorSessionManager::SendQueued() {
  std::deque<QueuedPacket> packets;
  {
    std::lock_guard lock(mu_);
    // The queue is emptied in one step under the lock, so packets queued during the sending wait
    // for the next message.
    packets.swap(packets_);
  }
  for (QueuedPacket& p : packets) {
    // Cancels need a logged-in link; the other kinds go to the link whatever its state. A packet
    // whose link is gone is dropped.
    CVantorConnection* link = FindLink(p.linkId, p.kind == 4);
    if (!link) continue;
    const int size = int(p.data.size());
    switch (p.kind) {
      case 1:
        link->SendRequest(p.data.data(), size, p.service, p.id, 2, false, false, p.encipher);
        break;
      case 2: {
        {
          std::lock_guard lock(mu_);
          if (SessionRecord* s = FindSession(p.sessionId)) s->pendingServerRequests.erase(p.id);
        }
        // erase returns 1 only while the server's request is still open, so a second reply to the
        // same id is not sent.
        if (link->inboundRequests.erase(p.id))
          link->SendReply(p.data.data(), size, p.service, p.id, 2, false, false, p.encipher);
        break;
      }
      case 3:
        link->SendNotice(p.data.data(), size, p.service, p.id, 2, false, false, p.encipher);
        break;
      case 4:
        if (KindOf(p.id) == kServerRequest) link->inboundRequests.erase(p.id);
        // The reason is 2 when the session was closed and 0 for a plain cancel; OnTimer passes 1
        // for a timeout.
        link->CancelPacket(p.id, p.closedSession ? 2 : 0);
        break;
      default:
        break;
    }
  }
}

void CVantorSessionManager::CloseUnusedLinks() {
  std::lock_guard lock(mu_);
  std::set<uint32_t> used;
  for (const auto& [id, s] : sessions_) used.insert(s.linkId);
  // Collected first, because RetireLink takes entries out of links_ and would upset a walk over
  // it.
  std::vector<CVantorConnection*> unused;
  // Links still logging in are spared; LinkLoggedIn closes them if no session wants them by then.
  for (auto& l : links_)
    if (l->loggedIn() && !used.count(l->linkId)) unused.push_back(l.get());
  for (CVantorConnection* l : unused) {
    l->Close();
    RetireLink(l);
  }
  // A signer whose session is gone would otherwise hold up later sign-ins until its exchange
  // ended.
  if (signer_ && !FindSession(signer_->sessionId)) {
    ReleaseSigner();
    PostWorker(kWorkerStartSignIn);
  }
}

// Runs once a second on the worker. Countdowns and events are handled under the lock; cancels and
// heartbeats follow once it is released.
void CVantorSessionManager::OnTimer() {
  ReapRetired();
  std::vector<std::pair<uint32_t, uint32_t>> cancels;  // link, request
  {
    std::lock_guard lock(mu_);
    std::vector<uint32_t> ended;
    for (auto& [id, s] : sessions_) {
      if (s.ready) continue;
      if (s.retryCount > 0 && s.retryCountdown > 0 && --s.retryCountdown == 0) PostWorker(kWorkerStartSignIn);
      // Runs on during the waits between retries, so the limit covers all tries together. The ids
      // are collected because RemoveSession would disturb this loop.
      if (s.logonTimeout > 0 && --s.logonTimeout == 0) ended.push_back(id);
    }
    for (uint32_t id : ended) {
      SessionRecord& s = sessions_[id];
      auto e = SessionEvent(s, s.signOnly ? VANTOR_SIGN_TIMEOUT : VANTOR_SESSION_TIMEOUT);
      SetText(e->event, GetCommErrorText(kCommTimeout));
      e->event.serviceId = s.service;
      QueueEvent(std::move(e));
      RemoveSession(id);
    }
    if (!ended.empty()) PostWorker(kWorkerCloseUnused);
    std::vector<uint32_t> expired;
    for (auto& [id, r] : requests_) {
      // A request without a timeout is left out of the stall check as well.
      if (r.timeout <= 0) continue;
      if (--r.timeout == 0) {
        expired.push_back(id);
        continue;
      }
      // No byte on the request's link for the stall time: the same end.
      CVantorConnection* link = FindLink(r.linkId, true);
      // A missing link counts as silent. The bytes are those of the whole link, so traffic for
      // another request also restarts the count. With stallSeconds_ at 3, the third silent tick in
      // a row ends the request.
      uint64_t bytes = link ? link->receivedBytes() : r.seenBytes;
      if (bytes != r.seenBytes) {
        r.seenBytes = bytes;
        r.silentSeconds = 0;
      } else if (++r.silentSeconds >= stallSeconds_) {
        expired.push_back(id);
      }
    }
    // Puts the timeout events in order of request id, whatever order the container gives.
    std::sort(expired.begin(), expired.end());
    for (uint32_t id : expired) {
      const RequestRecord& r = requests_[id];
      auto e = RequestEvent(r, VANTOR_REQUEST_TIMEOUT);
      SetText(e->event, GetCommErrorText(kCommRequestTimeout));
      QueueEvent(std::move(e));
      // Noted before ForgetRequest, which ends the record behind r; the cancel itself is sent
      // after the lock is released.
      cancels.emplace_back(r.linkId, id);
      ForgetRequest(id);
    }
  }
  for (auto [linkId, id] : cancels)
    if (CVantorConnection* link = FindLink(linkId, true)) link->CancelPacket(id, 1);
  for (CVantorConnection* link : Links()) {
    link->CountIdleSecond();
    // A count of 10 sends nothing yet; 11 does.
    if (link->loggedIn() && link->idleCount() > 10) link->SendHeartbeat();
  }
}

// --- what the links report ---

void CVantorSessionManager::LinkLoggedIn(CVantorConnection& link) {
  std::lock_guard lock(mu_);
  bool used = false;
  for (auto& [id, s] : sessions_) {
    if (s.linkId != link.linkId) continue;
    used = true;
    s.ready = 1;
    s.logonTimeout = 0;
    auto e = SessionEvent(s, VANTOR_SESSION_READY);
    // Sessions that join a link already logged in get this event without the sign data.
    e->body = link.signData;
    FillServer(e->event, link);
    QueueEvent(std::move(e));
  }
  if (!used) {
    link.Close();
    RetireLink(&link);
  }
}

void CVantorSessionManager::LinkPutOut(CVantorConnection& link) {
  std::lock_guard lock(mu_);
  std::vector<uint32_t> ids;
  // Without the test for 0, a link with no id would match the sessions that have no link yet.
  for (auto& [id, s] : sessions_)
    if (link.linkId && s.linkId == link.linkId) ids.push_back(id);
  // Unlike LinkClosed, this ends the sessions without a retry, even when tries are left.
  for (uint32_t id : ids) {
    FailSessionRequests(id);
    auto e = SessionEvent(sessions_[id], VANTOR_SESSION_PUT_OUT);
    SetText(e->event, GetCommErrorText(kCommPutOut));
    QueueEvent(std::move(e));
    RemoveSession(id);
  }
  link.Close();
  RetireLink(&link);
}

// Settles what becomes of each session on a broken link: cached sign data leads to a fresh
// sign-in, remaining tries to another start after the delay, and otherwise the session ends.
// AttachNewLink also calls it, with mu_ already held.
void CVantorSessionManager::LinkClosed(CVantorConnection& link, int) {
  std::lock_guard lock(mu_);
  std::vector<uint32_t> ids;
  for (auto& [id, s] : sessions_)
    if (link.linkId && s.linkId == link.linkId) ids.push_back(id);
  for (uint32_t id : ids) {
    SessionRecord& s = sessions_[id];
    bool reportOrRetry = !link.fromCache || link.serverChoiceFailed;
    if (!reportOrRetry) {
      // Cached sign data that led nowhere: a fresh sign-in without the cache.
      s.cacheAllowed = 0;
      s.signStarted = 0;
      if (s.doubleSign) s.secondSign = 0;
      s.linkId = 0;
      PostWorker(kWorkerStartSignIn);
      continue;
    }
    if (!link.fromCache) FailSessionRequests(id);
    if (!link.fromCache && s.retryCount > 0) {
      // OnTimer skips ready sessions, so the countdown set below would stand still if this stayed
      // 1.
      s.ready = 0;
      s.signStarted = 0;
      if (s.doubleSign) s.secondSign = 0;
      s.linkId = 0;
      s.cacheAllowed = 1;
      s.retryCountdown = s.retryDelay;
      PostWorker(kWorkerStartSignIn);
      continue;
    }
    // A session that never became ready is told of its failure in any case; one that was ready
    // hears of the end only if it asked to.
    if (!s.ready || s.notifyOnClose) {
      auto e = SessionEvent(s, s.ready ? VANTOR_SESSION_ENDED : VANTOR_SESSION_FAILED);
      e->event.serviceId = s.service;
      e->event.declined = link.serverChoiceFailed;
      SetText(e->event, link.errorText.empty() ? GetCommErrorText(kCommLinkBroken) : link.errorText);
      QueueEvent(std::move(e));
    }
    RemoveSession(id);
  }
  RetireLink(&link);
}

void CVantorSessionManager::OnReply(CVantorConnection& link, uint32_t id, uint32_t, Bytes body) {
  std::lock_guard lock(mu_);
  auto it = requests_.find(id);
  // The request may have timed out or been cancelled in the meantime; its late reply is dropped.
  if (it == requests_.end()) return;
  auto e = RequestEvent(it->second, VANTOR_REQUEST_REPLY);
  e->event.linkId = link.linkId;
  e->body = std::move(body);
  QueueEvent(std::move(e));
  ForgetRequest(id);
}

void CVantorSessionManager::OnServerPacket(CVantorConnection& link, uint32_t id, uint32_t service, Bytes body) {
  std::lock_guard lock(mu_);
  auto e = std::make_unique<QueuedEvent>();
  bool request = KindOf(id) == kServerRequest;
  // Remembered so that SendQueued lets one reply to this id through.
  if (request) link.inboundRequests.insert(id);
  e->event.type = request ? VANTOR_SERVER_REQUEST : VANTOR_SERVER_NOTICE;
  e->event.linkId = link.linkId;
  e->event.requestId = id;
  e->event.serviceId = service;
  e->body = std::move(body);
  QueueEvent(std::move(e));
}

void CVantorSessionManager::OnRequestFailed(CVantorConnection& link, uint32_t id, uint32_t, uint16_t code) {
  std::lock_guard lock(mu_);
  auto it = requests_.find(id);
  if (it == requests_.end()) return;
  int type = code == 2 ? VANTOR_REQUEST_NO_SERVICE
                       : (code == 3 || code == 4) ? VANTOR_REQUEST_REPLY_ERROR : VANTOR_REQUEST_PEER_CANCELLED;
  auto e = RequestEvent(it->second, type);
  e->event.linkId = link.linkId;
  QueueEvent(std::move(e));
  ForgetRequest(id);
}

// Progress of a fragment of s payload bytes: until the last one the whole
// is estimated as count x s; the last gives the exact size.
void CVantorSessionManager::OnProgress(CVantorConnection& link, bool sent, uint32_t id, uint16_t count,
                                       uint16_t index, uint16_t length) {
  if (KindOf(id) != kOwnRequest) return;
  std::lock_guard lock(mu_);
  auto it = requests_.find(id);
  if (it == requests_.end()) return;
  RequestRecord& r = it->second;
  if (!(sent ? r.sendProgress : r.receiveProgress)) return;
  uint32_t& fragment = sent ? r.sendFragment : r.receiveFragment;
  // The first fragment sets the payload size that later ones are reckoned with, so it is stored in
  // the request.
  if (index == 0) fragment = length > kFragmentHeadSize ? uint32_t(length - kFragmentHeadSize) : 0;
  int64_t s = fragment;
  int64_t total, done;
  if (index + 1 < count) {
    total = int64_t(count) * s - 18;
    done = int64_t(index + 1) * s - 18;
  } else {
    // With 3 fragments of 1000 payload bytes, index 0 reports 982 of 2982 and index 1 reports
    // 1982. A last fragment of length 528 then gives 2000 - 28 + 528 = 2500 for both figures.
    total = done = int64_t(index) * s - 28 + length;
    (sent ? r.sendTotal : r.receiveTotal) = uint32_t(std::max<int64_t>(total, 0));
  }
  auto e = RequestEvent(r, sent ? VANTOR_REQUEST_SENT_PART : VANTOR_REQUEST_RECEIVED_PART);
  e->event.linkId = link.linkId;
  e->event.partIndex = index;
  e->event.partCount = count;
  // The estimate can fall below 0, as when the payload size is 0 and the total -18; it is then
  // reported as 0.
  e->event.totalBytes = uint32_t(std::clamp<int64_t>(total, 0, UINT32_MAX));
  e->event.doneBytes = uint32_t(std::clamp<int64_t>(done, 0, UINT32_MAX));
  QueueEvent(std::move(e));
}

}  // namespace quill::vantor

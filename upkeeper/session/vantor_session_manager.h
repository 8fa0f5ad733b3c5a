// The one object behind IVantorSession and the library root: it owns every
// session, request, queued packet, queued event and server link under one
// lock, hands work to the worker thread by thread messages, and delivers
// the worker's events on the thread that initialised the library through a
// hidden window.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "messages.h"
#include "proxy_socket.h"
#include "sign_cache.h"
#include "sign_center_list.h"
#include "vantor_api.h"

class CWinThread;

namespace quill::vantor {

using Bytes = std::vector<uint8_t>;

class CVantorConnection;
class CVantorSessionSigner;

// Thread messages of the worker.
enum : UINT {
  kWorkerStartSignIn = WM_USER + 1,
  kWorkerSend = WM_USER + 2,
  kWorkerCloseUnused = WM_USER + 3,
  kWorkerStartSigned = WM_USER + 4,
  kDeliverEvents = WM_USER + 100,
};

struct Owner {
  HWND window = 0;
  IVantorEventSink* sink = nullptr;
  VantorCallback callback = nullptr;
  uint32_t cookie = 0;
};

struct SessionRecord {
  int cacheAllowed = 1;
  int altSign = 0;
  uint32_t id = 0;
  int signOnly = 0;
  uint32_t linkId = 0;
  uint32_t service = 0;
  uint32_t param = 0;
  int ready = 0;
  int signStarted = 0;
  int doubleSign = 0;
  int secondSign = 0;
  Bytes kept;  // the first half's sign data of a double sign-in
  int logonTimeout = 0;
  Owner owner;
  int notifyOnClose = 0;
  int acceptServerRequests = 0;
  std::vector<uint32_t> services;
  std::set<uint32_t> pendingServerRequests;
  uint32_t retryCount = 0;
  int retryCountdown = 0;
  int retryDelay = 0;
};

struct RequestRecord {
  uint32_t sessionId = 0;
  uint32_t linkId = 0;
  uint32_t service = 0;
  uint32_t id = 0;
  int timeout = 0;
  Owner owner;
  int sendProgress = 0;
  int receiveProgress = 0;
  uint32_t sendTotal = 0;
  uint32_t sendFragment = 0;
  uint32_t receiveTotal = 0;
  uint32_t receiveFragment = 0;
  // The stall count: seconds in which the request's link received nothing,
  // and the link's byte count when that was last seen.
  int silentSeconds = 0;
  uint64_t seenBytes = 0;
};

struct QueuedPacket {
  int kind = 0;  // 1 request, 2 reply, 3 notice, 4 cancel or refuse
  uint32_t linkId = 0;
  uint32_t sessionId = 0;
  uint32_t id = 0;
  uint32_t service = 0;
  Bytes data;
  int encipher = 0;
  int closedSession = 0;  // kind 4: the reason code of a closed session
};

// A waiting open: ends once the session is logged in (done) or fails
// (result). A done waiter stays while its session lives, so that the
// session's later events reach the window.
struct OpenWaiter {
  uint32_t sessionId = 0;
  int result = 0;
  bool done = false;
  HWND window = 0;
  std::string text;
};

// A waiting request: ends with a result or a copy of the reply.
struct RequestWaiter {
  uint32_t sessionId = 0;
  uint32_t requestId = 0;
  int result = 0;
  HWND window = 0;
  bool replied = false;
  Bytes reply;
};

// A session opened with sign data the caller holds, for the worker.
struct SignedStart {
  uint32_t sessionId = 0;
  Bytes data;
  std::string host;  // code-page bytes
  int port = 0;
  uint16_t serverKey = 0;
};

// An event and the body it owns.
struct QueuedEvent {
  VantorEvent event{};
  Bytes body;
};

class CVantorSessionManager : public IVantorSession, public IVantorEventSink {
 public:
  static CVantorSessionManager& Instance();

  // IVantorSession (and the sink's first slot)
  void* QueryInterface(int id) override;
  int OpenSession(uint32_t service, uint32_t param, uint32_t* sessionId, int logonTimeoutSeconds, HWND window,
                  IVantorEventSink* sink, VantorCallback callback, uint32_t cookie, int notifyOnClose,
                  int acceptServerRequests, int count, const uint32_t* services) override;
  void CloseSession(uint32_t sessionId) override;
  int IsSessionReady(uint32_t sessionId) override;
  int SendRequest(uint32_t sessionId, uint32_t service, uint32_t* requestId, const void* data, int length,
                  int timeoutSeconds, int encipher, HWND window, IVantorEventSink* sink, VantorCallback callback,
                  uint32_t cookie, int sendProgress, int receiveProgress) override;
  int SendReply(uint32_t sessionId, uint32_t service, uint32_t serverRequestId, const void* data, int length,
                int encipher) override;
  int SendNotice(uint32_t sessionId, uint32_t service, uint32_t* noticeId, const void* data, int length,
                 int encipher) override;
  void CancelRequest(uint32_t sessionId, uint32_t requestId) override;
  int RequestSignature(uint32_t* sessionId, uint32_t service, int logonTimeoutSeconds, HWND window,
                       IVantorEventSink* sink, VantorCallback callback, uint32_t cookie) override;
  int OpenSignedSession(const void* signData, int signDataLength, const char* host, int port, uint16_t serverKey,
                        uint32_t service, uint32_t param, uint32_t* sessionId, int logonTimeoutSeconds, HWND window,
                        IVantorEventSink* sink, VantorCallback callback, uint32_t cookie, int notifyOnClose,
                        int acceptServerRequests, int count, const uint32_t* services) override;
  void GetErrorText(int code, char* buffer, int size) override;
  const uint8_t* DecodeBody(uint8_t method, const void* data, int packedLength, int length) override;
  void FreeDecodedBody(const void* data, const uint8_t** decoded) override;
  void FreeBuffer(void* buffer) override;
  int OpenSessionAndWait(uint32_t service, uint32_t* sessionId, int logonTimeoutSeconds, HWND window,
                         char errorText[256], const char* waitText) override;
  int SendRequestAndWait(uint32_t sessionId, uint32_t service, uint32_t* requestId, const void* data, int length,
                         uint8_t** reply, int* replyLength, int timeoutSeconds, int encipher, HWND window,
                         const char* waitText) override;
  int SendRequestSimple(uint32_t sessionId, uint32_t service, uint32_t* requestId, const void* data, int length,
                        int timeoutSeconds, int encipher, HWND window) override;
  void CloseAllSessions() override;
  void EnableSessions(int flag) override;
  int OpenSessionAltSign(uint32_t service, uint32_t param, uint32_t* sessionId, int logonTimeoutSeconds,
                         HWND window, IVantorEventSink* sink, VantorCallback callback, uint32_t cookie,
                         int notifyOnClose, int acceptServerRequests, int count, const uint32_t* services) override;
  int RequestSignatureAltSign(uint32_t* sessionId, uint32_t service, int logonTimeoutSeconds, HWND window,
                              IVantorEventSink* sink, VantorCallback callback, uint32_t cookie) override;
  int OpenSessionAltSignAndWait(uint32_t service, uint32_t* sessionId, int logonTimeoutSeconds, HWND window,
                                char errorText[256], const char* waitText) override;
  int HasServiceSession(uint32_t service) override;
  int SetSessionReconnect(uint32_t sessionId, uint32_t retryCount, int retryDelaySeconds) override;
  void SetServiceSessionFlag(uint32_t service, int flag) override;
  void Release(int flags) override;

  // IVantorEventSink: the library's own sink (for the waiting forms).
  void OnSessionEvent(VantorEvent* event) override;
  void OnSignEvent(VantorEvent* event) override;
  void OnRequestEvent(VantorEvent* event) override;

  // The library root's operations.
  IVantorSession* Initialize(void* clientObject, const ProxyInfo* proxy, const char* cacheFolder, int serviceCount,
                             const uint32_t* services, HWND ownerWindow);
  void Shutdown();
  void SetProxyInfo(const ProxyInfo* proxy);
  void SetAltProxyInfo(const ProxyInfo* proxy);
  void SetAddressRange(uint32_t address, uint32_t mask, int add);
  void SetClientParams(int first, int second);
  void SetSessionFlagDefault(int flag);
  int SetSignMode(int mode);
  void DeleteSignCache();
  int ChangePassword(const char* host, int port, const char* user, int loginType, const char* password,
                     const char* newPassword, HWND window);
  void LoadSignCenterList(const char* path);
  // Sign data of a service from the loaded sign-centre list.
  Bytes BuildLocalSignData(uint32_t service);
  int IsSignCenterListLoaded();

  // Tests put a scripted stream under every socket of the library (null:
  // winport's sockets).
  void SetSocketFactory(link::RawSocketFactory factory);
  link::RawSocketFactory SocketFactory();
  // A request with a time-out also ends (event 303, as a time-out) when
  // its link has received no byte for this many seconds: a server frozen
  // in the middle of a reply holds nobody for the whole time-out. 60 at
  // start; tests shorten it.
  void SetRequestStallSeconds(int seconds);
  int RequestStallSeconds();
  // Tests run this once a waiting form has its session or request and its
  // waiter, before the wait begins (the library's lock held).
  void SetWaitStartHook(std::function<void()> hook);
  DWORD WorkerThreadId() const { return workerId_; }
  // Shutdown waits this long for the worker (10 s; tests shorten it).
  // A worker that has not ended by then is left behind: it ends by itself
  // and frees the records on its way out, without a word to the client,
  // which it no longer calls; until then Initialize answers null.
  void SetShutdownBound(int milliseconds);
  bool WorkerLeftBehind() const { return workerLeft_; }

  // --- inside the library; the lock held unless a line says otherwise ---
  std::recursive_mutex& Lock() { return mu_; }
  void QueueEvent(std::unique_ptr<QueuedEvent> event);
  void PostWorker(UINT message);
  ProxyInfo ChooseProxy(const std::string& host);
  void FailSessionRequests(uint32_t sessionId);
  SessionRecord* FindSession(uint32_t id);
  void RemoveSession(uint32_t id);
  std::unique_ptr<QueuedEvent> SessionEvent(const SessionRecord& s, int type);
  std::unique_ptr<QueuedEvent> RequestEvent(const RequestRecord& r, int type);
  void ForgetRequest(uint32_t id);
  uint32_t NextLinkId() { return ++linkCounter_; }
  // The worker's calls to the client: call(client) runs unless a shutdown
  // that left the worker behind has let the client go (false then). Never
  // with the lock taken inside the call's span; the shutdown waits for a
  // call that runs.
  bool CallClient(const std::function<void(IVantorClient&)>& call);
  // The client's optional extensions (null when it answers none), for the
  // span of a CallClient.
  static IVantorSignObserver* Observer(IVantorClient& client);
  static IVantorServerChooser* Chooser(IVantorClient& client);
  // The client on the caller's own thread (the sign client's form).
  IVantorClient* Client() const { return client_; }
  int SignModeDefault() const { return signModeDefault_; }
  bool SignListLoaded() const { return signCenterListLoaded_; }
  // The server list a link was offered, for the sign cache.
  void WriteCachedServers(uint32_t service, const std::vector<ServerListRecord>& records, const std::string& name);
  HWND OwnerWindow() const { return ownerWindow_; }
  void ClientParams(int& first, int& second) const;

  // The worker (the lock taken inside).
  void StartNextSignIn();
  void StartSignedSessions();
  void SendQueued();
  void CloseUnusedLinks();
  void OnTimer();
  void OnWorkerExit();
  void ReapRetired();
  // The links (on the worker).
  void LinkLoggedIn(CVantorConnection& link);
  void LinkPutOut(CVantorConnection& link);
  void LinkClosed(CVantorConnection& link, int error);
  void AddLink(std::unique_ptr<CVantorConnection> link);
  CVantorConnection* FindLink(uint32_t linkId, bool loggedInOnly = false);
  CVantorConnection* FindLinkByKey(uint16_t key);
  bool LinkInUse(uint32_t linkId);
  std::vector<CVantorConnection*> Links();
  void RetireLink(CVantorConnection* link);
  void OnReply(CVantorConnection& link, uint32_t id, uint32_t service, Bytes body);
  void OnServerPacket(CVantorConnection& link, uint32_t id, uint32_t service, Bytes body);
  void OnRequestFailed(CVantorConnection& link, uint32_t id, uint32_t service, uint16_t code);
  void OnProgress(CVantorConnection& link, bool sent, uint32_t id, uint16_t count, uint16_t index, uint16_t length);
  // The end of a sign-in (on the worker).
  void SignCompleted(CVantorSessionSigner* signer, int result, Bytes data, bool fromCache);
  // The delivery loop (on the window's thread).
  void DeliverEvents();

 private:
  CVantorSessionManager();
  int Open(uint32_t service, uint32_t param, uint32_t* sessionId, int logonTimeoutSeconds, const Owner& owner,
           int notifyOnClose, int acceptServerRequests, int count, const uint32_t* services, bool altSign,
           bool signOnly = false);
  int CheckSession(uint32_t sessionId, uint32_t service, SessionRecord** out);
  void QueuePacket(QueuedPacket packet);
  void WakeWaiters();
  void RetainSink(IVantorEventSink* sink);
  void ReleaseSink(IVantorEventSink* sink);
  bool SinkLive(IVantorEventSink* sink);
  void DropEvents(const std::function<bool(const VantorEvent&)>& match);
  void Deliver(VantorEvent& event);
  void ReleaseSigner();
  void EndSession(SessionRecord& s, int type, const std::string& text, bool declined);
  void SignInDone(int answer, SessionRecord& s);
  void CompleteNormal(SessionRecord& s, Bytes data, bool fromCache, const CVantorSessionSigner* signer = nullptr);
  void CompleteSignOnly(SessionRecord& s, Bytes data, const CVantorSessionSigner& signer);
  void TellObserver(const SessionRecord& s, const Bytes& data);
  void AttachNewLink(SessionRecord& s, Bytes data, const struct SignServer& chosen, bool fromCache);
  bool ChooseCachedServer(uint32_t sessionId, CVantorConnection& link, const CachedServers& cached);

 public:
  int EntryInUse(const std::vector<std::string>& addresses, const std::vector<uint32_t>& wanted,
                 const CVantorConnection* except);

 private:
  // Every record but the password changes (objects of the thread that
  // asked, freed by Shutdown).
  void FreeRecords();
  void LeaveWorkerBehind();
  void PasswordChanged(HWND window, int kind, const Bytes& data);
  void ReapPasswordChanges();
  int OpenAndWait(uint32_t service, uint32_t* sessionId, int logonTimeoutSeconds, HWND window, char errorText[256],
                  const char* waitText, bool altSign);
  // The nested loop of the waiting forms on the caller's thread: runs until
  // finished() answers a result (true); false when the application quits.
  bool RunWait(HWND window, const char* waitText, const std::function<bool()>& finished);

  std::recursive_mutex mu_;
  std::function<void()> waitStartHook_;
  IVantorClient* client_ = nullptr;
  CVantorSessionSigner* signer_ = nullptr;
  int disabled_ = 0;
  int doubleSignDefault_ = 0;
  std::vector<uint32_t> serviceExceptions_;
  uint32_t noticeCounter_ = 0x40010000;
  uint32_t requestCounter_ = 0x10000;
  uint32_t sessionCounter_ = 100000;
  uint32_t linkCounter_ = 200000;
  ProxyInfo proxy_{};
  ProxyInfo altProxy_{};
  std::vector<std::pair<uint32_t, uint32_t>> ranges_;
  int clientFirst_ = 0, clientSecond_ = 0;
  int stallSeconds_ = 60;
  std::map<uint32_t, SessionRecord> sessions_;  // in id order: the table order
  std::unordered_map<uint32_t, RequestRecord> requests_;
  std::unordered_map<uint32_t, OpenWaiter> openWaiters_;
  std::unordered_map<uint32_t, RequestWaiter> requestWaiters_;
  std::deque<std::unique_ptr<QueuedEvent>> events_;
  std::deque<QueuedPacket> packets_;
  std::deque<SignedStart> signedStarts_;
  std::vector<std::unique_ptr<CVantorConnection>> links_;
  std::vector<std::unique_ptr<CVantorConnection>> retiredLinks_;
  std::vector<CVantorSessionSigner*> retiredSigners_;
  // Password changes under way or finished, on the thread that asked.
  std::vector<CVantorSessionSigner*> passwordChanges_;
  CWinThread* worker_ = nullptr;
  std::atomic<DWORD> workerId_{0};
  // Workers a shutdown left behind, joined and deleted by the next
  // Initialize (which waits until they have ended).
  std::vector<CWinThread*> leftBehind_;
  std::atomic<int> shutdownBoundMs_{10000};
  // The hand-over at a worker's end: set by Shutdown when it leaves the
  // worker, or by the worker when it ended first (exitMu_).
  std::mutex exitMu_;
  std::atomic<bool> workerLeft_{false};
  bool workerEnded_ = false;
  // The client's calls from the worker, and the client let go (clientMu_).
  std::recursive_mutex clientMu_;
  bool clientGone_ = false;
  class NotifyWindow;
  std::unique_ptr<NotifyWindow> window_;
  std::string cacheFolder_;
  std::vector<uint32_t> cacheBypass_;
  SignCache signCache_;
  std::vector<SignCenterService> signCenterList_;
  bool signCenterListLoaded_ = false;
  HWND ownerWindow_ = 0;
  int signModeDefault_ = 0;
  // Sinks named by a live session, request or queued event, with their count.
  std::unordered_map<IVantorEventSink*, int> liveSinks_;
  bool delivering_ = false;
  std::atomic<bool> stopping_{false};
  link::RawSocketFactory factory_;
};

}  // namespace quill::vantor

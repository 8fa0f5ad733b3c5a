// The session library's boundary: GetVantorLibrary, its four interfaces in
// the order of their operation tables, the event record, the event types,
// the result codes and the registered message names. The objects are not
// reference-counted; each table's first slot answers a query by number.
#pragma once

#include <cstdint>

#include "proxy_info.h"
#include "server_list_record.h"
#include "win_types.h"

// Result codes of the operations (0 is success).
enum : int {
  VANTOR_OK = 0,
  VANTOR_E_UNKNOWN = -101,
  VANTOR_E_ARGUMENT = -102,
  VANTOR_E_NOT_READY = -103,
  VANTOR_E_NO_SESSION = -104,
  VANTOR_E_SERVICE = -105,
  VANTOR_E_REQUEST_ID = -106,
  VANTOR_E_REPLY_ERROR = -201,
  VANTOR_E_PEER_CANCELLED = -202,
  VANTOR_E_NO_SERVICE = -203,
  VANTOR_E_TIMEOUT = -204,
  VANTOR_E_SESSION_FAILED = -205,
  VANTOR_E_CANCELLED = -206,
  VANTOR_E_DISABLED = -301,
};

// Event types; the family decides the message and the sink operation.
enum : int {
  VANTOR_SESSION_READY = 100,
  VANTOR_SESSION_FAILED = 101,
  VANTOR_SESSION_TIMEOUT = 102,
  VANTOR_SESSION_ENDED = 103,
  VANTOR_SERVER_REQUEST = 104,
  VANTOR_SERVER_NOTICE = 105,
  VANTOR_SESSION_PUT_OUT = 106,
  VANTOR_SIGN_READY = 200,
  VANTOR_SIGN_FAILED = 201,
  VANTOR_SIGN_TIMEOUT = 203,
  VANTOR_REQUEST_SENT_PART = 300,
  VANTOR_REQUEST_RECEIVED_PART = 301,
  VANTOR_REQUEST_REPLY = 302,
  VANTOR_REQUEST_TIMEOUT = 303,
  VANTOR_REQUEST_REPLY_ERROR = 304,
  VANTOR_REQUEST_PEER_CANCELLED = 305,
  VANTOR_REQUEST_NO_SERVICE = 306,
  VANTOR_REQUEST_NO_SESSION = 307,
};

inline constexpr const char kVantorSessionEventMessage[] = "WM_VANTOR_SESSION_EVENT";
inline constexpr const char kVantorSignEventMessage[] = "WM_VANTOR_SIGN_EXTERNAL_EVENT";
inline constexpr const char kVantorRequestEventMessage[] = "WM_VANTOR_REQUEST_EVENT";
inline constexpr const char kVantorChangePasswordMessage[] = "WM_VANTOR_CHANGEPASSWORD_EVENT";
// Sent by the sign-centre exchange to the owner window of Initialize.
inline constexpr const char kSignServerNotifyMessage[] = "Sign Server Notify";
inline constexpr const char kSignServerTextMessage[] = "Sign Server Message";

// Query numbers.
enum : int {
  VANTOR_IID_LIBRARY = 0x4020,
  VANTOR_IID_CLIENT = 0x4021,
  VANTOR_IID_SIGN_OBSERVER = 0x4022,
  VANTOR_IID_SERVER_CHOOSER = 0x40023,
  VANTOR_IID_EVENT_SINK = 0x4010,
};

struct IVantorEventSink;
struct VantorEvent;
using VantorCallback = void (*)(VantorEvent* event);

// Zero-filled before the library sets a field; valid only during delivery.
struct VantorEvent {
  int32_t handled;
  int32_t type;
  uint32_t sessionId;
  uint32_t linkId;
  uint32_t requestId;
  uint32_t serviceId;
  HWND window;
  IVantorEventSink* sink;
  VantorCallback callback;
  uint32_t cookie;
  uint8_t* body;  // owned by the library
  uint32_t bodyLength;
  uint16_t partIndex;
  uint16_t partCount;
  uint32_t totalBytes;
  uint32_t doneBytes;
  uint16_t serverKey;
  char serverAddress[17];
  uint32_t serverPort;
  char serverName[51];
  char text[257];  // UTF-8
  uint32_t localAddress;
  uint32_t localPort;
  int32_t signCode;
  int32_t declined;
  int32_t retriesLeft;
};

struct SignCenterAddress {
  char host[41];
  int32_t port;
};

struct IVantorEventSink {
  virtual void* QueryInterface(int id) = 0;
  virtual void OnSessionEvent(VantorEvent* event) = 0;
  virtual void OnSignEvent(VantorEvent* event) = 0;
  virtual void OnRequestEvent(VantorEvent* event) = 0;

 protected:
  ~IVantorEventSink() = default;
};

// Implemented by the library's user. Every operation but the first query
// runs on the library's worker thread.
struct IVantorClient {
  virtual void* QueryInterface(int id) = 0;
  // Nonzero with at least one address: supplied. The user and password
  // are code-page bytes; *passwordLength is 32 on entry.
  virtual int GetLoginInfo(SignCenterAddress** addresses, int* count, int* loginType, char user[256],
                           char password[32], int* passwordLength, int altSign) = 0;
  virtual void FreeBuffer(SignCenterAddress* addresses) = 0;
  virtual int OnTemporaryPassword(int loginType, const char* user) = 0;
  virtual int GetRegionId() = 0;
  virtual int SelectServer(uint32_t service, const char* serviceName, int count, ServerListRecord* records,
                           int* index) = 0;
  virtual int AskPassword() = 0;
  virtual int IncludeTestServers() = 0;
  virtual void GetExtraSignData(uint8_t key[32], uint32_t* flags) = 0;
  virtual void ReleaseExtraSignData(const uint8_t key[32]) = 0;

 protected:
  ~IVantorClient() = default;
};

// Optional extensions of the client, asked for at each sign-in.
// IVantorSignObserver (0x4022): the second half of a double sign-in and
// every valid sign data. Its slots 1 to 9 are not called by the library.
struct IVantorSignObserver {
  virtual void* QueryInterface(int id) = 0;
  virtual void Reserved1() {}
  virtual void Reserved2() {}
  virtual void Reserved3() {}
  virtual void Reserved4() {}
  virtual void Reserved5() {}
  virtual void Reserved6() {}
  virtual void Reserved7() {}
  virtual void Reserved8() {}
  virtual void Reserved9() {}
  // The sign centre of the renewal: nonzero with a host (code-page text).
  virtual int GetResignData(char host[256], int* port) = 0;
  // user: code-page text of the sign data; resigned: the second half's.
  virtual void OnSignRecord(const char* user, uint32_t userNumber, int resigned) = 0;

 protected:
  ~IVantorSignObserver() = default;
};

// IVantorServerChooser (0x40023): which server of the sign data to connect
// to, and the two texts of sign data built from a sign-centre list. Both
// run under the library's lock and must not call back into it.
struct IVantorServerChooser {
  virtual void* QueryInterface(int id) = 0;
  // records: count records of 65 bytes; an index outside them means the
  // first.
  virtual int ChooseSignedServer(int count, const uint8_t* records) = 0;
  virtual void GetLocalSignText(char text1[256], char text2[256]) = 0;

 protected:
  ~IVantorServerChooser() = default;
};

// The sign-centre client that IVantorLibrary::CreateSignClient hands out.
// Result kinds: 0 sign data, 1 a failure text (UTF-8, NUL included in the
// length), 2 the sign centre's error body. value is 1 when the text came
// from a start that failed at once.
struct IVantorSignSink {
  virtual void* QueryInterface(int id) = 0;
  // data is the library's and lives only during the call.
  virtual void OnSignResult(int kind, int value, void* cookie, const uint8_t* data, int length, void* client) = 0;

 protected:
  ~IVantorSignSink() = default;
};

// The result of SignWithLoginInfo: the receiver owns data (free it with
// IVantorSession::FreeBuffer).
using VantorSignResultCallback = void (*)(int kind, void* cookie, uint8_t* data, int length, void* socket);
using VantorSignKeyCallback = void (*)(const uint8_t key[32], void* cookie);

struct IVantorSignClient {
  virtual void* QueryInterface(int id) = 0;
  // Signs for the service with the log-in data of the library's client;
  // 0 when the result will reach the sink, else the start's error (also
  // posted to the sink as a failure).
  virtual int Sign(uint32_t service, IVantorSignSink* sink, void* cookie) = 0;
  // Closes the connection and deletes the client.
  virtual void Release() = 0;
  // 1 the normal exchange, 2 the alternative one, else the library's
  // default (IVantorLibrary::SetSignMode).
  virtual void SetSignMode(int mode) = 0;
  // With log-in data the caller gives: the normal or, with a nonzero mode
  // value (and then the key and keyCallback), the keyed exchange.
  virtual int SignWithLoginInfo(const SignCenterAddress* addresses, int count, const char* user, int loginType,
                                uint32_t service, void* cookie, const char* password, int passwordLength,
                                HWND ownerWindow, VantorSignResultCallback resultCallback, uint16_t modeValue,
                                const uint8_t* suppliedKey32, VantorSignKeyCallback keyCallback) = 0;

 protected:
  ~IVantorSignClient() = default;
};

struct IVantorSession {
  virtual void* QueryInterface(int id) = 0;
  virtual int OpenSession(uint32_t service, uint32_t param, uint32_t* sessionId, int logonTimeoutSeconds, HWND window,
                          IVantorEventSink* sink, VantorCallback callback, uint32_t cookie, int notifyOnClose,
                          int acceptServerRequests, int count, const uint32_t* services) = 0;
  virtual void CloseSession(uint32_t sessionId) = 0;
  virtual int IsSessionReady(uint32_t sessionId) = 0;
  virtual int SendRequest(uint32_t sessionId, uint32_t service, uint32_t* requestId, const void* data, int length,
                          int timeoutSeconds, int encipher, HWND window, IVantorEventSink* sink,
                          VantorCallback callback, uint32_t cookie, int sendProgress, int receiveProgress) = 0;
  virtual int SendReply(uint32_t sessionId, uint32_t service, uint32_t serverRequestId, const void* data, int length,
                        int encipher) = 0;
  virtual int SendNotice(uint32_t sessionId, uint32_t service, uint32_t* noticeId, const void* data, int length,
                         int encipher) = 0;
  virtual void CancelRequest(uint32_t sessionId, uint32_t requestId) = 0;
  virtual int RequestSignature(uint32_t* sessionId, uint32_t service, int logonTimeoutSeconds, HWND window,
                               IVantorEventSink* sink, VantorCallback callback, uint32_t cookie) = 0;
  virtual int OpenSignedSession(const void* signData, int signDataLength, const char* host, int port,
                                uint16_t serverKey, uint32_t service, uint32_t param, uint32_t* sessionId,
                                int logonTimeoutSeconds, HWND window, IVantorEventSink* sink,
                                VantorCallback callback, uint32_t cookie, int notifyOnClose,
                                int acceptServerRequests, int count, const uint32_t* services) = 0;
  virtual void GetErrorText(int code, char* buffer, int size) = 0;
  virtual const uint8_t* DecodeBody(uint8_t method, const void* data, int packedLength, int length) = 0;
  virtual void FreeDecodedBody(const void* data, const uint8_t** decoded) = 0;
  virtual void FreeBuffer(void* buffer) = 0;
  virtual int OpenSessionAndWait(uint32_t service, uint32_t* sessionId, int logonTimeoutSeconds, HWND window,
                                 char errorText[256], const char* waitText) = 0;
  virtual int SendRequestAndWait(uint32_t sessionId, uint32_t service, uint32_t* requestId, const void* data,
                                 int length, uint8_t** reply, int* replyLength, int timeoutSeconds, int encipher,
                                 HWND window, const char* waitText) = 0;
  virtual int SendRequestSimple(uint32_t sessionId, uint32_t service, uint32_t* requestId, const void* data,
                                int length, int timeoutSeconds, int encipher, HWND window) = 0;
  virtual void CloseAllSessions() = 0;
  virtual void EnableSessions(int flag) = 0;
  virtual int OpenSessionAltSign(uint32_t service, uint32_t param, uint32_t* sessionId, int logonTimeoutSeconds,
                                 HWND window, IVantorEventSink* sink, VantorCallback callback, uint32_t cookie,
                                 int notifyOnClose, int acceptServerRequests, int count,
                                 const uint32_t* services) = 0;
  virtual int RequestSignatureAltSign(uint32_t* sessionId, uint32_t service, int logonTimeoutSeconds, HWND window,
                                      IVantorEventSink* sink, VantorCallback callback, uint32_t cookie) = 0;
  virtual int OpenSessionAltSignAndWait(uint32_t service, uint32_t* sessionId, int logonTimeoutSeconds, HWND window,
                                        char errorText[256], const char* waitText) = 0;
  virtual int HasServiceSession(uint32_t service) = 0;
  virtual int SetSessionReconnect(uint32_t sessionId, uint32_t retryCount, int retryDelaySeconds) = 0;
  virtual void SetServiceSessionFlag(uint32_t service, int flag) = 0;
  virtual void Release(int flags) = 0;

 protected:
  ~IVantorSession() = default;
};

struct IVantorLibrary {
  virtual void* QueryInterface(int id) = 0;
  // The client object is asked for IVantorClient (0x4021); ownerWindow is
  // the window the sign centre's notices and messages go to.
  virtual IVantorSession* Initialize(void* clientObject, const ProxyInfo* proxy, const char* cacheFolder,
                                     int serviceCount, const uint32_t* services, HWND ownerWindow) = 0;
  virtual IVantorSession* GetSession() = 0;
  virtual void Shutdown() = 0;
  virtual void DeleteSignCache() = 0;
  virtual void SetProxyInfo(const ProxyInfo* proxy) = 0;
  virtual void SetAltProxyInfo(const ProxyInfo* proxy) = 0;
  virtual void SetAddressRange(uint32_t address, uint32_t mask, int add) = 0;
  virtual void SetClientParams(int first, int second) = 0;
  virtual int ChangePassword(const char* host, int port, const char* user, int loginType, const char* password,
                             const char* newPassword, HWND window) = 0;
  virtual void SetSessionFlagDefault(int flag) = 0;
  // An IVantorSignClient, released by the caller. Its connection runs on
  // the calling thread, whose message loop brings its results.
  virtual void* CreateSignClient() = 0;
  virtual void LoadSignCenterList(const char* path) = 0;
  virtual int IsSignCenterListLoaded() = 0;
  virtual int SetSignMode(int mode) = 0;
  virtual void Release() = 0;

 protected:
  ~IVantorLibrary() = default;
};

// The process's one library object; never null.
IVantorLibrary* GetVantorLibrary();

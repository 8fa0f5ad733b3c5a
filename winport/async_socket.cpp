/*
 * Wraps a non-blocking IPv4 TCP socket and turns the readiness seen by two Qt socket notifiers
 * into calls of the virtual On handlers. Create or Accept passes a descriptor to Attach, which
 * builds the notifiers; after that Arm decides which of them is enabled, from the state flags and
 * the event mask. ReadReady and WriteReady disarm their direction before calling a handler, and
 * Receive, Accept or a Send that would block arms it again. Failures are stored with
 * WSASetLastError, where GetLastError finds them.
 */
#include "async_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>

#include "messages.h"
#include "winport_log.h"

namespace {

void FailWith(int wsa) { WSASetLastError(wsa); }
void FailWithErrno() { WSASetLastError(wp::WsaErrorFromErrno(errno)); }

// Reading SO_ERROR also clears it, so the outcome of a connection attempt can be fetched only
// once. If the query itself fails, its own errno is reported instead.
int PendingError(int fd) {
  int err = 0;
  socklen_t len = sizeof err;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
  return err ? wp::WsaErrorFromErrno(err) : 0;
}

}  // namespace

bool wp::ResolveIPv4(const char* host, in_addr& out) {
  if (!host || !*host) return false;
  // Dotted text is converted without a lookup. Anything else goes to getaddrinfo, which may block,
  // and only the first address found is used.
  if (inet_pton(AF_INET, host, &out) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return false;
  out = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

// The notifiers live on the creating thread; a socket is used only there.
struct CAsyncSocket::Notifiers {
  std::unique_ptr<QSocketNotifier> read;
  std::unique_ptr<QSocketNotifier> write;
  ~Notifiers() {
    // A notifier may be the one whose signal is being handled: let Qt
    // delete it once the handler returned.
    for (auto* n : {read.release(), write.release()}) {
      if (!n) continue;
      n->setEnabled(false);
      n->deleteLater();
    }
  }
};

CAsyncSocket::CAsyncSocket() = default;

CAsyncSocket::~CAsyncSocket() {
  // The qualified call is explicit about running this class's Close: the derived part is already
  // gone when a base destructor runs.
  if (m_hSocket != INVALID_SOCKET) CAsyncSocket::Close();
}

BOOL CAsyncSocket::Create(UINT port, int type, long events, const char* address) {
  if (m_hSocket != INVALID_SOCKET) {
    FailWith(WSAEINVAL);
    return FALSE;
  }
  if (type != SOCK_STREAM) {
    FailWith(WSAEPROTOTYPE);
    return FALSE;
  }
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    FailWithErrno();
    return FALSE;
  }
  // Without a port and an address the socket stays unbound, and the system picks a local port on
  // connecting. An address with port 0 is bound to a port the system chooses.
  if (port || (address && *address)) {
    int one = 1;
    // Must precede bind to have an effect; it lets a port be bound again while old connections on
    // it are still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (address && *address && !wp::ResolveIPv4(address, a.sin_addr)) {
      close(fd);
      FailWith(WSAEINVAL);
      return FALSE;
    }
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      // Record errno before close, which may overwrite it.
      FailWithErrno();
      close(fd);
      return FALSE;
    }
  }
  Attach(fd, events, false);
  return TRUE;
}

// Resets the state for a new descriptor and takes ownership of it. writable says whether an OnSend
// is due straight away: false from Create, as there is no peer yet, true from Accept.
void CAsyncSocket::Attach(SOCKET fd, long events, bool writable) {
  m_hSocket = fd;
  closed_ = false;
  connecting_ = listening_ = false;
  readArmed_ = true;
  writeArmed_ = writable;
  events_ = events;
  notifiers_ = std::make_unique<Notifiers>();
  notifiers_->read = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  notifiers_->write = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
  QObject::connect(notifiers_->read.get(), &QSocketNotifier::activated, [this] { ReadReady(); });
  QObject::connect(notifiers_->write.get(), &QSocketNotifier::activated, [this] { WriteReady(); });
  Arm();
}

void CAsyncSocket::Arm() {
  if (!notifiers_) return;
  // Reading stays off while connecting, so that a failed attempt is reported by WriteReady through
  // OnConnect and not taken by ReadReady for the end of a stream.
  bool wantRead = readArmed_ && !connecting_ && (events_ & (FD_READ | FD_CLOSE | FD_ACCEPT));
  // The write notifier serves two events. With connecting_ set and FD_CONNECT in the mask it waits
  // for the connection result; otherwise it runs only while an OnSend is owed.
  bool wantWrite = (connecting_ && (events_ & FD_CONNECT)) || (writeArmed_ && (events_ & FD_WRITE));
  if (notifiers_->read) notifiers_->read->setEnabled(wantRead && !closed_);
  if (notifiers_->write) notifiers_->write->setEnabled(wantWrite && !closed_);
}

BOOL CAsyncSocket::AsyncSelect(long events) {
  if (m_hSocket == INVALID_SOCKET) {
    FailWith(WSAENOTSOCK);
    return FALSE;
  }
  // Replaces the whole mask rather than adding to it. Reading is armed again, so data already
  // waiting is announced anew; an owed OnSend is left as it was.
  events_ = events;
  readArmed_ = true;
  Arm();
  return TRUE;
}

BOOL CAsyncSocket::Connect(const char* host, UINT port) {
  in_addr ip;
  if (!wp::ResolveIPv4(host, ip)) {
    FailWith(WSAEINVAL);
    return FALSE;
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr = ip;
  return Connect(reinterpret_cast<sockaddr*>(&a), sizeof a);
}

BOOL CAsyncSocket::Connect(const SOCKADDR* address, int length) {
  if (m_hSocket == INVALID_SOCKET) {
    FailWith(WSAENOTSOCK);
    return FALSE;
  }
  if (!address || length < int(sizeof(sockaddr_in))) {
    FailWith(WSAEFAULT);
    return FALSE;
  }
  if (::connect(m_hSocket, address, socklen_t(length)) == 0) {
    // Connected at once: the events still arrive from the loop.
    connecting_ = true;
    Arm();
    return TRUE;
  }
  // Keep errno now, since Arm calls into Qt and may change it before the error is stored.
  int err = errno;
  if (err == EINPROGRESS) {
    connecting_ = true;
    Arm();
  }
  FailWith(wp::WsaErrorFromErrno(err));
  return FALSE;
}

BOOL CAsyncSocket::Listen(int backlog) {
  if (::listen(m_hSocket, backlog) != 0) {
    FailWithErrno();
    return FALSE;
  }
  // Makes ReadReady report OnAccept instead of peeking for data, which a listening socket cannot
  // supply.
  listening_ = true;
  readArmed_ = true;
  Arm();
  return TRUE;
}

BOOL CAsyncSocket::Accept(CAsyncSocket& connected, SOCKADDR* address, int* length) {
  socklen_t len = length ? socklen_t(*length) : 0;
  int fd = accept4(m_hSocket, address, length ? &len : nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  // Armed even if accept4 failed, so the next waiting connection still raises OnAccept.
  readArmed_ = true;
  Arm();
  if (fd < 0) {
    FailWithErrno();
    return FALSE;
  }
  if (length) *length = int(len);
  // Drops a socket the target may still hold; Attach would overwrite its descriptor without
  // closing it. The new connection inherits the listener's event mask.
  connected.Close();
  // A fresh connection can be written to: its first OnSend says so.
  connected.Attach(fd, events_, true);
  return TRUE;
}

int CAsyncSocket::Send(const void* data, int length, int flags) {
  if (m_hSocket == INVALID_SOCKET) {
    FailWith(WSAENOTSOCK);
    return SOCKET_ERROR;
  }
  if (length < 0 || (!data && length)) {
    FailWith(WSAEFAULT);
    return SOCKET_ERROR;
  }
  // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a SIGPIPE
  // that could end the process. The result may be less than length; the caller sends the rest.
  ssize_t n = ::send(m_hSocket, data, size_t(length), flags | MSG_NOSIGNAL);
  if (n < 0) {
    int err = wp::WsaErrorFromErrno(errno);
    if (err == WSAEWOULDBLOCK) {
      // The next OnSend tells when there is room again.
      writeArmed_ = true;
      Arm();
    }
    FailWith(err);
    return SOCKET_ERROR;
  }
  return int(n);
}

int CAsyncSocket::Receive(void* buffer, int length, int flags) {
  if (m_hSocket == INVALID_SOCKET) {
    FailWith(WSAENOTSOCK);
    return SOCKET_ERROR;
  }
  if (length < 0 || (!buffer && length)) {
    FailWith(WSAEFAULT);
    return SOCKET_ERROR;
  }
  ssize_t n = ::recv(m_hSocket, buffer, size_t(length), flags);
  // Reading re-enables the next read event, as on the original.
  readArmed_ = true;
  Arm();
  if (n < 0) {
    FailWithErrno();
    return SOCKET_ERROR;
  }
  return int(n);
}

BOOL CAsyncSocket::ShutDown(int how) {
  // 0 ends receiving, 1 ends sending while the peer's data can still be read, and other values end
  // both.
  int h = how == 0 ? SHUT_RD : how == 1 ? SHUT_WR : SHUT_RDWR;
  if (::shutdown(m_hSocket, h) != 0) {
    FailWithErrno();
    return FALSE;
  }
  return TRUE;
}

void CAsyncSocket::Close() {
  // The notifiers go before the descriptor is closed, because the system may give the same number
  // to another file at once. Calling Close again is harmless, and it does not raise OnClose.
  notifiers_.reset();
  if (m_hSocket != INVALID_SOCKET) ::close(m_hSocket);
  m_hSocket = INVALID_SOCKET;
  closed_ = true;
  connecting_ = listening_ = false;
}

BOOL CAsyncSocket::GetSockName(SOCKADDR* address, int* length) {
  if (!address || !length) {
    FailWith(WSAEFAULT);
    return FALSE;
  }
  // length is the buffer size on entry and the size of the address on return.
  socklen_t len = socklen_t(*length);
  if (getsockname(m_hSocket, address, &len) != 0) {
    FailWithErrno();
    return FALSE;
  }
  *length = int(len);
  return TRUE;
}

BOOL CAsyncSocket::GetSockName(std::string& address, UINT& port) {
  sockaddr_in a{};
  int len = sizeof a;
  if (!GetSockName(reinterpret_cast<sockaddr*>(&a), &len)) return FALSE;
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
  address = text;
  port = ntohs(a.sin_port);
  return TRUE;
}

BOOL CAsyncSocket::GetPeerName(std::string& address, UINT& port) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getpeername(m_hSocket, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    FailWithErrno();
    return FALSE;
  }
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
  address = text;
  port = ntohs(a.sin_port);
  return TRUE;
}

int CAsyncSocket::GetLastError() { return WSAGetLastError(); }

void CAsyncSocket::WriteReady() {
  if (m_hSocket == INVALID_SOCKET) return;
  if (connecting_) {
    connecting_ = false;
    // A writable socket only means the attempt has ended; the pending error tells how. A refused
    // connection gives a nonzero err, so OnConnect reports it and no OnSend is armed.
    int err = PendingError(m_hSocket);
    // After a connection is made the socket is writable: OnSend follows.
    writeArmed_ = err == 0;
    readArmed_ = true;
    Arm();
    OnConnect(err);
    return;
  }
  // Cleared before the handler runs: a Send inside OnSend that would block sets it again, and
  // clearing it afterwards would lose that request.
  writeArmed_ = false;
  Arm();
  OnSend(0);
}

void CAsyncSocket::ReadReady() {
  if (m_hSocket == INVALID_SOCKET) return;
  // The notifier keeps firing while unread data remains, so it is switched off until Receive,
  // Accept or AsyncSelect arms it again.
  readArmed_ = false;
  Arm();
  if (listening_) {
    OnAccept(0);
    return;
  }
  // Tell data from the end of the stream without taking anything.
  char probe;
  ssize_t n = ::recv(m_hSocket, &probe, 1, MSG_PEEK);
  if (n > 0) {
    if (events_ & FD_READ) OnReceive(0);
    return;
  }
  // A wake-up with nothing to read is no event; just wait again.
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    readArmed_ = true;
    Arm();
    return;
  }
  int err = n == 0 ? 0 : wp::WsaErrorFromErrno(errno);
  // Set before OnClose so that Arm keeps both notifiers off even if the handler calls Receive, and
  // the end is reported once. The descriptor stays open until Close.
  closed_ = true;
  Arm();
  if (events_ & FD_CLOSE) OnClose(err);
}

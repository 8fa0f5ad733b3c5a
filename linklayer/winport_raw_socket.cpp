/*
 * Wraps the asynchronous socket base so that each create, connect, send and receive leaves its own
 * error in lastError_, zero after success. Error codes must be read straight after the call,
 * before another call on the thread replaces them. IPv4 addresses passed to ConnectAddress or
 * obtained from Resolve are in host byte order.
 */
#include "winport_raw_socket.h"

#include <arpa/inet.h>

#include "socket_errors.h"
#include "text_codec.h"

namespace quill::link {

bool CWinportRawSocket::Kept(BOOL ok) {
  lastError_ = ok ? 0 : CAsyncSocket::GetLastError();
  return ok != FALSE;
}

bool CWinportRawSocket::Create() {
  // A second Create replaces the open socket, so its old handle is not left behind.
  if (m_hSocket != INVALID_SOCKET) CAsyncSocket::Close();
  return Kept(CAsyncSocket::Create(0, SOCK_STREAM, FD_ALL_EVENTS));
}

bool CWinportRawSocket::ConnectName(const std::string& host, uint16_t port) {
  return Kept(CAsyncSocket::Connect(host.c_str(), port));
}

bool CWinportRawSocket::ConnectAddress(uint32_t ipv4, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(ipv4);
  return Kept(CAsyncSocket::Connect(reinterpret_cast<const sockaddr*>(&a), sizeof a));
}

int CWinportRawSocket::Send(const uint8_t* data, int length) {
  int n = CAsyncSocket::Send(data, length);
  // Only a negative count is an error; zero bytes clears lastError_ like any other success.
  lastError_ = n < 0 ? CAsyncSocket::GetLastError() : 0;
  return n;
}

int CWinportRawSocket::Receive(uint8_t* data, int length) {
  int n = CAsyncSocket::Receive(data, length);
  lastError_ = n < 0 ? CAsyncSocket::GetLastError() : 0;
  return n;
}

void CWinportRawSocket::SetLastError(int error) {
  lastError_ = error;
  WSASetLastError(error);
}

std::string CWinportRawSocket::ErrorText(int error) const { return wp::SystemErrorText(error); }

bool CWinportRawSocket::LocalName(uint32_t& ipv4, uint16_t& port) {
  ipv4 = 0;
  port = 0;
  sockaddr_in a{};
  int length = sizeof a;
  // A closed socket or a non-IPv4 name leaves both outputs zero. On success they stay in network
  // byte order, unlike the address from Resolve.
  if (!IsOpen() || !GetSockName(reinterpret_cast<SOCKADDR*>(&a), &length) || a.sin_family != AF_INET) return false;
  ipv4 = a.sin_addr.s_addr;
  port = a.sin_port;
  return true;
}

bool CWinportRawSocket::Resolve(const std::string& host, uint32_t& ipv4) {
  in_addr a{};
  if (!wp::ResolveIPv4(host.c_str(), a)) return false;
  ipv4 = ntohl(a.s_addr);
  return true;
}

std::u16string CWinportRawSocket::Utf16FromCodePage(const std::string& text) const {
  return wp::Utf16FromCodePage(text, CP_GBK);
}

RawSocketFactory CWinportRawSocket::Factory() {
  return [](IRawSocketEvents& events) { return std::make_unique<CWinportRawSocket>(events); };
}

}  // namespace quill::link

// Socket error numbers as the original platform reports them, the mapping
// from POSIX errno, and a system text for each (the stand-in of the
// system's message lookup).
#pragma once

#include <string>

#include "winport_export.h"

enum : int {
  WSAEINTR = 10004,
  WSAEBADF = 10009,
  WSAEACCES = 10013,
  WSAEFAULT = 10014,
  WSAEINVAL = 10022,
  WSAEMFILE = 10024,
  WSAEWOULDBLOCK = 10035,
  WSAEINPROGRESS = 10036,
  WSAEALREADY = 10037,
  WSAENOTSOCK = 10038,
  WSAEDESTADDRREQ = 10039,
  WSAEMSGSIZE = 10040,
  WSAEPROTOTYPE = 10041,
  WSAENOPROTOOPT = 10042,
  WSAEPROTONOSUPPORT = 10043,
  WSAEOPNOTSUPP = 10045,
  WSAEAFNOSUPPORT = 10047,
  WSAEADDRINUSE = 10048,
  WSAEADDRNOTAVAIL = 10049,
  WSAENETDOWN = 10050,
  WSAENETUNREACH = 10051,
  WSAENETRESET = 10052,
  WSAECONNABORTED = 10053,
  WSAECONNRESET = 10054,
  WSAENOBUFS = 10055,
  WSAEISCONN = 10056,
  WSAENOTCONN = 10057,
  WSAESHUTDOWN = 10058,
  WSAETIMEDOUT = 10060,
  WSAECONNREFUSED = 10061,
  WSAEHOSTDOWN = 10064,
  WSAEHOSTUNREACH = 10065,
  WSAHOST_NOT_FOUND = 11001,
  WSATRY_AGAIN = 11002,
  WSANO_DATA = 11004,
};

namespace wp {

// The socket error number of a POSIX errno value (unknown ones become
// WSAEINVAL, never 0).
WINPORT_API int WsaErrorFromErrno(int err);
// The system text of an error number, UTF-8, without line breaks.
WINPORT_API std::string SystemErrorText(int code);
// "text(code)", the form the Parts show.
WINPORT_API std::string FormatSystemError(int code);

}  // namespace wp

WINPORT_API int WSAGetLastError();
WINPORT_API void WSASetLastError(int error);

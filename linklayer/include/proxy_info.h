// The proxy record that the terminal's host fills from its settings and the
// connection layer copies before every connection. It crosses the boundary
// between the host and the library in memory, so its layout is fixed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

enum : int32_t {
  PROXYTYPE_PORT_ONLY = -1,  // stored setting only: no proxy, a forced server port
  PROXYTYPE_NONE = 0,
  PROXYTYPE_SOCKS4 = 1,
  PROXYTYPE_SOCKS4A = 2,
  PROXYTYPE_SOCKS5 = 3,
  PROXYTYPE_HTTP = 4,        // HTTP CONNECT
  PROXYTYPE_HTTP443 = 5,     // HTTP CONNECT to port 443 of the server
  PROXYTYPE_SYSTEM = 100,    // stored setting only: the system's proxy
};

// Offsets (little-endian):
//   0 type | 4 host[60] | 64 serverPort | 68 port | 72 user[64]
//   136 password[48] | 184 domain[16] | 200 useLogon
struct ProxyInfo {
  int32_t type;
  char host[60];
  int32_t serverPort;  // 0 off; else data servers are reached on this port
  int32_t port;
  char user[64];
  char password[48];
  char domain[16];
  int32_t useLogon;    // offer user-name/password authentication to SOCKS5
};
static_assert(sizeof(ProxyInfo) == 204);
static_assert(offsetof(ProxyInfo, serverPort) == 64);
static_assert(offsetof(ProxyInfo, user) == 72);
static_assert(offsetof(ProxyInfo, password) == 136);
static_assert(offsetof(ProxyInfo, domain) == 184);
static_assert(offsetof(ProxyInfo, useLogon) == 200);

// The text of one of the record's terminated fields (the whole field when
// its terminator is missing).
template <size_t N>
inline std::string ProxyText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

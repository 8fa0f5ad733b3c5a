/*
 * Fills a proxy record from the stored settings and, for the system type, from environment
 * variables. Values that are missing or of the wrong type fall back to defaults. LoadProxyInfo
 * then resolves the two indirect types: the system type becomes whatever the environment names, or
 * none, and the port-only type becomes none with a server port. A proxy URL is parsed in full
 * before the record changes.
 */
#include "proxy_settings.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "text_codec.h"

namespace quill::settings {
namespace {

void CopyText(char* field, size_t width, const std::string& text) {
  wp::CopyToField(field, width, text, CP_GBK);
}

// The text up to its terminator, cut without splitting a double-byte character.
std::string Cut(const std::string& text, size_t maxBytes) {
  return wp::TruncateBytes(wp::FieldText(text.data(), text.size()), maxBytes, CP_GBK);
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(uint8_t(c)));
  return s;
}

// "p%40ss" becomes "p@ss". A percent sign without two hex digits after it is kept as it stands, so
// "100%" passes unchanged.
std::string PercentDecoded(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(uint8_t(s[i + 1])) &&
        std::isxdigit(uint8_t(s[i + 2]))) {
      out.push_back(char(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

const char* Variable(const EnvironmentReader& env, const char* lower, const char* upper) {
  const char* v = env(lower);
  // A variable set to the empty text counts as unset, so an empty lower-case one still lets the
  // upper-case one apply.
  if (!v || !*v) v = env(upper);
  return v && *v ? v : nullptr;
}

// "[scheme://][user[:password]@]host[:port][/...]"
bool ParseProxyUrl(const std::string& url, ProxyInfo& out) {
  std::string rest = url;
  int type = PROXYTYPE_HTTP;
  int defaultPort = 80;
  size_t scheme = rest.find("://");
  if (scheme != std::string::npos) {
    std::string s = Lower(rest.substr(0, scheme));
    rest = rest.substr(scheme + 3);
    if (s == "http" || s == "https") {
    } else if (s == "socks4") {
      type = PROXYTYPE_SOCKS4, defaultPort = 1080;
    } else if (s == "socks4a") {
      type = PROXYTYPE_SOCKS4A, defaultPort = 1080;
    } else if (s == "socks5" || s == "socks5h" || s == "socks") {
      type = PROXYTYPE_SOCKS5, defaultPort = 1080;
    } else {
      return false;
    }
  }
  // The path goes first, so an '@' in it cannot be taken for the end of the credentials.
  rest = rest.substr(0, rest.find('/'));
  std::string user, password;
  // The last '@' ends the credentials, so "u:p@ss@host" gives the password "p@ss". Decoding waits
  // until after the split, which keeps an encoded colon in the user name from acting as the
  // separator.
  size_t at = rest.rfind('@');
  if (at != std::string::npos) {
    std::string cred = rest.substr(0, at);
    rest = rest.substr(at + 1);
    size_t colon = cred.find(':');
    user = PercentDecoded(cred.substr(0, colon));
    if (colon != std::string::npos) password = PercentDecoded(cred.substr(colon + 1));
  }
  std::string host;
  std::string port;
  // Brackets keep the colons of an IPv6 address apart from the port's: "[::1]:8080" gives host
  // "::1" and port "8080".
  if (!rest.empty() && rest[0] == '[') {
    size_t close = rest.find(']');
    if (close == std::string::npos) return false;
    host = rest.substr(1, close - 1);
    if (close + 1 < rest.size() && rest[close + 1] == ':') port = rest.substr(close + 2);
  } else {
    size_t colon = rest.find(':');
    host = rest.substr(0, colon);
    if (colon != std::string::npos) port = rest.substr(colon + 1);
  }
  if (host.empty()) return false;
  long p = defaultPort;
  if (!port.empty()) {
    char* end = nullptr;
    p = std::strtol(port.c_str(), &end, 10);
    // Rejects trailing text as in "8080x" as well as 0 and 70000; "host:" with nothing after the
    // colon keeps the default.
    if (*end || p <= 0 || p > 65535) return false;
  }
  out.type = type;
  CopyText(out.host, sizeof out.host, Cut(host, sizeof out.host - 1));
  out.port = int32_t(p);
  // Without a user in the URL, the user and password already in the record stay. Only SOCKS5 turns
  // useLogon on; the other types leave it as it was.
  if (!user.empty()) {
    CopyText(out.user, sizeof out.user, Cut(user, sizeof out.user - 1));
    CopyText(out.password, sizeof out.password, Cut(password, sizeof out.password - 1));
    if (type == PROXYTYPE_SOCKS5) out.useLogon = 1;
  }
  return true;
}

}  // namespace

bool SystemProxyFromEnvironment(const EnvironmentReader& env, ProxyInfo& out) {
  EnvironmentReader read = env ? env : EnvironmentReader([](const char* n) { return std::getenv(n); });
  const char* none = Variable(read, "no_proxy", "NO_PROXY");
  if (none && std::strcmp(none, "*") == 0) return false;
  const char* pairs[][2] = {{"https_proxy", "HTTPS_PROXY"}, {"http_proxy", "HTTP_PROXY"},
                            {"all_proxy", "ALL_PROXY"}};
  for (auto& p : pairs) {
    const char* v = Variable(read, p[0], p[1]);
    // A URL that cannot be parsed is passed over and the next variable is tried.
    if (v && ParseProxyUrl(v, out)) return true;
  }
  return false;
}

void LoadProxyInfo(ProxyInfo* record, IProxySettingsKey& key, const EnvironmentReader& env) {
  if (!record || !key.Open()) return;
  using Type = IProxySettingsKey::Value::Type;
  auto dword = [&](const char* name, uint32_t fallback) {
    IProxySettingsKey::Value v = key.Query(name);
    return v.type == Type::kDword ? v.dword : fallback;
  };
  auto text = [&](const char* name, const char* fallback, size_t readBytes) {
    IProxySettingsKey::Value v = key.Query(name);
    return v.type == Type::kString ? Cut(v.bytes, readBytes) : std::string(fallback);
  };

  record->useLogon = dword("UseLogon", 0) ? 1 : 0;
  record->type = int32_t(dword("ProxyType", PROXYTYPE_SYSTEM));
  CopyText(record->host, sizeof record->host,
           Cut(text("ProxyHost", "127.0.0.1", 64), sizeof record->host - 1));
  // Kept to 16 bits, so a stored 65616 reads as 80.
  record->port = int32_t(dword("ProxyPort", 80) & 0xFFFF);
  CopyText(record->user, sizeof record->user, Cut(text("ProxyUser", "", 64), sizeof record->user - 1));

  std::string password;
  IProxySettingsKey::Value pass = key.Query("ProxyPass");
  if (pass.type == Type::kBinary) {
    if (!key.Unseal(pass.bytes, password)) password.clear();
  } else if (pass.type == Type::kString) {
    password = Cut(pass.bytes, 48);
    // Stored in the clear by an older installation: keep it sealed from now on.
    key.WriteSealed("ProxyPass", password);
  }
  CopyText(record->password, sizeof record->password, Cut(password, sizeof record->password - 1));
  CopyText(record->domain, sizeof record->domain,
           Cut(text("ProxyDomain", "", 16), sizeof record->domain - 1));

  if (record->type == PROXYTYPE_SYSTEM) {
    // Set before the lookup, which leaves the record alone when no variable applies; otherwise the
    // system type would survive.
    record->type = PROXYTYPE_NONE;
    SystemProxyFromEnvironment(env, *record);
  }
  if (record->type == PROXYTYPE_PORT_ONLY) {
    // The stored port moves over to serverPort and the type becomes none, a pair that ChooseMode
    // in the socket turns into gateway mode.
    record->serverPort = record->port ? record->port : 22223;
    record->useLogon = 0;
    std::memset(record->host, 0, sizeof record->host);
    std::memset(record->user, 0, sizeof record->user);
    std::memset(record->password, 0, sizeof record->password);
    std::memset(record->domain, 0, sizeof record->domain);
    record->port = 0;
    record->type = PROXYTYPE_NONE;
  } else {
    record->serverPort = int32_t(dword("ProxyPort_server", 0) & 0xFFFF);
  }
  key.Close();
}

}  // namespace quill::settings

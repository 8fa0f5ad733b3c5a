/*
 * Builds the addresses of the product's web pages and the signed parameters that go with them. The
 * clock time passes through ServerTimestamp into BuildWebQueryParams, whose text starts with "&"
 * so that WebActionAddress can append it behind its action parameter. The base address is the
 * override if one is set, else the ini file's setting, which is asked for again on each call.
 */
#include "web_query.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "app_helpers.h"
#include "message_box.h"
#include "process.h"
#include "profile_ini.h"
#include "paths.h"
#include "user_folders.h"

namespace {

// Days from 1899-12-30 (the date numbers of the original's clock) to
// 1970-01-01.
constexpr double kUnixEpochDateNumber = 25569.0;

// Guards g_lastVersion, which ReadVersionText both replaces and returns.
std::mutex g_versionLock;
std::string g_lastVersion;

}  // namespace

uint32_t ServerTimestamp(const quill::mkt::CivilTime& now, double serverOffsetDays) {
  using namespace quill::mkt;
  const double dateNumber = double(DaysFromCivil(now.year, now.month, now.day)) + kUnixEpochDateNumber +
                            (now.hour * 3600.0 + now.minute * 60.0 + now.second) / 86400.0;
  // 1.0 / 3.0 of a day is the eight hours of UTC+8. With offset 0, 08:00:00 on 1970-01-01 is date
  // number 25569.333, which leaves 0 seconds.
  const double seconds = (dateNumber + serverOffsetDays - kUnixEpochDateNumber - 1.0 / 3.0) * 86400.0;
  // A few microseconds of rounding in the day fraction must not lose the
  // second: the original truncated a value computed the same way.
  return uint32_t(int64_t(std::floor(seconds + 1e-6)));
}

std::string PercentEncode(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The bytes must be unsigned: a negative char would shift to a negative index into kHex. 0xD6
  // becomes "%D6".
  for (unsigned char c : bytes) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string PercentDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so "%4" at the end is copied unchanged. "%41" gives 4
    // * 16 + 1 = 65, 'A'. The result is not decoded again: "%2541" ends as "%41".
    const int hi = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
    const int lo = hi >= 0 ? HexValue(text[i + 2]) : -1;
    if (text[i] == '%' && lo >= 0) {
      out += char(hi * 16 + lo);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string BuildWebQueryParams(const WebQueryInput& in, const quill::mkt::CivilTime& nowCst) {
  std::string suffix;
  if (in.personId != 0) {
    const uint32_t ts = ServerTimestamp(nowCst, in.serverOffsetDays);
    const std::string h1 = Md5Hex(in.storedPassword);
    char signed_[128];
    // The ts signed here must be the one sent in the clear below, or the two would not match. For
    // person 7 at ts 100 the text is "7", the password's digest and "100", with no separators.
    std::snprintf(signed_, sizeof(signed_), "%u%s%u", in.personId, h1.c_str(), ts);
    const std::string h2 = Md5Hex(signed_);
    char tail[160];
    std::snprintf(tail, sizeof(tail), "&personid=%u&md5=%s&ts=%u", in.personId, h2.c_str(), ts);
    suffix = "&user=" + PercentEncode(in.userName) + tail;
  }
  return suffix + "&ver=" + PercentEncode(in.versionText);
}

std::string ReadVersionText(const std::string& programFolder) {
  std::string bytes;
  std::lock_guard<std::mutex> lock(g_versionLock);
  // The folder must end in a separator, as the name is appended directly. A successful read
  // replaces the remembered text even when the first line is empty.
  if (wp::ReadWholeFile(programFolder + "verind.txt", bytes)) {
    if (bytes.size() > 255) bytes.resize(255);
    size_t end = bytes.find_first_of("\r\n");
    if (end != std::string::npos) bytes.resize(end);
    g_lastVersion = bytes;
  }
  return g_lastVersion;
}

std::string WebActionAddress(const std::string& action, const std::string& query) {
  return WebServiceBase() + "/krvfree/index.php?action=" + action + query;
}

void WebActionDialogSize(const std::string& action, int& width, int& height) {
  if (action == "video") {
    width = 700;
    height = 450;
  } else {
    width = 650;
    height = 500;
  }
}

std::string WebSetting(const char* key, const std::string& fallback) {
  char buffer[512] = {};
  const std::string file = wp::ProgramFolder() + "termmain.ini";
  // The fallback comes back through the same buffer, so it too is cut to 511 characters and loses
  // its trailing slashes.
  GetPrivateProfileString("Web", key, fallback.c_str(), buffer, sizeof buffer, file.c_str());
  std::string value = buffer;
  while (!value.empty() && value.back() == '/') value.pop_back();
  return value;
}

namespace {
std::string g_baseOverride;
std::atomic<uint32_t> g_productId{0};
}  // namespace

uint32_t ReadProductId(const std::string& programFolder) {
  const std::string file = programFolder + "Plugins/ProductId.ini";
  return GetPrivateProfileInt("OEM", "ProductId", 0, file.c_str());
}

uint32_t ProductId() { return g_productId; }
void SetProductId(uint32_t id) { g_productId = id; }

std::string WebServiceBase() {
  if (!g_baseOverride.empty()) return g_baseOverride;
  return WebSetting("BaseAddress", "http://www.merikorvane.cn");
}

void SetWebServiceBase(const std::string& base) {
  g_baseOverride = base;
  while (!g_baseOverride.empty() && g_baseOverride.back() == '/') g_baseOverride.pop_back();
}

std::string UpdateHandOverAddress() {
  // A HandOverAddress in the ini file wins even over a base override, which only changes the
  // fallback.
  return WebSetting("HandOverAddress", WebServiceBase() + "/krv_common/modules/dupdate");
}

void OpenLinkOrShowMessage(HWND owner, const char* text, const char* caption) {
  if (!text) return;
  if (std::string(text).rfind("http://", 0) == 0) {
    wp::OpenWithDesktop(text);
    return;
  }
  MessageBox(owner, text, caption, MB_OK | MB_ICONINFORMATION);
}

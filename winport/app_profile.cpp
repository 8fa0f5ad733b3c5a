/*
 * Reads and writes a program's settings either in the registry or in an INI file. The company name
 * decides: once set, values live under HKEY_CURRENT_USER in Software, company, program; while it
 * is empty they go to the profile file. Each read or write first asks AppKeyPath, where an empty
 * answer means the file. The mutex guards only the three names and is released before any registry
 * or file access, so the names should be set before settings are used, or two calls may reach
 * different stores.
 */
#include "app_profile.h"

#include <cstring>

#include "message_box.h"
#include "paths.h"
#include "profile_ini.h"
#include "registry.h"

namespace wp {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// A null or empty section means the application's own key.
std::string SectionPath(const std::string& appKey, const char* section) {
  if (!section || !*section) return appKey;
  return appKey + "\\" + section;
}

// Opens (or creates) the key of a section; null on failure.
HKEY OpenSection(const std::string& appKey, const char* section, bool create) {
  HKEY key = nullptr;
  const std::string path = SectionPath(appKey, section);
  LONG rc = create ? RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_ALL_ACCESS, nullptr, &key, nullptr)
                   : RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key);
  return rc == ERROR_SUCCESS ? key : nullptr;
}

// The value's type and bytes; false when there is none.
bool QueryValue(const std::string& appKey, const char* section, const char* entry, DWORD& type,
                std::string& data) {
  HKEY key = OpenSection(appKey, section, false);
  if (!key) return false;
  DWORD size = 0;
  // Asks for the size first, then reads into a buffer of that size.
  bool ok = RegQueryValueEx(key, entry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
  if (ok) {
    data.assign(size, '\0');
    ok = RegQueryValueEx(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) ==
         ERROR_SUCCESS;
    // The second call reports the bytes it really delivered, which can be fewer.
    data.resize(size);
  }
  RegCloseKey(key);
  return ok;
}

BOOL SetValue(const std::string& appKey, const char* section, const char* entry, DWORD type,
              const void* data, DWORD size) {
  HKEY key = OpenSection(appKey, section, true);
  if (!key) return FALSE;
  LONG rc = RegSetValueEx(key, entry, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

// The whole value of an INI entry, however long.
bool ReadIniValue(const std::string& file, const char* section, const char* entry, std::string& out) {
  // A default no stored value can equal tells a missing entry from an
  // empty one.
  static const char kMissing[] = "\x01missing\x01";
  std::vector<char> buffer(256);
  for (;;) {
    DWORD n = GetPrivateProfileString(section, entry, kMissing, buffer.data(), DWORD(buffer.size()),
                                      file.c_str());
    // A value that doesn't fit is cut to the buffer size less one: 255 characters in the first
    // buffer of 256. So 254 is accepted, while 255 may be a cut value and is read again with 1024.
    // On a miss, out holds the marker, so callers must test the result.
    if (n + 1 < buffer.size()) {
      out.assign(buffer.data(), n);
      return out != kMissing;
    }
    buffer.resize(buffer.size() * 4);
  }
}

}  // namespace

void AppProfile::SetRegistryKey(const std::string& company) {
  std::lock_guard lock(mu_);
  company_ = company;
}

void AppProfile::SetAppName(const std::string& name) {
  std::lock_guard lock(mu_);
  appName_ = name;
}

void AppProfile::SetProfileFile(const std::string& path) {
  std::lock_guard lock(mu_);
  file_ = path;
}

bool AppProfile::UsesRegistry() const {
  std::lock_guard lock(mu_);
  return !company_.empty();
}

std::string AppProfile::ProfileFile() const {
  std::lock_guard lock(mu_);
  // An explicit path wins over the name built from the program's folder.
  if (!file_.empty()) return file_;
  return ProgramFolder() + (appName_.empty() ? ApplicationName() : appName_) + ".ini";
}

std::string AppProfile::AppKeyPath() const {
  std::lock_guard lock(mu_);
  if (company_.empty()) return std::string();
  return "Software\\" + company_ + "\\" + (appName_.empty() ? ApplicationName() : appName_);
}

UINT AppProfile::GetProfileInt(const char* section, const char* entry, int defaultValue) const {
  const std::string appKey = AppKeyPath();
  if (appKey.empty()) return GetPrivateProfileInt(section, entry, defaultValue, ProfileFile().c_str());
  DWORD type = 0;
  std::string data;
  // A value of another type counts as missing. A negative default comes back as unsigned: -1 as
  // 4294967295.
  if (!QueryValue(appKey, section, entry, type, data) || type != REG_DWORD || data.size() != 4)
    return UINT(defaultValue);
  DWORD v;
  std::memcpy(&v, data.data(), 4);
  return v;
}

std::string AppProfile::GetProfileString(const char* section, const char* entry, const char* defaultValue) const {
  const std::string fallback = defaultValue ? defaultValue : "";
  const std::string appKey = AppKeyPath();
  std::string value;
  if (appKey.empty()) return ReadIniValue(ProfileFile(), section, entry, value) ? value : fallback;
  DWORD type = 0;
  // Numbers written by WriteProfileInt are REG_DWORD and give the fallback here, whereas from a
  // file they read back as text.
  if (!QueryValue(appKey, section, entry, type, value) || type != REG_SZ) return fallback;
  // Strings are stored with their terminating zero, which must not become part of the std::string.
  if (!value.empty() && value.back() == '\0') value.pop_back();
  return value;
}

bool AppProfile::GetProfileBinary(const char* section, const char* entry, std::vector<uint8_t>& out) const {
  out.clear();
  const std::string appKey = AppKeyPath();
  std::string data;
  if (!appKey.empty()) {
    DWORD type = 0;
    if (!QueryValue(appKey, section, entry, type, data) || type != REG_BINARY) return false;
    out.assign(data.begin(), data.end());
    return true;
  }
  // In a file the bytes are stored as hexadecimal digits.
  if (!ReadIniValue(ProfileFile(), section, entry, data) || data.size() % 2) return false;
  for (size_t i = 0; i < data.size(); i += 2) {
    const char* hi = std::strchr(kHex, data[i]);
    const char* lo = std::strchr(kHex, data[i + 1]);
    // strchr also finds the terminator of kHex, so a zero character needs its own test. Lower-case
    // digits are rejected, and one bad digit discards the whole value.
    if (!hi || !lo || !data[i] || !data[i + 1]) {
      out.clear();
      return false;
    }
    // "3A" gives 3 and 10, so 3 << 4 | 10 is 58.
    out.push_back(uint8_t((hi - kHex) << 4 | (lo - kHex)));
  }
  return true;
}

BOOL AppProfile::WriteProfileInt(const char* section, const char* entry, int value) {
  if (!entry) return FALSE;
  const std::string appKey = AppKeyPath();
  if (appKey.empty())
    return WritePrivateProfileString(section, entry, std::to_string(value).c_str(), ProfileFile().c_str());
  DWORD v = DWORD(value);
  return SetValue(appKey, section, entry, REG_DWORD, &v, 4);
}

BOOL AppProfile::WriteProfileString(const char* section, const char* entry, const char* value) {
  const std::string appKey = AppKeyPath();
  if (appKey.empty()) {
    if (!section || !*section) return FALSE;  // a file has no entries outside sections
    return WritePrivateProfileString(section, entry, value, ProfileFile().c_str());
  }
  // A null entry deletes the whole section; one that is already gone counts as success.
  if (!entry) {
    if (!section || !*section) return FALSE;  // the application's key stays
    LONG rc = RegDeleteKey(HKEY_CURRENT_USER, SectionPath(appKey, section).c_str());
    return rc == ERROR_SUCCESS || rc == LONG(ERROR_FILE_NOT_FOUND);
  }
  if (!value) {
    // Opens without creating, so that deleting a value never leaves an empty section behind.
    HKEY key = OpenSection(appKey, section, false);
    if (!key) return TRUE;
    LONG rc = RegDeleteValue(key, entry);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS || rc == LONG(ERROR_FILE_NOT_FOUND);
  }
  // The size includes the terminating zero, which GetProfileString takes off again.
  return SetValue(appKey, section, entry, REG_SZ, value, DWORD(std::strlen(value) + 1));
}

BOOL AppProfile::WriteProfileBinary(const char* section, const char* entry, const void* data, UINT size) {
  // Null data is accepted only with size 0, which stores an empty value.
  if (!entry || (!data && size)) return FALSE;
  const std::string appKey = AppKeyPath();
  if (!appKey.empty()) return SetValue(appKey, section, entry, REG_BINARY, data, size);
  std::string hex;
  hex.reserve(size_t(size) * 2);
  for (UINT i = 0; i < size; ++i) {
    uint8_t b = static_cast<const uint8_t*>(data)[i];
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  // Reached only without a registry key, so the digits go to the file.
  return WriteProfileString(section, entry, hex.c_str());
}

AppProfile& TheAppProfile() {
  // Never deleted, so destructors of static objects can still use the profile at exit.
  static AppProfile* profile = new AppProfile;
  return *profile;
}

}  // namespace wp

/*
 * Backs the settings interfaces with the registry and with INI files. The registry key must be
 * opened before values are queried or written; without an open key a query gives an empty value
 * and a write fails. Text values come out in GBK, while sealed values are stored as binary and
 * pass through the per-user protection calls. The INI class keeps no file open and names its path
 * in each call.
 */
#include "settings_store.h"

#include <vector>

#include "profile_ini.h"
#include "registry.h"
#include "secrets.h"
#include "text_codec.h"

namespace quill::settings {

bool CRegistrySettingsKey::Open() {
  // Lets Open be called again without leaking the earlier handle.
  Close();
  HKEY key = nullptr;
  // Creates the key when it is missing, so a first run opens an empty key instead of failing.
  if (RegCreateKeyEx(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                     nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  key_ = key;
  return true;
}

void CRegistrySettingsKey::Close() {
  if (key_) RegCloseKey(key_);
  key_ = nullptr;
}

IProxySettingsKey::Value CRegistrySettingsKey::Query(const char* name) {
  Value v;
  if (!key_) return v;
  DWORD type = 0, size = 0;
  // The first call asks only for the size and the second fetches the data. A value that grows in
  // between makes the second call fail and reads as empty.
  if (RegQueryValueEx(key_, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return v;
  std::string data(size, '\0');
  if (RegQueryValueEx(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
    return v;
  data.resize(size);
  switch (type) {
    case REG_DWORD:
      // A DWORD of another length is treated as empty. The bytes are joined lowest first: 10 27 00
      // 00 in hex gives 10000.
      if (size != 4) return v;
      v.type = Value::Type::kDword;
      v.dword = uint32_t(uint8_t(data[0])) | uint32_t(uint8_t(data[1])) << 8 | uint32_t(uint8_t(data[2])) << 16 |
                uint32_t(uint8_t(data[3])) << 24;
      return v;
    case REG_SZ:
      v.type = Value::Type::kString;
      v.bytes = wp::ToCodePage(wp::FieldText(data.data(), data.size()), CP_GBK);
      return v;
    case REG_BINARY:
      v.type = Value::Type::kBinary;
      v.bytes = std::move(data);
      return v;
    default:
      return v;
  }
}

bool CRegistrySettingsKey::Unseal(const std::string& sealed, std::string& clear) {
  std::optional<std::vector<uint8_t>> bytes = wp::UnprotectForUser(sealed.data(), sealed.size());
  // On failure clear keeps what it held, so the caller has to check the result.
  if (!bytes) return false;
  clear.assign(bytes->begin(), bytes->end());
  return true;
}

bool CRegistrySettingsKey::WriteSealed(const char* name, const std::string& clear) {
  if (!key_) return false;
  std::optional<std::vector<uint8_t>> sealed = wp::ProtectForUser(clear.data(), clear.size());
  return sealed && RegSetValueEx(key_, name, 0, REG_BINARY, sealed->data(), DWORD(sealed->size())) == ERROR_SUCCESS;
}

void LoadProxyInfo(ProxyInfo* record) {
  CRegistrySettingsKey key(kProxyKeyPath);
  // The two-argument overload does the reading; this one only supplies the registry as its source.
  LoadProxyInfo(record, key);
}

std::string CIniProfileFile::GetString(const std::string& section, const std::string& key,
                                       const std::string& fallback, size_t maxChars) {
  std::vector<char> buffer(maxChars + 2, '\0');
  GetPrivateProfileString(section.c_str(), key.c_str(), fallback.c_str(), buffer.data(), DWORD(buffer.size()),
                          path_.c_str());
  // The text ends at the first zero, so the unused rest of the buffer is not returned.
  return std::string(buffer.data());
}

int CIniProfileFile::GetInt(const std::string& section, const std::string& key, int fallback) {
  // The profile call returns an unsigned number; the cast brings a negative fallback back as it
  // was.
  return int(GetPrivateProfileInt(section.c_str(), key.c_str(), fallback, path_.c_str()));
}

bool CIniProfileFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  return WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), path_.c_str()) != FALSE;
}

ProfileOpener CIniProfileFile::Opener() {
  // This opener does not return null: a missing file shows only in the fallbacks that the reads
  // return.
  return [](const std::string& path) { return std::make_unique<CIniProfileFile>(path); };
}

}  // namespace quill::settings

/*
 * Reads and writes values of one key under HKEY_CURRENT_USER and unseals protected text. The calls
 * share the handle that Open sets and Close clears, so Open comes first: without it Query gives an
 * untyped Value and the writes give false. Unseal works on its argument alone and needs no open
 * key.
 */
#include "proxy_settings_key.h"

#include <vector>

#include "secrets.h"

bool CRegistryProxyKey::Open() {
  // Closing first keeps a second Open from leaking the handle of the first.
  Close();
  return RegCreateKeyEx(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr) ==
         ERROR_SUCCESS;
}

quill::settings::IProxySettingsKey::Value CRegistryProxyKey::Query(const char* name) {
  Value v;
  DWORD type = 0, size = 0;
  // With no buffer the call reports just the size, which the second call then needs.
  if (!key_ || RegQueryValueEx(key_, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return v;
  std::vector<BYTE> data(size);
  if (RegQueryValueEx(key_, name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) return v;
  data.resize(size);
  switch (type) {
    case REG_DWORD:
      if (size < 4) return v;
      v.type = Value::Type::kDword;
      // The bytes are taken lowest first, as WriteDword stores them: 01 02 00 00 gives 513.
      v.dword = DWORD(data[0]) | DWORD(data[1]) << 8 | DWORD(data[2]) << 16 | DWORD(data[3]) << 24;
      break;
    case REG_SZ:
      v.type = Value::Type::kString;
      v.bytes.assign(data.begin(), data.end());
      while (!v.bytes.empty() && v.bytes.back() == '\0') v.bytes.pop_back();
      break;
    case REG_BINARY:
      v.type = Value::Type::kBinary;
      v.bytes.assign(data.begin(), data.end());
      break;
    default:
      break;
  }
  return v;
}

bool CRegistryProxyKey::Unseal(const std::string& sealed, std::string& clear) {
  auto out = wp::UnprotectForUser(sealed.data(), sealed.size());
  if (!out) return false;
  clear.assign(out->begin(), out->end());
  return true;
}

bool CRegistryProxyKey::WriteSealed(const char* name, const std::string& clear) {
  auto sealed = wp::ProtectForUser(clear.data(), clear.size());
  return key_ && sealed &&
         RegSetValueEx(key_, name, 0, REG_BINARY, sealed->data(), DWORD(sealed->size())) == ERROR_SUCCESS;
}

bool CRegistryProxyKey::WriteDword(const char* name, uint32_t value) {
  const BYTE bytes[4] = {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
  return key_ && RegSetValueEx(key_, name, 0, REG_DWORD, bytes, 4) == ERROR_SUCCESS;
}

bool CRegistryProxyKey::WriteString(const char* name, const std::string& text) {
  // The size counts the terminating NUL, as REG_SZ data should; Query strips it again.
  return key_ && RegSetValueEx(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                               DWORD(text.size() + 1)) == ERROR_SUCCESS;
}

void CRegistryProxyKey::Close() {
  if (key_) RegCloseKey(key_);
  key_ = nullptr;
}

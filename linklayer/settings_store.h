// The stores behind the sign-on and connection settings: keys of winport's
// registry (with sealed secrets) and INI files through the profile calls.
#pragma once

#include <string>

#include "proxy_settings.h"
#include "server_config.h"

struct RegKeyTag;

namespace quill::settings {

// The product family's keys under HKEY_CURRENT_USER.
inline constexpr const char kProxyKeyPath[] = "Software\\Quill\\Calvore\\ProxyInfo";
inline constexpr const char kLinkKeyPath[] = "Software\\Quill\\Calvore\\Linklayer";

// A key of the user's registry. Strings are kept in UTF-8 and handed out in
// code page 936, as the records hold them; secrets are sealed for the user.
class CRegistrySettingsKey : public IProxySettingsKey {
 public:
  explicit CRegistrySettingsKey(std::string path) : path_(std::move(path)) {}
  ~CRegistrySettingsKey() override { Close(); }

  bool Open() override;
  Value Query(const char* name) override;
  bool Unseal(const std::string& sealed, std::string& clear) override;
  bool WriteSealed(const char* name, const std::string& clear) override;
  void Close() override;

 private:
  std::string path_;
  RegKeyTag* key_ = nullptr;
};

// The record from the user's registry key, as the host refreshes it.
void LoadProxyInfo(ProxyInfo* record);

// An INI file through winport's profile calls (code page 936 on disk).
class CIniProfileFile : public IProfileFile {
 public:
  explicit CIniProfileFile(std::string path) : path_(std::move(path)) {}
  std::string GetString(const std::string& section, const std::string& key, const std::string& fallback,
                        size_t maxChars) override;
  int GetInt(const std::string& section, const std::string& key, int fallback) override;
  bool WriteString(const std::string& section, const std::string& key, const std::string& value) override;

  // What CServerConfig opens unless a program sets its own.
  static ProfileOpener Opener();

 private:
  std::string path_;
};

}  // namespace quill::settings

// The user's proxy settings key of the registry, as the proxy record's
// reader needs it: values read typed, the password unsealed, and a
// password found in the clear stored again sealed.
#pragma once

#include "proxy_settings.h"
#include "registry.h"

class CRegistryProxyKey final : public quill::settings::IProxySettingsKey {
 public:
  static constexpr const char kKeyPath[] = "Software\\Quill\\Calvore\\ProxyInfo";
  ~CRegistryProxyKey() override { Close(); }
  bool Open() override;
  Value Query(const char* name) override;
  bool Unseal(const std::string& sealed, std::string& clear) override;
  bool WriteSealed(const char* name, const std::string& clear) override;
  void Close() override;
  // The communication-settings dialog writes the values back.
  bool WriteDword(const char* name, uint32_t value);
  bool WriteString(const char* name, const std::string& text);

 private:
  HKEY key_ = nullptr;
};

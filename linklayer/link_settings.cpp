/*
 * Loads two secrets from the settings store and puts them in force, with an empty value standing
 * for the built-in one.
 */
#include "link_settings.h"

#include "block_cipher.h"
#include "proxy_negotiator.h"
#include "settings_store.h"

namespace quill::settings {
namespace {

// A sealed value, or one stored in the clear, which is sealed from now on.
std::string Secret(IProxySettingsKey& key, const char* name) {
  IProxySettingsKey::Value v = key.Query(name);
  std::string clear;
  if (v.type == IProxySettingsKey::Value::Type::kBinary) {
    // Bytes that cannot be unsealed count as a missing setting.
    if (!key.Unseal(v.bytes, clear)) clear.clear();
  } else if (v.type == IProxySettingsKey::Value::Type::kString) {
    clear = v.bytes;
    key.WriteSealed(name, clear);
  }
  return clear;
}

}  // namespace

LinkSettings ReadLinkSettings(IProxySettingsKey& key) {
  LinkSettings s;
  // A key that does not open leaves both fields empty.
  if (!key.Open()) return s;
  s.gatewayWord = Secret(key, "GatewayWord");
  std::string k = Secret(key, "SignCentreKey");
  s.signCentreKey.assign(k.begin(), k.end());
  key.Close();
  return s;
}

void ApplyLinkSettings(const LinkSettings& s) {
  // The word is set on every call, so one removed from the settings gives way to the built-in word
  // at the next refresh.
  link::SetGatewayWord(s.gatewayWord.empty() ? std::string(link::kBuiltInGatewayWord) : s.gatewayWord);
  cipher::SetDefaultKey(s.signCentreKey);  // empty: the built-in key
}

void ApplyLinkSettings() {
  CRegistrySettingsKey key(kLinkKeyPath);
  ApplyLinkSettings(ReadLinkSettings(key));
}

}  // namespace quill::settings

// What the tests need to run python3-ntlm-auth: MD4, which Debian's
// OpenSSL 3 keeps in its legacy provider, switched on by a configuration
// file of the test's own that OPENSSL_CONF names.
#pragma once

#include <fstream>
#include <string>

namespace quill::link::testing {

// Writes the configuration into dir; its path.
inline std::string WriteLegacyOpensslConf(const std::string& dir) {
  const std::string conf = dir + "/ntlm_openssl.cnf";
  std::ofstream(conf) << "openssl_conf = openssl_init\n[openssl_init]\nproviders = provider_sect\n"
                         "[provider_sect]\ndefault = default_sect\nlegacy = legacy_sect\n"
                         "[default_sect]\nactivate = 1\n[legacy_sect]\nactivate = 1\n";
  return conf;
}

}  // namespace quill::link::testing

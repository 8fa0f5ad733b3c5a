/*
 * Exercises the server settings and the proxy record against maps in memory. MemoryProfile stands
 * in for an INI file and MemoryKey for the proxy settings key; a test seeds them, runs a read, a
 * write or LoadProxyInfo, then checks the filled object and what was written back. Proxy tests
 * also pass an environment reader built from a map, so the machine's own proxy variables play no
 * part. One test installs a static profile opener and has to remove it before it ends.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "proxy_settings.h"
#include "server_config.h"

using namespace quill::settings;

namespace {

class MemoryProfile : public IProfileFile {
 public:
  std::map<std::string, std::string> keys;  // "section/key" -> value
  std::string GetString(const std::string& s, const std::string& k, const std::string& fallback,
                        size_t maxChars) override {
    auto it = keys.find(s + "/" + k);
    // Only a stored value is cut to maxChars; the fallback is returned whole.
    return it == keys.end() ? fallback : it->second.substr(0, maxChars);
  }
  int GetInt(const std::string& s, const std::string& k, int fallback) override {
    auto it = keys.find(s + "/" + k);
    // A key that exists but holds no number gives 0 from atoi, not the fallback.
    return it == keys.end() ? fallback : std::atoi(it->second.c_str());
  }
  bool WriteString(const std::string& s, const std::string& k, const std::string& v) override {
    keys[s + "/" + k] = v;
    return true;
  }
};

class MemoryKey : public IProxySettingsKey {
 public:
  bool opens = true;
  std::map<std::string, Value> values;
  // Counts the calls, so a test can check that an opened key is closed exactly once.
  int closes = 0;
  bool Open() override { return opens; }
  Value Query(const char* name) override {
    auto it = values.find(name);
    // A missing name gives a default Value, so the loader must decide by its type and not by an
    // error.
    return it == values.end() ? Value{} : it->second;
  }
  // "Sealing" for the test: a marker and the text reversed.
  bool Unseal(const std::string& sealed, std::string& clear) override {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (sealed.rfind("SEALED:", 0) != 0) return false;
    // The marker is seven bytes long, so the reversed copy stops seven bytes short of the front:
    // SEALED:wp gives pw.
    clear.assign(sealed.rbegin(), sealed.rend() - 7);
    return true;
  }
  bool WriteSealed(const char* name, const std::string& clear) override {
    Value v;
    // Sealed values are binary and clear ones are strings. The test of an older installation's
    // password tells them apart by this type.
    v.type = Value::Type::kBinary;
    v.bytes = "SEALED:" + std::string(clear.rbegin(), clear.rend());
    values[name] = v;
    return true;
  }
  void Close() override { ++closes; }
  void SetDword(const char* name, uint32_t v) {
    values[name].type = Value::Type::kDword;
    values[name].dword = v;
  }
  void SetString(const char* name, const std::string& v) {
    values[name].type = Value::Type::kString;
    values[name].bytes = v;
  }
};

// Moves the map into the returned closure. The pointers handed out lead into that map and last no
// longer than the closure does; an unset variable gives null, as getenv does.
EnvironmentReader Env(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> const char* {
    auto it = vars.find(name);
    return it == vars.end() ? nullptr : it->second.c_str();
  };
}

}  // namespace

TEST(ServerConfig, MissingFileReadsDefaultsAndSavingCreatesIt) {
  MemoryProfile file;
  CServerConfig config;
  EXPECT_EQ(config.ReadSection("SignServer", file), 0);
  EXPECT_EQ(config.m_isp, "");
  EXPECT_EQ(config.m_serverAlias, "");
  EXPECT_EQ(config.m_port, 4010);
  config.WriteSection("SignServer", file);
  // Indexing an absent key would yield an empty string, so "0" proves that the count was written.
  EXPECT_EQ(file.keys["SignServer/ServerNumber"], "0");
}

TEST(ServerConfig, GapsReadAsZeroAndStaleKeysStay) {
  MemoryProfile file;
  file.keys = {{"SignServer/ServerNumber", "3"}, {"SignServer/ServerType0", "5"},
               {"SignServer/ServerType2", "9"}, {"SignServer/ISP", "联通"},
               {"SignServer/ServerAlias", "127.0.0.2"}};
  CServerConfig config;
  EXPECT_EQ(config.ReadSection("SignServer", file), 3);
  // ServerType1 is absent and becomes 0 instead of being skipped, so each position still equals
  // the number in its key.
  EXPECT_EQ(config.m_serverTypes, (std::vector<int>{5, 0, 9}));
  EXPECT_EQ(config.m_isp, "联通");
  EXPECT_EQ(config.m_serverAlias, "127.0.0.2");
  config.m_serverTypes = {5, 6};
  config.WriteSection("SignServer", file);
  EXPECT_EQ(file.keys["SignServer/ServerNumber"], "2");
  EXPECT_EQ(file.keys["SignServer/ServerType1"], "6");
  EXPECT_EQ(file.keys["SignServer/ServerType2"], "9");  // left in the file
}

TEST(ServerConfig, DamagedCountDoesNotRunAway) {
  MemoryProfile file;
  // This number fits a 32-bit int and reaches ReadSection unchanged, so the bound of 256 has to be
  // applied there.
  file.keys["SignServer/ServerNumber"] = "2000000000";
  CServerConfig config;
  EXPECT_LE(config.ReadSection("SignServer", file), 256);
}

TEST(ServerConfig, LoadAndSaveGoThroughTheProgramsProfile) {
  auto shared = std::make_shared<MemoryProfile>();
  std::string opened;
  CServerConfig::SetProfileOpener([&](const std::string& path) {
    opened = path;
    // The opener gives away a unique_ptr, yet the stored keys must survive from Save to Load. Each
    // call therefore returns a new forwarder, and all of them share one MemoryProfile.
    struct Forward : IProfileFile {
      std::shared_ptr<MemoryProfile> p;
      std::string GetString(const std::string& s, const std::string& k, const std::string& f,
                            size_t m) override {
        return p->GetString(s, k, f, m);
      }
      int GetInt(const std::string& s, const std::string& k, int f) override { return p->GetInt(s, k, f); }
      bool WriteString(const std::string& s, const std::string& k, const std::string& v) override {
        return p->WriteString(s, k, v);
      }
    };
    auto f = std::make_unique<Forward>();
    f->p = shared;
    return f;
  });
  CServerConfig config;
  config.SetAppFolder("/opt/quill/");
  config.m_isp = "电信";
  config.Save();
  EXPECT_EQ(opened, "/opt/quill/Servers.ini");
  CServerConfig again;
  again.SetAppFolder("/opt/quill/");
  again.Load();
  EXPECT_EQ(again.m_isp, "电信");
  // The opener is static and its lambda refers to locals of this test, so it must be gone before
  // they are.
  CServerConfig::SetProfileOpener(nullptr);
}

TEST(ServerConfig, FolderOfAModulePath) {
  // The trailing separator is kept, so a file name can be appended directly. A bare name has no
  // folder and gives an empty string.
  EXPECT_EQ(FolderOfPath("C:\\a\\b\\x.exe"), "C:\\a\\b\\");
  EXPECT_EQ(FolderOfPath("/opt/quill/bin/termmain"), "/opt/quill/bin/");
  EXPECT_EQ(FolderOfPath("termmain"), "");
  // A new object already has a folder before SetAppFolder is called.
  EXPECT_FALSE(CServerConfig().GetAppFolder().empty());
}

TEST(LoadProxyInfo, EmptyKeyWithoutASystemProxyIsDirect) {
  MemoryKey key;
  ProxyInfo r;
  // Fills the record with a nonzero pattern, so each default checked below must really have been
  // written.
  std::memset(&r, 0x5a, sizeof r);
  LoadProxyInfo(&r, key, Env({}));
  EXPECT_EQ(r.type, PROXYTYPE_NONE);
  EXPECT_STREQ(r.host, "127.0.0.1");
  EXPECT_EQ(r.port, 80);
  EXPECT_EQ(r.serverPort, 0);
  EXPECT_EQ(r.useLogon, 0);
  EXPECT_STREQ(r.user, "");
  EXPECT_EQ(key.closes, 1);
}

TEST(LoadProxyInfo, SystemProxyFromTheEnvironment) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    int type;
    const char* host;
    int port;
    const char* user;
  } cases[] = {
      {"https before http", {{"http_proxy", "http://a:8080"}, {"https_proxy", "http://b:443/"}}, 4, "b", 443, ""},
      {"upper case", {{"HTTP_PROXY", "c:3128"}}, 4, "c", 3128, ""},
      {"all_proxy socks5 with credentials", {{"all_proxy", "socks5h://u%40x:p@10.0.0.9:1081"}}, 3,
       "10.0.0.9", 1081, "u@x"},
      {"socks4a default port", {{"ALL_PROXY", "socks4a://gw"}}, 2, "gw", 1080, ""},
      {"no_proxy star", {{"no_proxy", "*"}, {"http_proxy", "http://a:1"}}, 0, "127.0.0.1", 80, ""},
      {"unknown scheme", {{"http_proxy", "ftp://a:1"}}, 0, "127.0.0.1", 80, ""},
      {"bad port", {{"http_proxy", "http://a:99999"}}, 0, "127.0.0.1", 80, ""},
  };
  for (const Case& c : cases) {
    MemoryKey key;
    ProxyInfo r{};
    LoadProxyInfo(&r, key, Env(c.env));
    EXPECT_EQ(r.type, c.type) << c.name;
    EXPECT_STREQ(r.host, c.host) << c.name;
    EXPECT_EQ(r.port, c.port) << c.name;
    EXPECT_STREQ(r.user, c.user) << c.name;
  }
}

TEST(LoadProxyInfo, PortOnlySetting) {
  for (auto [port, expected] : {std::pair{0u, 22223}, std::pair{8000u, 8000}}) {
    MemoryKey key;
    // This type means that only a port is set: ProxyPort lands in serverPort, with 22223 in place
    // of 0, while port stays 0. The host, user and logon values are present to show that they are
    // ignored.
    key.SetDword("ProxyType", 0xFFFFFFFFu);
    key.SetDword("ProxyPort", port);
    key.SetString("ProxyHost", "proxy.example");
    key.SetString("ProxyUser", "u");
    key.SetDword("UseLogon", 1);
    ProxyInfo r{};
    LoadProxyInfo(&r, key, Env({}));
    EXPECT_EQ(r.serverPort, expected);
    EXPECT_EQ(r.type, 0);
    EXPECT_EQ(r.port, 0);
    EXPECT_EQ(r.useLogon, 0);
    EXPECT_STREQ(r.host, "");
    EXPECT_STREQ(r.user, "");
  }
}

TEST(LoadProxyInfo, StoredValuesAndTheirLimits) {
  MemoryKey key;
  key.SetDword("ProxyType", 3);
  key.SetDword("ProxyPort", 0x10438);  // only the low 16 bits count
  // A nonzero flag other than 1 comes back as 1.
  key.SetDword("UseLogon", 7);
  key.SetDword("ProxyPort_server", 443);
  key.SetString("ProxyHost", std::string(70, 'h'));
  key.SetString("ProxyUser", "trader");
  key.SetString("ProxyDomain", "CORPORATION-DOMAIN");
  key.WriteSealed("ProxyPass", "pw");
  ProxyInfo r{};
  LoadProxyInfo(&r, key, Env({}));
  EXPECT_EQ(r.type, 3);
  EXPECT_EQ(r.port, 0x438);
  EXPECT_EQ(r.useLogon, 1);
  EXPECT_EQ(r.serverPort, 443);
  // Of the 70 characters, 59 are kept, followed by the terminating zero.
  EXPECT_EQ(std::string(r.host), std::string(59, 'h'));
  EXPECT_STREQ(r.password, "pw");
  EXPECT_STREQ(r.domain, "CORPORATION-DOM");  // at most 16 bytes read, 15 kept
}

TEST(LoadProxyInfo, ClearPasswordOfAnOlderInstallationIsSealedAgain) {
  MemoryKey key;
  key.SetDword("ProxyType", 4);
  key.SetString("ProxyPass", "oldpass");
  ProxyInfo r{};
  LoadProxyInfo(&r, key, Env({}));
  EXPECT_STREQ(r.password, "oldpass");
  // The first load replaced the clear string with a sealed value, so the second load has to take
  // the unsealing path to the same text.
  EXPECT_EQ(key.values["ProxyPass"].type, IProxySettingsKey::Value::Type::kBinary);
  ProxyInfo again{};
  LoadProxyInfo(&again, key, Env({}));
  EXPECT_STREQ(again.password, "oldpass");
}

TEST(LoadProxyInfo, TextsAreCutOnCharacterBoundaries) {
  MemoryKey key;
  key.SetDword("ProxyType", 4);
  // 15 bytes of domain field: seven double-byte characters and a half.
  key.SetString("ProxyDomain", "a" + std::string(14, '\xB0') + "b");
  ProxyInfo r{};
  LoadProxyInfo(&r, key, Env({}));
  // The single byte in front shifts the pairs, so a cut after 15 bytes falls between two
  // characters: 1 + 7 * 2 = 15.
  EXPECT_EQ(std::string(r.domain), "a" + std::string(14, '\xB0'));
  // Sixteen bytes are eight double-byte characters. Keeping 15 would leave half of the last one,
  // so the cut falls back to 14.
  key.SetString("ProxyDomain", std::string(16, '\xB0'));
  LoadProxyInfo(&r, key, Env({}));
  EXPECT_EQ(std::string(r.domain).size(), 14u);
}

TEST(LoadProxyInfo, UnopenableKeyLeavesTheRecord) {
  MemoryKey key;
  key.opens = false;
  ProxyInfo r;
  // The pattern makes any write visible. A key that does not open leaves even the defaults
  // unwritten, unlike a key that opens and is empty.
  std::memset(&r, 0x33, sizeof r);
  ProxyInfo before = r;
  LoadProxyInfo(&r, key, Env({}));
  EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
}

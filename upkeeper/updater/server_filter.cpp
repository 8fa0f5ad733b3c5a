/*
 * Chooses one server from a list and returns its index, or -1 when the list is unusable or the
 * user has to be asked. FilterServerList tries narrowing rules in turn: test servers, then the
 * chosen province, then its neighbours, and finally any server. The province and the switches come
 * from the current user's registry on each call, so a choice saved by WriteChosenProvince counts
 * from the next call.
 */
#include "server_filter.h"

#include <string>
#include <vector>

#include "random_source.h"
#include "region_groups.h"
#include "registry.h"

namespace {

constexpr const char* kProfileKey = "Software\\Pellune\\Calvore";
constexpr const char* kSubServersKey = "Software\\Pellune\\Calvore\\SubServers";
// The word that marks the servers preferred for province 1 (with "内部").
constexpr const char* kPreferredWordValue = "PreferredServerWord";

// A key that cannot be opened, or a missing value, reads as 0.
DWORD ReadDword(const char* keyPath, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD value = 0, type = 0, size = sizeof value;
  LONG r = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value ? value : 0;
}

std::string ReadString(const char* keyPath, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::string();
  DWORD type = 0, size = 0;
  std::string value;
  // The first query only asks for the size, the second fetches the text. The size normally
  // includes the terminator, which is stripped below.
  if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ && size > 0) {
    value.resize(size);
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) != ERROR_SUCCESS)
      value.clear();
    value.resize(std::min<size_t>(size, value.size()));
    while (!value.empty() && value.back() == '\0') value.pop_back();
  }
  RegCloseKey(key);
  return value;
}

// The list must not be empty, as the remainder by zero is undefined; both callers ensure this.
int RandomOf(const std::vector<int>& candidates) {
  // Kept when the random source fails.
  uint32_t draw = 0x7EEECFCF;
  quill::RandomBytes(&draw, sizeof draw);
  draw &= 0x7FFFFFFF;
  return candidates[draw % candidates.size()];
}

}  // namespace

DWORD ReadChosenProvince() { return ReadDword(kSubServersKey, "ManuSelProvince"); }

// A failure to open the key is silent and leaves the old choice. Writing 0 amounts to no choice.
void WriteChosenProvince(DWORD province) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, kSubServersKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  RegSetValueEx(key, "ManuSelProvince", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&province), sizeof province);
  RegCloseKey(key);
}

int FilterServerList(UINT, int count, const ServerListRecord* records, BOOL mustAsk) {
  if (count < 1 || !records) return -1;
  // Collects the indexes of all accepted records and draws one at random, or gives -1 if there are
  // none.
  auto pick = [&](auto&& accept) {
    std::vector<int> candidates;
    for (int i = 0; i < count; ++i)
      if (accept(records[i])) candidates.push_back(i);
    return candidates.empty() ? -1 : RandomOf(candidates);
  };

  // Both switches must be nonzero. If no name contains the word, the normal rules follow.
  if (ReadDword(kProfileKey, "IncludeTestServer") && ReadDword(kProfileKey, "EnableIncludeTestServer")) {
    int test = pick([](const ServerListRecord& r) { return ServerName(r).find("测试") != std::string::npos; });
    if (test >= 0) return test;
  }

  const DWORD chosen = ReadChosenProvince();
  if (chosen != 0) {
    if (chosen == 1) {
      // An unset word leaves the preferred servers out.
      std::string word = ReadString(kSubServersKey, kPreferredWordValue);
      // Unlike the other rules, this takes the first match in list order, not a random one.
      if (!word.empty())
        for (int i = 0; i < count; ++i) {
          std::string name = ServerName(records[i]);
          if (ServerProvince(records[i]) == 1 && name.find(word) != std::string::npos &&
              name.find("内部") != std::string::npos)
            return i;
        }
    }
    int own = pick([&](const ServerListRecord& r) { return ServerProvince(r) == chosen; });
    if (own >= 0) return own;
    // Near means the same group and the same network. For province 8 that adds province 11;
    // province 13 has no such neighbour, because 15 and 16 are on the other network.
    const int group = GetRegionGroup(int(chosen)), network = GetRegionNetwork(int(chosen));
    int near = pick([&](const ServerListRecord& r) {
      int p = int(ServerProvince(r));
      return GetRegionGroup(p) == group && GetRegionNetwork(p) == network;
    });
    if (near >= 0) return near;
  }

  // Reached only when no rule above found a server, so mustAsk does not override a match.
  if (mustAsk) return -1;
  std::vector<int> all(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) all[size_t(i)] = i;
  return RandomOf(all);
}

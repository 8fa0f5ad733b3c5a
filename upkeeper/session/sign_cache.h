// The sign cache: per user, the sign data the library obtained ("cg.dat",
// enciphered with the user's password) and the server lists it was offered
// ("cs.dat", in clear), in the cache folder, each entry reused while it is
// fresh (at most six days old, at most five minutes ahead of the clock).
//
// "cg.dat", before enciphering:   "cs.dat":
//    0  u32 record count              0  u32 record count
//    4  char[50] marker               4  records: u32 service, u32 saved
//   54  u32 log-in type                  time, char[51] service name, u32 m,
//   58  char[51] user text               m server records of 80 bytes
//  109  records: u32 service, u32 saved time, u32 n, n bytes of sign data
//
// Pure C++: the file readers are fuzzed on their own. Nothing here reports
// an error; a file that cannot be read counts as empty.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quill::vantor {

using Bytes = std::vector<uint8_t>;

inline constexpr char kSignCacheMarker[] = "this is cache sign buffer";
inline constexpr size_t kSignCacheHeadSize = 109;
inline constexpr size_t kServerCacheRecordHead = 63;
inline constexpr size_t kServerRecordSize = 80;
// What one write may store, and the largest file either reader takes.
inline constexpr size_t kMaxCachedSignBytes = 10240;
inline constexpr size_t kMaxCachedServers = 100;
inline constexpr size_t kMaxCacheFileBytes = 10485760;
// Freshness window in seconds.
inline constexpr int64_t kCacheMaxAge = 518400;
inline constexpr int64_t kCacheMaxAhead = 300;

struct CachedSign {
  uint32_t service = 0;
  uint32_t saved = 0;
  Bytes data;
};

struct CachedServers {
  uint32_t service = 0;
  uint32_t saved = 0;
  std::string name;  // code-page bytes, at most 50
  std::vector<std::array<uint8_t, kServerRecordSize>> records;
};

bool CacheFresh(uint32_t saved, int64_t now);

// The records of a deciphered "cg.dat" when its marker, log-in type and
// user (without regard to case) match; false and nothing otherwise.
bool ParseSignCache(const uint8_t* data, size_t size, int loginType, const std::string& user,
                    std::vector<CachedSign>& out);
Bytes BuildSignCache(int loginType, const std::string& user, const std::vector<CachedSign>& records);
// The records of "cs.dat".
std::vector<CachedServers> ParseServerCache(const uint8_t* data, size_t size);
Bytes BuildServerCache(const std::vector<CachedServers>& records);

// The cipher of "cg.dat": the password's bytes are the key, no bytes for
// an empty password (never the cipher's default key).
void EncipherSignCache(Bytes& file, const Bytes& password);
void DecipherSignCache(Bytes& file, const Bytes& password);

class SignCache {
 public:
  // An empty folder switches the cache off; the folder ends in '/'.
  void Configure(const std::string& folder, const std::vector<uint32_t>& excluded);
  const std::string& folder() const { return folder_; }

  Bytes ReadSign(bool altSign, int loginType, const std::string& user, const Bytes& password, uint32_t service,
                 int64_t now) const;
  void WriteSign(bool altSign, int loginType, const std::string& user, const Bytes& password, uint32_t service,
                 const Bytes& data, int64_t now) const;
  bool ReadServers(uint32_t service, int64_t now, CachedServers& out) const;
  void WriteServers(uint32_t service, const std::vector<std::array<uint8_t, kServerRecordSize>>& records,
                    const std::string& name, int64_t now) const;

  // "cs.dat", "cg.dat" and "ss.dat" (all three) or the first two.
  void DeleteAll() const;
  void DeleteSignAndServers() const;

 private:
  bool Skips(uint32_t service) const;
  bool ReadSignRecords(int loginType, const std::string& user, const Bytes& password,
                       std::vector<CachedSign>& out) const;

  std::string folder_;
  std::vector<uint32_t> excluded_;
};

}  // namespace quill::vantor

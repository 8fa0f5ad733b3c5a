/*
 * Reads and rewrites two cache files as wholes. A read loads the file, deciphers it if it holds
 * sign data, parses the records and takes the first fresh one for the service. A write parses the
 * old file, drops stale records and the service's own, appends the new one and replaces the file.
 * The Build and Parse functions mirror each other, so a change of layout must be made in both.
 * Configure has to come first: without a folder, reads find nothing and writes and deletes do
 * nothing.
 */
#include "sign_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "block_cipher.h"
#include "byte_io.h"

namespace quill::vantor {
namespace {

constexpr char kSignFile[] = "cg.dat";
constexpr char kServerFile[] = "cs.dat";
constexpr char kSpareFile[] = "ss.dat";
constexpr size_t kUserField = 51;
constexpr size_t kMarkerField = 50;
constexpr size_t kNameField = 51;

// The text of a NUL-padded field.
std::string Field(const uint8_t* p, size_t size) {
  // strnlen keeps the read inside the field even when no NUL ends it; such a field gives its full
  // size.
  const char* text = reinterpret_cast<const char*>(p);
  return std::string(text, strnlen(text, size));
}

// Text longer than size - 1 is cut, so a stored field ends in at least one NUL: a 60-byte user in
// a 51-byte field keeps 50 bytes.
void PutField(Bytes& out, const std::string& text, size_t size) {
  size_t n = std::min(text.size(), size - 1);
  size_t at = out.size();
  out.resize(at + size, 0);
  std::memcpy(out.data() + at, text.data(), n);
}

void PutU32(Bytes& out, uint32_t v) {
  size_t at = out.size();
  out.resize(at + 4);
  StoreU32LE(out.data() + at, v);
}

// Folds the case of ASCII letters alone; bytes of other characters must be equal.
bool SameUser(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = uint8_t(a[i]), y = uint8_t(b[i]);
    if (x >= 'A' && x <= 'Z') x = uint8_t(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = uint8_t(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The whole file when its length lies inside [min, max].
bool ReadFile(const std::string& path, size_t min, size_t max, Bytes& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  long length = ok ? std::ftell(f) : -1;
  // The length is checked before the buffer is sized, so an oversized file costs no memory.
  ok = ok && length >= 0 && size_t(length) >= min && size_t(length) <= max && std::fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    out.resize(size_t(length));
    ok = std::fread(out.data(), 1, out.size(), f) == out.size();
  }
  std::fclose(f);
  return ok;
}

// Written beside the old file, readable by its owner only, then renamed
// over it: a reader never sees half a file.
void ReplaceFile(const std::string& path, const Bytes& bytes) {
  std::string temporary = path + ".tmp";
  // The mode given here counts only when the file is created; the fchmod after it covers a
  // temporary file left from an earlier run.
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  ::fchmod(fd, 0600);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // An error or a write of nothing leaves done short of the size, which the test below turns
    // into a failure.
    if (n <= 0) break;
    done += size_t(n);
  }
  // The data is flushed before the rename, so that the final name is not given to bytes that are
  // still unwritten.
  bool ok = done == bytes.size() && ::fsync(fd) == 0;
  // close stands first in the expression so that the descriptor is released even when an earlier
  // step failed.
  ok = ::close(fd) == 0 && ok;
  if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) std::remove(temporary.c_str());
}

// data() of an empty vector may be null, so an empty password gets the address of a static byte,
// used with a key length of 0.
const uint8_t* KeyOf(const Bytes& password) {
  static const uint8_t none = 0;
  return password.empty() ? &none : password.data();
}

}  // namespace

// Both bounds are exclusive. With now at 1000000, saved times from 481601 to 1000299 are fresh.
// The sums are done in 64 bits, so they cannot wrap as 32-bit times would.
bool CacheFresh(uint32_t saved, int64_t now) {
  return now - kCacheMaxAge < int64_t(saved) && int64_t(saved) < now + kCacheMaxAhead;
}

// The head is checked before any record is read. A record that runs past the end stops the loop,
// but those before it are kept and the result is still true.
bool ParseSignCache(const uint8_t* data, size_t size, int loginType, const std::string& user,
                    std::vector<CachedSign>& out) {
  out.clear();
  if (!data || size <= kSignCacheHeadSize) return false;
  if (Field(data + 4, kMarkerField) != kSignCacheMarker) return false;
  if (int32_t(LoadU32LE(data + 54)) != loginType) return false;
  // The stored user was cut to 50 bytes by PutField, so the given one is cut alike; without this a
  // longer name would never match its own file.
  if (!SameUser(Field(data + 58, kUserField), user.substr(0, kUserField - 1))) return false;
  uint32_t count = LoadU32LE(data);
  // A 64-bit offset keeps at + 12 + n from wrapping when n is close to the 32-bit limit.
  uint64_t at = kSignCacheHeadSize;
  for (uint32_t i = 0; i < count; ++i) {
    if (at + 12 > size) break;
    uint32_t n = LoadU32LE(data + at + 8);
    if (at + 12 + uint64_t(n) > size) break;
    CachedSign r;
    r.service = LoadU32LE(data + at);
    r.saved = LoadU32LE(data + at + 4);
    r.data.assign(data + at + 12, data + at + 12 + n);
    out.push_back(std::move(r));
    at += 12 + uint64_t(n);
  }
  return true;
}

// The four head fields take 4 + 50 + 4 + 51 = 109 bytes, which must stay equal to
// kSignCacheHeadSize, where ParseSignCache starts on the records.
Bytes BuildSignCache(int loginType, const std::string& user, const std::vector<CachedSign>& records) {
  Bytes out;
  PutU32(out, uint32_t(records.size()));
  PutField(out, kSignCacheMarker, kMarkerField);
  PutU32(out, uint32_t(loginType));
  PutField(out, user, kUserField);
  for (const CachedSign& r : records) {
    PutU32(out, r.service);
    PutU32(out, r.saved);
    PutU32(out, uint32_t(r.data.size()));
    out.insert(out.end(), r.data.begin(), r.data.end());
  }
  return out;
}

std::vector<CachedServers> ParseServerCache(const uint8_t* data, size_t size) {
  std::vector<CachedServers> out;
  if (!data || size < 4) return out;
  uint32_t count = LoadU32LE(data);
  uint64_t at = 4;
  for (uint32_t i = 0; i < count; ++i) {
    if (at + kServerCacheRecordHead > size) break;
    // The count m follows the service, the saved time and the name: 4 + 4 + 51 = 59. With m = 2
    // the whole record takes 63 + 2 * 80 = 223 bytes.
    uint32_t m = LoadU32LE(data + at + 59);
    uint64_t length = kServerCacheRecordHead + uint64_t(kServerRecordSize) * m;
    if (at + length > size) break;
    CachedServers r;
    r.service = LoadU32LE(data + at);
    r.saved = LoadU32LE(data + at + 4);
    r.name = Field(data + at + 8, kNameField);
    // Sized only after the length test, so m is bounded by the bytes really present.
    r.records.resize(m);
    for (uint32_t k = 0; k < m; ++k)
      std::memcpy(r.records[k].data(), data + at + kServerCacheRecordHead + uint64_t(kServerRecordSize) * k,
                  kServerRecordSize);
    out.push_back(std::move(r));
    at += length;
  }
  return out;
}

Bytes BuildServerCache(const std::vector<CachedServers>& records) {
  Bytes out;
  PutU32(out, uint32_t(records.size()));
  for (const CachedServers& r : records) {
    PutU32(out, r.service);
    PutU32(out, r.saved);
    PutField(out, r.name, kNameField);
    PutU32(out, uint32_t(r.records.size()));
    for (const auto& s : r.records) out.insert(out.end(), s.begin(), s.end());
  }
  return out;
}

// Works in place on the whole buffer, head included, so after deciphering with another password it
// is the marker test in ParseSignCache that rejects the result.
void EncipherSignCache(Bytes& file, const Bytes& password) {
  BlockCipherEncrypt(file.data(), int(file.size()), KeyOf(password), int(password.size()));
}

void DecipherSignCache(Bytes& file, const Bytes& password) {
  BlockCipherDecrypt(file.data(), int(file.size()), KeyOf(password), int(password.size()));
}

// --- the files ---

void SignCache::Configure(const std::string& folder, const std::vector<uint32_t>& excluded) {
  folder_ = folder;
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
  // With the cache off the exclusions are dropped too, as Skips then answers true for any service.
  excluded_ = folder_.empty() ? std::vector<uint32_t>{} : excluded;
}

bool SignCache::Skips(uint32_t service) const {
  return folder_.empty() || std::find(excluded_.begin(), excluded_.end(), service) != excluded_.end();
}

// Also false when the head matches but no record could be read, so a caller that gets true has at
// least one record.
bool SignCache::ReadSignRecords(int loginType, const std::string& user, const Bytes& password,
                                std::vector<CachedSign>& out) const {
  Bytes file;
  // The upper bound is inclusive in ReadFile, so a file of exactly kMaxCacheFileBytes is refused.
  if (!ReadFile(folder_ + kSignFile, 1, kMaxCacheFileBytes - 1, file)) return false;
  DecipherSignCache(file, password);
  bool read = ParseSignCache(file.data(), file.size(), loginType, user, out);
  std::fill(file.begin(), file.end(), 0);
  return read && !out.empty();
}

// Empty bytes stand for "nothing cached", which is why a record without data is passed over.
Bytes SignCache::ReadSign(bool altSign, int loginType, const std::string& user, const Bytes& password,
                          uint32_t service, int64_t now) const {
  if (altSign || Skips(service)) return {};
  std::vector<CachedSign> records;
  if (!ReadSignRecords(loginType, user, password, records)) return {};
  for (CachedSign& r : records)
    if (r.service == service && !r.data.empty() && CacheFresh(r.saved, now)) return std::move(r.data);
  return {};
}

void SignCache::WriteSign(bool altSign, int loginType, const std::string& user, const Bytes& password,
                          uint32_t service, const Bytes& data, int64_t now) const {
  if (altSign || Skips(service)) return;
  if (data.empty() || data.size() > kMaxCachedSignBytes) return;
  std::vector<CachedSign> records;
  // The file holds one user's records. When it does not open for this user, log-in type and
  // password, it is removed at once, so the old one is gone even if the write below fails.
  if (!ReadSignRecords(loginType, user, password, records)) std::remove((folder_ + kSignFile).c_str());
  // Each write also cleans up: records that are stale, empty or of the same service are not
  // carried over.
  std::vector<CachedSign> kept;
  for (CachedSign& r : records)
    if (r.service != service && !r.data.empty() && CacheFresh(r.saved, now)) kept.push_back(std::move(r));
  kept.push_back({service, uint32_t(now), data});
  Bytes file = BuildSignCache(loginType, user, kept);
  EncipherSignCache(file, password);
  ReplaceFile(folder_ + kSignFile, file);
}

bool SignCache::ReadServers(uint32_t service, int64_t now, CachedServers& out) const {
  if (Skips(service)) return false;
  Bytes file;
  // A minimum of 5 asks for more than the bare 4-byte record count.
  if (!ReadFile(folder_ + kServerFile, 5, kMaxCacheFileBytes - 1, file)) return false;
  for (CachedServers& r : ParseServerCache(file.data(), file.size()))
    if (r.service == service && !r.records.empty() && CacheFresh(r.saved, now)) {
      out = std::move(r);
      return true;
    }
  return false;
}

// An unreadable old file simply leaves nothing to keep, and the new one then holds this service
// alone. A list that is empty or longer than kMaxCachedServers leaves the old file untouched.
void SignCache::WriteServers(uint32_t service, const std::vector<std::array<uint8_t, kServerRecordSize>>& records,
                             const std::string& name, int64_t now) const {
  if (Skips(service)) return;
  if (records.empty() || records.size() > kMaxCachedServers) return;
  std::vector<CachedServers> kept;
  Bytes file;
  if (ReadFile(folder_ + kServerFile, 5, kMaxCacheFileBytes - 1, file))
    for (CachedServers& r : ParseServerCache(file.data(), file.size()))
      if (r.service != service && !r.records.empty() && CacheFresh(r.saved, now)) kept.push_back(std::move(r));
  CachedServers mine;
  mine.service = service;
  mine.saved = uint32_t(now);
  mine.name = name.substr(0, kNameField - 1);
  mine.records = records;
  kept.push_back(std::move(mine));
  ReplaceFile(folder_ + kServerFile, BuildServerCache(kept));
}

void SignCache::DeleteAll() const {
  if (folder_.empty()) return;
  DeleteSignAndServers();
  // The class neither reads nor writes this file; it only removes it.
  std::remove((folder_ + kSpareFile).c_str());
}

void SignCache::DeleteSignAndServers() const {
  // With an empty folder the bare file names would refer to the current directory.
  if (folder_.empty()) return;
  std::remove((folder_ + kSignFile).c_str());
  std::remove((folder_ + kServerFile).c_str());
}

}  // namespace quill::vantor

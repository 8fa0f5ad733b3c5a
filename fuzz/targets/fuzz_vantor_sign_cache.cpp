// The sign cache's two files of any bytes: "cg.dat" deciphered with a
// password and walked, "cs.dat" walked; every record read lies inside the
// file.
#include <cstddef>
#include <cstdint>

#include "sign_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quill::vantor;
  if (size > kMaxCacheFileBytes) return 0;
  Bytes file(data, data + size);
  DecipherSignCache(file, {'p', 'w'});
  std::vector<CachedSign> signs;
  size_t used = kSignCacheHeadSize;
  if (ParseSignCache(file.data(), file.size(), 0, "user", signs))
    for (const CachedSign& r : signs) used += 12 + r.data.size();
  if (!signs.empty() && used > size) __builtin_trap();
  // Read in clear too: a file made to pass the head check walks its records.
  ParseSignCache(data, size, 0, "user", signs);
  used = 4;
  for (const CachedServers& r : ParseServerCache(data, size)) {
    used += kServerCacheRecordHead + kServerRecordSize * r.records.size();
    if (r.name.size() > 51) __builtin_trap();  // within its field
  }
  if (used > size && size >= 4) __builtin_trap();
  return 0;
}

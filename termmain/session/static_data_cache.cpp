#include "static_data_cache.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "atomic_file.h"

namespace {

// The cache holds some thousand securities; a file far beyond that is
// not one of ours.
constexpr size_t kMaxCacheBytes = 256u << 20;

std::string Printf2(const char* fmt, unsigned a, unsigned b) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

}  // namespace

unsigned SaveStaticDataCache(const CStaticDataStore& store, const std::string& path, std::string* status) {
  const std::vector<uint8_t> bytes = store.Serialize();
  if (path.empty() ||
      !stkfile::WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
    if (status) *status = "保存静态数据时打开文件失败，无法保存静态数据！";
    return STATICDATA_ERR_OPEN;
  }
  if (status)
    *status = Printf2("成功保存静态数据文件，文件大小：%u，静态数据个数：%u", unsigned(bytes.size()),
                      unsigned(store.Count()));
  return 0;
}

void SaveStaticDataCacheSoon(const CStaticDataStore& store, const std::string& path) {
  if (path.empty()) return;
  const std::vector<uint8_t> bytes = store.Serialize();
  stkfile::WriteFileSoon(path, std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

unsigned LoadStaticDataCache(CStaticDataStore& store, const std::string& path, std::string* status) {
  // Read through the file writer: a cache handed to it and not yet on
  // disk is the cache.
  std::string bytes;
  const bool read = stkfile::ReadWholeFile(path, bytes, kMaxCacheBytes);
  std::error_code ec;
  if ((!read && !std::filesystem::exists(path, ec)) || (read && bytes.empty())) {
    if (status) *status = "本地没有任何静态数据，等待重新申请……";
    return 0;
  }
  if (!read) {
    if (status) *status = "导入静态数据时打开文件失败，无法导入数据！";
    return STATICDATA_ERR_OPEN;
  }
  return store.LoadSerialized(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), status);
}

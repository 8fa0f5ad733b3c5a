/*
 * Maps a stock key to its two cache files below the work directory and moves their contents in and
 * out. Each path starts in F10Folder, which checks the provider and key and creates the folder, so
 * even a load can create directories. Refusal travels as an empty string from F10Folder through
 * F10CachePath to the loader and the writer, which turn it into false.
 */
#include "f10_cache.h"

#include "atomic_file.h"
#include "paths.h"

std::string F10Folder(const std::string& workDirectory, int provider, std::string_view key) {
  const F10Provider* p = FindF10Provider(provider);
  if (!p || !IsFileSafeF10Key(key)) return {};
  std::string info = workDirectory;
  // An empty work directory gets no slash, so the path stays relative instead of starting at the
  // root.
  if (!info.empty() && info.back() != '/') info += '/';
  info += "data/Info/";
  info += p->folder;
  // Provider 3 with key SHHQ600000 ends in data/Info/JcF10/SHHQ.
  const std::optional<std::string> folder = wp::SafeJoin(info, F10KeyMarket(key));
  if (!folder || !EnsureDirectory(folder->c_str())) return {};
  return *folder;
}

std::string F10CachePath(const std::string& workDirectory, int provider, std::string_view key, bool index) {
  const std::string folder = F10Folder(workDirectory, provider, key);
  if (folder.empty()) return {};
  const std::string name = std::string(F10KeyCode(key)) + (index ? ".f10" : ".txt");
  return wp::SafeJoin(folder, name).value_or(std::string());
}

bool LoadF10CacheFiles(const std::string& workDirectory, int provider, std::string_view key,
                       CF10Content* content) {
  const std::string indexPath = F10CachePath(workDirectory, provider, key, true);
  const std::string textPath = F10CachePath(workDirectory, provider, key, false);
  if (indexPath.empty() || textPath.empty()) return false;
  std::string index, text;
  if (!stkfile::ReadWholeFile(indexPath, index, kMaxF10BlockLength + 1) ||
      !stkfile::ReadWholeFile(textPath, text, kMaxF10BlockLength + 1))
    return false;
  return TakeF10CacheFiles(std::move(index), std::move(text), content);
}

bool WriteF10CacheFile(const std::string& workDirectory, int provider, bool index, std::string_view data,
                       std::string_view key) {
  // Tested before the path is built, because building it would create the folder.
  if (data.empty()) return false;
  const std::string path = F10CachePath(workDirectory, provider, key, index);
  return !path.empty() && stkfile::WriteFileAtomically(path, data);
}

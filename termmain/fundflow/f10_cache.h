// The F10 cache of a stock: two files, <code>.f10 (the index) and <code>.txt
// (the text), in <work>/data/Info/<provider folder>/<market>. Keys come
// from the static data and from packets: only file-safe keys name files,
// and names are joined onto their folders through SafeJoin.
#pragma once

#include <string>
#include <string_view>

#include "f10_records.h"

// The provider's folder for the key's market, made with every missing
// parent; empty for a provider outside 1..4, a key that may not name files
// or a folder that cannot be made.
std::string F10Folder(const std::string& workDirectory, int provider, std::string_view key);
// The index or text file of the key in that folder; empty as above.
std::string F10CachePath(const std::string& workDirectory, int provider, std::string_view key, bool index);

// Both files read whole and taken by TakeF10CacheFiles; false leaves the
// content alone.
bool LoadF10CacheFiles(const std::string& workDirectory, int provider, std::string_view key,
                       CF10Content* content);
// One file written whole, atomically: a failed write leaves the file that
// was there. False for no data, a provider outside 1..4 or an unusable key.
bool WriteF10CacheFile(const std::string& workDirectory, int provider, bool index, std::string_view data,
                       std::string_view key);

// The static-data cache file: the kept static data in the form of a 'K'
// packet, so that the terminal has its security list, quick-search list
// and boards at start-up before it signs on. Written whole to a temporary
// file and renamed over the old one, so that a failed write keeps the
// previous cache.
#pragma once

#include <string>

#include "static_data.h"

// 0, or 30030 when the file cannot be written. status gets the report line.
unsigned SaveStaticDataCache(const CStaticDataStore& store, const std::string& path, std::string* status);
// The same through the file writer's thread (stkfile::WriteFileSoon):
// the store's bytes are taken now, written soon after.
void SaveStaticDataCacheSoon(const CStaticDataStore& store, const std::string& path);
// 0 (also for a missing or empty file), 30030 when the file cannot be
// read, 30031 when its contents are refused (the store is left as it was).
unsigned LoadStaticDataCache(CStaticDataStore& store, const std::string& path, std::string* status);

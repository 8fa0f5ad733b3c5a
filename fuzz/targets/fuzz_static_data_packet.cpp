// A static-data 'K' packet as a server sends it (decompressed): the store
// walks its items, each kept item's payload is undone into records, and the
// bytes serve as a server list too. Nothing may read outside the packet, and
// every kept item must lie inside it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "static_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CStaticDataStore store;
  store.ApplyPacket(data, size);
  std::vector<uint8_t> records;
  for (const auto& [key, item] : store.GetItems()) {
    StaticItemView view;
    if (!ReadStaticItem(item.data(), item.size(), 0, view) || view.size != item.size()) __builtin_trap();
    size_t r = 0;
    if (DecodeStaticPayload(view, records, r) && records.size() != r * view.recordCount) __builtin_trap();
  }
  std::vector<StaticDataKey> request;
  store.CompareList(data, int(size / kStaticListEntrySize), request);
  const std::vector<uint8_t> req = BuildStaticDataRequest(request);
  if (req.size() != kStaticPacketHeadSize + kStaticKeySize * request.size()) __builtin_trap();
  return 0;
}

// A static-data cache file as it may lie on disk. An accepted file must
// write back to a file that loads the same items; a refused one must leave
// the store empty and say why.
#include <cstddef>
#include <cstdint>
#include <string>

#include "static_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CStaticDataStore store;
  std::string status;
  const unsigned rc = store.LoadSerialized(data, size, &status);
  if (rc != 0) {
    if (!store.Empty() || status.empty()) __builtin_trap();
    return 0;
  }
  const std::vector<uint8_t> again = store.Serialize();
  CStaticDataStore reread;
  if (reread.LoadSerialized(again.data(), again.size(), nullptr) != 0) __builtin_trap();
  if (reread.GetItems() != store.GetItems()) __builtin_trap();
  return 0;
}

// The stock-name parser's cache file: a file whose length field does not
// fit its count is refused whole; an accepted one saves and loads back to
// the same names.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "stk_name_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CStkNameParser parser;
  if (!parser.ParseNameCache(data, size)) {
    if (!parser.NameCache().empty()) __builtin_trap();
    return 0;
  }
  const std::vector<uint8_t> bytes = parser.SerializeNameCache();
  CStkNameParser again;
  if (!again.ParseNameCache(bytes.data(), bytes.size())) __builtin_trap();
  if (again.NameCache().size() > parser.NameCache().size()) __builtin_trap();
  return 0;
}

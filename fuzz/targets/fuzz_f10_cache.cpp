// Arbitrary bytes as the two F10 cache files of a stock: the first two
// bytes give the length of the index (.f10), the rest is the text (.txt).
// Files the rule takes hold at least 16 and 256 bytes; the sections the
// index names never reach outside the text, and never more than its
// entries hold.
#include <cstddef>
#include <cstdint>
#include <string>

#include "byte_io.h"
#include "f10_records.h"

using namespace quill;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  const size_t indexLength = LoadU16LE(data) < size - 2 ? LoadU16LE(data) : size - 2;
  std::string index(reinterpret_cast<const char*>(data + 2), indexLength);
  std::string text(reinterpret_cast<const char*>(data + 2 + indexLength), size - 2 - indexLength);
  CF10Content content;
  if (!TakeF10CacheFiles(index, text, &content)) {
    if (content.HasText() || content.HasIndex()) __builtin_trap();
    if (index.size() >= 16 && text.size() >= 256) __builtin_trap();
    return 0;
  }
  if (content.Index().size() < 16 || content.Text().size() < 256) __builtin_trap();
  const size_t entries = (content.Index().size() - 16) / 256;
  if (size_t(content.SectionCount()) > entries || content.SectionCount() > LoadU16LE(data + 2 + 10)) __builtin_trap();
  const char* begin = content.Text().data();
  const char* end = begin + content.Text().size();
  for (int i = 0; i < content.SectionCount(); ++i) {
    const std::string_view s = content.SectionText(i);
    if (content.Section(i).title.size() > 144) __builtin_trap();
    if (!s.empty() && (s.data() < begin || s.data() + s.size() > end)) __builtin_trap();
  }
  return 0;
}

// The updater's character tables from outside bytes: any bytes load as an
// initials table or are refused as a conversion table, and any text
// converts to the same number of bytes and codes to at most 8 characters.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text_tables.h"

namespace {

// A whole table made of the input's bytes, repeated.
std::string Table(std::string_view bytes, size_t entries) {
  std::string out(entries * 2, '\0');
  for (size_t i = 0; i < out.size() && !bytes.empty(); ++i) out[i] = bytes[i % bytes.size()];
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  CTextTables tables;
  if (tables.LoadGbToBig5(input) != (size == CTextTables::kGbToBig5Entries * 2)) __builtin_trap();
  tables.LoadInitials(input);
  tables.LoadGbToBig5(Table(input, CTextTables::kGbToBig5Entries));
  tables.LoadBig5ToGb(Table(input, CTextTables::kBig5ToGbEntries));
  std::string text(input.substr(0, input.find('\0')));
  if (tables.GbToBig5(text).size() != text.size()) __builtin_trap();
  if (tables.Big5ToGb(text).size() != text.size()) __builtin_trap();
  std::string codes, alternative;
  tables.MapText(text, codes, alternative);
  if (codes.size() > 8 || alternative.size() > 8) __builtin_trap();
  return 0;
}

// The indicator notes file from arbitrary bytes: every line splits, and a
// note found for any name carries its line breaks as CR LF, no "$" left.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "indicator_notes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536 || size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::vector<std::string> lines = SplitIndicatorNoteLines(bytes);
  for (const std::string& line : lines)
    if (line.find('\n') != std::string::npos) __builtin_trap();
  // The first byte picks an id of either family.
  const int id = int(int8_t(data[0]));
  for (bool kline : {false, true}) {
    const std::string note = FindIndicatorNote(lines, IndicatorNoteName(id, kline));
    if (note.find('$') != std::string::npos) __builtin_trap();
  }
  return 0;
}

// A drawing-line file from arbitrary bytes, read as the chart reads one:
// records of a 20-byte tool name and the tool's data, ended by a short name
// field, an unknown tool or data the tool refuses; the test provider's
// tools stand for the registry. The names never run past their field, and
// a name written into a field reads back as its start. The first byte
// gives the length of a market code before the file, which names a file
// only when it is letters and digits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "draw_line_records.h"
#include "line_data.h"
#include "text_codec.h"

namespace {
bool IsTool(const std::string& name) { return name == "水平线" || name == "直线段" || name == "单向箭头"; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const size_t codeLength = size ? data[0] % 24 : 0;
  if (size >= 1 + codeLength) {
    const std::string_view code(reinterpret_cast<const char*>(data + 1), codeLength);
    if (const auto name = drawlines::LineFileName(code, 1 + data[0] % 10, data[0] % 4)) {
      for (char c : code)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) __builtin_trap();
      if (name->find('/') != std::string::npos || name->compare(0, code.size(), code) != 0) __builtin_trap();
    }
  }

  // The rest is the file.
  size_t at = std::min(size, 1 + codeLength);
  int lines = 0;
  for (;;) {
    if (size - at < size_t(drawlines::kNameField)) break;
    const std::string name = drawlines::ToolNameOf(data + at, drawlines::kNameField);
    if (wp::ToCodePage(name).size() > size_t(drawlines::kNameField)) __builtin_trap();
    // The name written again reads back as its start, in at most 19 bytes
    // (bytes the code page does not know read as a sign of their own,
    // which is not written back as they were).
    uint8_t field[drawlines::kNameField];
    std::memset(field, 0xAA, sizeof field);
    drawlines::PutToolName(field, name.c_str());
    if (field[drawlines::kNameField - 1] != 0) __builtin_trap();
    const std::string back = drawlines::ToolNameOf(field, drawlines::kNameField);
    if (wp::FromCodePage(wp::ToCodePage(name)) == name && name.compare(0, back.size(), back) != 0) __builtin_trap();
    at += drawlines::kNameField;
    if (!IsTool(name) || size - at < size_t(drawtools::kLineDataSize)) break;
    if (!drawtools::DecodeLineData(data + at, drawtools::kLineDataSize)) break;
    at += drawtools::kLineDataSize;
    ++lines;
  }
  if (size_t(lines) * (drawlines::kNameField + drawtools::kLineDataSize) > size - std::min(size, 1 + codeLength))
    __builtin_trap();
  return 0;
}

// A drawing-line file from arbitrary bytes, read as the chart reads one:
// records of a 20-byte tool name and the tool's data, ended by a short name
// field, an unknown tool or data the tool refuses; the test provider's
// tools stand for the registry, each with its data's size. The names never run past their field, and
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
// The bytes of a tool's line, 0 for a name that is no tool: the parallel
// lines keep three points.
int DataSizeOf(const std::string& name) {
  static const char* const kTwoPoints[] = {"水平线",     "垂直线",       "直线",           "直线段",     "单向箭头",
                                           "双向箭头",   "栅形线",       "黄金弧形线",     "黄金扇形线", "黄金预测线",
                                           "周期线",     "数字线",       "黄金分割线",     "时间黄金分割线",
                                           "新黄金分割线", "新时间黄金分割线", "向上箭头",   "向下箭头"};
  if (name == "平行线") return drawtools::kThreePointDataSize;
  for (const char* tool : kTwoPoints)
    if (name == tool) return drawtools::kLineDataSize;
  return 0;
}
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
    const int lineSize = DataSizeOf(name);
    if (!lineSize || size - at < size_t(lineSize)) break;
    if (!drawtools::DecodeLineData(data + at, lineSize)) break;
    at += size_t(lineSize);
    ++lines;
  }
  if (size_t(lines) * (drawlines::kNameField + drawtools::kLineDataSize) > size - std::min(size, 1 + codeLength))
    __builtin_trap();
  return 0;
}

// The chart state's F2 sub-record of drawing lines from arbitrary bytes:
// every name and line the walk hands out lies inside the data, the names
// fit their field, and the lines written again from what was read walk to
// the same lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "draw_line_records.h"
#include "text_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const int n = int(size);
  struct Line {
    std::string name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Line> lines;
  std::string pending;
  drawlines::WalkLineBlob(
      data, n,
      [&](const std::string& name) {
        if (wp::ToCodePage(name).size() > size_t(drawlines::kNameField)) __builtin_trap();
        pending = name;
      },
      [&](const uint8_t* payload, int length) {
        if (length < 0 || payload < data || payload + length > data + size) __builtin_trap();
        lines.push_back({pending, std::vector<uint8_t>(payload, payload + length)});
      });

  size_t room = 0;
  for (const Line& line : lines) room += 2 * drawlines::kHead + drawlines::kNameField + line.bytes.size();
  std::vector<uint8_t> out(room);
  int at = 0;
  for (const Line& line : lines) {
    const int written = drawlines::PutLineRecords(out.data(), int(out.size()), &at, line.name.c_str(),
                                                  [&](uint8_t* payload, int room) {
                                                    if (int(line.bytes.size()) > room) return -1;
                                                    std::copy(line.bytes.begin(), line.bytes.end(), payload);
                                                    return int(line.bytes.size());
                                                  });
    if (written < 0) __builtin_trap();
  }
  size_t again = 0;
  drawlines::WalkLineBlob(
      out.data(), at, [](const std::string&) {},
      [&](const uint8_t* payload, int length) {
        if (again >= lines.size() || lines[again].bytes != std::vector<uint8_t>(payload, payload + length))
          __builtin_trap();
        ++again;
      });
  if (again != lines.size()) __builtin_trap();
  return 0;
}

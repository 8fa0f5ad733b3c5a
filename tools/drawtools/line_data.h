// What the test drawing tools keep of a line, in the line files and in the
// chart state (24 bytes, little-endian):
//
//   u32 first bar's date   f32 first price
//   u32 second bar's date  f32 second price
//   u32 colour (COLORREF)  i32 width (1 to 16)
//
// A horizontal line keeps its one point twice.
#pragma once

#include <cstdint>
#include <optional>

namespace drawtools {

struct LineData {
  uint32_t date1 = 0;
  float price1 = 0;
  uint32_t date2 = 0;
  float price2 = 0;
  uint32_t colour = 0xFFFFFF;
  int32_t width = 1;
};

constexpr int kLineDataSize = 24;
constexpr int kMaxWidth = 16;

void EncodeLineData(const LineData& line, uint8_t out[kLineDataSize]);
// Exactly 24 bytes with finite prices and a width of 1 to 16; else nothing.
std::optional<LineData> DecodeLineData(const uint8_t* data, int size);

}  // namespace drawtools

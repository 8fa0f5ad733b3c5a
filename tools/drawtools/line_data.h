// What the test drawing tools keep of a line, in the line files and in the
// chart state (little-endian):
//
//   u32 first bar's date   f32 first price
//   u32 second bar's date  f32 second price
//   u32 colour (COLORREF)  i32 width (1 to 16)
//
// 24 bytes; a line of three points (the parallel lines) adds its third
// point, 32 bytes:
//
//   u32 third bar's date   f32 third price
//
// A line of one point keeps it twice.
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
  uint32_t date3 = 0;
  float price3 = 0;
};

constexpr int kLineDataSize = 24;
constexpr int kThreePointDataSize = 32;
constexpr int kMaxWidth = 16;

// size: kLineDataSize or kThreePointDataSize bytes at out.
void EncodeLineData(const LineData& line, uint8_t* out, int size = kLineDataSize);
// Exactly 24 or 32 bytes with finite prices and a width of 1 to 16; else
// nothing. Of 24 bytes the third point is the first.
std::optional<LineData> DecodeLineData(const uint8_t* data, int size);

}  // namespace drawtools

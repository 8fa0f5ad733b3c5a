/*
 * Writes a LineData as a little-endian record and reads it back, each field at a fixed offset and
 * each price as the bit pattern of its float. The encoder writes what it is given, so a bad price
 * or width is turned away only when the record is decoded.
 */
#include "line_data.h"

#include <cmath>
#include <cstring>

#include "byte_io.h"

namespace drawtools {

namespace {
void PutFloat(uint8_t* p, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  quill::StoreU32LE(p, bits);
}
float GetFloat(const uint8_t* p) {
  const uint32_t bits = quill::LoadU32LE(p);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}
}  // namespace

void EncodeLineData(const LineData& line, uint8_t* out, int size) {
  quill::StoreU32LE(out, line.date1);
  PutFloat(out + 4, line.price1);
  quill::StoreU32LE(out + 8, line.date2);
  PutFloat(out + 12, line.price2);
  quill::StoreU32LE(out + 16, line.colour);
  quill::StoreU32LE(out + 20, uint32_t(line.width));
  // At the default size the third point is dropped and nothing past byte 23 is written.
  if (size < kThreePointDataSize) return;
  quill::StoreU32LE(out + 24, line.date3);
  PutFloat(out + 28, line.price3);
}

std::optional<LineData> DecodeLineData(const uint8_t* data, int size) {
  if (!data || (size != kLineDataSize && size != kThreePointDataSize)) return std::nullopt;
  LineData line;
  line.date1 = quill::LoadU32LE(data);
  line.price1 = GetFloat(data + 4);
  line.date2 = quill::LoadU32LE(data + 8);
  line.price2 = GetFloat(data + 12);
  line.colour = quill::LoadU32LE(data + 16) & 0xFFFFFFu;
  line.width = int32_t(quill::LoadU32LE(data + 20));
  // Set before the size is looked at: a 24-byte record then carries its first point as the third,
  // which also passes the finite check below.
  line.date3 = line.date1;
  line.price3 = line.price1;
  if (size == kThreePointDataSize) {
    line.date3 = quill::LoadU32LE(data + 24);
    line.price3 = GetFloat(data + 28);
  }
  if (!std::isfinite(line.price1) || !std::isfinite(line.price2) || !std::isfinite(line.price3) || line.width < 1 ||
      line.width > kMaxWidth)
    return std::nullopt;
  return line;
}

}  // namespace drawtools

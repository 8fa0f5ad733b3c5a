// Hand-made bit streams for the tests: "1 0 0 1" is the stream's bits in
// the order the reader takes them (blanks are ignored).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "bit_stream.h"

inline void AppendBitText(quill::codec::BitWriter& w, std::string_view text) {
  for (char ch : text)
    if (ch == '0' || ch == '1') w.WriteValue(ch == '1', 1);
}

inline std::vector<uint8_t> BytesFromBitText(std::string_view text) {
  quill::codec::BitWriter w;
  AppendBitText(w, text);
  return w.Bytes();
}

// Hand-made bit streams for the tests, written field by field with the
// value-coding primitives rather than the codecs' field lists.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "bit_stream.h"
#include "value_coding.h"

// "1 0 0 1" is the stream's bits in the order the reader takes them
// (blanks are ignored).
inline void AppendBitText(quill::codec::BitWriter& w, std::string_view text) {
  for (char ch : text)
    if (ch == '0' || ch == '1') w.WriteValue(ch == '1', 1);
}

inline std::vector<uint8_t> BytesFromBitText(std::string_view text) {
  quill::codec::BitWriter w;
  AppendBitText(w, text);
  return w.Bytes();
}

struct HeaderBits {
  uint32_t id;
  uint16_t word;
  uint32_t date;
  uint32_t time;
};

// The continuation bit and the record header as the codecs read them, in
// time mode 0 or 1, against the previous record's header (null for none).
// List ids are relative, push ids absolute; the price word goes explicitly
// unless it continues or equals the previous one.
inline void WriteHeaderBits(quill::codec::BitWriter& w, const HeaderBits& h, const HeaderBits* prev,
                            bool cont, bool list, int timeMode = 0) {
  using namespace quill::codec;
  const HeaderBits none{};
  const HeaderBits& p = prev ? *prev : none;
  w.WriteValue(cont, 1);
  if (list) WriteDelta32(int32_t(h.id), int32_t(p.id), w, kLenMode3, false, true);
  else WriteDelta32(int32_t(h.id), 0, w, kLenMode3, true, false);
  if (!cont) {
    const bool explicitWord = !prev || h.word != p.word;
    w.WriteValue(explicitWord, 1);
    if (explicitWord) w.WriteValue(h.word, 12);
  }
  WriteDateDelta(h.date, p.date, w, false, !cont);
  if (timeMode == 1) WriteDelta32(int32_t(h.time), int32_t(p.time), w, kLenMode1, true, !cont);
  else WriteTimeDelta(h.time, p.time, w, true, !cont);
}

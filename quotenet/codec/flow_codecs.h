// Fund-flow and indicator series codecs: the series the servers compute
// per security (DDX, fund flow by order size, Wav_* and Quill series).
#pragma once

#include "record_coding.h"

namespace quill::codec {

// A codec is a description without state. The generic decoders size their storage by Record, hand
// kTimeMode to the coding context and reach Fields through CodeRecord. Fields is a template over
// the coder c, so the layout is written once for whatever coder offers these operations.
struct Wav2CjCodec {
  using Record = Wav2CjRecord;
  static constexpr int kTimeMode = 0;
  // A name that is not null is what makes kHasListCodec true, and kPushName does the same for
  // kHasPushCodec; NoCodec has null in both.
  static constexpr const char* kListName = "Wav_2Cj";
  static constexpr const char* kPushName = "Wav_2Cj";
  template <class C>
  static bool Fields(C& c) {
    // The seven groups start at 14, 54, 94, 134, 174, 214 and 254, and the last one ends at byte
    // 294. A failed group ends the record at once, because the position of the following bits is
    // then unknown.
    for (uint32_t off = 14; off < 294; off += 40)
      if (!CodeFundFlowGroup(c, off)) return false;
    return true;
  }
};

// Four fields, then for each of four classes the six values a..f in turn.
struct DdxSnapCodec {
  using Record = DdxSnapRecord;
  static constexpr int kTimeMode = 0;
  static constexpr const char* kListName = "DDX Snap";
  static constexpr const char* kPushName = "Ddx_Snap";
  template <class C>
  static bool Fields(C& c) {
    // The calls stand in the order of the bits in the stream. No offset is sent, so moving, adding
    // or dropping a call would misread everything after it. A kP field has a presence bit in
    // front, a kA field has none.
    if (!c.D64(14, c.PrevI64(14), kLenMode2, kP, kSQ) || !c.D32(22, c.PrevI32(22), kLenMode2, kP, kSQ) ||
        !c.D64x(26, c.PrevI64(26), kLenMode3, kA, kSQ) || !c.D64x(34, c.PrevI64(34), kLenMode3, kA, kSQ))
      return false;
    for (uint32_t i = 0; i < 4; ++i) {
      // The record keeps each value as a column of four, while the stream goes class by class. For
      // i = 2 the offsets are 50, 66, 90, 122, 154 and 186. The columns a and b step by four
      // bytes, the others by eight.
      const uint32_t a = 42 + 4 * i, b = 58 + 4 * i, cc = 74 + 8 * i, d = 106 + 8 * i, e = 138 + 8 * i,
                     f = 170 + 8 * i;
      if (!c.D32(a, c.PrevI32(a), kLenMode2, kA, kSQ) || !c.D32(b, c.PrevI32(b), kLenMode2, kA, kSQ) ||
          !c.D64x(cc, c.PrevI64(cc), kLenMode3, kA, kSQ) || !c.D64x(d, c.PrevI64(d), kLenMode3, kA, kSQ) ||
          !c.D64(e, c.PrevI64(e), kLenMode3, kA, kSQ) || !c.D64(f, c.PrevI64(f), kLenMode3, kA, kSQ))
        return false;
    }
    return true;
  }
};

// Time mode 1: the header's time is a plain number. The 6-bit and 2-bit
// values at 26 have no presence bit.
struct WavTransCodec {
  using Record = WavTransRecord;
  static constexpr int kTimeMode = 1;
  static constexpr const char* kListName = "Wav_Trans";
  static constexpr const char* kPushName = "Wav_Trans";
  template <class C>
  static bool Fields(C& c) {
    // Only the fields at 14, 18 and 22 build on the previous record; from 26 on the base is 0, so
    // each value stands by itself. Byte 26 holds two values, the first in its low six bits and the
    // second in the top two: 5 and 2 give 5 + 2 * 64 = 133.
    return c.Tm(14, c.PrevU32(14), kP, kSQ) && c.Tm(18, c.PrevU32(18), kP, kS) &&
           c.D32(22, c.PrevI32(22), kLenMode2, kP, kS) && c.D32Bits(26, 1, 0, 6, kLenMode1, kU) &&
           c.D32Bits(26, 1, 6, 2, kLenMode1, kU) && c.D32(27, 0, kLenMode3, kA, kU) &&
           c.D32(31, 0, kLenMode3, kA, kU) && c.D32(35, 0, kLenMode3, kA, kS) &&
           c.D64x(39, 0, kLenMode3, kP, kU) && c.D64x(47, 0, kLenMode3, kP, kU) &&
           c.D64x(55, 0, kLenMode3, kP, kU) && c.D64(63, 0, kLenMode3, kA, kU) &&
           c.D64(71, 0, kLenMode3, kA, kU);
  }
};

// Parts of the bit-field word at 14, each sent only when it changed; then
// two raw bits, nine prices, two times and four values.
struct Wav2ZnCodec {
  using Record = Wav2ZnRecord;
  static constexpr int kTimeMode = 0;
  static constexpr const char* kListName = "Wav_2ZN";
  static constexpr const char* kPushName = "Wav_2ZN";
  template <class C>
  static bool Fields(C& c) {
    // Shift and width of each part. The widths add up to 30, which leaves bits 30 and 31 for the
    // two raw bits read after the loop.
    static constexpr int kParts[6][2] = {{0, 5}, {5, 5}, {10, 5}, {15, 5}, {20, 3}, {23, 7}};
    for (const auto& part : kParts) {
      // Plain names: clang before 16 cannot capture structured bindings.
      const int shift = part[0], n = part[1];
      bool sent;
      // The shift binds before the mask: with a previous word of 99, the part at shift 5 is 99 >>
      // 5 & 31 = 3.
      const uint32_t prevBits = c.PrevU32(14) >> shift & LowMask(n);
      // The lambda answers whether the part changed, for a coder that has the finished record at
      // hand. FieldReader ignores it and takes the answer from the stream, as its current word is
      // still being filled.
      if (!c.Choice(sent, [&] { return (c.CurU32(14) >> shift & LowMask(n)) != prevBits; })) return false;
      // An unsent part has to be put back from the previous record, because the decoders start
      // from a zeroed one and the part would otherwise read as 0. Both calls touch just the n bits
      // at shift, so parts already set stay as they are.
      if (sent ? !c.RawBits(14, 4, shift, n) : !c.SetBits(14, 4, shift, n, prevBits)) return false;
    }
    // The nine prices fill bytes 18 to 53, the times follow at 54 and 58, and the four values run
    // from 62 to 77.
    return c.RawBits(14, 4, 30, 1) && c.RawBits(14, 4, 31, 1) && CodeI32Run(c, 18, 9, kLenMode2, kP, kS) &&
           c.Tm(54, c.PrevU32(54), kP, kS) && c.Tm(58, c.PrevU32(58), kP, kS) &&
           CodeI32Run(c, 62, 4, kLenMode3, kP, kS);
  }
};

struct GzPriceCodec {
  using Record = GzPriceRecord;
  static constexpr int kTimeMode = 0;
  static constexpr const char* kListName = "Wav_GzPrice";
  static constexpr const char* kPushName = "Wav_GzPrice";
  template <class C>
  static bool Fields(C& c) {
    // The first value has a length mode of its own, so it cannot join the run of two at 18 and 22.
    return c.D32(14, c.PrevI32(14), kLenMode3, kP, kS) && CodeI32Run(c, 18, 2, kLenMode2, kP, kS);
  }
};

struct CloseArgCodec {
  using Record = CloseArgRecord;
  static constexpr int kTimeMode = 0;
  static constexpr const char* kListName = "Wav_Close_Arg";
  static constexpr const char* kPushName = "Wav_Close_Arg";
  template <class C>
  static bool Fields(C& c) {
    // Eight values of four bytes, from byte 14 to 45.
    return CodeI32Run(c, 14, 8, kLenMode3, kP, kS);
  }
};

struct QuillCjCodec {
  using Record = QuillCjRecord;
  static constexpr int kTimeMode = 0;
  static constexpr const char* kListName = "Quill Cj";
  static constexpr const char* kPushName = "Quill Cj";
  template <class C>
  static bool Fields(C& c) {
    // Two runs because the length mode changes at byte 38: six values before it, four from there
    // to byte 53.
    return CodeI32Run(c, 14, 6, kLenMode2, kP, kS) && CodeI32Run(c, 38, 4, kLenMode3, kP, kS);
  }
};

// The Lt series is coded as the Cj series.
struct QuillLtCodec : QuillCjCodec {
  // These names hide the inherited ones. Record, kTimeMode and Fields come from QuillCjCodec, so a
  // change to the Cj layout changes this series too.
  static constexpr const char* kListName = "Quill Lt";
  static constexpr const char* kPushName = "Quill Lt";
};

struct QuillForecastCodec {
  using Record = QuillForecastRecord;
  static constexpr int kTimeMode = 0;
  static constexpr const char* kListName = "Quill Forecast";
  static constexpr const char* kPushName = "Quill Forecast";
  template <class C>
  static bool Fields(C& c) {
    // One value at 14, two from 18 and four from 26 to 41, each stretch with its own length mode.
    return c.D32(14, c.PrevI32(14), kLenMode1, kP, kS) && CodeI32Run(c, 18, 2, kLenMode2, kP, kS) &&
           CodeI32Run(c, 26, 4, kLenMode3, kP, kS);
  }
};

// A list carries its own bases: each record is read against the one before it, so it can only be
// decoded from its start.
int DecodeWav2CjList(const uint8_t* data, uint32_t len, Wav2CjRecord* out, int count);
// A push holds a single record, and its base is prev. A record that the stream marks as a
// continuation is refused when prev is null.
int DecodeWav2CjPush(const uint8_t* data, uint32_t len, Wav2CjRecord* out, const Wav2CjRecord* prev);
int DecodeDdxSnapList(const uint8_t* data, uint32_t len, DdxSnapRecord* out, int count);
int DecodeDdxSnapPush(const uint8_t* data, uint32_t len, DdxSnapRecord* out, const DdxSnapRecord* prev);
int DecodeWavTransList(const uint8_t* data, uint32_t len, WavTransRecord* out, int count);
int DecodeWavTransPush(const uint8_t* data, uint32_t len, WavTransRecord* out, const WavTransRecord* prev);
int DecodeWav2ZnList(const uint8_t* data, uint32_t len, Wav2ZnRecord* out, int count);
int DecodeWav2ZnPush(const uint8_t* data, uint32_t len, Wav2ZnRecord* out, const Wav2ZnRecord* prev);
int DecodeGzPriceList(const uint8_t* data, uint32_t len, GzPriceRecord* out, int count);
int DecodeGzPricePush(const uint8_t* data, uint32_t len, GzPriceRecord* out, const GzPriceRecord* prev);
int DecodeCloseArgList(const uint8_t* data, uint32_t len, CloseArgRecord* out, int count);
int DecodeCloseArgPush(const uint8_t* data, uint32_t len, CloseArgRecord* out, const CloseArgRecord* prev);
int DecodeQuillCjList(const uint8_t* data, uint32_t len, QuillCjRecord* out, int count);
int DecodeQuillCjPush(const uint8_t* data, uint32_t len, QuillCjRecord* out, const QuillCjRecord* prev);
int DecodeQuillLtList(const uint8_t* data, uint32_t len, QuillLtRecord* out, int count);
int DecodeQuillLtPush(const uint8_t* data, uint32_t len, QuillLtRecord* out, const QuillLtRecord* prev);
int DecodeQuillForecastList(const uint8_t* data, uint32_t len, QuillForecastRecord* out, int count);
int DecodeQuillForecastPush(const uint8_t* data, uint32_t len, QuillForecastRecord* out,
                            const QuillForecastRecord* prev);

// Made once, in flow_codecs.cpp.
QUILL_LIST_DECODERS_OF(extern, Wav2CjCodec);
// Every codec named here also has its QUILL_DEFINE_DECODERS line in flow_codecs.cpp; keep the two
// sets in step when adding one.
QUILL_PUSH_DECODER_OF(extern, Wav2CjCodec);
QUILL_LIST_DECODERS_OF(extern, DdxSnapCodec);
QUILL_PUSH_DECODER_OF(extern, DdxSnapCodec);
QUILL_LIST_DECODERS_OF(extern, WavTransCodec);
QUILL_PUSH_DECODER_OF(extern, WavTransCodec);
QUILL_LIST_DECODERS_OF(extern, Wav2ZnCodec);
QUILL_PUSH_DECODER_OF(extern, Wav2ZnCodec);
QUILL_LIST_DECODERS_OF(extern, GzPriceCodec);
QUILL_PUSH_DECODER_OF(extern, GzPriceCodec);
QUILL_LIST_DECODERS_OF(extern, CloseArgCodec);
QUILL_PUSH_DECODER_OF(extern, CloseArgCodec);
QUILL_LIST_DECODERS_OF(extern, QuillCjCodec);
QUILL_PUSH_DECODER_OF(extern, QuillCjCodec);
QUILL_LIST_DECODERS_OF(extern, QuillLtCodec);
QUILL_PUSH_DECODER_OF(extern, QuillLtCodec);
QUILL_LIST_DECODERS_OF(extern, QuillForecastCodec);
QUILL_PUSH_DECODER_OF(extern, QuillForecastCodec);

}  // namespace quill::codec

// K-line, minute, tick and reference-data codecs: series of one security
// over time, mostly as reply parts; minute lines and ticks are pushed too.
#pragma once

#include "record_coding.h"

namespace quill::codec {

// The low comes first; open and high go against it.
template <class C>
bool CodeKLinePrices(C& c, uint32_t openOff, uint32_t highOff, uint32_t lowOff) {
  // The low must be coded first because the other two read it back as their base. With a previous
  // low of 1000 and a low, open and high of 1010, 1015 and 1030, the differences are 10, 5 and 20.
  return c.D32(lowOff, c.PrevI32(lowOff), kLenMode2, kA, kS) &&
         c.D32(openOff, c.CurI32(lowOff), kLenMode2, kP, kSQ) &&
         c.D32(highOff, c.CurI32(lowOff), kLenMode2, kP, kSQ);
}

// Close against the low, the period's volume, and its amount against what
// that volume at the close comes to (nothing for a list's first record).
template <class C>
bool CodeKLineVolumeAmount(C& c, uint32_t closeOff, uint32_t lowOff) {
  // The layout is fixed relative to closeOff: a 4-byte close, the 8-byte volume at +4 and the
  // 8-byte amount at +12. The volume goes against 0, not against the previous period.
  if (!c.D32(closeOff, c.CurI32(lowOff), kLenMode2, kA, kSQ) ||
      !c.D64x(closeOff + 4, 0, kLenMode3, kA, kSQ))
    return false;
  // The estimate reads the close and volume of this same record, so both must be in place by now.
  const int64_t base =
      c.HasPrev() ? TradeAmountEstimate(c.CurU16(kHeaderPriceWord), c.CurI64(closeOff + 4), c.CurI32(closeOff))
                  : 0;
  // Only the distance from the estimate is sent, so both ends must compute the same base; changing
  // the estimate changes the meaning of the stream.
  return c.D64(closeOff + 12, base, kLenMode3, kA, kS);
}

// Offsets count bytes from the start of the record; the codec's own fields start at 14, after the
// header. Here open, high and low lie at 14, 18 and 22, then close at 26, volume at 30, amount at
// 38 and the price-quantity part from 46. The call order is the stream order, which differs from
// the memory order.
struct KLineCodec {
  using Record = KLineRecord;
  static constexpr int kTimeMode = 0;
  static constexpr const char* kListName = "K线";
  // Null goes with having no push decoder; PushFailureText then returns an empty text.
  static constexpr const char* kPushName = nullptr;
  template <class C>
  static bool Fields(C& c) {
    return CodeKLinePrices(c, 14, 18, 22) && CodeKLineVolumeAmount(c, 26, 22) && CodePriceQty(c, 46);
  }
};

struct MinuteCodec {
  using Record = MinuteRecord;
  static constexpr int kTimeMode = 0;
  static constexpr const char* kListName = "分钟线";
  static constexpr const char* kPushName = "分钟线";
  template <class C>
  static bool Fields(C& c) {
    // The shared helper covers the bytes from 14 up to 34, with the 64-bit volume at 18, which
    // FutTickCodec reads back.
    return CodePriceVolumeAmount(c, 14);
  }
};

struct FutMinuteCodec {
  using Record = FutMinuteRecord;
  static constexpr int kTimeMode = 0;
  static constexpr const char* kListName = "期货分钟线";
  static constexpr const char* kPushName = "期货分钟线";
  template <class C>
  static bool Fields(C& c) {
    // The same start as a plain minute line; the extra part begins at 34, where the helper's
    // fields end.
    return CodePriceVolumeAmount(c, 14) && CodePriceQty(c, 34);
  }
};

// Time mode 1: the header's time is the trade's sequence number, the clock
// time of the trade is the field at 14.
struct TickTradeCodec {
  using Record = TickTradeRecord;
  static constexpr int kTimeMode = 1;
  static constexpr const char* kListName = "逐笔成交";
  static constexpr const char* kPushName = "逐笔成交";
  template <class C>
  static bool Fields(C& c) {
    // The quantity at 22 goes against 0, while the other three go against the previous trade. The
    // byte at 30 is not coded here.
    return c.Tm(14, c.PrevU32(14), kP, kSQ) && c.D32(18, c.PrevI32(18), kLenMode1, kP, kS) &&
           c.D64x(22, 0, kLenMode3, kA, kSQ) && c.D8(31, c.PrevU8(31), kLenMode1, kP, kS);
  }
};

struct Dyn31Codec {
  using Record = Dyn31Record;
  // As in TickTradeCodec, the header's time is a plain number and the clock time is the field at
  // 14.
  static constexpr int kTimeMode = 1;
  static constexpr const char* kListName = "Dyn31";
  static constexpr const char* kPushName = "Dyn31";
  template <class C>
  static bool Fields(C& c) {
    if (!c.Tm(14, c.PrevU32(14), kP, kSQ)) return false;
    // Four single bits fill positions 0 to 3 of the byte at 18, lowest first; they have no base,
    // so each is sent in every record.
    for (int bit = 0; bit < 4; ++bit)
      if (!c.RawBits(18, 1, bit, 1)) return false;
    return c.D32(19, c.PrevI32(19), kLenMode2, kA, kS) && c.D64x(23, c.PrevI64(23), kLenMode2, kA, kS);
  }
};

// The pair's second quantity goes against the tick's own volume: this
// record's cumulative volume less the previous one's.
struct FutTickCodec {
  using Record = FutTickRecord;
  static constexpr int kTimeMode = 0;
  static constexpr const char* kListName = "期货分笔成交";
  static constexpr const char* kPushName = "期货分笔";
  template <class C>
  static bool Fields(C& c) {
    if (!CodePriceVolumeAmount(c, 14) || !c.RawBits(34, 1, 0, 2)) return false;
    // Needs the volume that CodePriceVolumeAmount has just coded. Cumulative volumes of 1500 now
    // and 1200 before give a tick of 300. The unsigned subtraction wraps where a signed one could
    // overflow, and a volume that has dropped simply gives a negative base.
    const int64_t tick = int64_t(uint64_t(c.CurI64(18)) - uint64_t(c.PrevI64(18)));
    return CodeQtyPair(c, 35, tick);
  }
};

// Ratios are sent * 10000; the second ratio's base is 1.0000 in every
// record, and the ex-rights date goes against the record's own date.
struct ExRightsCodec {
  using Record = ExRightsRecord;
  static constexpr int kTimeMode = 0;
  static constexpr const char* kListName = "除权";
  static constexpr const char* kPushName = nullptr;
  template <class C>
  static bool Fields(C& c) {
    // The date base at offset 4 belongs to the header, which must be coded before Fields runs. The
    // field at 26 precedes the one at 18 in the stream, so the calls must not be sorted by offset.
    // A ratio of 1.2500 is held as 12500 and goes as 2500.
    if (!c.Dt(14, c.CurU32(4), kP, kS) || !c.D64x(26, c.PrevI64(26), kLenMode3, kA, kSQ) ||
        !c.D64(18, 10000, kLenMode3, kP, kSQ))
      return false;
    // Four single bytes, 34 to 37, each against 0, so a zero byte takes the short unchanged form.
    for (uint32_t off = 34; off < 38; ++off)
      if (!c.D8(off, 0, kLenMode1, kP, kU)) return false;
    // Eight 64-bit values from 38 up to 102, also against 0 and independent of the previous
    // record.
    for (uint32_t off = 38; off < 102; off += 8)
      if (!c.D64(off, 0, kLenMode3, kP, kSQ)) return false;
    return true;
  }
};

struct KeyFinanceCodec {
  using Record = KeyFinanceRecord;
  static constexpr int kTimeMode = 0;
  static constexpr const char* kListName = "重点财务数据";
  static constexpr const char* kPushName = nullptr;
  template <class C>
  static bool Fields(C& c) {
    // Each run starts where the last one ends: 18 + 3 * 8 = 42, 42 + 3 * 4 = 54, 54 + 8 * 8 = 118,
    // and the last 15 values end at 178. Changing one run's length moves the offsets after it.
    return c.Dt(14, c.CurU32(4), kA, kS) && CodeI64Run(c, 18, 3, kLenMode3, kP, kS) &&
           CodeI32Run(c, 42, 3, kLenMode3, kP, kS) && CodeI64Run(c, 54, 8, kLenMode3, kP, kS) &&
           CodeI32Run(c, 118, 15, kLenMode3, kP, kS);
  }
};

struct PaidDataCodec {
  using Record = PaidDataRecord;
  static constexpr int kTimeMode = 1;
  static constexpr const char* kListName = "有偿数据";
  static constexpr const char* kPushName = nullptr;
  template <class C>
  static bool Fields(C& c) {
    // The date goes against the previous record's date, unlike in ExRightsCodec and
    // KeyFinanceCodec, which use the record's own.
    return c.Dt(14, c.PrevU32(14), kP, kS) && c.D32(18, c.PrevI32(18), kLenMode2, kP, kS) &&
           c.F32(22, c.PrevU32(22));
  }
};

struct SimuKlineCodec {
  using Record = SimuKlineRecord;
  static constexpr int kTimeMode = 0;
  static constexpr const char* kListName = "Simu_Kline";
  static constexpr const char* kPushName = nullptr;
  template <class C>
  static bool Fields(C& c) {
    // Six floats, 14 to 34, each against the same slot of the previous record. The base is passed
    // as raw bits, since floats are repeated or sent whole and never subtracted.
    for (uint32_t off = 14; off < 38; off += 4)
      if (!c.F32(off, c.PrevU32(off))) return false;
    return true;
  }
};

// A list decoder writes up to count records, so out must have room for them. A push decoder writes
// one and takes the previous record, or null for a full push.
int DecodeKLineList(const uint8_t* data, uint32_t len, KLineRecord* out, int count);
int DecodeMinuteList(const uint8_t* data, uint32_t len, MinuteRecord* out, int count);
int DecodeMinutePush(const uint8_t* data, uint32_t len, MinuteRecord* out, const MinuteRecord* prev);
int DecodeFutMinuteList(const uint8_t* data, uint32_t len, FutMinuteRecord* out, int count);
int DecodeFutMinutePush(const uint8_t* data, uint32_t len, FutMinuteRecord* out,
                        const FutMinuteRecord* prev);
int DecodeTickTradeList(const uint8_t* data, uint32_t len, TickTradeRecord* out, int count);
int DecodeTickTradePush(const uint8_t* data, uint32_t len, TickTradeRecord* out,
                        const TickTradeRecord* prev);
int DecodeDyn31List(const uint8_t* data, uint32_t len, Dyn31Record* out, int count);
int DecodeDyn31Push(const uint8_t* data, uint32_t len, Dyn31Record* out, const Dyn31Record* prev);
int DecodeFutTickList(const uint8_t* data, uint32_t len, FutTickRecord* out, int count);
int DecodeFutTickPush(const uint8_t* data, uint32_t len, FutTickRecord* out, const FutTickRecord* prev);
int DecodeExRightsList(const uint8_t* data, uint32_t len, ExRightsRecord* out, int count);
int DecodeKeyFinanceList(const uint8_t* data, uint32_t len, KeyFinanceRecord* out, int count);
int DecodePaidDataList(const uint8_t* data, uint32_t len, PaidDataRecord* out, int count);
int DecodeSimuKlineList(const uint8_t* data, uint32_t len, SimuKlineRecord* out, int count);

// Made once, in series_codecs.cpp.
QUILL_LIST_DECODERS_OF(extern, KLineCodec);
// These lines must match the macros in the source file: an extern entry without its definition
// there fails at link time as soon as it is used.
QUILL_LIST_DECODERS_OF(extern, MinuteCodec);
QUILL_PUSH_DECODER_OF(extern, MinuteCodec);
QUILL_LIST_DECODERS_OF(extern, FutMinuteCodec);
QUILL_PUSH_DECODER_OF(extern, FutMinuteCodec);
QUILL_LIST_DECODERS_OF(extern, TickTradeCodec);
QUILL_PUSH_DECODER_OF(extern, TickTradeCodec);
QUILL_LIST_DECODERS_OF(extern, Dyn31Codec);
QUILL_PUSH_DECODER_OF(extern, Dyn31Codec);
QUILL_LIST_DECODERS_OF(extern, FutTickCodec);
QUILL_PUSH_DECODER_OF(extern, FutTickCodec);
QUILL_LIST_DECODERS_OF(extern, ExRightsCodec);
QUILL_LIST_DECODERS_OF(extern, KeyFinanceCodec);
QUILL_LIST_DECODERS_OF(extern, PaidDataCodec);
QUILL_LIST_DECODERS_OF(extern, SimuKlineCodec);

}  // namespace quill::codec

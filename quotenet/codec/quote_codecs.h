// Quote snapshot codecs: the current state of one security (open, high,
// low, last price, cumulative volume and amount, data-set quantities and,
// for the order-book sets, the best price levels of each side).
//
// Each Codec names its decoded record, its time mode, the forms it has and
// its data set's name (as the failure texts give it), and lists its fields
// after the header in stream order.
#pragma once

#include "record_coding.h"

namespace quill::codec {

// Its fields fill bytes 14 to 181 without gaps, right behind the 14-byte header that CodeHeader
// codes first.
struct StkL1Codec {
  using Record = StkL1Record;
  // Mode 0 takes the default branch of CodeHeader: the time at offset 10 goes as a clock-time
  // delta against the previous record's.
  static constexpr int kTimeMode = 0;
  static constexpr const char* kListName = "Stk_L1";
  static constexpr const char* kPushName = "Stk_L1";
  // C is the reader or a writer, so this one list fixes both directions. The order of the && chain
  // is the stream order: swapping two terms breaks decoding even though the offsets stay right,
  // and the first failure leaves the later fields uncoded.
  template <class C>
  static bool Fields(C& c) {
    // A level takes 12 bytes (a 4-byte price, an 8-byte volume), so the buy side at 62 ends at 62
    // + 5 * 12 = 122, where the sell side starts. The quantities at 46 and 54 use kSQ: in a
    // continuation they carry no sign bit, so their deltas only count upward there.
    return CodeOpenHighLow(c, 14) && CodePriceVolumeAmount(c, 26) &&
           c.D64(46, c.PrevI64(46), kLenMode2, kP, kSQ) &&
           c.D64(54, c.PrevI64(54), kLenMode3, kP, kSQ) && CodeLevels(c, 62, 5, true) &&
           CodeLevels(c, 122, 5, false);
  }
};

struct ReportCodec {
  using Record = ReportRecord;
  static constexpr int kTimeMode = 0;
  static constexpr const char* kListName = "Report";
  static constexpr const char* kPushName = "Report";
  template <class C>
  static bool Fields(C& c) {
    // This record has no open, high and low, so the price group starts right after the header and
    // ends at 34. The two low bits of byte 34 are sent raw in every record, never taken from the
    // previous one. The quantity after them starts at the odd offset 35, which works because
    // fields are loaded and stored bytewise by offset.
    return CodePriceVolumeAmount(c, 14) && c.RawBits(34, 1, 0, 2) &&
           c.D64(35, c.PrevI64(35), kLenMode2, kP, kSQ);
  }
};

struct IndexQuoteCodec {
  using Record = IndexQuoteRecord;
  static constexpr int kTimeMode = 0;
  static constexpr const char* kListName = "指数行情";
  static constexpr const char* kPushName = "指数行情";
  template <class C>
  static bool Fields(C& c) {
    // The index group adds two 64-bit values at 46 and 54 and three 32-bit ones at 62, 66 and 70,
    // so the fields end at 74.
    return CodeOpenHighLow(c, 14) && CodePriceVolumeAmount(c, 26) && CodeIndexStats(c, 46);
  }
};

struct L2QuoteCodec {
  using Record = L2QuoteRecord;
  static constexpr int kTimeMode = 0;
  static constexpr const char* kListName = "L2个股行情";
  static constexpr const char* kPushName = "L2个股行情";
  template <class C>
  static bool Fields(C& c) {
    // CodeL2Stats covers 46 to 77: three 64-bit values, then two 32-bit ones. Ten levels a side
    // put the sell side at 86 + 10 * 12 = 206 and the end at 326.
    return CodeOpenHighLow(c, 14) && CodePriceVolumeAmount(c, 26) && CodeL2Stats(c, 46) &&
           c.D64(78, c.PrevI64(78), kLenMode3, kP, kSQ) && CodeLevels(c, 86, 10, true) &&
           CodeLevels(c, 206, 10, false);
  }
};

struct StkSnapCodec {
  using Record = StkSnapRecord;
  static constexpr int kTimeMode = 0;
  static constexpr const char* kListName = "Stk_Snap";
  static constexpr const char* kPushName = "Stk_Snap";
  template <class C>
  static bool Fields(C& c) {
    // These are the same first two groups, at the same offsets, as in StkL1Codec; the fields end
    // at 46.
    return CodeOpenHighLow(c, 14) && CodePriceVolumeAmount(c, 26);
  }
};

// The three extra prices of a list's first element go against the record's
// own last price.
struct AhQuoteCodec {
  using Record = AhQuoteRecord;
  static constexpr int kTimeMode = 0;
  static constexpr const char* kListName = "A+H个股行情";
  static constexpr const char* kPushName = "A+H个股行情";
  template <class C>
  static bool Fields(C& c) {
    // The last price at 26 must be coded before the loop below, which may use it as a base.
    if (!CodeOpenHighLow(c, 14) || !CodePriceVolumeAmount(c, 26)) return false;
    // Offsets 46, 50 and 54. Without a previous record, a last price of 1000 and an extra price of
    // 1005 leave a difference of 5; with one, each extra price goes against its own earlier value
    // instead, and the last price plays no part.
    for (uint32_t off = 46; off <= 54; off += 4)
      if (!c.D32(off, c.HasPrev() ? c.PrevI32(off) : c.CurI32(26), kLenMode1, kP, kS)) return false;
    return c.D64(58, c.PrevI64(58), kLenMode1, kP, kS);
  }
};

struct CurrencyCodec {
  using Record = CurrencyRecord;
  static constexpr int kTimeMode = 0;
  static constexpr const char* kListName = "Currency";
  static constexpr const char* kPushName = "Currency";
  template <class C>
  static bool Fields(C& c) {
    // Three plain 32-bit values at 26, 30 and 34 stand where other quotes have price, volume and
    // amount, so no amount estimate is involved.
    return CodeOpenHighLow(c, 14) && CodeI32Run(c, 26, 3, kLenMode1, kP, kS);
  }
};

struct Ex1HqCodec {
  using Record = Ex1HqRecord;
  static constexpr int kTimeMode = 0;
  static constexpr const char* kListName = "Ex1Hq";
  static constexpr const char* kPushName = "Ex1Hq";
  template <class C>
  static bool Fields(C& c) {
    // Nine 32-bit values from 14 to 49, each coded on its own. There is no shared bit for an
    // unchanged open, high and low as in CodeOpenHighLow.
    return CodeI32Run(c, 14, 9, kLenMode2, kP, kS);
  }
};

// The futures family shares its fields up to offset 66, then has `levels`
// levels a side.
template <class C>
bool CodeFuturesQuote(C& c, int levels) {
  // The sell side's offset depends on the level count: 78 for one level, 102 for three, 126 for
  // five. The fields then end at 90, 138 or 186, and a codec that adds fields of its own must
  // start them there.
  return CodeOpenHighLow(c, 14) && CodePriceVolumeAmount(c, 26) && CodePriceQty(c, 46) &&
         c.D64(58, c.PrevI64(58), kLenMode3, kP, kSQ) && CodeLevels(c, 66, levels, true) &&
         CodeLevels(c, 66 + 12 * uint32_t(levels), levels, false);
}

struct FutL1Codec {
  using Record = FutL1Record;
  static constexpr int kTimeMode = 0;
  static constexpr const char* kListName = "期货L1行情";
  static constexpr const char* kPushName = "期货L1行情";
  template <class C>
  static bool Fields(C& c) {
    return CodeFuturesQuote(c, 1);
  }
};

struct GoldL1Codec {
  using Record = GoldL1Record;
  static constexpr int kTimeMode = 0;
  // The list and push names differ for this data set, so a failure text depends on the form that
  // was decoded.
  static constexpr const char* kListName = "上海黄金L1行情";
  static constexpr const char* kPushName = "黄金L1行情";
  template <class C>
  static bool Fields(C& c) {
    return CodeFuturesQuote(c, 3);
  }
};

struct FutL2Codec {
  using Record = FutL2Record;
  // Mode 2 codes the header time with TimeWithCounter. The fields are the same as those of
  // IFtrL1Codec, but that one uses mode 0, so neither codec can read the other's stream.
  static constexpr int kTimeMode = 2;
  static constexpr const char* kListName = "期货L2行情";
  static constexpr const char* kPushName = "期货L2行情";
  template <class C>
  static bool Fields(C& c) {
    return CodeFuturesQuote(c, 5);
  }
};

struct IFtrL1Codec {
  using Record = IFtrL1Record;
  static constexpr int kTimeMode = 0;
  static constexpr const char* kListName = "IFtr_L1";
  static constexpr const char* kPushName = "IFtr_L1";
  template <class C>
  static bool Fields(C& c) {
    return CodeFuturesQuote(c, 5);
  }
};

struct IFtr2L1Codec {
  using Record = IFtr2L1Record;
  static constexpr int kTimeMode = 2;
  static constexpr const char* kListName = "IFtr2_L1";
  static constexpr const char* kPushName = "IFtr2_L1";
  template <class C>
  static bool Fields(C& c) {
    // Five levels a side end at 66 + 2 * 5 * 12 = 186, where the eight extra 32-bit values begin.
    return CodeFuturesQuote(c, 5) && CodeI32Run(c, 186, 8, kLenMode2, kP, kS);
  }
};

struct IFtr2L0Codec {
  using Record = IFtr2L0Record;
  static constexpr int kTimeMode = 2;
  static constexpr const char* kListName = "IFtr2_L0";
  static constexpr const char* kPushName = "IFtr2_L0";
  template <class C>
  static bool Fields(C& c) {
    // The same eight extra values as in IFtr2L1Codec, but one level a side ends at 66 + 2 * 12 =
    // 90.
    return CodeFuturesQuote(c, 1) && CodeI32Run(c, 90, 8, kLenMode2, kP, kS);
  }
};

struct StkWeightCodec {
  using Record = StkWeightRecord;
  static constexpr int kTimeMode = 0;
  // Null because the data set has no list form; only its push decoder is declared and made.
  static constexpr const char* kListName = nullptr;
  static constexpr const char* kPushName = "Stk_Weight";
  template <class C>
  static bool Fields(C& c) {
    // Four entries of 5 bytes, at 14, 19, 24 and 29: a byte, then a 32-bit value right behind it,
    // each against the same entry of the previous record.
    for (uint32_t off = 14; off < 34; off += 5)
      if (!c.D8(off, c.PrevU8(off), kLenMode2, kP, kS) ||
          !c.D32(off + 1, c.PrevI32(off + 1), kLenMode2, kP, kS))
        return false;
    return true;
  }
};

struct MarginCodec {
  using Record = MarginRecord;
  static constexpr int kTimeMode = 0;
  static constexpr const char* kListName = nullptr;
  static constexpr const char* kPushName = "Margin";
  template <class C>
  static bool Fields(C& c) {
    // The single byte at 18 pushes the ten 64-bit values to the odd offset 19; they end at 99.
    return c.D32(14, c.PrevI32(14), kLenMode1, kP, kS) &&
           c.D8(18, c.PrevU8(18), kLenMode2, kP, kS) && CodeI64Run(c, 19, 10, kLenMode3, kP, kS);
  }
};

// The five recent prices, newest first: unchanged, moved on by one new
// price, or all five sent, each against the one before it.
template <class C>
bool CodeRecentPrices(C& c, uint32_t off, uint32_t lastPriceOff) {
  // Both shortcuts copy from the previous record, so without one neither bit is in the stream and
  // all five prices follow at once.
  if (c.HasPrev()) {
    bool changed, moved;
    // The lambda is the writer's test; a reader takes the bit from the stream. Equality is tested
    // before the shift, so five equal prices that stay the same cost one bit.
    if (!c.Choice(changed, [&] { return !c.CurEqualsPrev(off, 20); })) return false;
    if (!changed) return c.CopyPrev(off, off, 20);
    if (!c.Choice(moved, [&] { return c.CurEqualsPrev(off + 4, off, 16); })) return false;
    // With 105, 103, 102, 101, 100 before and 106 new, the list becomes 106, 105, 103, 102, 101.
    // Only 106 is sent, against the previous record's last price; the other four are the first
    // four of the old list, copied one place down.
    if (moved)
      return c.D32(off, c.PrevI32(lastPriceOff), kLenMode1, kP, kS) && c.CopyPrev(off + 4, off, 16);
  }
  // The base is the previous record's last price, not the one just coded, and 0 without a previous
  // record.
  int32_t base = c.PrevI32(lastPriceOff);
  for (uint32_t i = 0; i < 5; ++i) {
    if (!c.D32(off + 4 * i, base, kLenMode1, kP, kS)) return false;
    // Chaining keeps the differences small: 106, 105, 103 from a base of 0 go as 106, -1, -2.
    base = c.CurI32(off + 4 * i);
  }
  return true;
}

struct SortCodec {
  using Record = SortRecord;
  static constexpr int kTimeMode = 0;
  static constexpr const char* kListName = nullptr;
  static constexpr const char* kPushName = "Sort";
  template <class C>
  static bool Fields(C& c) {
    // The values at 34 and 38 are coded like high and low in CodeOpenHighLow: in a continuation
    // the first has no sign bit and the second can only fall. The recent prices fill 42 to 61 and
    // take their base from the last price at 14.
    return CodePriceVolumeAmount(c, 14) && c.D32(34, c.PrevI32(34), kLenMode1, kP, kSQ) &&
           c.Falling(38, c.PrevI32(38), kLenMode1, kP, kSQ) && CodeRecentPrices(c, 42, 14) &&
           c.D64x(62, c.PrevI64(62), kLenMode3, kA, kS) && c.D64x(70, c.PrevI64(70), kLenMode3, kA, kS);
  }
};

// The decoders of the family: list codecs fill count records, push codecs
// one record against the previous push of the stock (null for a full push).
// 1 on success, 0 on failure.
int DecodeStkL1List(const uint8_t* data, uint32_t len, StkL1Record* out, int count);
// CodePriceVolumeAmount subtracts the previous volume after the new one is stored. If the previous
// record shared memory with the one being filled, the traded volume would come out as 0 and the
// amount would be wrong.
int DecodeStkL1Push(const uint8_t* data, uint32_t len, StkL1Record* out, const StkL1Record* prev);
int DecodeReportList(const uint8_t* data, uint32_t len, ReportRecord* out, int count);
int DecodeReportPush(const uint8_t* data, uint32_t len, ReportRecord* out, const ReportRecord* prev);
int DecodeIndexQuoteList(const uint8_t* data, uint32_t len, IndexQuoteRecord* out, int count);
int DecodeIndexQuotePush(const uint8_t* data, uint32_t len, IndexQuoteRecord* out,
                         const IndexQuoteRecord* prev);
int DecodeL2QuoteList(const uint8_t* data, uint32_t len, L2QuoteRecord* out, int count);
int DecodeL2QuotePush(const uint8_t* data, uint32_t len, L2QuoteRecord* out, const L2QuoteRecord* prev);
int DecodeStkSnapList(const uint8_t* data, uint32_t len, StkSnapRecord* out, int count);
int DecodeStkSnapPush(const uint8_t* data, uint32_t len, StkSnapRecord* out, const StkSnapRecord* prev);
int DecodeAhQuoteList(const uint8_t* data, uint32_t len, AhQuoteRecord* out, int count);
int DecodeAhQuotePush(const uint8_t* data, uint32_t len, AhQuoteRecord* out, const AhQuoteRecord* prev);
int DecodeCurrencyList(const uint8_t* data, uint32_t len, CurrencyRecord* out, int count);
int DecodeCurrencyPush(const uint8_t* data, uint32_t len, CurrencyRecord* out,
                       const CurrencyRecord* prev);
int DecodeEx1HqList(const uint8_t* data, uint32_t len, Ex1HqRecord* out, int count);
int DecodeEx1HqPush(const uint8_t* data, uint32_t len, Ex1HqRecord* out, const Ex1HqRecord* prev);
int DecodeFutL1List(const uint8_t* data, uint32_t len, FutL1Record* out, int count);
int DecodeFutL1Push(const uint8_t* data, uint32_t len, FutL1Record* out, const FutL1Record* prev);
int DecodeGoldL1List(const uint8_t* data, uint32_t len, GoldL1Record* out, int count);
int DecodeGoldL1Push(const uint8_t* data, uint32_t len, GoldL1Record* out, const GoldL1Record* prev);
int DecodeFutL2List(const uint8_t* data, uint32_t len, FutL2Record* out, int count);
int DecodeFutL2Push(const uint8_t* data, uint32_t len, FutL2Record* out, const FutL2Record* prev);
int DecodeIFtrL1List(const uint8_t* data, uint32_t len, IFtrL1Record* out, int count);
int DecodeIFtrL1Push(const uint8_t* data, uint32_t len, IFtrL1Record* out, const IFtrL1Record* prev);
int DecodeIFtr2L1List(const uint8_t* data, uint32_t len, IFtr2L1Record* out, int count);
int DecodeIFtr2L1Push(const uint8_t* data, uint32_t len, IFtr2L1Record* out, const IFtr2L1Record* prev);
int DecodeIFtr2L0List(const uint8_t* data, uint32_t len, IFtr2L0Record* out, int count);
int DecodeIFtr2L0Push(const uint8_t* data, uint32_t len, IFtr2L0Record* out, const IFtr2L0Record* prev);
// From here on there are push decoders only.
int DecodeStkWeightPush(const uint8_t* data, uint32_t len, StkWeightRecord* out,
                        const StkWeightRecord* prev);
int DecodeMarginPush(const uint8_t* data, uint32_t len, MarginRecord* out, const MarginRecord* prev);
int DecodeSortPush(const uint8_t* data, uint32_t len, SortRecord* out, const SortRecord* prev);

// Made once, in quote_codecs.cpp.
QUILL_LIST_DECODERS_OF(extern, StkL1Codec);
// The decoder bodies are not in this header, so a codec listed here needs its matching line in
// quote_codecs.cpp, or its users fail to link.
QUILL_PUSH_DECODER_OF(extern, StkL1Codec);
QUILL_LIST_DECODERS_OF(extern, ReportCodec);
QUILL_PUSH_DECODER_OF(extern, ReportCodec);
QUILL_LIST_DECODERS_OF(extern, IndexQuoteCodec);
QUILL_PUSH_DECODER_OF(extern, IndexQuoteCodec);
QUILL_LIST_DECODERS_OF(extern, L2QuoteCodec);
QUILL_PUSH_DECODER_OF(extern, L2QuoteCodec);
QUILL_LIST_DECODERS_OF(extern, StkSnapCodec);
QUILL_PUSH_DECODER_OF(extern, StkSnapCodec);
QUILL_LIST_DECODERS_OF(extern, AhQuoteCodec);
QUILL_PUSH_DECODER_OF(extern, AhQuoteCodec);
QUILL_LIST_DECODERS_OF(extern, CurrencyCodec);
QUILL_PUSH_DECODER_OF(extern, CurrencyCodec);
QUILL_LIST_DECODERS_OF(extern, Ex1HqCodec);
QUILL_PUSH_DECODER_OF(extern, Ex1HqCodec);
QUILL_LIST_DECODERS_OF(extern, FutL1Codec);
QUILL_PUSH_DECODER_OF(extern, FutL1Codec);
QUILL_LIST_DECODERS_OF(extern, GoldL1Codec);
QUILL_PUSH_DECODER_OF(extern, GoldL1Codec);
QUILL_LIST_DECODERS_OF(extern, FutL2Codec);
QUILL_PUSH_DECODER_OF(extern, FutL2Codec);
QUILL_LIST_DECODERS_OF(extern, IFtrL1Codec);
QUILL_PUSH_DECODER_OF(extern, IFtrL1Codec);
QUILL_LIST_DECODERS_OF(extern, IFtr2L1Codec);
QUILL_PUSH_DECODER_OF(extern, IFtr2L1Codec);
QUILL_LIST_DECODERS_OF(extern, IFtr2L0Codec);
QUILL_PUSH_DECODER_OF(extern, IFtr2L0Codec);
// No list line for these three, as no list decoder is made for them.
QUILL_PUSH_DECODER_OF(extern, StkWeightCodec);
QUILL_PUSH_DECODER_OF(extern, MarginCodec);
QUILL_PUSH_DECODER_OF(extern, SortCodec);

}  // namespace quill::codec

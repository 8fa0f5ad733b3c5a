// The dynamic ids of the quote servers' data sets and the codec of each.
// Several ids share one codec; an id not listed has none.
#pragma once

#include <cstdint>

#include "flow_codecs.h"
#include "queue_codecs.h"
#include "quote_codecs.h"
#include "series_codecs.h"

namespace quill::codec {

// The codec of an id without one.
struct NoCodec {
  using Record = void;
  static constexpr const char* kListName = nullptr;
  static constexpr const char* kPushName = nullptr;
};

// Calls visitor.template operator()<Codec>() with the codec of the id.
template <class Visitor>
decltype(auto) VisitCodecOfDynamicId(uint8_t dynId, Visitor&& visitor) {
#define QUILL_CODEC(C) return visitor.template operator()<C>()
  switch (dynId) {
    case 11: case 12: case 94: QUILL_CODEC(KLineCodec);
    case 13: case 27: QUILL_CODEC(MinuteCodec);
    case 14: case 43: QUILL_CODEC(FutMinuteCodec);
    case 15: case 45: QUILL_CODEC(FutL1Codec);
    case 16: case 118: QUILL_CODEC(IFtr2L0Codec);
    case 17: case 119: QUILL_CODEC(IFtr2L1Codec);
    case 18: case 19: case 61: QUILL_CODEC(IndexQuoteCodec);
    case 20: case 28: case 29: QUILL_CODEC(TickTradeCodec);
    case 21: case 22: QUILL_CODEC(OrderQueueCodec);
    case 23: QUILL_CODEC(ExRightsCodec);
    case 24: case 25: QUILL_CODEC(ReportCodec);
    case 26: case 39: QUILL_CODEC(FutTickCodec);
    case 30: case 32: case 56: case 122: case 123: case 124: QUILL_CODEC(DdxSnapCodec);
    case 31: QUILL_CODEC(Dyn31Codec);
    case 33: case 47: QUILL_CODEC(GoldL1Codec);
    case 34: QUILL_CODEC(SimuKlineCodec);
    case 35: case 36: QUILL_CODEC(SortCodec);
    case 37: case 38: QUILL_CODEC(OrderQueueExCodec);
    case 44: case 46: QUILL_CODEC(FutL2Codec);
    case 58: QUILL_CODEC(AhQuoteCodec);
    case 59: case 60: QUILL_CODEC(IFtrL1Codec);
    case 62: case 63: QUILL_CODEC(FutOrderQueueCodec);
    case 74: QUILL_CODEC(WavTransCodec);
    case 82: case 85: QUILL_CODEC(L2QuoteCodec);
    case 83: case 84: case 86: QUILL_CODEC(StkL1Codec);
    case 90: QUILL_CODEC(GzPriceCodec);
    case 99: case 100: QUILL_CODEC(CloseArgCodec);
    case 103: case 104: QUILL_CODEC(Wav2CjCodec);
    case 109: case 110: QUILL_CODEC(Wav2ZnCodec);
    case 113: QUILL_CODEC(StkSnapCodec);
    case 114: QUILL_CODEC(CurrencyCodec);
    case 115: case 116: QUILL_CODEC(Ex1HqCodec);
    case 120: QUILL_CODEC(StkWeightCodec);
    case 121: QUILL_CODEC(MarginCodec);
    case 125: QUILL_CODEC(KeyFinanceCodec);
    case 128: case 129: QUILL_CODEC(QuillCjCodec);
    case 130: case 134: QUILL_CODEC(QuillForecastCodec);
    case 131: case 132: QUILL_CODEC(QuillLtCodec);
    case 133: QUILL_CODEC(PaidDataCodec);
    default: QUILL_CODEC(NoCodec);
  }
#undef QUILL_CODEC
}

template <class Codec>
constexpr bool kHasListCodec = Codec::kListName != nullptr;
template <class Codec>
constexpr bool kHasPushCodec = Codec::kPushName != nullptr;

// Bytes of the id's decoded record; 0 for an id without codec.
uint32_t DecodedRecordSize(uint8_t dynId);
bool HasListCodec(uint8_t dynId);
bool HasPushCodec(uint8_t dynId);

// The packet kind that the conversion makes of the id's records; 0 where
// they are dropped after decoding (or the id has no codec).
unsigned PacketKindOfDynamicId(uint8_t dynId);

}  // namespace quill::codec

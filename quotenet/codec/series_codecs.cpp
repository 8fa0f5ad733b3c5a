/*
 * Instantiates the list decoders of the series codecs, and the push decoders of those that have
 * them, once for all users of the header's extern declarations.
 */
#include "series_codecs.h"

#include "codec_definitions.h"

namespace quill::codec {

QUILL_DEFINE_LIST_DECODER(KLine, KLineCodec)
QUILL_DEFINE_DECODERS(Minute, MinuteCodec)
QUILL_DEFINE_DECODERS(FutMinute, FutMinuteCodec)
QUILL_DEFINE_DECODERS(TickTrade, TickTradeCodec)
QUILL_DEFINE_DECODERS(Dyn31, Dyn31Codec)
QUILL_DEFINE_DECODERS(FutTick, FutTickCodec)
QUILL_DEFINE_LIST_DECODER(ExRights, ExRightsCodec)
QUILL_DEFINE_LIST_DECODER(KeyFinance, KeyFinanceCodec)
QUILL_DEFINE_LIST_DECODER(PaidData, PaidDataCodec)
QUILL_DEFINE_LIST_DECODER(SimuKline, SimuKlineCodec)

}  // namespace quill::codec

/*
 * Makes the quote decoders once, so that other sources link to them through the header's extern
 * declarations instead of making their own. The last three data sets get a push decoder only, in
 * step with their null kListName.
 */
#include "quote_codecs.h"

#include "codec_definitions.h"

namespace quill::codec {

QUILL_DEFINE_DECODERS(StkL1, StkL1Codec)
QUILL_DEFINE_DECODERS(Report, ReportCodec)
QUILL_DEFINE_DECODERS(IndexQuote, IndexQuoteCodec)
QUILL_DEFINE_DECODERS(L2Quote, L2QuoteCodec)
QUILL_DEFINE_DECODERS(StkSnap, StkSnapCodec)
QUILL_DEFINE_DECODERS(AhQuote, AhQuoteCodec)
QUILL_DEFINE_DECODERS(Currency, CurrencyCodec)
QUILL_DEFINE_DECODERS(Ex1Hq, Ex1HqCodec)
QUILL_DEFINE_DECODERS(FutL1, FutL1Codec)
QUILL_DEFINE_DECODERS(GoldL1, GoldL1Codec)
QUILL_DEFINE_DECODERS(FutL2, FutL2Codec)
QUILL_DEFINE_DECODERS(IFtrL1, IFtrL1Codec)
QUILL_DEFINE_DECODERS(IFtr2L1, IFtr2L1Codec)
QUILL_DEFINE_DECODERS(IFtr2L0, IFtr2L0Codec)
QUILL_DEFINE_PUSH_DECODER(StkWeight, StkWeightCodec)
QUILL_DEFINE_PUSH_DECODER(Margin, MarginCodec)
QUILL_DEFINE_PUSH_DECODER(Sort, SortCodec)

}  // namespace quill::codec

/*
 * Makes the list and push decoders of the flow and indicator codecs in this one translation unit,
 * so that other sources need not build them again.
 */
#include "flow_codecs.h"

#include "codec_definitions.h"

namespace quill::codec {

QUILL_DEFINE_DECODERS(Wav2Cj, Wav2CjCodec)
QUILL_DEFINE_DECODERS(DdxSnap, DdxSnapCodec)
QUILL_DEFINE_DECODERS(WavTrans, WavTransCodec)
QUILL_DEFINE_DECODERS(Wav2Zn, Wav2ZnCodec)
QUILL_DEFINE_DECODERS(GzPrice, GzPriceCodec)
QUILL_DEFINE_DECODERS(CloseArg, CloseArgCodec)
QUILL_DEFINE_DECODERS(QuillCj, QuillCjCodec)
QUILL_DEFINE_DECODERS(QuillLt, QuillLtCodec)
QUILL_DEFINE_DECODERS(QuillForecast, QuillForecastCodec)

}  // namespace quill::codec

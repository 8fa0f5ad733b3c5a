/*
 * Makes the list and push decoders of the three order-queue codecs declared in the header.
 */
#include "queue_codecs.h"

#include "codec_definitions.h"

namespace quill::codec {

QUILL_DEFINE_DECODERS(OrderQueue, OrderQueueCodec)
QUILL_DEFINE_DECODERS(FutOrderQueue, FutOrderQueueCodec)
QUILL_DEFINE_DECODERS(OrderQueueEx, OrderQueueExCodec)

}  // namespace quill::codec

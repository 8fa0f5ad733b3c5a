// Defines the named list and push decoders of a data set from its Codec.
#pragma once

#include "field_reader.h"

// Name is pasted into the function name, so Foo yields DecodeFooList. Codec must have a nested
// Record type. The function is not inline, so expand this in one source file per Name, or the
// program gets duplicate definitions.
#define QUILL_DEFINE_LIST_DECODER(Name, Codec)                                          \
  QUILL_LIST_DECODERS_OF(, Codec);                                                      \
  int Decode##Name##List(const uint8_t* data, uint32_t len, Codec::Record* out, int count) { \
    return DecodeListOf<Codec>(data, len, out, count);                                  \
  }
#define QUILL_DEFINE_PUSH_DECODER(Name, Codec)                                          \
  QUILL_PUSH_DECODER_OF(, Codec);                                                       \
  int Decode##Name##Push(const uint8_t* data, uint32_t len, Codec::Record* out,         \
                         const Codec::Record* prev) {                                   \
    return DecodePushOf<Codec>(data, len, out, prev);                                   \
  }
// Foo yields both DecodeFooList and DecodeFooPush, sharing one Codec and hence one record layout.
#define QUILL_DEFINE_DECODERS(Name, Codec) \
  QUILL_DEFINE_LIST_DECODER(Name, Codec)   \
  QUILL_DEFINE_PUSH_DECODER(Name, Codec)

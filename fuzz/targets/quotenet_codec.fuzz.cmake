# Fuzz targets of the quote record codecs: every dynamic id's list and push
# decoders, the record-id peek and the MktData entries, checked against the
# servers' encoders.
list(APPEND QUILL_FUZZERS quote_records)
set(QUILL_FUZZ_quote_records_SOURCES
    fuzz/targets/fuzz_quote_records.cpp
    quotenet/codec/bit_stream.cpp quotenet/codec/value_coding.cpp quotenet/codec/quote_codecs.cpp
    quotenet/codec/series_codecs.cpp quotenet/codec/queue_codecs.cpp quotenet/codec/flow_codecs.cpp
    quotenet/codec/record_decoder.cpp quotenet/codec/item_coding.cpp
    tools/quote_encoders/field_writer.cpp tools/quote_encoders/record_encoders.cpp
    tools/quote_encoders/record_generator.cpp tools/quote_encoders/server_items.cpp
    common/diag.cpp)
set(QUILL_FUZZ_quote_records_INCLUDES ${QUILL_SOURCE_DIR}/quotenet/codec ${QUILL_SOURCE_DIR}/tools/quote_encoders)

# Fuzz targets of stkbase.
list(APPEND QUILL_FUZZERS tech_param_block)
# stkbase: the indicator parameter blocks of the chart state and the
# parameter set's profile form.
set(QUILL_FUZZ_tech_param_block_SOURCES
    fuzz/targets/fuzz_tech_param_block.cpp
    stkbase/tech/tech_base.cpp stkbase/tech/tech_chip.cpp stkbase/tech/tech_energy.cpp
    stkbase/tech/tech_kernels.cpp stkbase/tech/tech_param_blocks.cpp
    stkbase/tech/tech_parameters.cpp stkbase/tech/tech_records.cpp stkbase/tech/tech_series_alloc.cpp
    stkbase/tech/tech_swing.cpp
    stkbase/tech/tech_trend.cpp stkbase/kdata.cpp stkbase/drtq_data.cpp stkbase/sp_time.cpp
    common/tlv.cpp common/diag.cpp common/packet_records.cpp common/market_time.cpp)
set(QUILL_FUZZ_tech_param_block_INCLUDES ${QUILL_SOURCE_DIR}/stkbase ${QUILL_SOURCE_DIR}/stkbase/tech)

list(APPEND QUILL_FUZZERS block_decode)
# stkbase: the stored blocks of records of the local database.
set(QUILL_FUZZ_block_decode_SOURCES
    fuzz/targets/fuzz_block_decode.cpp stkbase/record_blocks.cpp common/packet_records.cpp)
set(QUILL_FUZZ_block_decode_INCLUDES ${QUILL_SOURCE_DIR}/stkbase)

# Fuzz target of the fund-flow plug-in: the saved states of its pool lists
# and of its decision tools, both handed back by the chat program.
list(APPEND QUILL_FUZZERS flow_states)
set(QUILL_FUZZ_flow_states_SOURCES
    fuzz/targets/fuzz_flow_states.cpp flowplug/lists/pool_list_state.cpp flowplug/tools/decision_quotes.cpp
    common/tlv.cpp winport/text_codec.cpp)
set(QUILL_FUZZ_flow_states_INCLUDES
    ${QUILL_SOURCE_DIR}/flowplug/lists ${QUILL_SOURCE_DIR}/flowplug/tools ${QUILL_SOURCE_DIR}/flowplug/analysis
    ${QUILL_SOURCE_DIR}/winport)
# 信息决策's information files as they lie on disk.
list(APPEND QUILL_FUZZERS info_file)
set(QUILL_FUZZ_info_file_SOURCES fuzz/targets/fuzz_info_file.cpp flowplug/analysis/info_file.cpp)
set(QUILL_FUZZ_info_file_INCLUDES ${QUILL_SOURCE_DIR}/flowplug/analysis)
# The view records of 板块轮值表 and 资金流向, read back from saved states.
list(APPEND QUILL_FUZZERS flow_view_states)
set(QUILL_FUZZ_flow_view_states_SOURCES
    fuzz/targets/fuzz_flow_view_states.cpp flowplug/tools/fund_flow_states.cpp common/tlv.cpp)
set(QUILL_FUZZ_flow_view_states_INCLUDES ${QUILL_SOURCE_DIR}/flowplug/tools)

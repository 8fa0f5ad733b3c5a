# Fuzz target of the fund-flow plug-in: the saved states of its pool lists
# and of its decision tools, both handed back by the chat program.
list(APPEND QUILL_FUZZERS flow_states)
set(QUILL_FUZZ_flow_states_SOURCES
    fuzz/targets/fuzz_flow_states.cpp flowplug/lists/pool_list_state.cpp flowplug/tools/decision_quotes.cpp
    common/tlv.cpp winport/text_codec.cpp)
set(QUILL_FUZZ_flow_states_INCLUDES
    ${QUILL_SOURCE_DIR}/flowplug/lists ${QUILL_SOURCE_DIR}/flowplug/tools ${QUILL_SOURCE_DIR}/flowplug/analysis
    ${QUILL_SOURCE_DIR}/winport)

# Fuzz target of the pool tools' view records (操盘精灵监控, 行业龙头, 化龙池),
# handed back by the chat program.
list(APPEND QUILL_FUZZERS pool_tool_states)
set(QUILL_FUZZ_pool_tool_states_SOURCES
    fuzz/targets/fuzz_pool_tool_states.cpp flowplug/tools/tool_state.cpp common/tlv.cpp)
set(QUILL_FUZZ_pool_tool_states_INCLUDES ${QUILL_SOURCE_DIR}/flowplug/tools)

# Fuzz targets of the terminal shell: the chat program's link records and
# the view records inside them.
list(APPEND QUILL_FUZZERS chat_records)
set(QUILL_FUZZ_chat_records_SOURCES fuzz/targets/fuzz_chat_records.cpp termmain/shell/chat_records.cpp)
set(QUILL_FUZZ_chat_records_INCLUDES ${QUILL_SOURCE_DIR}/termmain/shell)

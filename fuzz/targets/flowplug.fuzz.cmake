# Fuzz targets of the decision-tools plug-in: 信息决策's information files
# as they lie on disk.
list(APPEND QUILL_FUZZERS info_file)
set(QUILL_FUZZ_info_file_SOURCES fuzz/targets/fuzz_info_file.cpp flowplug/analysis/info_file.cpp)
set(QUILL_FUZZ_info_file_INCLUDES ${QUILL_SOURCE_DIR}/flowplug/analysis)

# Every fuzz target: its name and its sources (relative to the source root),
# one file per module (<module>.fuzz.cmake) that appends its names to
# QUILL_FUZZERS and sets QUILL_FUZZ_<name>_SOURCES and, where needed,
# _LIBS, _INCLUDES and _FLAGS. Read by the fuzz project and by the main
# tree, which runs each target under CTest.
set(QUILL_FUZZERS)
file(GLOB _quill_fuzz_parts CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.fuzz.cmake)
list(SORT _quill_fuzz_parts)
foreach(_part IN LISTS _quill_fuzz_parts)
  include(${_part})
endforeach()

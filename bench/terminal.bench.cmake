# The whole terminal against the loopback peers: start to a signed-on main
# frame, and the frame's processor time while pushes arrive. The program
# finds Dlls/ and Plugins/ beside itself, so this one lives in the program
# folder.
quill_bench(bench_terminal SOURCES bench_terminal.cpp LIBS termmain_shell peer_process Qt6::Widgets Qt6::Test)
if(TARGET bench_terminal)
  set_target_properties(bench_terminal PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUILL_BIN_DIR})
  target_include_directories(bench_terminal PRIVATE ${CMAKE_SOURCE_DIR}/termmain/shell/tests
      ${CMAKE_SOURCE_DIR}/winport/tests ${CMAKE_SOURCE_DIR}/winport/web/tests)
  target_compile_definitions(bench_terminal PRIVATE QUILL_BIN_DIR="${QUILL_BIN_DIR}")
  add_dependencies(bench_terminal termmain_artwork linklayer quotenet signcentre quoteserver)
endif()

# Benchmarks of the whole terminal against the loopback peers. The program
# finds Dlls/ and Plugins/ beside itself, so these live in the program
# folder.
function(quill_terminal_bench name source)
  quill_bench(${name} SOURCES ${source} LIBS termmain_shell peer_process Qt6::Widgets Qt6::Test)
  if(NOT TARGET ${name})
    return()
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUILL_BIN_DIR})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/termmain/shell/tests
      ${CMAKE_SOURCE_DIR}/winport/tests ${CMAKE_SOURCE_DIR}/winport/web/tests)
  target_compile_definitions(${name} PRIVATE QUILL_BIN_DIR="${QUILL_BIN_DIR}")
  add_dependencies(${name} termmain_artwork linklayer quotenet signcentre quoteserver webservice)
endfunction()

# Start to a signed-on main frame, and the frame's processor time while
# pushes arrive (offscreen).
quill_terminal_bench(bench_terminal bench_terminal.cpp)

# The same terminal on a real X display while the list of Shanghai A shares
# moves with pushes at three rates and without: processor time of the
# process, its main thread and the X server, and the pushes dropped. CI
# measures 8 s a rate (under a minute in all, alone on the machine);
# --seconds 30 is the full run.
quill_terminal_bench(bench_terminal_x11 bench_terminal_x11.cpp)
if(TARGET bench_terminal_x11)
  add_test(NAME bench.terminal_x11 COMMAND bench_terminal_x11 --seconds 8)
  set_tests_properties(bench.terminal_x11 PROPERTIES LABELS x11 TIMEOUT 300 RUN_SERIAL TRUE SKIP_RETURN_CODE 77)
endif()

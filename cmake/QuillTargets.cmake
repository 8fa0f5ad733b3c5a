# Helpers that give every target of the tree the same shape.

include(GoogleTest)

# quill_test_build(<target>): tests are built for building fast: their big
# case functions spend most of the compile in the optimiser, which buys a
# test run nothing, and the debug information of the tree (line tables
# unless QUILL_DEBUG_INFO asks for more).
function(quill_test_build target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-O1 ${QUILL_DEBUG_FLAG}>)
  endif()
  quill_pch_note_test(${target})
endfunction()

# quill_sources_of(<var> <target>...): the absolute paths of the targets'
# sources, for a program that compiles them once more (with a sanitizer).
function(quill_sources_of var)
  set(all)
  foreach(lib IN LISTS ARGN)
    get_target_property(sources ${lib} SOURCES)
    get_target_property(folder ${lib} SOURCE_DIR)
    foreach(source IN LISTS sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder})
      list(APPEND all ${source})
    endforeach()
  endforeach()
  set(${var} ${all} PARENT_SCOPE)
endfunction()

# quill_have_sanitizer(<name> <var>): whether the compiler builds and links
# a program with -fsanitize=<name>; the answer is cached in <var>.
function(quill_have_sanitizer name var)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS -fsanitize=${name})
  set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=${name})
  check_cxx_source_compiles("int main() { return 0; }" ${var})
endfunction()

# quill_test(<name> SOURCES ... LIBS ... [LABELS unit|peer|gui|x11 ...] [TIMEOUT s]
#            [PEER_FILTER gtest-pattern] [PREFIX text])
# One GoogleTest binary per module, placed in build/tests/, its cases
# registered one by one with CTest. With PEER_FILTER the cases it matches
# (real sockets, other processes) are labelled peer, the others LABELS.
# PREFIX goes before the names of the cases, for a binary that runs cases
# of another one again (on another platform).
function(quill_test name)
  cmake_parse_arguments(T "" "TIMEOUT;PEER_FILTER;PREFIX" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  quill_test_build(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUILL_TEST_DIR})
  target_compile_definitions(${name} PRIVATE
      QUILL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      QUILL_BIN_DIR="${QUILL_BIN_DIR}"
      QUILL_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(env "QT_QPA_PLATFORM=offscreen" ${T_ENV})
  set(prefix "")
  if(T_PREFIX)
    set(prefix TEST_PREFIX ${T_PREFIX})
  endif()
  if(T_PEER_FILTER)
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60 ${prefix}
        TEST_FILTER "-${T_PEER_FILTER}"
        PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60 ${prefix}
        TEST_FILTER "${T_PEER_FILTER}"
        PROPERTIES LABELS peer TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
  else()
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60 ${prefix}
        PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
  endif()
endfunction()

# quill_bench(<name> SOURCES ... LIBS ...): a Google Benchmark in build/bench/.
function(quill_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT benchmark_FOUND)
    return()
  endif()
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# quill_one_export(<target>): the shared library exports QuillGetDllObject
# alone, so that it really unloads when its host frees it.
function(quill_one_export target)
  set(map ${PROJECT_SOURCE_DIR}/cmake/one_export.map)
  target_link_options(${target} PRIVATE "LINKER:--version-script=${map}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()

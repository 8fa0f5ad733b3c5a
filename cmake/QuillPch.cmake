# Precompiled headers, one per family of targets that compile with the same
# flags: the libraries (-O2, position-independent) and the test programs
# (-O1, GoogleTest). Each family's header is compiled once, in a target of
# its own that defines nothing, and its members reuse it (REUSE_FROM); the
# compiler checks that a member's flags match and otherwise parses the
# headers as usual (-Winvalid-pch says so). The headers are those of the
# standard library that most sources include, and GoogleTest for the tests;
# Qt's and the project's own are left out, since a family's members differ
# in the Qt modules they see and in their export macros. QUILL_PCH=OFF
# builds without them.
option(QUILL_PCH "Precompiled headers for the libraries and the tests" ON)

set(QUILL_PCH_STD
    <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <deque>
    <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string>
    <string_view> <thread> <unordered_map> <unordered_set> <utility> <vector>)

# The test programs: quill_test_build(T) names them; they compile
# position-independent as the Qt programs among them do.
function(quill_pch_note_test target)
  set_property(GLOBAL APPEND PROPERTY QUILL_PCH_TESTS ${target})
endfunction()

function(quill_pch_family donor)
  set(stub ${CMAKE_BINARY_DIR}/quill_pch/${donor}.cpp)
  file(WRITE ${stub}.in "// The target that compiles the precompiled header of its family.\n")
  configure_file(${stub}.in ${stub} COPYONLY)
  add_library(${donor} OBJECT ${stub})
  set_target_properties(${donor} PROPERTIES UNITY_BUILD OFF)
  target_precompile_headers(${donor} PRIVATE ${ARGN})
endfunction()

# quill_pch_apply(): called once every target exists.
function(quill_pch_apply)
  if(NOT QUILL_PCH)
    return()
  endif()
  quill_pch_family(quill_pch_libraries ${QUILL_PCH_STD})
  quill_pch_family(quill_pch_tests ${QUILL_PCH_STD} <gtest/gtest.h> <gmock/gmock.h>)
  quill_test_build(quill_pch_tests)
  target_compile_options(quill_pch_tests PRIVATE -fPIC)
  target_link_libraries(quill_pch_tests PRIVATE GTest::gtest GTest::gmock)

  get_property(tests GLOBAL PROPERTY QUILL_PCH_TESTS)
  set(dirs ${CMAKE_SOURCE_DIR})
  set(all)
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(sub DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${sub})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND all ${targets})
  endwhile()
  foreach(t IN LISTS all)
    if(t MATCHES "^quill_pch_")
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    get_target_property(own ${t} PRECOMPILE_HEADERS)
    get_target_property(options ${t} COMPILE_OPTIONS)
    get_target_property(sources ${t} SOURCES)
    # Targets with a header of their own, the sanitizers' copies and
    # targets with C sources (the families are C++ only) keep to themselves.
    if(own OR "${options}" MATCHES "sanitize" OR NOT "${sources}" MATCHES "\\.cpp"
        OR "${sources}" MATCHES "\\.c(;|$)")
      continue()
    endif()
    if(t IN_LIST tests)
      target_precompile_headers(${t} REUSE_FROM quill_pch_tests)
      target_compile_options(${t} PRIVATE -fPIC)
    elseif(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_precompile_headers(${t} REUSE_FROM quill_pch_libraries)
    else()
      continue()
    endif()
    # A source with options of its own (tech_kernels.cpp's -fno-math-errno)
    # would not match the header's flags.
    foreach(source IN LISTS sources)
      get_source_file_property(own_options ${source} TARGET_DIRECTORY ${t} COMPILE_OPTIONS)
      get_source_file_property(own_flags ${source} TARGET_DIRECTORY ${t} COMPILE_FLAGS)
      if(own_options OR own_flags)
        set_source_files_properties(${source} TARGET_DIRECTORY ${t} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
  endforeach()
endfunction()

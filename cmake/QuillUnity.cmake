# Unity builds: each target's sources are compiled in batches, one
# translation unit a batch, so that the headers they share (the standard
# library, GoogleTest, Qt, winport) are parsed once a batch instead of once a
# source. QUILL_UNITY_BUILD=OFF compiles every source alone again, and a
# target can leave batches with set_target_properties(T PROPERTIES
# UNITY_BUILD OFF).
option(QUILL_UNITY_BUILD "Compile each target's sources in batches (unity build)" ON)
set(QUILL_UNITY_BATCH 8 CACHE STRING "Sources in one unity batch")
set(CMAKE_UNITY_BUILD ${QUILL_UNITY_BUILD})
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${QUILL_UNITY_BATCH})
# In a batch every source is an included file, and GCC warns of each class
# of an included file whose base or member is of the anonymous namespace
# (the tests' fixtures), which in a source of its own is as it should be.
if(QUILL_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()

# quill_unity_alone(<target> <source>...): sources (relative to the source
# root) that are compiled alone, outside the batches of the targets of
# <target>'s folder, because a name of their own clashes with one of
# another source of the same folder (a file-local helper of the same name).
# cmake/QuillUnityAlone.cmake lists them; a new clash after a merge (a
# "redefinition" or "conflicting declaration" in a Unity/unity_N_cxx.cxx
# object) is mended with one more source there.
function(quill_unity_alone target)
  set(files)
  foreach(f IN LISTS ARGN)
    list(APPEND files ${CMAKE_SOURCE_DIR}/${f})
  endforeach()
  set_source_files_properties(${files} TARGET_DIRECTORY ${target}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

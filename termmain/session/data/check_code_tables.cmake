# Runs the table generator into a work folder and compares its output with
# the committed tables.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND /usr/bin/python3 ${GENERATOR} /usr/share/unicode ${WORK} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the table generator failed (${rc})")
endif()
foreach(table hzk.txt hdyz.txt)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${table} ${TABLES}/${table} RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "${table} differs from what gen_code_tables.py makes; run it and commit the tables")
  endif()
endforeach()

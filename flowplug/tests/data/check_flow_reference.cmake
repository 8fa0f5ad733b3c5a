# Reruns the numpy model into WORK and compares its reference with the
# committed one.
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND /usr/bin/python3 ${SCRIPT} --out ${WORK} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the numpy model failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/flow_reference.csv ${DATA}/flow_reference.csv
    RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "flow_reference.csv is not what make_flow_reference.py makes of the fixture")
endif()

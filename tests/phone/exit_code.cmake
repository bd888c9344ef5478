# Runs halyard-phone --headless --fresh --script SCRIPT with TMPDIR set to an
# empty folder, checks its exit code and that the fresh device is gone.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(extra)
if(ARGS)
  set(extra ${ARGS})
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${WORK} ${PHONE} --headless --fresh --script ${SCRIPT} ${extra}
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
message("${err}")
if(NOT code EQUAL EXPECTED)
  message(FATAL_ERROR "exit code ${code}, expected ${EXPECTED}")
endif()
file(GLOB left ${WORK}/*)
if(left)
  message(FATAL_ERROR "left behind: ${left}")
endif()
if(EXPECTED EQUAL 2 AND NOT err)
  message(FATAL_ERROR "no reason given on standard error")
endif()
file(REMOVE_RECURSE ${WORK})

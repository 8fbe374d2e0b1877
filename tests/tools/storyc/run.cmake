# run(ARGS...): storyc with ARGS, failing the test when it fails; sets `out` to what it printed.
function(run)
  execute_process(COMMAND "${STORYC}" ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "storyc ${ARGN} failed: ${out}${err}")
  endif()
  set(out "${out}${err}" PARENT_SCOPE)
endfunction()

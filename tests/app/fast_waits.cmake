# zodirid --fast-waits (coverage runs): the bot plays the starter story through both interludes to its
# end, and the run ends soon after instead of idling to --run-for.
#   cmake -DGAME=... -DCONFIG=<game.json> -DSTORY=<story.json> -DWORK=<scratch folder> -P fast_waits.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${GAME}" --headless --autoplay 1 --run-for 432000 --fast-waits --config "${CONFIG}" --story "${STORY}"
                        --data-dir "${WORK}/data" --internet-time 2026-11-17T21:00:00Z --transcript "${WORK}/transcript.tsv"
                        --coverage "${WORK}/coverage.txt"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR "${out}${err}" MATCHES "runtime error|AddressSanitizer|LeakSanitizer")
  message(FATAL_ERROR "the run failed (${rc}): ${err}")
endif()
file(READ "${WORK}/transcript.tsv" transcript)
if(NOT transcript MATCHES "Interlude_01\t[^\n]*Unlocked.*Interlude_02\t[^\n]*Unlocked")
  message(FATAL_ERROR "the run did not go through both interludes:\n${transcript}")
endif()
# The notifications scheduled as the run quits carry its game time.
string(REGEX MATCH "Notification\t([0-9.]+)\tScheduled[^\n]*\n?$" last "${transcript}")
if(NOT CMAKE_MATCH_1 OR CMAKE_MATCH_1 GREATER_EQUAL 432000)
  message(FATAL_ERROR "the run did not end at the story's end: '${last}'")
endif()
file(STRINGS "${WORK}/coverage.txt" fragments)
list(GET fragments -1 lastFragment)
if(NOT lastFragment STREQUAL "Ch2_Maya_Leo")
  message(FATAL_ERROR "the run stopped on ${lastFragment}")
endif()

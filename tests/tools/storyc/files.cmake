# storyc touches no file but its own: a check run in a folder that holds a ".tmp" leaves it, and a
# build leaves its export and its compact form beside it, no temporary file.
#   cmake -DSTORYC=... -DSTORY=<a .story> -DWORK=<scratch folder> -P files.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/out")
file(WRITE "${WORK}/.tmp" "someone else's")
execute_process(COMMAND "${STORYC}" check "${STORY}" WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT EXISTS "${WORK}/.tmp")
  message(FATAL_ERROR "storyc check (exit ${rc}) removed the folder's .tmp or failed: ${out}")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/run.cmake")
run(build "${STORY}" -o "${WORK}/out/story.json")
file(GLOB left RELATIVE "${WORK}/out" "${WORK}/out/*" "${WORK}/out/.*")
list(SORT left)
if(NOT left STREQUAL "story.json;story.zsb")
  message(FATAL_ERROR "storyc build left: ${left}")
endif()

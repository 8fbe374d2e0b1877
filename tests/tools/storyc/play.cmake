# storyc play plays the starter story as the game does: always taking the first response it reaches
# the first interlude (the skip jump of "Still there?" leaves the hub loop), never-sent lines are not
# sent, the player tag, price tags and sprites are put in, the threads and the story clock show and a
# premium response is marked; at the prompt "b" goes back one choice and "v" lists the variables;
# --set sets one, and a language the story does not have is refused with a reason.
#   cmake -DSTORYC=... -DSTORY=<story.json> -DGAME=<game.json> -DWORK=<scratch folder> -P play.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
string(REPEAT "1\n" 400 ones)
file(WRITE "${WORK}/ones.txt" "${ones}")
execute_process(COMMAND "${STORYC}" play "${STORY}" --game "${GAME}" --name Kim INPUT_FILE "${WORK}/ones.txt"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "storyc play failed: ${err}")
endif()
foreach(expected "==== interlude: " "-- Maya --" "-- LakeCrew --" "22:14 Maya: Hey Kim, you still up\\?" "Leo types\\.\\.\\. and never sends it"
                 "\\[premium: 100 gold kisses\\]" "welcome gift: 100 gold kisses" ":house:" "There you are!")
  if(NOT out MATCHES "${expected}")
    message(FATAL_ERROR "no '${expected}' in:\n${out}")
  endif()
endforeach()
foreach(unexpected "<Player>" "<price-tag>" "<sprite" "I have to tell you something" "flow loops")
  string(FIND "${out}" "${unexpected}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "'${unexpected}' shown:\n${out}")
  endif()
endforeach()
string(REGEX MATCHALL "Still there\\?" stills "${out}")
list(LENGTH stills count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "'Still there?' shown ${count} times")
endif()
# Back one choice, the variables, a variable set first.
file(WRITE "${WORK}/back.txt" "2\nb\n1\nv\nq\n")
execute_process(COMMAND "${STORYC}" play "${STORY}" --game "${GAME}" --set player.trust=7 INPUT_FILE "${WORK}/back.txt"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out MATCHES "You: Barely\\..*\\(back one choice\\).*Maya: I need to show you something\\..*> 1\n[^\n]*You: Always\\..*player\\.trust = 7")
  message(FATAL_ERROR "going back or listing the variables failed (${rc}): ${out}${err}")
endif()
execute_process(COMMAND "${STORYC}" play "${STORY}" --game "${GAME}" --lang de OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(rc EQUAL 0 OR NOT err MATCHES "the story has no language 'de'")
  message(FATAL_ERROR "--lang de: ${rc} ${err}")
endif()

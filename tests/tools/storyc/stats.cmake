# storyc stats counts lines and words per package and speaker, each chapter's shortest and longest
# path with its reading time at the chat speeds, and the lines each option of a choice leads to alone;
# storyc graph writes the lines as DOT: a cluster per package, a premium response in red, an edge
# with a condition dotted, one through a jump dashed.
#   cmake -DSTORYC=... -DSTORY=<story.json> -DGAME=<game.json> -DWORK=<scratch folder> -P stats.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${STORYC}" stats "${STORY}" --game "${GAME}" OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "storyc stats failed: ${err}")
endif()
foreach(expected "Beginning +55 +349" "all +70 +420" "Maya +13/72 +2/11 +1/1"
                 "start Zodirid_Welcome\n +shortest +32 lines +6.7 min / 5.6 min / 4.5 min / 2.7 min / 1.3 min / 0 s +\\(to Interlude_01\\)"
                 "Interlude_01 \"The Lake House\"\n +shortest +10 lines"
                 "after Crew_Sam:\n +2/4 +Count me in\\.\n +2/10 +Nora drives\\.\n +3/23 +I'll rent the cabin next door\\. \\[PremiumChap08Price\\]")
  if(NOT out MATCHES "${expected}")
    message(FATAL_ERROR "no '${expected}' in:\n${out}")
  endif()
endforeach()
execute_process(COMMAND "${STORYC}" graph "${STORY}" -o "${WORK}/story.dot" --game "${GAME}" RESULT_VARIABLE rc ERROR_VARIABLE err)
file(READ "${WORK}/story.dot" dot)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "storyc graph failed: ${err}")
endif()
string(REGEX MATCHALL "subgraph cluster_" clusters "${dot}")
list(LENGTH clusters count)
foreach(expected "\"Crew_Sam\" -> \"Crew_Cabin\" \\[penwidth=2, label=\"I'll rent the cabin next...\", color=red"
                 "\"Zodirid_NightGift\" -> \"Interlude_01\" \\[style=dotted\\]" "\"Maya_StillThere\" -> \"Maya_Back\" \\[style=dashed\\]")
  if(NOT dot MATCHES "${expected}")
    message(FATAL_ERROR "no '${expected}' in the graph")
  endif()
endforeach()
if(NOT count EQUAL 3)
  message(FATAL_ERROR "${count} clusters instead of one per package with lines")
endif()

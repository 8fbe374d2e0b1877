# storyc loc writes the source text above each translation and its hash beside the key; then, in a
# translated flow, inserting a line and rewording another give one warning each, at the line to
# translate, and the French export never holds a translation of another text: the reworded line
# holds its English until it is translated again.
#   cmake -DSTORYC=... -DFIXTURE=<loc folder> -DWORK=<scratch folder> -P loc.cmake
file(REMOVE_RECURSE "${WORK}")
file(COPY "${FIXTURE}/story.story" "${FIXTURE}/story_fr.loc" DESTINATION "${WORK}")
set(sources "${WORK}/story.story" "${WORK}/story_fr.loc")
include("${CMAKE_CURRENT_LIST_DIR}/run.cmake")
run(loc ${sources})
file(READ "${WORK}/story_fr.loc" got)
file(READ "${FIXTURE}/expected_fr.loc" want)
if(NOT got STREQUAL want)
  message(FATAL_ERROR "storyc loc wrote:\n${got}\ninstead of:\n${want}")
endif()
run(check ${sources})
if(NOT out MATCHES "ok, 0 warnings")
  message(FATAL_ERROR "a fresh translation warns: ${out}")
endif()
# The writer inserts a line in the middle of the flow and rewords another.
file(READ "${WORK}/story.story" story)
string(REPLACE "    Maya: Mum is keeping the house after all."
               "    Maya: Wait, one more thing.\n    Maya: Mum is selling the house after all." story "${story}")
file(WRITE "${WORK}/story.story" "${story}")
run(check ${sources})
set(stale "story_fr.loc:14: warning: stale 'fr' translation of 'Maya_Night_004.Text': its source text \\(.*story.story:11\\) changed")
set(missing "story.story:10: warning: missing 'fr' translation of 'Maya_Night_004b.Text'")
if(NOT out MATCHES "${missing}.*${stale}.*ok, 2 warnings")
  message(FATAL_ERROR "expected one warning for each edit, got:\n${out}")
endif()
run(build ${sources} -o "${WORK}/story.json")
file(READ "${WORK}/story.json" json)
string(REGEX MATCH "\"fr\":{.*}" french "${json}")
if(NOT french MATCHES "\"Maya_Night_004.Text\":\"Mum is selling the house after all.\"" OR french MATCHES "Maman garde")
  message(FATAL_ERROR "the French export keeps the old translation: ${french}")
endif()
# storyc loc keeps the stale hash (the line is still to translate) and comments the new text.
run(loc ${sources})
file(READ "${WORK}/story_fr.loc" refreshed)
if(NOT refreshed MATCHES "#. Mum is selling the house after all.\nMaya_Night_004.Text \\[b74b515b\\] = Maman garde")
  message(FATAL_ERROR "storyc loc lost the stale mark:\n${refreshed}")
endif()

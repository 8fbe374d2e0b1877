# The tools' tests run their commands in-process through the tools' own libraries.
if(TARGET tools_tests AND TARGET zodirid_save_tool)
  target_link_libraries(tools_tests PRIVATE zodirid_save_tool)
endif()

# The fault and kill tables run the saving program under the fault-injection shim, and the game
# itself for the kill cycle.
if(TARGET tools_tests AND TARGET zodirid_faultshim)
  add_dependencies(tools_tests zodirid_faultshim zodirid_save_cycle zodirid)
  # The kill cycle plays the game's own story: built with what runs it.
  if(TARGET story_content)
    add_dependencies(tools_tests story_content)
  endif()
  target_compile_definitions(tools_tests PRIVATE
    ZODIRID_FAULTSHIM="$<TARGET_FILE:zodirid_faultshim>"
    ZODIRID_SAVE_CYCLE="$<TARGET_FILE:zodirid_save_cycle>"
    ZODIRID_GAME="$<TARGET_FILE:zodirid>")
endif()

# storyc's writer tools on small stories of their own (tests/tools/storyc/).
add_test(NAME storyc_ids_writes_todays_names
  COMMAND "${CMAKE_COMMAND}" -DSTORYC=$<TARGET_FILE:storyc> -DFIXTURE=${CMAKE_CURRENT_SOURCE_DIR}/tools/storyc/ids
          -DWORK=${CMAKE_BINARY_DIR}/tests/tools/storyc_ids -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/storyc/ids.cmake)
add_test(NAME storyc_loc_marks_stale_translations
  COMMAND "${CMAKE_COMMAND}" -DSTORYC=$<TARGET_FILE:storyc> -DFIXTURE=${CMAKE_CURRENT_SOURCE_DIR}/tools/storyc/loc
          -DWORK=${CMAKE_BINARY_DIR}/tests/tools/storyc_loc -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/storyc/loc.cmake)
if(TARGET app_fixture_starter)
  add_test(NAME storyc_play_plays_as_the_game_does
    COMMAND "${CMAKE_COMMAND}" -DSTORYC=$<TARGET_FILE:storyc> -DSTORY=${CMAKE_BINARY_DIR}/tests/app/starter/story.json
            -DGAME=${CMAKE_CURRENT_SOURCE_DIR}/app/fixtures/starter/game.json -DWORK=${CMAKE_BINARY_DIR}/tests/tools/storyc_play
            -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/storyc/play.cmake)
  add_test(NAME storyc_stats_and_graph_describe_the_story
    COMMAND "${CMAKE_COMMAND}" -DSTORYC=$<TARGET_FILE:storyc> -DSTORY=${CMAKE_BINARY_DIR}/tests/app/starter/story.json
            -DGAME=${CMAKE_CURRENT_SOURCE_DIR}/app/fixtures/starter/game.json -DWORK=${CMAKE_BINARY_DIR}/tests/tools/storyc_stats
            -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/storyc/stats.cmake)
endif()
add_test(NAME storyc_touches_no_file_but_its_own
  COMMAND "${CMAKE_COMMAND}" -DSTORYC=$<TARGET_FILE:storyc> -DSTORY=${CMAKE_CURRENT_SOURCE_DIR}/tools/storyc/ids/story.story
          -DWORK=${CMAKE_BINARY_DIR}/tests/tools/storyc_files -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/storyc/files.cmake)
add_test(NAME storyc_check_speaks_the_editors_format
  COMMAND storyc check --format=gnu "${CMAKE_CURRENT_SOURCE_DIR}/dialogue/broken/unknown_speaker.story")
set_tests_properties(storyc_check_speaks_the_editors_format PROPERTIES
  PASS_REGULAR_EXPRESSION "unknown_speaker.story:4:5: error: unknown speaker 'Leoo' \\(did you mean 'Leo'\\?\\)")

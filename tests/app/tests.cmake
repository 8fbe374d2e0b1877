# The scenario story the app tests boot the game on, compiled by storyc before app_tests builds.
if(COMMAND zodirid_compile_story)
  file(GLOB app_fixture_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/app/fixtures/scenario/*.story")
  list(SORT app_fixture_sources)
  zodirid_compile_story(TARGET app_fixture_scenario
    OUTPUT "${CMAKE_BINARY_DIR}/tests/app/scenario.json" SOURCES ${app_fixture_sources})
  # The starter story as it shipped (one evening to its first interlude, two short chapters after it),
  # frozen here so the game's own story can grow without moving the tests that play it. It compiles
  # with the game's interface texts (every content .loc file except the story's own translations).
  file(GLOB starter_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/app/fixtures/starter/*.story"
       "${CMAKE_CURRENT_SOURCE_DIR}/app/fixtures/starter/*.loc")
  zodirid_interface_texts(interface_texts)
  list(APPEND starter_sources ${interface_texts})
  list(SORT starter_sources)
  zodirid_compile_story(TARGET app_fixture_starter
    OUTPUT "${CMAKE_BINARY_DIR}/tests/app/starter/story.json" SOURCES ${starter_sources}
    PHOTOS "${ZODIRID_CONTENT_DIR}/sprites/photos")
  if(TARGET app_tests)
    add_dependencies(app_tests app_fixture_scenario app_fixture_starter)
    if(TARGET story_content)
      add_dependencies(app_tests story_content)
    endif()
  endif()
endif()

# The program itself: a scene configuration naming an entity the story does not have stops the
# start with a message naming the entry, and the QA run plays the starter story to its end.
if(TARGET zodirid)
  add_test(NAME zodirid_rejects_a_wrong_configuration_entry
    COMMAND zodirid --headless --run-for 5 --data-dir "${CMAKE_BINARY_DIR}/tests/app/data_cli"
            --config "${CMAKE_CURRENT_SOURCE_DIR}/app/fixtures/wrong_entity_config.json")
  set_tests_properties(zodirid_rejects_a_wrong_configuration_entry PROPERTIES
    PASS_REGULAR_EXPRESSION "wrong_entity_config.json: conversants\\[1\\]\\.entity: no entity \"Leoo\" in the story")
  # Without a home and without --data-dir there is no folder of the player's own: a clear stop.
  add_test(NAME zodirid_without_a_home_asks_for_a_data_folder
    COMMAND ${CMAKE_COMMAND} -E env --unset=HOME --unset=XDG_DATA_HOME $<TARGET_FILE:zodirid> --headless --run-for 1)
  set_tests_properties(zodirid_without_a_home_asks_for_a_data_folder PROPERTIES
    PASS_REGULAR_EXPRESSION "no folder of yours to keep the saves in; name one with --data-dir FOLDER")
  # A new game every run: a save left by an earlier run would resume past the interlude.
  add_test(NAME zodirid_headless_autoplay_fresh_data
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${CMAKE_BINARY_DIR}/tests/app/data_cli_hour")
  set_tests_properties(zodirid_headless_autoplay_fresh_data PROPERTIES FIXTURES_SETUP hour_data)
  add_test(NAME zodirid_headless_autoplay_hour
    COMMAND zodirid --headless --autoplay 1 --run-for 3600 --config "${CMAKE_CURRENT_SOURCE_DIR}/app/fixtures/starter/game.json" --story "${CMAKE_BINARY_DIR}/tests/app/starter/story.json"
            --data-dir "${CMAKE_BINARY_DIR}/tests/app/data_cli_hour"
            --transcript "${CMAKE_BINARY_DIR}/tests/app/cli_transcript.tsv")
  set_tests_properties(zodirid_headless_autoplay_hour PROPERTIES
    FIXTURES_REQUIRED hour_data
    PASS_REGULAR_EXPRESSION "\\[Chapters\\] Interlude reached: Interlude_01"
    FAIL_REGULAR_EXPRESSION "runtime error|AddressSanitizer|LeakSanitizer")
  # Santiago skips midnight on 6 September 2026: the chapter begun the evening before opens at 01:00,
  # the first instant of that day, and the bot goes on into it.
  add_test(NAME zodirid_interlude_wait_fresh_data
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${CMAKE_BINARY_DIR}/tests/app/data_cli_santiago")
  set_tests_properties(zodirid_interlude_wait_fresh_data PROPERTIES FIXTURES_SETUP santiago_data)
  add_test(NAME zodirid_interlude_wait_ends_at_the_next_local_day
    COMMAND zodirid --headless --autoplay 1 --run-for 16000 --config "${CMAKE_CURRENT_SOURCE_DIR}/app/fixtures/starter/game.json" --story "${CMAKE_BINARY_DIR}/tests/app/starter/story.json"
            --data-dir "${CMAKE_BINARY_DIR}/tests/app/data_cli_santiago"
            --time-zone America/Santiago --internet-time 2026-09-05T20:00:00-04:00)
  set_tests_properties(zodirid_interlude_wait_ends_at_the_next_local_day PROPERTIES
    FIXTURES_REQUIRED santiago_data
    PASS_REGULAR_EXPRESSION "Chapter unlocked: Interlude_01 \\(wait\\) at 2026-09-06T04:00:00Z.*Interlude reached: Interlude_02"
    FAIL_REGULAR_EXPRESSION "runtime error|AddressSanitizer|LeakSanitizer")
endif()

# The recording tests kill the game itself while it records.
if(TARGET app_tests AND TARGET zodirid)
  add_dependencies(app_tests zodirid)
  set_property(SOURCE "${CMAKE_CURRENT_SOURCE_DIR}/app/RecordReplayTest.cpp" APPEND PROPERTY
    COMPILE_DEFINITIONS ZODIRID_GAME="$<TARGET_FILE:zodirid>")
endif()

# Coverage runs (--fast-waits) go through the interludes' waits in long frames and end with the story.
if(TARGET zodirid AND TARGET app_fixture_starter)
  add_test(NAME zodirid_fast_waits_end_with_the_story
    COMMAND "${CMAKE_COMMAND}" -DGAME=$<TARGET_FILE:zodirid> -DCONFIG=${CMAKE_CURRENT_SOURCE_DIR}/app/fixtures/starter/game.json
            -DSTORY=${CMAKE_BINARY_DIR}/tests/app/starter/story.json -DWORK=${CMAKE_BINARY_DIR}/tests/app/fast_waits
            -P ${CMAKE_CURRENT_SOURCE_DIR}/app/fast_waits.cmake)
endif()

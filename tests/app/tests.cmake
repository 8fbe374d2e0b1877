# The scenario story the app tests boot the game on, compiled by storyc before app_tests builds.
if(COMMAND zodirid_compile_story)
  file(GLOB app_fixture_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/app/fixtures/scenario/*.story")
  list(SORT app_fixture_sources)
  zodirid_compile_story(TARGET app_fixture_scenario
    OUTPUT "${CMAKE_BINARY_DIR}/tests/app/scenario.json" SOURCES ${app_fixture_sources})
  if(TARGET app_tests)
    add_dependencies(app_tests app_fixture_scenario)
    if(TARGET story_content)
      add_dependencies(app_tests story_content)
    endif()
  endif()
endif()

# Fixture stories of the dialogue tests: each folder of tests/dialogue/fixtures/ is one story
# (its *.story and *.loc files in name order), compiled by storyc into
# ${ZODIRID_TEST_BINARY_DIR}/dialogue/<folder>.json before dialogue_tests builds.
file(GLOB dialogue_fixture_dirs LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/dialogue/fixtures/*")
set(dialogue_fixture_targets "")
foreach(dir ${dialogue_fixture_dirs})
  if(IS_DIRECTORY "${dir}")
    get_filename_component(name "${dir}" NAME)
    file(GLOB srcs CONFIGURE_DEPENDS "${dir}/*.story" "${dir}/*.loc")
    list(SORT srcs)
    zodirid_compile_story(TARGET dialogue_fixture_${name}
      OUTPUT "${CMAKE_BINARY_DIR}/tests/dialogue/${name}.json" SOURCES ${srcs})
    list(APPEND dialogue_fixture_targets dialogue_fixture_${name})
  endif()
endforeach()
if(TARGET dialogue_tests AND dialogue_fixture_targets)
  add_dependencies(dialogue_tests ${dialogue_fixture_targets})
endif()

# storyc on the command line: a broken story fails with "file:line: message", and play runs a story.
set(broken "${CMAKE_CURRENT_SOURCE_DIR}/dialogue/broken/unknown_speaker.story")
add_test(NAME storyc_build_reports_file_and_line
  COMMAND storyc build "${broken}" -o "${CMAKE_BINARY_DIR}/tests/dialogue/broken.json")
set_tests_properties(storyc_build_reports_file_and_line PROPERTIES
  WILL_FAIL FALSE PASS_REGULAR_EXPRESSION "unknown_speaker.story:4: unknown speaker 'Leoo'")
add_test(NAME storyc_play_follows_choices
  COMMAND storyc play "${CMAKE_BINARY_DIR}/tests/dialogue/flow.json" --choices 3)
set_tests_properties(storyc_play_follows_choices PROPERTIES
  PASS_REGULAR_EXPRESSION "Leo: Hi Sam!.*1\\. Yes!.*> 3.*You: Who\\?.*Leo: We did not meet\\..*Thoughts: Thinking again.*\\(end of flow\\)")

# storyc coverage: shares per package and in all, the fragments never reached by file and line, and
# a failing exit below --min.
set(coverage_input "${CMAKE_CURRENT_SOURCE_DIR}/dialogue/coverage/flow_some.txt")
add_test(NAME storyc_coverage_reports_packages_and_misses
  COMMAND storyc coverage "${CMAKE_BINARY_DIR}/tests/dialogue/flow.json" "${coverage_input}" --min 30)
set_tests_properties(storyc_coverage_reports_packages_and_misses PROPERTIES
  PASS_REGULAR_EXPRESSION "Chapter_01 +4 / 10 +40.0 %.*all +4 / 12 +33.3 %.*never reached:.*2_chapter1.story:9: SecondTry.*2_chapter1.story:10: Never")
add_test(NAME storyc_export_does_not_depend_on_the_source_folder
  COMMAND "${CMAKE_COMMAND}" -DSTORYC=$<TARGET_FILE:storyc> -DSOURCES=${CMAKE_CURRENT_SOURCE_DIR}/dialogue/fixtures/flow
          -DWORK=${CMAKE_BINARY_DIR}/tests/dialogue/storyc_origin -P ${CMAKE_CURRENT_SOURCE_DIR}/dialogue/storyc_origin.cmake)
add_test(NAME storyc_coverage_fails_below_min
  COMMAND storyc coverage "${CMAKE_BINARY_DIR}/tests/dialogue/flow.json" "${coverage_input}" --min 50)
set_tests_properties(storyc_coverage_fails_below_min PROPERTIES WILL_FAIL TRUE)

# storyc --photos: a photo the folder does not have, a name with a path in it, or a photo without a
# description is an error at its line.
set(photo_story "${CMAKE_CURRENT_SOURCE_DIR}/dialogue/broken/missing_photo.story")
add_test(NAME storyc_check_reports_missing_photos
  COMMAND storyc check "${photo_story}" "${CMAKE_CURRENT_SOURCE_DIR}/dialogue/broken/missing_photo.loc"
          --photos "${CMAKE_SOURCE_DIR}/content/sprites/photos")
set_tests_properties(storyc_check_reports_missing_photos PROPERTIES
  PASS_REGULAR_EXPRESSION "missing_photo.story:8: no photo \"not_drawn_yet\" in .*missing_photo.story:9: photo name \"\\.\\./secret\" is not a plain name.*missing_photo.story:10: photo \"window_closeup\" has no description: add \"Photo.window_closeup = what it shows\" to a .loc file.*storyc: 3 errors")

# zodirid_compile_story(TARGET name OUTPUT file.json SOURCES a.story b.story fr.loc ... [PHOTOS dir])
# Compiles story sources with storyc at build time into OUTPUT (relative paths: sources from the
# current source dir, the output in the current binary dir). A broken story fails the build with
# storyc's "file:line: message" errors; with PHOTOS, so does a photo the story names that the folder
# does not have. TARGET is a custom target other targets can depend on.
function(zodirid_compile_story)
  cmake_parse_arguments(STORY "" "TARGET;OUTPUT;PHOTOS" "SOURCES" ${ARGN})
  if(NOT STORY_TARGET OR NOT STORY_OUTPUT OR NOT STORY_SOURCES)
    message(FATAL_ERROR "zodirid_compile_story needs TARGET, OUTPUT and SOURCES")
  endif()
  set(sources "")
  foreach(src ${STORY_SOURCES})
    get_filename_component(abs "${src}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND sources "${abs}")
  endforeach()
  get_filename_component(out "${STORY_OUTPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  get_filename_component(out_dir "${out}" DIRECTORY)
  set(photo_args "")
  set(photo_files "")
  if(STORY_PHOTOS)
    set(photo_args --photos "${STORY_PHOTOS}")
    file(GLOB photo_files CONFIGURE_DEPENDS "${STORY_PHOTOS}/*.png")
  endif()
  # storyc also writes the compact form beside the JSON (story.json -> story.zsb).
  get_filename_component(out_stem "${out}" NAME_WLE)
  set(out_compact "${out_dir}/${out_stem}.zsb")
  add_custom_command(
    OUTPUT "${out}" "${out_compact}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${out_dir}"
    COMMAND storyc build ${sources} -o "${out}" ${photo_args}
    DEPENDS storyc ${sources} ${photo_files}
    COMMENT "Compiling story ${STORY_TARGET}"
    VERBATIM)
  add_custom_target(${STORY_TARGET} ALL DEPENDS "${out}")
endfunction()

# zodirid_interface_texts(VAR): the game's interface texts, every content .loc file but the story's
# own translations, for a story of the tests that plays with the game's menus.
function(zodirid_interface_texts var)
  file(GLOB texts CONFIGURE_DEPENDS "${ZODIRID_CONTENT_DIR}/story/*.loc")
  list(FILTER texts EXCLUDE REGEX "/(story|chapter)[^/]*\\.loc$")
  set(${var} ${texts} PARENT_SCOPE)
endfunction()

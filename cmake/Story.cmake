# zodirid_compile_story(TARGET name OUTPUT file.json SOURCES a.story b.story fr.loc ...)
# Compiles story sources with storyc at build time into OUTPUT (relative paths: sources from the
# current source dir, the output in the current binary dir). A broken story fails the build with
# storyc's "file:line: message" errors. TARGET is a custom target other targets can depend on.
function(zodirid_compile_story)
  cmake_parse_arguments(STORY "" "TARGET;OUTPUT" "SOURCES" ${ARGN})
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
  add_custom_command(
    OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${out_dir}"
    COMMAND storyc build ${sources} -o "${out}"
    DEPENDS storyc ${sources}
    COMMENT "Compiling story ${STORY_TARGET}"
    VERBATIM)
  add_custom_target(${STORY_TARGET} ALL DEPENDS "${out}")
endfunction()

# The game's story: every *.story and *.loc here, in name order, compiled by storyc into the story
# export the game loads (build dir content/story/story.json); every photo it names must be in
# content/sprites/photos/.
if(COMMAND zodirid_compile_story)
  file(GLOB story_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.story" "${CMAKE_CURRENT_LIST_DIR}/*.loc")
  list(SORT story_sources)
  zodirid_compile_story(TARGET story_content
    OUTPUT "${ZODIRID_GENERATED_CONTENT_DIR}/story/story.json" SOURCES ${story_sources}
    PHOTOS "${CMAKE_CURRENT_LIST_DIR}/../sprites/photos")
endif()

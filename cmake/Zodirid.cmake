# Helpers shared by the layer, test, bench and fuzz CMake files.

# zodirid_layer(NAME DIR): a static library of every .cpp under DIR (recursively),
# public include root src/ so headers are included as "engine/Node.h", "game/story/...".
function(zodirid_layer name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT srcs)
    set(stub "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    file(WRITE "${stub}" "// ${name} has no sources yet\n")
    set(srcs "${stub}")
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_compile_definitions(${name} PUBLIC
    ZODIRID_CONTENT_DIR="${ZODIRID_RUN_CONTENT_DIR}"
    ZODIRID_CONFIG_DIR="${ZODIRID_RUN_CONFIG_DIR}"
    ZODIRID_GENERATED_CONTENT_DIR="${ZODIRID_RUN_GENERATED_CONTENT_DIR}"
    ZODIRID_VERSION="${PROJECT_VERSION}")
endfunction()

# zodirid_test_suite(NAME DIR LIBS...): one GoogleTest executable of every .cpp under DIR.
function(zodirid_test_suite name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
  target_compile_definitions(${name} PRIVATE
    ZODIRID_TEST_DIR="${CMAKE_SOURCE_DIR}/tests"
    ZODIRID_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}/tests")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=1")
endfunction()

# The web build (WebAssembly with Debian's emscripten, configured by `make web`): the libraries come
# from scripts/web-deps.sh's prefix, static, and the story compiler is the desktop build's.
#
#   ZODIRID_WEB_PREFIX   the libraries' prefix (build-web/deps/prefix)
#   ZODIRID_HOST_STORYC  storyc built for this machine, which compiles the story at build time

set(ZODIRID_WEB_PREFIX "" CACHE PATH "Prefix of the web build's libraries (scripts/web-deps.sh)")
set(ZODIRID_HOST_STORYC "" CACHE FILEPATH "storyc built for the build machine")
if(NOT ZODIRID_WEB_PREFIX OR NOT ZODIRID_HOST_STORYC)
  message(FATAL_ERROR "The web build needs ZODIRID_WEB_PREFIX and ZODIRID_HOST_STORYC (use `make web`)")
endif()
list(APPEND CMAKE_PREFIX_PATH "${ZODIRID_WEB_PREFIX}")
# Not the SDL2 of emscripten's own sysroot, which would fetch its port.
set(SDL2_DIR "${ZODIRID_WEB_PREFIX}/lib/cmake/SDL2" CACHE PATH "" FORCE)
list(APPEND CMAKE_FIND_ROOT_PATH "${ZODIRID_WEB_PREFIX}")

# A throw must unwind as on the desktop, not abort.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# A routine that awaits another hands over to it by a tail call (symmetric transfer).
add_compile_options(-mtail-call)
add_link_options(-mtail-call)
# This C++ library has no floating-point from_chars: fast_float parses floats (engine/Compat.h).
include_directories(SYSTEM "${ZODIRID_WEB_PREFIX}/include")

# SDL2_image decodes PNG and JPEG with its built-in stb, yet its config still looks for the two
# libraries: empty targets answer it.
foreach(dep JPEG PNG)
  if(NOT TARGET ${dep}::${dep})
    add_library(${dep}::${dep} INTERFACE IMPORTED)
  endif()
endforeach()
# The static builds export "-static" targets: the names the desktop build links point at them.
foreach(lib SDL2_ttf SDL2_image SDL2_mixer)
  find_package(${lib} REQUIRED CONFIG)
  if(NOT TARGET ${lib}::${lib})
    add_library(${lib}::${lib} ALIAS ${lib}::${lib}-static)
  endif()
endforeach()

# FreeType reads compressed fonts with zlib, which its imported target leaves out.
if(TARGET Freetype::Freetype)
  set_property(TARGET Freetype::Freetype APPEND PROPERTY INTERFACE_LINK_LIBRARIES "${ZODIRID_WEB_PREFIX}/lib/libz.a")
endif()

add_executable(storyc IMPORTED GLOBAL)
set_target_properties(storyc PROPERTIES IMPORTED_LOCATION "${ZODIRID_HOST_STORYC}")

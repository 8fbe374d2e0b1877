#!/usr/bin/env bash
# Builds the libraries of the web build (WebAssembly, with Debian's emscripten) from Debian's own
# source packages, at the versions the desktop build links, into a prefix under the build folder:
#
#   scripts/web-deps.sh [BUILD_DIR]      (default build-web; the prefix is BUILD_DIR/deps/prefix)
#
# Idempotent: each library is built once and marked done with the source version it came from; a
# changed version (the desktop packages were upgraded) rebuilds that library. The sources come through
# a private apt configuration with a deb-src entry for the same archive as the system's (the system's
# own apt configuration is never touched). Prints the prefix's CMake toolchain arguments when done.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-build-web}"
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
DEPS="$BUILD/deps"
PREFIX="$DEPS/prefix"
SRC="$DEPS/src"
APT="$DEPS/apt"
JOBS="${JOBS:-4}"
mkdir -p "$PREFIX" "$SRC" "$APT"

"$ROOT/scripts/install-deps.sh" web

# Debian's emscripten runs its JavaScript tools with Node and Debian's acorn.
export NODE_PATH=/usr/share/nodejs
# Every library is static, position-dependent, without threads (the game's own worker work runs on
# the main loop in the browser), and C++ ones keep exceptions on.
export CFLAGS="-O2"
export CXXFLAGS="-O2 -fexceptions"
export LDFLAGS="-fexceptions"
EMCMAKE_ARGS=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX"
  -DCMAKE_FIND_ROOT_PATH="$PREFIX" -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF
  -DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER=)

# --- sources -----------------------------------------------------------------------------------
# The private apt configuration: the archive the system uses, as deb-src, with its own lists.
apt_private() {
  local tool=apt-get
  if [ "$1" = showsrc ]; then tool=apt-cache; fi
  "$tool" -o Dir::Etc::SourceList="$APT/sources.list" -o Dir::Etc::SourceParts=/dev/null \
    -o Dir::State::Lists="$APT/lists" -o Dir::Cache="$APT/cache" -o Debug::NoLocking=1 \
    -o APT::Sandbox::User=root "$@"
}
setup_apt() {
  [ -f "$APT/updated" ] && return
  mkdir -p "$APT/lists/partial" "$APT/cache/archives/partial"
  local suite
  suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
  cat >"$APT/sources.list" <<EOF
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $suite main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $suite-updates main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security $suite-security main
EOF
  apt_private update -qq
  touch "$APT/updated"
}

# The source version behind an installed desktop package (what the desktop build links), or the
# archive's candidate when that package is not installed.
source_version() {
  local pkg="$1" v
  v="$(dpkg-query -W -f='${source:Version}' "$pkg" 2>/dev/null || true)"
  if [ -z "$v" ]; then v="$(apt-cache policy "$pkg" | awk '/Candidate:/ {print $2}')"; fi
  echo "$v"
}

# fetch SRCPKG DEVPKG: unpacks SRCPKG at the desktop's version; sets DIR to its tree, VER to the version.
fetch() {
  local srcpkg="$1" devpkg="$2"
  VER="$(source_version "$devpkg")"
  local upstream="${VER#*:}"
  upstream="${upstream%-*}"
  DIR="$SRC/$srcpkg-$upstream"
  if [ ! -d "$DIR" ]; then
    setup_apt
    # The archive keeps only the newest Debian revision of each upstream version: when the desktop's
    # exact one is gone, take the newest with the same upstream version (the same library, patched).
    local have best=""
    have="$(apt_private showsrc --only-source "$srcpkg" 2>/dev/null | awk '/^Version:/ {print $2}')"
    if ! grep -qxF "$VER" <<<"$have"; then
      for v in $have; do
        local u="${v#*:}"
        [ "${u%-*}" = "$upstream" ] || continue
        if [ -z "$best" ] || dpkg --compare-versions "$v" gt "$best"; then best="$v"; fi
      done
      [ -n "$best" ] || { echo "web-deps: $srcpkg $upstream is not in the archive" >&2; exit 1; }
      echo "web-deps: $srcpkg $VER is gone from the archive, building $best (same upstream version)"
      VER="$best"
    fi
    (cd "$SRC" && apt_private source -qq --only-source "$srcpkg=${VER}" >/dev/null)
    # dpkg-source names the tree after the upstream version, less the +dfsg/+ds suffix at times.
    local found
    found="$(cd "$SRC" && ls -d "$srcpkg"-*/ 2>/dev/null | sed 's,/$,,' | grep -F "${upstream%%+*}" | head -1)"
    [ -n "$found" ] || { echo "web-deps: no source tree for $srcpkg $VER" >&2; exit 1; }
    [ "$SRC/$found" = "$DIR" ] || mv "$SRC/$found" "$DIR"
  fi
}

done_mark() { echo "$DEPS/done/$1"; }
is_done() { [ -f "$(done_mark "$1")" ] && [ "$(cat "$(done_mark "$1")")" = "$2" ]; }
mark_done() { mkdir -p "$DEPS/done"; echo "$2" >"$(done_mark "$1")"; echo "web-deps: $1 built from $VER"; }

# cmake_lib NAME SRCPKG DEVPKG [CMAKE ARGS...]
cmake_lib() {
  local name="$1" srcpkg="$2" devpkg="$3"
  shift 3
  local ver
  ver="$(source_version "$devpkg")"
  is_done "$name" "$ver" && return
  fetch "$srcpkg" "$devpkg"
  local b="$DEPS/build/$name"
  rm -rf "$b"
  emcmake cmake -S "$DIR" -B "$b" "${EMCMAKE_ARGS[@]}" "$@" >"$DEPS/$name.log" 2>&1 ||
    { tail -30 "$DEPS/$name.log"; exit 1; }
  cmake --build "$b" -j "$JOBS" >>"$DEPS/$name.log" 2>&1 || { tail -30 "$DEPS/$name.log"; exit 1; }
  cmake --install "$b" >>"$DEPS/$name.log" 2>&1 || { tail -30 "$DEPS/$name.log"; exit 1; }
  mark_done "$name" "$ver"
}

# --- the libraries, each after those it needs ----------------------------------------------------
# zlib: its CMake build wants a Windows resource file that Debian's tarball drops; configure works.
ver="$(source_version zlib1g-dev)"
if ! is_done zlib "$ver"; then
  fetch zlib zlib1g-dev
  (cd "$DIR" && { make distclean >/dev/null 2>&1 || true; } &&
    emconfigure ./configure --static --prefix="$PREFIX" >"$DEPS/zlib.log" 2>&1 &&
    emmake make -j "$JOBS" libz.a >>"$DEPS/zlib.log" 2>&1 && emmake make install >>"$DEPS/zlib.log" 2>&1) ||
    { tail -30 "$DEPS/zlib.log"; exit 1; }
  mark_done zlib "$ver"
fi

cmake_lib libpng libpng1.6 libpng-dev -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DZLIB_ROOT="$PREFIX" -DZLIB_LIBRARY="$PREFIX/lib/libz.a" -DZLIB_INCLUDE_DIR="$PREFIX/include" -DM_LIBRARY=

cmake_lib freetype freetype libfreetype-dev -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON \
  -DZLIB_LIBRARY="$PREFIX/lib/libz.a" -DZLIB_INCLUDE_DIR="$PREFIX/include"

cmake_lib harfbuzz harfbuzz libharfbuzz-dev -DHB_HAVE_FREETYPE=ON -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF \
  -DHB_HAVE_GOBJECT=OFF -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF -DHB_BUILD_TESTS=OFF \
  -DFREETYPE_LIBRARY="$PREFIX/lib/libfreetype.a" -DFREETYPE_INCLUDE_DIRS="$PREFIX/include/freetype2"

cmake_lib sdl2 libsdl2 libsdl2-dev -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF \
  -DSDL_THREADS=OFF

cmake_lib sdl2_ttf libsdl2-ttf libsdl2-ttf-dev -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON \
  -DSDL2TTF_SAMPLES=OFF -DFREETYPE_LIBRARY="$PREFIX/lib/libfreetype.a" \
  -DFREETYPE_INCLUDE_DIRS="$PREFIX/include/freetype2" -Dharfbuzz_ROOT="$PREFIX"

cmake_lib sdl2_image libsdl2-image libsdl2-image-dev -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_VENDORED=OFF \
  -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF \
  -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=ON

cmake_lib sdl2_mixer libsdl2-mixer libsdl2-mixer-dev -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
  -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF \
  -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_WAVE=ON

cmake_lib bson mongo-c-driver libbson-dev -DBUILD_VERSION="$(source_version libbson-dev | sed 's/-.*//')" \
  -DENABLE_MONGOC=OFF -DENABLE_TESTS=OFF -DENABLE_EXAMPLES=OFF -DENABLE_STATIC=ON -DENABLE_SHARED=OFF \
  -DENABLE_UNINSTALL=OFF -DENABLE_HTML_DOCS=OFF -DENABLE_MAN_PAGES=OFF -DENABLE_EXTRA_ALIGNMENT=OFF

cmake_lib fmt fmtlib libfmt-dev -DFMT_TEST=OFF -DFMT_DOC=OFF

cmake_lib spdlog spdlog libspdlog-dev -DSPDLOG_FMT_EXTERNAL=ON -DSPDLOG_BUILD_EXAMPLE=OFF \
  -DSPDLOG_BUILD_TESTS=OFF -DSPDLOG_NO_THREAD_ID=ON -DSPDLOG_NO_TLS=ON

cmake_lib nlohmann_json nlohmann-json3 nlohmann-json3-dev -DJSON_BuildTests=OFF -DJSON_Install=ON

cmake_lib cli11 cli11 libcli11-dev -DCLI11_BUILD_TESTS=OFF -DCLI11_BUILD_EXAMPLES=OFF -DCLI11_BUILD_DOCS=OFF

# fast_float parses the floats where this libc++ has no floating-point from_chars (header only).
if [ ! -d "$PREFIX/include/fast_float" ]; then cp -r /usr/include/fast_float "$PREFIX/include/"; fi

echo "web-deps: ready in $PREFIX"

#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Idempotent and non-interactive: it installs only what is missing, and uses
# sudo when not run as root. `install-deps.sh web` installs the web build's packages as well.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake pkg-config git
  # window, input, audio, text, images
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  # save file, story database and configuration, web requests
  libbson-dev nlohmann-json3-dev libcurl4-openssl-dev
  # formatting, logging, command line
  libfmt-dev libspdlog-dev libcli11-dev
  # desktop notifications over D-Bus (GDBus; gdbus sends the ones handed to user timers at quit),
  # and the private session bus the notification tests start
  libglib2.0-dev libglib2.0-bin dbus-daemon
  # "Read aloud": the speech-dispatcher client library (loaded at run time; a desktop without the
  # speech daemon or the library still runs the game, silently)
  libspeechd-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev python3
  # art scripts (tools/art/) that draw the portraits, backgrounds and sprites
  python3-pil
  # fuzzing (libFuzzer comes with clang's runtime)
  clang libclang-rt-14-dev
  # the WebDAV server the cloud tests start (Apache httpd with mod_dav), and its test certificate
  apache2 openssl
  # fonts: a readable sans-serif and a colour emoji source
  fonts-dejavu-core fonts-noto-color-emoji
  # time-zone rules: local midnight of chapter waits, --time-zone and the zone tables of the tests
  tzdata
)
if [ "${1:-}" = web ]; then
  PACKAGES+=(
    # the web build: the WebAssembly compiler, the tool that unpacks Debian's source packages of the
    # libraries, and the float parser where its C++ library has none
    emscripten dpkg-dev libfast-float-dev
    # the browser test: Chromium driven through puppeteer-core (npm)
    chromium
  )
  # Node and npm: Debian's, unless the machine already has a Node.js with its npm.
  if ! command -v npm >/dev/null; then PACKAGES+=(nodejs npm); fi
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get -o DPkg::Lock::Timeout=900 update -qq
$SUDO apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"

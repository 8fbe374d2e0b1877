#!/usr/bin/env bash
# Fails when a source file the web build compiles uses a desktop library that the browser lacks
# (libcurl, GLib/GDBus): such a file must be one of the desktop-only sources that src/platform/CMakeLists.txt
# names (each has its browser form in src/platform/browser/), or the web build breaks.
set -u
src=${1:-src}
regex=$(sed -n 's/^set(desktop_only "\(.*\)")$/\1/p' "$src/platform/CMakeLists.txt" | sed 's/\\\\/\\/g')
[ -n "$regex" ] || { echo "web sources: no desktop_only list in $src/platform/CMakeLists.txt"; exit 1; }
bad=0
while IFS= read -r f; do
  case "$f" in */browser/*) continue ;; esac
  if ! printf '%s\n' "$f" | grep -qE "$regex"; then
    echo "$f uses a desktop-only library but the web build compiles it: give it a browser form (src/platform/browser/) and list it in desktop_only"
    bad=1
  fi
done < <(grep -rlE '#include *<(curl|gio|glib|dbus)/' "$src" --include='*.cpp' --include='*.h' | sort)
[ $bad = 0 ] && echo "web sources: ok"
exit $bad

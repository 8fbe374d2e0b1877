#!/usr/bin/env bash
# Fails when a layer includes a header of a layer above it:
# engine and dialogue include neither game, platform nor app; platform does not include game or app;
# game does not include app. dialogue does not include engine either.
set -u
src=${1:-src}
bad=0
check() { # layer forbidden-prefix...
  local layer=$1; shift
  for f in "$@"; do
    hits=$(grep -rnE "#include *[\"<]($f)/" "$src/$layer" 2>/dev/null)
    if [ -n "$hits" ]; then echo "$layer must not include $f/:"; echo "$hits"; bad=1; fi
  done
}
check engine game platform app dialogue
check dialogue game platform app engine
check platform game app
check game app
[ $bad = 0 ] && echo "layering: ok"
exit $bad

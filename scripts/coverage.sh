#!/usr/bin/env bash
# Story coverage for writers and QA: plays the story headless with the autoplay bot over SEEDS seeds
# (each run on the simulated internet clock, so interludes pass), collects the fragments the flow
# paused on, and prints `storyc coverage` for them: the share reached per package and in all, and the
# fragments never reached with their file:line.
#   scripts/coverage.sh [SEEDS]        (default 50; RUN_FOR game seconds per run, default 8 days;
#                                       MIN percent to pass, default 0; BUILD the build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
seeds=${1:-50}
build=${BUILD:-build}
run_for=${RUN_FOR:-691200}
min=${MIN:-0}
game="$build/src/app/zodirid"
storyc="$build/tools/storyc/storyc"
story="$build/content/story/story.json"
for f in "$game" "$storyc" "$story"; do
  [ -e "$f" ] || { echo "coverage: $f is missing: run 'make build' first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
extra=()
if "$game" --help 2>&1 | grep -q -- '--internet-time'; then extra+=(--internet-time 2026-11-17T21:00:00Z); fi
for seed in $(seq 1 "$seeds"); do
  if ! "$game" --headless --autoplay "$seed" --run-for "$run_for" --data-dir "$work/data-$seed" \
       --coverage "$work/coverage.txt" --transcript "$work/transcript-$seed.tsv" "${extra[@]}" \
       > "$work/log-$seed.txt" 2>&1; then
    echo "coverage: the run with seed $seed failed:" >&2
    tail -5 "$work/log-$seed.txt" >&2
    exit 1
  fi
done
echo "coverage over $seeds seeds:"
"$storyc" coverage "$story" "$work/coverage.txt" --min "$min"

#!/usr/bin/env bash
# Draws the README's pictures of the story's later chapters: headless autoplay runs of one seed on the
# simulated internet clock, each stopped for one frame at a game time (seconds from the start) where
# the bot shows the scene. Run after `make build`; writes into docs/screenshots/ (or OUT).
#   scripts/story-pictures.sh
set -euo pipefail
cd "$(dirname "$0")/.."
game=${BUILD:-build}/src/app/zodirid
out=${OUT:-docs/screenshots}
[ -x "$game" ] || { echo "story-pictures: $game is missing: run 'make build' first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shots=("90000 story-interlude.png" "97222 story-history.png" "97400 story-crew-photo.png" "97520 story-not-maya.png"
       "184000 story-tomas.png" "271040 story-ending.png" "272000 story-ending-screen.png")
pids=()
for shot in "${shots[@]}"; do
  read -r at name <<<"$shot"
  "$game" --headless --autoplay 7 --run-for $((at + 5)) --data-dir "$work/data-$at" \
    --internet-time 2026-11-17T21:00:00Z --screenshot "$out/$name" --screenshot-at "$at" \
    > "$work/log-$at.txt" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
[ "$status" = 0 ] && echo "story-pictures: drawn into $out" || echo "story-pictures: a run failed (logs in $work)" >&2
exit "$status"

#!/usr/bin/env bash
# Story coverage for writers and QA: plays the story headless with the autoplay bot over SEEDS seeds
# (each run on the simulated internet clock, so interludes pass), collects the fragments the flow
# paused on, and prints `storyc coverage` for them: the share reached per package and in all, and the
# fragments never reached with their file:line. Before that it says how many runs opened each
# interlude and on which fragment the runs stopped (the endings, for a story played to its end).
#   scripts/coverage.sh [SEEDS]        (default 50; RUN_FOR game seconds per run, default 5 days:
#                                       the five interludes of the story each wait at most a day;
#                                       MIN percent to pass, default 0; BUILD the build folder;
#                                       JOBS runs at a time, default the number of cores;
#                                       STORY another story export to play and measure;
#                                       KEEP a folder to keep the transcripts, logs and coverage files in)
set -euo pipefail
cd "$(dirname "$0")/.."
seeds=${1:-50}
build=${BUILD:-build}
run_for=${RUN_FOR:-432000}
min=${MIN:-0}
jobs=${JOBS:-$(nproc)}
game="$build/src/app/zodirid"
storyc="$build/tools/storyc/storyc"
story=${STORY:-$build/content/story/story.json}
for f in "$game" "$storyc" "$story"; do
  [ -e "$f" ] || { echo "coverage: $f is missing: run 'make build' first" >&2; exit 1; }
done
if [ -n "${KEEP:-}" ]; then
  work=$KEEP
  rm -rf "$work" && mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
extra="--story $story"
if "$game" --help 2>&1 | grep -q -- '--internet-time'; then extra="$extra --internet-time 2026-11-17T21:00:00Z"; fi
# Long frames through the interludes' waits, and an end once the story has ended.
if "$game" --help 2>&1 | grep -q -- '--fast-waits'; then extra="$extra --fast-waits"; fi

# One run: its own data folder, coverage file, transcript and log; a failed run leaves a mark.
run_one() {
  local seed=$1
  if ! "$game" --headless --autoplay "$seed" --run-for "$run_for" --data-dir "$work/data-$seed" \
       --coverage "$work/coverage-$seed.txt" --transcript "$work/transcript-$seed.tsv" $extra \
       > "$work/log-$seed.txt" 2>&1; then
    echo "$seed" > "$work/failed-$seed"
  fi
  rm -rf "$work/data-$seed"
}
export -f run_one
export game run_for work extra
seq 1 "$seeds" | xargs -P "$jobs" -I{} bash -c 'run_one {}'

failed=$(find "$work" -maxdepth 1 -name 'failed-*' | wc -l)
if [ "$failed" -gt 0 ]; then
  for f in "$work"/failed-*; do
    seed=$(cat "$f")
    echo "coverage: the run with seed $seed failed:" >&2
    tail -5 "$work/log-$seed.txt" >&2
  done
  exit 1
fi

echo "coverage over $seeds seeds:"
# Interludes: a transcript line "<interlude><TAB><TAB>Chapter<TAB>N<TAB>title" when its page opens.
echo "runs that opened each interlude:"
cat "$work"/transcript-*.tsv | awk -F'\t' '$3 == "Chapter" { print $1 "\t" $4 "\t" $5 }' | sort -u -t$'\t' -k1,1 \
  | while IFS=$'\t' read -r interlude number title; do
      runs=$(grep -l -P "^\Q$interlude\E\t\tChapter\t" "$work"/transcript-*.tsv | wc -l)
      printf '  %-24s %3d / %d   (chapter %s, "%s")\n' "$interlude" "$runs" "$seeds" "$number" "$title"
    done
# Where each run stopped: the last fragment it paused on.
echo "runs by the last fragment they reached:"
for f in "$work"/coverage-*.txt; do tail -n 1 "$f"; done | sort | uniq -c | sort -rn \
  | while read -r count name; do printf '  %-24s %3d\n' "$name" "$count"; done
"$storyc" coverage "$story" "$work"/coverage-*.txt --min "$min"

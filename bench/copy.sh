#!/usr/bin/env bash
# Copy throughput: `lumivorant copy` of a folder of small photo files (each copy written to a
# temporary file, flushed to disk and moved into place) against `cp` of the same folder, and the
# same copy again into a folder where every name is taken (--on-conflict skip: nothing is read).
#
# Usage: bench/copy.sh [LUMIVORANT] [FILES] [ROUNDS]
#   LUMIVORANT  a Release build of the program (default build/release/src/app/lumivorant)
#   FILES       how many files (default 500, 64 KiB each)
#   ROUNDS      timed rounds (default 3); the best is reported
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
LUMI=${1:-$here/build/release/src/app/lumivorant}
COUNT=${2:-500}
ROUNDS=${3:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in"
convert -size 128x128 plasma:fractal -quality 95 "$work/seed.jpg"
for ((i = 0; i < COUNT; i++)); do
    { cat "$work/seed.jpg"; head -c 65536 /dev/urandom; } >"$(printf '%s/in/IMG_%04d.jpg' "$work" "$i")"
done
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
best() {  # best LABEL COMMAND…: the best wall time of ROUNDS rounds (output folder emptied first)
    local label=$1 t b=""
    shift
    for ((r = 0; r < ROUNDS; r++)); do
        [ "$label" = "lumivorant copy, all names taken" ] || { rm -rf "$work/out" && mkdir "$work/out"; }
        t=$( { TIMEFORMAT=%R; time "$@" >/dev/null 2>&1; } 2>&1 | tail -1)
        if [ -z "$b" ] || awk "BEGIN{exit !($t < $b)}"; then b=$t; fi
    done
    printf '%-34s %6.2f s  %7.0f files/s\n' "$label" "$b" "$(awk "BEGIN{print $COUNT / ($b > 0 ? $b : 0.001)}")"
}
echo "files: $COUNT of $(stat -c %s "$work/in/IMG_0000.jpg") bytes; load average $(cut -d' ' -f1-3 /proc/loadavg)"
best "cp" cp -r "$work/in/." "$work/out"
best "lumivorant copy" "$LUMI" copy "$work/in" --output "$work/out"
"$LUMI" copy "$work/in" --output "$work/out" >/dev/null 2>&1 || true
best "lumivorant copy, all names taken" "$LUMI" copy "$work/in" --output "$work/out" --on-conflict skip

#!/usr/bin/env bash
# Lossless JPEG turns: `lumivorant convert --action rotate:rotate=3` (a quarter turn clockwise,
# written losslessly), the same turn re-encoded (an Exposure action at its neutral 1.0 keeps the
# chain from being lossless), and `jpegtran -rotate 90`, on one 24-megapixel JPEG, one job each.
# Reports the best of ROUNDS for CPU seconds (user + system) and peak memory.
#
# Usage: bench/lossless_jpeg.sh [LUMIVORANT] [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
LUMI=${1:-$here/build/release/src/app/lumivorant}
ROUNDS=${2:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 6000x4000 plasma:fractal -quality 90 "$work/photo.jpg"

# best LABEL COMMAND…: the smallest CPU time and its peak memory over ROUNDS runs.
best() {
    local label=$1; shift
    local min=""
    for ((r = 0; r < ROUNDS; r++)); do
        rm -rf "$work/out"
        local line
        /usr/bin/time -o "$work/time" -f "%U %S %M" "$@" >/dev/null 2>&1
        line=$(tail -1 "$work/time")
        local cpu mem
        cpu=$(awk '{printf "%.2f", $1 + $2}' <<<"$line")
        mem=$(awk '{printf "%d", $3 / 1024}' <<<"$line")
        if [ -z "$min" ] || awk "BEGIN{exit !($cpu < $min)}"; then min=$cpu; peak=$mem; fi
    done
    printf '%-12s %6s s CPU  %5s MB peak\n' "$label" "$min" "$peak"
}
best lossless "$LUMI" convert "$work/photo.jpg" --output "$work/out" --jobs 1 \
    --action rotate:rotate=3
best re-encoded "$LUMI" convert "$work/photo.jpg" --output "$work/out" --jobs 1 \
    --action rotate:rotate=3 --action exposure:exposure=1
best jpegtran jpegtran -rotate 90 -outfile "$work/ref.jpg" "$work/photo.jpg"

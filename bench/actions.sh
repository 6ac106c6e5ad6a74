#!/usr/bin/env bash
# Per-photo cost of the watermark, profile, alpha and metadata actions: `lumivorant convert` of a
# 12-megapixel JPEG to JPEG with one action at a time, against the same conversion without
# actions. Reports the best of ROUNDS runs of each, in milliseconds, and the difference.
#
# Usage: bench/actions.sh [LUMIVORANT] [ROUNDS]
#   LUMIVORANT  a Release build of the program (default build/release/src/app/lumivorant)
#   ROUNDS      timed runs per case (default 5)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
LUMI=${1:-$here/build/release/src/app/lumivorant}
ROUNDS=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/out"
gm convert -size 4000x3000 plasma:fractal -quality 92 "$work/in/photo.jpg"
exiftool -q -overwrite_original -DateTimeOriginal='2021:06:15 10:20:30' "$work/in/photo.jpg"

best() {
    local t min=999999
    for ((r = 0; r < ROUNDS; r++)); do
        t=$( { /usr/bin/time -f %e "$LUMI" convert "$work/in/photo.jpg" --output "$work/out" \
              --on-conflict replace --jobs 1 "$@" >/dev/null; } 2>&1 | tail -1)
        min=$(awk -v a="$t" -v b="$min" 'BEGIN { print (a < b) ? a : b }')
    done
    echo "$min"
}
base=$(best)
printf '%-34s %8.0f ms\n' "no action" "$(awk -v t="$base" 'BEGIN { print t * 1000 }')"
while IFS='|' read -r name action; do
    t=$(best $action)
    printf '%-34s %8.0f ms  (+%.0f)\n' "$name" "$(awk -v t="$t" 'BEGIN { print t * 1000 }')" \
        "$(awk -v t="$t" -v b="$base" 'BEGIN { print (t - b) * 1000 }')"
done <<'CASES'
text watermark (capture date)|--action watermarktext
text watermark, tiled|--action watermarktext:tiles=yes
image watermark|--action watermarkimage
image watermark, tiled|--action watermarkimage:tiles=yes
rectangle watermark|--action watermarkrect
convert to profile (Adobe RGB)|--action colorprofile:colorProfileURL=/usr/share/color/icc/colord/AdobeRGB1998.icc
proof with profile|--action proofprofile
color to alpha|--action colortoalpha
alpha mask|--action alphamask
seven metadata actions|--action setrating --action addkeyword --action setcopyrightandowner --action setcapturedate --action shiftcapturedate:days=1 --action setcapturedatefromcreated --action removeprivatetags
CASES

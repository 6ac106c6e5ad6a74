#!/usr/bin/env bash
# Per-photo cost of one action at full size: `lumivorant convert` of a 22-megapixel JPEG
# (5760 × 3840) to JPEG with one action at a time, against the same conversion without actions.
# Rounds alternate: each round runs the plain conversion and then every action once, so a change
# in the machine's load touches all of them alike. Reports for each case the best round's wall
# time and CPU time (user + system, which a busy machine disturbs less) in milliseconds, and what
# the action adds to the plain conversion in percent.
#
# Usage: bench/actions.sh [LUMIVORANT] [ROUNDS] [FILTER]
#   LUMIVORANT  a Release build of the program (default build/release/src/app/lumivorant)
#   ROUNDS      timed rounds (default 5)
#   FILTER      only the cases whose name contains this text (default: all)
# The photo is made from the largest desktop wallpaper under /usr/share/wallpapers (a real
# photograph), or from a synthetic texture when there is none.
#
# An action that adds contrast or detail also makes the JPEG written after it bigger, and the
# encoder's work grows with the file. "writing" is that part: how much longer libjpeg-turbo's
# cjpeg (the same library and settings: quality 80, 4:2:0, optimised Huffman codes) takes to
# encode the action's result than the plain conversion's; "action" is what remains of the added
# time, the action's own work.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
LUMI=${1:-$here/build/release/src/app/lumivorant}
ROUNDS=${2:-5}
FILTER=${3:-}
MAGICK=$(command -v convert-im6.q16 || command -v magick || command -v convert)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/out"
source=$(ls -S /usr/share/wallpapers/*/contents/images/*.jpg 2>/dev/null | head -1 || true)
if [ -n "$source" ]; then
    "$MAGICK" "$source" -quiet -resize 5760x3840^ -gravity center -extent 5760x3840 \
        -sampling-factor 2x2 -quality 92 "$work/in/photo.jpg"
else
    gm convert -size 5760x3840 plasma:fractal -quality 92 "$work/in/photo.jpg"
fi
exiftool -q -overwrite_original -DateTimeOriginal='2021:06:15 10:20:30' "$work/in/photo.jpg"

cases=(
    "no action|"
    "Alpha Mask|--action alphamask"
    "Blur (radius 5)|--action blur:radius=5"
    "Sharpness|--action sharpness"
    "Auto Contrast|--action autocontrast"
    "Auto White Balance|--action awb"
    "Watermark Text|--action watermarktext"
    "HSL (hue 30°, saturation 1.2)|--action hsl:hue=30,saturation=1.2"
    "HSV (hue 30°, value 1.1)|--action hsv:hue=30,value=1.1"
    "Exposure 1.2|--action exposure:exposure=1.2"
    "Curves|--action curves:pointsA=0:0/64:50/192:210/255:255"
    "Grayscale (weighted, gamma)|--action grayscale"
    "watermark image|--action watermarkimage"
    "convert to profile (Adobe RGB)|--action colorprofile:colorProfileURL=/usr/share/color/icc/colord/AdobeRGB1998.icc"
    "proof with profile|--action proofprofile"
    "color to alpha|--action colortoalpha"
    "five actions (exposure, curves, HSL, sharpness, watermark text)|--action exposure:exposure=1.2 --action curves:pointsA=0:0/64:50/192:210/255:255 --action hsl:hue=30 --action sharpness --action watermarktext"
)
selected=()
for c in "${cases[@]}"; do
    name=${c%%|*}
    if [ -z "$FILTER" ] || [ "$name" = "no action" ] || [[ "$name" == *"$FILTER"* ]]; then
        selected+=("$c")
    fi
done

echo "photo: JPEG 5760 × 3840 (22 MP) → JPEG, one job; $(nproc) cores; $ROUNDS rounds"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) (a busy machine slows every case)"
declare -A wall cpu
# Each case writes into a folder of its own, kept for the encoder's timing below.
outdir() { echo "$work/out/${#1}-${1//[^A-Za-z0-9]/}"; }
for ((r = 0; r < ROUNDS; r++)); do
    for c in "${selected[@]}"; do
        name=${c%%|*} action=${c#*|}
        # shellcheck disable=SC2086
        # bash's own timer reports milliseconds; /usr/bin/time rounds to 10 ms, a third of an action
        mkdir -p "$(outdir "$name")"
        read -r t u s < <({ TIMEFORMAT='%3R %3U %3S'; time "$LUMI" convert "$work/in/photo.jpg" \
            --output "$(outdir "$name")" --on-conflict replace --jobs 1 \
            $action >/dev/null 2>&1; } 2>&1 | tail -1)
        used=$(echo "$u + $s" | bc -l)
        if [[ -z "${wall[$name]:-}" ]] || (($(echo "$t < ${wall[$name]}" | bc -l))); then
            wall[$name]=$t
        fi
        if [[ -z "${cpu[$name]:-}" ]] || (($(echo "$used < ${cpu[$name]}" | bc -l))); then
            cpu[$name]=$used
        fi
    done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
# The encoder's time for each result: the best of five cjpeg runs on its decoded pixels.
declare -A encode size
for c in "${selected[@]}"; do
    name=${c%%|*}
    result=$(ls "$(outdir "$name")"/*.jpg)
    size[$name]=$(stat -c %s "$result")
    djpeg -pnm "$result" >"$work/pixels.ppm"
    for ((r = 0; r < 5; r++)); do
        e=$({ TIMEFORMAT='%3R'; time cjpeg -optimize -quality 80 -sample 2x2 "$work/pixels.ppm" \
            >/dev/null; } 2>&1 | tail -1)
        if [[ -z "${encode[$name]:-}" ]] || (($(echo "$e < ${encode[$name]}" | bc -l))); then
            encode[$name]=$e
        fi
    done
done
printf '%-40s %8s %7s %8s %7s %9s %8s %8s\n' "" "wall ms" "added" "CPU ms" "added" "JPEG KB" \
    "writing" "action"
bw=${wall["no action"]} bu=${cpu["no action"]} be=${encode["no action"]}
for c in "${selected[@]}"; do
    name=${c%%|*}
    w=${wall[$name]} u=${cpu[$name]} e=${encode[$name]}
    printf '%-40.40s %8.0f %+6.0f%% %8.0f %+6.0f%% %9d %+7.0f%% %+7.0f%%\n' "$name" \
        "$(echo "$w * 1000" | bc -l)" "$(echo "($w - $bw) * 100 / $bw" | bc -l)" \
        "$(echo "$u * 1000" | bc -l)" "$(echo "($u - $bu) * 100 / $bu" | bc -l)" \
        "$((size[$name] / 1024))" "$(echo "($e - $be) * 100 / $bw" | bc -l)" \
        "$(echo "($w - $bw - ($e - $be)) * 100 / $bw" | bc -l)"
done

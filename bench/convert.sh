#!/usr/bin/env bash
# Batch conversion throughput: `lumivorant convert` of a folder of 12-megapixel JPEG photos to
# JPEG quality 0.8 with an empty chain, against the same work by `djpeg | cjpeg -quality 80` and
# by ImageMagick (`convert -quality 80`), each running as many photos at once as there are cores.
# Rounds alternate between the three; the best round of each is reported.
#
# Usage: bench/convert.sh [LUMIVORANT] [PHOTOS] [ROUNDS]
#   LUMIVORANT  a Release build of the program (default build/release/src/app/lumivorant)
#   PHOTOS      how many photos to convert (default 24)
#   ROUNDS      timed rounds per tool (default 3)
# The photos are made from the largest desktop wallpapers found under /usr/share/wallpapers
# (real photographs, scaled and cropped to 4000 × 3000), or from a synthetic texture when there
# are none.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
LUMI=${1:-$here/build/release/src/app/lumivorant}
COUNT=${2:-24}
ROUNDS=${3:-3}
JOBS=$(nproc)
MAGICK=$(command -v convert-im6.q16 || command -v magick || command -v convert)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in"

mapfile -t sources < <(find /usr/share/wallpapers -path '*/contents/images/*.jpg' -size +400k 2>/dev/null | sort)
for ((i = 0; i < COUNT; i++)); do
    out=$(printf '%s/in/IMG_%04d.jpg' "$work" "$i")
    if ((${#sources[@]})); then
        "$MAGICK" "${sources[i % ${#sources[@]}]}" -resize 4000x3000^ -gravity center \
            -extent 4000x3000 -quality 92 "$out"
    else
        gm convert -size 4000x3000 plasma:fractal -quality 92 "$out"
    fi
done
megapixels=$(identify -format '%[fx:w*h/1e6]' "$work/in/IMG_0000.jpg")
echo "photos: $COUNT × ${megapixels} MP JPEG, $JOBS cores, tools at $JOBS photos at once"

lumivorant_round() {
    rm -rf "$work/out" && mkdir "$work/out"
    "$LUMI" convert "$work/in" --output "$work/out" --format jpeg --quality 0.8 --jobs "$JOBS" >/dev/null
}
djpeg_round() {
    rm -rf "$work/out" && mkdir "$work/out"
    find "$work/in" -name '*.jpg' -print0 |
        xargs -0 -P "$JOBS" -I{} sh -c 'djpeg "$1" | cjpeg -quality 80 >"$2/$(basename "$1")"' _ {} "$work/out"
}
magick_round() {
    rm -rf "$work/out" && mkdir "$work/out"
    find "$work/in" -name '*.jpg' -print0 |
        xargs -0 -P "$JOBS" -I{} sh -c '"$3" "$1" -quality 80 "$2/$(basename "$1")"' _ {} "$work/out" "$MAGICK"
}

declare -A best
for ((r = 0; r < ROUNDS; r++)); do
    for tool in lumivorant djpeg magick; do
        start=$(date +%s.%N)
        "${tool}_round"
        end=$(date +%s.%N)
        t=$(echo "$end - $start" | bc -l)
        if [[ -z "${best[$tool]:-}" ]] || (($(echo "$t < ${best[$tool]}" | bc -l))); then best[$tool]=$t; fi
    done
done

rate() { echo "scale=2; $COUNT / $1" | bc -l; }
printf '%-22s %8s s  %6s photos/s\n' "lumivorant convert" "${best[lumivorant]}" "$(rate "${best[lumivorant]}")"
printf '%-22s %8s s  %6s photos/s\n' "djpeg | cjpeg" "${best[djpeg]}" "$(rate "${best[djpeg]}")"
printf '%-22s %8s s  %6s photos/s\n' "ImageMagick convert" "${best[magick]}" "$(rate "${best[magick]}")"
printf 'ratio lumivorant / djpeg|cjpeg: %s\n' "$(echo "scale=2; ${best[djpeg]} / ${best[lumivorant]}" | bc -l)"
printf 'ratio lumivorant / ImageMagick: %s\n' "$(echo "scale=2; ${best[magick]} / ${best[lumivorant]}" | bc -l)"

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

# The largest picture of each wallpaper.
mapfile -t sources < <(for d in /usr/share/wallpapers/*/contents/images; do
    ls -S "$d"/*.jpg 2>/dev/null | head -1 || true; done)
for ((i = 0; i < COUNT; i++)); do
    out=$(printf '%s/in/IMG_%04d.jpg' "$work" "$i")
    if ((${#sources[@]})); then
        "$MAGICK" "${sources[i % ${#sources[@]}]}" -quiet -resize 4000x3000^ -gravity center \
            -extent 4000x3000 -quality 92 "$out"
    else
        gm convert -size 4000x3000 plasma:fractal -quality 92 "$out"
    fi
done
read -r width height < <(identify -format '%w %h\n' "$work/in/IMG_0000.jpg") || true
echo "photos: $COUNT JPEG of ${width} × ${height}, $JOBS cores, each tool $JOBS photos at once"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) (a busy machine slows every tool)"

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

# Wall time and CPU time (user + system, children included) of each round; the best of each.
declare -A best cpu
export -f lumivorant_round djpeg_round magick_round
export work JOBS LUMI MAGICK
for ((r = 0; r < ROUNDS; r++)); do
    for tool in lumivorant djpeg magick; do
        read -r t u s < <(/usr/bin/time -f '%e %U %S' bash -c "${tool}_round" 2>&1 >/dev/null | tail -1)
        c=$(echo "$u + $s" | bc -l)
        if [[ -z "${best[$tool]:-}" ]] || (($(echo "$t < ${best[$tool]}" | bc -l))); then best[$tool]=$t; fi
        if [[ -z "${cpu[$tool]:-}" ]] || (($(echo "$c < ${cpu[$tool]}" | bc -l))); then cpu[$tool]=$c; fi
    done
done

rate() { echo "scale=2; $COUNT / $1" | bc -l; }
row() { printf '%-22s %7.2f s wall %6.2f photos/s   %7.2f s CPU %6.2f photos per CPU-second\n' \
    "$1" "${best[$2]}" "$(rate "${best[$2]}")" "${cpu[$2]}" "$(rate "${cpu[$2]}")"; }
row "lumivorant convert" lumivorant
row "djpeg | cjpeg" djpeg
row "ImageMagick convert" magick
ratio() { echo "scale=2; $1 / $2" | bc -l; }
echo "lumivorant throughput vs djpeg|cjpeg: wall $(ratio "${best[djpeg]}" "${best[lumivorant]}")x, CPU $(ratio "${cpu[djpeg]}" "${cpu[lumivorant]}")x"
echo "lumivorant throughput vs ImageMagick: wall $(ratio "${best[magick]}" "${best[lumivorant]}")x, CPU $(ratio "${cpu[magick]}" "${cpu[lumivorant]}")x"

#!/usr/bin/env bash
# Thumbnail throughput, cold cache: `lumivorant thumbnails` (one decoding service per core,
# entries written as PNG into a fresh freedesktop cache) beside `vipsthumbnail` run as one process
# per core writing PNG too, at 256 and 512 pixels, on a folder of 12 and 24 megapixel JPEG photos.
# Rounds alternate between the tools; the best round of each is reported, with CPU time, the
# latency of our first thumbnail and the peak memory of one decoding service.
#
# Usage: bench/thumbnails.sh [LUMIVORANT] [PHOTOS] [ROUNDS] [SAMPLING]
#   LUMIVORANT  a Release build of the program (default build/release/src/app/lumivorant)
#   PHOTOS      how many photos (default 24: half 4000 × 3000, half 6000 × 4000)
#   ROUNDS      timed rounds per tool and size (default 3)
#   SAMPLING    chroma subsampling of the photos: 2x2 (4:2:0, most phones), 2x1 (4:2:2, most
#               cameras), 1x1 (default: what ImageMagick writes at quality 92)
# The photos are made from the largest desktop wallpapers under /usr/share/wallpapers (real
# photographs), or from a synthetic texture when there are none.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
LUMI=${1:-$here/build/release/src/app/lumivorant}
COUNT=${2:-24}
ROUNDS=${3:-3}
SAMPLING=${4:-1x1}
JOBS=$(nproc)
MAGICK=$(command -v convert-im6.q16 || command -v magick || command -v convert)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in"

mapfile -t sources < <(for d in /usr/share/wallpapers/*/contents/images; do
    ls -S "$d"/*.jpg 2>/dev/null | head -1 || true; done)
for ((i = 0; i < COUNT; i++)); do
    out=$(printf '%s/in/IMG_%04d.jpg' "$work" "$i")
    size=$([ $((i % 2)) = 0 ] && echo 4000x3000 || echo 6000x4000)
    if ((${#sources[@]})); then
        "$MAGICK" "${sources[i % ${#sources[@]}]}" -quiet -resize "$size^" -gravity center \
            -extent "$size" -sampling-factor "$SAMPLING" -quality 92 "$out"
    else
        gm convert -size "$size" plasma:fractal -sampling-factor "$SAMPLING" -quality 92 "$out"
    fi
done
echo "photos: $COUNT JPEG (half 4000 × 3000, half 6000 × 4000, sampling $SAMPLING), $JOBS cores, $JOBS at once"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) (a busy machine slows every tool)"

lumivorant_round() {  # $1: flavour name
    rm -rf "$work/cache"
    XDG_CACHE_HOME=$work/cache "$LUMI" thumbnails --stats --jobs "$JOBS" --size "$1" "$work/in" \
        > "$work/stats.txt"
}
vips_round() {  # $1: pixel size
    rm -rf "$work/out" && mkdir "$work/out"
    find "$work/in" -name '*.jpg' -print0 |
        xargs -0 -n $(((COUNT + JOBS - 1) / JOBS)) -P "$JOBS" \
            vipsthumbnail -s "$1" -o "$work/out/%s.png"
}
export -f lumivorant_round vips_round
export work JOBS LUMI COUNT

declare -A best cpu first memory
for flavour in large:256 x-large:512; do
    name=${flavour%%:*} px=${flavour##*:}
    for ((r = 0; r < ROUNDS; r++)); do
        for tool in lumivorant vips; do
            arg=$([ "$tool" = lumivorant ] && echo "$name" || echo "$px")
            # bash's own timer reports milliseconds (/usr/bin/time rounds to 10 ms, 2 % here)
            read -r t u s < <({ TIMEFORMAT='%3R %3U %3S'; time bash -c "${tool}_round $arg" \
                >/dev/null 2>&1; } 2>&1 | tail -1)
            c=$(echo "$u + $s" | bc -l)
            key=$tool.$px
            if [[ -z "${best[$key]:-}" ]] || (($(echo "$t < ${best[$key]}" | bc -l))); then
                best[$key]=$t
                if [ "$tool" = lumivorant ]; then
                    first[$px]=$(awk '/^first-thumbnail-ms/ {print $2}' "$work/stats.txt")
                    memory[$px]=$(awk '/^service-peak-rss-kb/ {print $2}' "$work/stats.txt")
                fi
            fi
            if [[ -z "${cpu[$key]:-}" ]] || (($(echo "$c < ${cpu[$key]}" | bc -l))); then cpu[$key]=$c; fi
        done
    done
    [ "$(ls "$work/cache/thumbnails/$name" | wc -l)" = "$COUNT" ] || echo "warning: entries missing"
done

rate() { echo "scale=2; $COUNT / $1" | bc -l; }
for px in 256 512; do
    for tool in lumivorant vips; do
        printf '%-12s %4s px %7.3f s wall %6.2f photos/s   %7.3f s CPU %6.2f photos per CPU-second\n' \
            "$tool" "$px" "${best[$tool.$px]}" "$(rate "${best[$tool.$px]}")" "${cpu[$tool.$px]}" \
            "$(rate "${cpu[$tool.$px]}")"
    done
    echo "  lumivorant vs vips at $px px: wall $(echo "scale=2; ${best[vips.$px]} / ${best[lumivorant.$px]}" | bc -l)x," \
         "CPU $(echo "scale=2; ${cpu[vips.$px]} / ${cpu[lumivorant.$px]}" | bc -l)x;" \
         "first thumbnail ${first[$px]} ms; service peak RSS ${memory[$px]} kB"
done

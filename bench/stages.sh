#!/usr/bin/env bash
# Batch throughput of a typical chain: `lumivorant convert` of a folder of 12-megapixel JPEG
# photos with Scale (long edge 2048) + Sharpness 0.25 → JPEG quality 0.8, beside GraphicsMagick
# doing the same work in two processes (`gm mogrify -auto-orient -resize 2048x2048 -unsharp …
# -quality 80`, one thread each). Rounds alternate between the two; the best round of each and
# the ratio are reported.
#
# Usage: bench/stages.sh [LUMIVORANT] [PHOTOS] [ROUNDS]
#   LUMIVORANT  a Release build of the program (default build/release/src/app/lumivorant)
#   PHOTOS      how many photos (default 24)
#   ROUNDS      timed rounds per tool (default 3)
# The photos are the largest desktop wallpapers under /usr/share/wallpapers (real photographs,
# scaled and cropped to 4000 × 3000), or a synthetic texture when there are none.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
LUMI=${1:-$here/build/release/src/app/lumivorant}
COUNT=${2:-24}
ROUNDS=${3:-3}
MAGICK=$(command -v convert-im6.q16 || command -v magick || command -v convert)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in"

mapfile -t sources < <(for d in /usr/share/wallpapers/*/contents/images; do
    ls -S "$d"/*.jpg 2>/dev/null | head -1; done)
for ((i = 0; i < COUNT; i++)); do
    out=$(printf '%s/in/IMG_%04d.jpg' "$work" "$i")
    if ((${#sources[@]})); then
        "$MAGICK" "${sources[i % ${#sources[@]}]}" -quiet -resize 4000x3000^ -gravity center \
            -extent 4000x3000 -quality 92 "$out"
    else
        gm convert -size 4000x3000 plasma:fractal -quality 92 "$out"
    fi
done
cat >"$work/chain.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array>
  <dict><key>stageID</key><integer>5</integer><key>stageIsActive</key><true/>
        <key>scaleMode</key><integer>1</integer><key>scaleToEdge</key><real>2048</real></dict>
  <dict><key>stageID</key><integer>13</integer><key>stageIsActive</key><true/>
        <key>sharpness</key><real>0.25</real></dict>
</array></plist>
PLIST
echo "photos: $COUNT JPEG of 4000 × 3000 → long edge 2048, sharpened, JPEG q0.8; 2 processes each"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) (a busy machine slows every tool)"

lumivorant_round() {
    rm -rf "$work/out" && mkdir "$work/out"
    "$LUMI" convert "$work/in" --output "$work/out" --format jpeg --quality 0.8 --jobs 2 \
        --stages "$work/chain.plist" >/dev/null
}
gm_round() {
    rm -rf "$work/out" && mkdir "$work/out"
    # Two processes, one thread each, half the photos each. mogrify keeps the relative path
    # under -output-directory, so the names are given bare.
    (cd "$work/in" && ls -- *.jpg | OMP_NUM_THREADS=1 xargs -n $(((COUNT + 1) / 2)) -P 2 \
        gm mogrify -output-directory "$work/out" -auto-orient -resize 2048x2048 \
        -unsharp 0x0.5+1.0+0 -quality 80)
}

declare -A best
export -f lumivorant_round gm_round
export work LUMI COUNT
for ((r = 0; r < ROUNDS; r++)); do
    for tool in lumivorant gm; do
        t=$(/usr/bin/time -f '%e' bash -c "${tool}_round" 2>&1 >/dev/null | tail -1)
        if [[ -z "${best[$tool]:-}" ]] || (($(echo "$t < ${best[$tool]}" | bc -l))); then
            best[$tool]=$t
        fi
        echo "round $r $tool: $t s"
    done
done
[ "$(ls "$work/out" | wc -l)" -eq "$COUNT" ] || echo "warning: the last round wrote $(ls "$work/out" | wc -l) photos"

rate() { echo "scale=2; $COUNT / $1" | bc -l; }
printf '%-22s %7.2f s  %6.2f photos/s\n' "lumivorant convert" "${best[lumivorant]}" "$(rate "${best[lumivorant]}")"
printf '%-22s %7.2f s  %6.2f photos/s\n' "gm mogrify (2 procs)" "${best[gm]}" "$(rate "${best[gm]}")"
echo "lumivorant / GraphicsMagick throughput: $(echo "scale=2; ${best[gm]} / ${best[lumivorant]}" | bc -l)x"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

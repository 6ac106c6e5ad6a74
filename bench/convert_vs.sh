#!/usr/bin/env bash
# Batch conversion as a user runs it, beside GraphicsMagick and the libjpeg-turbo floor: a folder
# of camera-sized JPEG photos (half 12 MP, half 24 MP, EXIF with camera, date and orientation)
# turned upright, scaled to long edge 2048, sharpened and written as JPEG quality 0.8, EXIF kept.
#
#   lumivorant  `lumivorant convert --jobs 2` with Scale (long edge 2048) + Sharpness 0.25
#   gm          `gm mogrify -size 2048x2048 -auto-orient -resize 2048x2048 -unsharp …
#               -quality 80` in two processes of one thread (the -size hint lets its JPEG reader
#               decode at a reduced size)
#   floor       bench/lv_jpeg_floor in two processes: DCT-scaled decode, one triangle resize,
#               encode, EXIF copied; no orientation, no sharpening — the least work there is
#
# Rounds alternate between the tools; the best round of each gives photos/s and the ratios. Peak
# resident memory: of each tool's largest process over the rounds, and of our command on the
# largest photo alone with one job.
#
# Usage: bench/convert_vs.sh [BUILD_DIR] [PHOTOS] [ROUNDS]
#   BUILD_DIR  a Release build with lumivorant and lv_jpeg_floor (default build/release)
#   PHOTOS     how many photos (default 24)
#   ROUNDS     timed rounds per tool (default 3)
# The photos are made from the photographs of Debian's plasma-workspace-wallpapers (scaled and
# cropped), or from a synthetic texture when that package is not installed.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build/release}" && pwd)
COUNT=${2:-24}
ROUNDS=${3:-3}
LUMI=$build/src/app/lumivorant
FLOOR=$build/bench/lv_jpeg_floor
for tool in "$LUMI" "$FLOOR"; do
    [ -x "$tool" ] || { echo "build it first: $tool" >&2; exit 1; }
done
for tool in gm exiftool convert bc; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in"

mapfile -t sources < <(for d in /usr/share/wallpapers/*/contents/images; do
    ls -S "$d"/*.jpg 2>/dev/null | head -1 || true; done)
((${#sources[@]})) || echo "plasma-workspace-wallpapers not installed: synthetic photos" >&2
for ((i = 0; i < COUNT; i++)); do
    out=$(printf '%s/in/IMG_%04d.jpg' "$work" "$i")
    size=$((i % 2 ? 6000 : 4000))x$((i % 2 ? 4000 : 3000))
    if ((${#sources[@]})); then
        convert "${sources[i % ${#sources[@]}]}" -quiet -resize "$size^" -gravity center \
            -extent "$size" -sampling-factor 2x2 -quality 92 "$out"
    else
        gm convert -size "$size" plasma:fractal -quality 92 "$out"
    fi
    # Every fourth photo stands on its side, as a camera held upright records it.
    exiftool -q -overwrite_original -Make=Canon "-Model=Canon EOS 5D Mark IV" \
        "-DateTimeOriginal=2026:06:0$((i % 9 + 1)) 10:00:00" "-Artist=Bench $i" \
        -Orientation#=$((i % 4 == 3 ? 6 : 1)) "$out"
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
echo "photos: $COUNT JPEG (half 4000 × 3000, half 6000 × 4000) → long edge 2048, JPEG q0.8;" \
    "2 workers each"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) (a busy machine slows every tool)"

half=$(((COUNT + 1) / 2))
lumivorant_round() {
    "$LUMI" convert "$work/in" --output "$work/out" --format jpeg --quality 0.8 --jobs 2 \
        --stages "$work/chain.plist" >/dev/null
}
gm_round() {
    # mogrify keeps the relative path under -output-directory, so the names are given bare.
    (cd "$work/in" && ls -- *.jpg | OMP_NUM_THREADS=1 xargs -n "$half" -P 2 \
        gm mogrify -output-directory "$work/out" -size 2048x2048 -auto-orient \
        -resize 2048x2048 -unsharp 0x0.5+1.0+0 -quality 80)
}
floor_round() {
    (cd "$work/in" && ls -- *.jpg | xargs -n "$half" -P 2 "$FLOOR" "$work/out" 2048 80)
}

export -f lumivorant_round gm_round floor_round
export work LUMI FLOOR half
declare -A best rss
tools=(lumivorant gm floor)
for ((r = 0; r < ROUNDS; r++)); do
    for tool in "${tools[@]}"; do
        rm -rf "$work/out" && mkdir "$work/out"
        # %M: the largest resident set of the process or of any one of its children, KiB.
        /usr/bin/time -f '%e %M' -o "$work/time.txt" bash -c "${tool}_round" >/dev/null
        read -r t m <"$work/time.txt"
        n=$(ls "$work/out" | wc -l)
        [ "$n" -eq "$COUNT" ] || echo "warning: $tool wrote $n of $COUNT photos"
        if [[ -z "${best[$tool]:-}" ]] || (($(echo "$t < ${best[$tool]}" | bc -l))); then
            best[$tool]=$t
        fi
        if [[ -z "${rss[$tool]:-}" ]] || ((m > rss[$tool])); then rss[$tool]=$m; fi
        echo "round $r $tool: $t s"
        if [ "$tool" = lumivorant ] && [ "$r" -eq 0 ]; then
            exiftool -q -q -Model -Artist -ImageSize "$work/out/IMG_0003.jpg" | sed 's/^/  output: /'
        fi
    done
done

# One 24-megapixel photo, one job: the peak of a single worker, upright and turned.
peak_one() {
    rm -rf "$work/out" && mkdir "$work/out"
    /usr/bin/time -f '%M' -o "$work/one.txt" "$LUMI" convert "$work/in/$1" \
        --output "$work/out" --format jpeg --quality 0.8 --jobs 1 --stages "$work/chain.plist" \
        >/dev/null
    cat "$work/one.txt"
}
one=$(peak_one IMG_0001.jpg)
turned=0  # the fourth photo is the first turned one
[ -f "$work/in/IMG_0003.jpg" ] && turned=$(peak_one IMG_0003.jpg)

rate() { echo "scale=2; $COUNT / $1" | bc -l; }
for tool in "${tools[@]}"; do
    printf '%-11s %7.2f s  %6.2f photos/s  peak RSS of one process %5d MiB\n' "$tool" \
        "${best[$tool]}" "$(rate "${best[$tool]}")" "$((rss[$tool] / 1024))"
done
echo "lumivorant, one 24 MP photo, 1 job: peak RSS $((one / 1024)) MiB" \
    "(turned by its Orientation: $((turned / 1024)) MiB)"
echo "throughput lumivorant / gm:     $(echo "scale=2; ${best[gm]} / ${best[lumivorant]}" | bc -l)x (goal ≥ 2)"
echo "time lumivorant / floor:        $(echo "scale=2; ${best[lumivorant]} / ${best[floor]}" | bc -l)x (goal ≤ 2)"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

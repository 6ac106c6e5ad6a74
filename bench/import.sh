#!/usr/bin/env bash
# Import speed: `lumivorant list` over a folder of 10,000 camera photos (a few real 12-megapixel
# JPEGs with camera metadata, hard-linked under 10,000 names), beside `exiv2 -pa` and
# `exiftool -fast` reading the same files, each using every core; then the time to the first batch
# and the memory of 100,000 loaded records (bench_library).
#
# Usage: bench/import.sh [BUILD] [PHOTOS]
#   BUILD   a Release build folder (default build/release)
#   PHOTOS  how many names (default 10000)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$here/build/release}
COUNT=${2:-10000}
JOBS=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src" "$work/DCIM/100CANON"
export XDG_CONFIG_HOME=$work/config

for i in 0 1 2 3; do
    f=$work/src/P$i.JPG
    gm convert -size 4000x3000 plasma:fractal -quality 92 "$f"
    exiftool -q -overwrite_original -Make=Canon '-Model=Canon EOS R5' \
        "-DateTimeOriginal=2024:05:0$((i + 1)) 10:00:00" -ExposureTime=0.004 -FNumber=2.8 \
        -ISO=800 -FocalLength=50 '-LensModel=RF50mm F1.8 STM' -Orientation#=1 \
        -Keywords=bench -Rating=3 -GPSLatitude=48.85 -GPSLatitudeRef=N "$f"
done
for ((i = 0; i < COUNT; i++)); do
    ln "$work/src/P$((i % 4)).JPG" "$(printf '%s/DCIM/100CANON/IMG_%05d.JPG' "$work" "$i")"
done
echo "photos: $COUNT names of 4 JPEGs 4000x3000 ($(du -h "$work/src/P0.JPG" | cut -f1) each), $JOBS cores"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

timed() {  # label command… — wall and CPU seconds (children included), photos per second
    /usr/bin/time -f "%e %U %S" -o "$work/time" "${@:2}" > /dev/null 2>&1 || true  # exiv2 exits
    read -r wall user sys < <(tail -1 "$work/time")                                # non-zero often
    awk -v l="$1" -v w="$wall" -v u="$user" -v s="$sys" -v n="$COUNT" \
        'BEGIN { printf "%-30s %6.2f s wall  %6.2f s CPU  %6.0f photos/s\n", l, w, u + s, n / w }'
}
files() { find "$work/DCIM" -name '*.JPG' -print0; }
export -f files
export work

cat "$work"/src/*.JPG > /dev/null  # all cached: every tool reads from memory
timed "lumivorant list" "$BUILD/src/app/lumivorant" list --format csv "$work/DCIM"
timed "exiv2 -pa (xargs -P$JOBS)" bash -c "files | xargs -0 -P $JOBS -n 250 exiv2 -pa"
timed "exiftool -fast (xargs -P$JOBS)" bash -c "files | xargs -0 -P $JOBS -n $((COUNT / JOBS + 1)) exiftool -fast -q"
"$BUILD/bench/bench_library" import "$work/DCIM"
"$BUILD/bench/bench_library" records 100000 "$work/src/P0.JPG"

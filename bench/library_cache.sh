#!/usr/bin/env bash
# The library cache at scale: `lumivorant list` over a generated library (bench/make_library_tree.sh:
# COUNT hard links to 256 real-sized camera JPEGs) with every file read (--no-cache: the import
# without a cache), with an empty cache (cold: read and written) and with a full one (warm); one
# photo replaced and listed again; then, on the full cache, the import session alone
# (bench_library: first batch, records from the cache, memory a photo) and the window
# (bench_browser_import: first photos in the grid, first screen of thumbnails, all loaded; with
# DISPLAY, or offscreen), first with the thumbnails still to make, then with them cached too.
#
# Usage: bench/library_cache.sh [BUILD] [COUNT] [TREE]
#   BUILD  a Release build folder (default build/release)
#   COUNT  photos (default 100000)
#   TREE   where the library is made and kept between runs (default /tmp/lumivorant-library-COUNT)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$here/build/release}
COUNT=${2:-100000}
TREE=${3:-/tmp/lumivorant-library-$COUNT}
LUMI=$BUILD/src/app/lumivorant
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache

"$here/bench/make_library_tree.sh" "$TREE" "$COUNT" 256
library=$TREE/2024
cat "$TREE"/originals/*.JPG > /dev/null  # every run reads from memory
echo "library: $COUNT names of 256 JPEGs 4000x3000 ($(du -sh "$TREE/originals" | cut -f1)), $(nproc) cores"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
baseline=$(/usr/bin/time -f %M "$LUMI" list --no-cache "$TREE/originals/P0000.JPG" 2>&1 >/dev/null | tail -1)

timed() {  # label output command… — wall, CPU (user + system), peak memory and its share a photo
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" "${@:3}" > "$2" 2> "$work/err" ||
        { cat "$work/err" >&2; exit 1; }
    read -r wall user sys peak < <(tail -1 "$work/time")
    awk -v l="$1" -v w="$wall" -v u="$user" -v s="$sys" -v m="$peak" -v b="$baseline" -v n="$COUNT" \
        'BEGIN { printf "%-34s %7.2f s wall %7.2f s CPU  peak %6.1f MiB (%4.0f bytes a photo over %4.1f MiB)\n",
                 l, w, u + s, m / 1024, (m - b) * 1024 / n, b / 1024 }'
}

timed "list --no-cache (every file read)" "$work/nocache.csv" "$LUMI" list --no-cache --format csv "$library"
timed "list, empty cache (cold)" "$work/cold.csv" "$LUMI" list --format csv "$library"
timed "list, full cache (warm)" "$work/warm.csv" "$LUMI" list --format csv "$library"
cmp -s "$work/cold.csv" "$work/warm.csv" && cmp -s "$work/nocache.csv" "$work/warm.csv" &&
    echo "the three listings are identical ($(($(wc -l < "$work/warm.csv") - 1)) photos)" ||
    { echo "LISTINGS DIFFER" >&2; exit 1; }
# One name replaced by a copy of its photo: same size and time, a new inode.
victim=$library/roll-000/IMG_000007.JPG
cp -p "$victim" "$work/copy.JPG" && mv "$work/copy.JPG" "$victim"
timed "list, one photo replaced" "$work/again.csv" "$LUMI" list --format csv "$library"
"$LUMI" cache --info | sed 's/^/  /'

"$BUILD/bench/bench_library" import "$library" "$XDG_CACHE_HOME/lumivorant/library.sqlite" |
    sed 's/^/session, warm: /'
"$BUILD/bench/bench_library" records 100000 "$TREE/originals/P0001.JPG"

if [ -x "$BUILD/bench/bench_browser_import" ]; then
    run_window() {
        if [ -n "${DISPLAY:-}" ]; then "$@"; else QT_QPA_PLATFORM=offscreen "$@"; fi
    }
    for pass in "thumbnails to make" "thumbnails cached"; do
        echo "window, library cache full, $pass:"
        LV_BENCH_CACHE_HOME=$XDG_CACHE_HOME run_window "$BUILD/bench/bench_browser_import" \
            "$library" 1600x1000 | sed -n '1,7p' | sed 's/^/  /'
    done
fi

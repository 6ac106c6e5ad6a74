#!/usr/bin/env bash
# Reading the properties (EXIF, IPTC, XMP, header facts) of a folder of 12-megapixel camera-like
# JPEGs, as an import does: ours (lv_read_properties, one job and all cores) beside `exiv2 -pa`
# and `exiftool -fast` over the same files in one run each. Figures are files per second,
# milliseconds per file and CPU milliseconds per file (user + system: comparable even on a busy
# machine); the best of ROUNDS rounds is kept. Files are in the page cache (the first round warms
# it), so the figures show the work per file, not the disk.
#
# Usage: bench/properties.sh [BUILD] [FILES] [ROUNDS]
#   BUILD   a Release build directory (default build/release)
#   FILES   how many file names (default 2000): 8 distinct photos hard-linked under many names
#   ROUNDS  timed rounds per tool (default 3; exiftool runs once)
# The folder is kept in $LV_BENCH_DIR (default /tmp)/lumivorant-bench-properties for later runs.
# LV_BENCH_PHOTOS names a folder of real camera JPEGs (maker notes and all) to read instead.
# Ours runs twice: as an import reads (no source blocks) and as a conversion reads (with them).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$here/build/release}
COUNT=${2:-2000}
ROUNDS=${3:-3}
READER="$BUILD/bench/lv_read_properties"
MAGICK=$(command -v convert-im6.q16 || command -v magick || command -v convert)
dir="${LV_BENCH_DIR:-/tmp}/lumivorant-bench-properties"
photos=${LV_BENCH_PHOTOS:-$dir/photos-$COUNT}

if [ ! -d "$photos" ]; then
    mkdir -p "$dir/originals" "$photos.tmp"
    for i in 0 1 2 3 4 5 6 7; do
        o="$dir/originals/IMG_$i.jpg"
        [ -f "$o" ] && continue
        # Fractal shading scaled up with sensor-like grain: about the size of a camera JPEG.
        "$MAGICK" -size 1000x750 -seed "$i" plasma:fractal -resize 4000x3000! \
            -attenuate 0.6 +noise Gaussian -sampling-factor 2x2 -quality 92 "$o"
        "$MAGICK" "$o" -thumbnail 160x120 -quality 80 "$dir/thumb.jpg"
        exiftool -q -overwrite_original -Make=Canon "-Model=Canon EOS 5D Mark IV" \
            -Orientation#=$((i % 2 ? 6 : 1)) "-DateTimeOriginal=2023:07:1$i 10:11:12" \
            "-CreateDate=2023:07:1$i 10:11:12" -ExposureTime=1/250 -FNumber=2.8 -ISO=400 \
            -FocalLength=35 -ExposureProgram#=3 -MeteringMode#=5 -Flash#=16 -WhiteBalance#=0 \
            "-LensModel=EF24-70mm f/2.8L II USM" -SerialNumber=0123456789 \
            -GPSLatitude=48.8584 -GPSLatitudeRef=N -GPSLongitude=2.2945 -GPSLongitudeRef=E \
            -GPSAltitude=35 "-Keywords=holiday" "-Keywords=Paris" "-Artist=A. Photographer" \
            "-Copyright=(c) 2023" -XMP:Rating=3 "-XMP:Title=Photo $i" \
            "-ThumbnailImage<=$dir/thumb.jpg" "$o"
    done
    for ((n = 0; n < COUNT; n++)); do
        ln "$dir/originals/IMG_$((n % 8)).jpg" "$(printf '%s.tmp/P%05d.jpg' "$photos" "$n")"
    done
    mv "$photos.tmp" "$photos"
fi
mapfile -t files < <(ls -d "$photos"/*.jpg)
size=$(stat -c %s "${files[0]}")
if [ -n "${LV_BENCH_PHOTOS:-}" ]; then
    echo "files: ${#files[@]} JPEGs of $photos (the first $((size / 1024)) KiB); $(nproc) cores"
else
    echo "files: ${#files[@]} JPEG names of 4000 × 3000 ($((size / 1024)) KiB each) with EXIF," \
        "IPTC, XMP and an EXIF thumbnail; $(nproc) cores"
fi
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) (a busy machine slows every tool)"
cat "${files[@]:0:8}" >/dev/null

# Wall-clock seconds of the best of ROUNDS runs (or $ROUNDS_OVERRIDE) of "$@", and the CPU
# seconds (user + system, all processes) of that run: CPU time stays meaningful on a busy machine.
best() {
    local b="" cpu="" t=$(mktemp)
    for ((r = 0; r < ${ROUNDS_OVERRIDE:-$ROUNDS}; r++)); do
        /usr/bin/time -o "$t" -f "%e %U %S" "$@" >/dev/null 2>&1 || true
        read -r wall user sys <"$t"
        if [ -z "$b" ] || (($(echo "$wall < $b" | bc))); then
            b=$wall
            cpu=$(echo "$user + $sys" | bc)
        fi
    done
    rm -f "$t"
    echo "$b $cpu"
}
report() {  # name "wall cpu"
    set -- "$1" $2
    printf '%-32s %7.2f s %6.0f files/s %6.3f ms per file   CPU %6.3f ms per file\n' "$1" "$2" \
        "$(echo "${#files[@]} / $2" | bc -l)" "$(echo "$2 * 1000 / ${#files[@]}" | bc -l)" \
        "$(echo "$3 * 1000 / ${#files[@]}" | bc -l)"
}
n=$(nproc)
report "lumivorant properties, 1 job" "$(best "$READER" --jobs 1 "$photos")"
report "lumivorant properties, $n jobs" "$(best "$READER" --jobs "$n" "$photos")"
report "lumivorant, to convert, 1 job" "$(best "$READER" --jobs 1 --source-blocks "$photos")"
report "exiv2 -pa (one process)" "$(best exiv2 -pa "${files[@]}")"
split="printf '%s\\0' \"\$@\" | xargs -0 -P $n -n $((${#files[@]} / n + 1)) exiv2 -pa"
report "exiv2 -pa ($n processes)" "$(best sh -c "$split" _ "${files[@]}")"
# exiftool is some thirty times slower: one round says enough.
report "exiftool -fast (one process)" "$(ROUNDS_OVERRIDE=1 best exiftool -fast "${files[@]}")"

#!/usr/bin/env bash
# A large photo library for the import and cache benches: DISTINCT real-sized camera JPEGs
# (4000 × 3000, cut from the desktop wallpapers under /usr/share/wallpapers — real photographs —
# or ImageMagick plasma when there are none), each with its own camera metadata (maker, model,
# lens, capture date, exposure, GPS, keywords, rating), and COUNT names for them: hard links in
# folders of 1,000 (ROOT/2024/roll-NNN/IMG_NNNNNN.JPG), so a 100,000-photo library takes the disk
# space of DISTINCT photos.
#
# Usage: bench/make_library_tree.sh ROOT [COUNT] [DISTINCT]   (defaults 100000 and 256; an
# existing ROOT with COUNT names is left as it is)
set -euo pipefail
root=${1:?usage: make_library_tree.sh ROOT [COUNT] [DISTINCT]}
COUNT=${2:-100000}
DISTINCT=${3:-256}
MAGICK=$(command -v convert-im6.q16 || command -v magick || command -v convert)
if [ -f "$root/.complete-$COUNT-$DISTINCT" ]; then exit 0; fi
rm -rf "$root"
mkdir -p "$root/originals"

mapfile -t sources < <(for d in /usr/share/wallpapers/*/contents/images; do
    ls -S "$d"/*.jpg 2>/dev/null | head -1 || true; done)
makers=("Canon|Canon EOS R5|RF24-105mm F4 L IS USM" "NIKON CORPORATION|NIKON Z 6_2|NIKKOR Z 24-70mm f/4 S"
        "SONY|ILCE-7M4|FE 35mm F1.8" "FUJIFILM|X-T5|XF16-80mmF4 R OIS WR")
for ((i = 0; i < DISTINCT; i++)); do
    f=$(printf '%s/originals/P%04d.JPG' "$root" "$i")
    if ((${#sources[@]})); then
        # Each wallpaper under several crops and turns: distinct pictures from a few sources.
        src=${sources[i % ${#sources[@]}]}
        turn=$(( (i / ${#sources[@]}) % 4 * 90 ))
        "$MAGICK" "$src" -rotate "$turn" -resize 4000x3000^ -gravity center -extent 4000x3000 \
            -quality $((84 + i % 10)) "$f"
    else
        "$MAGICK" -size 1000x750 -seed $((i + 1)) plasma:fractal -resize 4000x3000 \
            -quality 90 "$f"
    fi
    IFS='|' read -r make model lens <<<"${makers[i % 4]}"
    day=$((1 + i % 28)); month=$((1 + (i / 28) % 12))
    exiftool -q -overwrite_original "-Make=$make" "-Model=$model" "-LensModel=$lens" \
        "-DateTimeOriginal=2024:$(printf %02d $month):$(printf %02d $day) 1$((i % 10)):$((10 + i % 50)):00" \
        -ExposureTime=1/$((60 << (i % 5))) -FNumber=$((2 + i % 9)).8 -ISO=$((100 << (i % 6))) \
        -FocalLength=$((24 + i % 50)) -Orientation#=$((i % 7 == 0 ? 6 : 1)) \
        -Keywords=bench -Keywords="roll $((i % 12))" -Rating=$((i % 6)) \
        -GPSLatitude=$((40 + i % 10)).5 -GPSLatitudeRef=N -GPSLongitude=$((2 + i % 20)).25 \
        -GPSLongitudeRef=E "$f"
done
for ((i = 0; i < COUNT; i++)); do
    folder=$(printf '%s/2024/roll-%03d' "$root" $((i / 1000)))
    [ $((i % 1000)) -eq 0 ] && mkdir -p "$folder"
    ln "$(printf '%s/originals/P%04d.JPG' "$root" $((i % DISTINCT)))" \
        "$(printf '%s/IMG_%06d.JPG' "$folder" "$i")"
done
touch "$root/.complete-$COUNT-$DISTINCT"

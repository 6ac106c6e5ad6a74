#!/usr/bin/env bash
# A folder of many small real JPEG photos for the browser's import bench: 16 different 640 × 480
# photographs (cut from the desktop wallpapers under /usr/share/wallpapers, or ImageMagick plasma
# when there are none), each copied under its own name until COUNT files exist.
#
# Usage: bench/make_small_photos.sh FOLDER [COUNT]   (COUNT default 10000; an existing folder
# with COUNT photos is left as it is)
set -euo pipefail
out=${1:?usage: make_small_photos.sh FOLDER [COUNT]}
COUNT=${2:-10000}
MAGICK=$(command -v convert-im6.q16 || command -v magick || command -v convert)
mkdir -p "$out"
have=$(find "$out" -maxdepth 1 -name 'IMG_*.jpg' | wc -l)
if [ "$have" -ge "$COUNT" ]; then exit 0; fi

seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
# The largest picture of each wallpaper (a wallpaper comes in several sizes of one picture).
mapfile -t sources < <(for d in /usr/share/wallpapers/*/contents/images; do
    ls -S "$d"/*.jpg 2>/dev/null | head -1 || true; done | head -16)
for ((i = 0; i < 16; i++)); do
    if ((${#sources[@]})); then
        "$MAGICK" "${sources[i % ${#sources[@]}]}" -resize 640x480^ -gravity center \
            -extent 640x480 -quality 85 "$seeds/$i.jpg"
    else
        "$MAGICK" -size 640x480 -seed $((i + 1)) plasma:fractal -quality 85 "$seeds/$i.jpg"
    fi
done
for ((i = 0; i < COUNT; i++)); do
    cp "$seeds/$((i % 16)).jpg" "$(printf '%s/IMG_%05d.jpg' "$out" "$i")"
done

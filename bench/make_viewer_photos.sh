#!/usr/bin/env bash
# A folder of 24-megapixel JPEG photos (6000 × 4000, quality 90) for the viewer's bench: the
# desktop wallpapers under /usr/share/wallpapers enlarged (ImageMagick plasma when there are
# none), with a capture date each so that they keep their order.
#
# Usage: bench/make_viewer_photos.sh FOLDER [COUNT] [SAMPLING]   (COUNT default 8; SAMPLING the
# chroma subsampling, e.g. 2x2 for 4:2:0 as phones and most cameras write; ImageMagick's default
# at quality 90 is none; an existing folder with COUNT photos is left as it is)
set -euo pipefail
out=${1:?usage: make_viewer_photos.sh FOLDER [COUNT]}
COUNT=${2:-8}
SAMPLING=${3:-}
MAGICK=$(command -v convert-im6.q16 || command -v magick || command -v convert)
mkdir -p "$out"
have=$(find "$out" -maxdepth 1 -name 'IMG_*.jpg' | wc -l)
if [ "$have" -ge "$COUNT" ]; then exit 0; fi
mapfile -t sources < <(for d in /usr/share/wallpapers/*/contents/images; do
    ls -S "$d"/*.jpg 2>/dev/null | head -1 || true; done | head -"$COUNT")
for ((i = 0; i < COUNT; i++)); do
    file=$(printf '%s/IMG_%04d.jpg' "$out" "$i")
    if ((${#sources[@]})); then
        "$MAGICK" "${sources[i % ${#sources[@]}]}" -resize 6000x4000^ -gravity center \
            -extent 6000x4000 ${SAMPLING:+-sampling-factor "$SAMPLING"} -quality 90 "$file"
    else
        "$MAGICK" -size 6000x4000 -seed $((i + 1)) plasma:fractal \
            ${SAMPLING:+-sampling-factor "$SAMPLING"} -quality 90 "$file"
    fi
    if command -v exiftool >/dev/null; then
        exiftool -q -m -overwrite_original "-DateTimeOriginal=2025:05:01 10:00:$(printf %02d "$i")" \
            "$file"
    fi
done

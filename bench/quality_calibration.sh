#!/usr/bin/env bash
# Calibrates the lossy quality of WebP, AVIF, HEIC and JPEG XL against JPEG: each photo is
# written by `lumivorant convert` in every format at a grid of qualities, decoded again by the
# libraries' own tools, and scored against the source with butteraugli (Debian's package: the
# perceived difference, lower is better) and ImageMagick's PSNR. Prints one line per photo,
# format and quality (bytes, butteraugli, PSNR) to OUT-DIR/scores.tsv, then the mean per format
# and quality.
#
# Usage: bench/quality_calibration.sh LUMIVORANT OUT-DIR [QUALITIES [FORMATS]]
#   QUALITIES: space-separated 0..1 values (default "0.3 0.4 0.5 0.6 0.7 0.8 0.9 0.95");
#   FORMATS: default "jpeg webp avif heic jxl".
# Photos: the largest picture of the first eight wallpapers in /usr/share/wallpapers, cut to
# 1024 × 640 (butteraugli takes a second and a half a picture at that size).
set -euo pipefail
lv=${1:?usage: quality_calibration.sh LUMIVORANT OUT-DIR [QUALITIES]}
out=${2:?usage: quality_calibration.sh LUMIVORANT OUT-DIR [QUALITIES]}
qualities=${3:-"0.3 0.4 0.5 0.6 0.7 0.8 0.9 0.95"}
formats=${4:-"jpeg webp avif heic jxl"}
MAGICK=$(command -v convert-im6.q16 || command -v magick || command -v convert)
COMPARE=$(command -v compare-im6.q16 || command -v compare)
command -v butteraugli >/dev/null || { echo "butteraugli is missing (apt-get install butteraugli)" >&2; exit 1; }
mkdir -p "$out/src"
mapfile -t sources < <(for d in /usr/share/wallpapers/*/contents/images; do
    ls -S "$d"/*.jpg 2>/dev/null | head -1 || true; done | head -8)
for s in "${sources[@]}"; do
    name=$(basename "$(dirname "$(dirname "$(dirname "$s")")")")
    [ -f "$out/src/$name.png" ] ||
        "$MAGICK" "$s" -resize 1024x640^ -gravity center -extent 1024x640 "$out/src/$name.png"
done

decode() {  # FILE PNG
    case "$1" in
        *.webp) dwebp -quiet "$1" -o "$2" ;;
        *.jxl) djxl "$1" "$2" >/dev/null 2>&1 ;;
        *.avif | *.heic) heif-convert "$1" "$2" >/dev/null ;;
        *) "$MAGICK" "$1" "$2" ;;
    esac
}

tsv="$out/scores.tsv"
printf 'photo\tformat\tquality\tbytes\tbutteraugli\tpsnr\n' >"$tsv"
for q in $qualities; do
    for f in $formats; do
        dir="$out/$f-$q"
        "$lv" convert "$out"/src/*.png --format "$f" --quality "$q" --output "$dir" \
            --on-conflict replace >/dev/null
        for src in "$out"/src/*.png; do
            name=$(basename "$src" .png)
            file=$(ls "$dir/$name".*)
            decode "$file" "$dir/$name.decoded.png"
            ba=$(butteraugli "$src" "$dir/$name.decoded.png")
            psnr=$("$COMPARE" -metric PSNR "$src" "$dir/$name.decoded.png" null: 2>&1 || true)
            printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$f" "$q" "$(stat -c %s "$file")" "$ba" \
                "$psnr" >>"$tsv"
        done
    done
done
awk -F'\t' 'NR > 1 { k = $2 "\t" $3; n[k]++; b[k] += $4; ba[k] += $5; ss[k] += $6 }
    END { for (k in n) printf "%s\t%d\t%.3f\t%.2f\n", k, b[k] / n[k], ba[k] / n[k], ss[k] / n[k] }' \
    "$tsv" | sort -k1,1 -k2,2n >"$out/means.tsv"
printf 'format\tquality\tmean bytes\tbutteraugli\tPSNR\n'
cat "$out/means.tsv"

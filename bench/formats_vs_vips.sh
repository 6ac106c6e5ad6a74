#!/usr/bin/env bash
# WebP, AVIF, HEIC and JPEG XL written by `lumivorant convert` beside libvips writing the same
# photos at matched quality, and the encoder speeds that our settings were chosen from.
#
#   ours   `lumivorant convert --format F --jobs 1` at the default quality (0.8), one process
#   vips   `vips copy photo.jpg out.F[Q=…]` with libvips' own defaults otherwise; Q is searched
#          (bisection) until the mean PSNR over the photos is within 0.5 dB of ours
# Both decode the same JPEG photos and use every core. PSNR is against the decoded source, over
# all samples (ImageMagick's compare); outputs are decoded with vips (djxl for JPEG XL).
# Times are the best of ROUNDS runs over all photos; sizes the sum of the files.
#
# Then, for each encoder, the size and time of its speed settings around ours, through the
# libraries' own tools (cwebp -m, heif-enc -p speed / x265 preset, cjxl -e) on the same photos.
#
# Usage: bench/formats_vs_vips.sh [BUILD_DIR] [PHOTOS] [ROUNDS]
#   BUILD_DIR  a Release build with lumivorant (default build/release)
#   PHOTOS     how many of the wallpapers' photographs (default 4, 2560 × 1600)
#   ROUNDS     timed runs per tool (default 3)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build/release}" && pwd)
COUNT=${2:-4}
ROUNDS=${3:-3}
LUMI=$build/src/app/lumivorant
[ -x "$LUMI" ] || { echo "build it first: $LUMI" >&2; exit 1; }
for tool in vips convert compare djxl cwebp heif-enc cjxl bc; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in"

# Photographs (not renderings) among Debian's wallpapers.
i=0
for name in Autumn Path FallenLeaf ColorfulCups EveningGlow OneStandsOut; do
    f=/usr/share/wallpapers/$name/contents/images/2560x1600.jpg
    [ -f "$f" ] || continue
    cp "$f" "$work/in/$name.jpg"
    convert "$f" -strip "$work/in/$name.png"  # the reference pixels
    i=$((i + 1))
    [ "$i" -ge "$COUNT" ] && break
done
[ "$i" -gt 0 ] || { echo "no wallpaper photographs found (plasma-workspace-wallpapers)" >&2; exit 1; }
photos=("$work"/in/*.jpg)

now() { date +%s.%N; }
# best TIME of ROUNDS runs of a command (seconds)
best_of() {
    local best="" t0 t1 t
    for _ in $(seq "$ROUNDS"); do
        t0=$(now); "$@" >/dev/null 2>&1; t1=$(now)
        t=$(echo "$t1 - $t0" | bc)
        if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" -eq 1 ]; then best=$t; fi
    done
    echo "$best"
}
bytes() { cat "$@" | wc -c; }
# mean PSNR of the files in DIR (extension EXT) against the reference PNGs
psnr() {
    local dir=$1 ext=$2 sum=0 n=0 p
    for photo in "${photos[@]}"; do
        local stem; stem=$(basename "$photo" .jpg)
        if [ "$ext" = jxl ]; then
            djxl "$dir/$stem.jxl" "$work/decoded.png" >/dev/null 2>&1
        else
            vips copy "$dir/$stem.$ext" "$work/decoded.png[strip]"
        fi
        # compare prints the PSNR on stderr, possibly run together with a warning.
        p=$(compare -metric PSNR "$work/in/$stem.png" "$work/decoded.png" null: 2>&1 |
            grep -Eo '[0-9]+\.[0-9]+' | head -1 || true)
        [ -n "$p" ] || { echo "no PSNR for $dir/$stem.$ext" >&2; exit 1; }
        sum=$(echo "$sum + $p" | bc -l); n=$((n + 1))
    done
    printf '%.2f' "$(echo "$sum / $n" | bc -l)"
}

ours() {  # FORMAT OUT
    rm -rf "$2"; mkdir -p "$2"
    "$LUMI" convert "${photos[@]}" --format "$1" --jobs 1 --output "$2"
}
vips_all() {  # EXT Q OUT
    rm -rf "$3"; mkdir -p "$3"
    for photo in "${photos[@]}"; do
        local options="Q=$2"
        [ "$1" = avif ] && options="$options,compression=av1"
        [ "$1" = heic ] && options="$options,compression=hevc"
        vips copy "$photo" "$3/$(basename "$photo" .jpg).$1[$options]"
    done
}

echo "Photos: $i × 2560 × 1600 JPEG; best of $ROUNDS runs; $(nproc) cores (shared, loaded)"
echo
echo "| Format | ours: size | PSNR | time | vips Q | vips: size | PSNR | time | size ours/vips | time ours/vips |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for format in webp avif heic jxl; do
    ours "$format" "$work/ours"
    our_size=$(bytes "$work"/ours/*."$format")
    our_psnr=$(psnr "$work/ours" "$format")
    our_time=$(best_of ours "$format" "$work/ours")
    # Bisection on Q for the PSNR closest to ours.
    lo=1 hi=100 q=75 v_psnr=0
    for _ in 1 2 3 4 5 6 7; do
        q=$(((lo + hi) / 2))
        vips_all "$format" "$q" "$work/vips"
        v_psnr=$(psnr "$work/vips" "$format")
        d=$(echo "$v_psnr - $our_psnr" | bc -l)
        if [ "$(echo "${d#-} <= 0.25" | bc)" -eq 1 ]; then break; fi
        if [ "$(echo "$d < 0" | bc)" -eq 1 ]; then lo=$((q + 1)); else hi=$((q - 1)); fi
        [ "$lo" -gt "$hi" ] && break
    done
    v_size=$(bytes "$work"/vips/*."$format")
    v_time=$(best_of vips_all "$format" "$q" "$work/vips")
    printf '| %s | %s | %s dB | %.2f s | %s | %s | %s dB | %.2f s | %.3f | %.2f |\n' \
        "$format" "$our_size" "$our_psnr" "$our_time" "$q" "$v_size" "$v_psnr" "$v_time" \
        "$(echo "$our_size / $v_size" | bc -l)" "$(echo "$our_time / $v_time" | bc -l)"
done

echo
echo "Encoder speed settings (the libraries' own tools, quality as ours; ours marked *):"
echo
echo "| Encoder | Setting | size | time |"
echo "|---|---|---|---|"
speed_row() {  # LABEL SETTING EXT COMMAND-WITH-IN-OUT…
    local label=$1 setting=$2 ext=$3; shift 3
    run_all() {
        for photo in "${photos[@]}"; do
            local stem; stem=$(basename "$photo" .jpg)
            local cmd=("${@//IN/$work/in/$stem.png}")
            cmd=("${cmd[@]//OUT/$work/speed/$stem.$ext}")
            "${cmd[@]}"
        done
    }
    rm -rf "$work/speed"; mkdir -p "$work/speed"
    local t; t=$(best_of run_all "$@")
    printf '| %s | %s | %s | %.2f s |\n' "$label" "$setting" "$(bytes "$work"/speed/*."$ext")" "$t"
}
for m in 2 4 6; do
    mark=""; [ "$m" = 4 ] && mark="*"
    speed_row "WebP (libwebp)" "method $m$mark" webp cwebp -quiet -q 80 -m "$m" IN -o OUT
done
for s in 4 6 8; do
    mark=""; [ "$s" = 6 ] && mark="*"
    speed_row "AVIF (aom)" "speed $s$mark" avif heif-enc -q 80 -p "speed=$s" IN -o OUT
done
for p in medium fast faster; do
    mark=""; [ "$p" = fast ] && mark="*"
    speed_row "HEIC (x265)" "preset $p$mark" heic heif-enc -q 80 -p "preset=$p" IN -o OUT
done
for e in 5 7 8; do
    mark=""; [ "$e" = 7 ] && mark="*"
    speed_row "JPEG XL (libjxl)" "effort $e$mark" jxl cjxl --quiet -d 1.9 -e "$e" IN OUT
done

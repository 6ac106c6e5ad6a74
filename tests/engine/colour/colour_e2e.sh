#!/usr/bin/env bash
# What `lumivorant convert` writes of each kind of photo, checked against libvips and against
# what the photo has.
#
#   ramps: gray, RGB, CMYK (with a profile), CIE L*a*b*, 16-bit gray and RGB ramps through every
#          output format at the default settings; each output, brought to 8-bit sRGB by libvips
#          (PDF: its image, BMP: through ImageMagick), against libvips's own sRGB of the source.
#          Prints PSNR and the largest difference per source and format.
#   kept:  every source kind through every format: the output keeps the photo's model, depth and
#          transparency, or the run says what it dropped (a note naming the format); an opaque
#          photo never gets an alpha channel, a gray one stays one channel where it can.
#
# Usage: colour_e2e.sh LUMIVORANT WORK-DIR SCENARIO
set -euo pipefail
lv=${1:?usage: colour_e2e.sh LUMIVORANT WORK-DIR SCENARIO}
work=${2:?}
scenario=${3:?}
here=$(cd "$(dirname "$0")" && pwd)
MAGICK=$(command -v convert-im6.q16 || command -v magick || command -v convert || true)
for tool in vips vipsheader python3; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps)"; exit 1; }
done
[ -n "$MAGICK" ] || { echo "FAIL: ImageMagick is missing (scripts/install-deps)"; exit 1; }
rm -rf "$work"
mkdir -p "$work"
profile=/usr/share/color/icc/ghostscript/default_cmyk.icc
srgb=/usr/share/color/icc/colord/sRGB.icc
for f in "$profile" "$srgb"; do
    [ -f "$f" ] || { echo "FAIL: $f is missing (libgs-common, icc-profiles-free/colord-data)"; exit 1; }
done
python3 "$here/colour_fixtures.py" "$work/src" "$profile"
formats="png tiff jpeg jpeg2000 jxl webp avif heic gif bmp pdf"
failures=0
problems=()
fail() { problems+=("FAIL: $*"); failures=$((failures + 1)); }

# FILE OUT.v: 8-bit sRGB without alpha (flattened over white), as libvips reads FILE.
to_srgb() {
    local file=$1 out=$2 in=$1
    case "$file" in
        *.bmp) "$MAGICK" "$file" "$out.png" && in=$out.png ;;
        *.pdf) python3 "$here/pdf_image.py" "$file" "$out.pnm" && in=$out.pnm ;;
    esac
    local kind
    kind=$(vipsheader -f interpretation "$in")
    case "$kind" in
        # CMYK with the profile's own intent, as the converter's default takes it: the press
        # profile says perceptual, which libvips does not apply when importing (it takes relative
        # colorimetric, 26 levels apart here), so ImageMagick converts these.
        *CMYK* | *cmyk*) "$MAGICK" "$in" -intent Perceptual -profile "$srgb" "$out.c.png" &&
            vips copy "$out.c.png" "$out.t.v" ;;
        *LAB* | *lab*) vips colourspace "$in" "$out.x.v" xyz &&
            vips colourspace "$out.x.v" "$out.t.v" srgb ;;
        *) vips colourspace "$in" "$out.t.v" srgb ;;
    esac
    if [ "$(vipsheader -f bands "$out.t.v")" = 4 ]; then
        vips flatten "$out.t.v" "$out.f.v" --background 255 && mv "$out.f.v" "$out.t.v"
    fi
    vips cast "$out.t.v" "$out" uchar
}

# A B: "PSNR MAXDIFF" of two 8-bit images of one size.
compare() {
    vips subtract "$1" "$2" "$work/d.v"
    vips multiply "$work/d.v" "$work/d.v" "$work/sq.v"
    vips abs "$work/d.v" "$work/a.v"
    local mse max
    mse=$(vips avg "$work/sq.v")
    max=$(vips max "$work/a.v")
    awk -v m="$mse" -v x="$max" 'BEGIN {
        p = m > 0 ? 10 * log(255 * 255 / m) / log(10) : 99; printf "%.1f %d\n", p, x }'
}

ramps() {
    printf '%-8s' source
    for f in $formats; do printf '%12s' "$f"; done
    printf '\n'
    for s in gray rgb cmyk lab gray16 rgb16; do
        src=$(ls "$work/src/$s".*)
        to_srgb "$src" "$work/$s.ref.v"
        printf '%-8s' "$s"
        for f in $formats; do
            "$lv" convert "$src" --format "$f" --output "$work/$f" >/dev/null 2>"$work/err" ||
                { fail "$s → $f: $(cat "$work/err")"; continue; }
            out=$(ls "$work/$f/$s".*)
            to_srgb "$out" "$work/$s.$f.v"
            read -r psnr max < <(compare "$work/$s.ref.v" "$work/$s.$f.v")
            printf '%12s' "$psnr/$max"
            # Lossless formats hold the pixels: within a rounding step of libvips (Lab: within
            # 2, the connection-space table, and CMYK within 2, lcms's two routes); lossy ones
            # within their coding, the palette of GIF within its dithering.
            case $f in
                png | tiff | bmp | pdf)
                    limit=1
                    # CMYK: lcms's 8-bit and float routes; Lab: the connection-space table.
                    case $s in lab | cmyk) limit=2 ;; esac
                    # The Lab ramp's coloured half leaves sRGB in the shadows, where each clips
                    # in its own way: its neutral half is held to the limit, all of it to a PSNR.
                    if [ "$s" = lab ]; then
                        vips crop "$work/$s.ref.v" "$work/n1.v" 0 0 256 16
                        vips crop "$work/$s.$f.v" "$work/n2.v" 0 0 256 16
                        read -r psnr max < <(compare "$work/n1.v" "$work/n2.v")
                        read -r whole _ < <(compare "$work/$s.ref.v" "$work/$s.$f.v")
                        awk -v p="$whole" 'BEGIN { exit !(p >= 40) }' ||
                            fail "$s → $f: PSNR $whole dB against libvips"
                    fi
                    [ "$max" -le "$limit" ] || fail "$s → $f differs from libvips by $max levels" ;;
                gif) awk -v p="$psnr" 'BEGIN { exit !(p >= 28) }' ||
                    fail "$s → $f: PSNR $psnr dB against libvips" ;;
                *) awk -v p="$psnr" 'BEGIN { exit !(p >= 34) }' ||
                    fail "$s → $f: PSNR $psnr dB against libvips" ;;
            esac
        done
        printf '\n'
    done
    # The shadows of gray: untagged gray is sRGB-curve gray, so gray to gray is the identity.
    "$lv" convert "$work/src/gray.png" --format png --output "$work/gray-id" >/dev/null 2>&1
    vips subtract "$work/src/gray.png" "$work/gray-id/gray.png" "$work/gd.v"
    vips abs "$work/gd.v" "$work/ga.v"
    awk -v m="$(vips max "$work/ga.v")" 'BEGIN { exit !(m == 0) }' ||
        fail "gray → gray PNG changed the gray levels"
    [ "$(vipsheader -f bands "$work/gray-id/gray.png")" = 1 ] || fail "gray → gray PNG gained bands"
}

# FILE: "model bits alpha" of a written file, as libvips reads it.
layout_of() {
    local file=$1 in=$1
    case "$file" in *.bmp) "$MAGICK" "$file" "$file.png" && in=$file.png ;; esac
    case "$file" in *.pdf) echo "rgb 8 -"; return ;; esac
    local bands fmt kind model bits alpha=no
    bands=$(vipsheader -f bands "$in")
    fmt=$(vipsheader -f format "$in")
    kind=$(vipsheader -f interpretation "$in")
    case "$kind" in
        *CMYK* | *cmyk*) model=cmyk; [ "$bands" = 5 ] && alpha=yes ;;
        *LAB* | *lab*) model=lab
            # Four bands packing L, a and b (LABQ coding), or Lab and alpha.
            case "$(vipsheader -f coding "$in")" in *LABQ*) ;; *) [ "$bands" = 4 ] && alpha=yes ;; esac ;;
        *B_W* | *b-w* | *GREY16* | *grey16*) model=gray; [ "$bands" = 2 ] && alpha=yes ;;
        *) model=rgb; [ "$bands" = 4 ] && alpha=yes ;;
    esac
    case "$fmt" in *UCHAR* | *uchar*) bits=8 ;; *USHORT* | *ushort*) bits=16 ;; *) bits=32 ;; esac
    echo "$model $bits $alpha"
}

kept() {
    # source: model bits transparent
    declare -A has=([gray]="gray 8 no" [rgb]="rgb 8 no" [rgba]="rgb 8 yes" [gray16]="gray 16 no"
        [rgb16]="rgb 16 no" [cmyk]="cmyk 8 no" [lab]="lab 8 no")
    printf '%-8s' source
    for f in $formats; do printf '%-16s' "$f"; done
    printf '\n'
    for s in gray rgb rgba gray16 rgb16 cmyk lab; do
        src=$(ls "$work/src/$s".*)
        read -r model bits alpha <<<"${has[$s]}"
        printf '%-8s' "$s"
        for f in $formats; do
            "$lv" convert "$src" --format "$f" --output "$work/k-$f" >/dev/null 2>"$work/notes" ||
                { fail "$s → $f: $(cat "$work/notes")"; continue; }
            out=$(ls "$work/k-$f/$s".*)
            read -r m b a <<<"$(layout_of "$out")"
            printf '%-16s' "$m/$b/$a$(grep -q 'note:' "$work/notes" && echo ' n')"
            noted() { grep -q "note: .*$1" "$work/notes"; }
            # Gray written as RGB loses nothing and needs no note.
            if [ "$m" != "$model" ] && ! { [ "$model" = gray ] && [ "$m" = rgb ]; }; then
                noted "cannot store" || fail "$s → $f: $model written as $m without a note"
            fi
            if [ "$b" -lt "$bits" ] && [ "$f" != pdf ]; then
                noted "$bits-bit" || fail "$s → $f: $bits-bit written as $b-bit without a note"
            fi
            if [ "$alpha" = yes ] && [ "$a" = no ]; then
                noted transparency || fail "$s → $f: transparency dropped without a note"
            fi
            [ "$alpha" = no ] && [ "$a" = yes ] && fail "$s → $f: an opaque photo got an alpha channel"
            if [ "$model" = gray ] && [ "$m" = rgb ]; then
                case $f in png | tiff | jpeg | jpeg2000 | jxl) fail "$s → $f: gray became RGB" ;; esac
            fi
        done
        printf '\n'
    done
}

case "$scenario" in
    ramps) ramps ;;
    kept) kept ;;
    *) echo "unknown scenario $scenario"; exit 2 ;;
esac
if [ "$failures" -gt 0 ]; then
    printf '%s\n' "${problems[@]}"
    echo "$failures failed"
    exit 1
fi
echo "colour $scenario: all passed"

#!/usr/bin/env bash
# Times the same Lanczos-3 reduction of a 24-megapixel photo (6000 × 4000 → 2048 × 1365) with our
# scaler, ImageMagick (`convert -filter Lanczos -resize`) and libvips (`vips resize`,
# `vipsthumbnail`), then compares the results with ImageMagick's numerically and side by side.
#
# Usage: bench/compare_resize.sh [BUILD_DIR] [PHOTO]
#   BUILD_DIR  a Release build with lv_resize_ppm built (default build/release)
#   PHOTO      any image ImageMagick reads; default: a 24 MP mosaic of the photographs in
#              Debian's plasma-workspace-wallpapers, or a synthetic texture when that is missing.
# Every tool reads an uncompressed copy already in the page cache (PPM, vips' .v, ImageMagick's
# .mpc) and writes uncompressed output, so decoding and encoding cost next to nothing. Wall times
# are the best of five runs. Results go to $WORK (default /tmp/lv-compare-resize).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build/release}" && pwd)"
photo="${2:-}"
work="${WORK:-/tmp/lv-compare-resize}"
resizer="$build/bench/lv_resize_ppm"
[ -x "$resizer" ] || { echo "build lv_resize_ppm first: cmake --build $build --target lv_resize_ppm" >&2; exit 1; }
for tool in convert compare vips vipsthumbnail; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps)" >&2; exit 1; }
done
mkdir -p "$work"
cd "$work"

W=6000 H=4000 OW=2048 OH=1365
if [ -z "$photo" ]; then
  photo="$work/photo24.png"
  if [ ! -f "$photo" ]; then
    walls=/usr/share/wallpapers
    names=(Path Autumn BytheWater ColdRipple EveningGlow FallenLeaf DarkestHour Path Autumn)
    if [ -f "$walls/Path/contents/images/2560x1600.jpg" ]; then
      # Nine different 2000 × 1334 crops of real photographs at full resolution, tiled 3 × 3.
      for i in "${!names[@]}"; do
        convert "$walls/${names[$i]}/contents/images/2560x1600.jpg" \
          -crop "2000x1334+$((i * 61))+$((i * 29))" +repage "tile$i.png"
      done
      montage tile[0-8].png -tile 3x3 -geometry +0+0 mosaic.png 2>/dev/null
      convert mosaic.png -crop "${W}x${H}+0+0" +repage "$photo"
    else
      echo "plasma-workspace-wallpapers not installed: using a synthetic texture" >&2
      convert -size "${W}x${H}" -seed 7 plasma:forestgreen-sienna -blur 0x0.5 "$photo"
    fi
  fi
fi

convert "$photo" -resize "${W}x${H}!" -depth 8 -type TrueColor in.ppm
vips copy in.ppm in.v
convert in.ppm in.mpc

# Best of five runs of "$@": "wall_ms cpu_ms" (cpu = user + system over all threads, which a
# busy machine disturbs less than the wall clock).
best() {
  local bw=999999 bc=999999 t0 t1 ms cpu
  for _ in 1 2 3 4 5; do
    t0=$(date +%s%N)
    /usr/bin/time -f "%U %S" -o cpu.txt "$@" >/dev/null 2>&1
    t1=$(date +%s%N)
    ms=$(((t1 - t0) / 1000000))
    cpu=$(awk '{printf "%d", ($1 + $2) * 1000}' cpu.txt)
    [ "$ms" -lt "$bw" ] && bw=$ms
    [ "$cpu" -lt "$bc" ] && bc=$cpu
  done
  echo "$bw $bc"
}

scale=$(python3 -c "print($OW / $W)")
ours=$(best "$resizer" in.ppm ours.ppm $OW $OH)
kernel=$("$resizer" in.ppm ours.ppm $OW $OH 2>&1 | sed -n 's/scale \([0-9.]*\) ms/\1/p')
vipsr=$(best vips resize in.v vips.v "$scale" --kernel lanczos3)
vipst=$(best vipsthumbnail in.v --size "${OW}x" -o vthumb.v)
im=$(best convert in.mpc -filter Lanczos -resize "${OW}x${OH}!" im.ppm)
vips copy vips.v vips.ppm

echo "Resize ${W}x${H} -> ${OW}x${OH}, 8-bit RGB, $(nproc) cores, best of 5, ms (wall / CPU):"
printf '  %-40s %6s %6s\n' "lumivorant scaleLanczos3 (whole tool)" $ours
printf '  %-40s %6s\n' "lumivorant scaleLanczos3 (kernel, wall)" "$kernel"
printf '  %-40s %6s %6s\n' "vips resize --kernel lanczos3" $vipsr
printf '  %-40s %6s %6s\n' "vipsthumbnail" $vipst
printf '  %-40s %6s %6s\n' "ImageMagick -filter Lanczos -resize" $im
python3 - $ours $vipsr $vipst $im <<'EOF'
import sys
ow, oc, vrw, vrc, vtw, vtc, iw, ic = map(float, sys.argv[1:])
print(f"  ratios to ours (wall / CPU): vips resize {vrw / ow:.2f} / {vrc / oc:.2f}, "
      f"vipsthumbnail {vtw / ow:.2f} / {vtc / oc:.2f}, ImageMagick {iw / ow:.2f} / {ic / oc:.2f}")
EOF

echo "Difference from ImageMagick's result (0..255 levels; PSNR in dB):"
for who in ours vips; do
  # compare exits 1 when the images differ, which they do.
  rmse=$(compare -metric RMSE "$who.ppm" im.ppm null: 2>&1 | sed 's/ .*//' || true)
  psnr=$(compare -metric PSNR "$who.ppm" im.ppm null: 2>&1 || true)
  peak=$(compare -metric PAE "$who.ppm" im.ppm null: 2>&1 | sed 's/ .*//' || true)
  python3 -c "print(f'  {\"$who\":5} RMSE {float($rmse) / 257:.3f}  peak {float($peak) / 257:.0f}  PSNR $psnr')"
done
# A crop of each at 1:1 with an amplified difference, for looking at.
crop="600x400+700+450"
convert ours.ppm im.ppm -compose difference -composite -evaluate multiply 16 -crop "$crop" +repage \
  diff16.png
convert \( ours.ppm -crop "$crop" +repage \) \( im.ppm -crop "$crop" +repage \) \
  \( vips.ppm -crop "$crop" +repage \) diff16.png +append side-by-side.png
echo "Side by side (ours | ImageMagick | vips | difference × 16): $work/side-by-side.png"

#!/usr/bin/env bash
# Builds the ImageSource fuzzer (libFuzzer + AddressSanitizer + UBSan), makes a seed
# corpus of small files in every format, and optionally runs it:
#   fuzz/build.sh            build into build/fuzz
#   fuzz/build.sh run 300    build, then fuzz for 300 seconds (findings land in build/fuzz/findings)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build/fuzz"
mkdir -p "$out/corpus" "$out/findings"

src="$root/src/platform"
sources=(
  "$root/fuzz/ImageSourceFuzzer.cpp"
  "$src"/imageio/{ImageSource,CodecTable,MetadataReader,MetadataMapping,Thumbnail,TypeIdentifiers}.cpp
  "$src"/imageio/{Jpeg,Png,Tiff,Gif,Jpeg2000,Bmp,Webp,Heif,Raw}Decoder.cpp
  "$src/value/Value.cpp" "$src/graphics/PixelBuffer.cpp" "$src/color/ColorSpace.cpp"
)
pkgs="exiv2 libjpeg libpng libtiff-4 libopenjp2 libwebp libwebpdemux libheif libraw_r lcms2 zlib"
flags=(-std=c++20 -g -O1 -Wno-deprecated-declarations -I"$root/src")
# shellcheck disable=SC2046
libs=($(pkg-config --cflags --libs $pkgs) -lgif)
fuzzer_rt=$(ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a 2>/dev/null | tail -n 1)

# clang's own instrumentation when it compiles the tree; otherwise GCC with trace-pc coverage fed
# to libFuzzer through CoverageShim.c.
if clang++ "${flags[@]}" -fsyntax-only "$root/src/platform/value/Value.cpp" 2>/dev/null; then
  clang++ "${flags[@]}" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    "${sources[@]}" "${libs[@]}" -o "$out/imagesource_fuzzer"
else
  [ -n "$fuzzer_rt" ] || { echo "libFuzzer runtime (clang) not found" >&2; exit 1; }
  echo "fuzz/build.sh: clang cannot compile the tree; using GCC with trace-pc coverage" >&2
  gcc -O1 -c "$root/fuzz/CoverageShim.c" -o "$out/CoverageShim.o"
  g++ "${flags[@]}" -fsanitize=address,undefined -fsanitize-coverage=trace-pc \
    -fno-sanitize-recover=undefined "${sources[@]}" "$out/CoverageShim.o" \
    -Wl,--allow-multiple-definition "$fuzzer_rt" "${libs[@]}" -o "$out/imagesource_fuzzer"
fi

# Seeds: one small file per format and layout.
if [ -z "$(ls -A "$out/corpus")" ]; then
  c="$out/corpus"
  convert -size 24x16 gradient:red-blue "$c/seed.ppm"
  convert "$c/seed.ppm" -quality 80 "$c/seed.jpg"
  convert "$c/seed.ppm" -colorspace CMYK "$c/seed-cmyk.jpg"
  convert "$c/seed.ppm" -interlace JPEG "$c/seed-progressive.jpg"
  convert "$c/seed.ppm" PNG24:"$c/seed.png"
  convert "$c/seed.ppm" -alpha set -channel A -evaluate set 50% PNG32:"$c/seed-alpha.png"
  convert "$c/seed.ppm" -colors 8 PNG8:"$c/seed-palette.png"
  convert "$c/seed.ppm" -compress LZW "$c/seed.tif"
  convert "$c/seed.ppm" -depth 16 -define tiff:tile-geometry=16x16 "$c/seed-tiled16.tif"
  convert "$c/seed.ppm" -colorspace CMYK -interlace Plane "$c/seed-cmyk-planar.tif"
  convert "$c/seed.ppm" "$c/seed.gif"
  convert "$c/seed.ppm" BMP3:"$c/seed.bmp"
  convert "$c/seed.ppm" -colors 8 -compress RLE BMP3:"$c/seed-rle.bmp"
  convert "$c/seed.ppm" "$c/seed.webp"
  opj_compress -n 2 -i "$c/seed.ppm" -o "$c/seed.jp2" >/dev/null
  heif-enc -q 50 "$c/seed.png" -o "$c/seed.heic" >/dev/null
  exiftool -q -overwrite_original -Make=Fuzz -Keywords=a -GPSLatitude=1 -XMP:Rating=2 "$c/seed.jpg"
  rm -f "$c/seed.ppm"
fi

if [ "${1:-}" = "run" ]; then
  "$out/imagesource_fuzzer" -max_total_time="${2:-300}" -rss_limit_mb=4096 -timeout=20 \
    -artifact_prefix="$out/findings/" "$out/corpus" 2>&1 | tail -n 40
fi

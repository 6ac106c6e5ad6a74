#!/usr/bin/env bash
# Builds the fuzz targets against the engine libraries (the "fuzz" CMake preset: LV_FUZZ=ON,
# libFuzzer + AddressSanitizer + UBSan), makes a seed corpus per target, and optionally runs one:
#   fuzz/build.sh                      build into build/fuzz
#   fuzz/build.sh run TARGET [SECONDS] build, then fuzz TARGET for SECONDS (default 300)
# TARGET is imagesource, propertylist, lvimage or imageservice_message. Findings land in build/fuzz/findings/TARGET.
# Run one target at a time: each uses a whole core.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build/fuzz"
targets=(imagesource propertylist lvimage imageservice_message)

cmake --preset fuzz -S "$root" >/dev/null
cmake --build "$out" -j"$(nproc)" --target "${targets[@]/%/_fuzzer}"

seed_imagesource() {  # one small file per format and layout
  local c=$1
  convert -size 24x16 gradient:red-blue "$c/seed.ppm"
  convert "$c/seed.ppm" -quality 80 "$c/seed.jpg"
  convert "$c/seed.ppm" -colorspace CMYK "$c/seed-cmyk.jpg"
  convert "$c/seed.ppm" -interlace JPEG "$c/seed-progressive.jpg"
  # Wide enough for the thumbnail of 48 px to be read from the block means (1/8 scale), with
  # 4:2:0 and with restart markers inside MCU rows.
  convert -size 400x24 gradient:red-blue -quality 50 "$c/seed-wide.jpg"
  convert -size 400x24 gradient:red-blue ppm:- | cjpeg -sample 2x1 -restart 3B -outfile "$c/seed-wide-restarts.jpg"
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
  # JPEG XL: lossless, lossy, alpha, 16-bit, an animation and a recompressed JPEG with EXIF.
  cjxl --quiet -d 0 "$c/seed.png" "$c/seed-lossless.jxl"
  cjxl --quiet -d 2 "$c/seed.png" "$c/seed-lossy.jxl"
  cjxl --quiet -d 0 "$c/seed-alpha.png" "$c/seed-alpha.jxl"
  convert "$c/seed.ppm" -depth 16 "$c/seed16.png" && cjxl --quiet -d 0 "$c/seed16.png" "$c/seed16.jxl"
  convert -delay 10 "$c/seed.ppm" -negate "$c/seed.ppm" "$c/anim.gif" && cjxl --quiet "$c/anim.gif" "$c/seed-anim.jxl"
  rm -f "$c/seed16.png" "$c/anim.gif"
  # Photoshop: RGB (PackBits), gray, CMYK, 16-bit and a large document.
  convert "$c/seed.ppm" "$c/seed.psd"
  convert "$c/seed.ppm" -colorspace Gray "$c/seed-gray.psd"
  convert "$c/seed.ppm" -colorspace CMYK "$c/seed-cmyk.psd"
  convert "$c/seed.ppm" -depth 16 -compress None "$c/seed16.psd"
  convert "$c/seed.ppm" PSB:"$c/seed.psb"
  exiftool -q -overwrite_original -Make=Fuzz -Keywords=a -GPSLatitude=1 -XMP:Rating=2 "$c/seed.jpg"
  cjxl --quiet "$c/seed.jpg" "$c/seed-recompressed.jxl"
  # A camera-like JPEG whose EXIF thumbnail serves small thumbnails.
  convert -size 96x64 gradient:red-blue -quality 80 "$c/seed-exifthumb.jpg"
  convert "$c/seed-exifthumb.jpg" -resize 64x43! "$c/thumb.jpg"
  exiftool -q -overwrite_original "-ThumbnailImage<=$c/thumb.jpg" "$c/seed-exifthumb.jpg"
  rm -f "$c/thumb.jpg"
  rm -f "$c/seed.ppm"
}

seed_propertylist() {  # XML and binary lists like presets, settings and service messages
  local c=$1
  cat >"$c/preset.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>name</key><string>Web &amp; mail – 1024 px</string>
  <key>stages</key>
  <array>
    <dict><key>stageIdentifier</key><integer>3</integer><key>stageIsActive</key><true/>
      <key>scale</key><real>0.5</real><key>created</key><date>2024-02-29T12:00:00Z</date></dict>
    <dict><key>stageIdentifier</key><integer>-7</integer><key>stageIsActive</key><false/>
      <key>font</key><data>AAECAwQFBgc=</data><key>empty</key><array/><key>none</key><dict/></dict>
  </array>
</dict>
</plist>
PLIST
  python3 - "$c" <<'PY'
import datetime, plistlib, sys
d = sys.argv[1]
value = {"ConvertImageFormat": "public.jpeg", "MinFileSize": 2**40, "neg": -5, "pi": 3.25,
         "when": datetime.datetime(2020, 1, 2, 3, 4, 5), "blob": bytes(range(40)),
         "text": "naïve ☃ " * 3, "nested": [[1, [2, [3, {"k": True}]]], {"a": 1.0e300}],
         "shared": ["same"] * 4, "big": [{"i": i, "s": str(i)} for i in range(20)]}
with open(f"{d}/settings.bplist", "wb") as f:
    plistlib.dump(value, f, fmt=plistlib.FMT_BINARY)
with open(f"{d}/message.bplist", "wb") as f:
    plistlib.dump({"request": "thumbnail", "path": "/home/u/Pictures/a.jpg", "maxPixelSize": 256,
                   "reply": {"width": 3, "height": 2, "data": bytes(24)}}, f,
                  fmt=plistlib.FMT_BINARY)
with open(f"{d}/settings.plist", "wb") as f:
    plistlib.dump(value, f)
PY
}

seed_lvimage() {  # archives the decoding service sends: several layouts and colour spaces
  local c=$1
  python3 - "$c" <<'PY'
import plistlib, struct, sys
d = sys.argv[1]
def archive(name, w, h, bpc, bpp, info, model, extra=None, rowbytes=None):
    rb = rowbytes or (w * bpp + 7) // 8
    a = {"buffer.width": w,
         "buffer.height": h, "buffer.rowBytes": rb, "format.bitsPerComponent": bpc,
         "format.bitsPerPixel": bpp, "format.bitmapInfo": info, "format.version": 0,
         "format.renderingIntent": 0, "format.colorSpace.model": model}
    if w and h:
        a["buffer.data"] = bytes((i * 37) & 255 for i in range(rb * h))
    a.update(extra or {})
    with open(f"{d}/{name}.bplist", "wb") as f:
        plistlib.dump(a, f, fmt=plistlib.FMT_BINARY)
archive("rgba8", 4, 3, 8, 32, 3, 1, {"format.colorSpace.name": "sRGB"})
archive("gray16", 5, 2, 16, 16, 0x1000, 0, {"format.colorSpace.name": "GenericGray"}, rowbytes=12)
archive("rgbafloat", 2, 2, 32, 128, 0x2103, 1, {"format.colorSpace.name": "sRGB"})
archive("cmyk8", 3, 3, 8, 32, 0, 2, {"format.colorSpace.name": "GenericCMYK"})
archive("indexed", 4, 2, 8, 8, 0, 5, {"format.colorSpace.base.name": "sRGB",
        "format.colorSpace.tableCount": 4, "format.colorSpace.table": bytes(range(12))})
archive("decode", 3, 1, 8, 8, 0, 0, {"format.colorSpace.name": "GenericGray",
        "format.decode": struct.pack("<2d", 1.0, 0.0)})
archive("nopixels", 0, 0, 8, 32, 3, 1, {"format.colorSpace.name": "sRGB"})
PY
}

seed_imageservice_message() {  # frames of requests and replies as the socket carries them
  local c=$1
  python3 - "$c" <<'PY'
import plistlib, struct, sys
d = sys.argv[1]
uuid = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"
def frame(name, message):
    body = plistlib.dumps(message, fmt=plistlib.FMT_BINARY)
    open(f"{d}/{name}.frame", "wb").write(struct.pack(">I", len(body)) + body)
frame("thumbnail", {"actionUUID": uuid, "actionName": "get_thumbnail", "sourcePaths": ["/p/a.jpg"],
      "readOptions": {"CreateThumbnailWithTransform": True, "ThumbnailMaxPixelSize": 256}})
frame("image", {"actionUUID": uuid, "actionName": "get_image", "sourcePaths": ["/p/a.jpg", "/p/b"]})
frame("error", {"actionUUID": uuid, "error": {"code": 259, "description": "x", "reason": "y"}})
frame("reply", {"actionUUID": uuid, "image": {"buffer.data": bytes(range(24)), "buffer.height": 2,
      "buffer.width": 3, "buffer.rowBytes": 12, "format.bitsPerComponent": 8,
      "format.bitsPerPixel": 32, "format.bitmapInfo": 3, "format.version": 0,
      "format.renderingIntent": 0, "format.colorSpace.model": 1,
      "format.colorSpace.name": "sRGB"}, "metadata": {"PixelWidth": 3}})
PY
}

for t in "${targets[@]}"; do
  mkdir -p "$out/corpus/$t" "$out/findings/$t"
  [ -n "$(ls -A "$out/corpus/$t")" ] || "seed_$t" "$out/corpus/$t"
done

if [ "${1:-}" = "run" ]; then
  t=${2:?which target: ${targets[*]}}
  # GCC's UBSan runtime ends the process on its own; aborting lets libFuzzer save the input.
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:abort_on_error=1}
  "$out/fuzz/${t}_fuzzer" -max_total_time="${3:-300}" -rss_limit_mb=4096 -timeout=20 \
    -artifact_prefix="$out/findings/$t/" "$out/corpus/$t" 2>&1 | tail -n 40
fi

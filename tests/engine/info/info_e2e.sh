#!/usr/bin/env bash
# `lumivorant info` end to end: a camera-like JPEG shows what exiftool shows; --plist is a valid
# property list; unreadable files give a message naming them and a non-zero status.
set -euo pipefail
lumivorant=$1
work=$2/$3
rm -rf "$work" && mkdir -p "$work" && cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

convert -size 640x480 gradient:navy-orange -quality 90 photo.jpg
exiftool -q -overwrite_original -Make=Canon '-Model=Canon EOS R5' '-DateTimeOriginal=2024:05:06 07:08:09' \
  -ExposureTime=0.01 -FNumber=4 -ISO=800 -Orientation#=8 -GPSLatitude=51.5 -GPSLatitudeRef=N \
  -Keywords=London photo.jpg

case $3 in
camera-photo)
  out=$("$lumivorant" info photo.jpg)
  for want in 'PixelWidth: 640' 'PixelHeight: 480' 'Orientation: 8' 'Make: "Canon"' \
              'Model: "Canon EOS R5"' 'DateTimeOriginal: "2024:05:06 07:08:09"' 'ExposureTime: 0.01' \
              'FNumber: 4' 'ISOSpeedRatings: (800)' 'Latitude: 51.5' 'LatitudeRef: "N"' \
              'Keywords: ("London")'; do
    grep -qF "$want" <<<"$out" || fail "missing '$want' in: $out"
  done
  [ "$(exiftool -s3 -Make photo.jpg)" = Canon ] || fail "fixture"
  ;;
plist)
  "$lumivorant" info --plist photo.jpg > out.plist
  python3 - <<'PY' || fail "plist"
import plistlib
docs = plistlib.load(open("out.plist", "rb"))
p = docs[0]["Properties"]
assert docs[0]["TypeIdentifier"] == "public.jpeg"
assert p["PixelWidth"] == 640 and p["Orientation"] == 8
assert p["{Exif}"]["ISOSpeedRatings"] == [800]
assert p["{IPTC}"]["Keywords"] == ["London"]
PY
  ;;
unreadable)
  head -c 1000 /dev/urandom > broken.jpg
  : > empty.png
  set +e
  "$lumivorant" info photo.jpg broken.jpg empty.png missing.tif > out.txt 2> err.txt
  status=$?
  set -e
  [ $status -ne 0 ] || fail "exit status 0 for unreadable files"
  grep -qF "PixelWidth: 640" out.txt || fail "readable file not printed"
  for name in broken.jpg empty.png missing.tif; do
    grep -qF "Could not load an image from “$name”." err.txt || fail "no message for $name: $(cat err.txt)"
  done
  ;;
*) fail "unknown scenario $3" ;;
esac
echo ok

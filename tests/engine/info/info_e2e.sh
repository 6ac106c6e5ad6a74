#!/usr/bin/env bash
# `lumivorant info` end to end: a camera-like JPEG reads as a photographer's tool shows it, --raw
# as stored, --plist and --json as valid documents; a phone's HEIC (XMP ending with a NUL) still
# makes a property list; unreadable files give a message naming them and a non-zero status.
set -euo pipefail
lumivorant=$1
work=$2/$3
rm -rf "$work" && mkdir -p "$work" && cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
export TZ=Europe/Berlin

convert -size 640x480 gradient:navy-orange -quality 90 photo.jpg
exiftool -q -overwrite_original -Make=Canon '-Model=Canon EOS R5' '-DateTimeOriginal=2024:05:06 07:08:09' \
  -ExposureTime=0.01 -FNumber=4 -ISO=800 -Orientation#=8 -GPSLatitude=51.5 -GPSLatitudeRef=N \
  -Keywords=London -FocalLength=6.765 -FocalLengthIn35mmFormat=24 -EXIF:Flash#=24 \
  -EXIF:MeteringMode#=3 -ExposureProgram#=3 -WhiteBalance#=1 -XMP-dc:Title=Thames photo.jpg

case $3 in
camera-photo)
  out=$("$lumivorant" info photo.jpg)
  for want in 'PixelWidth: 640' 'Orientation: 8 (Rotated 90° CW)' 'Make: Canon' \
              'Model: Canon EOS R5' 'DateTimeOriginal: 2024:05:06 07:08:09' \
              'ExposureTime: 1/100 s' 'FNumber: f/4' 'ISOSpeedRatings: 800' \
              'FocalLength: 6.8 mm (35 mm equivalent: 24 mm)' \
              'Flash: Flash did not fire, auto mode' 'MeteringMode: Spot' \
              'ExposureProgram: Aperture priority' 'WhiteBalance: Manual' \
              "Latitude: 51° 30' 0.00'' N" 'Keywords: London' 'dc:title: Thames'; do
    grep -qF "$want" <<<"$out" || fail "missing '$want' in: $out"
  done
  grep -q 'XMP: <' <<<"$out" && fail "the XMP packet is shown as its size: $out"
  [ "$(exiftool -s3 -Make photo.jpg)" = Canon ] || fail "fixture"
  ;;
raw)
  out=$("$lumivorant" info --raw photo.jpg)
  for want in 'PixelWidth: 640' 'Orientation: 8' 'Make: "Canon"' 'Model: "Canon EOS R5"' \
              'DateTimeOriginal: "2024:05:06 07:08:09"' 'ExposureTime: 0.01' 'FNumber: 4' \
              'ISOSpeedRatings: (800)' 'Flash: 24' 'MeteringMode: 3' 'Latitude: 51.5' \
              'LatitudeRef: "N"' 'Keywords: ("London")' 'XMP: <'; do
    grep -qF "$want" <<<"$out" || fail "missing '$want' in: $out"
  done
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
json)
  "$lumivorant" info --json photo.jpg > out.json
  "$lumivorant" info --plist photo.jpg > out.plist
  # The same document as the property list: keys, numbers as numbers, data as base64.
  python3 - <<'PY' || fail "json"
import base64, json, plistlib
docs = json.load(open("out.json"))
plist = plistlib.load(open("out.plist", "rb"))
def same(j, p, path):
    if isinstance(p, dict):
        assert isinstance(j, dict) and list(j) == list(p), path
        for k in p:
            same(j[k], p[k], path + "/" + k)
    elif isinstance(p, list):
        assert isinstance(j, list) and len(j) == len(p), path
        for i, (a, b) in enumerate(zip(j, p)):
            same(a, b, f"{path}[{i}]")
    elif isinstance(p, bytes):
        assert base64.b64decode(j) == p, path
    elif isinstance(p, float):
        assert isinstance(j, (int, float)) and abs(j - p) < 1e-9 * max(1, abs(p)), path
    else:
        assert j == p and type(j) == type(p), (path, j, p)
same(docs, plist, "")
assert docs[0]["Properties"]["{Exif}"]["FNumber"] == 4
PY
  ;;
heic)
  # A phone's HEIC: its XMP item ends with a NUL, which no property-list text may hold.
  exiftool -q -overwrite_original -Make=Apple '-Model=iPhone 15 Pro' photo.jpg
  python3 - <<'PY'
d = open("photo.jpg", "rb").read()
i = d.find(b"http://ns.adobe.com/xap/1.0/\x00")
n = int.from_bytes(d[i - 2:i], "big")
seg = d[i - 4:i - 2 + n]
new = seg[:2] + (n + 1).to_bytes(2, "big") + seg[4:] + b"\x00"
open("phone.jpg", "wb").write(d[:i - 4] + new + d[i - 2 + n:])
PY
  heif-enc -q 60 phone.jpg -o phone.heic > /dev/null
  "$lumivorant" info --plist phone.heic > out.plist 2> err.txt || fail "info --plist failed: $(cat err.txt)"
  python3 - <<'PY' || fail "heic plist"
import plistlib
p = plistlib.load(open("out.plist", "rb"))[0]["Properties"]
assert p["{TIFF}"]["Make"] == "Apple"
assert p["{IPTC}"]["ObjectName"] == "Thames"
assert b"\x00" not in p["{SourceMetadata}"]["XMP"].encode()
PY
  "$lumivorant" info --json phone.heic | python3 -c 'import json,sys; json.load(sys.stdin)' || fail "heic json"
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

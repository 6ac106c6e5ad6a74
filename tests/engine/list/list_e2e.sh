#!/usr/bin/env bash
# `lumivorant list` end to end: every photo of a camera-card-like tree with the values exiftool
# reads, non-images ignored, csv and plist output well formed, hostile files never a crash.
set -euo pipefail
lumivorant=$1
work=$2/$3
rm -rf "$work" && mkdir -p "$work" && cd "$work"
export XDG_CONFIG_HOME=$work/config  # default settings: every type, any size
fail() { echo "FAIL: $*" >&2; exit 1; }

card=$work/card
mkdir -p "$card/DCIM/100CANON" "$card/DCIM/101CANON" "$card/MISC"
cd "$card/DCIM/100CANON"
convert -size 600x400 gradient:navy-orange -quality 90 IMG_0001.JPG
exiftool -q -overwrite_original -Make=Canon '-Model=Canon EOS R5' \
  '-DateTimeOriginal=2024:05:06 07:08:09' -ExposureTime=0.004 -FNumber=2.8 -ISO=800 \
  -Orientation#=6 -Keywords=London -Keywords=Bridge -Rating=3 IMG_0001.JPG
convert -size 300x200 xc:red IMG_0002.PNG
cp IMG_0001.JPG IMG_0003.dat          # a photo under a name that hides it
echo "not a photo" > IMG_0004.JPG     # a name that lies the other way
echo "card info" > README.TXT
cp IMG_0001.JPG .IMG_0005.JPG         # hidden
cd ../101CANON
convert -size 64x48 xc:blue -depth 16 IMG_0100.TIF
ln -s .. loop
ln -s nowhere.jpg broken.jpg
cd "$card/MISC"
echo '<xml/>' > AUTPRINT.MRK
cd "$work"

case $3 in
camera-card)
  "$lumivorant" list "$card" > out.txt 2> err.txt || fail "status $?: $(cat err.txt)"
  [ "$(wc -l < out.txt)" -eq 4 ] || fail "expected 4 photos: $(cat out.txt)"
  p=$card/DCIM/100CANON
  grep -qxF "$p/IMG_0001.JPG	public.jpeg	400x600	2024-05-06 07:08:09	Canon EOS R5	3	London, Bridge" out.txt ||
    fail "IMG_0001: $(cat out.txt)"
  grep -qF "$p/IMG_0002.PNG	public.png	300x200" out.txt || fail "PNG: $(cat out.txt)"
  grep -qF "$p/IMG_0003.dat	public.jpeg	400x600" out.txt || fail "hidden JPEG: $(cat out.txt)"
  grep -qF "$card/DCIM/101CANON/IMG_0100.TIF	public.tiff	64x48" out.txt || fail "TIFF"
  grep -qF "IMG_0004.JPG" out.txt && fail "listed a text file"
  grep -qF "IMG_0004.JPG: not a photo" err.txt || fail "no note for IMG_0004: $(cat err.txt)"
  grep -qF "broken.jpg: broken symbolic link" err.txt || fail "broken link: $(cat err.txt)"
  grep -qF "loop: folder already listed" err.txt || fail "loop: $(cat err.txt)"
  grep -qF "1 hidden item skipped" err.txt || fail "hidden: $(cat err.txt)"
  # The values agree with exiftool's reading of the same file.
  [ "$(exiftool -s3 -n -ISO "$p/IMG_0001.JPG")" = 800 ] || fail fixture
  line=$("$lumivorant" list --format csv --fields name,iso,exposure-time,f-number,orientation \
         "$p/IMG_0001.JPG" 2>/dev/null | tail -1)
  want="IMG_0001.JPG,$(exiftool -s3 -n -ISO -ExposureTime -FNumber -Orientation "$p/IMG_0001.JPG" | paste -sd,)"
  [ "$line" = "$want" ] || fail "csv '$line' != exiftool '$want'"
  # Minimum photo size from the settings: 0.1 gives 112 pixels, so only the two big photos stay.
  "$lumivorant" list "$card" > /dev/null 2>&1
  python3 - "$work/config/lumivorant/settings.plist" <<'PY'
import plistlib, sys, os
os.makedirs(os.path.dirname(sys.argv[1]), exist_ok=True)
plistlib.dump({"MinImageSize": 0.1, "UndesirableFileTypes": ["public.png"]}, open(sys.argv[1], "wb"))
PY
  "$lumivorant" list --fields name "$card" > small.txt 2>/dev/null
  [ "$(sort small.txt | paste -sd' ')" = "IMG_0001.JPG IMG_0003.dat" ] || fail "screened: $(cat small.txt)"
  ;;
formats)
  "$lumivorant" list --format csv --fields path,keywords "$card" > out.csv 2>/dev/null
  "$lumivorant" list --format plist --fields name,width,capture-date,keywords "$card" > out.plist 2>/dev/null
  python3 - <<'PY' || fail "csv/plist"
import csv, plistlib
rows = list(csv.DictReader(open("out.csv")))
assert len(rows) == 4, rows
assert any(r["keywords"] == "London, Bridge" for r in rows), rows
docs = plistlib.load(open("out.plist", "rb"))
first = [d for d in docs if d["name"] == "IMG_0001.JPG"][0]
assert first["width"] == 600 and first["keywords"] == ["London", "Bridge"], first
assert first["capture-date"].year == 2024
assert "keywords" not in [d for d in docs if d["name"] == "IMG_0002.PNG"][0]
PY
  set +e
  "$lumivorant" list --fields nonsense "$card" > /dev/null 2> err.txt; s1=$?
  "$lumivorant" list "$work/missing" > /dev/null 2> err2.txt; s2=$?
  set -e
  [ $s1 -eq 2 ] && grep -qF "unknown field" err.txt || fail "bad field: $s1 $(cat err.txt)"
  [ $s2 -eq 1 ] && grep -qF "does not exist" err2.txt || fail "missing path: $s2 $(cat err2.txt)"
  ;;
hostile)
  mkdir hostile && cd hostile
  convert -size 200x150 xc:gray whole.jpg
  head -c 700 whole.jpg > cut.jpg
  head -c 5000 /dev/urandom > noise.jpg
  printf '\xff\xd8\xff' > tiny.jpg
  : > empty.png
  printf 'II*\0\xff\xff\xff\x7f' > badifd.tif
  printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR\x7f\xff\xff\xff\x7f\xff\xff\xff\x08\x02\0\0\0' > huge.png
  cd ..
  "$lumivorant" list --fields name,pixel-size hostile > out.txt 2> err.txt ||
    fail "status $?: $(cat err.txt)"
  grep -qxF "whole.jpg	200x150" out.txt || fail "intact photo: $(cat out.txt)"
  grep -qF "empty.png" out.txt && fail "empty file listed"
  ;;
*) fail "unknown scenario $3" ;;
esac
echo ok

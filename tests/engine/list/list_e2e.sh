#!/usr/bin/env bash
# `lumivorant list` end to end: every photo of a camera-card-like tree with the values exiftool
# reads, non-images ignored, csv and plist output well formed, hostile files never a crash.
set -euo pipefail
lumivorant=$1
work=$2/$3
rm -rf "$work" && mkdir -p "$work" && cd "$work"
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache  # default settings: every type, any size
fail() { echo "FAIL: $*" >&2; exit 1; }
# The card holds a file that cannot be read (IMG_0004.JPG), which makes the exit status 1;
# card_list runs list on it when only the listing matters.
card_list() { "$lumivorant" list "$@" || [ $? -eq 1 ]; }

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
  # A photo asked for that cannot be read makes the exit status 1.
  status=0
  "$lumivorant" list "$card" > out.txt 2> err.txt || status=$?
  [ $status -eq 1 ] || fail "status $status: $(cat err.txt)"
  [ "$(wc -l < out.txt)" -eq 4 ] || fail "expected 4 photos: $(cat out.txt)"
  p=$card/DCIM/100CANON
  grep -qxF "$p/IMG_0001.JPG	public.jpeg	400x600	2024-05-06 07:08:09	Canon EOS R5	3	London, Bridge" out.txt ||
    fail "IMG_0001: $(cat out.txt)"
  grep -qF "$p/IMG_0002.PNG	public.png	300x200" out.txt || fail "PNG: $(cat out.txt)"
  grep -qF "$p/IMG_0003.dat	public.jpeg	400x600" out.txt || fail "hidden JPEG: $(cat out.txt)"
  grep -qF "$card/DCIM/101CANON/IMG_0100.TIF	public.tiff	64x48" out.txt || fail "TIFF"
  grep -qF "IMG_0004.JPG" out.txt && fail "listed a text file"
  grep -qF "IMG_0004.JPG: cannot be read: It is no JPEG image" err.txt ||
    fail "no note for IMG_0004: $(cat err.txt)"
  grep -qxF "lumivorant list: 1 file could not be read" err.txt || fail "count: $(cat err.txt)"
  grep -qF "broken.jpg: broken symbolic link" err.txt || fail "broken link: $(cat err.txt)"
  grep -qF "loop: folder already listed" err.txt || fail "loop: $(cat err.txt)"
  grep -qF "1 hidden item skipped" err.txt || fail "hidden: $(cat err.txt)"
  grep -qF "100CANON/.IMG_0005.JPG: hidden, skipped" err.txt || fail "hidden not named: $(cat err.txt)"
  grep -qF "README.TXT: not a photo, skipped" err.txt || fail "non-photo not named: $(cat err.txt)"
  # Without the unreadable file every photo asked for is read: status 0.
  "$lumivorant" list "$card/DCIM/100CANON/IMG_0001.JPG" "$card/DCIM/100CANON/IMG_0002.PNG" > /dev/null 2>&1 ||
    fail "status $? with photos that all read"
  # The values agree with exiftool's reading of the same file.
  [ "$(exiftool -s3 -n -ISO "$p/IMG_0001.JPG")" = 800 ] || fail fixture
  line=$(card_list --format csv --fields name,iso,exposure-time,f-number,orientation \
         "$p/IMG_0001.JPG" 2>/dev/null | tail -1)
  want="IMG_0001.JPG,$(exiftool -s3 -n -ISO -ExposureTime -FNumber -Orientation "$p/IMG_0001.JPG" | paste -sd,)"
  [ "$line" = "$want" ] || fail "csv '$line' != exiftool '$want'"
  # Minimum photo size from the settings: 0.1 gives 112 pixels, so only the two big photos stay.
  card_list "$card" > /dev/null 2>&1
  python3 - "$work/config/lumivorant/settings.plist" <<'PY'
import plistlib, sys, os
os.makedirs(os.path.dirname(sys.argv[1]), exist_ok=True)
plistlib.dump({"MinImageSize": 0.1, "UndesirableFileTypes": ["public.png"]}, open(sys.argv[1], "wb"))
PY
  card_list --fields name "$card" > small.txt 2>/dev/null
  [ "$(sort small.txt | paste -sd' ')" = "IMG_0001.JPG IMG_0003.dat" ] || fail "screened: $(cat small.txt)"
  ;;
formats)
  card_list --format csv --fields path,keywords "$card" > out.csv 2>/dev/null
  card_list --format plist --fields name,width,capture-date,keywords "$card" > out.plist 2>/dev/null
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
  status=0
  "$lumivorant" list --fields name,pixel-size hostile > out.txt 2> err.txt || status=$?
  [ $status -eq 1 ] || fail "status $status: $(cat err.txt)"
  grep -qxF "whole.jpg	200x150" out.txt || fail "intact photo: $(cat out.txt)"
  grep -qF "empty.png" out.txt && fail "empty file listed"
  # Each file that looks like a photo and cannot be read is named with its reason, then counted.
  # (cut.jpg keeps its header: it is listed, and only its pixels fail.)
  for f in noise.jpg tiny.jpg empty.png badifd.tif huge.png; do
    grep -qF "hostile/$f: cannot be read: " err.txt || fail "$f not named: $(cat err.txt)"
  done
  grep -qF "empty.png: cannot be read: The file is empty." err.txt || fail "empty: $(cat err.txt)"
  grep -qxF "lumivorant list: 5 files could not be read" err.txt || fail "count: $(cat err.txt)"
  ;;
cache)
  # The second run reads the cache: the same lines; an edited photo is read again.
  card_list --fields path,rating,pixel-size,capture-date "$card" > first.txt 2> first.err
  [ -s "$XDG_CACHE_HOME/lumivorant/library.sqlite" ] || fail "no cache was made"
  "$lumivorant" cache --info > info.txt || fail "cache --info"
  grep -qxF "Records: 5 files in 2 folders" info.txt || fail "info: $(cat info.txt)"
  card_list --fields path,rating,pixel-size,capture-date "$card" > second.txt 2> second.err
  diff first.txt second.txt || fail "the cached listing differs"
  diff first.err second.err || fail "the cached notes differ"
  exiftool -q -overwrite_original -Rating=5 "$card/DCIM/100CANON/IMG_0001.JPG"
  card_list --fields name,rating "$card" > third.txt 2>/dev/null
  grep -qxF "IMG_0001.JPG	5" third.txt || fail "edited photo: $(cat third.txt)"
  # --no-cache reads the files and leaves the cache alone.
  before=$(stat -c %Y%s "$XDG_CACHE_HOME/lumivorant/library.sqlite")
  exiftool -q -overwrite_original -Rating=4 "$card/DCIM/100CANON/IMG_0001.JPG"
  card_list --no-cache --fields name,rating "$card" > nocache.txt 2>/dev/null
  grep -qxF "IMG_0001.JPG	4" nocache.txt || fail "--no-cache: $(cat nocache.txt)"
  [ "$(stat -c %Y%s "$XDG_CACHE_HOME/lumivorant/library.sqlite")" = "$before" ] ||
    fail "--no-cache wrote the cache"
  # Files that vanished leave the cache at the next walk of their folder.
  rm "$card/DCIM/100CANON/IMG_0002.PNG"
  card_list "$card" > /dev/null 2>&1
  "$lumivorant" cache --info | grep -qxF "Records: 4 files in 2 folders" || fail "vanished file kept"
  # Three processes at once on a new cache: the same lines, no complaint.
  "$lumivorant" cache --clear | grep -qF "Removed 4 records" || fail "clear"
  "$lumivorant" cache --info | grep -qxF "Records: 0 files in 0 folders" || fail "not cleared"
  for n in 1 2 3; do
    card_list --fields path,rating "$card" > "p$n.txt" 2> "p$n.err" &
  done
  wait
  for n in 1 2 3; do
    grep -qF "library cache" "p$n.err" && fail "process $n: $(cat "p$n.err")"
  done
  [ "$(wc -l < p1.txt)" -eq 3 ] || fail "three photos: $(cat p1.txt)"
  cmp p1.txt p2.txt && cmp p1.txt p3.txt || fail "the processes listed differently"
  # A damaged cache is moved aside, said, and made afresh.
  echo "this is no database" > "$XDG_CACHE_HOME/lumivorant/library.sqlite"
  rm -f "$XDG_CACHE_HOME/lumivorant/library.sqlite-wal" "$XDG_CACHE_HOME/lumivorant/library.sqlite-shm"
  card_list --fields path,rating "$card" > damaged.txt 2> damaged.err ||
    fail "damaged cache: $(cat damaged.err)"
  cmp damaged.txt p1.txt || fail "listing with a damaged cache"
  grep -qF "was damaged" damaged.err || fail "no message: $(cat damaged.err)"
  [ -f "$XDG_CACHE_HOME/lumivorant/library.sqlite.damaged" ] || fail "not moved aside"
  "$lumivorant" cache --info | grep -qxF "Records: 4 files in 2 folders" || fail "not rebuilt"
  ;;
grouping)
  # Photos of two cameras over two years, rated, in the UTC zone so dates read as written.
  export TZ=UTC
  mkdir trip && cd trip
  shoot() {  # name make model date rating [keyword]
    convert -size 60x40 xc:gray "$1"
    exiftool -q -overwrite_original "-Make=$2" "-Model=$3" "-DateTimeOriginal=$4" "-Rating=$5" \
      ${6:+"-Keywords=$6"} "$1"
  }
  shoot a.jpg Canon 'Canon EOS R5' '2023:05:06 07:08:09' 4 Holiday
  shoot b.jpg Canon 'Canon EOS R5' '2024:01:02 10:00:00' 2
  shoot c.jpg NIKON D850 '2024:03:02 10:00:00' 5
  shoot d.jpg NIKON D850 '2024:03:01 10:00:00' 3 holiday
  convert -size 60x40 xc:gray e.jpg && exiftool -q -overwrite_original -Rating=3 e.jpg
  convert -size 30x20 xc:blue -depth 16 f.png
  cd ..
  "$lumivorant" list trip --group 'capture year, camera' --where 'rating >= 3' \
    --sort 'capture date' --fields name,rating > out.txt 2> err.txt || fail "status $?: $(cat err.txt)"
  # e.jpg states no date: its file's (made now) dates it, by the same rule as everywhere.
  printf '%s\n' '2023 › Canon EOS R5 (1 photo)' 'a.jpg	4' '' \
    '2024 › NIKON D850 (2 photos)' 'd.jpg	3' 'c.jpg	5' '' \
    "$(date +%Y) › Unknown Camera (1 photo)" 'e.jpg	3' > want.txt
  diff want.txt out.txt || fail "grouped listing"
  # A preset by name, descending order, every row or any row.
  "$lumivorant" list trip --group 'file type + format' --sort 'name,desc' --fields name > out.txt 2>/dev/null
  grep -qxF 'JPEG image › Gray › 8 bits per channel › No alpha channel (5 photos)' out.txt ||
    fail "preset: $(cat out.txt)"
  [ "$(grep -c . out.txt)" -eq 8 ] || fail "preset groups: $(cat out.txt)"
  [ "$(sed -n 2p out.txt)" = e.jpg ] || fail "descending: $(cat out.txt)"
  "$lumivorant" list trip --where 'keywords contains HOLIDAY' --where 'file type is png' --any \
    --sort name --fields name > out.txt 2>/dev/null
  [ "$(paste -sd' ' out.txt)" = "a.jpg d.jpg f.png" ] || fail "any row: $(cat out.txt)"
  "$lumivorant" list trip --where 'keywords contains HOLIDAY' --where 'file type is png' \
    --fields name > out.txt 2> err.txt
  [ ! -s out.txt ] && grep -qF "no photo matches the filter" err.txt || fail "every row: $(cat out.txt)"
  "$lumivorant" list trip --group camera --format csv --fields name --sort name > out.csv 2>/dev/null
  python3 - <<'PY' || fail "csv groups"
import csv
rows = [(r["group"], r["name"]) for r in csv.DictReader(open("out.csv"))]
assert rows == [("Unknown Camera", "e.jpg"), ("Unknown Camera", "f.png"),
                ("Canon EOS R5", "a.jpg"), ("Canon EOS R5", "b.jpg"),
                ("NIKON D850", "c.jpg"), ("NIKON D850", "d.jpg")], rows
PY
  # By folder, named from the folder given on; by rating (unrated with no stars), best last.
  mkdir -p trip/day2 && convert -size 60x40 xc:gray trip/day2/g.jpg
  "$lumivorant" list trip --group folder --sort name --fields name > out.txt 2>/dev/null
  printf '%s\n' 'trip (6 photos)' a.jpg b.jpg c.jpg d.jpg e.jpg f.png '' \
    'trip/day2 (1 photo)' g.jpg > want.txt
  diff want.txt out.txt || fail "folder groups"
  "$lumivorant" list trip --group rating --sort name --fields name > out.txt 2>/dev/null
  printf '%s\n' 'No Rating (2 photos)' f.png g.jpg '' '★★ (1 photo)' b.jpg '' \
    '★★★ (2 photos)' d.jpg e.jpg '' '★★★★ (1 photo)' a.jpg '' '★★★★★ (1 photo)' c.jpg \
    > want.txt
  diff want.txt out.txt || fail "rating groups"
  rm -r trip/day2
  # Rows, rules and sort keys that do not parse are refused before anything is read.
  set +e
  "$lumivorant" list trip --where 'size > 2' > /dev/null 2> err.txt; s1=$?
  "$lumivorant" list trip --where 'rating > high' > /dev/null 2> err2.txt; s2=$?
  "$lumivorant" list trip --group 'capture year, mood' > /dev/null 2> err3.txt; s3=$?
  "$lumivorant" list trip --sort 'colour' > /dev/null 2> err4.txt; s4=$?
  set -e
  [ $s1 -eq 2 ] && grep -qF "the properties are: file name, capture date" err.txt ||
    fail "bad property: $s1 $(cat err.txt)"
  [ $s2 -eq 2 ] && grep -qF "takes the comparisons is, is not, <" err2.txt ||
    fail "bad value: $s2 $(cat err2.txt)"
  [ $s3 -eq 2 ] && grep -qF "rules: file type" err3.txt || fail "bad rule: $s3 $(cat err3.txt)"
  [ $s4 -eq 2 ] && grep -qF "sort by added, name" err4.txt || fail "bad sort: $s4 $(cat err4.txt)"
  # Labels and ratings other programs write in XMP (Lightroom, darktable, digiKam), and the
  # marks of a sidecar over the photo's own, printed in the words the filter takes.
  exiftool -q -overwrite_original -XMP-xmp:Label=Red trip/a.jpg
  printf '%s' '<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:Rating="1" xmp:Label="Green"/></rdf:RDF></x:xmpmeta>' \
    > trip/c.jpg.xmp
  "$lumivorant" list trip --where 'label is not none' --sort name --fields name,label,rating \
    > out.txt 2>/dev/null
  printf 'a.jpg\tred\t4\nc.jpg\tgreen\t1\n' > want.txt
  diff want.txt out.txt || fail "labels"
  "$lumivorant" list trip --where 'label is red' --fields name > out.txt 2>/dev/null
  [ "$(cat out.txt)" = a.jpg ] || fail "label filter: $(cat out.txt)"
  rm trip/c.jpg.xmp
  ;;
cannot-be-read)
  # list, thumbnails and convert name each picture they cannot read, then count them.
  mkdir shots && cd shots
  convert -size 64x48 xc:red good.jpg
  head -c 40 good.jpg > cut.jpg
  : > empty.jpg
  printf '8BPS and layers' > layers.psd
  convert -size 8x8 xc:blue off.png
  cd ..
  python3 - "$work/config/lumivorant/settings.plist" <<'PY'
import plistlib, sys, os
os.makedirs(os.path.dirname(sys.argv[1]), exist_ok=True)
plistlib.dump({"UndesirableFileTypes": ["public.png"]}, open(sys.argv[1], "wb"))
PY
  status=0
  "$lumivorant" list --fields name shots > out.txt 2> err.txt || status=$?
  [ $status -eq 1 ] || fail "list: status $status: $(cat err.txt)"
  [ "$(cat out.txt)" = good.jpg ] || fail "list printed: $(cat out.txt)"
  for f in cut.jpg empty.jpg layers.psd; do
    grep -qF "shots/$f: cannot be read: " err.txt || fail "list did not name $f: $(cat err.txt)"
  done
  grep -qF "off.png: PNG image, a type switched off in the settings" err.txt ||
    fail "switched off: $(cat err.txt)"
  grep -qxF "lumivorant list: 3 files could not be read" err.txt || fail "list count: $(cat err.txt)"
  set +e
  XDG_CACHE_HOME=$work/thumbs "$lumivorant" thumbnails --size normal shots > t.txt 2> t.err; st=$?
  "$lumivorant" convert shots --format png --output converted > c.txt 2> c.err; sc=$?
  set -e
  [ $st -eq 1 ] || fail "thumbnails status $st"
  for f in cut.jpg empty.jpg layers.psd; do
    grep -qF "shots/$f" t.err || fail "thumbnails did not name $f: $(cat t.err)"
    grep -qF "$f" c.err || fail "convert did not name $f: $(cat c.err)"
  done
  grep -qxF "lumivorant thumbnails: 3 files could not be read" t.err || fail "thumbnails: $(cat t.err)"
  # convert takes what it is given: the PNG converts, the three others cannot be read.
  [ $sc -eq 1 ] && grep -qxF "lumivorant convert: 3 files could not be read" c.err ||
    fail "convert: $sc $(cat c.err)"
  [ -f converted/good.png ] && [ -f converted/off.png ] || fail "converted: $(ls converted)"
  ;;
*) fail "unknown scenario $3" ;;
esac
echo ok

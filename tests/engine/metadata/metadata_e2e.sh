#!/usr/bin/env bash
# Metadata through `lumivorant convert`, end to end: the ten-maker fixtures keep their EXIF, IPTC
# and XMP (fidelity.py), in every format that carries metadata; outputs are byte-identical from
# run to run and for any number of jobs; ISO and lens that cameras keep only in their maker notes
# reach `list` as exiftool reads them.
set -euo pipefail
lumivorant=$1
work=$2/$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

case $3 in
fidelity)
  python3 "$here/fidelity.py" "$lumivorant" "$work" --format jpeg,tiff,png,jpeg2000 \
    --min-percent 99
  ;;
reproducible)
  mkdir -p "$work/src"
  python3 -c "import sys; sys.path.insert(0, '$here'); import camera_fixtures as c; \
c.make_all('$work/src', ['canon', 'apple'])"
  # An untagged photo gets the built-in sRGB profile, whose header must not carry the time.
  convert -size 40x30 gradient:red-blue "$work/src/untagged.png"
  for run in a b c; do
    jobs=$([ $run = c ] && echo 1 || echo 2)
    for format in jpeg tiff png jpeg2000; do
      mkdir -p "$work/$run"
      "$lumivorant" convert --jobs "$jobs" --format $format --output "$work/$run" \
        "$work"/src/* > /dev/null
    done
    [ $run = a ] || sleep 1
  done
  diff -r "$work/a" "$work/b" > /dev/null || fail "two runs differ"
  diff -r "$work/a" "$work/c" > /dev/null || fail "--jobs 1 and --jobs 2 differ"
  [ "$(ls "$work/a" | wc -l)" = 12 ] || fail "missing outputs: $(ls "$work/a")"
  ;;
capture-date)
  # A scan dated by its IPTC (ModifyDate says when it was scanned) and a photo dated by XMP only:
  # `list --format json` files them under the day they were taken, as ISO 8601 local times.
  mkdir -p "$work/src"
  python3 -c "import sys; sys.path.insert(0, '$here'); import camera_fixtures as c; \
c.make_all('$work/src', ['scan', 'xmponly'])"
  TZ=Europe/Berlin "$lumivorant" list --format json --fields name,capture-date,modified \
    "$work/src" > "$work/list.json"
  python3 - "$work/list.json" <<'PY' || fail "capture dates"
import json, sys
rows = {r["name"]: r for r in json.load(open(sys.argv[1]))}
assert rows["scan.jpg"]["capture-date"] == "2009-05-06T07:08:09+02:00", rows["scan.jpg"]
assert rows["xmponly.jpg"]["capture-date"] == "2019-08-09T10:11:12+02:00", rows["xmponly.jpg"]
assert rows["scan.jpg"]["modified"][4] == "-" and rows["scan.jpg"]["modified"][10] == "T"
PY
  ;;
time-zones)
  # Dates as the photos state them, whatever the machine's time zone: photos dated with a zone
  # offset (XMP, IPTC, EXIF's OffsetTimeOriginal) get the same names, day and hour groups and
  # filter results under UTC, UTC+05:30 and UTC-05:00; the offset is shown beside the date.
  mkdir -p "$work/src"
  convert -size 32x24 xc:gray "$work/base.jpg"
  for n in xmp iptc exif createdate; do cp "$work/base.jpg" "$work/src/$n.jpg"; done
  exiftool -q -q -overwrite_original '-XMP-photoshop:DateCreated=2009:06:03 17:02:00+02:00' \
    "$work/src/xmp.jpg"
  exiftool -q -q -overwrite_original -IPTC:DateCreated=2019:10:16 \
    -IPTC:TimeCreated=23:30:00-05:00 "$work/src/iptc.jpg"
  exiftool -q -q -overwrite_original '-DateTimeOriginal=2024:12:31 23:59:00' \
    -OffsetTimeOriginal=+09:00 "$work/src/exif.jpg"
  exiftool -q -q -overwrite_original '-XMP-xmp:CreateDate=2019:10:16 19:01:00+00:00' \
    "$work/src/createdate.jpg"
  for tz in UTC Asia/Kolkata America/New_York; do
    out="$work/$(echo "$tz" | tr / -)"
    mkdir -p "$out"
    TZ=$tz "$lumivorant" list --no-cache --sort name --fields name,capture-date \
      --group 'capture year,capture month,capture day,capture hour' "$work/src" > "$out/groups.txt"
    TZ=$tz "$lumivorant" list --no-cache --sort name --fields name \
      --where 'capture date on 2019-10-16' "$work/src" > "$out/filter.txt"
    TZ=$tz "$lumivorant" copy --dry-run --rename '{date:yyyy-MM-dd HH-mm}_{name}' \
      --output "$work/copies" "$work/src" | sed 's|.*/||' > "$out/names.txt"
    TZ=$tz "$lumivorant" info "$work/src/xmp.jpg" | grep -E 'CaptureDate' > "$out/info.txt"
  done
  for f in groups filter names info; do
    for tz in Asia-Kolkata America-New_York; do
      diff "$work/UTC/$f.txt" "$work/$tz/$f.txt" > /dev/null ||
        fail "$f differ between UTC and $tz: $(diff "$work/UTC/$f.txt" "$work/$tz/$f.txt")"
    done
  done
  grep -q "xmp.jpg	2009-06-03 17:02:00" "$work/UTC/groups.txt" || fail "XMP date: $(cat "$work/UTC/groups.txt")"
  grep -q "17:00 - 18:00" "$work/UTC/groups.txt" || fail "hour group: $(cat "$work/UTC/groups.txt")"
  [ "$(cat "$work/UTC/filter.txt")" = "$(printf 'createdate.jpg\niptc.jpg')" ] ||
    fail "filter: $(cat "$work/UTC/filter.txt")"
  grep -q "→ 2019-10-16 19-01_createdate.jpg" "$work/UTC/names.txt" ||
    fail "names: $(cat "$work/UTC/names.txt")"
  grep -q "→ 2024-12-31 23-59_exif.jpg" "$work/UTC/names.txt" || fail "names: $(cat "$work/UTC/names.txt")"
  grep -q "CaptureDateOffset: +02:00" "$work/UTC/info.txt" || fail "offset: $(cat "$work/UTC/info.txt")"
  ;;
maker-notes)
  # ISO and lens that cameras keep only in their maker notes, beside exiftool's reading of the
  # same photos: every one agrees, none is made up (maker_agreement.py says how they compare).
  mkdir -p "$work/src"
  python3 - "$lumivorant" "$work/src" "$here" <<'PY' || fail "maker-note ISO and lens"
import sys
sys.path.insert(0, sys.argv[3])
import camera_fixtures
import maker_agreement
camera_fixtures.make_maker_note_only(sys.argv[2])
counts, lines = maker_agreement.measure(sys.argv[1], sys.argv[2])
for line in lines:
    if " agree:" not in line:
        print(line)
print(maker_agreement.figure("maker-note ISO", counts["iso"]))
print(maker_agreement.figure("maker-note lens", counts["lens"]))
ok = all(c["disagree"] == 0 and c["missing"] == 0 and c["agree"] > 0 for c in counts.values())
sys.exit(0 if ok else 1)
PY
  ;;
esac

#!/usr/bin/env bash
# Metadata through `lumivorant convert`, end to end: the ten-maker fixtures keep their EXIF, IPTC
# and XMP (fidelity.py), in every format that carries metadata; outputs are byte-identical from
# run to run and for any number of jobs.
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
esac

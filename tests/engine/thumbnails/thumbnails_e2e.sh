#!/usr/bin/env bash
# `lumivorant thumbnails` end to end: entries other readers accept, failures reported and
# remembered, nothing redone on a second run, and a run that loses nothing when its decoding
# service is killed in the middle.
set -euo pipefail
lumivorant=$1
work=$2/$3
rm -rf "$work" && mkdir -p "$work/photos" && cd "$work"
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
fail() { echo "FAIL: $*" >&2; exit 1; }
uri() { python3 -c 'import sys, urllib.parse; print("file://" + urllib.parse.quote(sys.argv[1]))' "$1"; }
md5() { printf '%s' "$1" | md5sum | cut -d' ' -f1; }

case $3 in
fill)
  for i in 1 2 3; do convert -size 900x600 "gradient:red-blue" "photos/photo $i.jpg"; done
  convert -size 64x48 xc:green photos/small.png
  echo "not a photo" > photos/notes.jpg
  status=0
  "$lumivorant" thumbnails --size normal photos > out.txt 2> err.txt || status=$?
  [ "$status" = 1 ] || fail "status $status with a file that is no photo: $(cat err.txt)"
  grep -qF "4 thumbnails (normal)" out.txt || fail "summary: $(cat out.txt)"
  grep -qF "photos/notes.jpg: " err.txt || fail "no note for notes.jpg: $(cat err.txt)"
  for f in "photo 1.jpg" "photo 2.jpg" "photo 3.jpg" small.png; do
    path=$work/photos/$f
    entry=$work/cache/thumbnails/normal/$(md5 "$(uri "$path")").png
    [ -f "$entry" ] || fail "no entry for $f"
    [ "$(stat -c %a "$entry")" = 600 ] || fail "mode of $f's entry"
    [ "$(identify -format '%[Thumb::URI]' "$entry")" = "$(uri "$path")" ] || fail "URI of $f"
    [ "$(identify -format '%[Thumb::MTime]' "$entry")" = "$(stat -c %Y "$path")" ] || fail "MTime"
  done
  [ "$(identify -format '%wx%h' "$work/cache/thumbnails/normal/$(md5 "$(uri "$work/photos/photo 1.jpg")").png")" = 128x85 ] ||
    fail "size of photo 1's entry"
  [ "$(identify -format '%wx%h' "$work/cache/thumbnails/normal/$(md5 "$(uri "$work/photos/small.png")").png")" = 64x48 ] ||
    fail "a small photo is never enlarged"
  ls cache/thumbnails/fail/lumivorant-*/*.png > /dev/null || fail "no failure entry"
  # A second run finds every entry valid and rewrites none.
  before=$(stat -c '%n %Y %i' cache/thumbnails/normal/*.png)
  sleep 1
  "$lumivorant" thumbnails --size normal photos > out2.txt 2> err2.txt || true
  [ "$(stat -c '%n %Y %i' cache/thumbnails/normal/*.png)" = "$before" ] || fail "entries rewritten"
  grep -qF "failed before" err2.txt || fail "failure not remembered: $(cat err2.txt)"
  # Bad arguments are usage errors.
  status=0; "$lumivorant" thumbnails --size huge photos 2> err3.txt || status=$?
  [ "$status" = 2 ] || fail "unknown size: status $status"
  ;;
sizes)
  # Each size asked for is written, whatever bigger entries the cache holds already.
  for i in 1 2; do convert -size 900x600 "gradient:red-blue" "photos/photo $i.jpg"; done
  "$lumivorant" thumbnails --size large photos > out.txt 2> err.txt || fail "large: $(cat err.txt)"
  for size in normal x-large; do
    "$lumivorant" thumbnails --size $size photos > out.txt 2> err.txt || fail "$size: $(cat err.txt)"
    grep -qF "2 thumbnails ($size)" out.txt || fail "summary: $(cat out.txt)"
    [ "$(ls cache/thumbnails/$size | wc -l)" = 2 ] || fail "$size entries: $(ls cache/thumbnails/$size)"
  done
  [ "$(identify -format '%wx%h' "cache/thumbnails/normal/$(md5 "$(uri "$work/photos/photo 1.jpg")").png")" = 128x85 ] ||
    fail "size of the normal entry"
  # The help offers exactly the sizes --size takes (a size is checked before --help runs).
  offered=$("$lumivorant" thumbnails --help | grep -A1 -- '--size ' | grep -o '[a-z-]\+ (' | tr -d ' (' | tr '\n' ' ')
  [ "$offered" = "normal large x-large xx-large " ] || fail "sizes offered: “$offered”"
  for size in $offered; do
    "$lumivorant" thumbnails --size "$size" --help > /dev/null || fail "--size $size refused"
  done
  ;;
killed)
  # Each photo keeps its service busy for 0.4 s (a test switch of the service), so the kill lands
  # in the middle of a request.
  export LUMIVORANT_IMAGESERVICE_TEST_FAULTS=1
  for i in $(seq -w 1 8); do convert -size 300x200 "gradient:red-blue" "photos/lv-test-slow-$i.jpg"; done
  "$lumivorant" thumbnails --jobs 1 --stats --size normal photos > out.txt 2> err.txt &
  pid=$!
  service=""
  for _ in $(seq 100); do
    service=$(pgrep -P "$pid" -f lumivorant-imageservice || true)
    [ -n "$service" ] && break
    sleep 0.05
  done
  [ -n "$service" ] || fail "no service started"
  sleep 1
  kill -KILL "$service"
  status=0; wait "$pid" || status=$?
  [ "$status" = 0 ] || fail "status $status after the service was killed: $(cat err.txt)"
  grep -qF "8 thumbnails (normal)" out.txt || fail "summary: $(cat out.txt)"
  grep -qx "service-launches 2" out.txt || fail "the service was not started again: $(cat out.txt)"
  [ "$(ls cache/thumbnails/normal | wc -l)" = 8 ] || fail "entries: $(ls cache/thumbnails/normal)"
  ;;
esac
echo ok

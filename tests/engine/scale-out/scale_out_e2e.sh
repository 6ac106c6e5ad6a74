#!/usr/bin/env bash
# convert and copy split into shards: the union of the parts equals one run byte for byte, a rerun
# with --on-conflict skip makes only what is missing, and the list options read what find writes.
set -euo pipefail
lumivorant=$1
work=$2/$3
rm -rf "$work" && mkdir -p "$work" && cd "$work"
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
fail() { echo "FAIL: $*" >&2; exit 1; }

# Two folders of photos; IMG_3 is one shot in two files that share a sidecar.
mkdir -p shoot/day1 shoot/day2 "shoot/day 3"
i=0
for f in shoot/day1/IMG_1.jpg shoot/day1/IMG_2.jpg shoot/day1/IMG_3.jpg shoot/day1/IMG_3.png \
         shoot/day1/IMG_10.jpg shoot/day2/A.jpg shoot/day2/B.jpg shoot/day2/C.png \
         "shoot/day 3/odd name.jpg" shoot/day2/D.jpg shoot/day2/E.jpg; do
  i=$((i + 1))
  convert -size $((40 + i))x$((30 + i)) -seed $i plasma:fractal "$f"
done
printf '<x:xmpmeta xmlns:x="adobe:ns:meta/"/>\n' > shoot/day1/IMG_3.xmp
find shoot -type f ! -name '*.xmp' -print0 > photos.list
# The same photos in another order, as another machine's find may list them.
tr '\0' '\n' < photos.list | sort -r | tr '\n' '\0' > reversed.list
command -v parallel > /dev/null || fail "GNU parallel is missing (scripts/install-deps installs it)"

convert_args=(--null --format png --rename 'out_{counter:3}' --on-conflict fail)
case $3 in
parallel)
  "$lumivorant" convert --files-from photos.list "${convert_args[@]}" --shard 1/1 --output one \
    > one.txt 2> one.err || fail "one run: $(cat one.err)"
  parallel --halt now,fail=1 "$lumivorant" convert --files-from reversed.list "${convert_args[@]}" \
    --shard {}/3 --output three ::: 1 2 3 > three.txt 2> three.err || fail "shards: $(cat three.err)"
  [ "$(ls one | wc -l)" -eq 11 ] || fail "one run wrote $(ls one | wc -l) files"
  diff -r one three || fail "the shards differ from one run"
  # Each part did a share: 10 shots in 3 parts of 3 or 4 shots.
  grep -c converted three.txt | grep -qx 3 || fail "three summaries: $(cat three.txt)"
  for n in $(grep -o '^[0-9]* converted' three.txt | cut -d' ' -f1); do
    [ "$n" -ge 3 ] && [ "$n" -le 5 ] || fail "uneven parts: $(cat three.txt)"
  done
  # Copies: the shot's shared sidecar comes along once, as in one run.
  "$lumivorant" copy --files-from photos.list --null --rename 'trip_{counter:2}' --shard 1/1 \
    --output copy-one > /dev/null 2> copy-one.err || fail "one copy: $(cat copy-one.err)"
  parallel "$lumivorant" copy --files-from reversed.list --null --rename "'trip_{counter:2}'" \
    --shard {}/3 --output copy-three ::: 1 2 3 > copy-three.txt 2> copy-three.err ||
    fail "copy shards: $(cat copy-three.err)"
  diff -r copy-one copy-three || fail "the copied shards differ from one copy"
  [ "$(ls copy-one/*.xmp | wc -l)" -eq 1 ] || fail "sidecars: $(ls copy-one)"
  ;;
same-bytes)
  # One order for every run: with or without --shard and --files-from, whatever order the list
  # or the command line names the photos in, the counters go to the same photos and every
  # output has the same bytes — a PDF too, whose date comes from the photo, not the clock.
  exiftool -q -overwrite_original '-DateTimeOriginal=2019:03:04 05:06:07' shoot/day2/B.jpg
  pdf_args=(--format pdf --rename 'out_{counter:3}' --on-conflict fail)
  "$lumivorant" convert --files-from photos.list --null "${pdf_args[@]}" --output plain \
    > /dev/null 2> plain.err || fail "plain run: $(cat plain.err)"
  sleep 1.1  # a clock's date would differ now
  "$lumivorant" convert --files-from reversed.list --null "${pdf_args[@]}" --output reversed \
    > /dev/null 2> reversed.err || fail "reversed list: $(cat reversed.err)"
  # The same photos named on the command line, folders walked, in yet another order.
  "$lumivorant" convert "shoot/day 3" shoot/day2 shoot/day1 "${pdf_args[@]}" --output named \
    > /dev/null 2> named.err || fail "named: $(cat named.err)"
  "$lumivorant" convert --files-from photos.list --null "${pdf_args[@]}" --shard 1/1 \
    --output whole > /dev/null 2> whole.err || fail "--shard 1/1: $(cat whole.err)"
  parallel --halt now,fail=1 "$lumivorant" convert --files-from reversed.list --null \
    "${pdf_args[@]}" --shard {}/4 --output four ::: 1 2 3 4 > /dev/null 2> four.err ||
    fail "four shards: $(cat four.err)"
  [ "$(ls plain | wc -l)" -eq 11 ] || fail "the plain run wrote $(ls plain | wc -l) files"
  for other in reversed named whole four; do
    diff -r plain "$other" > /dev/null || fail "$other differs from the plain run: $(diff -rq plain "$other")"
  done
  # The counters follow the documented order: by folder, then name without its extension.
  [ "$(ls plain | head -1)" = out_001.pdf ] || fail "names: $(ls plain)"
  cmp -s plain/out_001.pdf <("$lumivorant" convert "shoot/day 3/odd name.jpg" --format pdf \
    --output first > /dev/null 2>&1; cat "first/odd name.pdf") || fail "out_001 is not the first photo of the order"
  grep -aq "/CreationDate (20190304050607" plain/out_008.pdf ||
    fail "the dated photo's PDF does not carry its date"
  grep -aq "/CreationDate" plain/out_009.pdf && fail "an undated photo's PDF carries a date"
  # Copies number the same photos whether split or not.
  "$lumivorant" copy --files-from photos.list --null --rename 'trip_{counter:2}' --output copy-plain \
    > /dev/null 2> copy-plain.err || fail "copy: $(cat copy-plain.err)"
  parallel "$lumivorant" copy --files-from reversed.list --null --rename "'trip_{counter:2}'" \
    --shard {}/4 --output copy-four ::: 1 2 3 4 > /dev/null 2> copy-four.err ||
    fail "copy shards: $(cat copy-four.err)"
  diff -r copy-plain copy-four > /dev/null || fail "copied shards differ: $(diff -rq copy-plain copy-four)"
  ;;
rerun)
  for k in 1 2 3; do
    "$lumivorant" convert --files-from photos.list "${convert_args[@]}" --shard $k/3 \
      --output out > /dev/null 2>&1 || fail "part $k"
  done
  cp -r out before
  rm out/out_004.png out/out_009.png
  touch -d '2001-01-01' before.stamp
  find out -type f -exec touch -d '2001-01-01' {} +
  set +e
  for k in 1 2 3; do
    "$lumivorant" convert --files-from photos.list --null --format png \
      --rename 'out_{counter:3}' --on-conflict skip --shard $k/3 --output out >> rerun.txt 2>&1
  done
  set -e
  diff -r before out || fail "the rerun did not restore the outputs"
  # Only the two missing files were written again.
  [ "$(find out -newer before.stamp -type f | wc -l)" -eq 2 ] || fail "rerun rewrote: $(cat rerun.txt)"
  ;;
lists)
  # Standard input, one path a line, paths with spaces; a folder in the list is walked.
  printf '%s\n' "shoot/day 3/odd name.jpg" shoot/day2 | \
    "$lumivorant" convert --files-from - --format png --output stdin-out > out.txt 2> err.txt ||
    fail "stdin list: $(cat err.txt)"
  [ "$(ls stdin-out | wc -l)" -eq 6 ] || fail "stdin list wrote: $(ls stdin-out)"
  set +e
  "$lumivorant" convert --files-from missing.list --output x > /dev/null 2> e1.txt; s1=$?
  : > empty.list
  "$lumivorant" convert --files-from empty.list --output x > /dev/null 2> e2.txt; s2=$?
  "$lumivorant" convert --files-from photos.list --null --shard 4/3 --output x > /dev/null 2> e3.txt; s3=$?
  "$lumivorant" copy --files-from - --interactive --output x < photos.list > /dev/null 2> e4.txt; s4=$?
  set -e
  [ $s1 -eq 2 ] && grep -qF "missing.list" e1.txt || fail "missing list: $s1 $(cat e1.txt)"
  [ $s2 -eq 2 ] && grep -qF "names no photos" e2.txt || fail "empty list: $s2 $(cat e2.txt)"
  [ $s3 -eq 2 ] && grep -qF "K/N" e3.txt || fail "bad shard: $s3 $(cat e3.txt)"
  [ $s4 -eq 2 ] && grep -qF "interactive" e4.txt || fail "stdin twice: $s4 $(cat e4.txt)"
  ;;
*) fail "unknown scenario $3" ;;
esac
echo ok

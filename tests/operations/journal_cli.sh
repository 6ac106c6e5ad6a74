#!/usr/bin/env bash
# `lumivorant copy` with companions and `lumivorant undo` end to end: names, summaries, exit
# statuses, what undo removes and what it keeps.
# Usage: journal_cli.sh LUMIVORANT SCRATCH
set -u
LUMI=$1 WORK=$2/journal-cli
rm -rf "$WORK" && mkdir -p "$WORK/in" || exit 1
IN="$WORK/in"
export XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" XDG_CACHE_HOME="$WORK/cache"
JOURNAL="$XDG_DATA_HOME/lumivorant/Journal"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# run ARGS…: leaves $status $stdout $stderr
run() {
    stdout=$("$LUMI" "$@" 2>"$WORK/stderr")
    status=$?
    stderr=$(cat "$WORK/stderr")
}
expect() {  # expect WHAT STATUS STDOUT
    [ "$status" -eq "$2" ] || fail "$1: exit status $status, not $2 ($stderr)"
    [ "$stdout" = "$3" ] || fail "$1: stdout “$stdout”, not “$3”"
}
listing() { (cd "$1" 2>/dev/null && find . | sort | tr '\n' ' '); }

convert -size 40x30 xc:red "$IN/IMG_1.JPG" || { echo "cannot make photos"; exit 1; }
printf 'raw bytes' >"$IN/IMG_1.CR2"
echo '<x:xmpmeta shared/>' >"$IN/IMG_1.xmp"
echo '<x:xmpmeta raw/>' >"$IN/IMG_1.CR2.xmp"

# The dry run shows the companions under the names they will take, and makes nothing.
run copy "$IN/IMG_1.JPG" --output "$WORK/out/new" --rename 'Trip_{counter:3}{ext}' --dry-run
expect "copy --dry-run" 0 "$IN/IMG_1.JPG → Trip_001.JPG
  + IMG_1.xmp → Trip_001.xmp
  + IMG_1.CR2 → Trip_001.CR2
  + IMG_1.CR2.xmp → Trip_001.CR2.xmp"
[ -e "$WORK/out" ] && fail "the dry run made the output folder"

# Renamed: the partner and the sidecars follow the photo's new name into a folder made for them.
run copy "$IN/IMG_1.JPG" --output "$WORK/out/new" --rename 'Trip_{counter:3}{ext}'
expect "copy" 0 "1 copied, 0 failed; companion files: 3 copied"
[ "$(listing "$WORK/out/new")" = ". ./Trip_001.CR2 ./Trip_001.CR2.xmp ./Trip_001.JPG ./Trip_001.xmp " ] ||
    fail "renamed copy left “$(listing "$WORK/out/new")”"
for pair in Trip_001.JPG:IMG_1.JPG Trip_001.CR2:IMG_1.CR2 Trip_001.xmp:IMG_1.xmp \
    Trip_001.CR2.xmp:IMG_1.CR2.xmp; do
    cmp -s "$WORK/out/new/${pair%%:*}" "$IN/${pair##*:}" || fail "${pair%%:*} is not ${pair##*:}"
done

# --no-companions: the photo only.
mkdir -p "$WORK/out2" && echo before >"$WORK/out2/earlier.txt"
BEFORE=$(listing "$WORK/out2")
run copy "$IN/IMG_1.JPG" --output "$WORK/out2/made/deeper" --no-companions
expect "copy --no-companions" 0 "1 copied, 0 failed"
[ "$(listing "$WORK/out2/made/deeper")" = ". ./IMG_1.JPG " ] || fail "--no-companions copied more"

# Undo takes the last copy, and the folders it made, back to exactly what was there before.
run undo --list
[ "$(head -c 2 <<<"$stdout")" = "* " ] || fail "undo --list does not mark the copy undo takes: $stdout"
run undo
[ "$status" -eq 0 ] || fail "undo: exit status $status ($stderr)"
[[ "$(head -1 <<<"$stdout")" == "Undid the copy of "*"  1 file → $WORK/out2/made/deeper" ]] ||
    fail "undo does not say which copy: $stdout"
[ "$(tail -1 <<<"$stdout")" = "1 removed, 0 kept, 2 folders removed" ] || fail "undo summary: $stdout"
[ "$(listing "$WORK/out2")" = "$BEFORE" ] || fail "undo left “$(listing "$WORK/out2")”"

# The copy before: a changed companion is kept and said, so is the folder that still holds it.
echo "edited" >>"$WORK/out/new/Trip_001.xmp"
run undo
[ "$status" -eq 1 ] || fail "undo with a changed file: exit status $status"
grep -qF "lumivorant undo: $WORK/out/new/Trip_001.xmp: changed since the copy, kept" <<<"$stderr" ||
    fail "the changed file is not reported: $stderr"
grep -qF "lumivorant undo: $WORK/out/new: not empty, kept" <<<"$stderr" ||
    fail "the kept folder is not reported: $stderr"
# out/ was made for the copy too, and holds new/ still.
[ "$(tail -1 <<<"$stdout")" = "3 removed, 3 kept" ] || fail "undo summary: $stdout"
[ "$(listing "$WORK/out")" = ". ./new ./new/Trip_001.xmp " ] || fail "undo left “$(listing "$WORK/out")”"
run undo
expect "undo with nothing left" 0 "Nothing to undo."

# A file the copy replaced is never removed.
mkdir -p "$WORK/out3" && echo "the user's" >"$WORK/out3/IMG_1.JPG"
run copy "$IN/IMG_1.JPG" --output "$WORK/out3" --on-conflict replace --no-companions
expect "copy --on-conflict replace" 0 "1 copied, 0 failed"
run undo
[ "$status" -eq 1 ] || fail "undo of a replacement: exit status $status"
grep -qF "$WORK/out3/IMG_1.JPG: existed before the copy, which replaced it; kept" <<<"$stderr" ||
    fail "the replaced file is not reported: $stderr"
cmp -s "$WORK/out3/IMG_1.JPG" "$IN/IMG_1.JPG" || fail "the replacing copy was removed"

# A companion that cannot be copied fails the run, by its own path, never silently.
mkdir -p "$WORK/out4" && echo "taken" >"$WORK/out4/IMG_1.xmp"
run copy "$IN/IMG_1.JPG" --output "$WORK/out4"
expect "copy with a companion's name taken" 1 "1 copied, 0 failed; companion files: 2 copied, 1 failed"
grep -q "^lumivorant copy: $IN/IMG_1.xmp: “IMG_1.xmp” already exists.$" <<<"$stderr" ||
    fail "the companion's failure is not said: $stderr"
[ "$(cat "$WORK/out4/IMG_1.xmp")" = "taken" ] || fail "the taken name was written over"
run copy "$IN/IMG_1.JPG" --output "$WORK/out5" --on-conflict skip
run copy "$IN/IMG_1.JPG" --output "$WORK/out5" --on-conflict skip
expect "copy again, skipping" 0 "0 copied, 0 failed, 1 skipped"

# A journal that cannot be written does not fail the copy, and is said.
echo "a file where the data folder should be" >"$WORK/not-a-folder"
stdout=$(XDG_DATA_HOME="$WORK/not-a-folder" "$LUMI" copy "$IN/IMG_1.JPG" --output "$WORK/out6" \
    --no-companions 2>"$WORK/stderr")
status=$? stderr=$(cat "$WORK/stderr")
expect "copy without a journal" 0 "1 copied, 0 failed"
grep -q "^lumivorant copy: warning: The copy could not be recorded for undo" <<<"$stderr" ||
    fail "the unwritten journal is not said: $stderr"
cmp -s "$WORK/out6/IMG_1.JPG" "$IN/IMG_1.JPG" || fail "the copy without a journal is not complete"

# A damaged record is set aside and reported; the command goes on.
echo "not a record" >"$JOURNAL/99990101T000000.000000Z-1-1.plist"
run undo --list
[ "$status" -eq 0 ] || fail "undo --list with a damaged record: exit status $status"
grep -q "warning: .*set aside as “99990101T000000.000000Z-1-1.corrupt.plist”" <<<"$stderr" ||
    fail "the damaged record is not reported: $stderr"
[ -e "$JOURNAL/99990101T000000.000000Z-1-1.corrupt.plist" ] || fail "the damaged record was not set aside"
[ "$(wc -l <<<"$stdout")" -eq 5 ] || fail "undo --list after setting aside: $stdout"

[ "$failures" -eq 0 ] && echo "journal-cli: all checks passed"
exit $((failures > 0))

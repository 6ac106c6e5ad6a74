#!/usr/bin/env bash
# End-to-end tests of `lumivorant convert` on photos made at test time.
# Usage: convert_e2e.sh LUMIVORANT FIXTURES SCRATCH SCENARIO
set -u
LUMI=$1 FIX=$2 SCRATCH=$3 SCENARIO=$4
WORK="$SCRATCH/$SCENARIO"
rm -rf "$WORK" && mkdir -p "$WORK/out" || exit 1
"$FIX" make "$WORK/in" || { echo "cannot make fixtures"; exit 1; }
IN="$WORK/in" OUT="$WORK/out"
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# run ARGS…: runs lumivorant convert, leaving $status, $stdout, $stderr
run() {
    stdout=$("$LUMI" convert "$@" 2>"$WORK/stderr"); status=$?
    stderr=$(cat "$WORK/stderr")
}
expect_status() { [ "$status" -eq "$1" ] || fail "exit status $status, expected $1 (${stderr})"; }
expect_stdout() { [ "$stdout" = "$1" ] || fail "stdout “$stdout”, expected “$1”"; }
expect_stderr_has() { grep -qF -- "$1" <<<"$stderr" || fail "stderr lacks “$1”: $stderr"; }
# expect_probe FILE TEXT-PREFIX
expect_probe() {
    local got; got=$("$FIX" probe "$1")
    [[ "$got" == "$2"* ]] || fail "$(basename "$1"): “$got”, expected “$2…”"
}
expect_files() {  # expect_files DIR NAME… (exactly these entries, hidden ones included)
    local dir=$1; shift
    local got want
    got=$(ls -A "$dir" | sort | tr '\n' '|')
    want=$([ $# -gt 0 ] && printf '%s\n' "$@" | sort | tr '\n' '|')
    [ "$got" = "$want" ] || fail "files in $dir: “$got”, expected “$want”"
}

case "$SCENARIO" in
folder-to-tiff)
    # Folders are walked (hidden entries and non-images left out), photos turned upright, a
    # damaged photo reported with the converter's text, and the exit status says so.
    run "$IN" --output "$OUT" --format tiff --jobs 2
    expect_status 1
    expect_stdout "3 converted, 1 failed"
    expect_stderr_has "broken.jpg: Could not load an image from “broken.jpg”."
    expect_files "$OUT" IMG_0006.tiff alpha.tiff plain.tiff
    # Orientation 6: the stored top-left corner shows at the top right, so the upright top-left
    # pixel is blue.
    expect_probe "$OUT/IMG_0006.tiff" "30x40 orientation=1 compression=1 software=Lumivorant "
    expect_probe "$OUT/IMG_0006.tiff" "30x40 orientation=1 compression=1 software=Lumivorant $("$LUMI" --version | cut -d' ' -f2) corner=0,0,3"
    expect_probe "$OUT/plain.tiff" "16x12 orientation=1"
    ;;
refuses-overwrite)
    run "$IN/IMG_0006.jpg" --output "$OUT" --format png
    expect_status 0
    before=$(cksum <"$OUT/IMG_0006.png")
    run "$IN/IMG_0006.jpg" "$IN/alpha.png" --output "$OUT" --format png
    expect_status 1
    expect_stdout "1 converted, 1 failed"
    expect_stderr_has "“IMG_0006.png” already exists."
    [ "$(cksum <"$OUT/IMG_0006.png")" = "$before" ] || fail "existing output was changed"
    run "$IN/IMG_0006.jpg" --output "$OUT" --format png --on-conflict skip
    expect_status 0
    expect_stdout "0 converted, 0 failed, 1 skipped"
    run "$IN/IMG_0006.jpg" --output "$OUT" --format png --on-conflict keep-both
    expect_status 0
    run "$IN/IMG_0006.jpg" --output "$OUT" --format png --on-conflict keep-both
    expect_files "$OUT" IMG_0006.png "IMG_0006 2.png" "IMG_0006 3.png" alpha.png
    run "$IN/IMG_0006.jpg" --output "$OUT" --format png --on-conflict replace --no-autorotate
    expect_status 0
    expect_probe "$OUT/IMG_0006.png" "40x30 orientation=1"
    ;;
options)
    run "$IN/IMG_0006.jpg" --output "$OUT" --format png --no-autorotate
    expect_status 0
    expect_probe "$OUT/IMG_0006.png" "40x30 orientation=1 compression=0 software=Lumivorant"
    expect_probe "$OUT/IMG_0006.png" "40x30 orientation=1 compression=0 software=Lumivorant $("$LUMI" --version | cut -d' ' -f2) corner=3,0,0"
    for c in "packbits 32773" "lzw 5" "none 1"; do
        set -- $c
        mkdir -p "$OUT/$1"
        run "$IN/sub/plain.tiff" --output "$OUT/$1" --format tiff --tiff-compression "$1"
        expect_status 0
        expect_probe "$OUT/$1/plain.tiff" "16x12 orientation=1 compression=$2 "
    done
    mkdir -p "$OUT/q3" "$OUT/q9"
    run "$IN/IMG_0006.jpg" --output "$OUT/q3" --quality 0.3
    run "$IN/IMG_0006.jpg" --output "$OUT/q9" --quality 0.95
    [ "$(stat -c %s "$OUT/q3/IMG_0006.jpg")" -lt "$(stat -c %s "$OUT/q9/IMG_0006.jpg")" ] ||
        fail "quality 0.3 is not smaller than quality 0.95"
    for depth in 16 32; do
        mkdir -p "$OUT/d$depth"
        run "$IN/alpha.png" --output "$OUT/d$depth" --format tiff --depth "$depth"
        expect_status 0
        expect_probe "$OUT/d$depth/alpha.tiff" "20x10 orientation=1"
    done
    for format in gif jpeg2000 pdf bmp; do
        mkdir -p "$OUT/$format"
        run "$IN/alpha.png" --output "$OUT/$format" --format "$format"
        expect_status 0
    done
    expect_files "$OUT/gif" alpha.gif
    expect_files "$OUT/jpeg2000" alpha.jp2
    expect_files "$OUT/pdf" alpha.pdf
    expect_files "$OUT/bmp" alpha.bmp
    ;;
stages-file)
    cat >"$WORK/chain.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><array>
  <dict><key>stageID</key><integer>7</integer><key>stageIsActive</key><true/>
        <key>resolutionDPI</key><integer>300</integer></dict>
  <dict><key>stageID</key><integer>4</integer></dict>
</array></plist>
PLIST
    run "$IN/IMG_0006.jpg" --output "$OUT" --stages "$WORK/chain.plist"
    expect_status 0
    expect_stderr_has "Action 2 names no known action; it is left out."
    cat >"$WORK/preset.convertpreset" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>format</key><integer>5</integer><key>colorModel</key><integer>1</integer>
  <key>colorDepth</key><integer>0</integer><key>hasAlpha</key><false/>
  <key>quality</key><real>0.8</real><key>TIFFCompression</key><integer>1</integer>
  <key>stages</key><array/>
</dict></plist>
PLIST
    run "$IN/IMG_0006.jpg" --output "$OUT" --stages "$WORK/preset.convertpreset"
    expect_status 0
    expect_probe "$OUT/IMG_0006.tiff" "30x40 orientation=1 compression=5 "
    printf 'garbage' >"$WORK/bad.plist"
    run "$IN/IMG_0006.jpg" --output "$OUT" --stages "$WORK/bad.plist"
    expect_status 2
    expect_stderr_has "The stages file “bad.plist” cannot be used."
    ;;
usage)
    # A usage error is one line naming the problem and one pointing at the help, never the whole
    # help text.
    for args in "$IN --format tiff" "$IN --output $OUT --depth 12" "$IN --output $OUT --bogus" \
                "--output $OUT"; do
        run $args
        expect_status 2
        [ "$(wc -l <<<"$stderr")" -eq 2 ] || fail "usage error of “$args” is not two lines: $stderr"
        [ "$(tail -n 1 <<<"$stderr")" = "Try 'lumivorant convert --help'." ] ||
            fail "usage error of “$args” does not point at the help: $stderr"
        grep -q "^Usage:" <<<"$stderr" && fail "usage error of “$args” prints the whole help"
    done
    stdout=$("$LUMI" convert --help); status=$?
    expect_status 0
    grep -q "created with its" <<<"$stdout" || fail "the help does not say that --output is created"
    # A missing output folder is made with its parents; a file in its place is refused.
    run "$IN/IMG_0006.jpg" --output "$OUT/made/for/you"
    expect_status 0
    expect_files "$OUT/made/for/you" IMG_0006.jpg
    : >"$WORK/plainfile"
    run "$IN/IMG_0006.jpg" --output "$WORK/plainfile"
    expect_status 1
    expect_stderr_has "“$WORK/plainfile” is not a folder."
    run "$IN/nothing.jpg" --output "$OUT"
    expect_status 1
    expect_stdout "0 converted, 1 failed"
    expect_files "$OUT" made
    ;;
unreadable)
    # Each file that cannot be read is reported once, by its path and the reason; every line on
    # stderr is one of ours, so no decoder or library diagnostics leak onto the terminal.
    printf 'not a picture' >"$WORK/text.jpg"
    head -c 700 "$IN/IMG_0006.jpg" >"$WORK/truncated.jpg"
    run "$WORK/text.jpg" "$WORK/truncated.jpg" "$IN/sub/plain.tiff" --output "$OUT"
    expect_status 1
    expect_stdout "1 converted, 2 failed"
    # One line per unreadable file, then their count.
    [ "$(wc -l <<<"$stderr")" -eq 3 ] || fail "expected one line per unreadable file: $stderr"
    [ "$(tail -1 <<<"$stderr")" = "lumivorant convert: 2 files could not be read" ] ||
        fail "no count of the files that could not be read: $stderr"
    for f in text.jpg truncated.jpg; do
        line=$(grep -F "$WORK/$f:" <<<"$stderr")
        [ "$(grep -c . <<<"$line")" -eq 1 ] || fail "$f is not reported exactly once: $stderr"
        [[ "$line" == *"Could not load an image from “$f”."*"("*")"* ]] ||
            fail "$f is reported without a reason: $line"
    done
    grep -v "^lumivorant convert: " <<<"$stderr" | grep -q . &&
        fail "stderr holds lines that are not the command's own: $stderr"
    ;;
metadata-policy)
    # --strip and --keep name metadata groups; a GPS-stripped output keeps the camera.
    command -v exiftool >/dev/null || { echo "metadata-policy: exiftool missing, skipped"; exit 0; }
    exiftool -q -overwrite_original -EXIF:Make=Nikon -EXIF:Artist=Ada -EXIF:GPSLatitude=48.8 \
        -EXIF:GPSLatitudeRef=N "$IN/IMG_0006.jpg" || fail "exiftool could not tag the photo"
    run "$IN/IMG_0006.jpg" --output "$OUT/nogps" --strip gps
    expect_status 0
    tags=$(exiftool -s -s -s -Make -Artist -GPSLatitude "$OUT/nogps/IMG_0006.jpg")
    [ "$tags" = "$(printf 'Nikon\nAda')" ] || fail "--strip gps kept “$tags”"
    run "$IN/IMG_0006.jpg" --output "$OUT/bare" --format png --keep icc
    expect_status 0
    tags=$(exiftool -s -s -s -Make -Artist -GPSLatitude -Software "$OUT/bare/IMG_0006.png")
    [ -z "$tags" ] || fail "--keep icc kept “$tags”"
    run "$IN/IMG_0006.jpg" --output "$OUT/x" --strip gps,faces
    expect_status 2
    expect_stderr_has "unknown metadata group “faces”"
    ;;
*)
    echo "unknown scenario $SCENARIO"; exit 2 ;;
esac

[ "$failures" -eq 0 ] && echo "$SCENARIO: ok"
exit $((failures > 0))

#!/usr/bin/env bash
# End-to-end tests of `lumivorant convert` on photos made at test time.
# Usage: convert_e2e.sh LUMIVORANT FIXTURES SCRATCH SCENARIO
set -u
LUMI=$1 FIX=$2 SCRATCH=$3 SCENARIO=$4
WORK="$SCRATCH/$SCENARIO"
rm -rf "$WORK" && mkdir -p "$WORK/out" "$WORK/tmp" "$WORK/home" || exit 1
# Each scenario has the program's folders and the temporary folder to itself: scenarios (and the
# other tests) run at once and must not meet in a shared settings, cache or temporary file.
export XDG_CACHE_HOME="$WORK/cache" XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data"
export TMPDIR="$WORK/tmp" HOME="$WORK/home"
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
    # Folders are walked (hidden entries and non-images left out, each named and counted),
    # photos turned upright, a damaged photo reported with the converter's text, and the exit
    # status says so.
    run "$IN" --output "$OUT" --format tiff --jobs 2
    expect_status 1
    expect_stdout "3 converted, 1 failed, 3 left out"
    expect_stderr_has "broken.jpg: Could not load an image from “broken.jpg”."
    expect_stderr_has "$IN/.dot.jpg: hidden, skipped"
    expect_stderr_has "$IN/.hidden: hidden, skipped"
    expect_stderr_has "$IN/notes.txt: not a photo, skipped"
    expect_stderr_has "2 hidden items skipped"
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
    expect_probe "$OUT/IMG_0006.png" "40x30 orientation=6"
    ;;
options)
    # Not turned upright: the pixels as stored, with the tag that shows them upright.
    run "$IN/IMG_0006.jpg" --output "$OUT" --format png --no-autorotate
    expect_status 0
    expect_probe "$OUT/IMG_0006.png" "40x30 orientation=6 compression=0 software=Lumivorant"
    expect_probe "$OUT/IMG_0006.png" "40x30 orientation=6 compression=0 software=Lumivorant $("$LUMI" --version | cut -d' ' -f2) corner=3,0,0"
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
    # Quality as people type it (0 to 100) writes what the fraction always did; 1 stays the best.
    mkdir -p "$OUT/q30" "$OUT/q100"
    run "$IN/IMG_0006.jpg" --output "$OUT/q30" --quality 30
    expect_status 0
    cmp -s "$OUT/q3/IMG_0006.jpg" "$OUT/q30/IMG_0006.jpg" || fail "--quality 30 differs from 0.3"
    run "$IN/IMG_0006.jpg" --output "$OUT/q100" --quality 1
    [ "$(stat -c %s "$OUT/q100/IMG_0006.jpg")" -gt "$(stat -c %s "$OUT/q9/IMG_0006.jpg")" ] ||
        fail "quality 1 is not the best"
    for bad in 101 -1 80%; do
        run "$IN/IMG_0006.jpg" --output "$OUT/q3" --quality "$bad"
        expect_status 2
        expect_stderr_has "quality must lie between 0 and 100 (or 0.0 and 1.0), not “$bad”"
    done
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
damaged-raw)
    # A DNG cut short converts to nothing, saying why, instead of to an all-black picture.
    layout=$("$FIX" dng "$WORK/whole.dng") || fail "cannot make a DNG"
    mosaic=${layout#*mosaic=}
    run "$WORK/whole.dng" --format png --output "$OUT/whole"
    expect_status 0
    expect_stdout "1 converted, 0 failed"
    head -c "$mosaic" "$WORK/whole.dng" >"$WORK/cut.dng"
    head -c $((mosaic + 300)) "$WORK/whole.dng" >"$WORK/half.dng"
    run "$WORK/cut.dng" "$WORK/half.dng" --format png --output "$OUT/cut"
    expect_status 1
    expect_stdout "0 converted, 2 failed"
    for f in cut.dng half.dng; do
        grep -F "$WORK/$f:" <<<"$stderr" | grep -qF "cut short" || fail "$f: not said to be cut short: $stderr"
    done
    expect_files "$OUT/cut"
    ;;
color-profile)
    # The standard profiles are written into the program's cache: this test's own (above).
    convert -size 16x16 'xc:rgb(250,0,0)' "$WORK/red.png" || fail "cannot make a photo"
    pixel() { convert "$1" -crop 1x1+8+8 -depth 8 txt:- | grep -o '([0-9]*,[0-9]*,[0-9]*' | tr -d '('; }
    description() { exiftool -s -s -s -ICC_Profile:ProfileDescription "$1"; }
    # A profile action that cannot work stops the run before any photo is read.
    for url in /nonexistent.icc sRGB; do
        run "$WORK/red.png" --action "colorprofile:colorProfileURL=$url" --output "$OUT/never"
        expect_status 2
        expect_stderr_has "takes the path of an existing file, not “$url”"  # a name is a path
        [ -e "$OUT/never" ] && fail "the output folder was made for a run refused"
    done
    run "$WORK/red.png" --color-profile nowhere.icc --output "$OUT/never"
    expect_status 2
    expect_stderr_has "The colour profile “nowhere.icc” cannot be used."
    # The simple way: a named space, converted into and tagged.
    run "$WORK/red.png" --color-profile adobe-rgb --format png --output "$OUT/adobe"
    expect_status 0
    [ "$(description "$OUT/adobe/red.png")" = "Compatible with Adobe RGB (1998)" ] ||
        fail "adobe-rgb output tagged “$(description "$OUT/adobe/red.png")”"
    adobe=$(pixel "$OUT/adobe/red.png")
    [ "${adobe%%,*}" -lt 230 ] || fail "red was not converted into Adobe RGB: $adobe"
    run "$WORK/red.png" --color-profile display-p3 --format png --output "$OUT/p3"
    expect_status 0
    [ "$(description "$OUT/p3/red.png")" = "Display P3" ] || fail "display-p3 output not tagged"
    # Stripped of its profile, an Adobe RGB photo is written in sRGB: the same red.
    run "$OUT/adobe/red.png" --strip icc --format png --output "$OUT/stripped"
    expect_status 0
    [ -z "$(description "$OUT/stripped/red.png")" ] || fail "--strip icc kept the profile"
    stripped=$(pixel "$OUT/stripped/red.png")
    [ "${stripped%%,*}" -ge 246 ] || fail "the stripped photo's red shifted: $stripped (from $adobe)"
    # Converting into a space and stripping it would undo the conversion: refused.
    run "$WORK/red.png" --color-profile adobe-rgb --strip icc --output "$OUT/never"
    expect_status 2
    expect_stderr_has "cannot be combined with --strip icc"
    run "$WORK/red.png" --color-profile srgb --strip icc --format png --output "$OUT/srgb"
    expect_status 0
    ;;
formats)
    # The formats of the output-format table by their command-line names, what a format cannot
    # hold said once per run, --lossless, and a JPEG recompressed into JPEG XL restored by djxl.
    for format in webp avif heic heif jxl JPEGXL; do
        mkdir -p "$OUT/$format"
        # Two jobs whatever the machine: the encoders' own threads start side by side.
        run "$IN/IMG_0006.jpg" "$IN/alpha.png" --output "$OUT/$format" --format "$format" --jobs 2
        expect_status 0
        expect_stdout "2 converted, 0 failed"
    done
    expect_files "$OUT/webp" IMG_0006.webp alpha.webp
    expect_files "$OUT/heif" IMG_0006.heic alpha.heic
    expect_files "$OUT/JPEGXL" IMG_0006.jxl alpha.jxl
    stdout=$("$LUMI" convert --help)
    for word in "webp" "avif" "heic (heif)" "jxl (jpegxl)" "--lossless"; do
        grep -qF -- "$word" <<<"$stdout" || fail "the help does not offer “$word”"
    done
    mkdir -p "$OUT/deep"
    run "$IN/IMG_0006.jpg" "$IN/alpha.png" --output "$OUT/deep" --depth 16
    expect_status 0
    [ "$(grep -c 'note: JPEG cannot store 16-bit RGB: 8-bit is written instead.' <<<"$stderr")" -eq 1 ] ||
        fail "the depth JPEG cannot hold is not said exactly once: $stderr"
    run "$IN/IMG_0006.jpg" --output "$OUT/refused" --format jpeg --lossless
    expect_status 2
    expect_stderr_has "JPEG cannot store pixels exactly"
    [ -e "$OUT/refused" ] && fail "a refused conversion made its output folder"
    mkdir -p "$OUT/exact"
    run "$IN/alpha.png" --output "$OUT/exact" --format webp --lossless
    expect_status 0
    if command -v djxl >/dev/null; then
        mkdir -p "$OUT/archive"
        run "$IN/IMG_0006.jpg" --output "$OUT/archive" --format jxl --lossless
        expect_status 0
        expect_stdout "1 converted (1 lossless), 0 failed"
        djxl "$OUT/archive/IMG_0006.jxl" "$WORK/restored.jpg" >/dev/null 2>&1
        cmp -s "$IN/IMG_0006.jpg" "$WORK/restored.jpg" || fail "djxl did not restore the JPEG"
    fi
    if command -v convert >/dev/null; then
        convert -size 8x6 xc:red -size 8x6 xc:blue "$WORK/pages.tif"
        mkdir -p "$OUT/pages"
        run "$WORK/pages.tif" --output "$OUT/pages" --format png
        expect_status 0
        expect_stderr_has "note: “pages.tif” holds 2 pages or frames; only the first was converted."
    fi
    ;;
accounting)
    # Every file met is named: converted, failed (with why), not processed after a stop, or
    # left out (with why); the summary counts them and the exit status says whether every photo
    # asked for was done. A table of the failure policies over one folder of good and bad files.
    D="$WORK/shoot"
    mkdir -p "$D" "$WORK/more"
    convert -size 24x16 xc:red "$D/good.jpg"
    : >"$D/empty.jpg"
    head -c 300 "$IN/IMG_0006.jpg" >"$D/truncated.jpg"
    convert -size 24x16 xc:blue "jpeg:$D/noext"  # a JPEG without an extension: taken
    cp "$D/good.jpg" "$D/.hidden.jpg"
    printf 'notes' >"$D/notes.txt"
    printf '<x:xmpmeta xmlns:x="adobe:ns:meta/"/>' >"$D/good.xmp"  # goes with good.jpg, unnamed
    convert -size 24x16 xc:green "$WORK/more/linked.jpg"
    ln -s "$WORK/more" "$D/link"  # a folder behind a link: walked
    ln -s nowhere.jpg "$D/dangling.jpg"
    converted="good.jpg link/linked.jpg noext"
    failed="empty.jpg truncated.jpg"
    left="dangling.jpg .hidden.jpg notes.txt"
    for policy in skip stop ask; do
        rm -rf "$OUT" && mkdir -p "$OUT"
        case $policy in
        ask)  # asked on a terminal: skipping each failure by hand
            command -v script >/dev/null || continue
            stdout=$(printf 's\ns\n' | script -qec "'$LUMI' convert -i '$D' --output '$OUT' --jobs 1" /dev/null 2>&1)
            status=$?
            stderr=$stdout ;;
        *) run "$D" --output "$OUT" --on-error "$policy" --jobs 1 ;;
        esac
        for f in $left; do
            grep -qF "$D/$f: " <<<"$stderr" || fail "$policy: $f, left out, is not named: $stderr"
        done
        grep -qF "good.xmp" <<<"$stderr" && fail "$policy: a sidecar is named as left out"
        case $policy in
        skip|ask)
            [ "$status" -eq 1 ] || fail "$policy: exit status $status"
            grep -qF "3 converted, 2 failed, 3 left out" <<<"$stdout" || fail "$policy: summary “$stdout”"
            for f in $failed; do
                grep -qF "$D/$f: " <<<"$stderr" || fail "$policy: $f, failed, is not named: $stderr"
            done
            expect_files "$OUT" good.jpg linked.jpg noext.jpg ;;
        stop)
            # The first photo of the order (empty.jpg) fails and stops the run: the others are
            # named as not converted.
            expect_status 1
            expect_stdout "0 converted, 1 failed, 4 not processed (stopped), 3 left out"
            for f in good.jpg link/linked.jpg noext truncated.jpg; do
                grep -qF "$D/$f: not converted: the run was stopped" <<<"$stderr" ||
                    fail "stop: $f is not named: $stderr"
            done
            expect_files "$OUT" ;;
        esac
    done
    # A folder without photos converts nothing and says so: not a success.
    mkdir -p "$WORK/nothing" && printf 'x' >"$WORK/nothing/readme.txt"
    run "$WORK/nothing" --output "$OUT/none"
    expect_status 1
    expect_stderr_has "no photos were found"
    expect_stdout "0 converted, 0 failed, 1 left out"
    # Every option value that is not known lists the choices.
    for bad in "--format jpg2:jpeg, heic, avif" "--on-conflict overwrite:fail, skip, replace, keep-both or stop" \
               "--strip gpss:gps, camera" "--color-model rgbx:gray, rgb, cmyk or lab" \
               "--tiff-compression zip:none, lzw or packbits" "--on-error ignore:skip or stop"; do
        run "$D/good.jpg" --output "$OUT/x" ${bad%%:*}
        expect_status 2
        expect_stderr_has "${bad#*:}"
    done
    ;;
sources)
    # Sources are only read: a run whose output would be one of its photos (by path or as the
    # same file under another name) is refused before anything is written, whatever the
    # conflict policy; an output folder inside a folder being walked is not walked.
    D="$WORK/album"
    mkdir -p "$D/sub"
    convert -size 24x16 xc:red "$D/a.jpg" && convert -size 24x16 xc:blue "$D/sub/b.jpg"
    ln "$D/a.jpg" "$D/twin.jpg"  # the same file under a second name
    sums() { find "$D" -type f -print0 | sort -z | xargs -0 cksum; }
    before=$(sums)
    lumi() { stdout=$("$LUMI" "$@" 2>"$WORK/stderr"); status=$?; stderr=$(cat "$WORK/stderr"); }
    while IFS= read -r line; do
        eval "set -- $line"
        lumi "$@"
        [ "$status" -eq 2 ] || fail "$line: status $status ($stderr)"
        expect_stderr_has "is one of the photos being"
        expect_stderr_has "nothing was written; originals are only read"
        [ "$(sums)" = "$before" ] || fail "$line: the album changed"
    done <<TABLE
convert "$D" --output "$D"
convert "$D" --output "$D" --on-conflict replace
convert "$D" --output "$D" --on-conflict keep-both
convert "$D/sub" --output "$D/sub" --on-conflict replace
convert "$D/a.jpg" --output "$D" --rename twin --on-conflict replace
copy "$D" --output "$D"
copy "$D/a.jpg" --output "$D" --rename twin --on-conflict replace
TABLE
    # Into the album under other names: allowed, and the originals stay as they were.
    run "$D/a.jpg" "$D/sub" --output "$D" --format png -r
    expect_status 0
    expect_stdout "2 converted, 0 failed"
    [ "$(find "$D" -name '*.jpg' -print0 | sort -z | xargs -0 cksum)" = \
      "$(grep '\.jpg$' <<<"$before")" ] || fail "an original changed"
    # Copies into a folder inside the folder copied, twice: the second walk leaves them out.
    C="$WORK/trip" && mkdir -p "$C" && cp "$D/a.jpg" "$D/sub/b.jpg" "$C/"
    lumi copy "$C" --output "$C/copies"
    [ "$status" -eq 0 ] || fail "first copy: $stderr"
    lumi copy "$C" --output "$C/copies" --on-conflict skip
    [ "$status" -eq 0 ] || fail "second copy: $stderr"
    [ "$stdout" = "0 copied, 0 failed, 2 skipped, 1 left out" ] || fail "second copy: “$stdout”"
    expect_stderr_has "$C/copies: the folder the outputs go to, skipped"
    [ "$(find "$C/copies" -type f | wc -l)" -eq 2 ] || fail "copies: $(find "$C/copies" -type f)"
    ;;
interrupted)
    # SIGINT and SIGTERM stop a batch after the photos under way: each output is complete, no
    # temporary file is left, the summary so far is printed and the status is 128 + the signal.
    mkdir -p "$WORK/many"
    convert -size 640x480 plasma:fractal -quality 92 "$WORK/one.jpg" || fail "cannot make a photo"
    for i in $(seq -w 1 200); do cp "$WORK/one.jpg" "$WORK/many/p$i.jpg"; done
    "$LUMI" convert "$WORK/one.jpg" --output "$WORK/ref" --format png >/dev/null 2>&1
    for case in "convert INT 130" "copy TERM 143"; do
        set -- $case
        out="$OUT/$1"
        args=(--output "$out" --jobs 2)
        [ "$1" = convert ] && args+=(--format png) || args=(--output "$out")
        # A shell's background job starts with SIGINT ignored: start it with the default.
        python3 -c 'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); os.execv(sys.argv[1], sys.argv[1:])' \
            "$LUMI" "$1" "$WORK/many" "${args[@]}" >"$WORK/stdout" 2>"$WORK/stderr" &
        pid=$!
        for _ in $(seq 1 400); do  # until a first output is in place
            [ -n "$(ls "$out" 2>/dev/null)" ] && break
            sleep 0.01
        done
        kill -s "$2" "$pid"
        wait "$pid"
        status=$?
        [ "$status" -eq "$3" ] || fail "$1 after SIG$2: status $status, expected $3"
        done_count=$(ls "$out" | wc -l)
        [ "$done_count" -gt 0 ] && [ "$done_count" -lt 200 ] || fail "$1: $done_count outputs"
        grep -qE "^$done_count (converted|copied), 0 failed, $((200 - done_count)) not processed \(stopped\)$" \
            "$WORK/stdout" || fail "$1: summary “$(cat "$WORK/stdout")” with $done_count outputs"
        [ "$(grep -c ": not [a-z]*: the run was stopped$" "$WORK/stderr")" -eq $((200 - done_count)) ] ||
            fail "$1: the photos not done are not all named"
        [ -z "$(ls -A "$out" | grep '^\.')" ] || fail "$1: left behind: $(ls -A "$out" | grep '^\.')"
        for f in "$out"/*; do
            if [ "$1" = convert ]; then
                cmp -s "$f" "$WORK/ref/one.png" || fail "$(basename "$f") is not complete"
            else
                cmp -s "$f" "$WORK/one.jpg" || fail "$(basename "$f") is not complete"
            fi
        done
    done
    ;;
jobs)
    # Photos with large XMP packets (keywords, edit history, face regions, hierarchical
    # keywords, namespaces of their own that the XMP toolkit registers while parsing) come out
    # byte for byte the same whatever the number of jobs, run after run, and keep their XMP;
    # listing them without the cache gives the same lines every time.
    command -v exiftool >/dev/null || { echo "jobs: exiftool missing, skipped"; exit 0; }
    xmp_packet() {  # xmp_packet TAG RATING: a packet whose namespaces and values carry TAG
        local tag=$1 rating=$2 i k
        printf '<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?>\n'
        printf '<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">\n'
        printf '<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/"'
        printf ' xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmlns:xmpMM="http://ns.adobe.com/xap/1.0/mm/"'
        printf ' xmlns:stEvt="http://ns.adobe.com/xap/1.0/sType/ResourceEvent#"'
        printf ' xmlns:lr="http://ns.adobe.com/lightroom/1.0/"'
        printf ' xmlns:mwg-rs="http://www.metadataworkinggroup.com/schemas/regions/"'
        printf ' xmlns:stArea="http://ns.adobe.com/xmp/sType/Area#" xmlns:photoshop="http://ns.adobe.com/photoshop/1.0/"'
        for k in 1 2 3 4; do printf ' xmlns:%s%d="http://example.org/%s/%d/"' "$tag" "$k" "$tag" "$k"; done
        printf ' xmp:Rating="%d" xmp:CreateDate="2021-07-04T12:34:56" photoshop:City="Lisbon">\n' "$rating"
        for k in 1 2 3 4; do for i in 1 2 3 4 5 6; do printf '<%s%d:F%d>%s %d.%d</%s%d:F%d>' "$tag" "$k" "$i" "$tag" "$k" "$i" "$tag" "$k" "$i"; done; done
        printf '\n<dc:subject><rdf:Bag>'
        for i in $(seq -w 1 60); do printf '<rdf:li>%s%s</rdf:li>' "$tag" "$i"; done
        printf '</rdf:Bag></dc:subject>\n<lr:hierarchicalSubject><rdf:Bag>'
        for i in $(seq -w 1 30); do printf '<rdf:li>Places|Land %s|Town %s</rdf:li>' "$((10#$i % 4))" "$i"; done
        printf '</rdf:Bag></lr:hierarchicalSubject>\n<xmpMM:History><rdf:Seq>'
        for i in $(seq 1 25); do printf '<rdf:li rdf:parseType="Resource"><stEvt:action>saved</stEvt:action><stEvt:instanceID>xmp.iid:%s-%04d</stEvt:instanceID><stEvt:softwareAgent>Editor %d</stEvt:softwareAgent></rdf:li>' "$tag" "$i" "$i"; done
        printf '</rdf:Seq></xmpMM:History>\n<mwg-rs:Regions rdf:parseType="Resource"><mwg-rs:RegionList><rdf:Bag>'
        for i in 1 2 3 4 5 6; do printf '<rdf:li rdf:parseType="Resource"><mwg-rs:Area stArea:x="0.%d" stArea:y="0.5" stArea:w="0.1" stArea:h="0.1" stArea:unit="normalized"/><mwg-rs:Name>Person %d</mwg-rs:Name><mwg-rs:Type>Face</mwg-rs:Type></rdf:li>' "$i" "$i"; done
        printf '</rdf:Bag></mwg-rs:RegionList></mwg-rs:Regions>\n</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end="w"?>\n'
    }
    mkdir -p "$WORK/photos"
    n=0
    for spec in "alpha 4 gradient:navy-orange 64x48" "beta 2 plasma:fractal 48x64" "gamma 5 xc:teal 40x40"; do
        set -- $spec
        xmp_packet "$1" "$2" >"$WORK/$1.xmp"
        convert -size "$4" "$3" -quality 90 "$WORK/$1.jpg" &&
            exiftool -q -overwrite_original "-xmp<=$WORK/$1.xmp" -Make=Lumi "-Model=Model $1" \
                "$WORK/$1.jpg" || fail "cannot make the photo $1"
        for i in $(seq -w 1 80); do cp "$WORK/$1.jpg" "$WORK/photos/$1_$i.jpg"; n=$((n + 1)); done
    done
    run "$WORK/photos" --output "$OUT/reference" --jobs 1
    expect_status 0
    expect_stdout "$n converted, 0 failed"
    # Every output keeps the keywords and the namespaces of its own.
    while read -r name rating; do
        case $name in alpha*) want=4 ;; beta*) want=2 ;; *) want=5 ;; esac
        [ "$rating" = "$want" ] || fail "$name: XMP rating “$rating”, expected $want"
        n=$((n - 1))
    done < <(exiftool -q -T -FileName -XMP:Rating "$OUT/reference")
    [ "$n" -eq 0 ] || fail "$n outputs were not read back"
    n=$(ls "$WORK/photos" | wc -l)
    [ "$(exiftool -s3 -XMP-dc:Subject "$OUT/reference/beta_07.jpg" | tr ',' '\n' | grep -c beta)" -eq 60 ] ||
        fail "beta_07.jpg lost keywords"
    grep -qx "Xmp.alpha3.F6 *alpha 3.6" <(exiv2 -PXkv "$OUT/reference/alpha_13.jpg" 2>/dev/null) ||
        fail "alpha_13.jpg lost the properties of its own namespace"
    for jobs in 2 4 16; do
        for round in 1 2; do
            run "$WORK/photos" --output "$OUT/j$jobs-$round" --jobs "$jobs"
            expect_status 0
            expect_stdout "$n converted, 0 failed"
            differ=$(diff -rq "$OUT/reference" "$OUT/j$jobs-$round" | wc -l)
            [ "$differ" -eq 0 ] ||
                fail "--jobs $jobs, run $round: $differ outputs differ from --jobs 1: $(diff -rq "$OUT/reference" "$OUT/j$jobs-$round" | head -2 | tr "\n" " ")"
        done
    done
    fields=path,rating,capture-date,camera,keywords,copyright,owner
    "$LUMI" list --no-cache --fields "$fields" "$WORK/photos" >"$WORK/list-1" 2>/dev/null ||
        fail "list failed"
    [ "$(grep -c "	4	" "$WORK/list-1")" -eq 80 ] || fail "list does not show 80 photos rated 4"
    for round in $(seq 2 20); do
        "$LUMI" list --no-cache --fields "$fields" "$WORK/photos" 2>/dev/null |
            cmp -s - "$WORK/list-1" || fail "list --no-cache, run $round, differs from the first"
    done
    ;;
*)
    echo "unknown scenario $SCENARIO"; exit 2 ;;
esac

[ "$failures" -eq 0 ] && echo "$SCENARIO: ok"
exit $((failures > 0))

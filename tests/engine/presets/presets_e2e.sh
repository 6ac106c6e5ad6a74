#!/usr/bin/env bash
# End-to-end tests of `lumivorant presets`, `lumivorant convert --preset` and `lumivorant copy`
# on photos made at test time, with the user's folders relocated into the scratch folder.
# Usage: presets_e2e.sh LUMIVORANT FIXTURES SCRATCH SCENARIO
set -u
LUMI=$1 FIX=$2 SCRATCH=$3 SCENARIO=$4
WORK="$SCRATCH/$SCENARIO"
rm -rf "$WORK" && mkdir -p "$WORK/out" || exit 1
export XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config" XDG_CACHE_HOME="$WORK/cache"
export LC_ALL=C.UTF-8 TZ=UTC
"$FIX" make "$WORK/in" || { echo "cannot make fixtures"; exit 1; }
IN="$WORK/in" OUT="$WORK/out"
PRESETS="$XDG_DATA_HOME/lumivorant/Presets"
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# run COMMAND ARGS…: runs lumivorant, leaving $status, $stdout, $stderr
run() {
    stdout=$("$LUMI" "$@" 2>"$WORK/stderr"); status=$?
    stderr=$(cat "$WORK/stderr")
}
expect_status() { [ "$status" -eq "$1" ] || fail "exit status $status, expected $1 (${stderr})"; }
expect_stdout() { [ "$stdout" = "$1" ] || fail "stdout “$stdout”, expected “$1”"; }
expect_stdout_has() { grep -qF -- "$1" <<<"$stdout" || fail "stdout lacks “$1”: $stdout"; }
expect_stderr_has() { grep -qF -- "$1" <<<"$stderr" || fail "stderr lacks “$1”: $stderr"; }
expect_probe() {
    local got; got=$("$FIX" probe "$1")
    [[ "$got" == "$2"* ]] || fail "$(basename "$1"): “$got”, expected “$2…”"
}
listing() { ls -A "$1" | sort; }
expect_files() {  # expect_files DIR NAME… (exactly these entries, hidden ones included)
    local dir=$1; shift
    local got want
    got=$(listing "$dir" | tr '\n' '|')
    want=$([ $# -gt 0 ] && printf '%s\n' "$@" | sort | tr '\n' '|')
    [ "$got" = "$want" ] || fail "files in $dir: “$got”, expected “$want”"
}
# photo NAME DATE: a 48 × 32 JPEG with the capture date DATE ("yyyy:MM:dd HH:mm:ss")
photo() {
    convert -size 48x32 xc:seagreen "$1" && exiftool -q -overwrite_original "-DateTimeOriginal=$2" "$1"
}

case "$SCENARIO" in
list-and-show)
    run presets
    expect_status 0
    expect_stdout_has "Web JPEG 2048 px — JPEG, RGB 8-bit, quality 0.8, 3 actions"
    expect_stdout_has "Web AVIF — AVIF, RGB 8-bit, quality 0.8, 3 actions"
    expect_stdout_has "Archive JPEG XL (lossless) — JPEG XL, model and depth as the photo, alpha, lossless, 0 actions"
    expect_stdout_has "Date and Index — {date:yyyy-MM-dd}_{counter:3}"
    # The first use filled the user's folders.
    [ "$(ls "$PRESETS/Convert" | head -1)" = "001_Web JPEG 2048 px.convertpreset" ] ||
        fail "convert presets not seeded: $(ls "$PRESETS/Convert")"
    [ "$(ls "$PRESETS/Rename" | wc -l)" -eq 5 ] || fail "rename presets not seeded"
    run presets rename
    expect_status 0
    grep -qF "Convert presets" <<<"$stdout" && fail "presets rename listed convert presets"
    run presets show "Thumbnails 256 px"
    expect_status 0
    expect_stdout "Convert preset: Thumbnails 256 px
  Output: JPEG, RGB 8-bit, quality 0.7
  Names: {name}_thumb
  Actions:
    Scale"
    run presets show rename "Name and Index"
    expect_stdout "Rename preset: Name and Index
  Pattern: {name:trim}{counter:4}"
    run presets show "No Such Preset"
    expect_status 1
    expect_stderr_has "there is no preset named “No Such Preset”."
    # A damaged file is skipped with a warning; the others still list, and a later start reads
    # the user's folder (a deleted default stays deleted).
    printf 'garbage' >"$PRESETS/Convert/009_broken.convertpreset"
    rm "$PRESETS/Rename/005_Lower-case Name.renamepreset"
    run presets
    expect_status 0
    expect_stderr_has "The preset file “009_broken.convertpreset” was skipped"
    expect_stdout_has "PNG Lossless — PNG"
    grep -qF "Lower-case Name" <<<"$stdout" && fail "a deleted preset came back"
    run presets show convert "Date and Index"
    expect_status 1
    run presets show convert
    expect_status 2
    # A subcommand's word is the subcommand, even among folders of that name (and without a
    # display: no window is tried).
    mkdir -p "$WORK/named/presets" "$WORK/named/convert"
    stdout=$(cd "$WORK/named" && env -u DISPLAY -u WAYLAND_DISPLAY "$LUMI" presets convert 2>"$WORK/stderr")
    status=$?
    stderr=$(cat "$WORK/stderr")
    expect_status 0
    expect_stdout_has "Web JPEG 2048 px"
    ;;
convert-preset)
    # Every shipped preset converts a real photo, by name (one photo each: the web preset makes
    # 2048-pixel outputs, which the sanitizer build converts slowly).
    i=0
    while IFS= read -r name; do
        i=$((i + 1)); mkdir -p "$OUT/$i"
        run convert --preset "$name" "$IN/alpha.png" --output "$OUT/$i"
        expect_status 0
        expect_stdout "1 converted, 0 failed"
    done < <("$LUMI" presets convert | sed -n 's/^  \(.*\) — .*/\1/p')
    [ "$i" -eq 8 ] || fail "expected 8 shipped convert presets, found $i"
    expect_files "$OUT/1" alpha.jpg
    expect_probe "$OUT/1/alpha.jpg" "20x10 orientation=1"  # a small photo is not enlarged
    expect_files "$OUT/2" alpha.tiff
    expect_files "$OUT/3" alpha_thumb.jpg
    expect_probe "$OUT/3/alpha_thumb.jpg" "20x10 orientation=1"
    # A large photo is reduced to the preset's long edge.
    convert -size 3000x1500 xc:seagreen "$WORK/big.png" || fail "cannot make a large photo"
    mkdir -p "$OUT/web" "$OUT/thumb"
    run convert --preset "Web JPEG 2048 px" "$WORK/big.png" --output "$OUT/web"
    expect_status 0
    expect_probe "$OUT/web/big.jpg" "2048x1024 orientation=1"
    run convert --preset "Thumbnails 256 px" "$WORK/big.png" --output "$OUT/thumb"
    expect_status 0
    expect_probe "$OUT/thumb/big_thumb.jpg" "256x128 orientation=1"
    expect_files "$OUT/4" alpha.jpg
    expect_files "$OUT/5" alpha.png
    expect_files "$OUT/6" alpha.webp
    expect_files "$OUT/7" alpha.avif
    expect_files "$OUT/8" alpha.jxl
    # Several photos: turned upright first, each named by the preset's pattern.
    mkdir -p "$OUT/t" "$OUT/p"
    run convert --preset "Thumbnails 256 px" "$IN/IMG_0006.jpg" "$IN/sub/plain.tiff" --output "$OUT/t"
    expect_status 0
    expect_files "$OUT/t" IMG_0006_thumb.jpg plain_thumb.jpg
    expect_probe "$OUT/t/IMG_0006_thumb.jpg" "30x40 orientation=1"
    run convert --preset "Print TIFF 16-bit" "$IN/sub/plain.tiff" --output "$OUT/p"
    expect_probe "$OUT/p/plain.tiff" "16x12 orientation=1 compression=5 "
    # Options on the line override the preset's; a preset file works as well as a name.
    mkdir -p "$OUT/o" "$OUT/f"
    run convert --preset "Print TIFF 16-bit" --tiff-compression packbits "$IN/sub/plain.tiff" \
        --output "$OUT/o"
    expect_status 0
    expect_probe "$OUT/o/plain.tiff" "16x12 orientation=1 compression=32773 "
    run convert --preset "$PRESETS/Convert/003_Thumbnails 256 px.convertpreset" \
        --rename '{counter:2}-{name:upper}' "$IN/IMG_0006.jpg" "$IN/alpha.png" --output "$OUT/f"
    expect_status 0
    expect_files "$OUT/f" 01-IMG_0006.jpg 02-ALPHA.jpg
    run convert --preset "Nothing Like It" "$IN/alpha.png" --output "$OUT"
    expect_status 2
    expect_stderr_has "There is no convert preset named “Nothing Like It”."
    run convert --preset "$WORK/missing.convertpreset" "$IN/alpha.png" --output "$OUT"
    expect_status 2
    run convert --preset "Web JPEG 2048 px" --stages "$WORK/x" "$IN/alpha.png" --output "$OUT"
    expect_status 2
    ;;
copy-rename)
    mkdir -p "$WORK/photos/b"
    photo "$WORK/photos/a1.jpg" "2019:03:01 10:00:00" && photo "$WORK/photos/a2.jpg" "2019:03:02 11:00:00" &&
        photo "$WORK/photos/b/DSC_0007.jpg" "2020:12:31 23:59:59" || fail "cannot make photos"
    before=$(cat "$WORK/photos/a1.jpg" "$WORK/photos/a2.jpg" "$WORK/photos/b/DSC_0007.jpg" | cksum)
    pattern='{date:yyyy-MM-dd}_{counter:3}{ext}'
    run copy --rename "$pattern" --dry-run "$WORK/photos" --output "$OUT"
    expect_status 0
    expect_stdout "$WORK/photos/a1.jpg → 2019-03-01_001.jpg
$WORK/photos/a2.jpg → 2019-03-02_002.jpg
$WORK/photos/b/DSC_0007.jpg → 2020-12-31_003.jpg"
    expect_files "$OUT"
    announced=$(sed 's/.* → //' <<<"$stdout" | sort)
    run copy --rename "$pattern" "$WORK/photos" --output "$OUT"
    expect_status 0
    expect_stdout "3 copied, 0 failed"
    [ "$(listing "$OUT")" = "$announced" ] || fail "copied “$(listing "$OUT")”, announced “$announced”"
    cmp -s "$WORK/photos/b/DSC_0007.jpg" "$OUT/2020-12-31_003.jpg" || fail "copy differs"
    [ "$(cat "$WORK/photos/a1.jpg" "$WORK/photos/a2.jpg" "$WORK/photos/b/DSC_0007.jpg" | cksum)" = "$before" ] ||
        fail "originals changed"
    # A second run overwrites nothing, leaves no temporary file, and says why.
    copies=$(cat "$OUT"/* | cksum)
    exiftool -q -overwrite_original -Artist=changed "$WORK/photos/a1.jpg"  # the copy must not follow
    run copy --rename "$pattern" "$WORK/photos" --output "$OUT"
    expect_status 1
    expect_stdout "0 copied, 3 failed"
    expect_stderr_has "“2019-03-01_001.jpg” already exists."
    [ "$(cat "$OUT"/* | cksum)" = "$copies" ] || fail "an existing copy was overwritten"
    expect_files "$OUT" $announced
    # The pattern used is remembered for copying; a rename preset names photos as well.
    strings "$XDG_CONFIG_HOME/lumivorant/settings.plist" | grep -q RenameDefaultSettingsForCopying ||
        fail "the copy pattern was not remembered"
    mkdir -p "$OUT/p"
    run copy --rename-preset "Name and Index" "$WORK/photos/b" --output "$OUT/p"
    expect_status 0
    expect_files "$OUT/p" DSC_0001.jpg
    ;;
copy-duplicates)
    mkdir -p "$WORK/photos"
    photo "$WORK/photos/x.jpg" "2019:03:01 10:00:00" && photo "$WORK/photos/y.jpg" "2019:07:01 10:00:00" &&
        photo "$WORK/photos/z.jpg" "2021:01:01 10:00:00" || fail "cannot make photos"
    run copy --rename '{date:yyyy}' --dry-run "$WORK/photos" --output "$OUT"
    expect_status 0
    expect_stdout "$WORK/photos/x.jpg → 2019.jpg  (not unique)
$WORK/photos/y.jpg → 2019.jpg  (not unique)
$WORK/photos/z.jpg → 2021.jpg"
    expect_stderr_has "warning: 2 photos would be named “2019.jpg”"
    expect_files "$OUT"
    # The first takes the name, the second fails rather than overwrite it.
    run copy --rename '{date:yyyy}' "$WORK/photos" --output "$OUT"
    expect_status 1
    expect_stdout "2 copied, 1 failed"
    expect_stderr_has "y.jpg: “2019.jpg” already exists."
    cmp -s "$WORK/photos/x.jpg" "$OUT/2019.jpg" || fail "2019.jpg is not the first photo"
    mkdir -p "$OUT/k"
    run copy --rename '{date:yyyy}' --on-conflict keep-both "$WORK/photos" --output "$OUT/k"
    expect_status 0
    expect_files "$OUT/k" 2019.jpg "2019 2.jpg" 2021.jpg
    cmp -s "$WORK/photos/y.jpg" "$OUT/k/2019 2.jpg" || fail "2019 2.jpg is not the second photo"
    run copy --on-conflict skip "$WORK/photos/x.jpg" --output "$OUT/k"
    expect_stdout "1 copied, 0 failed"
    run copy --on-conflict skip "$WORK/photos/x.jpg" --output "$OUT/k"
    expect_stdout "0 copied, 0 failed, 1 skipped"
    ;;
copy-pairs)
    # A RAW and its JPEG from one card: one new name and one counter value, whatever the pattern
    # and whatever name is taken.
    mkdir -p "$WORK/card"
    photo "$WORK/card/DSC_0042.JPG" "2021:07:04 10:00:00" &&
        photo "$WORK/card/DSC_0043.JPG" "2021:07:05 11:00:00" ||
        fail "cannot make photos"
    "$FIX" dng "$WORK/card/DSC_0042.DNG" >/dev/null &&
        exiftool -q -overwrite_original "-DateTimeOriginal=2021:07:04 10:00:00" \
            "$WORK/card/DSC_0042.DNG" || fail "cannot make a DNG"
    printf '<x:xmpmeta/>' >"$WORK/card/DSC_0042.xmp"
    run copy --rename 'trip_{counter:3}' --dry-run "$WORK/card" --output "$OUT/c"
    expect_status 0
    expect_stdout_has "DSC_0042.JPG → trip_001.JPG"
    expect_stdout_has "DSC_0042.DNG → trip_001.DNG"
    expect_stdout_has "DSC_0043.JPG → trip_002.JPG"
    run copy --rename 'trip_{counter:3}' "$WORK/card" --output "$OUT/c"
    expect_status 0
    expect_files "$OUT/c" trip_001.JPG trip_001.DNG trip_001.xmp trip_002.JPG
    cmp -s "$WORK/card/DSC_0042.DNG" "$OUT/c/trip_001.DNG" || fail "trip_001.DNG is not the RAW"
    run copy --rename '{date:yyyy-MM-dd}_{counter:2}' "$WORK/card" --output "$OUT/d"
    expect_status 0
    expect_files "$OUT/d" 2021-07-04_01.JPG 2021-07-04_01.DNG 2021-07-04_01.xmp 2021-07-05_02.JPG
    # The card copied again: the RAW (listed first) is kept as “trip_001 2.DNG”, and its JPEG
    # and sidecar follow it.
    mkdir -p "$OUT/k" && printf 'older' >"$OUT/k/trip_001.JPG" && printf 'older' >"$OUT/k/trip_001.DNG"
    run copy --rename 'trip_{counter:3}' --on-conflict keep-both "$WORK/card" --output "$OUT/k"
    expect_status 0
    expect_files "$OUT/k" trip_001.JPG trip_001.DNG "trip_001 2.JPG" "trip_001 2.DNG" \
        "trip_001 2.xmp" trip_002.JPG
    cmp -s "$WORK/card/DSC_0042.JPG" "$OUT/k/trip_001 2.JPG" || fail "trip_001 2.JPG is not the JPEG"
    # A photo without a capture date is named by its file's date, and the dry run says so.
    convert -size 8x8 xc:gray "$WORK/card/undated.jpg" || fail "cannot make a photo"
    run copy --rename '{date:yyyy}_{name}' --dry-run "$WORK/card" --output "$OUT/u"
    expect_status 0
    grep -F "undated.jpg → " <<<"$stdout" | grep -qF "(date missing, file date used)" ||
        fail "the undated photo is not marked: $stdout"
    grep -F "DSC_0043.JPG → " <<<"$stdout" | grep -qF "date missing" &&
        fail "a dated photo is marked: $stdout"
    # A find-and-replace with nothing to find, as presets store it, is printed and read alike.
    mkdir -p "$PRESETS/Rename"
    cat >"$PRESETS/Rename/006_Odd.renamepreset" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Name</key><string>Odd</string><key>Settings</key><dict>
<key>Tokens</key><array><dict><key>kind</key><integer>6</integer><key>settings</key><dict>
<key>RenameFindString</key><string></string><key>RenameReplaceString</key><string>zzz</string>
</dict></dict></array></dict></dict></plist>
PLIST
    run presets show rename Odd
    expect_status 0
    expect_stdout_has "Pattern: {replace::zzz}"
    run copy --rename '{replace::zzz}' --dry-run "$WORK/card/DSC_0043.JPG" --output "$OUT/r"
    expect_status 0
    expect_stdout "$WORK/card/DSC_0043.JPG → DSC_0043.JPG"
    ;;
copy-usage)
    run copy "$IN" --rename '{counter'
    expect_status 2
    expect_stderr_has "Try 'lumivorant copy --help'."
    run copy "$IN" --output "$OUT" --rename '{counter'
    expect_status 2
    expect_stderr_has "The rename pattern “{counter” cannot be used. (“{counter” is not closed by “}”.)"
    run copy "$IN" --output "$OUT" --rename '{name}' --rename-preset "Date and Index"
    expect_status 2
    run copy "$IN" --output "$OUT" --rename-preset "Nope"
    expect_status 2
    expect_stderr_has "there is no rename preset named “Nope”."
    run copy "$IN" --output "$IN/notes.txt"
    expect_status 1
    expect_stderr_has "is not a folder."
    run copy "$IN/alpha.png" --output "$OUT/made/here"
    expect_status 0
    expect_files "$OUT/made/here" alpha.png
    rm -r "$OUT/made"
    # A name from the photo's metadata cannot leave the output folder.
    run copy "$IN/IMG_0006.jpg" --rename '../{name}' --output "$OUT"
    expect_status 0
    expect_files "$OUT" .._IMG_0006.jpg
    ;;
*)
    echo "unknown scenario $SCENARIO"; exit 2 ;;
esac

[ "$failures" -eq 0 ] && echo "$SCENARIO: ok"
exit $((failures > 0))

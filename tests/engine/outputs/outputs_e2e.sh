#!/usr/bin/env bash
# End-to-end tests of where `lumivorant convert` and `copy` put their files: mirrored folder
# trees (--recursive), presets with further outputs, and the lossless count of the summary.
# Photos are made at test time with ImageMagick.
# Usage: outputs_e2e.sh LUMIVORANT SCRATCH SCENARIO
set -u
LUMI=$1 SCRATCH=$2 SCENARIO=$3
WORK="$SCRATCH/$SCENARIO"
rm -rf "$WORK" && mkdir -p "$WORK/out" "$WORK/in/a/b/c" || exit 1
export XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config" XDG_CACHE_HOME="$WORK/cache"
export LC_ALL=C.UTF-8
IN="$WORK/in" OUT="$WORK/out"
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# run COMMAND ARGS…: runs lumivorant, leaving $status, $stdout, $stderr
run() {
    stdout=$("$LUMI" "$@" 2>"$WORK/stderr"); status=$?
    stderr=$(cat "$WORK/stderr")
}
expect_status() { [ "$status" -eq "$1" ] || fail "exit status $status, expected $1 (${stderr})"; }
expect_stdout() { [ "$stdout" = "$1" ] || fail "stdout “$stdout”, expected “$1”"; }
expect_stderr_has() { grep -qF -- "$1" <<<"$stderr" || fail "stderr lacks “$1”: $stderr"; }
expect_stderr_lacks() { ! grep -qF -- "$1" <<<"$stderr" || fail "stderr has “$1”: $stderr"; }
expect_tree() {  # expect_tree DIR PATH… (exactly these files below DIR, hidden ones included)
    local dir=$1; shift
    local got want
    got=$(cd "$dir" && find . -type f | sed 's|^\./||' | sort | tr '\n' '|')
    want=$([ $# -gt 0 ] && printf '%s\n' "$@" | sort | tr '\n' '|')
    [ "$got" = "$want" ] || fail "files in $dir: “$got”, expected “$want”"
}
expect_size() {  # expect_size FILE WIDTHxHEIGHT DEPTH
    local got; got=$(identify -format '%wx%h %z' "$1" 2>/dev/null)
    [ "$got" = "$2 $3" ] || fail "$1: “$got”, expected “$2 $3”"
}
# The same name on three levels, a second name beside one of them, a photo outside the tree.
convert -size 64x48 xc:tomato "$IN/x.jpg"
convert -size 64x48 xc:navy "$IN/a/x.jpg"
convert -size 64x48 xc:gold "$IN/a/b/x.jpg"
convert -size 64x48 xc:teal "$IN/a/b/c/x.jpg"
convert -size 64x48 xc:plum "$IN/a/b/c/y.png"
convert -size 64x48 xc:gray "$WORK/loose.png"
TREE=(x.jpg a/x.jpg a/b/x.jpg a/b/c/x.jpg a/b/c/y.png)

case "$SCENARIO" in
tree)
    run copy -r "$IN" "$WORK/loose.png" --output "$OUT/copy" --dry-run
    expect_status 0
    grep -qF "a/b/c/x.jpg" <<<"$stdout" || fail "dry run lacks the relative path: $stdout"
    expect_stderr_lacks "would be named"  # one x.jpg per folder
    [ ! -e "$OUT/copy" ] || fail "the dry run made the output folder"
    run copy --recursive "$IN" "$WORK/loose.png" --output "$OUT/copy"
    expect_status 0
    expect_stdout "6 copied, 0 failed"
    expect_tree "$OUT/copy" "${TREE[@]}" loose.png
    cmp -s "$IN/a/b/x.jpg" "$OUT/copy/a/b/x.jpg" || fail "a/b/x.jpg is not a copy"
    run convert -r "$IN" --format png --output "$OUT/png"
    expect_status 0
    expect_stdout "5 converted, 0 failed"
    expect_tree "$OUT/png" x.png a/x.png a/b/x.png a/b/c/x.png a/b/c/y.png
    # Without --recursive the tree is flattened and the names meet.
    run convert "$IN" --format png --output "$OUT/flat"
    expect_status 1
    expect_stderr_has "warning: 4 photos would be named “x.png”"
    expect_tree "$OUT/flat" x.png y.png
    # Two photos of one folder wanting one name: warned about per folder.
    convert -size 64x48 xc:olive "$IN/a/b/c/x.png"
    run convert -r "$IN" --format png --output "$OUT/clash" --on-conflict keep-both
    expect_status 0
    expect_stderr_has "warning: 2 photos would be named “a/b/c/x.png”"
    expect_stderr_lacks "named “x.png”"
    expect_tree "$OUT/clash" x.png a/x.png a/b/x.png a/b/c/x.png "a/b/c/x 2.png" a/b/c/y.png
    ;;
outputs)
    cat >"$WORK/two.convertpreset" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
  <key>format</key><integer>5</integer>
  <key>colorModel</key><integer>1</integer>
  <key>colorDepth</key><integer>1</integer>
  <key>hasAlpha</key><false/>
  <key>quality</key><real>0.8</real>
  <key>TIFFCompression</key><integer>1</integer>
  <key>outputs</key>
  <array>
    <dict>
      <key>format</key><integer>1</integer>
      <key>subfolder</key><string>web</string>
      <key>suffix</key><string>-small</string>
      <key>stages</key>
      <array>
        <dict>
          <key>stageID</key><integer>5</integer>
          <key>stageIsActive</key><true/>
          <key>scaleMode</key><integer>1</integer>
          <key>scaleToEdge</key><real>32</real>
        </dict>
      </array>
    </dict>
  </array>
</dict>
</plist>
EOF
    run convert -r "$IN" --preset "$WORK/two.convertpreset" --output "$OUT/both"
    expect_status 0
    expect_stdout "5 converted, 0 failed"
    expect_tree "$OUT/both" x.tiff a/x.tiff a/b/x.tiff a/b/c/x.tiff a/b/c/y.tiff \
        web/x-small.jpg web/a/x-small.jpg web/a/b/x-small.jpg web/a/b/c/x-small.jpg \
        web/a/b/c/y-small.jpg
    expect_size "$OUT/both/a/b/x.tiff" 64x48 16
    expect_size "$OUT/both/web/a/b/x-small.jpg" 32x24 8
    # The options on the line change the main output; one that makes it clash is refused.
    run convert "$IN/x.jpg" --preset "$WORK/two.convertpreset" --format png --output "$OUT/png"
    expect_status 0
    expect_tree "$OUT/png" x.png web/x-small.jpg
    sed 's|<string>-small</string>|<string></string>|; s|<string>web</string>|<string></string>|' \
        "$WORK/two.convertpreset" >"$WORK/clash.convertpreset"
    run convert "$IN/x.jpg" --preset "$WORK/clash.convertpreset" --format jpeg --output "$OUT/c"
    expect_status 2
    expect_stderr_has "Output 1 would write the main output’s file."
    # A malformed list refuses the preset before anything is written.
    sed 's|<string>web</string>|<string>../web</string>|' \
        "$WORK/two.convertpreset" >"$WORK/bad.convertpreset"
    run convert "$IN/x.jpg" --preset "$WORK/bad.convertpreset" --output "$OUT/bad"
    expect_status 2
    expect_stderr_has "The preset file “bad.convertpreset” cannot be used. (Output 1: its subfolder “../web” does not stay inside the output folder.)"
    [ ! -e "$WORK/web" ] && [ -z "$(ls -A "$OUT/bad" 2>/dev/null)" ] || fail "the bad preset wrote"
    run convert "$IN/x.jpg" --stages "$WORK/bad.convertpreset" --output "$OUT/bad"
    expect_status 2
    expect_stderr_has "The stages file “bad.convertpreset” cannot be used."
    # Among the user's presets it is listed with a warning, and refused when used.
    run presets convert
    sed '0,/<dict>/s||<dict><key>name</key><string>Bad</string>|' "$WORK/bad.convertpreset" \
        >"$XDG_DATA_HOME/lumivorant/Presets/Convert/900_Bad.convertpreset"
    run presets convert
    expect_stderr_has "“900_Bad.convertpreset”: The convert preset cannot be used. Output 1:"
    run convert "$IN/x.jpg" --preset Bad --output "$OUT/bad"
    expect_status 2
    expect_stderr_has "does not stay inside the output folder"
    [ -z "$(ls -A "$OUT/bad" 2>/dev/null)" ] || fail "the bad preset wrote"
    ;;
lossless)
    # JPEGs of whole blocks turn losslessly; the PNG is decoded.
    run convert -r "$IN" --action rotate:rotate=1 --output "$OUT/tree"
    expect_status 0
    expect_stdout "5 converted (4 lossless), 0 failed"
    run convert "$IN/a/b/c/y.png" --action rotate:rotate=1 --output "$OUT/png"
    expect_stdout "1 converted, 0 failed"
    # A photo that fails is not counted, though it would have been lossless.
    run convert "$IN/x.jpg" "$IN/a/x.jpg" --action rotate:rotate=1 --output "$OUT/twice"
    expect_status 1
    expect_stdout "1 converted (1 lossless), 1 failed"
    ;;
*)
    echo "unknown scenario $SCENARIO"; exit 2 ;;
esac

[ "$failures" -eq 0 ] && echo "$SCENARIO: ok"
exit $((failures > 0))

#!/usr/bin/env bash
# End-to-end tests of the watermark, metadata, profile and alpha actions through
# `lumivorant convert --action` (and --stages for the archive forms) at the given depth: each kind
# changes the photo or its metadata where and as it should. Pixels are measured with
# `stage_fixtures region/props`, metadata is read back with exiftool from JPEG, TIFF and PNG.
# Also `lumivorant actions` (every kind listed, none unbuilt) and refused --action arguments.
# Usage: actions_e2e.sh LUMIVORANT FIXTURES SCRATCH DEPTH
set -u
LUMI=$1 FIX=$2 SCRATCH=$3 DEPTH=$4
WORK="$SCRATCH/actions$DEPTH"
rm -rf "$WORK" && mkdir -p "$WORK" || exit 1
"$FIX" make "$WORK/in" || { echo "cannot make fixtures"; exit 1; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect() { awk "BEGIN { exit !($2) }" || fail "$1 ($2)"; }

# run NAME INPUT FORMAT ARGS…: converts INPUT into $WORK/out/NAME.
run() {
    local name=$1 input=$2 format=$3; shift 3
    mkdir -p "$WORK/out/$name"
    if ! "$LUMI" convert "$WORK/in/$input" --output "$WORK/out/$name" --format "$format" \
        --depth "$DEPTH" "$@" >"$WORK/$name.stdout" 2>"$WORK/$name.stderr"; then
        fail "$name: conversion failed: $(cat "$WORK/$name.stderr")"
    fi
}
out() { echo "$WORK/out/$1/${2%.*}.$3"; }
# r NAME FILE X Y W H KEY INDEX: one number of a region measurement
r() {
    "$FIX" region "$2" "$3" "$4" "$5" "$6" | tr ' ' '\n' | sed -n "s/^$7=//p" | tr ',' ' ' |
        awk -v i="$8" '{print $i}'
}
tag() { exiftool -s3 "-$2" "$1" 2>/dev/null; }
# tags FILE TAG…: reads the tags once (exiftool starts slowly); then `got TAG` gives a value.
tags() {
    local f=$1; shift
    exiftool -s -f "${@/#/-}" "$f" 2>/dev/null >"$WORK/tags.txt"
}
got() { sed -n "s/^$1 *: //p" "$WORK/tags.txt" | head -1 | sed 's/^-$//'; }

# --- The list of kinds ---
"$LUMI" actions >"$WORK/actions.txt" || fail "lumivorant actions failed"
grep -q "^39 kinds of action" "$WORK/actions.txt" || fail "actions does not list 39 kinds"
grep -q "not built" "$WORK/actions.txt" && fail "actions lists a kind not built"
grep -q "^  watermarktext (14" "$WORK/actions.txt" || fail "actions lacks watermarktext"
grep -q "rating  Rating: a whole number from 0 to 5 stars, default 5" "$WORK/actions.txt" ||
    fail "actions lacks rating limits"
grep -q "long-and-short-edge (4): scaleToEdge, scaleToEdge2" "$WORK/actions.txt" ||
    fail "actions does not say which settings a scale mode uses"
# One kind with an example, which converts.
"$LUMI" actions scale >"$WORK/scale.txt" || fail "lumivorant actions scale failed"
example=$(sed -n "s/.*--action '\(.*\)'$/\1/p" "$WORK/scale.txt")
[ "$example" = "scale:scaleMode=long-edge,scaleToEdge=2048" ] || fail "the scale example is “$example”"
"$LUMI" actions scaling >/dev/null 2>&1; [ $? -eq 2 ] || fail "actions of an unknown kind is no usage error"

# --- Refused arguments: a usage error before any photo is read, naming the choices ---
refused() {
    local want=$1; shift
    rm -rf "$WORK/refused" && mkdir -p "$WORK/refused"
    "$LUMI" convert "$WORK/in/photo.jpg" --output "$WORK/refused" --action "$@" 2>"$WORK/refused.txt"
    local status=$?
    if [ $status -ne 2 ]; then
        fail "--action $* ended with $status, not 2"
    elif ! grep -q -- "$want" "$WORK/refused.txt"; then
        fail "--action $*: message lacks “$want”: $(cat "$WORK/refused.txt")"
    fi
    [ -z "$(ls -A "$WORK/refused")" ] || fail "--action $*: something was written"
}
refused "from 0 to 5" 'setrating:rating=9'
refused "has no setting “amount”; its settings are sharpness" 'sharpness:amount=0.25'
refused "unknown action “sharpen”" 'sharpen:sharpness=0.5'
refused "takes percent, long-edge, short-edge, megapixels, long-and-short-edge or width-and-height" 'scale:scaleMode=6'
refused "is used only when scaleMode is long-edge" 'scale:scaleToEdge=2048'
refused "takes none, 90-left, 180 or 90-right" 'rotate:rotate=45'
refused "its short forms are rotate:-90|270 (90-left)" 'rotate:45'
refused "needs scaleInPercentage a number from 1 to 1000 percent, not 0" 'scale:0%'
refused "for levels write 0:0/127.5:178.5/255:255" 'curves:pointsA=0:0/0.5:0.7/1:1'

# --- Scale enlarges, or leaves a smaller photo as it is ---
run enlarge photo.jpg tiff --action 'scale:scaleMode=long-edge,scaleToEdge=900'
run keep photo.jpg tiff --action 'scale:scaleMode=long-edge,scaleToEdge=900,enlarges=no'
[ "$(tag "$(out enlarge photo.jpg tiff)" ImageHeight)" = 900 ] || fail "a Scale enlarges by default"
[ "$(tag "$(out keep photo.jpg tiff)" ImageHeight)" = 600 ] || fail "enlarges=no enlarged the photo"

# --- Watermarks (photo.jpg displays as 400 × 600) ---
run base photo.jpg tiff
B=$(out base photo.jpg tiff)

# --- What people type: rotate:90 turns clockwise (the bottom left comes to the top left) ---
run cw photo.jpg tiff --action 'rotate:90'
W=$(out cw photo.jpg tiff)
[ "$(tag "$W" ImageWidth)x$(tag "$W" ImageHeight)" = 600x400 ] || fail "rotate:90 did not turn"
expect "rotate:90 turns clockwise" "$(r x "$W" 0 0 100 100 mean 1) - $(r x "$B" 0 500 100 100 mean 1) < 1 && $(r x "$B" 0 500 100 100 mean 1) - $(r x "$W" 0 0 100 100 mean 1) < 1"
run half photo.jpg tiff --action 'scale:50%'
[ "$(tag "$(out half photo.jpg tiff)" ImageHeight)" = 300 ] || fail "scale:50% did not halve"
run edge photo.jpg tiff --action 'scale:300'
[ "$(tag "$(out edge photo.jpg tiff)" ImageHeight)" = 300 ] || fail "scale:300 is not the long edge"

run text photo.jpg tiff --action 'watermarktext:tokens=Shot {date:MMM dd, yyyy},fontSizeMethod=fixed,fontSizeFixed=40,hasShadow=no,color=#FF0000,textPositionMask=bottom-right,textOffsetXInPixels=10,textOffsetYInPixels=10'
grep -q "hasOutline=no" "$WORK/text.stderr" || fail "the outline turned off for the colour without a note" 
T=$(out text photo.jpg tiff)
expect "the text is drawn in red at the bottom right" "$(r x "$T" 150 540 250 60 mean 1) > $(r x "$B" 150 540 250 60 mean 1) + 8"
expect "the top left keeps the photo" "$(r x "$T" 0 0 200 200 mean 1) - $(r x "$B" 0 0 200 200 mean 1) < 1 && $(r x "$B" 0 0 200 200 mean 1) - $(r x "$T" 0 0 200 200 mean 1) < 1"
run notext photo.jpg tiff --action 'watermarktext:tokens={cameramaker}{cameramodel},fontSizeMethod=0,fontSizeFixed=40'
N=$(out notext photo.jpg tiff)
expect "a text of empty tokens draws nothing" "$(r x "$N" 0 0 400 600 mean 2) == $(r x "$B" 0 0 400 600 mean 2)"
run picture photo.jpg tiff --action 'watermarkimage:imagePositionMask=5,imageSizeMethod=0,opacity=1,imageOffsetXInPixels=0,imageOffsetYInPixels=0'
P=$(out picture photo.jpg tiff)
# The shipped picture is a blue plate (400 × 200) with a white frame, at the top left.
# (The band above the word: the translucent plate over the warm sky.)
expect "the picture covers the top left in blue" "$(r x "$P" 50 15 300 30 mean 3) > $(r x "$P" 50 15 300 30 mean 1) + 60"
expect "below the picture the photo stays" "$(r x "$P" 0 300 400 100 mean 3) == $(r x "$B" 0 300 400 100 mean 3)"
run rect photo.jpg tiff --action 'watermarkrect:rectThicknessValue=0,rectThicknessFixed=50,fillColor=#00FF00FF'
R=$(out rect photo.jpg tiff)
expect "the rectangle fills the bottom in green" "$(r x "$R" 0 555 400 40 mean 2) > 250 && $(r x "$R" 0 555 400 40 mean 1) < 5"
expect "above the rectangle the photo stays" "$(r x "$R" 0 0 400 500 mean 2) == $(r x "$B" 0 0 400 500 mean 2)"

# --- Alpha ---
run c2a halves.png png --alpha --action 'colortoalpha:red=1,green=1,blue=1'
C=$(out c2a halves.png png)
expect "Color to Alpha makes white transparent" "$(r x "$C" 0 0 30 40 alpha 2) == 0"
# Blue (20, 60, 200) is far from white in red: alpha 1 − 20/255 of the original.
expect "Color to Alpha keeps blue nearly opaque" "$(r x "$C" 30 0 30 40 alpha 1) >= 234 && $(r x "$C" 30 0 30 40 alpha 2) <= 236"
run a2c halves.png png --alpha --action 'colortoalpha:red=1,green=1,blue=1' --action 'alphatocolor:red=1,green=0,blue=0'
A=$(out a2c halves.png png)
expect "Alpha to Color flattens onto red" "$(r x "$A" 0 0 30 40 alpha 1) == 255 && $(r x "$A" 0 0 30 40 mean 1) > 250 && $(r x "$A" 0 0 30 40 mean 2) < 5"
run mask photo.jpg png --alpha --action alphamask
M=$(out mask photo.jpg png)
expect "the oval mask hides the corners" "$(r x "$M" 0 0 8 8 alpha 2) < 10"
expect "the oval mask keeps the centre" "$(r x "$M" 180 280 40 40 alpha 1) > 245"
# The archive of a mask that only has "imagePath" reads too.
cat >"$WORK/maskpath.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array><dict><key>stageID</key><integer>23</integer><key>stageIsActive</key><true/>
<key>imagePath</key><string>$WORK/in/halves.png</string></dict></array></plist>
PLIST
run maskpath photo.jpg png --alpha --stages "$WORK/maskpath.plist"
MP=$(out maskpath photo.jpg png)
# halves.png is white on the left (opaque) and dark blue on the right (nearly transparent).
expect "an imagePath mask is used" "$(r x "$MP" 0 0 150 600 alpha 1) > 245 && $(r x "$MP" 250 0 150 600 alpha 2) < 100"

# --- Profiles ---
CMYK1=/usr/share/color/icc/ghostscript/ps_cmyk.icc
RGB1=/usr/share/color/icc/colord/AdobeRGB1998.icc
if [ -f "$CMYK1" ] && [ -f "$RGB1" ]; then
    CMYK1_NAME=$(tag "$CMYK1" ProfileDescription) RGB1_NAME=$(tag "$RGB1" ProfileDescription)
    run cmyk photo.jpg tiff --color-model cmyk --action "colorprofile:colorProfileURL=$CMYK1"
    "$FIX" props "$(out cmyk photo.jpg tiff)" >"$WORK/cmyk.props"
    grep -q "^model=CMYK" "$WORK/cmyk.props" || fail "Convert to Profile: not CMYK: $(cat "$WORK/cmyk.props")"
    [ "$(tag "$(out cmyk photo.jpg tiff)" ProfileDescription)" = "$CMYK1_NAME" ] ||
        fail "Convert to Profile does not embed $CMYK1"
    # A chain file naming this (not the first offered) profile keeps it when the output becomes
    # CMYK after the chain was read.
    cat >"$WORK/cmyk.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array><dict><key>stageID</key><integer>8</integer><key>stageIsActive</key><true/>
<key>colorProfileURL</key><data>$("$FIX" file "$CMYK1")</data><key>renderingIntent</key><integer>3</integer></dict></array></plist>
PLIST
    run cmykchain photo.jpg tiff --color-model cmyk --stages "$WORK/cmyk.plist"
    [ "$(tag "$(out cmykchain photo.jpg tiff)" ProfileDescription)" = "$CMYK1_NAME" ] ||
        fail "a chain naming $CMYK1 lost its profile"
    run adobe photo.jpg tiff --action "colorprofile:colorProfileURL=$RGB1"
    AD=$(out adobe photo.jpg tiff)
    [ "$(tag "$AD" ProfileDescription)" = "$RGB1_NAME" ] || fail "RGB Convert to Profile does not embed $RGB1"
    # Read back into sRGB, the converted photo looks as before (the pixels were not converted twice).
    expect "Convert to Profile keeps the colours" "$(r x "$AD" 0 0 400 600 mean 1) - $(r x "$B" 0 0 400 600 mean 1) < 3 && $(r x "$B" 0 0 400 600 mean 1) - $(r x "$AD" 0 0 400 600 mean 1) < 3"
    run assign photo.jpg tiff --action "assignprofile:colorProfileURL=$RGB1"
    [ "$(tag "$(out assign photo.jpg tiff)" ProfileDescription)" = "$RGB1_NAME" ] || fail "Assign Profile does not embed $RGB1"
    run proof photo.jpg tiff --action "proofprofile:colorProfileURL=$CMYK1,renderingIntent=1"
    "$FIX" props "$(out proof photo.jpg tiff)" | grep -q "^model=RGB" || fail "Proof with Profile changed the model"
    # An RGB output asked for cannot take a CMYK profile; with the photo's own model the output
    # follows the profile.
    "$LUMI" convert "$WORK/in/photo.jpg" --output "$WORK" --color-model rgb --action "colorprofile:colorProfileURL=$CMYK1" 2>"$WORK/mismatch.txt" >/dev/null &&
        fail "a CMYK profile for RGB output was accepted"
    grep -q "does not suit the output colour model" "$WORK/mismatch.txt" || fail "mismatch message: $(cat "$WORK/mismatch.txt")"
else
    echo "note: profiles $CMYK1 / $RGB1 not installed; profile checks skipped"
fi

# --- Metadata, read back with exiftool from each written format ---
cp "$WORK/in/photo.jpg" "$WORK/in/tagged.jpg"
exiftool -q -overwrite_original -Make=Canon -Model="EOS R" -Artist=Someone -GPSLatitude=48.5 \
    -GPSLatitudeRef=N -GPSLongitude=2.3 -GPSLongitudeRef=E -Keywords=travel "$WORK/in/tagged.jpg" ||
    fail "cannot tag the fixture"
for format in jpeg tiff png; do
    ext=$format; [ "$format" = jpeg ] && ext=jpg
    run "meta$format" tagged.jpg "$format" --action 'setrating:rating=3' \
        --action 'addkeyword:keywords=Travel\,Sea' \
        --action 'setcopyrightandowner:copyright=(c) 2024 Test,owner=Ann Example' \
        --action 'setcapturedate:date=2020-02-29 12:00:00' \
        --action 'shiftcapturedate:months=1,days=1,hours=1' \
        --action 'removeprivatetags:removesGPS=yes,removesCameraInfo=no,removesOwnerCopyrightInfo=no,removesIPTC=no'
    F=$(out "meta$format" tagged.jpg "$ext")
    tags "$F" XMP:Rating XMP:Subject DateTimeOriginal XMP:Rights Artist XMP:Creator GPSLatitude Make
    [ "$(got Rating)" = 3 ] || fail "$format: rating $(got Rating)"
    [ "$(got Subject)" = "travel, Sea" ] || fail "$format: keywords “$(got Subject)”"
    # 29 February + 1 month = 29 March, + 1 day, + 1 hour.
    [ "$(got DateTimeOriginal)" = "2020:03:30 13:00:00" ] || fail "$format: capture date $(got DateTimeOriginal)"
    [ "$(got Rights)" = "(c) 2024 Test" ] || fail "$format: copyright “$(got Rights)”"
    [ "$(got Artist)" = "Ann Example" ] || [ "$(got Creator)" = "Ann Example" ] || fail "$format: owner"
    [ -z "$(got GPSLatitude)" ] || fail "$format: GPS kept"
    [ "$(got Make)" = Canon ] || fail "$format: camera make removed"
done
# File creation to capture date: the input's birth time, when the file system keeps one.
run created photo.jpg jpeg --action 'setcapturedatefromcreated:setsOnlyIfMissing=no'
born=$(stat -c %W "$WORK/in/photo.jpg")
if [ "$born" != 0 ] && [ "$born" != "-" ]; then
    want=$(date -d "@$born" '+%Y:%m:%d %H:%M:%S')
    [ "$(tag "$(out created photo.jpg jpg)" DateTimeOriginal)" = "$want" ] ||
        fail "creation date: $(tag "$(out created photo.jpg jpg)" DateTimeOriginal), want $want"
fi
run keepdate photo.jpg jpeg --action 'setcapturedatefromcreated'
[ "$(tag "$(out keepdate photo.jpg jpg)" DateTimeOriginal)" = "2024:05:06 07:08:09" ] ||
    fail "File Creation to Capture Date replaced an existing date"
run private tagged.jpg jpeg --action 'removeprivatetags'
tags "$(out private tagged.jpg jpg)" GPSLatitude Make Artist Keywords
for t in GPSLatitude Make Artist Keywords; do
    [ -z "$(got "$t")" ] || fail "Remove Private Tags kept $t"
done

[ "$failures" -eq 0 ] && echo "actions depth $DEPTH: ok"
exit $((failures > 0))

#!/usr/bin/env bash
# End-to-end tests of the tone, colour and geometry actions through `lumivorant convert --stages`:
# each kind, read from a hand-written property list, changes a photo made at test time the way it
# should, at the given depth (8, 16 or 32 bits per component), and a chain of several kinds does
# too. Measurements come from `stage_fixtures probe`, compared with the unchanged conversion.
# Usage: stages_e2e.sh LUMIVORANT FIXTURES SCRATCH DEPTH
set -u
LUMI=$1 FIX=$2 SCRATCH=$3 DEPTH=$4
WORK="$SCRATCH/depth$DEPTH"
rm -rf "$WORK" && mkdir -p "$WORK" || exit 1
"$FIX" make "$WORK/in" || { echo "cannot make fixtures"; exit 1; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# convert NAME INPUT STAGE-DICTS: writes the chain file, converts INPUT to TIFF and probes it.
convert() {
    local name=$1 input=$2 body=$3
    cat >"$WORK/$name.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array>$body</array></plist>
PLIST
    mkdir -p "$WORK/out/$name"
    if ! "$LUMI" convert "$WORK/in/$input" --output "$WORK/out/$name" --format tiff \
        --depth "$DEPTH" --stages "$WORK/$name.plist" >"$WORK/$name.stdout" 2>"$WORK/$name.stderr"
    then
        fail "$name: conversion failed: $(cat "$WORK/$name.stderr")"
        return
    fi
    grep -q "names no known action\|not available in this version" "$WORK/$name.stderr" &&
        fail "$name: $(cat "$WORK/$name.stderr")"
    "$FIX" probe "$WORK/out/$name/${input%.*}.tiff" >"$WORK/$name.probe"
}
# stage ID KEY-VALUE-XML: one active stage dictionary
stage() { echo "<dict><key>stageID</key><integer>$1</integer><key>stageIsActive</key><true/>$2</dict>"; }
real() { echo "<key>$1</key><real>$2</real>"; }
int() { echo "<key>$1</key><integer>$2</integer>"; }
data() { echo "<key>$1</key><data>$2</data>"; }
# m NAME KEY [INDEX]: a measurement (INDEX 1..3 for the comma lists, 1..2 for sizes)
m() {
    local v; v=$(tr ' ' '\n' <"$WORK/$1.probe" | sed -n "s/^$2=//p")
    echo "$v" | tr ',x' '  ' | awk -v i="${3:-1}" '{print $i}'
}
# expect DESCRIPTION AWK-CONDITION
expect() { awk "BEGIN { exit !($2) }" || fail "$1 ($2)"; }

convert base photo.jpg ""
expect "the photo is turned upright" "\"$(m base size 1)x$(m base size 2)\" == \"400x600\""

convert contrast photo.jpg "$(stage 20 "$(real contrast 1.6)$(real shift 0.5)")"
expect "Contrast spreads the tones" "$(m contrast spread) > 1.3 * $(m base spread)"
convert autocontrast photo.jpg "$(stage 0 "$(real strength 1.0)")"
expect "Auto Contrast spreads the tones" "$(m autocontrast spread) > 1.1 * $(m base spread)"
convert exposure photo.jpg "$(stage 10 "$(real exposure 1.5)")"
expect "Exposure brightens" "$(m exposure mean 2) > 1.3 * $(m base mean 2)"
convert gamma photo.jpg "$(stage 9 "$(real gamma 1.0)")"
expect "Gamma 1.0 darkens" "$(m gamma mean 2) < 0.85 * $(m base mean 2)"
convert hsl photo.jpg "$(stage 12 "$(real hue 180)$(real saturation 1)$(real lightness 1)")"
expect "the base photo is warm" "$(m base mean 1) > $(m base mean 3) + 20"
expect "HSL hue 180 turns warm to cool" "$(m hsl mean 3) > $(m hsl mean 1) + 20"
convert hsv photo.jpg "$(stage 11 "$(real hue 0)$(real saturation 0)$(real value 1)")"
expect "HSV saturation 0 leaves no colour" "$(m hsv chroma) < 3"
convert rgb photo.jpg "$(stage 19 "$(real red 0.5)$(real green 1)$(real blue 1)")"
expect "RGB halves red" "$(m rgb mean 1) < 0.6 * $(m base mean 1)"
expect "RGB keeps green" "$(m rgb mean 2) - $(m base mean 2) < 2 && $(m base mean 2) - $(m rgb mean 2) < 2"
convert sepia photo.jpg "$(stage 12 "$(real hue 180)$(real saturation 1)$(real lightness 1)")$(stage 16 "$(real sepia 1)")"
expect "Sepia warms a cool photo" "$(m sepia mean 1) > $(m sepia mean 2) && $(m sepia mean 2) > $(m sepia mean 3)"
convert colorize photo.jpg "$(stage 21 "$(real hue 240)$(real saturation 1)$(real lightness 1)")"
expect "Colorize 240° tints blue" "$(m colorize mean 3) > $(m colorize mean 1) + 20"
convert temperature photo.jpg "$(stage 18 "$(int temperature 3000)")"
# The gains follow the blackbody colour itself: a low temperature tints the photo warm.
expect "Temperature 3000 K warms" "$(m temperature mean 1) - $(m temperature mean 3) > $(m base mean 1) - $(m base mean 3) + 10"
convert awb photo.jpg "$(stage 17 "$(real strength 1.0)")"
expect "Auto White Balance stretches red" "$(m awb min 1) <= 5 && $(m awb max 1) >= 250"
expect "Auto White Balance stretches blue" "$(m awb min 3) <= 5 && $(m awb max 3) >= 250"
convert sharpness photo.jpg "$(stage 13 "$(real sharpness 1.0)")"
expect "Sharpness adds detail" "$(m sharpness detail) > 1.5 * $(m base detail)"
convert blur photo.jpg "$(stage 38 "$(real radius 4.0)")"
expect "Blur removes detail" "$(m blur detail) < 0.5 * $(m base detail)"
convert curves photo.jpg "$(stage 2 "$(data pointsA "$("$FIX" points "{0, 0}" "{128, 200}" "{255, 255}")")")"
expect "Curves lift the mid-tones" "$(m curves mean 2) > 1.2 * $(m base mean 2)"
convert grayscale photo.jpg "$(stage 22 "$(real method 7.0)")"
expect "Grayscale leaves no colour" "$(m grayscale chroma) < 2"

convert scale photo.jpg "$(stage 5 "$(int scaleMode 1)$(real scaleToEdge 300)")"
expect "Scale long edge 300" "\"$(m scale size 1)x$(m scale size 2)\" == \"200x300\""
convert crop photo.jpg "$(stage 1 "$(int cropSide1 1)$(int cropSide2 1)")"
expect "Crop 1:1" "\"$(m crop size 1)x$(m crop size 2)\" == \"400x400\""
convert rotate photo.jpg "$(stage 33 "$(int rotate 1)$(int flip 2)")"
expect "Rotate a quarter turn" "\"$(m rotate size 1)x$(m rotate size 2)\" == \"600x400\""
convert trim photo.jpg "$(stage 6 "$(int trimLeftInPixels 50)")"
expect "Trim 50 on the left" "\"$(m trim size 1)x$(m trim size 2)\" == \"350x600\""
convert trimcolor framed.png "$(stage 27 "$(int trimMode 1)<key>shouldTrimLeft</key><true/><key>shouldTrimRight</key><true/><key>shouldTrimTop</key><true/><key>shouldTrimBottom</key><true/>")"
expect "Trim Color cuts the white frame" "\"$(m trimcolor size 1)x$(m trimcolor size 2)\" == \"40x30\""
convert borders photo.jpg "$(stage 36 "<key>borderPosition</key><true/>$(int borderLeftInPixels 20)$(int borderRightInPixels 20)$(int borderTopInPixels 20)$(int borderBottomInPixels 20)$(data borderColor "$("$FIX" color sRGB 1 0 0 1)")")"
expect "Add Borders around the photo" "\"$(m borders size 1)x$(m borders size 2)\" == \"440x640\""
expect "the borders are red" "$(m borders max 1) >= 250 && $(m borders min 2) <= 5"
convert resolution photo.jpg "$(stage 7 "$(int resolutionDPI 300)")"
expect "Change Resolution states 300 dpi" "$(m resolution dpi) == 300"

# A chain of several kinds, as a preset would hold it.
convert chain photo.jpg "$(stage 1 "$(int cropSide1 3)$(int cropSide2 2)")$(stage 5 "$(int scaleMode 1)$(real scaleToEdge 240)")$(stage 20 "$(real contrast 1.3)$(real shift 0.5)")$(stage 13 "$(real sharpness 0.25)")$(stage 36 "<key>borderPosition</key><true/>$(int borderLeftInPixels 5)$(int borderRightInPixels 5)$(int borderTopInPixels 5)$(int borderBottomInPixels 5)")$(stage 7 "$(int resolutionDPI 150)")"
expect "the chain crops 2:3, scales and frames" "\"$(m chain size 1)x$(m chain size 2)\" == \"170x250\""
expect "the chain states 150 dpi" "$(m chain dpi) == 150"

[ "$failures" -eq 0 ] && echo "stages depth $DEPTH: ok"
exit $((failures > 0))

#!/usr/bin/env bash
# Two outputs from one decode against two separate conversions making the same files, on COUNT
# 24-megapixel JPEGs, one job:
#   mixed   — main output a 16-bit LZW TIFF, further output a 2048 px JPEG in "web"; shared
#             action Sepia (cheap), run in float; the JPEG's Scale runs in 8 bits either way.
#   8-bit   — main output a full-size JPEG, further output a 2048 px JPEG in "web"; shared
#             actions Auto Contrast and Sharpness (a decode and a heavier chain to share).
# Reports the best of ROUNDS for wall seconds, with CPU seconds and peak memory of that round.
#
# Usage: bench/two_outputs.sh [LUMIVORANT] [ROUNDS] [COUNT]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
LUMI=${1:-$here/build/release/src/app/lumivorant}
ROUNDS=${2:-3}
COUNT=${3:-4}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in"
for ((i = 0; i < COUNT; i++)); do
    convert -seed "$i" -size 6000x4000 plasma:fractal -quality 90 "$work/in/photo$i.jpg"
done

stage() { printf '<dict><key>stageID</key><integer>%s</integer><key>stageIsActive</key><true/>%s</dict>' "$1" "${2:-}"; }
sepia=$(stage 16)
shared8="$(stage 0)$(stage 13)"
scale=$(stage 5 '<key>scaleMode</key><integer>1</integer><key>scaleToEdge</key><real>2048</real>')
# settings FORMAT DEPTH COMPRESSION: the output keys of a preset or of an output entry.
settings() {
    printf '<key>format</key><integer>%s</integer><key>colorModel</key><integer>1</integer>' "$1"
    printf '<key>colorDepth</key><integer>%s</integer><key>hasAlpha</key><false/>' "$2"
    printf '<key>quality</key><real>0.8</real><key>TIFFCompression</key><integer>%s</integer>' "$3"
}
tiff=$(settings 5 1 1)
jpeg=$(settings 1 0 0)
plist() { printf '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>%s</dict></plist>\n' "$1"; }
web="<key>outputs</key><array><dict>$jpeg<key>subfolder</key><string>web</string>"
web+="<key>stages</key><array>$scale</array></dict></array>"
plist "$tiff<key>stages</key><array>$sepia</array>$web" >"$work/mixed-both.convertpreset"
plist "$tiff<key>stages</key><array>$sepia</array>" >"$work/mixed-main.convertpreset"
plist "$jpeg<key>stages</key><array>$sepia$scale</array>" >"$work/mixed-web.convertpreset"
plist "$jpeg<key>stages</key><array>$shared8</array>$web" >"$work/8-bit-both.convertpreset"
plist "$jpeg<key>stages</key><array>$shared8</array>" >"$work/8-bit-main.convertpreset"
plist "$jpeg<key>stages</key><array>$shared8$scale</array>" >"$work/8-bit-web.convertpreset"

# best LABEL COMMAND…: the smallest wall time, with its CPU time and peak memory, over ROUNDS.
best() {
    local label=$1; shift
    local min="" cpu="" peak=""
    for ((r = 0; r < ROUNDS; r++)); do
        rm -rf "$work/out"
        local start end wall
        start=$(date +%s.%N)
        "$@"
        end=$(date +%s.%N)
        wall=$(awk "BEGIN{printf \"%.2f\", $end - $start}")
        if [ -z "$min" ] || awk "BEGIN{exit !($wall < $min)}"; then
            min=$wall
            cpu=$(awk '{s += $1 + $2} END{printf "%.2f", s}' "$work/times")
            peak=$(awk '{if ($3 > m) m = $3} END{printf "%d", m / 1024}' "$work/times")
        fi
    done
    printf '%-30s %6s s wall  %6s s CPU  %5s MB peak\n' "$label" "$min" "$cpu" "$peak"
}
# run PRESET [OUTPUT]: one conversion of every photo, timed into $work/times.
run() {
    /usr/bin/time -a -o "$work/times" -f "%U %S %M" "$LUMI" convert "$work/in" --jobs 1 \
        --preset "$work/$1.convertpreset" --output "$work/out${2:-}" >/dev/null
}
for kind in mixed 8-bit; do
    one_run() { : >"$work/times"; run "$kind-both"; }
    two_runs() { : >"$work/times"; run "$kind-main"; run "$kind-web" /web; }
    best "$kind: one run, 2 outputs" one_run
    best "$kind: two runs" two_runs
done

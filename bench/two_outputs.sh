#!/usr/bin/env bash
# Two outputs from one decode against two separate conversions: a preset whose main output is a
# 16-bit LZW TIFF with a further 2048 px JPEG in "web" (one decode, one run of the shared Sepia),
# beside two `lumivorant convert` runs making the same two files. Photos: COUNT 24-megapixel
# JPEGs, one job. Reports the best of ROUNDS for wall seconds, CPU seconds and peak memory.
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

sepia='<dict><key>stageID</key><integer>16</integer><key>stageIsActive</key><true/></dict>'
scale='<dict><key>stageID</key><integer>5</integer><key>stageIsActive</key><true/>
<key>scaleMode</key><integer>1</integer><key>scaleToEdge</key><real>2048</real></dict>'
tiff='<key>format</key><integer>5</integer><key>colorModel</key><integer>1</integer>
<key>colorDepth</key><integer>1</integer><key>hasAlpha</key><false/>
<key>quality</key><real>0.8</real><key>TIFFCompression</key><integer>1</integer>'
jpeg='<key>format</key><integer>1</integer><key>colorModel</key><integer>1</integer>
<key>colorDepth</key><integer>0</integer><key>hasAlpha</key><false/>
<key>quality</key><real>0.8</real><key>TIFFCompression</key><integer>0</integer>'
plist() { printf '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>%s</dict></plist>\n' "$1"; }
plist "$tiff<key>stages</key><array>$sepia</array><key>outputs</key><array><dict>$jpeg
<key>subfolder</key><string>web</string><key>stages</key><array>$scale</array></dict></array>" \
    >"$work/both.convertpreset"
plist "$tiff<key>stages</key><array>$sepia</array>" >"$work/tiff.convertpreset"
plist "$jpeg<key>stages</key><array>$sepia$scale</array>" >"$work/web.convertpreset"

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
    printf '%-22s %6s s wall  %6s s CPU  %5s MB peak\n' "$label" "$min" "$cpu" "$peak"
}
# run PRESET [OUTPUT]: one conversion of every photo, timed into $work/times.
run() {
    /usr/bin/time -a -o "$work/times" -f "%U %S %M" "$LUMI" convert "$work/in" --jobs 1 \
        --preset "$work/$1.convertpreset" --output "$work/out${2:-}" >/dev/null
}
one_run() { : >"$work/times"; run both; }
two_runs() { : >"$work/times"; run tiff; run web /web; }
best "one run, 2 outputs" one_run
best "two separate runs" two_runs

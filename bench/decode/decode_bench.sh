#!/usr/bin/env bash
# Decodes a 24-megapixel photo-like JPEG with `pixova decode` (to PAM, RGB_ALPHA) and with
# `djpeg -pnm` in one run, and prints the mean wall and CPU time of each, their ratios to
# djpeg and each peak resident size. Decoding holds one row, so pixova's peak stays far
# below the 96 MB of the decoded picture.
#
#   bench/decode/decode_bench.sh [BUILD_DIR]     (default: build)
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
. "$root/bench/compare.sh"
build="$(cd "${1:-$root/build}" && pwd)"
pixova="$build/apps/pixova/pixova"
work="$build/bench-decode"
mkdir -p "$work"
photo="$work/photo-6000x4000.jpg"

for tool in hyperfine djpeg /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps)"; exit 1; }
done
[ -x "$pixova" ] || { echo "build pixova first: $pixova"; exit 1; }
magick="$(command -v convert-im6.q16 || command -v convert)"

if [ ! -s "$photo" ]; then
  # Smooth shapes plus sensor-like noise: the entropy of a real photograph.
  "$magick" -seed 7 -size 1500x1000 plasma:fuchsia-teal -resize 6000x4000\! \
    -attenuate 0.4 +noise Gaussian -quality 90 -sampling-factor 2x2 "$photo"
fi

declare -A commands=(
  [djpeg]="djpeg -pnm -outfile $work/djpeg.ppm $photo"
  [pixova]="$pixova decode $photo $work/pixova.pam"
)
order=(djpeg pixova)

compare_commands "$work" djpeg "${order[@]}"

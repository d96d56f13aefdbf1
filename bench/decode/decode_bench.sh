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

require_tools hyperfine djpeg /usr/bin/time "$magick" "$pixova"
make_photo "$photo" 6000 4000 -quality 90 -sampling-factor 2x2

declare -A commands=(
  [djpeg]="djpeg -pnm -outfile $work/djpeg.ppm $photo"
  [pixova]="$pixova decode $photo $work/pixova.pam"
)
order=(djpeg pixova)
outputs="$work/djpeg.ppm $work/pixova.pam"

compare_commands "$work" djpeg "${order[@]}"

#!/usr/bin/env bash
# Makes a 160x160 thumbnail at quality 75 of a 24-megapixel photo-like JPEG with
# `pixova thumbnail` and the tools a user would pick instead, in one run, and prints each
# mean wall and CPU time as a ratio to `djpeg -scale 1/8` (the least decoding any
# thumbnailer must do) and each peak resident size.
#
#   bench/thumbnail/thumbnail_bench.sh [BUILD_DIR]     (default: build)
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
. "$root/bench/compare.sh"
build="$(cd "${1:-$root/build}" && pwd)"
pixova="$build/apps/pixova/pixova"
work="$build/bench-thumbnail"
mkdir -p "$work"
photo="$work/photo-6000x4000.jpg"

require_tools hyperfine djpeg gm vipsthumbnail /usr/bin/time "$magick" "$pixova"
make_photo "$photo" 6000 4000 -quality 90 -sampling-factor 2x2

declare -A commands=(
  [floor]="djpeg -scale 1/8 -outfile $work/floor.ppm $photo"
  [pixova]="$pixova thumbnail $photo $work/pixova.jpg --box 160x160 --quality 75"
  [gm]="gm convert -size 160x160 $photo -thumbnail 160x160 -quality 75 $work/gm.jpg"
  [imagemagick]="$magick -define jpeg:size=320x320 $photo -thumbnail 160x160 -quality 75 $work/im.jpg"
  [vips]="vipsthumbnail $photo -s 160x160 -o $work/vips.jpg[Q=75]"
)
order=(floor pixova gm imagemagick vips)
outputs="$work/floor.ppm $work/pixova.jpg $work/gm.jpg $work/im.jpg $work/vips.jpg"

compare_commands "$work" floor "${order[@]}"

#!/usr/bin/env bash
# Puts a 640x480 picture into a 24-megapixel photo-like JPEG at (1600,1200) in one run with
#   pixova replace       (codes the patch with the photo's tables, copies its blocks in),
#   cjpeg + jpegtran -drop (the same result with the stock tools: the patch is coded at the
#                          photo's quality and sampling, then dropped in),
#   convert -composite   (the lossy way: decode, paste, encode everything again),
# and prints the mean wall and CPU time of each, their ratios to jpegtran and each peak
# resident size.
#
#   bench/replace/replace_bench.sh [BUILD_DIR]     (default: build)
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
. "$root/bench/compare.sh"
build="$(cd "${1:-$root/build}" && pwd)"
pixova="$build/apps/pixova/pixova"
work="$build/bench-replace"
mkdir -p "$work"
photo="$work/photo-6000x4000.jpg"
patch="$work/patch.bmp"

require_tools hyperfine cjpeg jpegtran /usr/bin/time "$magick" "$pixova"
if [ ! -s "$photo" ]; then
  make_photo "$work/photo.ppm" 6000 4000
  cjpeg -quality 90 -sample 2x2 -outfile "$photo" "$work/photo.ppm"
  rm -f "$work/photo.ppm"
fi
[ -s "$patch" ] || "$magick" -seed 3 -size 640x480 plasma:gold-navy -type TrueColor "BMP3:$patch"

declare -A commands=(
  [jpegtran]="sh -c 'cjpeg -quality 90 -sample 2x2 -outfile $work/patch.jpg $patch && jpegtran -drop +1600+1200 $work/patch.jpg -outfile $work/jpegtran.jpg $photo'"
  [pixova]="$pixova replace $photo $patch $work/pixova.jpg --at 1600,1200"
  [convert]="$magick $photo $patch -geometry +1600+1200 -composite -quality 90 $work/convert.jpg"
)
order=(jpegtran pixova convert)

compare_commands "$work" jpegtran "${order[@]}"

# The pixova and jpegtran results are the same picture.
djpeg -outfile "$work/a.ppm" "$work/pixova.jpg"
djpeg -outfile "$work/b.ppm" "$work/jpegtran.jpg"
cmp -s "$work/a.ppm" "$work/b.ppm" && echo "pixova and jpegtran decode the same" ||
  echo "pixova and jpegtran DIFFER"

#!/usr/bin/env bash
# Makes a 160x160 thumbnail at quality 75 of a 24-megapixel photo-like PNG and of the same
# picture as an LZW TIFF with `pixova thumbnail` and the tools a user would pick instead, in
# one run per file, and prints each mean wall and CPU time as a ratio to the bare decode of
# the file by libpng or libtiff (bare_decode: every row decoded and thrown away), and each
# peak resident size.
#
#   bench/thumbnail/png_tiff_bench.sh [BUILD_DIR]     (default: build)
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
. "$root/bench/compare.sh"
build="$(cd "${1:-$root/build}" && pwd)"
pixova="$build/apps/pixova/pixova"
bare="$build/bench/bare_decode"
work="$build/bench-png-tiff"
mkdir -p "$work"

for tool in hyperfine gm vipsthumbnail /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps)"; exit 1; }
done
[ -x "$pixova" ] && [ -x "$bare" ] || { echo "build pixova and bare_decode first"; exit 1; }
magick="$(command -v convert-im6.q16 || command -v convert)"

png="$work/photo-6000x4000.png"
tiff="$work/photo-6000x4000-lzw.tif"
if [ ! -s "$png" ] || [ ! -s "$tiff" ]; then
  # Smooth shapes plus sensor-like noise, 8 bits per sample, no alpha.
  "$magick" -seed 7 -size 1500x1000 plasma:fuchsia-teal -resize 6000x4000\! \
    -attenuate 0.4 +noise Gaussian -depth 8 -type TrueColor "$work/photo.ppm"
  "$magick" "$work/photo.ppm" -define png:color-type=2 "$png"
  "$magick" "$work/photo.ppm" -compress LZW "$tiff"
  rm -f "$work/photo.ppm"
fi

for format in png tiff; do
  if [ "$format" = png ]; then file=$png; else file=$tiff; fi
  declare -A commands=(
    [floor]="$bare $format $file"
    [pixova]="$pixova thumbnail $file $work/pixova.jpg --box 160x160 --quality 75"
    [gm]="gm convert -size 160x160 $file -thumbnail 160x160 -quality 75 $work/gm.jpg"
    [imagemagick]="$magick $file -thumbnail 160x160 -quality 75 $work/im.jpg"
    [vips]="vipsthumbnail $file -s 160x160 -o $work/vips.jpg[Q=75]"
  )
  echo "== $(basename "$file")"
  compare_commands "$work" floor floor pixova gm imagemagick vips
done

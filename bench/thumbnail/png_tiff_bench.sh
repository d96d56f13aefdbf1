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

require_tools hyperfine gm vipsthumbnail /usr/bin/time "$magick" "$pixova" "$bare"

png="$work/photo-6000x4000.png"
tiff="$work/photo-6000x4000-lzw.tif"
if [ ! -s "$png" ] || [ ! -s "$tiff" ]; then
  # 8 bits per sample, no alpha.
  make_photo "$work/photo.ppm" 6000 4000 -depth 8 -type TrueColor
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

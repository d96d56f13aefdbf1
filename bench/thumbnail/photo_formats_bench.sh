#!/usr/bin/env bash
# Makes a 160x160 thumbnail at quality 75 of a 12-megapixel photo-like picture stored as HEIC
# (heif-enc, x265; one coded picture, and as phones store it: a grid of 512x512 tiles on a
# 4032x3024 canvas, put together by make_grid_heif), AVIF (avifenc, libaom; 4:2:0 as cameras and the web store it, and 4:4:4,
# avifenc's own choice for a PNG) and lossy WebP (cwebp) with `pixova thumbnail` and the tools
# a user would pick instead, in one run per file, and prints each mean wall and CPU time as a
# ratio to the bare decode of the file by libheif, libavif or libwebp (bare_decode: the picture
# decoded to RGB and thrown away), and each peak resident size.
#
#   bench/thumbnail/photo_formats_bench.sh [BUILD_DIR] [FORMAT...]
#                                              (heic heic-grid avif avif444 webp)
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
. "$root/bench/compare.sh"
build="$(cd "${1:-$root/build}" && pwd)"
shift || true
formats=("$@")
if [ ${#formats[@]} -eq 0 ]; then formats=(heic heic-grid avif avif444 webp); fi
pixova="$build/apps/pixova/pixova"
bare="$build/bench/bare_decode"
make_grid="$build/bench/make_grid_heif"
work="$build/bench-photo-formats"
mkdir -p "$work"

require_tools hyperfine gm vipsthumbnail heif-enc avifenc cwebp /usr/bin/time "$magick" \
  "$pixova" "$bare" "$make_grid"

png="$work/photo-4000x3000.png"
make_photo "$png" 4000 3000 -depth 8 -type TrueColor -define png:color-type=2
[ -s "$work/photo.heic" ] || heif-enc -q 80 "$png" -o "$work/photo.heic" >/dev/null
if [ ! -s "$work/photo-grid.heic" ]; then
  # 8 x 6 tiles of 512x512 cover 4096x3072; the canvas cuts the last column and row.
  tiles="$work/grid-tiles"
  mkdir -p "$tiles"
  make_photo "$work/photo-4096x3072.png" 4096 3072 -depth 8 -type TrueColor \
    -define png:color-type=2
  "$magick" "$work/photo-4096x3072.png" -crop 512x512 +repage "$tiles/tile-%02d.png"
  for tile in "$tiles"/tile-*.png; do heif-enc -q 80 "$tile" -o "${tile%.png}.heic" >/dev/null; done
  "$make_grid" "$work/photo-grid.heic" 8 6 4032 3024 "$tiles"/tile-*.heic
fi
[ -s "$work/photo-420.avif" ] ||
  avifenc -s 8 -j 2 -y 420 --min 20 --max 30 "$png" "$work/photo-420.avif" >/dev/null
[ -s "$work/photo-444.avif" ] ||
  avifenc -s 8 -j 2 -y 444 --min 20 --max 30 "$png" "$work/photo-444.avif" >/dev/null
[ -s "$work/photo.webp" ] || cwebp -quiet -q 80 "$png" -o "$work/photo.webp"

for format in "${formats[@]}"; do
  case "$format" in
    heic) file="$work/photo.heic" library=heif ;;
    heic-grid) file="$work/photo-grid.heic" library=heif ;;
    avif) file="$work/photo-420.avif" library=avif ;;
    avif444) file="$work/photo-444.avif" library=avif ;;
    webp) file="$work/photo.webp" library=webp ;;
    *) echo "unknown format $format" >&2; exit 2 ;;
  esac
  declare -A commands=(
    [floor]="$bare $library $file"
    [pixova]="$pixova thumbnail $file $work/pixova.jpg --box 160x160 --quality 75"
    [gm]="gm convert $file -thumbnail 160x160 -quality 75 $work/gm.jpg"
    [imagemagick]="$magick $file -thumbnail 160x160 -quality 75 $work/im.jpg"
    [vips]="vipsthumbnail $file -s 160x160 -o $work/vips.jpg[Q=75]"
  )
  echo "== $(basename "$file") ($(stat -c %s "$file") bytes)"
  compare_commands "$work" floor floor pixova gm imagemagick vips
done

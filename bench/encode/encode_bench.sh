#!/usr/bin/env bash
# Writes one 12-megapixel photo-like picture (read from PNG) as PNG, TIFF (Deflate, LZW and
# JPEG), BMP, GIF and WBMP with `pixova convert` and with ImageMagick's convert in one run per
# format, and prints the mean wall and CPU time of each, the ratio to ImageMagick and each
# peak resident size. Both decode the same PNG first, so the difference is the encoder.
#
#   bench/encode/encode_bench.sh [BUILD_DIR] [FORMAT...]   (default: build; all formats)
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
. "$root/bench/compare.sh"
build="$(cd "${1:-$root/build}" && pwd)"
shift || true
pixova="$build/apps/pixova/pixova"
work="$build/bench-encode"
mkdir -p "$work"
photo="$work/photo-4000x3000.png"

require_tools hyperfine /usr/bin/time "$magick" "$pixova"
make_photo "$photo" 4000 3000 -depth 8

# name: pixova options | ImageMagick output prefix and options
declare -A cases=(
  [png]="|"
  [tif-deflate]="--compression deflate|-compress zip"
  [tif-lzw]="--compression lzw|-compress lzw"
  [tif-jpeg]="--compression jpeg --quality 75|-compress jpeg -quality 75"
  [bmp]="|bmp3:"
  [gif]="|"
  [wbmp]="|"
)
formats=("$@")
[ ${#formats[@]} -eq 0 ] && formats=(png tif-deflate tif-lzw tif-jpeg bmp gif wbmp)

for format in "${formats[@]}"; do
  pair="${cases[$format]}"
  ours="${pair%%|*}"
  theirs="${pair#*|}"
  extension="${format%%-*}"
  prefix=""
  [ "$theirs" = "bmp3:" ] && { prefix="bmp3:"; theirs=""; }
  declare -A commands=(
    [convert]="$magick $photo $theirs $prefix$work/im.$extension"
    [pixova]="$pixova convert $photo $work/pixova.$extension $ours"
  )
  echo "== $format"
  compare_commands "$work" convert convert pixova
  unset commands
done

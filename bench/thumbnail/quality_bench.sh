#!/usr/bin/env bash
# How faithful and how fast 160x160 thumbnails of real photographs are: `pixova thumbnail`,
# GraphicsMagick, ImageMagick and `vipsthumbnail` make the same thumbnails of six
# photographs, each is scored by PSNR against a Lanczos reduction of the whole decoded
# photograph to that thumbnail's own size (ImageMagick, -filter Lanczos), and the scores
# are printed beside each tool's time for the six.
#
# The photographs are the six of scikit-image's sample data (astronaut, chelsea, coffee,
# rocket, motorcycle_left, hubble_deep_field), taken from the Debian package
# python3-skimage (downloaded with `apt-get download`, unpacked, not installed), enlarged
# to 5000 pixels on the long side with Lanczos and written as JPEG at quality 90 with 2x2
# chroma sampling, as a camera would.
#
# Two tables: the thumbnails as each tool writes them (JPEG at QUALITY, 75 unless given, as a
# user gets them), and the reduction alone (written without loss: PNG from the other tools,
# our library's thumbnail decode through bench's thumbnail_modes, one row per mode).
#
#   bench/thumbnail/quality_bench.sh [BUILD_DIR] [QUALITY]     (defaults: build, 75)
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
. "$root/bench/compare.sh"
build="$(cd "${1:-$root/build}" && pwd)"
quality=${2:-75}
pixova="$build/apps/pixova/pixova"
modes="$build/bench/thumbnail_modes"
work="$build/bench-quality"
mkdir -p "$work/photos" "$work/out"

require_tools hyperfine gm vipsthumbnail compare identify apt-get dpkg-deb "$magick" "$pixova" \
  "$modes"

names=(astronaut chelsea coffee rocket motorcycle_left hubble_deep_field)
if [ ! -d "$work/skimage" ]; then
  (cd "$work" && apt-get download python3-skimage >/dev/null 2>&1)
  dpkg-deb -x "$work"/python3-skimage_*.deb "$work/skimage"
fi
data="$work/skimage/usr/lib/python3/dist-packages/skimage/data"
for name in "${names[@]}"; do
  photo="$work/photos/$name.jpg"
  [ -s "$photo" ] && continue
  source=$(ls "$data/$name".*)
  "$magick" "$source" -filter Lanczos -resize 5000x5000 -quality 90 -sampling-factor 2x2 \
    "$photo" 2>/dev/null
done

# set_commands EXT QUALITY: each tool's command making its thumbnails of every photo into
# $work/out, one process per photo as a user would run them, in one shell.
declare -A commands
set_commands() {
  local ext=$1 q=$2
  local each="for n in ${names[*]}; do" photo="$work/photos/\$n.jpg" out="$work/out"
  commands=(
    [pixova]="sh -c '$each $pixova thumbnail $photo $out/pixova-\$n.jpg --box 160x160 --quality $q >/dev/null; done'"
    [gm]="sh -c '$each gm convert -size 160x160 $photo -thumbnail 160x160 -quality $q $out/gm-\$n.$ext; done'"
    [imagemagick]="sh -c '$each $magick -define jpeg:size=320x320 $photo -thumbnail 160x160 -quality $q $out/imagemagick-\$n.$ext; done'"
    [vips]="sh -c '$each vipsthumbnail $photo -s 160x160 -o $out/vips-\$n.$ext[Q=$q]; done'"
  )
}

# score TOOL FILE_PATTERN: the PSNR of each photo's thumbnail against the reference at its
# size, and their mean.
score() {
  local tool=$1 pattern=$2 name file size reference value scores=() sum=0
  for name in "${names[@]}"; do
    file=${pattern//NAME/$name}
    size=$(identify -format %wx%h "$file" 2>/dev/null)
    reference="$work/out/reference-$name-$size.ppm"
    [ -s "$reference" ] ||
      "$magick" "$work/photos/$name.jpg" -filter Lanczos -resize "$size!" -depth 8 "$reference" 2>/dev/null
    # compare exits 1 when the pictures differ, which they do.
    value=$(compare -metric PSNR "$file" "$reference" null: 2>&1 || true)
    value=${value%%[!0-9.]*}
    scores+=("$value")
    sum=$(awk -v a="$sum" -v b="$value" 'BEGIN { print a + b }')
  done
  printf '%-14s %6.2f  ' "$tool" "$(awk -v s="$sum" -v n="${#names[@]}" 'BEGIN { print s / n }')"
  printf '%6.2f ' "${scores[@]}"
  echo
}

header() {
  printf '%-14s %6s  ' tool mean
  printf '%.6s ' "${names[@]}"
  echo
}

set_commands jpg "$quality"
order=(pixova gm imagemagick vips)
echo "== JPEG thumbnails at quality $quality (the six photographs in each run)"
compare_commands "$work" gm "${order[@]}"
echo
echo "PSNR in dB against the Lanczos reference"
header
for tool in "${order[@]}"; do
  score "$tool" "$work/out/$tool-NAME.jpg"
done

echo
echo "== The reduction alone, written without loss"
set_commands png 100
for tool in gm imagemagick vips; do eval "${commands[$tool]}"; done
header
for mode in 7 13 14; do
  for name in "${names[@]}"; do
    "$modes" "$work/photos/$name.jpg" 160 160 "$mode" "$work/out/mode$mode-$name.ppm"
  done
  score "pixova mode $mode" "$work/out/mode$mode-NAME.ppm"
done
for tool in gm imagemagick vips; do score "$tool" "$work/out/$tool-NAME.png"; done

#!/bin/bash
# preview_bench.sh [BUILD_DIR] [COUNT]: a folder of COUNT (200) photo-like 24-megapixel JPEGs,
# half of them with an EXIF thumbnail, loaded by a pane (pane_preview_bench: type names,
# sizes and 96-pixel previews) against vipsthumbnail making the same previews with as many
# parallel processes as the machine has cores.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
count="${2:-200}"
source "$here/../compare.sh"
bench="$build/bench/pane_preview_bench"
require_tools hyperfine vipsthumbnail exiftool "$bench"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/photos" "$work/vips"
make_photo "$work/photo.jpg" 6000 4000 -quality 90
"$magick" "$work/photo.jpg" -resize 160x160 "$work/thumb.jpg"
cp "$work/photo.jpg" "$work/with-thumbnail.jpg"
exiftool -q -overwrite_original "-ThumbnailImage<=$work/thumb.jpg" "$work/with-thumbnail.jpg"
for i in $(seq 1 "$count"); do
  if ((i % 2)); then source_file=photo.jpg; else source_file=with-thumbnail.jpg; fi
  cp "$work/$source_file" "$work/photos/$(printf 'IMG_%04d.jpg' "$i")"
done

cores="$(nproc)"
declare -A commands=(
  [pane]="$bench $work/photos 96"
  [vips]="find $work/photos -name '*.jpg' -print0 | xargs -0 -P $cores -n 8 vipsthumbnail -s 96x96 -o $work/vips/%s.jpg"
)
echo "$count photos of 6000x4000, half with an EXIF thumbnail; $cores cores"
compare_commands "$work" vips vips pane

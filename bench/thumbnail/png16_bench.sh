#!/usr/bin/env bash
# Makes a 160x160 thumbnail at quality 75 of a 4000x3000 16-bit PNG (ImageMagick's plasma
# fractal, seed 4: 62 MB, little for zlib to gain) with `pixova thumbnail`, GraphicsMagick
# (`-thumbnail`, and `-size` before the file as well) and vipsthumbnail, in one run, and
# prints each mean wall and CPU time as a ratio to GraphicsMagick's `-thumbnail`, beside the
# bare decode of the file by libpng (bare_decode: every row decoded and thrown away) and
# each peak resident size. Inflating is most of the work here; pixova inflates ahead on a
# second thread, so its wall time is below its CPU time on an idle machine.
#
#   bench/thumbnail/png16_bench.sh [BUILD_DIR]     (default: build)
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
. "$root/bench/compare.sh"
build="$(cd "${1:-$root/build}" && pwd)"
pixova="$build/apps/pixova/pixova"
bare="$build/bench/bare_decode"
work="$build/bench-png16"
mkdir -p "$work"

require_tools hyperfine gm vipsthumbnail /usr/bin/time "$magick" "$pixova" "$bare"

png="$work/plasma-4000x3000-16bit.png"
[ -s "$png" ] || "$magick" -size 4000x3000 -seed 4 plasma:fractal -depth 16 "$png"

declare -A commands=(
  [gm]="gm convert $png -thumbnail 160x160 -quality 75 $work/gm.jpg"
  [gm-size]="gm convert -size 160x160 $png -thumbnail 160x160 -quality 75 $work/gm-size.jpg"
  [pixova]="$pixova thumbnail $png $work/pixova.jpg --box 160x160 --quality 75"
  [vips]="vipsthumbnail $png -s 160x160 -o $work/vips.jpg[Q=75]"
  [floor]="$bare png $png"
)
echo "== $(basename "$png")"
compare_commands "$work" gm gm gm-size pixova vips floor

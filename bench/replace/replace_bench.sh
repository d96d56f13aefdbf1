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
build="${1:-$root/build}"
pixova="$build/apps/pixova/pixova"
work="$build/bench-replace"
mkdir -p "$work"
photo="$work/photo-6000x4000.jpg"
patch="$work/patch.bmp"

for tool in hyperfine cjpeg jpegtran /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps)"; exit 1; }
done
[ -x "$pixova" ] || { echo "build pixova first: $pixova"; exit 1; }
magick="$(command -v convert-im6.q16 || command -v convert)"

if [ ! -s "$photo" ]; then
  # Smooth shapes plus sensor-like noise: the entropy of a real photograph.
  "$magick" -seed 7 -size 1500x1000 plasma:fuchsia-teal -resize 6000x4000\! \
    -attenuate 0.4 +noise Gaussian "$work/photo.ppm"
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

args=()
for name in "${order[@]}"; do args+=(--command-name "$name" "${commands[$name]}"); done
hyperfine --warmup 1 --min-runs 5 --style basic --export-json "$work/times.json" "${args[@]}" >/dev/null

for name in "${order[@]}"; do
  eval /usr/bin/time -f "%M" -o "$work/$name.rss" "${commands[$name]}" >/dev/null 2>&1
done
# The pixova and jpegtran results are the same picture.
djpeg -outfile "$work/a.ppm" "$work/pixova.jpg"
djpeg -outfile "$work/b.ppm" "$work/jpegtran.jpg"
cmp -s "$work/a.ppm" "$work/b.ppm" && echo "pixova and jpegtran decode the same" ||
  echo "pixova and jpegtran DIFFER"

/usr/bin/python3 - "$work" "${order[@]}" <<'PY'
import json, sys
work, names = sys.argv[1], sys.argv[2:]
results = {r["command"]: r for r in json.load(open(f"{work}/times.json"))["results"]}
base = results["jpegtran"]
def cpu(name):
    return results[name]["user"] + results[name]["system"]
print(f"{'tool':<9} {'wall ms':>9} {'x jpegtran':>10} {'cpu ms':>9} {'x jpegtran':>10} {'peak MB':>8}")
for name in names:
    mean = results[name]["mean"]
    rss = int(open(f"{work}/{name}.rss").read().split()[-1]) / 1024
    print(f"{name:<9} {mean * 1000:9.1f} {mean / base['mean']:10.2f} {cpu(name) * 1000:9.1f} "
          f"{cpu(name) / cpu('jpegtran'):10.2f} {rss:8.1f}")
PY

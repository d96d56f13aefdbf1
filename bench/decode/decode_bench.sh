#!/usr/bin/env bash
# Decodes a 24-megapixel photo-like JPEG with `pixova decode` (to PAM, RGB_ALPHA) and with
# `djpeg -pnm` in one run, and prints the mean wall and CPU time of each, their ratios to
# djpeg and each peak resident size. Decoding holds one row, so pixova's peak stays far
# below the 96 MB of the decoded picture.
#
#   bench/decode/decode_bench.sh [BUILD_DIR]     (default: build)
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
pixova="$build/apps/pixova/pixova"
work="$build/bench-decode"
mkdir -p "$work"
photo="$work/photo-6000x4000.jpg"

for tool in hyperfine djpeg /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps)"; exit 1; }
done
[ -x "$pixova" ] || { echo "build pixova first: $pixova"; exit 1; }
magick="$(command -v convert-im6.q16 || command -v convert)"

if [ ! -s "$photo" ]; then
  # Smooth shapes plus sensor-like noise: the entropy of a real photograph.
  "$magick" -seed 7 -size 1500x1000 plasma:fuchsia-teal -resize 6000x4000\! \
    -attenuate 0.4 +noise Gaussian -quality 90 -sampling-factor 2x2 "$photo"
fi

declare -A commands=(
  [djpeg]="djpeg -pnm -outfile $work/djpeg.ppm $photo"
  [pixova]="$pixova decode $photo $work/pixova.pam"
)
order=(djpeg pixova)

args=()
for name in "${order[@]}"; do args+=(--command-name "$name" "${commands[$name]}"); done
hyperfine --warmup 1 --min-runs 8 --style basic --export-json "$work/times.json" "${args[@]}" >/dev/null

for name in "${order[@]}"; do
  /usr/bin/time -f "%M" -o "$work/$name.rss" ${commands[$name]} >/dev/null 2>&1
done

/usr/bin/python3 - "$work" "${order[@]}" <<'PY'
import json, sys
work, names = sys.argv[1], sys.argv[2:]
results = {r["command"]: r for r in json.load(open(f"{work}/times.json"))["results"]}
base = results["djpeg"]["mean"]
# CPU time (user + system) is the fairer figure on a busy machine; wall time is shown too.
def cpu(name):
    return results[name]["user"] + results[name]["system"]
print(f"{'tool':<8} {'wall ms':>9} {'x djpeg':>8} {'cpu ms':>9} {'x djpeg':>8} {'peak MB':>8}")
for name in names:
    mean = results[name]["mean"]
    rss = int(open(f"{work}/{name}.rss").read().split()[-1]) / 1024
    print(f"{name:<8} {mean * 1000:9.1f} {mean / base:8.2f} {cpu(name) * 1000:9.1f} "
          f"{cpu(name) / cpu('djpeg'):8.2f} {rss:8.1f}")
PY

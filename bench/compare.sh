# Shared by the benchmark scripts (sourced, not run).

# ImageMagick itself, not a wrapper that may sit earlier on the PATH.
magick="$(command -v convert-im6.q16 || command -v convert || true)"

# require_tools COMMAND...: stops with a message unless each is on the PATH or is an
# executable path (our own programs: build the tree first).
require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || {
      echo "missing $tool (scripts/install-deps, or build the tree)"
      exit 1
    }
  done
}

# make_photo OUT WIDTH HEIGHT [OPTION...]: unless OUT exists, a photo-like picture written
# with the given ImageMagick options: smooth shapes plus sensor-like noise, the entropy of a
# real photograph. Always 8 bits a sample: ImageMagick writes its 16-bit work as 16-bit PNM.
make_photo() {
  local out=$1 width=$2 height=$3
  shift 3
  [ -s "$out" ] && return 0
  "$magick" -seed 7 -size "$((width / 4))x$((height / 4))" plasma:fuchsia-teal \
    -resize "${width}x${height}!" -attenuate 0.4 +noise Gaussian -depth 8 "$@" "$out"
}

# compare_commands WORK BASE NAME...
# runs the commands of the associative array `commands` named NAME..., in one hyperfine
# run, measures each peak resident size with /usr/bin/time, and prints each mean wall and
# CPU (user + system) time with its ratio to the command BASE, and the peak size. When
# `outputs` names files, they are removed before every run: each command then writes a new
# file, as a user's first run does, not a replacement of the last run's.
compare_commands() {
  local work=$1 base=$2
  shift 2
  local names=("$@") args=() name
  for name in "${names[@]}"; do args+=(--command-name "$name" "${commands[$name]}"); done
  if [ -n "${outputs:-}" ]; then args=(--prepare "rm -f $outputs" "${args[@]}"); fi
  hyperfine --warmup 1 --min-runs 8 --style basic --export-json "$work/times.json" "${args[@]}" \
    >/dev/null
  for name in "${names[@]}"; do
    # Read as a shell would, as hyperfine does: a command may quote its own arguments.
    eval /usr/bin/time -f "%M" -o "$work/$name.rss" "${commands[$name]}" >/dev/null 2>&1
  done
  /usr/bin/python3 - "$work" "$base" "${names[@]}" <<'PY'
import json, sys
work, base, names = sys.argv[1], sys.argv[2], sys.argv[3:]
results = {r["command"]: r for r in json.load(open(f"{work}/times.json"))["results"]}
def wall(name): return results[name]["mean"]
# CPU time is the fairer figure on a busy machine; wall time is shown too.
def cpu(name): return results[name]["user"] + results[name]["system"]
print(f"{'tool':<12} {'wall ms':>9} {'x ' + base:>9} {'cpu ms':>9} {'x ' + base:>9} {'peak MB':>8}")
for name in names:
    rss = int(open(f"{work}/{name}.rss").read().split()[-1]) / 1024
    print(f"{name:<12} {wall(name) * 1000:9.1f} {wall(name) / wall(base):9.2f} "
          f"{cpu(name) * 1000:9.1f} {cpu(name) / cpu(base):9.2f} {rss:8.1f}")
PY
}

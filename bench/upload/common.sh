# Shared by the upload benchmarks: the sendora binary, a receiver on a free port, and
# /usr/bin/time measurements. Source it; it sets SENDORA, WORK and PORT.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
SENDORA=${SENDORA:-$ROOT/build/apps/sendora/sendora}
if [ ! -x "$SENDORA" ]; then
  echo "build first: $SENDORA is missing" >&2
  exit 2
fi
if [ ! -x /usr/bin/time ]; then
  echo "GNU time is missing (apt-get install time)" >&2
  exit 2
fi

WORK=$(mktemp -d "${BENCH_TMPDIR:-/tmp}/sendora-bench-XXXXXX")
SERVER_PID=
cleanup() {
  if [ -n "$SERVER_PID" ]; then kill "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

# Starts `sendora serve` on a free port storing under $WORK/received; sets PORT.
start_receiver() {
  mkfifo "$WORK/port"
  "$SENDORA" serve --port 0 --dir "$WORK/received" > "$WORK/port" 2> "$WORK/serve.log" &
  SERVER_PID=$!
  read -r PORT < "$WORK/port"
  PORT=${PORT##*:}
}

# The receiver's CPU time so far in seconds, user and system, all its threads.
receiver_cpu() {
  awk -v tick="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); print ($12 + $13) / tick }' \
    "/proc/$SERVER_PID/stat"
}

# Empties what the receiver stored, so that runs do not fill the disk.
clear_received() { rm -rf "$WORK/received"/*; }

# Runs a command under /usr/bin/time; prints "seconds max_rss_kb cpu_seconds".
measure() {
  /usr/bin/time -f "%e %M %U %S" -o "$WORK/time" "$@" > "$WORK/out" 2> "$WORK/err" || {
    echo "failed: $*" >&2
    tail -5 "$WORK/err" >&2
    exit 1
  }
  awk '{ print $1, $2, $3 + $4 }' "$WORK/time"
}

#!/usr/bin/env bash
# Uploads COUNT files of SIZE_KB kilobytes to the local receiver with `sendora upload`
# (thumbnails off) and with `curl -F`, and prints times, peak memories and their ratio.
# curl posts the same form: every text field sendora sends with each file, in the same
# order, taken from the request a first sendora run stored. The runs alternate (sendora,
# curl, sendora, ...) so that a machine that slows down hits both alike; the ratio quoted
# is the median of the ratios of the pairs. The receiver's CPU per request is printed too: the
# wall time of both clients is bounded below by it.
#   bench/upload/upload-vs-curl.sh            200 files of 5 MB (target: at most 1.1 x curl)
#   COUNT=1000 SIZE_KB=4 bench/upload/upload-vs-curl.sh    many small files (at most 1.5 x)
source "$(dirname "$0")/common.sh"

COUNT=${COUNT:-200}
SIZE_KB=${SIZE_KB:-5120}
RUNS=${RUNS:-5}

mkdir -p "$WORK/files"
head -c $((SIZE_KB * 1024)) /dev/urandom > "$WORK/seed"
for i in $(seq -w 1 "$COUNT"); do cp "$WORK/seed" "$WORK/files/f$i.bin"; done
start_receiver
URL="http://127.0.0.1:$PORT/upload"
SENDORA_UPLOAD=("$SENDORA" upload --set "Action=$URL" --set UploadThumbnail1FitMode=0 "$WORK/files")

# The first run is not counted: it warms the caches and gives curl its form.
clear_received
measure "${SENDORA_UPLOAD[@]}" > /dev/null
python3 "$(dirname "$0")/curl-form-like.py" "$WORK"/received/*/fields.json "$WORK/files" \
  > "$WORK/curl.cfg"
echo "$COUNT files of $SIZE_KB KB to $URL, $(grep -c '^form-string' "$WORK/curl.cfg") text" \
  "fields, $RUNS pairs of runs"

sendora_runs=()
curl_runs=()
ratios=()
receiver_s=()
receiver_c=()
for run in $(seq 1 "$RUNS"); do
  clear_received
  r0=$(receiver_cpu)
  s=$(measure "${SENDORA_UPLOAD[@]}")
  r1=$(receiver_cpu)
  clear_received
  c=$(measure curl -sS -f -o /dev/null -H 'Expect:' -K "$WORK/curl.cfg" "$URL")
  r2=$(receiver_cpu)
  sendora_runs+=("$s")
  curl_runs+=("$c")
  receiver_s+=("$(awk -v a="$r0" -v b="$r1" 'BEGIN { print b - a }')")
  receiver_c+=("$(awk -v a="$r1" -v b="$r2" 'BEGIN { print b - a }')")
  ratios+=("$(awk -v s="${s%% *}" -v c="${c%% *}" 'BEGIN { if (c <= 0) c = 0.01; print s / c }')")
done
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
s_time=$(printf '%s\n' "${sendora_runs[@]}" | awk '{print $1}' | median)
c_time=$(printf '%s\n' "${curl_runs[@]}" | awk '{print $1}' | median)
peak_s=$(printf '%s\n' "${sendora_runs[@]}" | awk '{print $2}' | sort -n | tail -1)
peak_c=$(printf '%s\n' "${curl_runs[@]}" | awk '{print $2}' | sort -n | tail -1)
s_cpu=$(printf '%s\n' "${sendora_runs[@]}" | awk '{print $3}' | median)
c_cpu=$(printf '%s\n' "${curl_runs[@]}" | awk '{print $3}' | median)
printf 'sendora upload: median %6.2f s  CPU %5.2f s  peak %7d KB\n' "$s_time" "$s_cpu" "$peak_s"
printf 'curl -F:        median %6.2f s  CPU %5.2f s  peak %7d KB\n' "$c_time" "$c_cpu" "$peak_c"
printf 'receiver CPU per request, median: %.2f s from sendora, %.2f s from curl\n' \
  "$(printf '%s\n' "${receiver_s[@]}" | median)" "$(printf '%s\n' "${receiver_c[@]}" | median)"
printf 'time ratio sendora/curl, median of the pairs: %.2f (pairs: %s)\n' \
  "$(printf '%s\n' "${ratios[@]}" | median)" "$(printf '%.2f ' "${ratios[@]}")"

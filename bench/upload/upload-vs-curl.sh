#!/usr/bin/env bash
# Uploads COUNT files of SIZE_KB kilobytes to the local receiver with `sendora upload`
# and with `curl -F`, in one run, and prints times, peak memories and their ratio.
#   bench/upload/upload-vs-curl.sh            200 files of 5 MB (target: at most 1.25 x curl)
#   COUNT=5000 SIZE_KB=4 bench/upload/upload-vs-curl.sh    many small files
source "$(dirname "$0")/common.sh"

COUNT=${COUNT:-200}
SIZE_KB=${SIZE_KB:-5120}
RUNS=${RUNS:-3}

mkdir -p "$WORK/files"
head -c $((SIZE_KB * 1024)) /dev/urandom > "$WORK/seed"
for i in $(seq -w 1 "$COUNT"); do cp "$WORK/seed" "$WORK/files/f$i.bin"; done
ls -1 "$WORK"/files/* > "$WORK/list"
curl_config "$WORK/list" > "$WORK/curl.cfg"
start_receiver
URL="http://127.0.0.1:$PORT/upload"
echo "$COUNT files of $SIZE_KB KB to $URL, best of $RUNS runs"

best() { sort -n | head -1; }
sendora_runs=()
curl_runs=()
for run in $(seq 1 "$RUNS"); do
  clear_received
  sendora_runs+=("$(measure "$SENDORA" upload --set "Action=$URL" --set UploadThumbnail1FitMode=0 \
    "$WORK/files")")
  clear_received
  curl_runs+=("$(measure curl -sS -f -o /dev/null -H 'Expect:' -K "$WORK/curl.cfg" "$URL")")
done
s=$(printf '%s\n' "${sendora_runs[@]}" | best)
c=$(printf '%s\n' "${curl_runs[@]}" | best)
read -r s_time s_rss <<< "$s"
read -r c_time c_rss <<< "$c"
peak_s=$(printf '%s\n' "${sendora_runs[@]}" | awk '{print $2}' | sort -n | tail -1)
peak_c=$(printf '%s\n' "${curl_runs[@]}" | awk '{print $2}' | sort -n | tail -1)
printf 'sendora upload: %6.2f s  peak %7d KB\n' "$s_time" "$peak_s"
printf 'curl -F:        %6.2f s  peak %7d KB\n' "$c_time" "$peak_c"
awk -v s="$s_time" -v c="$c_time" 'BEGIN { if (c <= 0) c = 0.01; printf "time ratio sendora/curl: %.2f\n", s / c }'

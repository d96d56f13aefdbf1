#!/usr/bin/env bash
# Uploads one file of SIZE_GB gigabytes (sparse, so it costs no disk to make) with
# `sendora upload` and prints the time and the peak resident memory, which must stay
# under 64 MB: the file goes through the request body in bounded chunks.
source "$(dirname "$0")/common.sh"

SIZE_GB=${SIZE_GB:-6}
truncate -s "${SIZE_GB}G" "$WORK/large.bin"
start_receiver
URL="http://127.0.0.1:$PORT/upload"
read -r seconds rss _ <<< "$(measure "$SENDORA" upload --set "Action=$URL" \
  --set UploadThumbnail1FitMode=0 "$WORK/large.bin")"
stored=$(find "$WORK/received" -name '*large.bin' -type f -printf '%s\n' | head -1)
printf '%d GiB file: %.1f s, peak %d KB (limit 65536 KB), receiver stored %s bytes\n' \
  "$SIZE_GB" "$seconds" "$rss" "${stored:-nothing}"
grep -o '"SourceFileSize_1"[^}]*' "$WORK"/received/*/fields.json | head -1 || true
if [ "$rss" -ge 65536 ]; then
  echo "FAIL: peak memory above 64 MB" >&2
  exit 1
fi

#!/usr/bin/env bash
# COUNT photos of about 5 MB with three thumbnails each (Fit 640x480, Width 320x240, Fit 96x96),
# one photo per package, sent with `sendora upload` to a receiver whose uplink is limited to
# RATE bytes per second (throttle.py in front of `sendora serve`). Measures the preparation
# alone (the thumbnails, no source file, at full speed), the transfer alone (the source files,
# no thumbnails, through the limit) and both together, and prints the ratio of both to the
# larger of the two (target: at most 1.1, as a package is prepared while the one before is
# sent).
#   bench/upload/prepare-while-sending.sh     COUNT=50 RATE=20000000, best of RUNS=2
source "$(dirname "$0")/common.sh"

COUNT=${COUNT:-50}
RATE=${RATE:-20000000}
RUNS=${RUNS:-2}
MAGICK=$(command -v convert-im6.q16 || command -v convert)

mkdir -p "$WORK/photos"
# Smooth shapes plus sensor-like noise at 3600 x 2400: about 5 MB as a camera's JPEG.
"$MAGICK" -seed 7 -size 900x600 plasma:fuchsia-teal -resize 3600x2400\! \
  -attenuate 0.75 +noise Gaussian -quality 95 -sampling-factor 2x2 "$WORK/seed.jpg"
for i in $(seq -w 1 "$COUNT"); do cp "$WORK/seed.jpg" "$WORK/photos/p$i.jpg"; done
photo_bytes=$(stat -c %s "$WORK/seed.jpg")

start_receiver
mkfifo "$WORK/throttle-port"
python3 "$(dirname "$0")/throttle.py" "$PORT" "$RATE" > "$WORK/throttle-port" &
THROTTLE_PID=$!
trap 'kill $THROTTLE_PID 2>/dev/null || true; cleanup' EXIT
read -r LIMITED < "$WORK/throttle-port"

thumbnails=(--set UploadThumbnail1FitMode=Fit --set UploadThumbnail1Width=640
  --set UploadThumbnail1Height=480 --set UploadThumbnail1JpegQuality=80
  --set UploadThumbnail2FitMode=Width --set UploadThumbnail2Width=320
  --set UploadThumbnail2Height=240 --set UploadThumbnail2JpegQuality=80
  --set UploadThumbnail3FitMode=Fit --set UploadThumbnail3Width=96
  --set UploadThumbnail3Height=96 --set UploadThumbnail3JpegQuality=80)
no_thumbnails=(--set UploadThumbnail1FitMode=Off --set UploadThumbnail2FitMode=Off
  --set UploadThumbnail3FitMode=Off)
send() {
  local port=$1
  shift
  clear_received
  measure "$SENDORA" upload --quiet --set "Action=http://127.0.0.1:$port/upload" \
    --set FilesPerOnePackageCount=1 "$@" "$WORK/photos" | awk '{ print $1, $2 }'
}

echo "$COUNT photos of $((photo_bytes / 1000)) kB, three thumbnails each, one per package," \
  "uplink $((RATE / 1000000)) MB/s, best of $RUNS runs"
best() { sort -n | head -1; }
prepare=()
transfer=()
both=()
for run in $(seq 1 "$RUNS"); do
  prepare+=("$(send "$PORT" --set UploadSourceFile=0 "${thumbnails[@]}")")
  transfer+=("$(send "$LIMITED" --set UploadSourceFile=1 "${no_thumbnails[@]}")")
  both+=("$(send "$LIMITED" --set UploadSourceFile=1 "${thumbnails[@]}")")
done
read -r p _ <<< "$(printf '%s\n' "${prepare[@]}" | best)"
read -r t _ <<< "$(printf '%s\n' "${transfer[@]}" | best)"
read -r b peak <<< "$(printf '%s\n' "${both[@]}" | best)"
awk -v p="$p" -v t="$t" -v b="$b" -v m="$peak" 'BEGIN {
  larger = p > t ? p : t
  printf "preparation alone: %6.1f s\ntransfer alone:    %6.1f s\nboth:              %6.1f s\n", p, t, b
  printf "both / larger: %.2f (target <= 1.1); both / sum: %.2f\n", b / larger, b / (p + t)
  printf "peak memory of both: %.1f MB\n", m / 1024
}'

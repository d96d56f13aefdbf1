#!/usr/bin/env bash
# Uploads COUNT 24-megapixel photos with three thumbnails each (Fit 640x480, Width 320x240,
# Fit 96x96) and no source file with `sendora upload`, and makes the same three thumbnails
# of each photo with `gm convert -size`, in one run. Prints the time per file of each, their
# ratio (target: at most 1.0) and the peak memory of the upload (target: under 64 MB).
#   bench/upload/thumbnails-vs-gm.sh          COUNT=50 photos, best of RUNS=2
source "$(dirname "$0")/common.sh"

COUNT=${COUNT:-50}
RUNS=${RUNS:-2}
command -v gm >/dev/null || { echo "GraphicsMagick is missing (scripts/install-deps)" >&2; exit 2; }
# ImageMagick itself, not a wrapper that may sit earlier on the PATH.
MAGICK=$(command -v convert-im6.q16 || command -v convert)

mkdir -p "$WORK/photos" "$WORK/gm"
# Smooth shapes plus sensor-like noise: the entropy of a real photograph, 6000 x 4000.
"$MAGICK" -seed 7 -size 1500x1000 plasma:fuchsia-teal -resize 6000x4000\! \
  -attenuate 0.4 +noise Gaussian -quality 90 -sampling-factor 2x2 "$WORK/seed.jpg"
for i in $(seq -w 1 "$COUNT"); do cp "$WORK/seed.jpg" "$WORK/photos/p$i.jpg"; done

gm_three() {
  for photo in "$WORK"/photos/*.jpg; do
    gm convert -size 640x480 "$photo" -thumbnail 640x480 -quality 80 "$WORK/gm/1.jpg"
    gm convert -size 320x240 "$photo" -thumbnail '320x' -quality 80 "$WORK/gm/2.jpg"
    gm convert -size 96x96 "$photo" -thumbnail 96x96 -quality 80 "$WORK/gm/3.jpg"
  done
}
export -f gm_three
export WORK

start_receiver
URL="http://127.0.0.1:$PORT/upload"
echo "$COUNT photos of 6000x4000, three thumbnails each, best of $RUNS runs"

best() { sort -n | head -1; }
sendora_runs=()
gm_runs=()
for run in $(seq 1 "$RUNS"); do
  clear_received
  sendora_runs+=("$(measure "$SENDORA" upload --set "Action=$URL" --set UploadSourceFile=0 \
    --set UploadThumbnail1FitMode=Fit --set UploadThumbnail1Width=640 \
    --set UploadThumbnail1Height=480 --set UploadThumbnail1JpegQuality=80 \
    --set UploadThumbnail2FitMode=Width --set UploadThumbnail2Width=320 \
    --set UploadThumbnail2Height=240 --set UploadThumbnail2JpegQuality=80 \
    --set UploadThumbnail3FitMode=Fit --set UploadThumbnail3Width=96 \
    --set UploadThumbnail3Height=96 --set UploadThumbnail3JpegQuality=80 \
    --set FilesPerOnePackageCount=10 "$WORK/photos")")
  gm_runs+=("$(measure bash -c gm_three)")
done
read -r s_time _ <<< "$(printf '%s\n' "${sendora_runs[@]}" | best)"
read -r g_time _ <<< "$(printf '%s\n' "${gm_runs[@]}" | best)"
peak_s=$(printf '%s\n' "${sendora_runs[@]}" | awk '{print $2}' | sort -n | tail -1)
stored=$(find "$WORK/received" -name '*Thumbnail*' | wc -l)
awk -v s="$s_time" -v g="$g_time" -v n="$COUNT" -v p="$peak_s" -v k="$stored" 'BEGIN {
  printf "sendora upload:     %7.1f ms per file (%d thumbnails stored)\n", 1000 * s / n, k
  printf "gm convert -size:   %7.1f ms per file\n", 1000 * g / n
  printf "time ratio sendora/gm: %.2f (target <= 1.0)\n", s / g
  printf "peak memory of the upload: %.1f MB (target < 64 MB)\n", p / 1024
}'

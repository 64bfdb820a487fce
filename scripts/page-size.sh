#!/usr/bin/env bash
# The web page's size as a server sends it: every file of the page's folder, as it is and
# compressed (gzip -9 of each, as a server that compresses sends them).
#   scripts/page-size.sh DIR [MAX_BYTES MAX_GZIPPED]
# Prints both figures; with bounds, exits 1 when either is over its bound.
set -euo pipefail
dir=$1
bytes=0
gzipped=0
for file in "$dir"/*; do
  [ -f "$file" ] || continue
  bytes=$((bytes + $(stat -c %s "$file")))
  gzipped=$((gzipped + $(gzip -9 -c "$file" | wc -c)))
done
echo "the page ($dir): $bytes bytes, $gzipped gzipped"
if [ $# -ge 3 ] && { [ "$bytes" -gt "$2" ] || [ "$gzipped" -gt "$3" ]; }; then
  echo "over the bounds the README states: $2 bytes, $3 gzipped"
  exit 1
fi

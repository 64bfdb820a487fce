#!/usr/bin/env bash
# Regenerates the README's pictures from a seeded headless run of the program itself.
# Usage: scripts/pictures.sh [path/to/frant]
set -euo pipefail
cd "$(dirname "$0")/.."
frant=${1:-build/release/frant}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$frant" --headless --seed 1 --quiet --to morph --record "$work/"
# Refresh index of each picture in the seed-1 run, and its name.
for shot in 3400:rotozoom 4400:ribbons 7500:morph; do
  index=${shot%%:*}
  name=${shot#*:}
  ffmpeg -loglevel error -y -i "$work/$(printf %06d "$index").png" \
    -vf scale=640:480:flags=neighbor "docs/$name.png"
done
echo "wrote docs/rotozoom.png docs/ribbons.png docs/morph.png"

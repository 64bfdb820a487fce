#!/usr/bin/env bash
# Fails if a folder of src/ includes one above it: arrows point down only. The demo
# (video, geometry, raster, scenes) and the ground under it (core, machine) include no
# backend, no output and no library of one; outputs know no backend.
set -euo pipefail
cd "$(dirname "$0")/../src"

declare -A allowed=(
  [core]="core"
  [machine]="core machine"
  [video]="core machine video"
  [geometry]="core machine video geometry"
  [raster]="core machine video geometry raster"
  [scenes]="core machine video geometry raster scenes"
  [output]="core machine output"
  [platform]="core machine output platform"
  [web]="core machine output platform web"
  [app]="core machine video geometry raster scenes output platform web app"
)
# Libraries that only a backend or an output may use.
foreign='SDL|png|zlib|emscripten'

status=0
for dir in */; do
  dir=${dir%/}
  if [[ -z ${allowed[$dir]+set} ]]; then
    echo "src/$dir: a folder with no place among the layers (add it to $0)"
    status=1
    continue
  fi
  while IFS=: read -r file line text; do
    target=$(sed -E 's/.*#include "([a-z0-9]+)\/.*/\1/' <<<"$text")
    if [[ " ${allowed[$dir]} " != *" $target "* ]]; then
      echo "src/$file:$line: $dir/ must not include $target/: $text"
      status=1
    fi
  done < <(grep -rnE '^#include "[a-z0-9]+/' "$dir" || true)
  case $dir in
    core | machine | video | geometry | raster | scenes)
      if grep -rnE "^#include <($foreign)[^>]*>" "$dir"; then
        echo "src/$dir: the demo and its ground use no backend's library"
        status=1
      fi
      ;;
  esac
done
exit $status

#!/usr/bin/env bash
# The WebAssembly build (Debian 12): installs Debian's emscripten and chromium and the npm
# test tools, builds the page (build/wasm/web/) and the headless program for Node, and
# tests both: the Node program's frame logs against the native ones, the page in headless
# Chromium. Nothing downloads a browser: puppeteer-core drives the one Debian installs.
# Usage: scripts/web.sh [--no-browser]
set -euo pipefail
cd "$(dirname "$0")/.."
browser=1
if [ "${1:-}" = "--no-browser" ]; then browser=0; fi

packages=(emscripten node-acorn)
if [ $browser -eq 1 ]; then packages+=(chromium); fi
# Node comes with npm from nodesource; Debian's own nodejs needs its npm package.
if ! command -v npm >/dev/null; then packages+=(npm); fi
bash scripts/deps.sh "${packages[@]}"

# Debian's emscripten 3.1.6 finds acorn only here.
export NODE_PATH=/usr/share/nodejs
emcmake cmake --preset wasm
cmake --build --preset wasm
for wasm in build/wasm/frant.wasm build/wasm/web/frant.wasm; do
  printf '%s: %s bytes\n' "$wasm" "$(stat -c %s "$wasm")"
done
bash scripts/page-size.sh build/wasm/web
ctest --preset wasm

if [ $browser -eq 1 ]; then
  export PUPPETEER_SKIP_DOWNLOAD=1
  (cd web && npm ci --no-audit --no-fund)
  FRANT_PAGE_DIR="$PWD/build/wasm/web" FRANT_SCREENSHOTS="$PWD/build/wasm/screenshots" \
    npm --prefix web test
fi

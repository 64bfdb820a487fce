#!/usr/bin/env bash
# Plays the run that a frame log's header names (# frant frame log: --seed N ...) with the
# program given, headless, and compares the new log with the old one byte for byte.
# Usage: scripts/replay-log.sh LOG PROGRAM [ARG...]
# e.g.   scripts/replay-log.sh tests/logs/seed1.log node --no-experimental-fetch build/wasm/frant.js
set -euo pipefail
log=$1
shift
header=$(head -n 1 "$log")
prefix='# frant frame log: '
if [[ $header != "$prefix"* ]]; then
  echo "$log: no header line naming the run" >&2
  exit 2
fi
read -ra options <<<"${header#"$prefix"}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$@" --headless --quiet "${options[@]}" --frame-log "$work/replayed.log"
if cmp -s "$log" "$work/replayed.log"; then
  echo "$log: the same, $(($(wc -l <"$log") - 1)) refreshes"
else
  echo "$log: differs from the replayed run:" >&2
  diff "$log" "$work/replayed.log" | head -n 5 >&2
  exit 1
fi

#!/usr/bin/env bash
# Installs clang and its libFuzzer runtime (with what scripts/deps.sh installs for the
# build), builds the libFuzzer targets with clang and runs each for a bounded time.
#   fuzz/run.sh [SECONDS] [TARGET...]   (default: 30 s each for fuzz_psf fuzz_keyscript fuzz_cli)
# The grown corpora and any crashing inputs stay under build/fuzz; the seeds in fuzz/corpus
# are only read. Exits 1 if any target found an input that crashed or broke its checks.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then targets=(fuzz_psf fuzz_keyscript fuzz_cli); fi
build=build/fuzz

bash scripts/deps.sh clang libclang-rt-14-dev

cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="${FUZZ_CXX:-clang++}" -DCMAKE_BUILD_TYPE= \
  -DFRANT_FUZZ=ON -DFRANT_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}"

found=0
summary=()
for target in "${targets[@]}"; do
  name=${target#fuzz_}
  corpus=$build/corpus/$name
  artifacts=$build/artifacts/$name/
  mkdir -p "$corpus" "$artifacts"
  log=$build/$target.log
  status=0
  "$build/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -dict="fuzz/$name.dict" -artifact_prefix="$artifacts" "$corpus" "fuzz/corpus/$name" \
    >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ -z "$runs" ]; then runs=$(grep -o 'Done [0-9]* runs' "$log" | tail -1 | grep -o '[0-9]*' || true); fi
  line="$target: ${runs:-?} executions in ${seconds} s, corpus $(find "$corpus" -type f | wc -l) inputs"
  if [ "$status" -ne 0 ]; then
    found=1
    line="$line; FOUND: $(grep -m1 -E 'ERROR|runtime error|deadly signal' "$log" || echo "exit $status")"
    line="$line (input in $artifacts, log $log)"
  fi
  summary+=("$line")
  echo "$line"
done

echo
printf '%s\n' "${summary[@]}"
exit "$found"

#!/usr/bin/env bash
# Fails, naming the files, if any C++ source differs from what the committed .clang-format
# makes of it. Without clang-format it says so and skips (exit 77, which ctest counts as
# skipped); CI installs it.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "clang-format is not installed; not checked"
  exit 77
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find src tests bench fuzz -name '*.cpp' -o -name '*.h')
bad=()
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -ne 0 ]; then
  printf 'not formatted (clang-format -i them): %s\n' "${bad[@]}"
  exit 1
fi
echo "${#files[@]} files formatted"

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
# One clang-format for them all: it names each file that differs in its warnings.
mapfile -t bad < <(clang-format --dry-run -Werror "${files[@]}" 2>&1 |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error:.*/\1/p' | sort -u)
if [ ${#bad[@]} -ne 0 ]; then
  printf 'not formatted (clang-format -i them): %s\n' "${bad[@]}"
  exit 1
fi
echo "${#files[@]} files formatted"

#!/usr/bin/env bash
# Builds frant for ARM64 with Debian's cross compiler and runs, under qemu-user-static,
# the whole test suite and the checked-in frame logs (frant --check-log). Installs what it
# needs; the ARM64 libraries it links (libpng, zlib, GoogleTest) are unpacked into
# build/arm64-sysroot, never installed over the host's own. The program is the headless
# one: SDL for ARM64 is not at hand here (see cmake/aarch64-linux-gnu.cmake).
set -euo pipefail
cd "$(dirname "$0")/.."
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends \
  g++-aarch64-linux-gnu qemu-user-static cmake ninja-build libgtest-dev libcli11-dev \
  nlohmann-json3-dev dpkg-dev
# The ARM64 package lists, to download its libraries from.
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $sudo dpkg --add-architecture arm64
  $sudo apt-get update
fi

sysroot=build/arm64-sysroot
if [ ! -f "$sysroot/.complete" ]; then
  rm -rf "$sysroot" build/arm64-debs build/arm64-gtest
  mkdir -p "$sysroot" build/arm64-debs
  (cd build/arm64-debs && apt-get download libpng-dev:arm64 libpng16-16:arm64 zlib1g-dev:arm64 \
     zlib1g:arm64)
  for deb in build/arm64-debs/*.deb; do dpkg-deb -x "$deb" "$sysroot"; done
  # One library directory, and links that point into the sysroot rather than at the host's
  # own /lib.
  cp -a "$sysroot"/lib/aarch64-linux-gnu/. "$sysroot"/usr/lib/aarch64-linux-gnu/
  rm -rf "$sysroot"/lib
  find "$sysroot" -type l -lname '/*' | while read -r link; do
    ln -sfn "$(basename "$(readlink "$link")")" "$link"
  done
  # GoogleTest from the sources that libgtest-dev ships.
  cmake -S /usr/src/googletest -B build/arm64-gtest -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux-gnu.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PWD/$sysroot/usr" -DBUILD_GMOCK=OFF
  cmake --build build/arm64-gtest
  cmake --install build/arm64-gtest
  touch "$sysroot/.complete"
fi

cmake --preset arm64
cmake --build --preset arm64
ctest --preset arm64
# The stored runs again, as a porter checks a new machine: the ARM64 program plays each
# log's run and compares every refresh with it.
for log in tests/logs/seed1.log tests/logs/seed7.log tests/logs/keyed.log; do
  build/arm64/emulated/frant --check-log "$log"
done

#!/usr/bin/env bash
# Builds frant for another processor with Debian's cross compiler and runs there the whole
# test suite and the checked-in frame logs (frant --check-log):
#   bash scripts/cross.sh arm64|i386|s390x
# (Debian's names of the architectures). The ARM64 and s390x programs run under
# qemu-user-static; the i386 ones run on this machine itself, through Debian's i386 C and
# C++ libraries, libpng and zlib, installed beside the host's own.
#
# Installs what it needs, and for that adds the architecture to dpkg for good (dpkg
# --add-architecture) and runs apt-get update. The target's libpng and zlib are downloaded
# and unpacked into build/ARCH-sysroot to link with, never installed over the host's own,
# and GoogleTest is built there from Debian's sources. The program is the headless one:
# SDL for the target is not at hand (see cmake/cross-linux-gnu.cmake).
set -euo pipefail
cd "$(dirname "$0")/.."
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

arch="${1:-}"
case "$arch" in
  arm64) triple=aarch64-linux-gnu multiarch=aarch64-linux-gnu ;;
  i386) triple=i686-linux-gnu multiarch=i386-linux-gnu ;;
  s390x) triple=s390x-linux-gnu multiarch=s390x-linux-gnu ;;
  *)
    echo "usage: bash scripts/cross.sh arm64|i386|s390x" >&2
    exit 2
    ;;
esac
build=build/$arch
sysroot=build/$arch-sysroot

host_packages=(g++-"$triple" cmake ninja-build libgtest-dev libcli11-dev nlohmann-json3-dev
  dpkg-dev)
# What runs the target's programs: qemu, or for i386 the i386 libraries themselves.
if [ "$arch" = i386 ]; then
  target_packages=(libc6:i386 libstdc++6:i386 libgcc-s1:i386 libpng16-16:i386 zlib1g:i386)
  program=$build/frant
else
  host_packages+=(qemu-user-static)
  target_packages=()
  program=$build/emulated/frant
fi

# The target's package lists, to download its libraries from.
if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
  $sudo dpkg --add-architecture "$arch"
  $sudo apt-get update
fi
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends \
  "${host_packages[@]}" "${target_packages[@]}"

if [ ! -f "$sysroot/.complete" ]; then
  rm -rf "$sysroot" "build/$arch-debs" "build/$arch-gtest"
  mkdir -p "$sysroot" "build/$arch-debs"
  (cd "build/$arch-debs" && apt-get download "libpng-dev:$arch" "libpng16-16:$arch" \
     "zlib1g-dev:$arch" "zlib1g:$arch")
  for deb in "build/$arch-debs"/*.deb; do dpkg-deb -x "$deb" "$sysroot"; done
  # One library directory, and links that point into the sysroot rather than at the host's
  # own /lib.
  if [ -d "$sysroot/lib/$multiarch" ]; then
    cp -a "$sysroot/lib/$multiarch/." "$sysroot/usr/lib/$multiarch/"
  fi
  rm -rf "$sysroot/lib"
  find "$sysroot" -type l -lname '/*' | while read -r link; do
    ln -sfn "$(basename "$(readlink "$link")")" "$link"
  done
  # GoogleTest from the sources that libgtest-dev ships.
  cmake -S /usr/src/googletest -B "build/$arch-gtest" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/$triple.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PWD/$sysroot/usr" -DBUILD_GMOCK=OFF
  cmake --build "build/$arch-gtest"
  cmake --install "build/$arch-gtest"
  touch "$sysroot/.complete"
fi

cmake --preset "$arch"
cmake --build --preset "$arch"
# As many tests at once as there are cores: under qemu each test takes a core of its own
# for most of its time.
ctest --preset "$arch" -j "$(nproc)"
# The stored runs again, as a porter checks a new machine: the target's program plays each
# log's run and compares every refresh with it.
for log in tests/logs/seed1.log tests/logs/seed7.log tests/logs/keyed.log; do
  "$program" --check-log "$log"
done

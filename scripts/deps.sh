#!/usr/bin/env bash
# Installs the Debian packages that build, play and test frant (Debian 12), and any more
# packages named on the command line.
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config libsdl2-dev libpng-dev zlib1g-dev libcli11-dev libgtest-dev
          libbenchmark-dev nlohmann-json3-dev xvfb xauth ffmpeg
          dpkg-dev file  # for cpack -G DEB: dpkg-shlibdeps and file
          mandoc desktop-file-utils appstream)  # the tests validate the page, entry and metainfo
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
packages+=("$@")
# One update is enough: lists fetched within the hour are kept.
if [ -z "$(find /var/lib/apt/lists -maxdepth 1 -name '*_Packages*' -mmin -60 2>/dev/null | head -1)" ]; then
  $sudo apt-get update
fi
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${packages[@]}"

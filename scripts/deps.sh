#!/usr/bin/env bash
# Installs the Debian packages that build, play and test frant (Debian 12).
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config libsdl2-dev libpng-dev libcli11-dev libgtest-dev
          libbenchmark-dev nlohmann-json3-dev xvfb xauth ffmpeg)
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${packages[@]}"

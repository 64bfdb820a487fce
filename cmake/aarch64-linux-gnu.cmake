# Cross build for ARM64 Linux with Debian's g++-aarch64-linux-gnu; the programs and the
# tests run under qemu-user-static (bash scripts/cross.sh arm64 sets it all up).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(FRANT_CROSS_TRIPLE aarch64-linux-gnu)
set(FRANT_CROSS_MULTIARCH aarch64-linux-gnu)
set(FRANT_CROSS_DEBIAN_ARCH arm64)
set(FRANT_CROSS_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)

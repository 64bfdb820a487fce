# Cross build for 32-bit x86 Linux with Debian's g++-i686-linux-gnu. A 64-bit x86 kernel
# runs its programs itself, through Debian's i386 C and C++ libraries installed beside the
# host's (bash scripts/cross.sh i386 sets it all up).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(FRANT_CROSS_TRIPLE i686-linux-gnu)
set(FRANT_CROSS_MULTIARCH i386-linux-gnu)
set(FRANT_CROSS_DEBIAN_ARCH i386)
set(FRANT_CROSS_QEMU "")
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)

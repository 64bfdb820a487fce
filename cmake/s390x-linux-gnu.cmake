# Cross build for s390x Linux (64-bit, big-endian, binary128 long double) with Debian's
# g++-s390x-linux-gnu; the programs and the tests run under qemu-user-static
# (bash scripts/cross.sh s390x sets it all up).
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(FRANT_CROSS_TRIPLE s390x-linux-gnu)
set(FRANT_CROSS_MULTIARCH s390x-linux-gnu)
set(FRANT_CROSS_DEBIAN_ARCH s390x)
set(FRANT_CROSS_QEMU qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)

# Cross build for ARM64 Linux with Debian's g++-aarch64-linux-gnu; the programs and the
# tests run under qemu-user-static (scripts/cross-arm64.sh sets it all up).
#
# The target's libraries: the C and C++ runtime of the cross compiler
# (/usr/aarch64-linux-gnu), and libpng, zlib and GoogleTest for ARM64 unpacked into
# FRANT_ARM64_SYSROOT, so that nothing of the host's own system is replaced. SDL is not
# there: the build is the headless program (FRANT_WINDOW off).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(FRANT_ARM64_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build/arm64-sysroot"
    CACHE PATH "ARM64 libraries unpacked for the cross build")
get_filename_component(FRANT_ARM64_SYSROOT "${FRANT_ARM64_SYSROOT}" ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu "${FRANT_ARM64_SYSROOT}"
                         "${FRANT_ARM64_SYSROOT}/usr")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Header-only packages (CLI11, nlohmann-json) are the host's; the cross compiler reads
# /usr/include after its own headers.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Programs built here run through qemu: the build's own tool (the icon), the tests, and
# the programs the tests start (see FRANT_EMULATED_BINARY in CMakeLists.txt).
# The whole path, so that it is found whatever PATH a test gives the program.
find_program(FRANT_QEMU_AARCH64 qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${FRANT_QEMU_AARCH64} -L /usr/aarch64-linux-gnu
    -E LD_LIBRARY_PATH=${FRANT_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu)

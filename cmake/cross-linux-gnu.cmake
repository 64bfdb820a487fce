# What the cross builds for Linux with Debian's cross compilers share (scripts/cross.sh
# sets each up). The file of each processor sets, before including this one:
#   FRANT_CROSS_TRIPLE      the compiler's prefix, as in i686-linux-gnu-g++
#   FRANT_CROSS_MULTIARCH   Debian's directory of its libraries, as in /usr/lib/i386-linux-gnu
#   FRANT_CROSS_DEBIAN_ARCH Debian's name of the architecture, as in i386
#   FRANT_CROSS_QEMU        the qemu-user-static program that runs its programs here, or
#                           nothing where this machine runs them itself
#
# The target's libraries: the C and C++ runtime of the cross compiler
# (/usr/FRANT_CROSS_TRIPLE), and libpng, zlib and GoogleTest for the target unpacked into
# FRANT_CROSS_SYSROOT, so that nothing of the host's own system is replaced. SDL is not
# there: the build is the headless program (FRANT_WINDOW off).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${FRANT_CROSS_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${FRANT_CROSS_MULTIARCH})

set(FRANT_CROSS_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build/${FRANT_CROSS_DEBIAN_ARCH}-sysroot"
    CACHE PATH "The target's libraries, unpacked for the cross build")
get_filename_component(FRANT_CROSS_SYSROOT "${FRANT_CROSS_SYSROOT}" ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH /usr/${FRANT_CROSS_TRIPLE} "${FRANT_CROSS_SYSROOT}"
                         "${FRANT_CROSS_SYSROOT}/usr")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Header-only packages (CLI11, nlohmann-json) are the host's; the cross compiler reads
# /usr/include after its own headers.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Programs built here run through qemu where this machine cannot run them: the build's own
# tool (the icon), the tests, and the programs the tests start (see
# CMAKE_CROSSCOMPILING_EMULATOR in CMakeLists.txt). The whole path, so that it is found
# whatever PATH a test gives the program.
if(FRANT_CROSS_QEMU)
  find_program(FRANT_CROSS_QEMU_PROGRAM ${FRANT_CROSS_QEMU} REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${FRANT_CROSS_QEMU_PROGRAM} -L /usr/${FRANT_CROSS_TRIPLE}
      -E LD_LIBRARY_PATH=${FRANT_CROSS_SYSROOT}/usr/lib/${FRANT_CROSS_MULTIARCH})
endif()

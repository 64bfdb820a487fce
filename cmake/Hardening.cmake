# The Release build hardened as Debian hardens its packages (dpkg-buildflags with
# hardening=+all): checked copies in the C library's string and memory functions, stack
# canaries, relocations read-only and bound at start-up, and a position-independent
# program. None of it reaches the arithmetic: the frame logs stay byte for byte the same.
# Not for WebAssembly, whose linker and C library know none of it.
if(NOT EMSCRIPTEN)
  # -fPIE, not CMake's position-independent code, which compiles the libraries -fPIC:
  # calls that could be interposed are neither inlined nor direct, about a tenth slower.
  add_compile_definitions($<$<CONFIG:Release>:_FORTIFY_SOURCE=2>)
  add_compile_options($<$<CONFIG:Release>:-fstack-protector-strong> $<$<CONFIG:Release>:-fPIE>)
  add_link_options($<$<CONFIG:Release>:-pie> $<$<CONFIG:Release>:LINKER:-z,relro,-z,now>)
endif()

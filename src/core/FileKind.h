#pragma once
// What a file that is not a regular one is, for the one line that refuses it: reading a
// FIFO waits for a writer, and a device may give without end.

#include <sys/stat.h>

inline const char* FileKind(mode_t mode) {
  return S_ISREG(mode)    ? "a regular file"
         : S_ISDIR(mode)  ? "a directory"
         : S_ISFIFO(mode) ? "a FIFO"
         : S_ISCHR(mode)  ? "a character device"
         : S_ISBLK(mode)  ? "a block device"
         : S_ISSOCK(mode) ? "a socket"
                          : "of an unknown kind";
}

#pragma once
// A file the user named, written whole or not at all: made in a PrivateDir beside it and
// moved over its name once complete, so that an old file is replaced only by a finished one
// and no one else can redirect the writing.

#include <functional>
#include <string>
#include <string_view>

#include "output/Interrupt.h"

// Writes `bytes` as the file `path` names. A link is followed to its file (which keeps its
// name); a FIFO or a device is written as it is, a wait on it ended by `interrupt`. A file
// replaced keeps its permissions; a new one has 0666 less the umask. Throws
// std::runtime_error with the reason alone (the caller names the output).
void WriteWholeFile(const std::string& path, std::string_view bytes, Interrupt interrupt = {});
// The same, for a file too large to hold in memory: `fill` writes it through the descriptor
// it is given, and returns 0 or the errno of what failed.
void WriteWholeFile(const std::string& path, const std::function<int(int fd)>& fill,
                    Interrupt interrupt = {});

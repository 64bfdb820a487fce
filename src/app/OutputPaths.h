#pragma once
// Where a run will write, checked before anything runs: every output's directory must be
// there and writable, no two outputs may be one file, none may overwrite the font read or
// lie inside the frames directory, and the frames directory may not already hold
// numbered frames unless --overwrite says to replace them.

#include <string>

struct Options;

// One line saying what is wrong and what would be right, or empty when all is well.
std::string CheckOutputPaths(const Options& o);

// With --overwrite, removes the numbered frames (and the half-written ones a killed run
// left: NNNNNN.png.tmp, or in a .frant-tmp-XXXXXX directory of this user's) from the
// frames directory of --record DIR/, and nothing else. Call it with the directory locked.
// Throws std::runtime_error when one cannot be removed.
void RemoveOldFrames(const Options& o);

#pragma once
// Leaving the program from deep inside (Escape read by TakeKey, the window closed, a
// signal) unwinds to main with this, so the exit path is the same for all of them.

struct ExitProgram {
  int Code = 0;
};

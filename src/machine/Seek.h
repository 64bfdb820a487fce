#pragma once
// A seek (PageDown or PageUp in the window, or in the key script) leaves the scene being
// played by throwing this, as ExitProgram leaves the program; the main program plays again
// up to the scene asked for, exactly as a run shown from there would.

struct SeekRequest {
  enum Where {
    Next,      // the next scene
    Start,     // the start of the scene being played
    Previous,  // the one before it: PageUp twice in quick succession
  };
  Where To = Next;
};

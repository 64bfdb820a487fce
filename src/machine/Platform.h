#pragma once
// The machine underneath the demo, as its scenes see it: a display that shows Screen
// through the DAC at every 70 Hz refresh, a clock, a keyboard and the character font. What a
// run needs beyond it (playing unseen, seeking, the scene's name) is the player's own,
// machine/RunControls.h.

#include <cstdint>

#include "machine/Font.h"
#include "machine/Surface.h"

enum class DisplayMode { Text, Graphics };

class Platform {
 public:
  virtual ~Platform() = default;

  // The display memory and palette registers, read at every refresh.
  virtual void Attach(const Surface* screen, const Dac* dac) = 0;
  virtual void SetMode(DisplayMode mode) = 0;
  // Returns at the next refresh, strictly after now.
  virtual void WaitRetrace() = 0;
  // Lets time pass; every refresh inside it is shown.
  virtual void Delay(std::uint32_t ms) = 0;
  // True while a character waits; removes nothing.
  virtual bool KeyPressed() = 0;
  // Blocks until a character waits and removes it.
  virtual std::uint8_t ReadKey() = 0;
  virtual const RomFontData& Font() const = 0;
};

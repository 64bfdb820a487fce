#pragma once
// The machine underneath the demo: a display that shows Screen through the DAC at every
// 70 Hz refresh, a clock, a keyboard and the character font.

#include <cstdint>
#include <string_view>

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
  virtual std::uint32_t TimeOfDaySeed() = 0;
  virtual const RomFontData& Font() const = 0;
  // Unseen, the machine plays as fast as it computes on a clock of its own: nothing is
  // shown or recorded, and no key arrives but the one the title waits for. Seen again,
  // its display clock starts from 0, as if the demo had just begun there.
  virtual void SetUnseen(bool unseen) = 0;
  // The scene being shown, for a window's title; empty before the first one.
  virtual void SetScene(std::string_view name) { (void)name; }
};

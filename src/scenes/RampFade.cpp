/*
 * The DAC itself holds the progress of a fade: a call reads an entry back, moves it one level and
 * writes it, so a component needs as many calls as its distance to the goal.
 */
#include "scenes/RampFade.h"

#include "video/Video.h"

void StepRampUp(PaletteTable& pal) {
  for (int i = 0; i <= 63; ++i) {
    GetDacColor(i, pal.DacRed, pal.DacGreen, pal.DacBlue);
    if (pal.DacRed < pal.PalRed[i]) ++pal.DacRed;
    if (pal.DacGreen < pal.PalGreen[i]) ++pal.DacGreen;
    if (pal.DacBlue < pal.PalBlue[i]) ++pal.DacBlue;
    SetDacColor(i, pal.DacRed, pal.DacGreen, pal.DacBlue);
  }
}

void StepRampDown(PaletteTable& pal) {
  for (int i = 0; i <= 63; ++i) {
    GetDacColor(i, pal.DacRed, pal.DacGreen, pal.DacBlue);
    if (pal.DacRed > 0) --pal.DacRed;
    if (pal.DacGreen > 0) --pal.DacGreen;
    if (pal.DacBlue > 0) --pal.DacBlue;
    SetDacColor(i, pal.DacRed, pal.DacGreen, pal.DacBlue);
  }
}

#pragma once
// F12 in the window: the picture as the window shows it, at the letterbox size, saved as an
// RGB PNG in the current directory.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "machine/Surface.h"
#include "output/WindowGeometry.h"

// The picture enlarged the way the window draws it: by whole pixels to `prescale`, then
// smoothed linearly to `size`. Three bytes (r, g, b) a pixel, rows from the top.
std::vector<std::uint8_t> ScaledRgb(const Surface& screen, const Dac& dac, PixelSize size,
                                    PixelSize prescale);

// frant-YYYYMMDD-HHMMSS.png for attempt 0, then frant-YYYYMMDD-HHMMSS-N.png for attempt N.
std::string ScreenshotName(const std::tm& local, int attempt);

// Writes the picture at `size` under the first name of the local time that is still free in
// the current directory and returns that name. The file appears whole or not at all, and
// nothing already at a name (a file, a link) is touched. Throws std::runtime_error.
std::string SaveScreenshot(const Surface& screen, const Dac& dac, PixelSize size,
                           PixelSize prescale);

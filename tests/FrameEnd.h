#pragma once
// A scene on a headless machine, watched at the end of each of its frames: the morphing
// scene and the credits test the keyboard exactly once a frame, after the frame is on the
// screen, so each KeyPressed call marks the end of one frame.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "SceneRun.h"
#include "platform/HeadlessPlatform.h"
#include "scenes/DemoState.h"
#include "video/Video.h"

class FrameEndPlatform : public HeadlessPlatform {
 public:
  using HeadlessPlatform::HeadlessPlatform;
  bool KeyPressed() override {
    ++frames;
    if (OnFrameEnd) OnFrameEnd(frames);
    return HeadlessPlatform::KeyPressed();
  }

  int frames = 0;
  // Called with the frame's number, counted from 1, before its key test.
  std::function<void(int)> OnFrameEnd;
};

struct EndOfFrameRun {
  explicit EndOfFrameRun(std::vector<ScriptedKey> keys = {}) : platform(std::move(keys)) {
    AttachPlatform(&platform);
    PrepareDemo(state, pages);
  }
  ~EndOfFrameRun() { AttachPlatform(nullptr); }

  FrameEndPlatform platform;
  DemoState state;
  std::array<Surface, 3> pages;
};

// Palette entry i as one number, for comparisons in messages.
inline std::uint32_t DacEntry(const Dac& dac, int i) {
  return (dac.Rgb[3 * i] << 16) | (dac.Rgb[3 * i + 1] << 8) | dac.Rgb[3 * i + 2];
}

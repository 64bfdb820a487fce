// What every scene with a frame loop promises, as one table: without a key it plays its
// frames, one retrace wait and one refresh each; a key ends it at the end of the frame
// whose key test first sees it, the key still waiting; nothing runs after the loop.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "SceneRun.h"
#include "scenes/CurveText.h"
#include "scenes/Morph.h"
#include "scenes/Ribbons.h"
#include "scenes/RotoZoomScene.h"
#include "scenes/Sphere.h"
#include "scenes/Spiral.h"
#include "scenes/Tubes.h"

namespace {

struct LoopScene {
  const char* Name;
  void (*Play)(DemoState&);
  std::int64_t Frames;
  // The page each frame is built in and copied to the screen: 1 for Page1, 2 for Page2.
  int Page;
  // What the scene before it leaves, where the scene reads it.
  void (*Prepare)(DemoState&) = nullptr;
};

// The sphere fades toward the palette table as the spiral left it.
void SpiralTargets(DemoState& state) {
  for (int i = 0; i <= 63; ++i) {
    state.PalRed[i] = static_cast<std::uint8_t>(i <= 31 ? 0 : 2 * (i - 32));
    state.PalGreen[i] = state.PalRed[i];
    state.PalBlue[i] = static_cast<std::uint8_t>(i <= 31 ? 2 * i : 63);
  }
}

const LoopScene kScenes[] = {
    {"rotozoom", PlayRotoZoom, 151, 2},
    {"curvetext", PlayCurveText, 251, 1},
    {"ribbons", PlayRibbons, 658, 1},
    {"spiral", PlaySpiral, 620, 1},
    {"sphere", PlaySphere, 420, 1, SpiralTargets},
    {"tubes", PlayTubes, 220, 1},
    {"morph", PlayMorph, 3380, 1},
};

// Keeps the palette of the last refresh only, so that long scenes stay cheap to watch.
class LastPalette : public FrameSink {
 public:
  explicit LastPalette(Dac* out) : out_(out) {}
  void Refresh(std::uint64_t, std::int64_t, const Surface&, const Dac& dac) override {
    *out_ = dac;
  }

 private:
  Dac* out_;
};

class SceneLoop : public testing::TestWithParam<LoopScene> {
 protected:
  // Plays the scene, one refresh shown before it starts, with a key pressed offsetNs after
  // the refresh that ends frame `frame`'s wait (frame 0: the one before the scene), or
  // none; checks what holds for every ending and returns the frames played.
  std::int64_t FramesWithKey(std::optional<std::int64_t> frame, std::int64_t offsetNs = 0) {
    const LoopScene& scene = GetParam();
    SceneRun run(false);
    Dac lastShown;
    run.machine.platform.AddSink(std::make_unique<LastPalette>(&lastShown));
    if (scene.Prepare != nullptr) scene.Prepare(run.state);
    if (frame) run.machine.platform.PressAt(RefreshTimeNs(run.lastBefore + *frame) + offsetNs, 'k');
    const std::uint64_t waitsBefore = run.machine.platform.RetraceWaits();
    scene.Play(run.state);
    const auto frames = static_cast<std::int64_t>(run.Frames());
    EXPECT_EQ(run.machine.platform.RetraceWaits() - waitsBefore, static_cast<std::uint64_t>(frames))
        << "one retrace wait a frame";
    EXPECT_EQ(run.machine.platform.DisplayTimeNs(), RefreshTimeNs(run.lastBefore + frames))
        << "no time passes but the frames' waits";
    const Surface& page = scene.Page == 2 ? *run.state.Page2 : *run.state.Page1;
    EXPECT_EQ(Screen.Pixels, page.Pixels) << "the last frame is not on the screen";
    EXPECT_EQ(DacRegisters().Rgb, lastShown.Rgb) << "the palette changed after the last frame";
    EXPECT_EQ(run.machine.platform.Keys().Size(), frame ? 1u : 0u) << "the key was taken";
    return frames;
  }
};

TEST_P(SceneLoop, PlaysItsFramesWithoutAKey) {
  EXPECT_EQ(FramesWithKey(std::nullopt), GetParam().Frames);
}

TEST_P(SceneLoop, AKeyEndsItAtTheEndOfTheFrameThatSeesIt) {
  const std::int64_t n = GetParam().Frames;
  const std::int64_t k = 50;
  // Frame f's key test follows its retrace wait, at refresh f of the scene.
  EXPECT_EQ(FramesWithKey(0), 1) << "a key already waiting";
  EXPECT_EQ(FramesWithKey(k), k) << "at the refresh of frame k";
  EXPECT_EQ(FramesWithKey(k, 1), k + 1) << "just after it";
  EXPECT_EQ(FramesWithKey(n - 1, 1), n) << "in the last frame";
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneLoop, testing::ValuesIn(kScenes),
                         [](const testing::TestParamInfo<LoopScene>& info) {
                           return std::string(info.param.Name);
                         });

}  // namespace

// Whole frames of the heaviest scenes, as the scene computes them between two retraces.

#include <benchmark/benchmark.h>

#include <array>

#include "BenchSupport.h"
#include "core/Random.h"
#include "geometry/Trig.h"
#include "scenes/Credits.h"
#include "scenes/DemoState.h"
#include "scenes/PlainRules.h"
#include "scenes/Spiral.h"
#include "scenes/Tubes.h"
#include "video/Fades.h"
#include "video/PlainRules.h"

namespace {

// A state with its three pages, the display bound and the trig tables built.
class SceneFrame : public benchmark::Fixture {
 public:
  void SetUp(const benchmark::State&) override {
    BuildTrigTables();
    pages = {};
    state = DemoState{};
    state.Page1 = &pages[0];
    state.Page2 = &pages[1];
    state.Page3 = &pages[2];
    RandSeed = 1;
  }
  BenchDisplay display;
  std::array<Surface, 3> pages;
  DemoState state;
};

// A frame of the curling half, its dot places already known from earlier frames.
BENCHMARK_F(SceneFrame, Spiral)(benchmark::State& bench) {
  SpiralMotion motion;
  SpiralDotTable table;
  for (int frame = 0; frame < 400; ++frame) {
    AdvanceSpiral(motion);
    DrawSpiralDots(motion, table, pages[0]);
  }
  for (auto _ : bench) {
    DarkenPage(5, pages[0]);
    DrawSpiralDots(motion, table, pages[0]);
    benchmark::DoNotOptimize(pages[0].Pixels.data());
  }
}

BENCHMARK_F(SceneFrame, SpiralPlain)(benchmark::State& bench) {
  SpiralMotion motion;
  for (int frame = 0; frame < 400; ++frame) AdvanceSpiral(motion);
  for (auto _ : bench) {
    DarkenPagePlain(5, pages[0]);
    DrawSpiralDotsPlain(motion, pages[0]);
    benchmark::DoNotOptimize(pages[0].Pixels.data());
  }
}

// The longest line at phase 40: a wide glow.
BENCHMARK_F(SceneFrame, Credits)(benchmark::State& bench) {
  for (auto _ : bench) {
    DrawCreditFrame("guy who invented mirvo clodex", 40, state);
    benchmark::DoNotOptimize(pages[0].Pixels.data());
  }
}

// Frame 50 of the falling tubes, from centres scattered as the scene does.
BENCHMARK_F(SceneFrame, Tubes)(benchmark::State& bench) {
  for (int k = 0; k < kTubes; ++k) {
    Point3& p = state.FieldPoints[k];
    p.x = Ext(Random(1000)) / 1000 - 0.5_x87;
    p.y = Ext(Random(1200)) / 1000 - 0.6_x87;
    p.z = 0.15_x87;
  }
  const std::array<Point3, kFieldPoints> start = state.FieldPoints;
  for (auto _ : bench) {
    bench.PauseTiming();
    state.FieldPoints = start;
    bench.ResumeTiming();
    MoveTubes(50, state.FieldPoints);
    FillPage(0, pages[0]);
    DrawTubes(state.FieldPoints, pages[0]);
    AddNoise(pages[0]);
    FadeTopAndBottom(pages[0]);
    benchmark::DoNotOptimize(pages[0].Pixels.data());
  }
}

}  // namespace

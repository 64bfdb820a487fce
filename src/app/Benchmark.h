#pragma once
// Where the time of a headless run goes, scene by scene: how much the demo computes for
// each refresh against the 1/70 s it would have on the real display.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "machine/FrameSink.h"
#include "scenes/Sequence.h"

class ClockedPlatform;

struct SceneTiming {
  std::string Name;
  std::uint64_t Frames = 0;     // retrace waits
  std::uint64_t Refreshes = 0;  // refreshes shown
  std::int64_t DisplayNs = 0;
  std::int64_t ComputeNs = 0;
  std::int64_t WorstRefreshNs = 0;  // the most computing between two refreshes
};

// Nanoseconds on a monotonic wall clock.
using WallClock = std::function<std::int64_t()>;
std::int64_t SteadyNs();

class Benchmark : public SceneWatcher {
 public:
  // Watches the platform; passes scene news on to next. The first row is the title's
  // unless the run is shown from a later scene. Computing is timed on wall.
  Benchmark(ClockedPlatform& platform, SceneWatcher* next, bool fromTitle = true,
            WallClock wall = SteadyNs);
  void BeforeScene(std::string_view name) override;
  void AfterScene(std::string_view name) override;
  // Ends the last row; call once the demo is over.
  void Finish();
  // A sink to add to the platform, timing each refresh.
  std::unique_ptr<FrameSink> MakeSink();
  void OnRefresh();

  const std::vector<SceneTiming>& Rows() const { return rows_; }
  SceneTiming Total() const;

 private:
  void Start(std::string_view name);
  void Close();

  ClockedPlatform& platform_;
  SceneWatcher* next_;
  WallClock wall_;
  std::vector<SceneTiming> rows_;
  std::int64_t sceneStart_ = 0, lastRefresh_ = 0;
  std::int64_t displayStart_ = 0;
  std::uint64_t framesStart_ = 0;
  bool open_ = false;
};

// The table printed by --benchmark, one row per scene and a total; stable column names.
std::string BenchmarkTable(const std::vector<SceneTiming>& rows, const SceneTiming& total,
                           long peakRssKb);
std::string BenchmarkJson(const std::vector<SceneTiming>& rows, const SceneTiming& total,
                          long peakRssKb);
long PeakRssKb();

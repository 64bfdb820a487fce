/*
 * Times a run scene by scene, setting the wall time spent against the time that passed on the
 * platform's display. Scene news opens and closes a row through Start and Close, while the sink
 * from MakeSink reports refreshes that OnRefresh counts into the open row. Start notes the clocks
 * and the retrace count, and Close stores the differences, so Finish has to run before Rows or
 * Total is read. BenchmarkTable and BenchmarkJson print the rows, both with the figures from
 * Derive.
 */
#include "app/Benchmark.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>

#include "platform/ClockedPlatform.h"

namespace {

// One refresh at 70 Hz, about 14.29 ms.
constexpr double kRefreshNs = 1e9 / 70;

// Keeps a reference, so the Benchmark must outlive the platform's use of the sink. The picture
// itself is ignored; only the moment of the call counts.
class TimingSink : public FrameSink {
 public:
  explicit TimingSink(Benchmark& b) : b_(b) {}
  void Refresh(std::uint64_t, std::int64_t, const Surface&, const Dac&) override { b_.OnRefresh(); }

 private:
  Benchmark& b_;
};

struct Derived {
  double DisplayS, ComputeS, MeanFrame, WorstFrame, RealTime;
};

// Frame figures are in refreshes: 100 refreshes computed in 142.857 ms give a mean of 0.1, and a
// worst of 1 would use up a whole refresh. A row without refreshes or computing time gets 0
// instead of a division by zero.
Derived Derive(const SceneTiming& t) {
  Derived d{};
  d.DisplayS = t.DisplayNs / 1e9;
  d.ComputeS = t.ComputeNs / 1e9;
  d.MeanFrame = t.Refreshes ? t.ComputeNs / kRefreshNs / t.Refreshes : 0;
  d.WorstFrame = t.WorstRefreshNs / kRefreshNs;
  // Both times are integers; without the cast the quotient would lose its fraction.
  d.RealTime = t.ComputeNs > 0 ? static_cast<double>(t.DisplayNs) / t.ComputeNs : 0;
  return d;
}

}  // namespace

std::int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Start reads wall_, so it can run only in the body, after the members are set. Without a title
// row, refreshes before the first scene go uncounted.
Benchmark::Benchmark(ClockedPlatform& platform, SceneWatcher* next, bool fromTitle, WallClock wall)
    : platform_(platform), next_(next), wall_(std::move(wall)) {
  if (fromTitle) Start("title");
}

std::unique_ptr<FrameSink> Benchmark::MakeSink() {
  return std::make_unique<TimingSink>(*this);
}

void Benchmark::Start(std::string_view name) {
  rows_.push_back(SceneTiming{std::string(name)});
  // One reading serves both, so the gap before the first refresh is measured from the start of the
  // scene.
  sceneStart_ = lastRefresh_ = wall_();
  displayStart_ = platform_.DisplayTimeNs();
  framesStart_ = platform_.RetraceWaits();
  open_ = true;
}

void Benchmark::Close() {
  // BeforeScene and Finish may come after AfterScene has closed the row; a second close would
  // stretch it over the time since.
  if (!open_) return;
  SceneTiming& row = rows_.back();
  row.Frames = platform_.RetraceWaits() - framesStart_;
  row.DisplayNs = platform_.DisplayTimeNs() - displayStart_;
  row.ComputeNs = wall_() - sceneStart_;
  open_ = false;
}

void Benchmark::OnRefresh() {
  if (!open_) return;
  const std::int64_t now = wall_();
  SceneTiming& row = rows_.back();
  ++row.Refreshes;
  // Computing after a row's last refresh enters ComputeNs at Close, but not this maximum.
  row.WorstRefreshNs = std::max(row.WorstRefreshNs, now - lastRefresh_);
  lastRefresh_ = now;
}

void Benchmark::BeforeScene(std::string_view name) {
  // Close must come first, as Start overwrites the readings it subtracts. The next watcher is
  // called with the new row open, so its time counts there; in AfterScene it falls outside the
  // row.
  Close();
  Start(name);
  if (next_ != nullptr) next_->BeforeScene(name);
}

void Benchmark::AfterScene(std::string_view name) {
  Close();
  if (next_ != nullptr) next_->AfterScene(name);
}

void Benchmark::Finish() {
  Close();
}

SceneTiming Benchmark::Total() const {
  SceneTiming total{"total"};
  for (const SceneTiming& r : rows_) {
    total.Frames += r.Frames;
    total.Refreshes += r.Refreshes;
    total.DisplayNs += r.DisplayNs;
    total.ComputeNs += r.ComputeNs;
    // The worst gap is a maximum, while the other fields are sums.
    total.WorstRefreshNs = std::max(total.WorstRefreshNs, r.WorstRefreshNs);
  }
  return total;
}

std::string BenchmarkTable(const std::vector<SceneTiming>& rows, const SceneTiming& total,
                           long peakRssKb) {
  std::string out;
  char line[256];
  // The widths here match those of the row format below; change them together to keep the columns
  // aligned.
  std::snprintf(line, sizeof line, "%-13s %7s %9s %10s %10s %10s %11s %11s\n", "scene", "frames",
                "refreshes", "display_s", "compute_s", "mean_frame", "worst_frame", "x_realtime");
  out += line;
  auto add = [&](const SceneTiming& t) {
    Derived d = Derive(t);
    std::snprintf(line, sizeof line, "%-13s %7llu %9llu %10.3f %10.4f %10.4f %11.4f %11.1f\n",
                  t.Name.c_str(), static_cast<unsigned long long>(t.Frames),
                  static_cast<unsigned long long>(t.Refreshes), d.DisplayS, d.ComputeS, d.MeanFrame,
                  d.WorstFrame, d.RealTime);
    out += line;
  };
  for (const SceneTiming& r : rows) add(r);
  add(total);
  std::snprintf(line, sizeof line, "peak_rss_mb %.1f\n", peakRssKb / 1024.0);
  out += line;
  return out;
}

std::string BenchmarkJson(const std::vector<SceneTiming>& rows, const SceneTiming& total,
                          long peakRssKb) {
  std::string out = "{\n  \"scenes\": [\n";
  char line[512];
  auto add = [&](const SceneTiming& t, bool last) {
    Derived d = Derive(t);
    std::snprintf(line, sizeof line,
                  "    {\"scene\": \"%s\", \"frames\": %llu, \"refreshes\": %llu, "
                  "\"display_s\": %.6f, \"compute_s\": %.6f, \"mean_frame\": %.6f, "
                  "\"worst_frame\": %.6f, \"x_realtime\": %.3f}%s\n",
                  t.Name.c_str(), static_cast<unsigned long long>(t.Frames),
                  static_cast<unsigned long long>(t.Refreshes), d.DisplayS, d.ComputeS, d.MeanFrame,
                  d.WorstFrame, d.RealTime, last ? "" : ",");
    out += line;
  };
  for (const SceneTiming& r : rows) add(r, false);
  // The total closes the same array. Being always last, it alone goes without a comma, so the JSON
  // stays valid even with no rows.
  add(total, true);
  std::snprintf(line, sizeof line, "  ],\n  \"peak_rss_mb\": %.1f\n}\n", peakRssKb / 1024.0);
  out += line;
  return out;
}

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives this in kilobytes. If the call fails, the zeroed struct yields 0.
  return usage.ru_maxrss;
}

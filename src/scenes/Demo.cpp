#include "scenes/Demo.h"

#include <array>
#include <cstdio>
#include <map>
#include <memory>

#include "core/Random.h"
#include "geometry/Trig.h"
#include "machine/ExitProgram.h"
#include "machine/RunControls.h"
#include "machine/Seek.h"
#include "scenes/Sequence.h"
#include "scenes/Title.h"
#include "video/Video.h"

namespace {

// Places a round can begin at: 0 is the title, k the start of scene k - 1 of the order.
using Position = std::size_t;
constexpr Position kTitle = 0;

Position PositionOf(std::string_view scene) {
  return scene.empty() ? kTitle : SceneIndex(scene) + 1;
}

// A scene's start as an unseen run from the title reaches it: everything the demo and
// the machine hold there, so that a seek to it needs not play all before it again.
struct SeekPoint {
  DemoState State;
  std::array<Surface, 3> Pages;
  Surface Picture;
  Dac Palette;
  std::uint32_t Seed = 0;
  RunControls::UnseenPlace Place;
};

// The scenes' starts of one seed's run, as unseen runs reach them.
class SeekPoints {
 public:
  void Keep(std::size_t scene, const DemoState& state, const RunControls& run) {
    if (points_.count(scene) != 0) return;
    auto point = std::make_unique<SeekPoint>();
    point->State = state;
    point->Pages = {*state.Page1, *state.Page2, *state.Page3};
    point->Picture = Screen;
    point->Palette = DisplayDac;
    point->Seed = RandSeed;
    point->Place = run.Place();
    points_[scene] = std::move(point);
  }
  // The latest start kept at or before the scene, or null.
  const SeekPoint* AtOrBefore(std::size_t scene, std::size_t& found) const {
    auto it = points_.upper_bound(scene);
    if (it == points_.begin()) return nullptr;
    --it;
    found = it->first;
    return it->second.get();
  }
  bool Has(std::size_t scene) const { return points_.count(scene) != 0; }
  void Clear() { points_.clear(); }

 private:
  std::map<std::size_t, std::unique_ptr<SeekPoint>> points_;
};

// Fresh, as the start-up leaves them: the state zero and the pages cleared.
void ResetState(DemoState& state) {
  Surface* pages[] = {state.Page1, state.Page2, state.Page3};
  state = DemoState{};
  state.Page1 = pages[0];
  state.Page2 = pages[1];
  state.Page3 = pages[2];
  for (Surface* page : pages) FillPage(0, *page);
}

void Restore(const SeekPoint& point, DemoState& state, RunControls& run) {
  Surface* pages[] = {state.Page1, state.Page2, state.Page3};
  state = point.State;
  state.Page1 = pages[0];
  state.Page2 = pages[1];
  state.Page3 = pages[2];
  for (int i = 0; i < 3; ++i) *pages[i] = point.Pages[i];
  SetGraphMode();
  Screen = point.Picture;
  DisplayDac = point.Palette;
  RandSeed = point.Seed;
  run.MoveTo(point.Place);
}

// Keeps the scenes' starts of an unseen run from the title, and shows the machine again
// as the first run shows it (its clock on from the unseen one, for the whole run's
// refresh numbers) or as a seek does (from where the display clock stood).
class RoundHooks : public SequenceHooks {
 public:
  RoundHooks(RunControls& run, SeekPoints& points, bool seek)
      : run_(run), points_(points), seek_(seek) {}
  void UnseenSceneBegins(std::size_t scene, const DemoState& state) override {
    points_.Keep(scene, state, run_);
  }
  void TurnSeen() override {
    if (seek_) {
      run_.SeenAgain(false);
    } else {
      run_.SetUnseen(false);
    }
  }

 private:
  RunControls& run_;
  SeekPoints& points_;
  bool seek_;
};

// Where the round stands, for a seek: the scene shown last begun, and whether it has
// ended, for the watcher to hear of a scene cut short. The machine names the scene shown.
class Tracker : public SceneWatcher {
 public:
  Tracker(RunControls& run, SceneWatcher* watcher) : run_(run), watcher_(watcher) {}
  void BeforeScene(std::string_view name) override {
    run_.SetScene(name);
    at = PositionOf(name);
    open_ = true;
    if (watcher_ != nullptr) watcher_->BeforeScene(name);
  }
  void AfterScene(std::string_view name) override {
    open_ = false;
    if (watcher_ != nullptr) watcher_->AfterScene(name);
  }
  // A seek ends the scene being played where it stands.
  void CutShort() {
    if (open_ && watcher_ != nullptr) watcher_->AfterScene(SceneOrder()[at - 1].Name);
    open_ = false;
  }
  Position at = kTitle;

 private:
  RunControls& run_;
  SceneWatcher* watcher_;
  bool open_ = false;
};

struct RoundPlan {
  RunControls& Run;
  const DemoConfig& Config;
  std::uint32_t Seed;
  Position From;  // where it is shown from
  Position Last;  // the last scene played, as a position
  bool Again;     // after a seek or a loop, not the program's first round
  bool TitleKey;  // the title moves on by itself
};

void PlayTitle(std::string_view banner, std::uint32_t seed) {
  SetGraphMode();
  RandSeed = seed;
  BuildTrigTables();
  DrawTitleScreen(banner);
  TitleWait();
}

// Plays the round unseen to its last scene, keeping each scene's start. The unseen clock
// goes back to where it stood, so that the round then shown begins as it would have begun
// unprepared: a window's run from the title as a headless one, at display time 0.
void Prepare(DemoState& state, const RoundPlan& round, SeekPoints& points) {
  const RunControls::UnseenPlace start = round.Run.Place();
  PlayTitle(round.Config.Banner, round.Seed);
  RoundHooks hooks(round.Run, points, true);
  SequencePlan plan;
  plan.Seen = false;
  plan.FirstShown = SceneOrder().size();
  plan.Last = round.Last - 1;
  PlaySequence(state, plan, nullptr, hooks);
  ResetState(state);
  round.Run.MoveTo(start);
}

// One round from its first place shown to its end; a seek or the way out leave it by
// throwing.
void PlayRound(DemoState& state, const RoundPlan& round, SeekPoints& points, Tracker& tracker) {
  const bool unseenFirst =
      round.Again || round.From != kTitle || round.TitleKey || round.Config.PrepareSeeks;
  RunControls& run = round.Run;
  if (unseenFirst) run.SetUnseen(true);
  if (round.Config.PrepareSeeks && !points.Has(round.Last - 1)) Prepare(state, round, points);
  SequencePlan plan;
  plan.Last = round.Last - 1;
  tracker.at = kTitle;
  if (round.From == kTitle) {
    if (unseenFirst) run.SeenAgain(true);
    if (round.TitleKey) run.PressTitleKey();
    PlayTitle(round.Config.Banner, round.Seed);
    RoundHooks hooks(run, points, round.Again);
    PlaySequence(state, plan, &tracker, hooks);
    return;
  }
  plan.Seen = false;
  plan.FirstShown = round.From - 1;
  std::size_t kept = 0;
  if (const SeekPoint* point = points.AtOrBefore(plan.FirstShown, kept)) {
    Restore(*point, state, run);
    plan.First = kept;
    plan.AfterTitle = false;
  } else {
    PlayTitle(round.Config.Banner, round.Seed);
  }
  RoundHooks hooks(run, points, round.Again);
  PlaySequence(state, plan, &tracker, hooks);
}

// Where a seek from `at` goes; past `last`, the end of the round.
Position SeekTarget(const SeekRequest& seek, Position at, Position last) {
  switch (seek.To) {
    case SeekRequest::Next:
      return at + 1 > last ? last + 1 : at + 1;
    case SeekRequest::Start:
      return at;
    case SeekRequest::Previous:
      return at == kTitle ? kTitle : at - 1;
  }
  return at;
}

}  // namespace

int PlayDemo(RunControls& platform, const DemoConfig& config) {
  PageAllocator& pages = config.Pages != nullptr ? *config.Pages : HeapPages();
  AttachPlatform(&platform);
  const Position last = config.To.empty() ? SceneOrder().size() : PositionOf(config.To);
  RoundPlan round{platform,
                  config,
                  config.Seed ? *config.Seed : platform.TimeOfDaySeed(),
                  PositionOf(config.From),
                  last,
                  false,
                  config.Loop};
  SeekPoints points;
  Tracker tracker(platform, config.Watcher);
  int code = 0;
  for (;;) {
    DemoState state;
    if (!AllocatePages(state, pages)) {
      // The heap-overflow run-time error, before the display leaves text mode.
      std::printf("Runtime error 203: heap overflow, a 64000-byte page cannot be allocated\n");
      std::fflush(stdout);
      ReleasePages(state, pages);
      code = 203;
      break;
    }
    bool ended = false;
    try {
      PlayRound(state, round, points, tracker);
      ended = true;
    } catch (const SeekRequest& seek) {
      tracker.CutShort();
      round.From = SeekTarget(seek, tracker.at, last);
      ended = round.From > last;
      if (!ended) {
        // The picture stays until the scene sought is shown.
        ReleasePages(state, pages);
        round.Again = true;
        continue;
      }
    } catch (const ExitProgram& exit) {
      code = exit.Code;
      SetTextMode();
      ReleasePages(state, pages);
      break;
    } catch (...) {
      SetTextMode();
      ReleasePages(state, pages);
      AttachPlatform(nullptr);
      throw;
    }
    SetTextMode();
    ReleasePages(state, pages);
    if (ended && !config.Loop) break;
    if (ended) {
      round.From = kTitle;
      if (config.FreshSeeds) {
        round.Seed = platform.TimeOfDaySeed();
        points.Clear();
      }
    }
    round.Again = true;
  }
  AttachPlatform(nullptr);
  return code;
}

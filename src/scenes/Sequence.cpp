/*
 * Plays the scenes from a table in which each slot pairs a function with the steps to run after
 * it. PlaySequence walks the table by index, beginning and ending where the plan says, and RunStep
 * turns a step into a video, delay or keyboard call. Until the plan's first shown scene is reached
 * only the hooks are told of progress; from then on the watcher is.
 */
#include "scenes/Sequence.h"

#include "scenes/Announcement.h"
#include "scenes/Credits.h"
#include "scenes/CurveText.h"
#include "scenes/Morph.h"
#include "scenes/Production.h"
#include "scenes/Ribbons.h"
#include "scenes/RotoZoomScene.h"
#include "scenes/Sphere.h"
#include "scenes/Spiral.h"
#include "scenes/Tubes.h"
#include "video/Fades.h"
#include "video/Transitions.h"
#include "video/Video.h"

namespace {
const Step kInverse{Step::FadeToInverse};
const Step kBlack{Step::FadeToBlack};
const Step kClear{Step::ClearScreen};
const Step kFlush{Step::KeyFlush};
const Step kSmearOut{Step::SmearOut};
const Step kSmearDown{Step::SmearDown};
constexpr Step Wait(unsigned ms) {
  return {Step::Delay, ms};
}
}  // namespace

const std::vector<Step>& TitleDeparture() {
  static const std::vector<Step> kSteps = {kInverse, kBlack};
  return kSteps;
}

// Each scene with the steps that follow it.
const std::vector<SceneSlot>& SceneOrder() {
  // A flush at the end of a list also drops keys pressed during the steps before it. After the
  // ribbons it comes before the wait, so a key pressed in that half second is still waiting when
  // the spiral starts.
  static const std::vector<SceneSlot> kOrder = {
      {"announcement", PlayModeAnnouncement, {kInverse, kBlack}},
      {"production", PlayProduction, {kInverse, kBlack, Wait(2000), kClear, kFlush}},
      {"rotozoom", PlayRotoZoom, {kSmearOut, kInverse, kBlack, kFlush}},
      {"curvetext", PlayCurveText, {kInverse, kBlack, kFlush}},
      {"ribbons", PlayRibbons, {kClear, kFlush, Wait(500)}},
      {"spiral", PlaySpiral, {kFlush}},
      {"sphere", PlaySphere, {kFlush}},
      {"tubes", PlayTubes, {kSmearDown, kFlush}},
      {"morph", PlayMorph, {}},
      {"credits", PlayCredits, {}},
  };
  return kOrder;
}

void RunStep(const Step& step, DemoState& state) {
  switch (step.What) {
    case Step::FadeToInverse:
      FadeToInverse(state);
      break;
    case Step::FadeToBlack:
      FadeToBlack(state);
      break;
    case Step::Delay:
      Delay(step.Ms);
      break;
    case Step::ClearScreen:
      FillPage(0, Screen);
      break;
    case Step::KeyFlush:
      FlushKeys();
      break;
    case Step::SmearOut:
      // Page2 still holds the last picture that PlayRotoZoom copied to the screen.
      SmearOutTransition(*state.Page2, *state.Page3);
      break;
    case Step::SmearDown:
      SmearDownTransition(*state.Page1, *state.Page2);
      break;
  }
}

bool IsSceneName(std::string_view name) {
  for (const SceneSlot& slot : SceneOrder()) {
    if (slot.Name == name) return true;
  }
  return false;
}

std::size_t SceneIndex(std::string_view name) {
  const std::vector<SceneSlot>& order = SceneOrder();
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i].Name == name) return i;
  }
  // Used as First, this value makes PlaySequence play no scene; used as FirstShown, it matches no
  // index.
  return order.size();
}

void PlaySequence(DemoState& state, const SequencePlan& plan, SceneWatcher* watcher,
                  SequenceHooks& hooks) {
  bool shown = plan.Seen;
  if (plan.First == 0 && plan.AfterTitle) {
    for (const Step& step : TitleDeparture()) RunStep(step, state);
  }
  const std::vector<SceneSlot>& order = SceneOrder();
  for (std::size_t i = plan.First; i < order.size(); ++i) {
    const SceneSlot& slot = order[i];
    if (!shown) {
      // The scene that turns the machine visible is reported too: with First 2, FirstShown 4 and
      // Seen false, the hook hears of 2, 3 and 4, and TurnSeen comes before 4 plays.
      hooks.UnseenSceneBegins(i, state);
      if (i == plan.FirstShown) {
        hooks.TurnSeen();
        shown = true;
      }
    }
    if (shown && watcher != nullptr) watcher->BeforeScene(slot.Name);
    slot.Play(state);
    for (const Step& step : slot.Departure) RunStep(step, state);
    if (shown && watcher != nullptr) watcher->AfterScene(slot.Name);
    // Tested for equality after playing, so a Last smaller than First does not stop the loop; the
    // default matches no index and runs to the end.
    if (i == plan.Last) return;
  }
}

#include "scenes/Sequence.h"

#include "scenes/Announcement.h"
#include "video/Fades.h"
#include "video/Transitions.h"
#include "video/Video.h"

namespace {
const Step kInverse{Step::FadeToInverse};
const Step kBlack{Step::FadeToBlack};
const Step kClear{Step::ClearScreen};
const Step kFlush{Step::KeyFlush};
}  // namespace

const std::vector<Step>& TitleDeparture() {
  static const std::vector<Step> kSteps = {kInverse, kBlack};
  return kSteps;
}

// Each scene with the steps that follow it.
const std::vector<SceneSlot>& SceneOrder() {
  static const std::vector<SceneSlot> kOrder = {
      {"announcement", PlayModeAnnouncement, {kInverse, kBlack}},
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
      SmearOutTransition(*state.Page2, *state.Page3);
      break;
    case Step::SmearDown:
      SmearDownTransition(*state.Page1, *state.Page2);
      break;
  }
}

void PlaySequence(DemoState& state) {
  for (const Step& step : TitleDeparture()) RunStep(step, state);
  for (const SceneSlot& slot : SceneOrder()) {
    slot.Play(state);
    for (const Step& step : slot.Departure) RunStep(step, state);
  }
}

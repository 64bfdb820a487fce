#include "scenes/Sequence.h"

#include "video/Video.h"

const std::vector<SceneSlot>& SceneOrder() {
  static const std::vector<SceneSlot> kOrder = {};
  return kOrder;
}

void RunStep(const Step& step, DemoState& state) {
  switch (step.What) {
    case Step::Delay:
      Delay(step.Ms);
      break;
    case Step::ClearScreen:
      FillPage(0, Screen);
      break;
    case Step::KeyFlush:
      FlushKeys();
      break;
    default:
      break;
  }
  (void)state;
}

void PlaySequence(DemoState& state) {
  for (const SceneSlot& slot : SceneOrder()) {
    for (const Step& step : slot.Arrival) RunStep(step, state);
    slot.Play(state);
  }
}

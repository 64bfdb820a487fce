#pragma once
// The scenes after the title, in their fixed order, with the steps between them.

#include <string_view>
#include <vector>

#include "scenes/DemoState.h"

struct Step {
  enum Kind { FadeToInverse, FadeToBlack, Delay, ClearScreen, KeyFlush, SmearOut, SmearDown };
  Kind What;
  unsigned Ms = 0;  // for Delay
};

struct SceneSlot {
  std::string_view Name;
  // The steps that run between the scene before and this one.
  std::vector<Step> Arrival;
  void (*Play)(DemoState&);
};

const std::vector<SceneSlot>& SceneOrder();
void RunStep(const Step& step, DemoState& state);
// From the first scene after the title to the end of the credits.
void PlaySequence(DemoState& state);

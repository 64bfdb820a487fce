#pragma once
// The scenes after the title, in their fixed order, with the steps between them.

#include <cstddef>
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
  void (*Play)(DemoState&);
  // The steps that run after this scene's own last step, before the next scene.
  std::vector<Step> Departure;
};

// What runs between the title wait and the first scene.
const std::vector<Step>& TitleDeparture();
const std::vector<SceneSlot>& SceneOrder();
bool IsSceneName(std::string_view name);
void RunStep(const Step& step, DemoState& state);

// Told where the sequence stands, for playing a part of the demo.
class SceneWatcher {
 public:
  virtual ~SceneWatcher() = default;
  virtual void BeforeScene(std::string_view name) = 0;
  // After the scene and the steps that follow it.
  virtual void AfterScene(std::string_view name) = 0;
};

// The place of a scene in the order; the order's size for an empty or unknown name.
std::size_t SceneIndex(std::string_view name);

// What the player of a run needs of the sequence: each scene that begins unseen, with the
// state it begins with, and the moment to show the machine again.
class SequenceHooks {
 public:
  virtual ~SequenceHooks() = default;
  virtual void UnseenSceneBegins(std::size_t scene, const DemoState& state) = 0;
  virtual void TurnSeen() = 0;
};

// Where a part of the sequence begins and what of it is shown, by places in the order.
struct SequencePlan {
  // The scene to begin with, at its start; the title's departure comes first when it is 0
  // and AfterTitle.
  std::size_t First = 0;
  bool AfterTitle = true;
  // The machine is unseen until this scene begins (the order's size: to the end); when it
  // is First and Seen, nothing plays unseen.
  std::size_t FirstShown = 0;
  bool Seen = true;
  std::size_t Last = static_cast<std::size_t>(-1);  // the last scene played
};
// From the plan's first scene to its last, the steps after each included; the watcher
// hears of each scene shown.
void PlaySequence(DemoState& state, const SequencePlan& plan, SceneWatcher* watcher,
                  SequenceHooks& hooks);

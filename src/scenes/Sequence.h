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

// The part of the sequence shown: from the first scene named (or the title) to the last
// one named (or the credits), each by its name.
struct SceneRange {
  std::string_view From;
  std::string_view To;
};

// From the first scene after the title to the end of the credits, or the part of it that
// the range asks for. Before From the machine plays unseen and the watcher hears nothing;
// it turns seen as From begins. After To and its steps the sequence returns.
void PlaySequence(DemoState& state, SceneRange range = {}, SceneWatcher* watcher = nullptr);

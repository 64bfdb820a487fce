#pragma once
// The machine as the player of a run sees it (the sequence, seeking, looping, --from and
// --to): the scenes' machine, and over it the run's own controls. The scenes reach only the
// machine (ThePlatform()); the player is given these.

#include <cstdint>
#include <string_view>

#include "machine/Platform.h"

class RunControls : public Platform {
 public:
  // The time of day, for a run that no seed was given.
  virtual std::uint32_t TimeOfDaySeed() = 0;
  // Unseen, the machine plays as fast as it computes on a clock of its own: nothing is
  // shown or recorded, and no key arrives but the one the title waits for. Seen again,
  // its display clock starts from 0, as if the demo had just begun there.
  virtual void SetUnseen(bool unseen) = 0;
  // Seeking and playing again. Where an unseen machine stands: how far its clock has run
  // since it turned unseen, and how many key polls in a row have found nothing. Moved to
  // such a place while unseen, it plays on from there as it did when it stood there before.
  struct UnseenPlace {
    std::int64_t SinceNs = 0;
    int IdlePolls = 0;
  };
  virtual UnseenPlace Place() const = 0;
  virtual void MoveTo(const UnseenPlace& place) = 0;
  // Seen again after a seek or for another round, instead of SetUnseen(false): the display
  // clock goes on from where it stood when the machine turned unseen, at the first instant
  // that lies where the unseen clock stands among the refreshes, so that everything after
  // falls as it did unseen; the key script keeps its times. With atTitle, the title is
  // about to appear, and the refresh at that instant is shown, as at a fresh start.
  virtual void SeenAgain(bool atTitle) = 0;
  // The title about to appear moves on by itself 2 s later, as a headless run's does.
  virtual void PressTitleKey() = 0;
  // The scene being shown, for a window's title.
  virtual void SetScene(std::string_view name) = 0;
};

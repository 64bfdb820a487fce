#include "app/CheckLog.h"

#include <inttypes.h>

#include <cstdio>
#include <stdexcept>
#include <utility>

#include "core/OneLine.h"
#include "output/FrameLog.h"

namespace {

std::string Hex(std::uint64_t hash) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, hash);
  return text;
}

// What differs between the log's line for a refresh and the run's.
std::string Differences(const LoggedRefresh& logged, const LoggedRefresh& run) {
  std::string what;
  const auto add = [&what](const std::string& part) { what += (what.empty() ? "" : ", ") + part; };
  if (logged.Index != run.Index || logged.TimeUs != run.TimeUs) {
    add("its number or time (log " + std::to_string(logged.Index) + " at " +
        std::to_string(logged.TimeUs / 1000) + " ms)");
  }
  if (logged.Dropped && !run.Dropped) {
    add("whether it was shown (the log's display dropped it, the run shows it)");
  } else if (run.Dropped && !logged.Dropped) {
    add("whether it was shown (the log shows it, the run went past it in a seek)");
  }
  if (logged.Screen != run.Screen) {
    add("the screen (log " + Hex(logged.Screen) + ", run " + Hex(run.Screen) + ")");
  }
  if (logged.Palette != run.Palette) {
    add("the palette (log " + Hex(logged.Palette) + ", run " + Hex(run.Palette) + ")");
  }
  return what;
}

}  // namespace

std::string HeaderOverrides(const FrameLogFile& log, std::uint32_t seed,
                            const std::optional<std::string>& keys,
                            const std::optional<std::string>& from,
                            const std::optional<std::string>& to) {
  if (!log.HasHeader) return {};
  std::string played, named;
  const auto compare = [&](const char* option, const std::optional<std::string>& run,
                           const std::optional<std::string>& header) {
    if (run == header) return;
    const auto say = [option](const std::optional<std::string>& value) {
      return value ? std::string(option) + " " + OneLine(*value) : "no " + std::string(option);
    };
    played += (played.empty() ? "" : " and ") + say(run);
    named += (named.empty() ? "" : " and ") + say(header);
  };
  const auto text = [](const std::optional<std::uint32_t>& n) {
    return n ? std::optional<std::string>(std::to_string(*n)) : std::nullopt;
  };
  compare("--seed", std::to_string(seed), text(log.Seed));
  // The header holds the key script as it quotes it for one line.
  compare("--keys", keys ? std::optional<std::string>(OneLine(*keys)) : std::nullopt, log.Keys);
  compare("--from", from, log.From);
  compare("--to", to, log.To);
  if (played.empty()) return {};
  return "the run was played with " + played + ", the log's header names " + named;
}

CheckLogSink::CheckLogSink(std::string path, std::vector<LoggedRefresh> log,
                           const std::string& scene, std::string overrides)
    : path_(std::move(path)),
      log_(std::move(log)),
      scene_(scene),
      overrides_(std::move(overrides)) {}

void CheckLogSink::Refresh(std::uint64_t index, std::int64_t timeNs, const Surface& screen,
                           const Dac& dac) {
  // A refresh given again adds no line to a frame log.
  if (last_ && index <= last_->Index) return;
  // Most refreshes show the picture before: compared, not hashed again, as the log does.
  if (!last_ || screen.Pixels != lastScreen_.Pixels) {
    lastScreen_ = screen;
    lastScreenHash_ = Fnv1a64(screen.Pixels.data(), screen.Pixels.size());
  }
  const LoggedRefresh run{index, timeNs / 1000, lastScreenHash_,
                          Fnv1a64(dac.Rgb.data(), dac.Rgb.size()), false};
  // The refreshes the run went past without showing them kept the picture before them,
  // as the frame log writes them.
  if (last_) {
    for (std::uint64_t i = last_->Index + 1; i < index; ++i) {
      Expect({i, RefreshTimeNs(static_cast<std::int64_t>(i)) / 1000, last_->Screen, last_->Palette,
              true});
    }
  }
  Expect(run);
  last_ = run;
}

void CheckLogSink::Expect(const LoggedRefresh& run) {
  const std::string where = "refresh " + std::to_string(run.Index) +
                            (scene_.empty() ? "" : " in " + scene_) + " at " +
                            std::to_string(run.TimeUs / 1000) + " ms";
  if (next_ >= log_.size()) {
    Fail(where + " goes on past the end of " + OneLine(path_) + ", " + std::to_string(log_.size()) +
         " refreshes long");
  }
  const LoggedRefresh& logged = log_[next_++];
  // A refresh the log's display dropped (a window that fell behind) showed the picture
  // before it once more; what the run shows there is not that display's to compare.
  if (logged.Dropped && !run.Dropped && logged.Index == run.Index && logged.TimeUs == run.TimeUs) {
    ++skipped_;
    pictureSkipped_ = true;
    return;
  }
  LoggedRefresh want = run;
  if (run.Dropped) {
    // A refresh the run went past in a seek holds the picture the display kept, which
    // after refreshes the log's display dropped is its own.
    if (pictureSkipped_) {
      want.Screen = logged.Screen;
      want.Palette = logged.Palette;
    }
    ++dropped_;
  } else {
    pictureSkipped_ = false;
  }
  if (logged != want) {
    Fail(where + " differs from " + OneLine(path_) + " in " + Differences(logged, want));
  }
}

void CheckLogSink::Fail(const std::string& what) const {
  throw std::runtime_error(overrides_.empty() ? what : what + "; " + overrides_);
}

std::string CheckLogSink::Finish() const {
  if (next_ < log_.size()) {
    Fail("the run ended after " + std::to_string(next_) + " refreshes; " + OneLine(path_) +
         " goes on for " + std::to_string(log_.size()) + ", to \"" + LoggedLine(log_.back()) +
         "\"");
  }
  const std::string dropped =
      dropped_ == 0 ? "" : ", " + std::to_string(dropped_) + " of them dropped";
  if (skipped_ == 0) {
    return OneLine(path_) + ": all " + std::to_string(log_.size()) + " refreshes match" + dropped;
  }
  return OneLine(path_) + ": " + std::to_string(log_.size() - skipped_) + " refreshes match" +
         dropped + "; " + std::to_string(skipped_) + " that its display dropped were skipped";
}

#pragma once
// Shared fixtures: a headless machine bound to the display, and a sink that keeps what
// every refresh showed.

#include <memory>
#include <vector>

#include "platform/FrameSink.h"
#include "platform/HeadlessPlatform.h"
#include "video/Video.h"

struct ShownRefresh {
  std::uint64_t Index;
  std::int64_t TimeNs;
  Surface Screen;
  Dac Palette;
};

class CapturingSink : public FrameSink {
 public:
  explicit CapturingSink(std::vector<ShownRefresh>* out) : out_(out) {}
  void Refresh(std::uint64_t index, std::int64_t timeNs, const Surface& screen,
               const Dac& dac) override {
    out_->push_back({index, timeNs, screen, dac});
  }

 private:
  std::vector<ShownRefresh>* out_;
};

// A headless machine attached to the display for the lifetime of the fixture; with
// keepPictures, every refresh shown is kept in `shown` (64 kB each: not for whole runs).
class HeadlessFixture {
 public:
  explicit HeadlessFixture(std::vector<ScriptedKey> keys = {}, bool keepPictures = true)
      : platform(std::move(keys)) {
    if (keepPictures) platform.AddSink(std::make_unique<CapturingSink>(&shown));
    AttachPlatform(&platform);
  }
  ~HeadlessFixture() { AttachPlatform(nullptr); }

  HeadlessPlatform platform;
  std::vector<ShownRefresh> shown;
};

constexpr std::int64_t Ms(std::int64_t ms) { return ms * 1'000'000; }

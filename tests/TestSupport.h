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
  explicit CapturingSink(std::vector<ShownRefresh>* out, bool keepPictures = true)
      : out_(out), keep_(keepPictures) {}
  void Refresh(std::uint64_t index, std::int64_t timeNs, const Surface& screen,
               const Dac& dac) override {
    out_->push_back({index, timeNs, keep_ ? screen : Surface{}, keep_ ? dac : Dac{}});
  }

 private:
  std::vector<ShownRefresh>* out_;
  bool keep_;
};

// A headless machine attached to the display for the lifetime of the fixture. Every
// refresh is noted in `shown`, with its pictures unless keepPictures is false.
class HeadlessFixture {
 public:
  explicit HeadlessFixture(std::vector<ScriptedKey> keys = {}, bool keepPictures = true)
      : platform(std::move(keys)) {
    platform.AddSink(std::make_unique<CapturingSink>(&shown, keepPictures));
    AttachPlatform(&platform);
  }
  ~HeadlessFixture() { AttachPlatform(nullptr); }
  HeadlessFixture(const HeadlessFixture&) = delete;
  HeadlessFixture& operator=(const HeadlessFixture&) = delete;

  HeadlessPlatform platform;
  std::vector<ShownRefresh> shown;
};

// A headless machine that keeps nothing of what it shows: for whole runs.
class BareHeadless {
 public:
  explicit BareHeadless(std::vector<ScriptedKey> keys = {}) : platform(std::move(keys)) {
    AttachPlatform(&platform);
  }
  ~BareHeadless() { AttachPlatform(nullptr); }
  BareHeadless(const BareHeadless&) = delete;
  BareHeadless& operator=(const BareHeadless&) = delete;

  HeadlessPlatform platform;
};

constexpr std::int64_t Ms(std::int64_t ms) { return ms * 1'000'000; }

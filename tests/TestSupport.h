#pragma once
// Shared fixtures: a headless machine bound to the display, a sink that keeps what every
// refresh showed, a picture and palette in which a mixed-up index or channel shows, and a
// check of one-line errors.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine/FrameSink.h"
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

constexpr std::int64_t Ms(std::int64_t ms) {
  return ms * 1'000'000;
}

// Every index appears, and no two neighbouring rows are alike.
inline Surface AllIndices() {
  Surface s;
  for (int i = 0; i < kSurfaceBytes; ++i) s.Pixels[i] = (i * 37 + i / kScreenWidth) & 255;
  return s;
}

// Components run over 0..63 in different orders, so a swapped channel shows.
inline Dac Distinct() {
  Dac d;
  for (int e = 0; e < 256; ++e) {
    d.Rgb[3 * e] = e & 63;
    d.Rgb[3 * e + 1] = 63 - (e & 63);
    d.Rgb[3 * e + 2] = (e >> 2) & 63;
  }
  return d;
}

// Expects f to throw a one-line runtime_error holding every one of parts.
template <typename F>
void ExpectError(F f, const std::vector<std::string>& parts) {
  try {
    f();
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    const std::string message = e.what();
    for (const auto& part : parts) EXPECT_NE(message.find(part), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  }
}

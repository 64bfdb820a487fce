#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "TempFiles.h"
#include "TestSupport.h"
#include "output/FrameLog.h"
#include "platform/ClockedPlatform.h"

namespace fs = std::filesystem;

namespace {

class FrameLogTest : public testing::Test {
 protected:
  TempDir temp_{"frant_log"};
  const fs::path dir_ = temp_.Path();
};

TEST(Fnv1a64, KnownValues) {
  const struct {
    std::string text;
    std::uint64_t hash;
  } cases[] = {
      {"", 0xcbf29ce484222325},
      {"a", 0xaf63dc4c8601ec8c},
      {"foobar", 0x85944171f73967e8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Fnv1a64(reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size()), c.hash)
        << '"' << c.text << '"';
  }
}

TEST(FrameLogLine, ExactLines) {
  EXPECT_EQ(FrameLogLine(0, RefreshTimeNs(0), Surface{}, Dac{}),
            "0 0.000 dd14fcc6528cab25 9fa9e040e0eedf25\n");
  EXPECT_EQ(FrameLogLine(12345, RefreshTimeNs(12345), AllIndices(), Distinct()),
            "12345 176357.142 94b113d96a737f25 cee33039d73b9c25\n");
}

TEST(FrameLogLine, MillisecondsAreTruncatedFromWholeNanoseconds) {
  const struct {
    std::int64_t refresh;
    const char* ms;
  } cases[] = {
      {0, "0.000"},     {1, "14.285"},        {2, "28.571"},        {70, "1000.000"},
      {71, "1014.285"}, {7000, "100000.000"}, {7001, "100014.285"}, {3'024'000, "43200000.000"},
  };
  for (const auto& c : cases) {
    std::istringstream line(FrameLogLine(c.refresh, RefreshTimeNs(c.refresh), Surface{}, Dac{}));
    std::uint64_t index = 0;
    std::string ms;
    line >> index >> ms;
    EXPECT_EQ(index, static_cast<std::uint64_t>(c.refresh));
    EXPECT_EQ(ms, c.ms) << "refresh " << c.refresh;
  }
  // Sub-microsecond digits are dropped, not rounded.
  EXPECT_EQ(FrameLogLine(0, 999'999, Surface{}, Dac{}).substr(0, 8), "0 0.999 ");
}

TEST_F(FrameLogTest, EachLineIsInTheFileAsSoonAsItIsWritten) {
  const std::string path = dir_ / "frames.log";
  std::ofstream(path) << "left over from an earlier run\n";
  FrameLogSink sink(path);
  EXPECT_EQ(Slurp(path), "");
  std::string expected;
  for (std::uint64_t n : {0, 1, 2}) {
    Surface screen;
    screen.Pixels[n] = 9;
    sink.Refresh(n, RefreshTimeNs(n), screen, Distinct());
    expected += FrameLogLine(n, RefreshTimeNs(n), screen, Distinct());
    EXPECT_EQ(Slurp(path), expected) << "after refresh " << n;
  }
  sink.Close();
  sink.Close();
  EXPECT_EQ(Slurp(path), expected);
}

TEST_F(FrameLogTest, FailuresAreClearErrors) {
  const std::string missing = dir_ / "no" / "frames.log";
  try {
    FrameLogSink sink(missing);
    ADD_FAILURE() << "opened " << missing;
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "cannot open frame log " + missing + ": No such file or directory");
  }
  FrameLogSink full("/dev/full");
  try {
    full.Refresh(0, 0, Surface{}, Dac{});
    ADD_FAILURE() << "wrote to /dev/full";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "cannot write frame log /dev/full: No space left on device");
  }
}

}  // namespace

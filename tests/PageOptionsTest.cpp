#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app/PageOptions.h"

namespace {

TEST(PageOptions, TheAddressGivesTheOptions) {
  struct Case {
    std::string_view Query;
    std::optional<std::uint32_t> Seed;
    std::optional<std::string> From, To, Keys;
    int Scale;
    bool Benchmark;
    bool Loop = false;
  };
  const Case cases[] = {
      {"", {}, {}, {}, {}, 0, false},
      {"?", {}, {}, {}, {}, 0, false},
      {"?seed=1", 1u, {}, {}, {}, 0, false},
      {"seed=0", 0u, {}, {}, {}, 0, false},
      {"?seed=4294967295", 4294967295u, {}, {}, {}, 0, false},
      {"?seed=007", 7u, {}, {}, {}, 0, false},
      {"?from=sphere&to=morph", {}, "sphere", "morph", {}, 0, false},
      {"?scene=tubes", {}, "tubes", {}, {}, 0, false},
      {"?scale=1", {}, {}, {}, {}, 1, false},
      {"?scale=16", {}, {}, {}, {}, 16, false},
      {"?benchmark", {}, {}, {}, {}, 0, true},
      {"?benchmark=1&seed=2", 2u, {}, {}, {}, 0, true},
      {"?benchmark=0", {}, {}, {}, {}, 0, false},
      {"?loop", {}, {}, {}, {}, 0, false, true},
      {"?loop=0&seed=1", 1u, {}, {}, {}, 0, false, false},
      {"?keys=2%3Aspace%2C20:a", {}, {}, {}, "2:space,20:a", 0, false},
      // The last of a name given twice; empty items and names the page does not know (what
      // links gather on their way) are left alone.
      {"?seed=1&seed=2", 2u, {}, {}, {}, 0, false},
      {"?&&seed=3&", 3u, {}, {}, {}, 0, false},
      {"?utm_source=x&fbclid=y&seed=4", 4u, {}, {}, {}, 0, false},
      {"?s%65ed=5", 5u, {}, {}, {}, 0, false},  // the name decoded, too
  };
  for (const Case& c : cases) {
    const PageOptionsResult r = ParsePageQuery(c.Query);
    ASSERT_TRUE(r.Ok) << c.Query << ": " << r.Error;
    EXPECT_EQ(r.Opts.Seed, c.Seed) << c.Query;
    EXPECT_EQ(r.Opts.From, c.From) << c.Query;
    EXPECT_EQ(r.Opts.To, c.To) << c.Query;
    EXPECT_EQ(r.Opts.Keys, c.Keys) << c.Query;
    EXPECT_EQ(r.Opts.Scale, c.Scale) << c.Query;
    EXPECT_EQ(r.Opts.Benchmark, c.Benchmark) << c.Query;
    EXPECT_EQ(r.Opts.Loop, c.Loop) << c.Query;
  }
}

// Anyone can write an address: a bad value is refused with a line that names it, quoted on
// one line, and nothing plays.
TEST(PageOptions, BadValuesAreRefusedByName) {
  struct Case {
    std::string_view Query;
    std::string_view Says;
  };
  const Case cases[] = {
      {"?seed=", "seed=\"\": a whole number 0..4294967295 is needed"},
      {"?seed=4294967296", "seed=\"4294967296\""},
      {"?seed=-1", "seed=\"-1\""},
      {"?seed=%2B1", "seed=\"+1\""},
      {"?seed=1x", "seed=\"1x\""},
      {"?seed=0x10", "seed=\"0x10\""},
      {"?seed=1%20", "seed=\"1 \""},
      {"?from=nowhere", "from=\"nowhere\": no such scene; the scenes are announcement, "},
      {"?to=Sphere", "to=\"Sphere\""},
      {"?from=", "from=\"\""},
      {"?scene=%0Aspiral", "scene=\"\\nspiral\""},
      {"?scale=0", "scale=\"0\": a whole number 1..16 is needed"},
      {"?scale=17", "scale=\"17\""},
      {"?scale=2.5", "scale=\"2.5\""},
      {"?benchmark=yes", "benchmark=\"yes\": 1 or 0"},
      {"?loop=2", "loop=\"2\": 1 or 0"},
      {"?keys=2:nokey", "keys=\"2:nokey\": bad key script item"},
      {"?seed=%", "\"seed=%\": a broken %-escape"},
      {"?seed=%4", "\"seed=%4\": a broken %-escape"},
      {"?seed=%zz", "\"seed=%zz\": a broken %-escape"},
  };
  for (const Case& c : cases) {
    const PageOptionsResult r = ParsePageQuery(c.Query);
    EXPECT_FALSE(r.Ok) << c.Query;
    EXPECT_NE(r.Error.find(c.Says), std::string::npos) << c.Query << " gave: " << r.Error;
    EXPECT_EQ(r.Error.find('\n'), std::string::npos) << c.Query;
  }
}

TEST(PageOptions, TheFrameLogHeaderPlaysTheRunAgain) {
  const PageOptionsResult r = ParsePageQuery("?keys=2:space&from=sphere&to=morph&scale=2&loop");
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(PageReplayOptions(r.Opts, 9),
            "--seed 9 --keys 2:space --from sphere --to morph --loop");
  EXPECT_EQ(PageReplayOptions(PageOptions{}, 4294967295u), "--seed 4294967295");
}

}  // namespace

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/Options.h"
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
      // Empty items and what sites add to links on their way are left alone; a flag may
      // come again, as on the command line.
      {"?&&seed=3&", 3u, {}, {}, {}, 0, false},
      {"?loop&loop=1", {}, {}, {}, {}, 0, false, true},
      {"?from=spiral&to=spiral", {}, "spiral", "spiral", {}, 0, false},
      {"?utm_source=x&fbclid=y&seed=4&gclid=z&utm_source=w", 4u, {}, {}, {}, 0, false},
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

// Anyone can write an address: what the command line refuses, the page refuses for the
// same reason, with a line that names the option as the address does, quoted on one
// line, and nothing plays.
TEST(PageOptions, RefusesWhatTheCommandLineRefuses) {
  const std::string scenes =
      "announcement, production, rotozoom, curvetext, ribbons, spiral, sphere, tubes, morph, "
      "credits";
  struct Case {
    std::string_view Query;
    std::string Says;                    // the page's whole line
    std::vector<std::string> Arguments;  // the same on the command line
    std::string NativeSays;              // its line, after "frant: "
  };
  const Case cases[] = {
      {"?seed=",
       "seed: a number is needed; give a whole number from 0 to 4294967295",
       {"--seed="},
       "--seed N: the value is missing"},
      {"?seed=4294967296",
       "seed: \"4294967296\" is out of range; give a whole number from 0 to 4294967295",
       {"--seed", "4294967296"},
       "--seed: \"4294967296\" is out of range; give a whole number from 0 to 4294967295"},
      {"?seed=-1",
       "seed: \"-1\" is out of range; give a whole number from 0 to 4294967295",
       {"--seed=-1"},
       "--seed: \"-1\" is out of range; give a whole number from 0 to 4294967295"},
      {"?seed=%2B1",
       "seed: \"+1\" is not a number; give a whole number from 0 to 4294967295",
       {"--seed", "+1"},
       "--seed: \"+1\" is not a number; give a whole number from 0 to 4294967295"},
      {"?seed=0x10",
       "seed: \"0x10\" is not a number; give a whole number from 0 to 4294967295",
       {"--seed", "0x10"},
       "--seed: \"0x10\" is not a number; give a whole number from 0 to 4294967295"},
      {"?seed=1%20",
       "seed: \"1 \" is not a number; give a whole number from 0 to 4294967295",
       {"--seed", "1 "},
       "--seed: \"1 \" is not a number; give a whole number from 0 to 4294967295"},
      {"?seed=1&seed=2",
       "seed: given 2 times; give it once",
       {"--seed", "1", "--seed", "2"},
       "--seed: given 2 times; give it once"},
      {"?to=tubes&seed=1&to=tubes&to=morph",
       "to: given 3 times; give it once",
       {"--to", "tubes", "--to", "tubes", "--to", "morph"},
       "--to: given 3 times; give it once"},
      {"?from=nowhere",
       "from: no scene \"nowhere\"; the scenes are " + scenes,
       {"--from", "nowhere"},
       "--from: no scene \"nowhere\"; the scenes are " + scenes},
      {"?to=Sphere",
       "to: no scene \"Sphere\"; the scenes are " + scenes,
       {"--to", "Sphere"},
       "--to: no scene \"Sphere\"; the scenes are " + scenes},
      {"?scene=%0Aspiral",
       "scene: no scene \"\\nspiral\"; the scenes are " + scenes,
       {"--scene", "\nspiral"},
       "--scene: no scene \"\\nspiral\"; the scenes are " + scenes},
      {"?from=credits&to=announcement",
       "from=credits comes after to=announcement; the scenes play in the order " + scenes,
       {"--from", "credits", "--to", "announcement"},
       "--from credits comes after --to announcement; the scenes play in the order " + scenes},
      {"?to=ribbons&scene=tubes",
       "scene=tubes comes after to=ribbons; the scenes play in the order " + scenes,
       {"--to", "ribbons", "--scene", "tubes"},
       "--from tubes comes after --to ribbons; the scenes play in the order " + scenes},
      {"?scene=spiral&from=morph",
       "scene=spiral and from=morph: scene is the other name of from; give one",
       {"--scene", "spiral", "--from", "morph"},
       "--from excludes --scene"},
      {"?scale=0",
       "scale: \"0\" is out of range; give a whole number from 1 to 16",
       {"--scale", "0"},
       "--scale: \"0\" is out of range; give a whole number from 1 to 16"},
      {"?scale=2.5",
       "scale: \"2.5\" is not a number; give a whole number from 1 to 16",
       {"--scale", "2.5"},
       "--scale: \"2.5\" is not a number; give a whole number from 1 to 16"},
      {"?keys=", "keys: a key script is needed", {"--keys", ""}, "--keys: a key script is needed"},
      {"?keys=2:nokey",
       "keys: bad key script item \"2:nokey\": no key named \"nokey\"; a key is "
       "one character or one of: space, enter, esc, tab, backspace, up, down, left, right, home, "
       "end, pageup, pagedown, insert, delete, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, "
       "comma, or close to leave at once",
       {"--keys", "2:nokey"},
       ""},
      {"?foo=bar",
       "foo: no such option; the page's are seed, from (or scene), to, keys, scale, "
       "loop and benchmark",
       {"--foo", "bar"},
       "The following arguments were not expected: bar --foo"},
      {"?sede=1&seed=1",
       "sede: no such option; the page's are seed, from (or scene), to, keys, "
       "scale, loop and benchmark",
       {"--sede", "1"},
       ""},
      // Recording and fonts are the native program's.
      {"?record=x.mp4",
       "record: no such option; the page's are seed, from (or scene), to, keys, "
       "scale, loop and benchmark",
       {},
       ""},
      {"?%1B=1",
       "\\x1b: no such option; the page's are seed, from (or scene), to, keys, scale, "
       "loop and benchmark",
       {},
       ""},
      {"?benchmark=yes",
       "benchmark: \"yes\" is neither 1 nor 0; give benchmark, benchmark=1 or "
       "benchmark=0",
       {},
       ""},
      {"?loop=2", "loop: \"2\" is neither 1 nor 0; give loop, loop=1 or loop=0", {}, ""},
      {"?seed=%", "\"seed=%\": a broken %-escape in the address", {}, ""},
      {"?seed=%4", "\"seed=%4\": a broken %-escape in the address", {}, ""},
      {"?seed=%zz", "\"seed=%zz\": a broken %-escape in the address", {}, ""},
  };
  for (const Case& c : cases) {
    const PageOptionsResult r = ParsePageQuery(c.Query);
    EXPECT_FALSE(r.Ok) << c.Query;
    EXPECT_EQ(r.Error, c.Says) << c.Query;
    if (c.Arguments.empty()) continue;
    std::vector<const char*> argv{"frant"};
    for (const std::string& a : c.Arguments) argv.push_back(a.c_str());
    const ParseResult native = ParseOptions(static_cast<int>(argv.size()), argv.data(), "frant");
    EXPECT_EQ(native.ExitCode, 2) << c.Query;
    if (!c.NativeSays.empty()) {
      EXPECT_EQ(native.Error, "frant: " + c.NativeSays) << c.Query;
    }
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

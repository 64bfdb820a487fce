#pragma once
// The page's options, read from its address (?seed=1&from=sphere&scale=3): the address is
// anyone's to write, so it is checked as the command line is, by the same checks
// (app/OptionChecks.h), and what the command line would refuse is refused with a one-line
// reason: a bad value, an unknown name, a value given twice, scenes out of order. Only
// what sites add to a link on its way (utm_*, fbclid, gclid, msclkid) is left alone.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct PageOptions {
  std::optional<std::uint32_t> Seed;
  std::optional<std::string> From;  // the first scene played and shown
  std::optional<std::string> To;    // the last one
  std::optional<std::string> Keys;  // a key script, as --keys takes it
  int Scale = 0;                    // the picture at most 320 x 240 times this; 0: no limit
  bool Benchmark = false;           // as fast as it computes, then a report
  bool Loop = false;                // round after round, each title moving on by itself
};

struct PageOptionsResult {
  bool Ok = false;
  std::string Error;
  PageOptions Opts;
};

// The query string of the address, with or without its '?'.
PageOptionsResult ParsePageQuery(std::string_view query);

// The options that play the same run again, as the frame log's header gives them.
std::string PageReplayOptions(const PageOptions& o, std::uint32_t seed);

// Inputs from fuzzing the parsers of outside input: ones that once misbehaved, and hostile
// ones kept so that the sanitizer build reads them too. Every buffer is exactly as long as
// its input, so a read past the end is caught there.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TempFiles.h"
#include "app/Options.h"
#include "platform/KeyScript.h"
#include "platform/PsfFont.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Le32(Bytes bytes, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return bytes;
}

// A PSF2 header with the given header size and glyph count, 8x16 glyphs of 16 bytes.
Bytes Psf2Header(std::uint32_t headerSize, std::uint32_t count) {
  Bytes b{0x72, 0xb5, 0x4a, 0x86};
  for (std::uint32_t v : {0u, headerSize, 0u, count, 16u, 16u, 8u}) b = Le32(b, v);
  return b;
}

Bytes Append(Bytes b, std::size_t n, std::uint8_t value = 0xff) {
  b.insert(b.end(), n, value);
  return b;
}

Bytes Chop(Bytes b) {
  b.pop_back();
  return b;
}

bool IsOneLine(const std::string& s) {
  return !s.empty() && s.find('\n') == std::string::npos;
}

TEST(FuzzRegression, PsfFontRefusesHostileHeadersWithoutReadingPastThem) {
  struct Case {
    const char* Name;
    Bytes Data;
  };
  const Case cases[] = {
      {"empty", {}},
      {"PSF1 magic alone", {0x36, 0x04}},
      {"PSF1 header, no glyphs", {0x36, 0x04, 0x00, 0x10}},
      {"PSF1 512 glyphs, one byte short", Append({0x36, 0x04, 0x01, 0x10}, 512 * 16 - 1)},
      {"PSF2 magic alone", {0x72, 0xb5, 0x4a, 0x86}},
      {"PSF2 header one byte short", Chop(Psf2Header(32, 1))},
      {"PSF2 header size is the whole file", Append(Psf2Header(48, 1), 16)},
      {"PSF2 header size past the file", Append(Psf2Header(0xffffffff, 1), 16)},
      {"PSF2 header size inside the header", Append(Psf2Header(4, 1), 16)},
      {"PSF2 count times size past 32 bits", Append(Psf2Header(32, 0x10000001), 16)},
      {"PSF2 last glyph one byte short", Append(Psf2Header(32, 2), 31)},
  };
  for (const Case& c : cases) {
    const FontLoadResult r = ParsePsfFont(c.Data.data(), c.Data.size());
    EXPECT_FALSE(r.Ok) << c.Name;
    EXPECT_TRUE(IsOneLine(r.Error)) << c.Name << ": " << r.Error;
  }
  // The smallest acceptable PSF2: one glyph, the rest blank.
  const Bytes one = Append(Psf2Header(32, 1), 16);
  const FontLoadResult r = ParsePsfFont(one.data(), one.size());
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.Font[15], 0xff);
  EXPECT_EQ(r.Font[16], 0);
}

TEST(FuzzRegression, FontPathWithANewlineStillGivesOneLine) {
  TempDir temp("fuzz_font");  // so that the name surely names nothing
  const FontLoadResult r = LoadPsfFont(temp.Path().string() + "/no\nsuch\tfont.psf");
  EXPECT_FALSE(r.Ok);
  EXPECT_TRUE(IsOneLine(r.Error)) << r.Error;
  EXPECT_NE(r.Error.find("no\\nsuch\\tfont.psf: "), std::string::npos) << r.Error;
}

// Twelve digits of seconds once overflowed the nanoseconds into a time before the start;
// a time just below the overflow then kept a headless run at the title for half a day.
TEST(FuzzRegression, KeyTimesPastTheLastKeyTimeAreRefused) {
  struct Case {
    const char* Script;
    bool Ok;
    std::int64_t TimeNs;
  };
  const Case cases[] = {
      {"3600:a", true, 3'600'000'000'000},
      {"3600.0000000004:a", true, 3'600'000'000'000},
      {"3600.0000000005:a", false, 0},  // rounds to a nanosecond past the bound
      {"3600.000000001:a", false, 0},
      {"3601:a", false, 0},
      {"9223372036.8:a", false, 0},
      {"9223372036.9:a", false, 0},  // 2^63 ns is 9223372036.854775808 s
      {"99999999999:a", false, 0},
      {"999999999999999999999999999999:a", false, 0},
      {"0.0000000004:a", true, 0},
      {"0.0000000005:a", true, 1},  // halves away from zero
  };
  for (const Case& c : cases) {
    const KeyScriptResult r = ParseKeyScript(c.Script);
    EXPECT_EQ(r.Ok, c.Ok) << c.Script;
    if (r.Ok) {
      ASSERT_EQ(r.Keys.size(), 1u);
      EXPECT_EQ(r.Keys[0].TimeNs, c.TimeNs) << c.Script;
    } else {
      EXPECT_NE(r.Error.find(c.Script), std::string::npos) << r.Error;
      EXPECT_NE(r.Error.find("past 3600 s"), std::string::npos) << r.Error;
    }
  }
}

TEST(FuzzRegression, KeyScriptQuotesControlCharactersAsEscapes) {
  // The first input the fuzzer found: the error quoted a raw newline.
  const std::string found(
      "\x83\x9c"
      "20zetO=\x8b\x1d\x8b\x01\x00\x00\n\x8b\x8bsc",
      20);
  EXPECT_TRUE(IsOneLine(ParseKeyScript(found).Error)) << ParseKeyScript(found).Error;
  struct Case {
    std::string Script;
    const char* Quoted;
  };
  const Case cases[] = {
      {"1:a\n", "\"1:a\\n\""},
      {"1:\r", "\"1:\\r\""},
      {std::string("1:a\0", 4), "\"1:a\\x00\""},
      {"1:\x7f", "\"1:\\x7f\""},
      {"1:a,\x1b[2J:b", "\"\\x1b[2J:b\""},
  };
  for (const Case& c : cases) {
    const KeyScriptResult r = ParseKeyScript(c.Script);
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(IsOneLine(r.Error)) << r.Error;
    EXPECT_NE(r.Error.find(c.Quoted), std::string::npos) << r.Error;
  }
}

TEST(FuzzRegression, KeyScriptOddButWellFormedItems) {
  struct Case {
    std::string Script;
    bool Ok;
  };
  const Case cases[] = {
      {"1.:a", true},  {".5:a", true}, {"1::", true},    {"1:,", false},
      {"1:ESC", true}, {".:a", false}, {"1:a:b", false}, {"1:a,,2:b", false},
      {",", false},    {":", false},   {"1: ", false},   {std::string(4096, '9'), false},
  };
  for (const Case& c : cases) {
    const KeyScriptResult r = ParseKeyScript(c.Script);
    EXPECT_EQ(r.Ok, c.Ok) << c.Script;
    EXPECT_EQ(r.Ok, r.Error.empty()) << c.Script;
  }
}

ParseResult Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "frant");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  return ParseOptions(static_cast<int>(args.size()), argv.data(), "frant");
}

TEST(FuzzRegression, CommandLineErrorsQuotingControlCharactersStayOneLine) {
  // Found by the fuzzer: an unexpected argument with a newline in it.
  const std::vector<std::string> found = {"--from",   "sphere", "--om", "spherm", "sphere",
                                          "-{\n\x05", "0`",     "",     ".log"};
  const std::vector<std::string> cases[] = {
      found, {"--scale", "3\n"}, {"--to", "credits\n"}, {"--nope\x1b[2J"}, {"\r"}};
  for (const std::vector<std::string>& args : cases) {
    const ParseResult r = Parse(args);
    EXPECT_EQ(r.What, ParseResult::Exit);
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_TRUE(IsOneLine(r.Error)) << r.Error;
  }
}

// Found by the fuzzer: a counted flag's value went to an uncaught std::stoll.
TEST(FuzzRegression, NoAspectTakesAValueLikeTheOtherFlagsAndNeverThrows) {
  struct Case {
    const char* Arg;
    bool Ok;
    bool KeepAspect;
  };
  const Case cases[] = {
      {"--no-aspect", true, false},
      {"--no-aspect=true", true, false},
      {"--no-aspect=false", true, true},
      {"--no-aspect=0", true, true},
      {"--no-aspect=99999999999999999999", true, false},
      {"--no-aspect=x", false, true},
      {"--no-aspect=\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"
       "6",
       false, true},
  };
  for (const Case& c : cases) {
    ParseResult r;
    ASSERT_NO_THROW(r = Parse({c.Arg})) << c.Arg;
    EXPECT_EQ(r.What == ParseResult::Run, c.Ok) << c.Arg;
    if (c.Ok) {
      EXPECT_EQ(r.Opts.KeepAspect, c.KeepAspect) << c.Arg;
    } else {
      EXPECT_TRUE(IsOneLine(r.Error)) << r.Error;
    }
  }
}

TEST(FuzzRegression, CommandLineHostileValuesAreRefusedNotThrown) {
  const std::vector<std::string> cases[] = {
      {"--scale"},
      {"--scale="},
      {"--scale", "99999999999999999999"},
      {"--scale", "-2147483648"},
      {"--seed", "18446744073709551616"},
      {"--from", ""},
      {"--from", "sphere", "--scene", "sphere"},
      {"--keys"},
      {"-"},
      {"---"},
      {"--=", "x"},
  };
  for (const std::vector<std::string>& args : cases) {
    ParseResult r;
    ASSERT_NO_THROW(r = Parse(args)) << args[0];
    EXPECT_EQ(r.What, ParseResult::Exit) << args[0];
    EXPECT_EQ(r.ExitCode, 2) << args[0];
    EXPECT_TRUE(IsOneLine(r.Error)) << r.Error;
  }
}

}  // namespace

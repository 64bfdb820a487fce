#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "SoftExtSupport.h"
#include "core/SoftExt.h"

namespace {

using softext::kBias;
using softext::kTop;
using softext::ParseDecimal;

// Values whose bits are known: the nearest extended value, and exact ties between two,
// which go to the even one.
TEST(SoftExtDecimal, GivesTheNearestValue) {
  const struct {
    const char* Text;
    std::uint64_t Significand;
    int SignExponent;
  } cases[] = {
      {"0", 0, 0},
      {"0.000", 0, 0},
      {"1", kTop, kBias},
      {"2.", kTop, kBias + 1},
      {".5", kTop, kBias - 1},
      {"0.1", 0xcccccccccccccccd, kBias - 4},
      {"0.15", 0x999999999999999a, kBias - 3},
      {"0.01745329252", 0x8efa351296e887bc, kBias - 6},
      {"1e-12", 0x8cbccc096f5088cc, kBias - 40},
      {"1E3", 0xfa00000000000000, kBias + 9},
      {"2.5e+1", 0xc800000000000000, kBias + 4},
      {"1'000.5", 0xfa20000000000000, kBias + 9},
      {"18446744073709551615", ~std::uint64_t{0}, kBias + 63},  // 2^64 - 1 fits
      {"18446744073709551616", kTop, kBias + 64},               // 2^64
      {"18446744073709551617", kTop, kBias + 64},               // 2^64 + 1: a tie, to even
      {"18446744073709551619", kTop + 2, kBias + 64},           // 2^64 + 3: a tie, to even
      {"18446744073709551618.000000000000000001", kTop + 1, kBias + 64},  // just above a tie
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(SameBits(ParseDecimal(c.Text), X(c.Significand, c.SignExponent)))
        << c.Text << " gave " << testing::PrintToString(ParseDecimal(c.Text));
  }
}

TEST(SoftExtDecimal, RefusesWhatIsNotADecimal) {
  for (const char* text : {"", ".", "1..2", "1.2.3", "0x1p3", "1e", "1e+", "1f", "-1", "1 ",
                           "12345678901234567890123456789012345678901", "1e401", "1e-401"}) {
    EXPECT_ANY_THROW(ParseDecimal(text)) << '"' << text << '"';
  }
}

#if FRANT_HAVE_X87

SoftExt Strtold(const std::string& text) {
  return FromNative(std::strtold(text.c_str(), nullptr));
}

// The compiler's long double literal next to the parse of its text.
#define LITERAL(x) \
  { #x, x##L }

// Every decimal constant the demo uses, and some that round close to a tie: the parse
// gives the x87 value the compiler gives the long double literal.
TEST(SoftExtDecimal, IsTheCompilersLongDoubleLiteral) {
  const struct {
    const char* Text;
    long double Value;
  } cases[] = {
      LITERAL(0.01745329252),
      LITERAL(0.15),
      LITERAL(0.01),
      LITERAL(0.05),
      LITERAL(0.025),
      LITERAL(0.065),
      LITERAL(0.015),
      LITERAL(0.02),
      LITERAL(0.005),
      LITERAL(0.5),
      LITERAL(0.6),
      LITERAL(0.4),
      LITERAL(0.2),
      LITERAL(0.8),
      LITERAL(2.7),
      LITERAL(4.7),
      LITERAL(1.5),
      LITERAL(1.8),
      LITERAL(2.1),
      LITERAL(2.3),
      LITERAL(3.2),
      LITERAL(2.5),
      LITERAL(1e-12),
      LITERAL(22.69),
      LITERAL(0.1625),
      LITERAL(0.2125),
      LITERAL(0.0125),
      LITERAL(1e9),
      LITERAL(3.141592653589793238462643383279502884),
      LITERAL(0.30000000000000000001),
      LITERAL(9.999999999999999999999e-300),
      LITERAL(12345678901234567890.5),
      LITERAL(1e300),
      LITERAL(7e-400),
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(SameBits(ParseDecimal(c.Text), FromNative(c.Value)))
        << c.Text << ": " << testing::PrintToString(ParseDecimal(c.Text)) << ", the compiler "
        << testing::PrintToString(FromNative(c.Value));
  }
}

// Every _x87 constant in the sources, whatever is added later, against the C library's
// correctly rounded conversion.
TEST(SoftExtDecimal, EveryConstantInTheSourcesIsTheLibrarysValue) {
  const std::regex literal(
      R"(([0-9][0-9.']*([eE][-+]?[0-9]+)?|\.[0-9][0-9']*([eE][-+]?[0-9]+)?)_x87)");
  std::set<std::string> seen;
  for (const char* dir : {"src", "tests", "bench"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             std::filesystem::path(FRANT_SOURCE_DIR) / dir)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      const std::string s = text.str();
      for (auto it = std::sregex_iterator(s.begin(), s.end(), literal);
           it != std::sregex_iterator(); ++it) {
        seen.insert((*it)[1].str());
      }
    }
  }
  EXPECT_GT(seen.size(), 20u);
  for (const std::string& t : seen) {
    std::string plain;
    for (char c : t) {
      if (c != '\'') plain += c;
    }
    EXPECT_TRUE(SameBits(ParseDecimal(t.c_str()), Strtold(plain))) << t;
  }
}

// Random decimals of every length and exponent within the range the parse takes.
TEST(SoftExtDecimal, RandomDecimalsAreTheLibrarysValues) {
  Draw draw(12);
  for (int i = 0; i < 3'000 * kScale && !HasFatalFailure(); ++i) {
    std::string text;
    const int digits = 1 + static_cast<int>(draw.Below(40));
    const int point = static_cast<int>(draw.Below(digits + 1));
    for (int d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + draw.Below(10));
    }
    if (draw.Below(2) == 0)
      text.append("e").append(std::to_string(static_cast<int>(draw.Below(700)) - 350));
    ASSERT_TRUE(SameBits(ParseDecimal(text.c_str()), Strtold(text))) << text;
  }
}

#endif  // FRANT_HAVE_X87

}  // namespace

/*
 * Tests ParseDecimalFloat on three points: it gives the nearest float, it accepts only a whole
 * text that is a decimal number, and it leaves the output alone when it refuses. Fixed cases cover
 * the edges of rounding, syntax and range, and a random run then compares it with std::from_chars.
 * Results are compared by their bits where the exact float matters.
 */
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/decimal_text.h"

namespace {

using engine::DecimalResult;
using engine::ParseDecimalFloat;

// Comparing bits tells -0 from 0, which == treats as equal.
uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

TEST(DecimalText, ReadsTheNearestFloat) {
  struct Case {
    const char* text;
    float expected;
  };
  // 1e-45 is about 0.7 of the smallest denormal, so it rounds up to it and not to zero. A zero
  // stays zero however large its exponent.
  const Case cases[] = {
      {"0", 0.f},         {"-0", -0.f},          {"1.", 1.f},
      {".5", 0.5f},       {"-1e2", -100.f},      {"2.5E-1", 0.25f},
      {"0.1", 0.1f},      {"1e+3", 1000.f},      {"000123.4500", 123.45f},
      {"16777217", 16777216.f},  // halfway between two floats: ties to even
      {"3.4028235e38", std::numeric_limits<float>::max()},
      {"1e-45", std::numeric_limits<float>::denorm_min()},
      {"0e99999", 0.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    float v = 7.f;
    ASSERT_EQ(ParseDecimalFloat(c.text, v), DecimalResult::Ok);
    EXPECT_EQ(Bits(v), Bits(c.expected));
  }
}

TEST(DecimalText, RefusesWhatIsNotADecimalNumber) {
  const char* malformed[] = {"", "-", ".", "-.", "+1", " 1", "1 ", "1e", "1e+", "e5", "1.2.3", "0x10",
                             "inf", "nan", "1,5", "1f", "--1", "1e5.0"};
  for (const char* text : malformed) {
    SCOPED_TRACE(text);
    float v = 7.f;
    EXPECT_EQ(ParseDecimalFloat(text, v), DecimalResult::Malformed);
    EXPECT_EQ(v, 7.f);  // left as it was
  }
  float v = 7.f;
  EXPECT_EQ(ParseDecimalFloat("3.4028236e38", v), DecimalResult::OutOfRange);  // past the halfway mark to 2^128
  EXPECT_EQ(ParseDecimalFloat("-1e99", v), DecimalResult::OutOfRange);
  // Less than half the smallest denormal: refused as out of range instead of being returned as
  // zero.
  EXPECT_EQ(ParseDecimalFloat("1e-50", v), DecimalResult::OutOfRange);
  EXPECT_EQ(v, 7.f);
}

TEST(DecimalText, ViewEndsWhereTheNumberEnds) {
  const std::string buffer = "12.5e1xyz";
  float v = 0.f;
  // The view holds "12.5e1", which is 125; the buffer goes on with "xyz", so reading past the view
  // would make the number malformed.
  ASSERT_EQ(ParseDecimalFloat(std::string_view(buffer).substr(0, 6), v), DecimalResult::Ok);
  EXPECT_EQ(v, 125.f);
}

// The library's own correctly rounded reader, where it has one, must agree bit for bit on
// random decimal texts of every length and exponent a float can hold.
TEST(DecimalText, AgreesWithTheStandardReader) {
  std::mt19937 rng(1234);
  std::uniform_int_distribution<int> digitCount(1, 12), digit(0, 9), exponent(-44, 38), coin(0, 1);
  int compared = 0;
  for (int n = 0; n < 20000; ++n) {
    std::string text = coin(rng) ? "-" : "";
    const int digits = digitCount(rng);
    // When the point equals the digit count the loop ends before writing it, which gives a text
    // without a point; 0 gives one that starts with the point.
    const int point = std::uniform_int_distribution<int>(0, digits)(rng);
    for (int i = 0; i < digits; ++i) {
      if (i == point) text += '.';
      text += static_cast<char>('0' + digit(rng));
    }
    if (coin(rng)) text += "e" + std::to_string(exponent(rng));
    SCOPED_TRACE(text);
    float expected = 0.f;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), expected);
    float ours = 0.f;
    const DecimalResult r = ParseDecimalFloat(text, ours);
    if (ec == std::errc() && ptr == text.data() + text.size()) {
      ASSERT_EQ(r, DecimalResult::Ok);
      ASSERT_EQ(Bits(ours), Bits(expected));
      ++compared;
    } else {
      // Texts beyond the float range, such as many digits with e38, must be refused by both
      // readers.
      ASSERT_NE(r, DecimalResult::Ok);
    }
  }
  // Guards against a run in which nearly all texts were refused and little was compared.
  EXPECT_GT(compared, 15000);
}

}  // namespace

/*
 * Formats floats as short text in two stages: the first picks a magnitude letter and a number of
 * decimals, the second writes the digits. The public Money and Number calls differ only in the
 * decimals they ask for below 1000, passed as a callable that runs only when no magnitude fits.
 * Rounding is done by hand on decimal digits held as text.
 */
#include "game/convert_format.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace {

struct Magnitude {
  float threshold;
  const char* letter;
};

// Tested from the top; thresholds and divisors are the same single-precision values.
constexpr Magnitude kMagnitudes[] = {{1e12f, "T"}, {1e9f, "B"}, {1e6f, "M"}, {1e3f, "K"}};

// Decimals below 1000, per operation.
template <class BelowDecimals>
std::string Convert(float number, BelowDecimals belowDecimals) {
  // Largest first, so the first match is the right letter. Negative numbers match none and are
  // written out: -1500 gives "-1,500".
  for (const Magnitude& m : kMagnitudes) {
    if (number >= m.threshold) {
      // Any remainder earns a decimal, even one that rounds away: 1000001 gives "1.0M", 1000000
      // gives "1M".
      const int d = std::fmod(number, m.threshold) > 0.f ? 1 : 0;
      return ConvertFormat::FormatN(number / m.threshold, d) + m.letter;
    }
  }
  return ConvertFormat::FormatN(number, belowDecimals());
}

}  // namespace

std::string ConvertFormat::FormatN(float value, int decimals) {
  // Must precede the digit lookup below, which indexes the expansion with this count.
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "\u221E" : "-\u221E";
  // The float's exact decimal expansion (it has at most 150 fractional digits), then rounded
  // half away from zero at `decimals` places.
  std::string exact = fmt::format("{:.150f}", std::fabs(static_cast<double>(value)));
  const size_t point = exact.find('.');
  std::string digits = exact.substr(0, point) + exact.substr(point + 1, static_cast<size_t>(decimals));
  const bool roundUp = exact[point + 1 + static_cast<size_t>(decimals)] >= '5';
  // The carry runs left through the nines. 999.5 at 0 decimals has digits "999" and next digit 5,
  // turns into "000" and gains a leading 1: "1,000".
  if (roundUp) {
    int i = static_cast<int>(digits.size()) - 1;
    for (; i >= 0 && digits[static_cast<size_t>(i)] == '9'; --i) digits[static_cast<size_t>(i)] = '0';
    if (i < 0)
      digits.insert(digits.begin(), '1');
    else
      ++digits[static_cast<size_t>(i)];
  }
  // Measured after rounding, since a carry may have added a digit.
  const size_t intLen = digits.size() - static_cast<size_t>(decimals);
  std::string out;
  for (size_t i = 0; i < intLen; ++i) {
    if (i > 0 && (intLen - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  if (decimals > 0) {
    out += '.';
    out.append(digits, intLen, std::string::npos);
  }
  // Keeps a minus off a result that rounded to zero: -0.4 at 0 decimals is "0".
  const bool allZero = digits.find_first_not_of('0') == std::string::npos;
  return value < 0 && !allZero ? std::string(1, '-').append(out) : out;
}

std::string ConvertFormat::Money(float number) {
  return Convert(number, [number] { return number - std::trunc(number) > 0.f ? 1 : 0; });
}

std::string ConvertFormat::Money(float number, float countNum) {
  return Convert(number, [countNum] {
    if (!(countNum > 0.f)) return 0;  // also NaN
    // Compared before the cast, because converting a float too large for int is undefined.
    return countNum >= static_cast<float>(kMaxDecimals) ? kMaxDecimals : static_cast<int>(countNum);
  });
}

std::string ConvertFormat::Number(float number) {
  return Convert(number, [] { return 0; });
}

#pragma once
// Short texts of large numbers with a magnitude letter, in English number format
// ("," groups, "." decimal point): 1500 -> "1.5K", 2000 -> "2K", 12345678 -> "12.3M".
#include <string>

class ConvertFormat {
 public:
  static std::string Money(float number);
  // Most decimal places a text gets; more than a float's 7-8 significant digits show nothing.
  static constexpr int kMaxDecimals = 15;

  // Below 1000 the number gets `countNum` decimals; a fractional countNum is truncated,
  // and it is held to 0..kMaxDecimals.
  static std::string Money(float number, float countNum);
  static std::string Number(float number);

  // `value` with group separators and exactly `decimals` places, rounded half away from zero;
  // `decimals` is held to 0..kMaxDecimals.
  static std::string FormatN(float value, int decimals);
};

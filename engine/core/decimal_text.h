#pragma once
// Locale-independent reading of a decimal number into a float, correctly rounded, with the
// same answers on every C++ library (some have no floating-point std::from_chars).
#include <string_view>

namespace engine {

enum class DecimalResult {
  Ok,
  Malformed,   // not of the form [-]digits[.digits][(e|E)[+|-]digits], or not the whole text
  OutOfRange,  // a finite decimal whose float would be infinite, or zero although it is not
};

// The whole of `text` must be the number: no blanks, no leading '+', no hexadecimal,
// no "inf" or "nan". On Ok, `value` is the nearest float (ties to even).
DecimalResult ParseDecimalFloat(std::string_view text, float& value);

}  // namespace engine

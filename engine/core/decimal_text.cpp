#include "engine/core/decimal_text.h"

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <string>

namespace engine {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Checks the grammar and tells whether any digit of the significand is not zero.
bool WellFormed(std::string_view s, bool& nonZeroDigit) {
  size_t i = 0;
  if (i < s.size() && s[i] == '-') ++i;
  size_t digits = 0;
  nonZeroDigit = false;
  for (; i < s.size() && IsDigit(s[i]); ++i, ++digits) nonZeroDigit = nonZeroDigit || s[i] != '0';
  if (i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && IsDigit(s[i]); ++i, ++digits) nonZeroDigit = nonZeroDigit || s[i] != '0';
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exponentDigits = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i) ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  return i == s.size();
}

// The "C" locale, made once: its decimal point is '.', whatever the process locale says.
locale_t ClassicLocale() {
  static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return classic;
}

}  // namespace

DecimalResult ParseDecimalFloat(std::string_view text, float& value) {
  bool nonZeroDigit = false;
  if (!WellFormed(text, nonZeroDigit)) return DecimalResult::Malformed;
  // The grammar check leaves only texts that strtof reads whole; glibc's and musl's strtof
  // both round correctly, so every toolchain gives the same float.
  const std::string copy(text);
  char* end = nullptr;
  const float parsed = strtof_l(copy.c_str(), &end, ClassicLocale());
  if (end != copy.c_str() + copy.size()) return DecimalResult::Malformed;
  // Overflow gives infinity and total underflow zero; subnormal results are kept (errno is
  // not consulted, since libraries differ on whether a subnormal result sets it).
  if (std::isinf(parsed) || (parsed == 0.f && nonZeroDigit)) return DecimalResult::OutOfRange;
  value = parsed;
  return DecimalResult::Ok;
}

}  // namespace engine

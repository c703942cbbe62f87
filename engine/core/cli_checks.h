#pragma once
// Checks of command-line values shared by the programs. Each refuses a value with a message
// that names the accepted range in short numbers ("0 to 600", never a 309-digit bound), and
// none clamps: a value out of range is an error, not a different value.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

namespace engine::cli {

// The whole text as a finite number.
inline bool ParseFinite(const std::string& text, double& v) {
  char* end = nullptr;
  errno = 0;
  v = std::strtod(text.c_str(), &end);
  return end != text.c_str() && *end == '\0' && errno != ERANGE && std::isfinite(v);
}

// A finite number from `lowest` to `highest`, both included unless `lowestExcluded`.
inline CLI::Validator FiniteRange(double lowest, double highest, bool lowestExcluded = false) {
  const std::string range = fmt::format("{} {} to {}", lowestExcluded ? "above" : "from", lowest, highest);
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        double v = 0.0;
        const bool inRange = ParseFinite(text, v) && (lowestExcluded ? v > lowest : v >= lowest) && v <= highest;
        if (inRange) return {};
        return fmt::format("\"{}\" is not a finite number {}", text, range);
      },
      "NUMBER " + range, "FiniteRange");
}

// A finite number greater than 0 (no upper bound beyond the largest finite number).
inline CLI::Validator FinitePositive() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        double v = 0.0;
        if (ParseFinite(text, v) && v > 0) return {};
        return fmt::format("\"{}\" is not a finite number greater than 0", text);
      },
      "NUMBER > 0", "FinitePositive");
}

// A whole number written in decimal digits from `lowest` to `highest`.
inline CLI::Validator WholeRange(unsigned long long lowest, unsigned long long highest) {
  const std::string range = fmt::format("from {} to {}", lowest, highest);
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
        errno = 0;
        const unsigned long long v = digits ? std::strtoull(text.c_str(), nullptr, 10) : 0;
        if (digits && errno != ERANGE && v >= lowest && v <= highest) return {};
        return fmt::format("\"{}\" is not a whole number {}", text, range);
      },
      "INT " + range, "WholeRange");
}

// A text that is more than spaces: an empty folder name (a script's unset variable) must not
// fall back to the player's real folder.
inline CLI::Validator NotBlank() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (text.find_first_not_of(" \t") != std::string::npos) return {};
        return "an empty or blank value is not a folder";
      },
      "", "NotBlank");
}

}  // namespace engine::cli

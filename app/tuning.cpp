/*
 * Loads named overrides into a Tuning and writes its values out again, driven by the rows of the
 * tuning table. Fields() expands the table into a map from each name to a typed setter and its
 * bounds. ApplyFile parses a file and hands the JSON to Apply, which runs each entry through its
 * setter and then its bounds; CheckOrdered compares related counts once every entry is in. The
 * work is done on a copy that replaces the object only after the last check, so a thrown error
 * changes nothing.
 */
#include "app/tuning.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <functional>
#include <map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/error.h"
#include "game/save_codec.h"

namespace {

using Setter = std::function<void(Tuning&, const nlohmann::json&)>;

// Reads `v` into `member`; std::invalid_argument says what the value must be instead.
template <class T>
Setter Field(T Tuning::*member) {
  // Only the member pointer is captured, so int, float and bool rows share one Setter type and fit
  // in one map.
  return [member](Tuning& t, const nlohmann::json& v) {
    if constexpr (std::is_same_v<T, bool>) {
      if (!v.is_boolean()) throw std::invalid_argument("true or false");
      t.*member = v.get<bool>();
    } else if constexpr (std::is_same_v<T, int>) {
      // The parser holds 7.0 as a floating-point number, so an int row refuses it even though it
      // is whole.
      if (!v.is_number_integer()) throw std::invalid_argument("an integer");
      // Held as a 64-bit value; one beyond int would silently wrap.
      const bool fits = v.is_number_unsigned() ? v.get<uint64_t>() <= static_cast<uint64_t>(INT_MAX)
                                               : v.get<int64_t>() >= INT_MIN && v.get<int64_t>() <= INT_MAX;
      if (!fits) throw std::invalid_argument("an integer within 32 bits");
      t.*member = static_cast<int>(v.get<int64_t>());
    } else {
      if (!v.is_number()) throw std::invalid_argument("a number");
      const double d = v.get<double>();
      // Tested before the cast, because converting a double beyond float's range is undefined:
      // 1e39 is a finite double but more than a float can hold.
      if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        throw std::invalid_argument("a finite number");
      t.*member = static_cast<T>(d);
    }
  };
}

// The values a tuning value may take; the message says which in words.
struct Bounds {
  double low = -std::numeric_limits<double>::infinity();
  double high = std::numeric_limits<double>::infinity();
  bool lowIncluded = true;
  bool highIncluded = true;

  bool Holds(double v) const { return (lowIncluded ? v >= low : v > low) && (highIncluded ? v <= high : v < high); }
  // Between(1, 40) gives "from 1 to 40", AboveUpTo(0, 1) "above 0 and at most 1", Above(0)
  // "greater than 0". Any() has no wording of its own: every finite number passes it, so Apply
  // does not ask for one.
  std::string Words() const {
    const bool hasLow = std::isfinite(low), hasHigh = std::isfinite(high);
    const std::string lo = Short(low), hi = Short(high);
    const std::string from = lowIncluded ? fmt::format("{} or more", lo) : fmt::format("greater than {}", lo);
    if (!hasHigh) return from;
    if (!hasLow) return highIncluded ? fmt::format("{} or less", hi) : fmt::format("less than {}", hi);
    if (lowIncluded && highIncluded) return fmt::format("from {} to {}", lo, hi);
    return fmt::format("{} {} and {} {}", lowIncluded ? "at least" : "above", lo, highIncluded ? "at most" : "below",
                       hi);
  }
  // A bound as written in the table: whole numbers in full, others in their shortest single
  // precision form (0.04, not 0.03999999910593033).
  static std::string Short(double v) {
    if (std::fabs(v) < 1e15 && v == std::floor(v)) return fmt::format("{:.0f}", v);
    return fmt::format("{}", static_cast<float>(v));
  }
};

[[maybe_unused]] constexpr Bounds Any() { return {}; }
[[maybe_unused]] constexpr Bounds Above(double low) {
  return {low, std::numeric_limits<double>::infinity(), false, true};
}
[[maybe_unused]] constexpr Bounds AtLeast(double low) {
  return {low, std::numeric_limits<double>::infinity(), true, true};
}
[[maybe_unused]] constexpr Bounds AboveUpTo(double low, double high) { return {low, high, false, true}; }
[[maybe_unused]] constexpr Bounds Between(double low, double high) { return {low, high, true, true}; }

struct Row {
  Setter set;
  Bounds bounds;
};

// Built on the first call and shared after that. The map is sorted by name, which is also the
// order KnownNames lists. The row macro drops `where`, so no component header is needed here.
const std::map<std::string, Row>& Fields() {
  static const std::map<std::string, Row> fields{
#define JELLYRUN_TUNING_ROW(name, type, value, bounds, where) {#name, {Field(&Tuning::name), bounds}},
      JELLYRUN_TUNING_VALUES(JELLYRUN_TUNING_ROW)
#undef JELLYRUN_TUNING_ROW
  };
  return fields;
}

// Pairs of counts where the first is the least and the second the most of one draw.
void CheckOrdered(const Tuning& t) {
  // The counts are compared after merging with those already held: a file that sets only
  // minCountSegment to 7 fails against the default maxCountSegment of 6. Equal counts are allowed.
  const struct {
    const char* least;
    int leastValue;
    const char* most;
    int mostValue;
  } pairs[] = {{"minCountSegment", t.minCountSegment, "maxCountSegment", t.maxCountSegment},
               {"minCountForwardInTurn", t.minCountForwardInTurn, "maxCountForwardInTurn", t.maxCountForwardInTurn},
               {"minCountJelly", t.minCountJelly, "maxCountJelly", t.maxCountJelly}};
  for (const auto& p : pairs)
    if (p.leastValue > p.mostValue)
      throw engine::Error(fmt::format("tuning: \"{}\" ({}) must not be more than \"{}\" ({})", p.least, p.leastValue,
                                      p.most, p.mostValue));
}

std::string KnownNames() {
  std::string names;
  for (const auto& field : Fields()) names += (names.empty() ? "" : ", ") + field.first;
  return names;
}

}  // namespace

void Tuning::Apply(const nlohmann::json& json) {
  if (!json.is_object()) throw engine::Error("tuning: expected a JSON object of values");
  Tuning applied = *this;
  for (const auto& [name, value] : json.items()) {
    auto it = Fields().find(name);
    if (it == Fields().end())
      throw engine::Error("tuning: unknown value \"" + name + "\"; the known values are " + KnownNames());
    try {
      // The setter goes first: it proves the type, so the bounds check below can read anything but
      // a bool as a number.
      it->second.set(applied, value);
    } catch (const std::invalid_argument& expected) {
      throw engine::Error("tuning: \"" + name + "\" must be " + expected.what());
    }
    const Bounds& bounds = it->second.bounds;
    if (!value.is_boolean() && !bounds.Holds(value.get<double>()))
      throw engine::Error(fmt::format("tuning: \"{}\" must be {} (got {})", name, bounds.Words(), value.get<double>()));
  }
  CheckOrdered(applied);
  *this = applied;
}

// Floats widen to double, so 0.35f is held as about 0.34999999; casting that back to float on
// reading gives the same value.
nlohmann::json Tuning::ToJson() const {
  nlohmann::json json = nlohmann::json::object();
#define JELLYRUN_TUNING_JSON(name, type, value, bounds, where) json[#name] = name;
  JELLYRUN_TUNING_VALUES(JELLYRUN_TUNING_JSON)
#undef JELLYRUN_TUNING_JSON
  return json;
}

void Tuning::ApplyFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw engine::Error("tuning: cannot read " + path);
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(in);
  } catch (const nlohmann::json::exception& e) {  // syntax errors, and numbers beyond a double (1e999)
    throw engine::Error("tuning: " + path + " is not valid JSON (" + e.what() + ")");
  }
  // Kept outside the try, so that only a parsing failure is reported as invalid JSON.
  Apply(json);
}

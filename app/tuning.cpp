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

namespace {

using Setter = std::function<void(Tuning&, const nlohmann::json&)>;

template <class T>
Setter Field(T Tuning::*member) {
  return [member](Tuning& t, const nlohmann::json& v) {
    if constexpr (std::is_same_v<T, bool>) {
      if (!v.is_boolean()) throw std::invalid_argument("true or false");
      t.*member = v.get<bool>();
    } else if constexpr (std::is_same_v<T, int>) {
      if (!v.is_number_integer()) throw std::invalid_argument("an integer");
      // Held as a 64-bit value; one beyond int would silently wrap.
      const bool fits = v.is_number_unsigned() ? v.get<uint64_t>() <= static_cast<uint64_t>(INT_MAX)
                                               : v.get<int64_t>() >= INT_MIN && v.get<int64_t>() <= INT_MAX;
      if (!fits) throw std::invalid_argument("an integer within 32 bits");
      t.*member = static_cast<int>(v.get<int64_t>());
    } else {
      if (!v.is_number()) throw std::invalid_argument("a number");
      const double d = v.get<double>();
      if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        throw std::invalid_argument("a finite number");
      t.*member = static_cast<T>(d);
    }
  };
}

const std::map<std::string, Setter>& Fields() {
  static const std::map<std::string, Setter> fields{
      {"forwardSpeed", Field(&Tuning::forwardSpeed)},
      {"horizontalSpeed", Field(&Tuning::horizontalSpeed)},
      {"maxHorizontalOffset", Field(&Tuning::maxHorizontalOffset)},
      {"horizontalKof", Field(&Tuning::horizontalKof)},
      {"verticalKof", Field(&Tuning::verticalKof)},
      {"rotareKof", Field(&Tuning::rotareKof)},
      {"maxRotare", Field(&Tuning::maxRotare)},
      {"speedRotare", Field(&Tuning::speedRotare)},
      {"ratioKof", Field(&Tuning::ratioKof)},
      {"volumeSpeed", Field(&Tuning::volumeSpeed)},
      {"speedCameraRotate", Field(&Tuning::speedCameraRotate)},
      {"speedCameraMove", Field(&Tuning::speedCameraMove)},
      {"distanceCamera", Field(&Tuning::distanceCamera)},
      {"pieceVolume", Field(&Tuning::pieceVolume)},
      {"pieceFlightTime", Field(&Tuning::pieceFlightTime)},
      {"minCountSegment", Field(&Tuning::minCountSegment)},
      {"maxCountSegment", Field(&Tuning::maxCountSegment)},
      {"minCountForwardInTurn", Field(&Tuning::minCountForwardInTurn)},
      {"maxCountForwardInTurn", Field(&Tuning::maxCountForwardInTurn)},
      {"countGroup", Field(&Tuning::countGroup)},
      {"minCountJelly", Field(&Tuning::minCountJelly)},
      {"maxCountJelly", Field(&Tuning::maxCountJelly)},
      {"pieceLength", Field(&Tuning::pieceLength)},
      {"downhillDrop", Field(&Tuning::downhillDrop)},
      {"firstObstacleTime", Field(&Tuning::firstObstacleTime)},
      {"rampLevels", Field(&Tuning::rampLevels)},
      {"rampCurve", Field(&Tuning::rampCurve)},
      {"forwardSpeedEnd", Field(&Tuning::forwardSpeedEnd)},
      {"countGroupEnd", Field(&Tuning::countGroupEnd)},
      {"enemySpacingStart", Field(&Tuning::enemySpacingStart)},
      {"enemySpacingEnd", Field(&Tuning::enemySpacingEnd)},
      {"pairThresholdStart", Field(&Tuning::pairThresholdStart)},
      {"pairThresholdEnd", Field(&Tuning::pairThresholdEnd)},
      {"gateSpacingStart", Field(&Tuning::gateSpacingStart)},
      {"gateSpacingEnd", Field(&Tuning::gateSpacingEnd)},
      {"hitGraceSeconds", Field(&Tuning::hitGraceSeconds)},
      {"hitMaxShare", Field(&Tuning::hitMaxShare)},
      {"hitTakesChildren", Field(&Tuning::hitTakesChildren)},
      {"hitCostGrowsWithVolume", Field(&Tuning::hitCostGrowsWithVolume)},
      {"sameRoadOnRetry", Field(&Tuning::sameRoadOnRetry)},
      {"starMaxLosses", Field(&Tuning::starMaxLosses)},
      {"starPickupShare", Field(&Tuning::starPickupShare)},
      {"coinsPerWin", Field(&Tuning::coinsPerWin)},
      {"coinsPerStar", Field(&Tuning::coinsPerStar)},
      {"gateOffset", Field(&Tuning::gateOffset)},
      {"gateEffectTime", Field(&Tuning::gateEffectTime)},
      {"gateScaleKof", Field(&Tuning::gateScaleKof)},
      {"gridSize", Field(&Tuning::gridSize)},
      {"powerThreshold", Field(&Tuning::powerThreshold)},
  };
  return fields;
}

std::string KnownNames() {
  std::string names;
  for (const auto& field : Fields()) names += (names.empty() ? "" : ", ") + field.first;
  return names;
}

// Values with which a level could never be played to its end.
void Validate(const Tuning& t) {
  const struct {
    const char* name;
    float value;
  } positive[] = {{"forwardSpeed", t.forwardSpeed},
                  {"forwardSpeedEnd", t.forwardSpeedEnd},
                  {"pieceLength", t.pieceLength},
                  {"gridSize", t.gridSize}};
  for (const auto& p : positive)
    if (!(p.value > 0.f))
      throw engine::Error(fmt::format("tuning: \"{}\" must be greater than 0 (got {}); the blob could not reach the "
                                      "finish",
                                      p.name, p.value));
  if (!(t.hitMaxShare > 0.f && t.hitMaxShare <= 1.f))
    throw engine::Error(fmt::format("tuning: \"hitMaxShare\" must be above 0 and at most 1 (got {})", t.hitMaxShare));
  if (t.starMaxLosses < 0 || !(t.starPickupShare >= 0.f && t.starPickupShare <= 1.f) || t.coinsPerWin < 0 ||
      t.coinsPerWin > 10000 || t.coinsPerStar < 0 || t.coinsPerStar > 10000)
    throw engine::Error("tuning: the star and coin values must be 0 or more (coins at most 10000 a level, "
                        "\"starPickupShare\" at most 1)");
  if (!(t.rampCurve > 0.f && t.rampCurve <= 4.f))
    throw engine::Error(fmt::format("tuning: \"rampCurve\" must be above 0 and at most 4 (got {})", t.rampCurve));
  if (!(t.hitGraceSeconds >= 0.f))
    throw engine::Error(fmt::format("tuning: \"hitGraceSeconds\" must be 0 or more (got {})", t.hitGraceSeconds));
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
      it->second(applied, value);
    } catch (const std::invalid_argument& expected) {
      throw engine::Error("tuning: \"" + name + "\" must be " + expected.what());
    }
  }
  Validate(applied);
  *this = applied;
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
  Apply(json);
}

/*
 * Parses a JSON ball list and adds a cell to the caller's cluster for each ball, returning the
 * optional settings separately. Small helpers check and convert the values, extending a text
 * prefix as they go down, so an error reads like "balls.json: balls[2].center[1] must be a
 * number".
 */
#include "tools/ball_list.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

using engine::Vec3;
using nlohmann::json;

namespace {

float FiniteNumber(const json& j, const std::string& what) {
  if (!j.is_number()) throw BallListError(what + " must be a number");
  const double v = j.get<double>();
  // The range is checked on the double because converting one too large for a float is undefined;
  // 1e39 is finite as a double but is refused here.
  if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
    throw BallListError(what + " must be a finite number");
  return static_cast<float>(v);
}

Vec3 Triple(const json& j, const std::string& what) {
  if (!j.is_array() || j.size() != 3) throw BallListError(what + " must be an array of three numbers");
  return Vec3{FiniteNumber(j[0], what + "[0]"), FiniteNumber(j[1], what + "[1]"), FiniteNumber(j[2], what + "[2]")};
}

}  // namespace

BallList ReadBallList(const std::string& text, const std::string& source, MetaballCellCluster& cluster) {
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::exception& e) {  // syntax errors, and numbers beyond a double (1e999)
    throw BallListError(source + " is not valid JSON: " + e.what());
  }
  if (!doc.is_object()) throw BallListError(source + ": the top level must be an object");
  const auto balls = doc.find("balls");
  if (balls == doc.end() || !balls->is_array()) throw BallListError(source + ": \"balls\" must be an array");

  BallList out;
  // Left empty when absent, so the caller can tell a missing setting from a given one. An explicit
  // null counts as present and is refused as not a number.
  if (doc.contains("cellSize")) out.cellSize = FiniteNumber(doc.at("cellSize"), source + ": cellSize");
  if (doc.contains("threshold")) out.threshold = FiniteNumber(doc.at("threshold"), source + ": threshold");

  for (size_t i = 0; i < balls->size(); ++i) {
    const std::string what = source + ": balls[" + std::to_string(i) + "]";
    const json& b = (*balls)[i];
    if (!b.is_object()) throw BallListError(what + " must be an object");
    if (!b.contains("center")) throw BallListError(what + " has no center");
    if (!b.contains("radius")) throw BallListError(what + " has no radius");
    const Vec3 center = Triple(b.at("center"), what + ".center");
    const float radius = FiniteNumber(b.at("radius"), what + ".radius");
    if (!(radius >= 0.f)) throw BallListError(what + ".radius must be a finite number of at least 0");
    const float density = b.contains("density") ? FiniteNumber(b.at("density"), what + ".density") : 1.f;
    std::optional<engine::Color> color;
    if (b.contains("color")) {
      const Vec3 c = Triple(b.at("color"), what + ".color");
      color = engine::Color{c.x, c.y, c.z, 1.f};
    }
    // Cells are added as the balls are read: an error in balls[2] leaves the first two in the
    // cluster.
    auto cell = cluster.AddCell(center, 0.f, radius, color);
    cell->density = density;
  }
  return out;
}

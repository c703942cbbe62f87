#include "sculpt/incremental_modeling.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/log.h"

using engine::Mat4;
using engine::Vec3;
using engine::Vec4;

namespace {

float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

// The index range per axis of the grid points whose positions can fall inside a brush-space box
// of half-size `local` around the brush origin. The box's eight corners are taken back into model
// space and bounded; the range is widened by one point on each side so that rounding never drops a
// point the shape test would keep. Points outside the range fail that test anyway, so visiting
// only the range gives exactly the result of visiting every point. A brush matrix that cannot be
// inverted (a brush scaled to nothing) gets the whole grid.
struct Window {
  int lo[3] = {0, 0, 0};
  int hi[3] = {-1, -1, -1};  // inclusive; empty when hi < lo
};

Window StrokeWindow(const ImplicitSurface& model, const Mat4& invTransform, const Vec3& local) {
  Window w;
  const int count[3] = {model._countX, model._countY, model._countZ};
  const float c = model.CellSize();
  const float det = glm::determinant(invTransform);
  if (!std::isfinite(det) || std::abs(det) < 1e-20f || !(c > 0.f)) {
    for (int a = 0; a < 3; ++a) w.hi[a] = count[a] - 1;
    return w;
  }
  const Mat4 toModel = glm::inverse(invTransform);
  Vec3 lo(std::numeric_limits<float>::infinity()), hi(-std::numeric_limits<float>::infinity());
  for (int k = 0; k < 8; ++k) {
    const Vec3 corner((k & 1) ? local.x : -local.x, (k & 2) ? local.y : -local.y, (k & 4) ? local.z : -local.z);
    const Vec3 p(toModel * Vec4(corner, 1.f));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  const Vec3& origin = model.GridOrigin();
  for (int a = 0; a < 3; ++a) {
    const double first = std::floor((static_cast<double>(lo[a]) - origin[a]) / c) - 1.0;
    const double last = std::ceil((static_cast<double>(hi[a]) - origin[a]) / c) + 1.0;
    if (!std::isfinite(first) || !std::isfinite(last)) {
      w.lo[a] = 0;
      w.hi[a] = count[a] - 1;
      continue;
    }
    w.lo[a] = static_cast<int>(std::clamp(first, 0.0, static_cast<double>(count[a])));
    w.hi[a] = static_cast<int>(std::clamp(last, -1.0, static_cast<double>(count[a] - 1)));
  }
  return w;
}

// Visits the window's points in index order (x fastest) with their index.
template <class F>
void ForEachPoint(const ImplicitSurface& model, const Window& w, F&& visit) {
  for (int z = w.lo[2]; z <= w.hi[2]; ++z)
    for (int y = w.lo[1]; y <= w.hi[1]; ++y) {
      size_t i = model.Index(w.lo[0], y, z);
      for (int x = w.lo[0]; x <= w.hi[0]; ++x, ++i) visit(i);
    }
}

}  // namespace

std::string IncrementalModeling::Brush::Unusable() const {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(invTransform[c][r]))
        return "its transform has no inverse (a brush scaled to nothing, or an infinite or NaN placement)";
  const float values[] = {fadeRadius, powerScale, sphereRadius, boxExtents.x, boxExtents.y, boxExtents.z};
  for (float v : values)
    if (!std::isfinite(v)) return "its size, fade or power is not a finite number";
  return {};
}

void IncrementalModeling::Brush::Draw(ImplicitSurface& model) const {
  if (!Unusable().empty()) return;
  switch (shape) {
    case Shape::sphere: DrawSphere(model); break;
    case Shape::box: DrawBox(model); break;
    default: break;
  }
}

void IncrementalModeling::Brush::DrawSphere(ImplicitSurface& model) const {
  if (model._powerMap.empty()) return;
  const Window w = StrokeWindow(model, invTransform, Vec3(std::abs(sphereRadius)));
  ForEachPoint(model, w, [&](size_t i) {
    const Vec3 p(invTransform * Vec4(model._positionMap[i], 1.f));
    const float d = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    if (!(d < sphereRadius)) return;  // also a point the transform sends to infinity or NaN
    float weight = 1.f;
    if (fadeRadius > 0.f) weight = Clamp01((sphereRadius - d) / fadeRadius);
    float& power = model._powerMap[i];
    power = Clamp01(power + weight * powerScale);
    power = power * model._powerMapMask[i];
  });
}

void IncrementalModeling::Brush::DrawBox(ImplicitSurface& model) const {
  if (model._powerMap.empty()) return;
  const Window w = StrokeWindow(model, invTransform, glm::abs(boxExtents));
  ForEachPoint(model, w, [&](size_t i) {
    const Vec3 p(invTransform * Vec4(model._positionMap[i], 1.f));
    float weight = 1.f;
    for (int a = 0; a < 3; ++a) {
      const float e = boxExtents[a];
      const float q = std::abs(p[a]);
      if (!(q < e)) return;
      if (fadeRadius > 0.f) weight *= Clamp01((e - q) / fadeRadius);
    }
    if (weight > 0.f) {
      float& power = model._powerMap[i];
      power = Clamp01(power + weight * powerScale);
      power = power * model._powerMapMask[i];
    }
  });
}

void IncrementalModeling::AddSphere(const engine::Transform& brushTransform, float radius, float powerScale,
                                    float fadeRadius) {
  const Mat4 m = brushTransform.WorldToLocalMatrix() * transform().LocalToWorldMatrix();
  Stroke(Brush(fadeRadius, powerScale, m, radius, Vec3(1.f), Shape::sphere));
}

void IncrementalModeling::AddBox(const engine::Transform& brushTransform, const Vec3& extents, float powerScale,
                                 float fadeRadius) {
  const Mat4 m = brushTransform.WorldToLocalMatrix() * transform().LocalToWorldMatrix();
  Stroke(Brush(fadeRadius, powerScale, m, 1.f, extents, Shape::box));
}

void IncrementalModeling::Stroke(const Brush& brush) {
  if (const std::string reason = brush.Unusable(); !reason.empty()) {
    engine::LogError("IncrementalModeling: a stroke is refused: {}; the surface is unchanged", reason);
    return;
  }
  brush.Draw(*this);
  if (bSaveBrushHistory) _brushHistory.push_back(brush);
  CreateMesh();
}

void IncrementalModeling::Rebuild() {
  ResetMaps();
  CreateMesh();
}

void IncrementalModeling::InitializePowerMap() {
  ImplicitSurface::InitializePowerMap();
  for (const Brush& brush : _brushHistory) brush.Draw(*this);
}

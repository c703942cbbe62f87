#include "track/interpolation_points.h"

#include <algorithm>
#include <cmath>

#include "engine/core/error.h"

using engine::Vec3;

FollowPoint::FollowPoint(engine::Transform* mover, float at) : distance(at) {
  if (mover) follower = &mover->gameObject();
}

InterpolationPoints::InterpolationPoints(std::vector<Vec3> pts) : points(std::move(pts)) {
  if (points.empty()) throw engine::Error("A track needs at least one point; the point list is empty.");
  SetLengthToPoints();
}

void InterpolationPoints::SetLengthToPoints() {
  pointsLength.assign(points.size(), 0.f);
  float sum = 0.f;
  for (size_t i = 1; i < points.size(); ++i) {
    sum += glm::distance(points[i - 1], points[i]);
    pointsLength[i] = sum;
  }
  length_ = sum;
  cursor_ = 1;
}

size_t InterpolationPoints::SegmentEnd(float d) const {
  // The segment k is the one holding d when L[k-1] <= d < L[k]: since the lengths never
  // decrease, that k is the first index with L[k] > d, the same a scan from the start finds,
  // and zero-length segments are stepped over. A mover usually stays on the segment of its
  // last sample or moves to the next one, so those two are tried before a binary search.
  const size_t n = pointsLength.size();
  for (size_t k = cursor_; k < n && k <= cursor_ + 1; ++k)
    if (pointsLength[k - 1] <= d && d < pointsLength[k]) return cursor_ = k;
  cursor_ = static_cast<size_t>(std::upper_bound(pointsLength.begin(), pointsLength.end(), d) - pointsLength.begin());
  return cursor_;
}

void InterpolationPoints::Sample(float d, Vec3& position, Vec3& direction) const {
  const size_t n = points.size();
  const size_t k = SegmentEnd(d);
  const Vec3& a = points[k - 1];
  const Vec3& b = points[k];
  const float t = engine::Clamp01((d - pointsLength[k - 1]) / glm::distance(a, b));
  position = a + (b - a) * t;
  const Vec3 start = k < n - 1 ? engine::Normalized(a - points[k + 1]) : engine::Normalized(a - b);
  const Vec3 end = k + 1 < n - 1 ? engine::Normalized(b - points[k + 2]) : start;
  direction = engine::Normalized(start + (end - start) * t);
}

namespace {
// Distances before the start (and NaN) sample the start of the track.
float ClampDistance(float d) { return d > 0.f ? d : 0.f; }
}  // namespace

Vec3 InterpolationPoints::GetPosition(float distance, Vec3& direction) const {
  const float d = ClampDistance(distance);
  if (d >= length_) return points.back();
  Vec3 position;
  Sample(d, position, direction);
  return position;
}

void InterpolationPoints::GetFollowerPosition(FollowPoint& point) const {
  const float d = ClampDistance(point.distance);
  if (d >= length_) {
    point.position = points.back();
    return;
  }
  Sample(d, point.position, point.direction);
  engine::GameObject* follower = point.follower.Get();
  if (follower && !follower->IsDestroyed()) {
    follower->transform().SetPosition(point.position);
    follower->transform().SetRotation(engine::LookRotation(-point.direction, engine::kUp));
  }
}

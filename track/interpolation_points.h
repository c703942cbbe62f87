#pragma once
// The road as a polyline sampled by travelled distance, and the follow point with
// which a mover keeps its own distance along it.
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

// A mover's place on the track: the distance it stands at and the last sampled pose.
class FollowPoint {
 public:
  explicit FollowPoint(float at = 0.f) : distance(at) {}
  // The follower's scene object is posed at every sample inside the track.
  FollowPoint(engine::Transform* mover, float at);

  float distance = 0.f;
  // Scene object moved to the sampled pose; empty when none was given or once it is destroyed.
  engine::Ref<engine::GameObject> follower;
  engine::Vec3 position{0.f};
  // Unit vector pointing back along the track (towards the earlier points).
  engine::Vec3 direction{0.f};
};

class InterpolationPoints {
 public:
  // Refuses an empty point list with engine::Error.
  explicit InterpolationPoints(std::vector<engine::Vec3> points);

  std::vector<engine::Vec3> points;
  // Cumulative length at every point: entry 0 is 0, entry i adds |p[i] - p[i-1]|.
  std::vector<float> pointsLength;

  // Recomputes pointsLength (and the total length) from points; call again after changing points.
  void SetLengthToPoints();

  // Total length of the polyline; equals the last entry of pointsLength.
  float Length() const { return length_; }

  // Position at `distance`; `direction` receives the smoothed direction when the distance
  // lies inside the track and is left unchanged at or beyond its end.
  engine::Vec3 GetPosition(float distance, engine::Vec3& direction) const;

  // Samples at point.distance, writes its position (and direction inside the track) and
  // poses its follower.
  void GetFollowerPosition(FollowPoint& point) const;

 private:
  // Index k of the segment p[k-1] -> p[k] holding distance d (0 <= d < Length()).
  size_t SegmentEnd(float d) const;
  // Position and direction at 0 <= d < Length().
  void Sample(float d, engine::Vec3& position, engine::Vec3& direction) const;

  float length_ = 0.f;
  // Segment end index of the last sample (a hint only; results never depend on it).
  mutable size_t cursor_ = 1;
};

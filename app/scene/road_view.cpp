/*
 * Turns world points into road coordinates by comparing them with points sampled along the
 * player's track, and measures the half widths of obstacles and of the blob. Measure stores the
 * samples together with the blob state they were taken from, and Coordinates searches them.
 * Coordinates does not check that they are current, so a caller that keeps samples between frames
 * has to ask Fits first.
 */
#include "app/scene/road_view.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/collider.h"
#include "level/enemy.h"
#include "player/player.h"

using engine::Vec3;

bool TrackCoordinates(const Player& player, const Vec3& p, float ahead, float& along, float& lateral) {
  return RoadSamples(player, ahead).Coordinates(p, along, lateral);
}

void RoadSamples::Measure(const Player& player, float ahead) {
  player_ = &player;
  ahead_ = ahead;
  from_ = player.followPoint.distance;
  blob_ = player.followPoint.position;
  direction_ = player.followPoint.direction;
  track_ = player.interpolation.get();
  samples_.clear();
  if (!track_) return;
  // From 2 units behind the blob to `ahead` in front, every half unit.
  for (float a = from_ - 2.f; a <= from_ + ahead; a += 0.5f) {
    Vec3 dir = direction_;
    // Keeps the track from being asked for a negative distance: with the blob at 1, the samples at
    // -1, -0.5 and 0 share the position at 0.
    const Vec3 pos = player.interpolation->GetPosition(std::max(0.f, a), dir);
    const Vec3 side = engine::SideVector(dir);
    const float sideLen2 = glm::dot(side, side);
    // Coordinates divides by this squared length, so a sample with no usable side is left out.
    if (sideLen2 < 1e-6f) continue;
    samples_.push_back({a, pos, side, sideLen2});
  }
}

bool RoadSamples::Fits(const Player& player, float ahead) const {
  // Compared exactly, without a tolerance: the smallest move of the blob calls for new samples.
  return player_ == &player && track_ == player.interpolation.get() && ahead_ == ahead &&
         from_ == player.followPoint.distance && blob_ == player.followPoint.position &&
         direction_ == player.followPoint.direction;
}

bool RoadSamples::Coordinates(const Vec3& p, float& along, float& lateral) const {
  if (!track_) return false;
  // Only the stretch just ahead is searched; anything farther away in a straight line is off it.
  const Vec3 fromBlob = p - blob_;
  const float reach = ahead_ + 4.f;
  if (glm::dot(fromBlob, fromBlob) > reach * reach) return false;
  float best = 1e9f;
  for (const Sample& s : samples_) {
    const Vec3 rel = p - s.position;
    // Measured in side vectors, not world units: with a side 2 long and a point 3 units out along
    // it, 6 / 4 gives 1.5.
    const float lat = glm::dot(rel, s.side) / s.sideLength2;
    const Vec3 offLine = rel - s.side * lat;
    // What remains once the part across the road is removed, squared: distance along the road and
    // height.
    const float gap = glm::dot(offLine, offLine);
    if (gap < best) {
      best = gap;
      // Taken from the sample without interpolation, so it moves in steps of half a unit.
      along = s.along;
      lateral = lat;
    }
  }
  // The gap is squared, so the limit is about 1.22 units. With no samples it is still 1e9 and the
  // result is false; the outputs may have been written even when it is false.
  return best < 1.5f;
}

float ObstacleHalfWidth(Enemy& e) {
  float half = 0.05f;
  for (engine::Collider* c : e.gameObject().GetComponentsInChildren<engine::Collider>()) {
    const Vec3 scale = glm::abs(c->transform().LossyScale());
    float reach = 0.f;
    if (const auto* box = dynamic_cast<const engine::BoxCollider*>(c))
      reach = 0.5f * std::max(box->size.x * scale.x, box->size.z * scale.z);
    else if (const auto* capsule = dynamic_cast<const engine::CapsuleCollider*>(c))
      reach = capsule->radius * std::max(scale.x, scale.z);
    else if (const auto* sphere = dynamic_cast<const engine::SphereCollider*>(c))
      reach = sphere->radius * std::max(scale.x, scale.z);
    const Vec3 local = e.transform().InverseTransformPoint(c->transform().TransformPoint(c->center));
    // A box 2 wide at scale 1, centred 1 to the side, reaches 1 + 1 = 2. A collider of another
    // kind has reach 0 and counts by its centre alone.
    half = std::max(half, std::abs(local.x) + reach);
  }
  return half;
}

float BlobHalfWidth(const Player& player) {
  // The least width given, also when no piece with a box is left.
  float half = 0.2f;
  for (const engine::Ref<Jelly>& ref : player.gameJelly) {
    const Jelly* piece = ref.Get();
    if (!piece) continue;
    const auto* box = piece->gameObject().GetComponent<engine::BoxCollider>();
    if (!box) continue;
    const Vec3 local = player.transform().InverseTransformPoint(piece->transform().Position());
    const float scale = std::abs(piece->transform().LossyScale().x);
    half = std::max(half, std::abs(local.x) + 0.5f * box->size.x * scale);
  }
  return half;
}

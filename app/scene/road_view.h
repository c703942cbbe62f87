#pragma once
// Measurements both automatic players make of the road around the blob: where an object
// stands along the track and across it, and how wide obstacles and the blob are.
#include <vector>

#include "engine/core/math.h"

class Enemy;
class Player;

// Distance along the track and signed offset across it (the blob's offset convention) of a
// world point near the road, searched from 2 units behind the blob to `ahead` units in front.
// False when the point is farther than `ahead` + 4 units from the blob or off the road.
bool TrackCoordinates(const Player& player, const engine::Vec3& p, float ahead, float& along, float& lateral);

// The same search with the track sampled once, for all the objects placed in one frame: the
// samples depend only on where the blob stands, so they serve until it moves on.
class RoadSamples {
 public:
  RoadSamples() = default;
  RoadSamples(const Player& player, float ahead) { Measure(player, ahead); }
  // Samples the track anew for `player` as it stands now, reusing the sample storage.
  void Measure(const Player& player, float ahead);
  // True when these are the samples of `player` as it stands now, `ahead` units long.
  bool Fits(const Player& player, float ahead) const;
  // What TrackCoordinates gives for `p`.
  bool Coordinates(const engine::Vec3& p, float& along, float& lateral) const;

 private:
  struct Sample {
    float along;
    engine::Vec3 position;
    engine::Vec3 side;  // across the road at that point
    float sideLength2;
  };
  const Player* player_ = nullptr;
  const void* track_ = nullptr;  // the player's track object
  float ahead_ = 0.f;
  float from_ = 0.f;  // the blob's distance along the track
  engine::Vec3 blob_{0.f};
  engine::Vec3 direction_{0.f};
  std::vector<Sample> samples_;
};

// Half of an obstacle's width across the road: the widest reach of its colliders, measured in
// the obstacle's own frame (which faces along the road). A box counts with its longer side, so
// an arm that spins is covered in every position.
float ObstacleHalfWidth(Enemy& e);

// Half of the blob's width: the attached pieces' boxes, measured across the blob.
float BlobHalfWidth(const Player& player);

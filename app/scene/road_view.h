#pragma once
// Measurements both automatic players make of the road around the blob: where an object
// stands along the track and across it, and how wide obstacles and the blob are.
#include "engine/core/math.h"

class Enemy;
class Player;

// Distance along the track and signed offset across it (the blob's offset convention) of a
// world point near the road, searched from 2 units behind the blob to `ahead` units in front.
// False when the point is farther than `ahead` + 4 units from the blob or off the road.
bool TrackCoordinates(const Player& player, const engine::Vec3& p, float ahead, float& along, float& lateral);

// Half of an obstacle's width across the road: the widest reach of its colliders, measured in
// the obstacle's own frame (which faces along the road). A box counts with its longer side, so
// an arm that spins is covered in every position.
float ObstacleHalfWidth(Enemy& e);

// Half of the blob's width: the attached pieces' boxes, measured across the blob.
float BlobHalfWidth(const Player& player);

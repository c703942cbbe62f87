#pragma once
// The road piece templates: start, finish, level and downhill straights and turns.
#include "app/content/road_geometry.h"
#include "app/tuning.h"
#include "level/road_segment.h"

namespace content {

// Each piece is modelled in its own frame and turned so that the road builder's start
// rotation (-90, 180, 0) lays it flat, heading +z. Path points start past the piece's
// entry, so neighbouring pieces never repeat a point.
Segments MakeRoadSegments(const Tuning& tuning, const RoadStyle& style = {});

// The rotation the road builder gives the first piece; pieces are modelled against it.
engine::Quat PieceBaseRotation();

}  // namespace content

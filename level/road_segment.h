#pragma once
// Road pieces: their kinds, the record of piece templates, and the component on every piece.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/render/mesh_renderer.h"

// The kind of a road piece (the enumerator spellings are part of the saved scene data).
enum class TypeSegment {
  Start = 0,
  Forwad = 1,
  ForwardDown = 2,
  Left = 3,
  LeftDown = 4,
  Right = 5,
  RightDown = 6,
  Finish = 7,
  Ramp = 8
};

class RoadSegment : public engine::Component {
 public:
  TypeSegment typeSegment = TypeSegment::Forwad;
  // The transform the road builder places.
  engine::Transform* segmentT = nullptr;
  // Its children, in order, are the road's points across this piece; the last one marks
  // where the next piece attaches and how it is turned.
  engine::Transform* parentPoints = nullptr;
  // Renderers whose materials get the fog band.
  std::vector<engine::MeshRenderer*> segmentMr;
  // Index of the piece's first point in the builder's collected point list.
  float startIndex = 0.f;
  // Index one past the piece's last point in that list.
  float endIndex = 0.f;

  // World positions of the path points in child order; empty when there are none.
  std::vector<engine::Vec3> GetPoints() const;
  // World position and Euler angles (degrees) of the last path point. A piece without
  // path points lets the next piece attach at its own placement.
  engine::Vec3 GetNextPosition() const;
  engine::Vec3 GetNextDirection() const;
  bool HasPoints() const { return parentPoints && parentPoints->ChildCount() > 0; }
};

// The piece templates, one per kind of piece.
struct Segments {
  engine::Template<RoadSegment> start;
  engine::Template<RoadSegment> finish;
  engine::Template<RoadSegment> forward;
  engine::Template<RoadSegment> forwardDown;
  engine::Template<RoadSegment> right;
  engine::Template<RoadSegment> rightDown;
  engine::Template<RoadSegment> left;
  engine::Template<RoadSegment> LeftDown;
};

/*
 * Reads the path from parentPoints' children on each call and caches nothing, so ask only after
 * the piece is placed.
 */
#include "level/road_segment.h"

std::vector<engine::Vec3> RoadSegment::GetPoints() const {
  std::vector<engine::Vec3> out;
  if (!HasPoints()) return out;
  out.reserve(parentPoints->Children().size());
  for (const engine::Transform* child : parentPoints->Children()) out.push_back(child->Position());
  return out;
}

engine::Vec3 RoadSegment::GetNextPosition() const {
  // Without points segmentT must be set; the check also keeps back() off an empty list.
  if (!HasPoints()) return segmentT->Position();
  return parentPoints->Children().back()->Position();
}

engine::Vec3 RoadSegment::GetNextDirection() const {
  if (!HasPoints()) return segmentT->EulerAngles();
  return parentPoints->Children().back()->EulerAngles();
}

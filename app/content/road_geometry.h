#pragma once
// Geometry of the road pieces: the centre line (path points) and the road surface mesh, in
// the piece's own frame (x right, y up, z forward at the piece's entry, entry at the origin).
#include <vector>

#include "engine/geometry/mesh.h"

enum class PieceBend { Straight, Left, Right };

struct RoadStyle {
  float width = 5.2f;        // road surface width
  float thickness = 1.2f;    // depth of the side walls
  float laneMark = 0.09f;    // width of the lane marks between the three lanes
  float laneSpacing = 1.4f;  // distance between lane centres
  engine::Color surface{0.98f, 0.80f, 0.86f, 1.f};
  engine::Color surfaceAlt{0.96f, 0.74f, 0.82f, 1.f};
  engine::Color edge{0.93f, 0.58f, 0.72f, 1.f};
  engine::Color wall{0.80f, 0.62f, 0.90f, 1.f};
  engine::Color mark{1.f, 1.f, 1.f, 1.f};
};

struct PieceShape {
  PieceBend bend = PieceBend::Straight;
  float length = 10.f;  // straight length, or the arc length of a turn
  float drop = 0.f;     // height lost from entry to exit (downhill pieces)
  int pathPoints = 3;   // points along the centre line, entry and exit included
};

struct PieceGeometry {
  std::vector<engine::Vec3> path;  // centre line on the road surface, entry first
  float exitYaw = 0.f;             // heading change at the exit, degrees (left negative)
  engine::Mesh mesh;
};

PieceGeometry BuildRoadPiece(const PieceShape& shape, const RoadStyle& style);

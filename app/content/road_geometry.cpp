/*
 * Turns a piece's shape into a centre path, an exit heading and a mesh. Path and mesh sample the
 * same centre line, which starts at the origin heading along +z, so they follow the same curve and
 * drop. The mesh is built slice by slice from surface stripes, lane marks and side walls; no
 * underside or end faces are made.
 */
#include "app/content/road_geometry.h"

#include <cmath>

#include "app/content/mesh_builder.h"

using engine::Vec3;

namespace {

struct Frame {
  Vec3 center;
  Vec3 right;  // horizontal, unit
};

// Centre line frame at fraction s in [0, 1] of the piece.
Frame FrameAt(const PieceShape& shape, float s) {
  const float y = -shape.drop * s;
  if (shape.bend == PieceBend::Straight) return {{0.f, y, shape.length * s}, {1.f, 0.f, 0.f}};
  // A quarter circle whose arc length is `length`.
  const float radius = shape.length / (0.5f * 3.14159265f);
  // For a right bend of length 15.708 the radius is 10: at s = 1 the centre is at x 10, z 10,
  // forward is +x and right is -z.
  const float a = 0.5f * 3.14159265f * s;
  const float side = shape.bend == PieceBend::Left ? -1.f : 1.f;
  const Vec3 center{side * (radius - radius * std::cos(a)), y, radius * std::sin(a)};
  const Vec3 forward{side * std::sin(a), 0.f, std::cos(a)};
  return {center, {forward.z, 0.f, -forward.x}};
}

}  // namespace

PieceGeometry BuildRoadPiece(const PieceShape& shape, const RoadStyle& style) {
  PieceGeometry g;
  g.exitYaw = shape.bend == PieceBend::Left ? -90.f : (shape.bend == PieceBend::Right ? 90.f : 0.f);
  // At least two points, since the step divides by points - 1; five points sample s at 0, 0.25,
  // 0.5, 0.75 and 1.
  const int points = shape.pathPoints < 2 ? 2 : shape.pathPoints;
  for (int i = 0; i < points; ++i) g.path.push_back(FrameAt(shape, static_cast<float>(i) / (points - 1)).center);

  MeshBuilder b;
  const int slices = shape.bend == PieceBend::Straight ? 4 : 16;
  const float half = style.width * 0.5f;
  const Vec3 down{0.f, -style.thickness, 0.f};
  for (int i = 0; i < slices; ++i) {
    const Frame f0 = FrameAt(shape, static_cast<float>(i) / slices);
    const Frame f1 = FrameAt(shape, static_cast<float>(i + 1) / slices);
    const Vec3 l0 = f0.center - f0.right * half, r0 = f0.center + f0.right * half;
    const Vec3 l1 = f1.center - f1.right * half, r1 = f1.center + f1.right * half;
    const Vec3 up = engine::Normalized(glm::cross(l1 - l0, r0 - l0));
    const Vec3 n = up.y < 0.f ? -up : up;
    // Surface in stripes: lanes in two alternating tints, a darker rim at both edges.
    const float rim = 0.25f;
    // Offsets must rise from left to right, so the width has to exceed laneSpacing + 0.5. Width 6
    // and spacing 2 give -3, -2.75, -1, 1, 2.75, 3.
    const float cuts[] = {-half, -half + rim, -style.laneSpacing * 0.5f, style.laneSpacing * 0.5f, half - rim, half};
    for (int k = 0; k < 5; ++k) {
      const engine::Color c = (k == 0 || k == 4) ? style.edge : (k == 2 ? style.surfaceAlt : style.surface);
      const Vec3 a0 = f0.center + f0.right * cuts[k], b0 = f0.center + f0.right * cuts[k + 1];
      const Vec3 a1 = f1.center + f1.right * cuts[k], b1 = f1.center + f1.right * cuts[k + 1];
      b.Quad(a0, b0, b1, a1, n, c);
    }
    // Lane marks, dashed on straight stretches, slightly above the surface.
    const bool dash = shape.bend != PieceBend::Straight || i % 2 == 0;
    // A straight piece marks slices 0 and 2 of its four, starting with a dash and ending with a
    // gap, so the pattern carries on into a following straight.
    if (dash) {
      for (float x : {-style.laneSpacing * 0.5f, style.laneSpacing * 0.5f}) {
        // Without this lift the marks would share the surface's depth and flicker against it.
        const Vec3 lift{0.f, 0.01f, 0.f};
        const float w = style.laneMark * 0.5f;
        b.Quad(f0.center + f0.right * (x - w) + lift, f0.center + f0.right * (x + w) + lift,
               f1.center + f1.right * (x + w) + lift, f1.center + f1.right * (x - w) + lift, n, style.mark);
      }
    }
    // Side walls.
    b.Quad(l0, l1, l1 + down, l0 + down, -f0.right, style.wall);
    b.Quad(r0, r0 + down, r1 + down, r1, f0.right, style.wall);
  }
  g.mesh = b.Build();
  return g;
}

#pragma once
// What the row pass of the point records hands its wide group kernels: the balls of a row, a group
// of the row's points and the sums of those points, one array per quantity.
//
// Included by the AVX2 file: plain records and static helpers only, nothing inline with external
// linkage.
#include <cstdint>

namespace metaball_detail {

// A ball as the records read it: centre, radius, density, colour and its grid x window.
struct RecordBall {
  float cx = 0.f, cy = 0.f, cz = 0.f;
  float radius = 0.f, density = 0.f;
  float color[3] = {0.f, 0.f, 0.f};
  int x0 = 0, x1 = -1;
  // Beyond this squared distance the ball adds exactly nothing (infinite where that is not known).
  float reach2 = 0.f;
};

// Up to eight points of one row at height py and depth pz: grid indices xs (ascending) at
// coordinates px, lanes past `n` padded with an index no window holds; the balls
// balls[order[k]], k < count, that may reach the row, in ball order; and where the records go:
// four values per grid index of the row, the colour sums (red, green, blue x power, then power)
// at colors + 4 x and the bone record (weights 0 and 1, balls 0 and 1) at bones + 4 x.
struct RecordGroup {
  const RecordBall* balls = nullptr;
  const int32_t* order = nullptr;
  int count = 0;
  float py = 0.f, pz = 0.f;
  const int* xs = nullptr;
  const float* px = nullptr;
  int n = 0;
  float* colors = nullptr;  // null: no colours wanted
  float* bones = nullptr;   // null: no bone records wanted
};

// False when the ball adds nothing at the group's points with grid indices xFirst to xLast (in x
// order): its window misses them or the row lies beyond its reach; else its squared offsets from
// the row.
static inline bool BallMayReach(const RecordBall& ball, const RecordGroup& g, int xFirst, int xLast, float& dy2,
                                float& dz2) {
  if (ball.x1 < xFirst || ball.x0 > xLast) return false;
  const float dy = g.py - ball.cy, dz = g.pz - ball.cz;
  dy2 = dy * dy, dz2 = dz * dz;
  return !(dy2 + dz2 > ball.reach2);
}

// Writes the records of the group's points: the sums of the shares of its balls, in order.
using RecordGroupKernel = void (*)(const RecordGroup& g);

// The eight-wide group kernel, or null where the compiler cannot build it (use it only on
// processors with AVX2).
extern const RecordGroupKernel kEightWideRecordGroup;

}  // namespace metaball_detail

#pragma once
// Colour sums and bone records of chosen grid points of one row, from the balls that reach the row,
// in ball order: each point receives the same powers, added in the same order, as the power field
// did, so the sums have the same bits as sums kept over the whole field would.
#include <cstdint>

#include "metaball/core/metaball_surface.h"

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

// The points of one row at height py and depth pz: grid index xs[i] (ascending) at coordinate
// px[i], i < n. Both lists have room for n rounded up to a multiple of four.
struct RecordRow {
  int* xs = nullptr;
  float* px = nullptr;
  int n = 0;
  float py = 0.f, pz = 0.f;
};

// Writes colors[i] and bones[i] (either may be null) of every point of the row from the balls
// balls[order[k]], k < count, in that order; only positive powers count. Four points at a time
// where the processor family has SSE2, unless `fourWide` is false; both give the same bits.
void FindRowRecords(const RecordBall* balls, const int32_t* order, int count, RecordRow& row, Vec4* colors,
                    PointBoneWeight* bones, bool fourWide = true);

}  // namespace metaball_detail

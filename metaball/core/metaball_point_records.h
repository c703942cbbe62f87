#pragma once
// Colour sums and bone records of chosen grid points of one row, from the balls that reach the row,
// in ball order: each point receives the same powers, added in the same order, as the power field
// did, so the sums have the same bits as sums kept over the whole field would.
#include <cstdint>

#include "metaball/core/metaball_record_group.h"
#include "metaball/core/metaball_surface.h"

namespace metaball_detail {

// The points of one row at height py and depth pz: grid index xs[i] (ascending) at coordinate
// px[i], i < n. Both lists have room for n rounded up to a multiple of eight.
struct RecordRow {
  int* xs = nullptr;
  float* px = nullptr;
  int n = 0;
  float py = 0.f, pz = 0.f;
};

// Writes colors[xs[i]] and bones[xs[i]] (either list may be null) of every point of the row from
// the balls balls[order[k]], k < count, in that order; only positive powers count. `width` points
// at a time (1, 4 or 8; at most what the compiler could build: eight needs a processor with AVX2,
// which the caller checks); every width gives the same bits.
void FindRowRecords(const RecordBall* balls, const int32_t* order, int count, RecordRow& row, Vec4* colors,
                    PointBoneWeight* bones, int width);

}  // namespace metaball_detail

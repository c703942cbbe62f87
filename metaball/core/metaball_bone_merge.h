#pragma once
// Skin weights of many vertices at once: four at a time where SSE2 is at hand, with the same
// correctly rounded operations and the same choices as MergeBoneWeights, so the bits are the same.
#include "metaball/core/metaball_surface.h"

namespace metaball_detail {

// out[i] = MergeBoneWeights(*a[i], *b[i], t[i]) for i < n.
void MergeBoneWeightsBatch(const PointBoneWeight* const* a, const PointBoneWeight* const* b, const float* t, int n,
                           engine::BoneWeight* out);

}  // namespace metaball_detail

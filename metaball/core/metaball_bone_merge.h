#pragma once
// Skin weights of many vertices at once: sixteen at a time (AVX-512 file), eight (AVX2 file), four
// where SSE2 is at hand,
// with the same correctly rounded operations and the same choices as MergeBoneWeights, so the bits
// are the same.
//
// Included by the AVX2 and AVX-512 files: declarations only, nothing inline with external linkage.
#include <cstdint>

namespace engine {
struct BoneWeight;
}

namespace metaball_detail {

struct PointBoneWeight;

// out[i] = MergeBoneWeights(*a[i], *b[i], t[i]) for i < n.
void MergeBoneWeightsBatch(const PointBoneWeight* const* a, const PointBoneWeight* const* b, const float* t, int n,
                           engine::BoneWeight* out);

// The same for vertices 0, 1, ... in whole groups of the kernel's width while they lie below n;
// returns where it stopped. Reads a record as four 32-bit values (weights 0 and 1, balls 0 and 1)
// and writes a result likewise (balls 0 and 1, weights 0 and 1).
using BoneMergeGroups = int (*)(const PointBoneWeight* const* a, const PointBoneWeight* const* b, const float* t, int n,
                                engine::BoneWeight* out);

// The eight-wide merge, or null where the compiler cannot build it. Use it only where
// EightWidePassesActive() (the processor then runs it).
extern const BoneMergeGroups kEightWideBoneMerge;
// The sixteen-wide merge, or null where the compiler cannot build it. Use it only where the
// sixteen-wide power kernel is the active one.
extern const BoneMergeGroups kSixteenWideBoneMerge;

}  // namespace metaball_detail

#pragma once
// The threshold pass over one row of the field: inside values closer than `lift` to the threshold
// are raised to threshold + lift in place, and bit x of `bits` is set for every inside point x
// (value >= threshold); each 64-point word is stored once. Where `before` is not null, it receives
// the row's values as they were before any was raised. Four wide (SSE2) in the surface pass, eight
// and sixteen wide in its AVX2 and AVX-512 files; the same comparisons, so the same bits and values.
//
// Included by the AVX2 and AVX-512 files: declarations only, nothing inline with external linkage.
#include <cstdint>

namespace metaball_detail {

using ThresholdRowPass = void (*)(float* p, int nx, float threshold, float lift, uint64_t* bits, float* before);

// The eight-wide pass, or null where the compiler cannot build it. Use it only where
// EightWidePassesActive() (the processor then runs it).
extern const ThresholdRowPass kEightWideThresholdRow;
// The sixteen-wide pass, or null where the compiler cannot build it. Use it only where the
// sixteen-wide power kernel is the active one.
extern const ThresholdRowPass kSixteenWideThresholdRow;

}  // namespace metaball_detail
